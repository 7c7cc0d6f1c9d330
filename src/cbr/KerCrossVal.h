// Which cases pass a model's selection while each case is left out in turn.
// A criterion that follows the left-out case is an open interval around that
// case's value, so the cases that pass come from one ordering of their values
// (a binary search per left-out case) instead of the filter tested on every
// case for every case. The answers are those of the filter to the bit.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/KerNeighbours.h"

namespace kerno {

class TKernoTable;
class TSelectionVar;
class TTableFilter;

class TCrossValSelection {
public:
    // Every case keeps its FSelected flag whichever case is left out.
    void BuildFixed(const TCaseList& cases);
    // Takes apart `filter`, installed from `criteria` whose conditions it
    // joined (`conditions`, one per criterion). followCase(i) makes the
    // criteria take the values of case i, as cross-validation does, in case
    // order. False, with nothing worked out, when the filter has a form that
    // must be tested case by case.
    bool Build(const TCaseList& cases, TKernoTable& table, TTableFilter* filter,
               const std::vector<TSelectionVar*>& criteria, const std::vector<std::string>& conditions,
               const std::function<void(int)>& followCase);

    // The cases that pass while case i is left out, case i included.
    TCaseSelection For(int i) const;
    // What the selections of the left-out cases whose criteria give numbers
    // share: the cases' states and ranks.
    TCaseSelection Layout() const;
    bool Passes(int i) const { return For(i).Selected(i); }
    // How many pass while case i is left out, case i included.
    int Count(int i) const { return FCount[static_cast<size_t>(i)]; }

private:
    enum TMode : std::uint8_t { mdNone, mdRanges, mdAll };

    int FN = 0;
    int FNMore = 0;
    // Per case: 0 fails, 1 passes, 2 passes inside the intervals, 3 passes
    // only when a bound is not a number (FAllState holds that view).
    std::vector<std::uint8_t> FState, FAllState, FNone;
    std::vector<int> FRank;
    std::vector<double> FMoreValues;
    // Per left-out case.
    std::vector<TMode> FMode;
    std::vector<int> FBegin, FEnd, FCount;
    std::vector<double> FMoreLow, FMoreHigh;
};

}  // namespace kerno

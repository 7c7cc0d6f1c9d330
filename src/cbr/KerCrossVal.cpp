#include "cbr/KerCrossVal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cbr/KerModelVar.h"
#include "core/KerParser.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

size_t At(int i) { return static_cast<size_t>(i); }

// A bound of an interval as the expression evaluator works it out from the
// mean and the range factor: a number, not a number (every comparison with
// it is then not a number, which a filter counts as passing), or an error
// (the record fails).
enum class TBound { Number, NotANumber, Error };

// The evaluator's division treats divisors below this as zero: the smallest
// double not below its extended-precision tolerance of 1e-30.
const double DivisorTolerance = [] {
    const long double tolerance = 1e-30L;
    const double t = static_cast<double>(tolerance);
    return t < tolerance ? std::nextafter(t, 1.0) : t;
}();

// A result beyond the double range is an overflow, unless an operand was
// infinite already.
TBound Finish(double x, double y, double& r) {
    if (std::isfinite(r)) return TBound::Number;
    if (std::isnan(r)) return TBound::Error;
    if (!std::isinf(x) && !std::isinf(y)) return TBound::Error;
    r = r > 0 ? HUGE_VAL : -HUGE_VAL;
    return TBound::Number;
}

TBound Divide(double x, double y, double& r) {
    if (std::isnan(x) || std::isnan(y) || std::fabs(y) < DivisorTolerance) return TBound::NotANumber;
    r = x / y;
    return Finish(x, y, r);
}

TBound Multiply(double x, double y, double& r) {
    if (std::isnan(x) || std::isnan(y)) return TBound::NotANumber;
    r = x * y;
    return Finish(x, y, r);
}

// What the conditions without intervals give for a record.
enum TFixed : std::uint8_t { fxFails, fxFalse, fxTrue, fxNotANumber };

struct TInterval {
    TSelectionVar* Criterion;
    double Factor;  // the range factor as the filter text gives it
    TVariable* Variable;  // as the filter binds it
};

}  // namespace

void TCrossValSelection::BuildFixed(const TCaseList& cases) {
    FN = static_cast<int>(cases.size());
    FNMore = 0;
    FState.resize(At(FN));
    for (int p = 0; p < FN; ++p) FState[At(p)] = cases[At(p)]->FSelected ? 1 : 0;
    FAllState = FState;
    FNone.assign(At(FN), 0);
    FRank.assign(At(FN), 0);
    FMoreValues.clear();
    FMoreLow.clear();
    FMoreHigh.clear();
    FMode.assign(At(FN), mdRanges);
    FBegin.assign(At(FN), 0);
    FEnd.assign(At(FN), 0);
    FCount.assign(At(FN), static_cast<int>(std::count(FState.begin(), FState.end(), 1)));
}

bool TCrossValSelection::Build(const TCaseList& cases, TKernoTable& table, TTableFilter* filter,
                               const std::vector<TSelectionVar*>& criteria, const std::vector<std::string>& conditions,
                               const std::function<void(int)>& followCase) {
    if (!filter || !filter->Compiled() || !filter->Bound() || criteria.empty() ||
        criteria.size() != conditions.size())
        return false;
    // The evaluator's "and" gives an error when any part does, else not a
    // number when any part is, else the conjunction: with "and" alone the
    // parts can be worked out apart.
    for (size_t k = 1; k < criteria.size(); ++k)
        if (criteria[k]->FOper != loAnd) return false;
    std::vector<std::string> placeholders;
    for (auto* sv : criteria)
        if (sv->ChangeInCrossVal()) placeholders.push_back(LowerCase(sv->GetMeanName()));
    std::vector<TInterval> intervals;
    std::string fixedText;
    for (size_t k = 0; k < criteria.size(); ++k) {
        TSelectionVar* sv = criteria[k];
        const std::string interval = sv->CrossValIntervalText();
        if (!interval.empty() && interval == conditions[k]) {
            // The factor is read back from its text, as the filter reads it.
            const std::string f = FilterNumberText(sv->FRelRange);
            if (f.find_first_not_of("0123456789.") != std::string::npos) return false;
            const auto factor = ParseDouble(f);
            if (!factor) return false;
            intervals.push_back({sv, *factor, nullptr});
            continue;
        }
        const std::string lower = LowerCase(conditions[k]);
        for (const auto& p : placeholders)
            if (lower.find(p) != std::string::npos) return false;
        if (!fixedText.empty()) fixedText += " and ";
        fixedText += conditions[k];
    }
    // Each interval's values as the filter reads them: the variable bound to
    // the name, as a number.
    std::vector<TParserVariable*> words;
    filter->Parser()->GetGeneratedVars(words);
    const std::vector<TVariable*>& bound = filter->Vars();
    if (words.size() != bound.size()) return false;
    for (auto& iv : intervals) {
        const std::string name = iv.Criterion->FVariable ? iv.Criterion->FVariable->ValidName() : std::string();
        for (size_t w = 0; w < words.size() && !iv.Variable; ++w) {
            if (!SameText(words[w]->Name(), name)) continue;
            if (words[w]->IsStringKind()) return false;
            iv.Variable = bound[w];
        }
        if (!iv.Variable) return false;
    }
    // The other conditions do not move: each record's answer, told apart by
    // the filter and its negation (not a number passes both, an error or an
    // absent value neither).
    const int n = static_cast<int>(cases.size());
    std::vector<TFixed> fixed(At(n), fxTrue);
    if (!fixedText.empty()) {
        TTableFilter holds(fixedText, &table);
        TTableFilter fails("not (" + fixedText + ")", &table);
        if (!holds.Bound() || !fails.Bound()) return false;
        for (int p = 0; p < n; ++p) {
            const std::int32_t id = cases[At(p)]->GetID();
            const bool yes = holds.HasID(id), no = fails.HasID(id);
            fixed[At(p)] = yes && no ? fxNotANumber : yes ? fxTrue : no ? fxFalse : fxFails;
        }
    }

    const int nI = static_cast<int>(intervals.size());
    FN = n;
    FNMore = std::max(0, nI - 1);
    FState.assign(At(n), 0);
    FAllState.assign(At(n), 0);
    FRank.assign(At(n), 0);
    FMoreValues.assign(At(n) * At(FNMore), 0.0);
    std::vector<double> first(At(n), 0.0);
    {
        TFilterOff off(&table);
        for (int p = 0; p < n; ++p) {
            const std::int32_t id = cases[At(p)]->GetID();
            bool absent = fixed[At(p)] == fxFails, notANumber = false;
            for (int k = 0; k < nI && !absent; ++k) {
                double x = 0;
                if (!table.GetAsDouble(id, intervals[At(k)].Variable, x)) {
                    absent = true;
                    break;
                }
                notANumber = notANumber || std::isnan(x);
                if (k == 0)
                    first[At(p)] = x;
                else
                    FMoreValues[At(p) * At(FNMore) + At(k - 1)] = x;
            }
            if (absent) continue;
            const TFixed f = fixed[At(p)];
            FAllState[At(p)] = 1;
            if (nI == 0)
                FState[At(p)] = f == fxTrue || f == fxNotANumber ? 1 : 0;
            else if (f == fxNotANumber || notANumber)
                FState[At(p)] = 1;
            else if (f == fxTrue)
                FState[At(p)] = 2;
        }
    }
    if (nI == 0) FAllState = FState;
    FNone.assign(At(n), 0);
    // The cases decided by the intervals, in the order of their first value.
    std::vector<int> order;
    for (int p = 0; p < n; ++p)
        if (FState[At(p)] == 2) order.push_back(p);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return first[At(a)] < first[At(b)]; });
    std::vector<double> sorted(order.size());
    for (size_t r = 0; r < order.size(); ++r) {
        FRank[At(order[r])] = static_cast<int>(r);
        sorted[r] = first[At(order[r])];
    }
    const int always = static_cast<int>(std::count(FState.begin(), FState.end(), 1));
    const int allCount = static_cast<int>(std::count(FAllState.begin(), FAllState.end(), 1));

    FMode.assign(At(n), mdRanges);
    FBegin.assign(At(n), 0);
    FEnd.assign(At(n), 0);
    FCount.assign(At(n), 0);
    FMoreLow.assign(At(n) * At(FNMore), 0.0);
    FMoreHigh.assign(At(n) * At(FNMore), 0.0);
    for (int i = 0; i < n; ++i) {
        // The criteria take this case's values in case order, as they did
        // when the filter was tested case by case.
        followCase(i);
        bool error = false, notANumber = false;
        double lowFirst = 0, highFirst = 0;
        for (int k = 0; k < nI; ++k) {
            const TInterval& iv = intervals[At(k)];
            double low = 0, high = 0;
            const TBound a = Divide(iv.Criterion->FMeanValue, iv.Factor, low);
            const TBound b = Multiply(iv.Criterion->FMeanValue, iv.Factor, high);
            error = error || a == TBound::Error || b == TBound::Error;
            notANumber = notANumber || a == TBound::NotANumber || b == TBound::NotANumber;
            if (k == 0) {
                lowFirst = low;
                highFirst = high;
            } else {
                FMoreLow[At(i) * At(FNMore) + At(k - 1)] = low;
                FMoreHigh[At(i) * At(FNMore) + At(k - 1)] = high;
            }
        }
        if (error) {
            FMode[At(i)] = mdNone;
            continue;
        }
        if (notANumber) {
            FMode[At(i)] = mdAll;
            FCount[At(i)] = allCount;
            continue;
        }
        if (nI == 0) {
            FCount[At(i)] = always;
            continue;
        }
        // The filter's comparisons are strict: lowFirst < x < highFirst.
        const auto begin =
            std::partition_point(sorted.begin(), sorted.end(), [&](double x) { return !(x > lowFirst); });
        const auto end = std::partition_point(sorted.begin(), sorted.end(), [&](double x) { return x < highFirst; });
        FBegin[At(i)] = static_cast<int>(begin - sorted.begin());
        FEnd[At(i)] = std::max(FBegin[At(i)], static_cast<int>(end - sorted.begin()));
        int inside = FEnd[At(i)] - FBegin[At(i)];
        if (FNMore > 0) {
            const TCaseSelection s = For(i);
            inside = 0;
            for (int r = FBegin[At(i)]; r < FEnd[At(i)]; ++r)
                if (s.Selected(order[At(r)])) ++inside;
        }
        FCount[At(i)] = always + inside;
    }
    return true;
}

TCaseSelection TCrossValSelection::Layout() const {
    TCaseSelection s;
    s.State = FState.data();
    s.Rank = FRank.data();
    return s;
}

TCaseSelection TCrossValSelection::For(int i) const {
    TCaseSelection s;
    const TMode mode = FMode[At(i)];
    s.State = mode == mdAll ? FAllState.data() : mode == mdNone ? FNone.data() : FState.data();
    s.Rank = FRank.data();
    s.RankBegin = FBegin[At(i)];
    s.RankEnd = FEnd[At(i)];
    s.NMore = FNMore;
    s.MoreValues = FMoreValues.data();
    s.MoreLow = FMoreLow.data() + At(i) * At(FNMore);
    s.MoreHigh = FMoreHigh.data() + At(i) * At(FNMore);
    return s;
}

}  // namespace kerno

// Nearest and farthest selected cases to a target over fixed weighted
// coordinates, for cross-validation: it asks the same question once per
// left-out case, so the cases are indexed once (a k-d tree) and every query
// works in buffers made at that time. The farthest case of a selection that
// admits cases by rank is found in a second index, in rank order: in the k-d
// tree the far corners are full of cases the selection leaves out, and the
// search would visit most of them.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/ModelTypes.h"

namespace kerno {

// Which cases a query may return, by position in the list given to Build.
// Without State, the cases' own FSelected flags decide.
struct TCaseSelection {
    // 0: never; 1: always; 2: when the case's Rank lies in [RankBegin,
    // RankEnd) and each of its NMore further values lies strictly between
    // MoreLow and MoreHigh.
    const std::uint8_t* State = nullptr;
    const int* Rank = nullptr;
    int RankBegin = 0, RankEnd = 0;
    int NMore = 0;
    const double* MoreValues = nullptr;  // NMore per position
    const double* MoreLow = nullptr;
    const double* MoreHigh = nullptr;
    // The left-out case, never returned.
    int Excluded = -1;

    bool Selected(int pos) const {
        if (pos == Excluded) return false;
        const std::uint8_t s = State[pos];
        if (s != 2) return s == 1;
        const int r = Rank[pos];
        if (r < RankBegin || r >= RankEnd) return false;
        const double* v = MoreValues + static_cast<std::ptrdiff_t>(pos) * NMore;
        for (int k = 0; k < NMore; ++k)
            if (!(v[k] > MoreLow[k] && v[k] < MoreHigh[k])) return false;
        return true;
    }
};

// What one query needs besides the index: several can run at once on one
// search, each with its own.
struct TNeighbourQuery {
    // The answer: ascending distances and the cases' positions.
    std::vector<double> Distances;
    std::vector<int> Positions;

    std::vector<std::pair<double, int>> Heap;  // worst of the best on top
    bool Ordered = true;  // no distance in Heap is "not a number"
    int Wanted = 0;
    double Best = -1;
};

class TNeighbourSearch {
public:
    // Row i of coords (nDims values) is the weighted position of cases[i].
    // A missing coordinate, or the cord distance (not bounded by boxes),
    // makes every query a scan over all cases.
    void Build(const TCaseList& cases, const std::vector<double>& coords, int nDims, TDissimilarity method);

    // The `count` nearest selected cases to target in ascending distance,
    // each with its FDistance set, and their positions in the list given to
    // Build; fewer when fewer are selected. Distances are those of
    // Dissimilarity() to the bit.
    void Nearest(const double* target, int count, TCaseList& out, std::vector<int>& positions);
    // The largest distance of a selected case; -1 when none is selected.
    double Farthest(const double* target);
    // The same for the cases `selection` admits, answered in `query`; the
    // cases themselves are not touched.
    void Nearest(const double* target, int count, const TCaseSelection& selection, TNeighbourQuery& query) const;
    double Farthest(const double* target, const TCaseSelection& selection, TNeighbourQuery& query) const;
    // Whether the first `count` of query's answer (for the same target and
    // selection) are the answer a search for `count` cases would give.
    bool Answers(const TNeighbourQuery& query, int count) const;
    // Whether a search for `count` cases finds none beyond query's answer.
    bool Covers(const TNeighbourQuery& query, int count) const;
    // How many first cases of query's answer are, for a search that Covers,
    // the first cases of the answer a search for `count` cases would give:
    // all of them where Answers() says so, else those nearer than the tie at
    // the cut (none when a distance is not a number).
    int Settled(const TNeighbourQuery& query, int count) const;

    // Indexes the cases for Farthest with the selections of cross-validation,
    // which share `layout`'s State and Rank and differ in the range of ranks
    // (and the case left out): the cases admitted always, then those admitted
    // by rank in rank order, in blocks with boxes. Selections with another
    // State, and every selection before this call, use the k-d tree.
    void IndexRanks(const TCaseSelection& layout);

    bool UsesTree() const { return FTree; }

private:
    struct TNode {
        int Begin, End;    // its cases in tree order
        int Left, Right;   // children; -1 for a leaf
    };

    int BuildNode(int begin, int end, std::vector<int>& perm, const std::vector<double>& coords);
    // Coordinate j of row `row` of the coordinates given to Build.
    double Coord(const std::vector<double>& coords, int row, int j) const;
    // Case i in tree order, its point, a node and its box (FDims lower
    // bounds, then FDims upper bounds).
    const double* Point(int i) const;
    TSelectedCase* Case(int i) const;
    const TNode& Node(int node) const;
    const double* Box(int node) const;
    bool Admits(const TCaseSelection& selection, int i) const;
    // Runs work(m) with m a std::integral_constant of the method, so that the
    // searches are made once per method, with its distance worked out inline.
    template <class Work>
    void WithMethod(Work&& work) const;
    template <TDissimilarity M>
    void SearchNearest(int node, const double* target, double bound, const TCaseSelection& selection,
                       TNeighbourQuery& query) const;
    template <TDissimilarity M>
    void SearchFarthest(int node, const double* target, const TCaseSelection& selection,
                        TNeighbourQuery& query) const;
    double FromReduced(double r) const;
    // Over the rank index: node of the implicit binary tree over its blocks,
    // and the index positions [first, last) that node covers.
    template <TDissimilarity M>
    void SearchFarthestRanked(int node, int first, int last, const double* target, const TCaseSelection& selection,
                              TNeighbourQuery& query) const;

    TDissimilarity FMethod = EuclideanDistance;
    bool FTree = false;
    int FDims = 0;
    int FCount = 0;
    TCaseList FCases;           // in tree order
    std::vector<int> FOrigin;   // position of each in the list given to Build
    std::vector<double> FPoints;  // FCount x FDims, in tree order
    std::vector<TNode> FNodes;
    std::vector<double> FBoxes;   // per node: FDims lower bounds, then FDims upper bounds
    TNeighbourQuery FQuery;       // for the questions over the cases' own flags

    struct TRankIndex {
        const std::uint8_t* State = nullptr;  // of the layout indexed; null before
        const int* Rank = nullptr;
        int NAlways = 0;                 // cases admitted always, first
        int Count = 0;
        int Leaves = 0;                  // a power of two, leaf nodes from Leaves on
        std::vector<int> Origin;         // position in the list given to Build
        std::vector<double> Points;      // Count x FDims, in index order
        std::vector<double> Boxes;       // per node, as FBoxes
        std::vector<std::uint8_t> Empty; // per node: covers no case
    };
    TRankIndex FRanks;
};

}  // namespace kerno

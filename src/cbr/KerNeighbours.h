// Nearest and farthest selected cases to a target over fixed weighted
// coordinates, for cross-validation: it asks the same question once per
// left-out case, so the cases are indexed once (a k-d tree) and every query
// works in buffers made at that time.
#pragma once
#include <utility>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/ModelTypes.h"

namespace kerno {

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
    // The heap holds as many cases as are wanted.
    bool HeapFull() const;
    void SearchNearest(int node, const double* target, double bound);
    void SearchFarthest(int node, const double* target);
    double Reduced(const double* point, const double* target) const;
    double BoxNear(int node, const double* target) const;
    double BoxFar(int node, const double* target) const;
    double FromReduced(double r) const;
    void Offer(double reduced, int index);

    TDissimilarity FMethod = EuclideanDistance;
    bool FTree = false;
    int FDims = 0;
    int FCount = 0;
    TCaseList FCases;           // in tree order
    std::vector<int> FOrigin;   // position of each in the list given to Build
    std::vector<double> FPoints;  // FCount x FDims, in tree order
    std::vector<TNode> FNodes;
    std::vector<double> FBoxes;   // per node: FDims lower bounds, then FDims upper bounds
    std::vector<std::pair<double, int>> FHeap;  // worst of the best on top
    int FWanted = 0;
    double FBest = -1;
};

}  // namespace kerno

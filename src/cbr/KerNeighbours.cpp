/*
 * Indexes cases by their weighted coordinates and answers two questions for a target: which
 * admitted cases are nearest, and how far away the farthest admitted case is. Build copies the
 * points into tree order and builds a k-d tree whose nodes each hold a bounding box. When the tree
 * cannot be used, Build keeps the cases in their given order and every query scans them all. The
 * nearest search keeps a bounded max-heap in the query and skips any subtree whose box cannot beat
 * the heap's worst entry. The farthest search prunes subtrees by an upper bound on distance,
 * either in the tree or in the rank index that IndexRanks builds after Build.
 */
#include "cbr/KerNeighbours.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "core/KerTypes.h"

namespace kerno {

namespace {
// A node with this many cases or fewer is not split but scanned case by case.
constexpr int kLeafSize = 12;
// Cases per leaf block of the rank index that IndexRanks builds.
constexpr int kRankBlock = 8;

// Positions are ints, as the model counts its cases; this is where they
// become indices.
size_t At(int i) { return static_cast<size_t>(i); }
}

void TNeighbourSearch::Build(const TCaseList& cases, const std::vector<double>& coords, int nDims,
                             TDissimilarity method) {
    // The old rank index refers to the old positions, so it is dropped here, and IndexRanks has to
    // be called again after each Build.
    FRanks = TRankIndex{};
    FMethod = method;
    FDims = nDims;
    FCount = static_cast<int>(cases.size());
    FNodes.clear();
    FBoxes.clear();
    // Only the first FCount rows of nDims values are read, so coords must hold at least that many.
    const auto values = static_cast<std::ptrdiff_t>(At(FCount) * At(nDims));
    // Boxes bound the distance only when every coordinate is known and the method is not the cord
    // distance; otherwise every query scans.
    FTree = method != CordDistance && nDims > 0 && FCount > 0 &&
            std::none_of(coords.begin(), coords.begin() + values, [](double v) { return IsMissingFloat(v); });
    if (!FTree) {
        // In scan mode the tree order is the build order, so FOrigin is the identity and every
        // position a query reports is a build position.
        FCases = cases;
        FOrigin.resize(At(FCount));
        for (int i = 0; i < FCount; ++i) FOrigin[At(i)] = i;
        FPoints.assign(coords.begin(), coords.begin() + values);
        return;
    }
    std::vector<int> perm(At(FCount));
    for (int i = 0; i < FCount; ++i) perm[At(i)] = i;
    // This only reserves capacity: nodes are addressed by index, so growing past it does no harm.
    FNodes.reserve(At(4 * (FCount / kLeafSize + 1)));
    BuildNode(0, FCount, perm, coords);
    FCases.resize(At(FCount));
    // FOrigin maps a position in tree order back to the position in the list given to Build.
    FOrigin = perm;
    FPoints.resize(At(FCount) * At(nDims));
    for (int i = 0; i < FCount; ++i) {
        const int from = perm[At(i)];
        FCases[At(i)] = cases[At(from)];
        // Rows are copied in tree order, so each node's points lie contiguously over [Begin, End).
        std::copy_n(&coords[At(from) * At(nDims)], nDims, &FPoints[At(i) * At(nDims)]);
    }
}

double TNeighbourSearch::Coord(const std::vector<double>& coords, int row, int j) const {
    return coords[At(row) * At(FDims) + At(j)];
}

const double* TNeighbourSearch::Point(int i) const { return FPoints.data() + At(i) * At(FDims); }

TSelectedCase* TNeighbourSearch::Case(int i) const { return FCases[At(i)]; }

const TNeighbourSearch::TNode& TNeighbourSearch::Node(int node) const { return FNodes[At(node)]; }

const double* TNeighbourSearch::Box(int node) const { return FBoxes.data() + At(node) * 2 * At(FDims); }

namespace {
// Counts only cases actually held: a query for 3 has a full heap once 3 cases are in it.
bool HeapFull(const TNeighbourQuery& q) { return q.Heap.size() == At(q.Wanted); }

using TItem = std::pair<double, int>;  // a case's distance and position

// The order of std::pair (distance, then position; false when a distance is
// not a number) without the three-way comparison it goes through.
constexpr auto Before = [](const TItem& a, const TItem& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
};

// Appends while the heap is not full; the heap order is set up once, when the last slot fills. A
// NaN distance marks the answer as unordered for Settled.
void Fill(TNeighbourQuery& q, double reduced, int index) {
    q.Heap.emplace_back(reduced, index);
    if (std::isnan(reduced)) q.Ordered = false;
    if (HeapFull(q)) std::make_heap(q.Heap.begin(), q.Heap.end(), Before);
}

// Only the set of cases kept matters (the answer is sorted at the end), so
// the heap is made once it is full and a new case replaces its top in one
// pass down.
inline void Offer(TNeighbourQuery& q, double reduced, int index) {
    if (!HeapFull(q)) {
        Fill(q, reduced, index);
        return;
    }
    // Every caller first checks that the new case is strictly before the top, so the top is
    // dropped and the new case sinks from the root. Example: [5,3,4] plus 2 moves 4 up and gives
    // [4,3,2].
    const TItem item(reduced, index);
    TItem* h = q.Heap.data();
    const size_t n = q.Heap.size();
    size_t i = 0;
    for (size_t child = 1; child < n; child = 2 * i + 1) {
        if (child + 1 < n && Before(h[child], h[child + 1])) ++child;
        if (!Before(item, h[child])) break;
        h[i] = h[child];
        i = child;
    }
    h[i] = item;
}
}  // namespace

// A selection with State judges by build position; without one, the case's own FSelected flag
// decides.
inline bool TNeighbourSearch::Admits(const TCaseSelection& selection, int i) const {
    return selection.State ? selection.Selected(FOrigin[At(i)]) : Case(i)->FSelected;
}

// Needs begin < end. Each node's box covers its cases, and the node splits on its widest dimension
// at the median. The return value is the node's index, and the root is node 0.
int TNeighbourSearch::BuildNode(int begin, int end, std::vector<int>& perm, const std::vector<double>& coords) {
    const int node = static_cast<int>(FNodes.size());
    FNodes.push_back({begin, end, -1, -1});
    FBoxes.resize(FBoxes.size() + 2 * At(FDims));
    double* lows = FBoxes.data() + At(node) * 2 * At(FDims);
    double* highs = lows + FDims;
    auto at = [&](int i, int j) { return Coord(coords, perm[At(i)], j); };
    int widest = 0;
    double widestExtent = -1;
    for (int j = 0; j < FDims; ++j) {
        double lo = at(begin, j), hi = lo;
        for (int i = begin + 1; i < end; ++i) {
            lo = std::min(lo, at(i, j));
            hi = std::max(hi, at(i, j));
        }
        lows[j] = lo;
        highs[j] = hi;
        if (hi - lo > widestExtent) {
            widestExtent = hi - lo;
            widest = j;
        }
    }
    // A node whose cases all coincide (extent 0 in every dimension) also stays a leaf, since no
    // split could separate them.
    if (end - begin <= kLeafSize || widestExtent <= 0) return node;
    // With more than 12 cases both halves are non-empty. Example: 30 cases split into 15 and 15,
    // and each 15 splits into 7 and 8.
    const int mid = begin + (end - begin) / 2;
    std::nth_element(perm.begin() + begin, perm.begin() + mid, perm.begin() + end,
                     [&](int a, int b) { return Coord(coords, a, widest) < Coord(coords, b, widest); });
    const int left = BuildNode(begin, mid, perm, coords);
    const int right = BuildNode(mid, end, perm, coords);
    // The children are set after the recursion, when both of their indices are known.
    FNodes[At(node)].Left = left;
    FNodes[At(node)].Right = right;
    return node;
}
namespace {
// How one coordinate's difference (or a gap to a box, never negative) enters
// the distance before its final root (Euclidean). One instance per method, so
// that the searches run without asking for the method at every coordinate.
template <TDissimilarity M>
double Accumulate(double acc, double diff) {
    if constexpr (M == CityBlock)
        return acc + std::abs(diff);
    else if constexpr (M == Chebychev)
        return std::max(acc, std::abs(diff));
    else
        return acc + diff * diff;
}

// Summed in the order that Dissimilarity() uses, so that the root gives the
// very same value.
template <TDissimilarity M>
double ReducedDistance(const double* p, const double* t, int dims) {
    double acc = 0;
#pragma GCC unroll 4
    for (int j = 0; j < dims; ++j) acc = Accumulate<M>(acc, p[j] - t[j]);
    return acc;
}

// Gaps are differences with box corners, which are case coordinates: with
// rounding monotone they never exceed the cases' own differences.
template <TDissimilarity M>
double BoxNearDistance(const double* lo, const double* t, int dims) {
    const double* hi = lo + dims;
    double acc = 0;
#pragma GCC unroll 4
    for (int j = 0; j < dims; ++j) {
        // Example: box [2,5] and t = 7 give a gap of 2; t = 3 gives 0. Summed, the gaps are a
        // lower bound for every point in the box.
        const double gap = t[j] < lo[j] ? lo[j] - t[j] : (t[j] > hi[j] ? t[j] - hi[j] : 0.0);
        acc = Accumulate<M>(acc, gap);
    }
    return acc;
}

template <TDissimilarity M>
double BoxFarDistance(const double* lo, const double* t, int dims) {
    const double* hi = lo + dims;
    double acc = 0;
    // The larger of the two face distances bounds every point in that dimension from above.
    // Example: box [2,5] and t = 3 give max(1,2) = 2.
    for (int j = 0; j < dims; ++j) acc = Accumulate<M>(acc, std::max(std::abs(t[j] - lo[j]), std::abs(hi[j] - t[j])));
    return acc;
}
}  // namespace

double TNeighbourSearch::FromReduced(double r) const {
    // Only the squared-sum path needs its root; the other two methods accumulate the distance
    // itself.
    return FMethod == CityBlock || FMethod == Chebychev ? r : std::sqrt(r);
}

template <class Work>
void TNeighbourSearch::WithMethod(Work&& work) const {
    switch (FMethod) {
    case CityBlock: work(std::integral_constant<TDissimilarity, CityBlock>{}); break;
    case Chebychev: work(std::integral_constant<TDissimilarity, Chebychev>{}); break;
    // Every method other than these two takes the squared-sum path.
    default: work(std::integral_constant<TDissimilarity, EuclideanDistance>{}); break;
    }
}

template <TDissimilarity M>
void TNeighbourSearch::SearchNearest(int node, const double* t, double bound, const TCaseSelection& selection,
                                     TNeighbourQuery& q) const {
    // Skips the node once the heap is full and even the box's nearest gap is beyond its worst
    // entry.
    if (HeapFull(q) && bound > q.Heap.front().first) return;
    const TNode& n = Node(node);
    if (n.Left < 0) {
        for (int i = n.Begin; i < n.End; ++i) {
            const double r = ReducedDistance<M>(Point(i), t, FDims);
            // Only strictly nearer cases enter, so among equal distances the case met first stays.
            // The cheap distance check comes before Admits.
            if (HeapFull(q) && !(r < q.Heap.front().first)) continue;
            if (Admits(selection, i)) Offer(q, r, i);
        }
        return;
    }
    const double dl = BoxNearDistance<M>(Box(n.Left), t, FDims), dr = BoxNearDistance<M>(Box(n.Right), t, FDims);
    // The nearer child goes first: it tends to fill the heap with close cases, and that lets the
    // farther child be skipped.
    if (dl <= dr) {
        SearchNearest<M>(n.Left, t, dl, selection, q);
        SearchNearest<M>(n.Right, t, dr, selection, q);
    } else {
        SearchNearest<M>(n.Right, t, dr, selection, q);
        SearchNearest<M>(n.Left, t, dl, selection, q);
    }
}

void TNeighbourSearch::Nearest(const double* target, int count, const TCaseSelection& selection,
                               TNeighbourQuery& q) const {
    q.Heap.clear();
    q.Ordered = true;
    q.Distances.clear();
    q.Positions.clear();
    // Asking for more than FCount caps at FCount; a count of zero or less leaves an empty answer.
    q.Wanted = std::min(count, FCount);
    if (q.Wanted <= 0) return;
    q.Heap.reserve(At(q.Wanted) + 1);
    if (FTree) {
        WithMethod([&](auto m) {
            constexpr TDissimilarity M = decltype(m)::value;
            // The root is searched with its own box gap as its bound.
            SearchNearest<M>(0, target, BoxNearDistance<M>(Box(0), target, FDims), selection, q);
        });
    } else {
        for (int i = 0; i < FCount; ++i) {
            if (!Admits(selection, i)) continue;
            // The scan works with true distances, so at the end its values are reported without
            // FromReduced.
            const double d = Dissimilarity(FMethod, Point(i), target, FDims);
            if (!HeapFull(q) || d < q.Heap.front().first) Offer(q, d, i);
        }
    }
    // Sorting by (distance, position) puts the kept set in order, and the heap stays sorted for
    // Answers, Settled and the member Nearest.
    std::sort(q.Heap.begin(), q.Heap.end(), Before);
    for (const auto& [r, i] : q.Heap) {
        q.Distances.push_back(FTree ? FromReduced(r) : r);
        q.Positions.push_back(FOrigin[At(i)]);
    }
}

// Example: if the search kept 1,2,2,3, a count of 2 fails because the tie at 2 crosses the cut,
// while a count of 3 succeeds because 2 < 3.
bool TNeighbourSearch::Answers(const TNeighbourQuery& q, int count) const {
    const int wanted = std::min(count, FCount);
    const int found = static_cast<int>(q.Heap.size());
    if (wanted == q.Wanted) return true;
    // A search that found fewer than it wanted found every case admitted.
    if (wanted > q.Wanted) return found < q.Wanted;
    if (found <= wanted) return true;
    // Every case nearer than the farthest found is found: the nearest
    // `wanted` are those found first, unless a tie straddles the cut.
    return wanted <= 0 || q.Heap[At(wanted - 1)].first < q.Heap[At(wanted)].first;
}

bool TNeighbourSearch::Covers(const TNeighbourQuery& q, int count) const {
    // A search that came back short has already found every admitted case, so no wider count can
    // add any.
    return std::min(count, FCount) <= q.Wanted || q.Heap.size() < At(q.Wanted);
}

// A search keeps every case nearer than the farthest it found, and the ties
// of the farthest distance in the order it met them; with the distances in
// order (none "not a number") every search that finds as many cases as the
// cut or more has the cases before the tie at the cut alike, in the order of
// (distance, position).
int TNeighbourSearch::Settled(const TNeighbourQuery& q, int count) const {
    const int found = static_cast<int>(q.Heap.size());
    // A count of zero or less always passes Answers, so the index count - 1 below is never
    // negative.
    if (Answers(q, count)) return std::clamp(count, 0, found);
    if (!q.Ordered || count > found) return 0;
    const double cut = q.Heap[At(count - 1)].first;
    // Example: distances 1,2,2,2,5 with a count of 3 give cut 2, and the loop backs off to 1, the
    // single case before the tie.
    int first = count - 1;
    while (first > 0 && q.Heap[At(first - 1)].first == cut) --first;
    return first;
}

void TNeighbourSearch::Nearest(const double* target, int count, TCaseList& out, std::vector<int>& positions) {
    Nearest(target, count, TCaseSelection{}, FQuery);
    out.clear();
    positions.clear();
    // The heap still holds the cases in tree order, nearest first.
    for (size_t k = 0; k < FQuery.Heap.size(); ++k) {
        TSelectedCase* c = Case(FQuery.Heap[k].second);
        // This writes the distance into the shared case object, so the cases change as a side
        // effect.
        c->FDistance = FQuery.Distances[k];
        out.push_back(c);
        positions.push_back(FQuery.Positions[k]);
    }
}

template <TDissimilarity M>
void TNeighbourSearch::SearchFarthest(int node, const double* t, const TCaseSelection& selection,
                                      TNeighbourQuery& q) const {
    const TNode& n = Node(node);
    if (n.Left < 0) {
        for (int i = n.Begin; i < n.End; ++i) {
            const double r = ReducedDistance<M>(Point(i), t, FDims);
            // Best is the largest reduced distance so far; -1 means no case has been admitted yet.
            if (r > q.Best && Admits(selection, i)) q.Best = r;
        }
        return;
    }
    const double fl = BoxFarDistance<M>(Box(n.Left), t, FDims), fr = BoxFarDistance<M>(Box(n.Right), t, FDims);
    // The child with the larger upper bound goes first. Either child is skipped when its bound
    // cannot exceed Best.
    const int first = fl >= fr ? n.Left : n.Right, second = fl >= fr ? n.Right : n.Left;
    const double firstBound = std::max(fl, fr), secondBound = std::min(fl, fr);
    if (firstBound > q.Best) SearchFarthest<M>(first, t, selection, q);
    if (secondBound > q.Best) SearchFarthest<M>(second, t, selection, q);
}

void TNeighbourSearch::IndexRanks(const TCaseSelection& layout) {
    TRankIndex& x = FRanks;
    x = TRankIndex{};
    // With no tree, or a layout that has no State or Rank, FRanks stays empty and Farthest uses
    // another path.
    if (!FTree || !layout.State || !layout.Rank) return;
    std::vector<int> always, ranked;
    for (int p = 0; p < FCount; ++p) {
        const std::uint8_t s = layout.State[p];
        if (s == 1) always.push_back(p);
        if (s == 2) ranked.push_back(p);
    }
    // The ranked cases must carry ranks 0 to n-1, each used once. Otherwise the index is abandoned
    // with State still null.
    std::vector<int> byRank(ranked.size(), -1);
    for (int p : ranked) {
        const int r = layout.Rank[p];
        if (r < 0 || At(r) >= byRank.size() || byRank[At(r)] >= 0) return;  // not a ranking
        byRank[At(r)] = p;
    }
    std::vector<int> treeOf(At(FCount));
    // The inverse of FOrigin: it maps a build position to its tree position, where that case's
    // point is stored.
    for (int i = 0; i < FCount; ++i) treeOf[At(FOrigin[At(i)])] = i;
    x.Origin = std::move(always);
    x.NAlways = static_cast<int>(x.Origin.size());
    x.Origin.insert(x.Origin.end(), byRank.begin(), byRank.end());
    x.Count = static_cast<int>(x.Origin.size());
    x.Points.resize(At(x.Count) * At(FDims));
    for (int i = 0; i < x.Count; ++i)
        std::copy_n(Point(treeOf[At(x.Origin[At(i)])]), FDims, &x.Points[At(i) * At(FDims)]);
    // Example: 20 cases make 3 blocks and 4 leaves, nodes 4 to 7; node 7 is empty and node 0 is
    // unused.
    const int blocks = std::max(1, (x.Count + kRankBlock - 1) / kRankBlock);
    x.Leaves = 1;
    while (x.Leaves < blocks) x.Leaves *= 2;
    const size_t boxSize = 2 * At(FDims);
    x.Boxes.assign(2 * At(x.Leaves) * boxSize, 0.0);
    x.Empty.assign(2 * At(x.Leaves), 1);
    for (int b = 0; b < blocks; ++b) {
        const int first = b * kRankBlock, last = std::min(x.Count, first + kRankBlock);
        if (first >= last) continue;
        double* lo = &x.Boxes[At(x.Leaves + b) * boxSize];
        double* hi = lo + FDims;
        for (int j = 0; j < FDims; ++j) lo[j] = hi[j] = x.Points[At(first) * At(FDims) + At(j)];
        for (int i = first + 1; i < last; ++i)
            for (int j = 0; j < FDims; ++j) {
                lo[j] = std::min(lo[j], x.Points[At(i) * At(FDims) + At(j)]);
                hi[j] = std::max(hi[j], x.Points[At(i) * At(FDims) + At(j)]);
            }
        x.Empty[At(x.Leaves + b)] = 0;
    }
    // Parents are filled from the bottom up. When one child is empty the parent copies the other
    // child's whole box; two empty children leave the parent empty.
    for (int node = x.Leaves - 1; node >= 1; --node) {
        const int l = 2 * node, r = 2 * node + 1;
        double* lo = &x.Boxes[At(node) * boxSize];
        double* hi = lo + FDims;
        const double* a = &x.Boxes[At(l) * boxSize];
        const double* b = &x.Boxes[At(r) * boxSize];
        if (x.Empty[At(l)] && x.Empty[At(r)]) continue;
        x.Empty[At(node)] = 0;
        if (x.Empty[At(r)]) {
            std::copy_n(a, boxSize, lo);
        } else if (x.Empty[At(l)]) {
            std::copy_n(b, boxSize, lo);
        } else {
            for (int j = 0; j < FDims; ++j) {
                lo[j] = std::min(a[j], b[j]);
                hi[j] = std::max(a[FDims + j], b[FDims + j]);
            }
        }
    }
    // These are set last, so that any early return leaves the index unused.
    x.State = layout.State;
    x.Rank = layout.Rank;
}

// The selection admits the cases of at most two stretches of the index: the
// ones it admits always, and those whose rank lies in its range.
template <TDissimilarity M>
void TNeighbourSearch::SearchFarthestRanked(int node, int first, int last, const double* t,
                                            const TCaseSelection& selection, TNeighbourQuery& q) const {
    const TRankIndex& x = FRanks;
    // The always-admitted cases occupy index positions [0, NAlways), and rank r sits at NAlways +
    // r.
    const int rankFirst = x.NAlways + selection.RankBegin, rankLast = x.NAlways + selection.RankEnd;
    auto overlaps = [&](int a, int b) {
        return (a < x.NAlways && b > 0) || (rankFirst < rankLast && a < rankLast && b > rankFirst);
    };
    // A node is skipped when it holds no case or its span meets neither admitted stretch.
    if (x.Empty[At(node)] || !overlaps(first, last)) return;
    if (node >= x.Leaves) {
        // The last leaf's span can run past Count. Selected still applies within the stretches,
        // because of Excluded and the further values.
        for (int i = first; i < std::min(last, x.Count); ++i) {
            if (i >= x.NAlways && (i < rankFirst || i >= rankLast)) continue;
            const double r = ReducedDistance<M>(&x.Points[At(i) * At(FDims)], t, FDims);
            if (r > q.Best && selection.Selected(x.Origin[At(i)])) q.Best = r;
        }
        return;
    }
    const size_t boxSize = 2 * At(FDims);
    // The halves match the implicit tree: the root spans Leaves x kRankBlock positions, and each
    // level halves that span.
    const int mid = first + (last - first) / 2;
    const int l = 2 * node, r = 2 * node + 1;
    // An empty child gets -1, which never exceeds Best (at least -1), so it is never visited.
    const double fl = x.Empty[At(l)] ? -1 : BoxFarDistance<M>(&x.Boxes[At(l) * boxSize], t, FDims);
    const double fr = x.Empty[At(r)] ? -1 : BoxFarDistance<M>(&x.Boxes[At(r) * boxSize], t, FDims);
    if (fl >= fr) {
        if (fl > q.Best) SearchFarthestRanked<M>(l, first, mid, t, selection, q);
        if (fr > q.Best) SearchFarthestRanked<M>(r, mid, last, t, selection, q);
    } else {
        if (fr > q.Best) SearchFarthestRanked<M>(r, mid, last, t, selection, q);
        if (fl > q.Best) SearchFarthestRanked<M>(l, first, mid, t, selection, q);
    }
}

double TNeighbourSearch::Farthest(const double* target, const TCaseSelection& selection, TNeighbourQuery& q) const {
    q.Best = -1;
    // The rank index is used only when the selection points at the very State and Rank arrays it
    // was built from.
    if (FRanks.State && selection.State == FRanks.State && selection.Rank == FRanks.Rank) {
        WithMethod([&](auto m) {
            SearchFarthestRanked<decltype(m)::value>(1, 0, FRanks.Leaves * kRankBlock, target, selection, q);
        });
        // Distances are never negative, so -1 is left only when no case was admitted.
        return q.Best < 0 ? -1 : FromReduced(q.Best);
    }
    if (FTree) {
        WithMethod([&](auto m) { SearchFarthest<decltype(m)::value>(0, target, selection, q); });
        return q.Best < 0 ? -1 : FromReduced(q.Best);
    }
    // The scan compares true distances, and Best stays -1 when nothing is admitted.
    for (int i = 0; i < FCount; ++i)
        if (Admits(selection, i)) q.Best = std::max(q.Best, Dissimilarity(FMethod, Point(i), target, FDims));
    return q.Best;
}

// Judged by the cases' own FSelected flags, working in the search's own query buffer.
double TNeighbourSearch::Farthest(const double* target) { return Farthest(target, TCaseSelection{}, FQuery); }

}  // namespace kerno

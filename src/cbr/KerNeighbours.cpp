#include "cbr/KerNeighbours.h"

#include <algorithm>
#include <cmath>

#include "core/KerTypes.h"

namespace kerno {

namespace {
constexpr int kLeafSize = 12;
}

void TNeighbourSearch::Build(const TCaseList& cases, const std::vector<double>& coords, int nDims,
                             TDissimilarity method) {
    FMethod = method;
    FDims = nDims;
    FCount = static_cast<int>(cases.size());
    FNodes.clear();
    FBoxes.clear();
    FHeap.clear();
    FHeap.reserve(static_cast<size_t>(FCount) + 1);
    const size_t values = static_cast<size_t>(FCount) * static_cast<size_t>(nDims);
    FTree = method != CordDistance && nDims > 0 && FCount > 0 &&
            std::none_of(coords.begin(), coords.begin() + static_cast<std::ptrdiff_t>(values),
                         [](double v) { return IsMissingFloat(v); });
    if (!FTree) {
        FCases = cases;
        FOrigin.resize(static_cast<size_t>(FCount));
        for (int i = 0; i < FCount; ++i) FOrigin[static_cast<size_t>(i)] = i;
        FPoints.assign(coords.begin(), coords.begin() + static_cast<std::ptrdiff_t>(values));
        return;
    }
    std::vector<int> perm(static_cast<size_t>(FCount));
    for (int i = 0; i < FCount; ++i) perm[static_cast<size_t>(i)] = i;
    FNodes.reserve(static_cast<size_t>(4 * (FCount / kLeafSize + 1)));
    BuildNode(0, FCount, perm, coords);
    FCases.resize(static_cast<size_t>(FCount));
    FOrigin = perm;
    FPoints.resize(values);
    for (int i = 0; i < FCount; ++i) {
        const size_t from = static_cast<size_t>(perm[static_cast<size_t>(i)]);
        FCases[static_cast<size_t>(i)] = cases[from];
        std::copy_n(coords.begin() + static_cast<std::ptrdiff_t>(from * static_cast<size_t>(nDims)), nDims,
                    FPoints.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(i) * static_cast<size_t>(nDims)));
    }
}

int TNeighbourSearch::BuildNode(int begin, int end, std::vector<int>& perm, const std::vector<double>& coords) {
    const int node = static_cast<int>(FNodes.size());
    FNodes.push_back({begin, end, -1, -1});
    const size_t box = FBoxes.size();
    FBoxes.resize(box + 2 * static_cast<size_t>(FDims));
    auto at = [&](int i, int j) {
        return coords[static_cast<size_t>(perm[static_cast<size_t>(i)]) * static_cast<size_t>(FDims) +
                      static_cast<size_t>(j)];
    };
    int widest = 0;
    double widestExtent = -1;
    for (int j = 0; j < FDims; ++j) {
        double lo = at(begin, j), hi = lo;
        for (int i = begin + 1; i < end; ++i) {
            lo = std::min(lo, at(i, j));
            hi = std::max(hi, at(i, j));
        }
        FBoxes[box + static_cast<size_t>(j)] = lo;
        FBoxes[box + static_cast<size_t>(FDims + j)] = hi;
        if (hi - lo > widestExtent) {
            widestExtent = hi - lo;
            widest = j;
        }
    }
    if (end - begin <= kLeafSize || widestExtent <= 0) return node;
    const int mid = begin + (end - begin) / 2;
    std::nth_element(perm.begin() + begin, perm.begin() + mid, perm.begin() + end, [&](int a, int b) {
        return coords[static_cast<size_t>(a) * static_cast<size_t>(FDims) + static_cast<size_t>(widest)] <
               coords[static_cast<size_t>(b) * static_cast<size_t>(FDims) + static_cast<size_t>(widest)];
    });
    const int left = BuildNode(begin, mid, perm, coords);
    const int right = BuildNode(mid, end, perm, coords);
    FNodes[static_cast<size_t>(node)].Left = left;
    FNodes[static_cast<size_t>(node)].Right = right;
    return node;
}

// The distance before its final root (Euclidean), summed in the order that
// Dissimilarity() uses, so that the root gives the very same value.
double TNeighbourSearch::Reduced(const double* p, const double* t) const {
    double acc = 0;
    switch (FMethod) {
    case CityBlock:
        for (int j = 0; j < FDims; ++j) acc += std::abs(p[j] - t[j]);
        break;
    case Chebychev:
        for (int j = 0; j < FDims; ++j) acc = std::max(acc, std::abs(p[j] - t[j]));
        break;
    default:
        for (int j = 0; j < FDims; ++j) acc += (p[j] - t[j]) * (p[j] - t[j]);
        break;
    }
    return acc;
}

double TNeighbourSearch::FromReduced(double r) const {
    return FMethod == CityBlock || FMethod == Chebychev ? r : std::sqrt(r);
}

// Gaps are differences with box corners, which are case coordinates: with
// rounding monotone they never exceed the cases' own differences.
double TNeighbourSearch::BoxNear(int node, const double* t) const {
    const double* lo = FBoxes.data() + static_cast<size_t>(node) * 2 * static_cast<size_t>(FDims);
    const double* hi = lo + FDims;
    double acc = 0;
    for (int j = 0; j < FDims; ++j) {
        const double gap = t[j] < lo[j] ? lo[j] - t[j] : (t[j] > hi[j] ? t[j] - hi[j] : 0.0);
        if (FMethod == CityBlock)
            acc += gap;
        else if (FMethod == Chebychev)
            acc = std::max(acc, gap);
        else
            acc += gap * gap;
    }
    return acc;
}

double TNeighbourSearch::BoxFar(int node, const double* t) const {
    const double* lo = FBoxes.data() + static_cast<size_t>(node) * 2 * static_cast<size_t>(FDims);
    const double* hi = lo + FDims;
    double acc = 0;
    for (int j = 0; j < FDims; ++j) {
        const double far = std::max(std::abs(t[j] - lo[j]), std::abs(hi[j] - t[j]));
        if (FMethod == CityBlock)
            acc += far;
        else if (FMethod == Chebychev)
            acc = std::max(acc, far);
        else
            acc += far * far;
    }
    return acc;
}

void TNeighbourSearch::Offer(double reduced, int index) {
    if (static_cast<int>(FHeap.size()) < FWanted) {
        FHeap.emplace_back(reduced, index);
        std::push_heap(FHeap.begin(), FHeap.end());
    } else {
        std::pop_heap(FHeap.begin(), FHeap.end());
        FHeap.back() = {reduced, index};
        std::push_heap(FHeap.begin(), FHeap.end());
    }
}

void TNeighbourSearch::SearchNearest(int node, const double* t, double bound) {
    if (static_cast<int>(FHeap.size()) == FWanted && bound > FHeap.front().first) return;
    const TNode& n = FNodes[static_cast<size_t>(node)];
    if (n.Left < 0) {
        for (int i = n.Begin; i < n.End; ++i) {
            const double r = Reduced(FPoints.data() + static_cast<size_t>(i) * static_cast<size_t>(FDims), t);
            if (static_cast<int>(FHeap.size()) == FWanted && !(r < FHeap.front().first)) continue;
            if (FCases[static_cast<size_t>(i)]->FSelected) Offer(r, i);
        }
        return;
    }
    const double dl = BoxNear(n.Left, t), dr = BoxNear(n.Right, t);
    if (dl <= dr) {
        SearchNearest(n.Left, t, dl);
        SearchNearest(n.Right, t, dr);
    } else {
        SearchNearest(n.Right, t, dr);
        SearchNearest(n.Left, t, dl);
    }
}

void TNeighbourSearch::Nearest(const double* target, int count, TCaseList& out, std::vector<int>& positions) {
    FHeap.clear();
    FWanted = std::min(count, FCount);
    out.clear();
    positions.clear();
    if (FWanted <= 0) return;
    if (FTree) {
        SearchNearest(0, target, BoxNear(0, target));
    } else {
        for (int i = 0; i < FCount; ++i) {
            if (!FCases[static_cast<size_t>(i)]->FSelected) continue;
            const double d = Dissimilarity(
                FMethod, FPoints.data() + static_cast<size_t>(i) * static_cast<size_t>(FDims), target, FDims);
            if (static_cast<int>(FHeap.size()) < FWanted || d < FHeap.front().first) Offer(d, i);
        }
    }
    std::sort_heap(FHeap.begin(), FHeap.end());
    for (const auto& [r, i] : FHeap) {
        TSelectedCase* c = FCases[static_cast<size_t>(i)];
        c->FDistance = FTree ? FromReduced(r) : r;
        out.push_back(c);
        positions.push_back(FOrigin[static_cast<size_t>(i)]);
    }
}

void TNeighbourSearch::SearchFarthest(int node, const double* t) {
    const TNode& n = FNodes[static_cast<size_t>(node)];
    if (n.Left < 0) {
        for (int i = n.Begin; i < n.End; ++i) {
            const double r = Reduced(FPoints.data() + static_cast<size_t>(i) * static_cast<size_t>(FDims), t);
            if (r > FBest && FCases[static_cast<size_t>(i)]->FSelected) FBest = r;
        }
        return;
    }
    const double fl = BoxFar(n.Left, t), fr = BoxFar(n.Right, t);
    const int first = fl >= fr ? n.Left : n.Right, second = fl >= fr ? n.Right : n.Left;
    const double firstBound = std::max(fl, fr), secondBound = std::min(fl, fr);
    if (firstBound > FBest) SearchFarthest(first, t);
    if (secondBound > FBest) SearchFarthest(second, t);
}

double TNeighbourSearch::Farthest(const double* target) {
    FBest = -1;
    if (FTree) {
        SearchFarthest(0, target);
        return FBest < 0 ? -1 : FromReduced(FBest);
    }
    for (int i = 0; i < FCount; ++i)
        if (FCases[static_cast<size_t>(i)]->FSelected)
            FBest = std::max(FBest, Dissimilarity(FMethod, FPoints.data() + static_cast<size_t>(i) *
                                                                          static_cast<size_t>(FDims),
                                                  target, FDims));
    return FBest;
}

}  // namespace kerno

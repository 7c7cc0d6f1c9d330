/*
 * Holds the case-level arithmetic shared by the models and the bootstrap. It computes
 * dissimilarities that skip missing values, sorts cases ascending by SortKey, counts the nearest
 * cases including ties within 1e-4, finds critical dissimilarities and case counts, and rescales
 * distances. TWeightedMeans accumulates weighted sums with a fast shared path until the responses
 * diverge. It also predicts by regression over the nearest cases and correlates absolute errors
 * with distances. Most functions that take a sorted list assume the ascending order given by
 * SortCases.
 */
#include "cbr/KerCases.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "cbr/KerTrans.h"

namespace kerno {

namespace {
// Sums, distances and weights below this value are treated as zero.
constexpr double kTiny = 1e-30;

// sum[i] += weight * values[i] for i < n, two at a time in one vector
// operation: each element is rounded as it would be alone.
void AddScaled(double* sum, const double* values, double weight, size_t n) {
    using TTwo = double __attribute__((vector_size(16)));
    const TTwo w = {weight, weight};
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        TTwo s, v;
        std::memcpy(&s, sum + i, sizeof s);
        std::memcpy(&v, values + i, sizeof v);
        s += w * v;
        std::memcpy(sum + i, &s, sizeof s);
    }
    if (i < n) sum[i] += weight * values[i];
}
}  // namespace

double SortKey(const TSelectedCase& aCase) {
    // NaN is mapped to infinity so that it sorts last and the comparison stays a strict order.
    return std::isnan(aCase.FDistance) ? std::numeric_limits<double>::infinity() : aCase.FDistance;
}

// A coordinate counts only when both the case and the target have a value, so vectors that share
// no values are at dissimilarity 0.
double Dissimilarity(TDissimilarity method, const double* c, const double* t, int count) {
    auto present = [](double v) { return !IsMissingFloat(v); };
    switch (method) {
    case CityBlock: {
        double sum = 0;
        for (int j = 0; j < count; ++j)
            if (present(c[j]) && present(t[j])) sum += std::abs(c[j] - t[j]);
        return sum;
    }
    case Chebychev: {
        double best = 0;
        for (int j = 0; j < count; ++j)
            if (present(c[j]) && present(t[j])) best = std::max(best, std::abs(c[j] - t[j]));
        return best;
    }
    case CordDistance: {
        // Sums of squares, not their roots: the cord is taken on that scale.
        double sc = 0, st = 0;
        for (int j = 0; j < count; ++j) {
            if (present(t[j])) st += t[j] * t[j];
            if (present(c[j])) sc += c[j] * c[j];
        }
        double sum = 0;
        // If either sum of squares is near zero, the sum stays 0 and so does the result.
        if (sc > kTiny && st > kTiny)
            for (int j = 0; j < count; ++j)
                if (present(c[j]) && present(t[j])) {
                    const double d = c[j] / sc - t[j] / st;
                    sum += d * d;
                }
        return std::sqrt(sum);
    }
    case EuclideanDistance:
    default: {
        double sum = 0;
        for (int j = 0; j < count; ++j)
            if (present(c[j]) && present(t[j])) sum += (c[j] - t[j]) * (c[j] - t[j]);
        return std::sqrt(sum);
    }
    }
}

int CountSelected(const TCaseList& cases) {
    return static_cast<int>(std::count_if(cases.begin(), cases.end(), [](auto* c) { return c->FSelected; }));
}

void SortCases(TCaseList& cases) {
    std::sort(cases.begin(), cases.end(), [](auto* a, auto* b) { return SortKey(*a) < SortKey(*b); });
}

int NumberOfNearestCases(const TCaseList& sorted, int nSelected, int K) {
    // If there are no more selected cases than K, K itself is returned.
    if (K >= nSelected) return K;
    const int count = static_cast<int>(sorted.size());
    int counted = 0, pos = 0;
    while (pos < count && counted < K) {
        if (sorted[pos]->FSelected) ++counted;
        ++pos;
    }
    // If the list ends before K selected cases are found, the number found is returned.
    if (pos >= count) return counted;
    const double d = sorted[pos]->FDistance;
    int result = K;
    // The count becomes K plus the next case and every case within 1e-4 of its distance. For
    // example, with K = 3 and distances 1, 2, 3, 4, 4.00005, 5, the result is 5.
    while (pos < count && std::abs(sorted[pos]->FDistance - d) <= 1e-4) {
        ++result;
        ++pos;
    }
    return result;
}

int NumberOfNearestCases(const double* distances, int count, int nSelected, int K) {
    if (K >= nSelected) return K;
    // A front no longer than K returns its own length. PredictWeightedAverage then sees L ≥ n and
    // widens the front.
    int pos = std::min(K, count);
    if (pos >= count) return pos;
    const double d = distances[pos];
    int result = K;
    while (pos < count && std::abs(distances[pos] - d) <= 1e-4) {
        ++result;
        ++pos;
    }
    return result;
}

double CriticalDissimil(const TCaseList& sorted, int critDissimPerc) {
    if (sorted.empty()) return MissingFloat();
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (!(*it)->FSelected) continue;
        const double d = (*it)->FDistance;
        // The result is the farthest selected case's distance times the percentage. For example,
        // 2.5 at 80 gives 2.0. A near-zero distance is returned unscaled. With no selected case
        // the result is 10000.
        return std::abs(d) < kTiny ? d : d * critDissimPerc / 100.0;
    }
    return 10000;
}

int MaxCasesCount(const TCaseList& sorted, double dissim) {
    int n = 0;
    for (auto* c : sorted) {
        // Counting stops at the first case farther than dissim plus a 1e-10 tolerance, which is
        // correct only for a sorted list.
        if (c->FDistance > dissim + 1e-10) break;
        if (c->FSelected) ++n;
    }
    return n;
}

TDistanceScale::TDistanceScale(const TCaseList& sorted, double minDistance, double maxDistance)
    : FMinDistance(minDistance), FMaxDistance(maxDistance) {
    // With neither bound set, or with no selected case, the scale stays inactive and Scale returns
    // distances unchanged.
    if (IsMissingFloat(minDistance) && IsMissingFloat(maxDistance)) return;
    const TSelectedCase* first = nullptr;
    const TSelectedCase* last = nullptr;
    for (auto* c : sorted)
        if (c->FSelected) {
            if (!first) first = c;
            last = c;
        }
    if (!first) return;
    FActive = true;
    FDMin = first->FDistance;
    FDMax = last->FDistance;
    FFlat = std::abs(FDMax - FDMin) < kTiny;
}

TDistanceScale::TDistanceScale(double dmin, double dmax, double minDistance, double maxDistance)
    : FActive(!IsMissingFloat(minDistance) || !IsMissingFloat(maxDistance)),
      FMinDistance(minDistance),
      FMaxDistance(maxDistance),
      FDMin(dmin),
      FDMax(dmax) {
    FFlat = std::abs(FDMax - FDMin) < kTiny;
}

double TDistanceScale::Scale(double d) const {
    if (!FActive) return d;
    const bool hasMin = !IsMissingFloat(FMinDistance);
    // Without an upper bound the interval cannot be stretched; the distances
    // are only shifted so that the nearest case gets MinDistance.
    if (FFlat || IsMissingFloat(FMaxDistance)) return hasMin ? d + FMinDistance - FDMin : d;
    const double rel = (d - FDMin) / (FDMax - FDMin);
    // For example, with dmin 1, dmax 3, MinDistance 0.1 and MaxDistance 1, d = 2 gives rel 0.5 and
    // 0.55. Without MinDistance it gives 0.5.
    return hasMin ? FMinDistance + rel * (FMaxDistance - FMinDistance) : rel * FMaxDistance;
}

double TransformedResponse(double y, TKerTransform transform) {
    return IsMissingFloat(y) ? y : Trans(transform, y);
}

double UsableResponse(const TSelectedCase& aCase, int respIndex, TKerTransform transform) {
    // A case that is not selected reads as missing, so it adds nothing to the means or the
    // regressions.
    if (!aCase.FSelected) return MissingFloat();
    return TransformedResponse(aCase.FVarArray[static_cast<size_t>(respIndex)], transform);
}

double CaseWeight(double scaledDistance, double distPower) {
    // A scaled distance that is zero or negative gives weight 0.
    return scaledDistance > kTiny ? std::pow(scaledDistance, distPower) : 0.0;
}

void TWeightedMeans::Start(int nResp, int L) {
    FL = L;
    // A negative L leaves no response open.
    FOpen = L >= 0 ? nResp : 0;
    FTaken = 0;
    FTakenSumW = 0;
    FSumWT.assign(static_cast<size_t>(nResp), 0.0);
    FSumW.assign(static_cast<size_t>(nResp), 0.0);
    FN.assign(static_cast<size_t>(nResp), 0);
}

void TWeightedMeans::Add(double weight, const double* usable, bool complete) {
    const size_t nResp = FN.size();
    double* sumWT = FSumWT.data();
    double* sumW = FSumW.data();
    int* n = FN.data();
    const int L = FL;
    // Every response takes the case and none has its fill after it: the same
    // sums as below, without a test per response.
    if (complete && FTaken >= 0 && FTaken < L) {
        AddScaled(sumWT, usable, weight, nResp);
        FTakenSumW += weight;
        ++FTaken;
        return;
    }
    if (FTaken >= 0) {
        // On the first case that not every response takes, the per-response counts and weight sums
        // are filled from the shared ones. FTaken becomes -1 and stays there until the next Start.
        std::fill_n(n, nResp, FTaken);
        std::fill_n(sumW, nResp, FTakenSumW);
        FTaken = -1;
    }
    for (size_t r = 0; r < nResp; ++r) {
        const double t = usable[r];
        // A response that already has L + 1 values, or whose value is missing, skips the case.
        if (n[r] > L || IsMissingFloat(t)) continue;
        sumWT[r] += weight * t;
        sumW[r] += weight;
        if (++n[r] > L) --FOpen;
    }
}

bool TWeightedMeans::CanFill(int more) const {
    // Says whether `more` further cases could bring every open response to L + 1 values.
    if (FTaken >= 0) return FOpen == 0 || FL + 1 - FTaken <= more;
    return std::all_of(FN.begin(), FN.end(), [&](int n) { return n > FL || FL + 1 - n <= more; });
}

TWeightedPrediction TWeightedMeans::Result(int r, TKerTransform transform, bool movingAverage) const {
    const size_t i = static_cast<size_t>(r);
    const int n = FTaken >= 0 ? FTaken : FN[i];
    const double sumW = FTaken >= 0 ? FTakenSumW : FSumW[i];
    // The moving average divides the same weighted sum by the count: it is
    // the plain mean of the nearest cases only when DistPower is 0.
    const double denominator = (movingAverage || std::abs(sumW) < kTiny) ? n : sumW;
    // With no weight and no count the prediction is missing. Otherwise the weighted mean is
    // transformed back.
    if (denominator <= kTiny) return {MissingFloat(), n};
    return {InvTrans(transform, FSumWT[i] / denominator), n};
}

double PredictByRegression(const TCaseList& sorted, int respIndex, int nResp, TKerTransform respTransform,
                           const TKerTransform* condTransforms, const double* targets, int k, int L,
                           TRegressionCore& reg, double* Y, TMultStatRec& stat) {
    reg.MVPrepare();
    int i = 0;
    // The loop takes usable cases in sorted order until L + 1 rows are filled. Cases whose
    // response is missing are skipped without using a row.
    for (size_t c = 0; c < sorted.size() && i <= L; ++c) {
        const TSelectedCase* sc = sorted[c];
        const double ty = UsableResponse(*sc, respIndex, respTransform);
        if (IsMissingFloat(ty)) continue;
        if (i >= TRegressionCore::MaxRows) reg.SetX(i, 0, 0);  // raises the range error
        Y[i] = ty;
        // The conditional values follow the nResp responses in FVarArray.
        for (int j = 0; j < k; ++j)
            reg.SetX(i, j + 1, Trans(condTransforms[j], sc->FVarArray[static_cast<size_t>(nResp + j)]));
        ++i;
    }
    stat = TMultStatRec{};
    reg.MVRegression(Y, stat, i, k);
    // With no row, or with any target missing, the prediction is missing. Otherwise the intercept
    // and slopes are applied to the targets in long double.
    if (i == 0) return MissingFloat();
    long double sum = stat.Beta[0];
    for (int j = 0; j < k; ++j) {
        const double t = targets[j];
        if (IsMissingFloat(t)) return MissingFloat();
        sum += stat.Beta[static_cast<size_t>(j + 1)] * t;
    }
    return InvTrans(respTransform, static_cast<double>(sum));
}

// Computes the Pearson correlation between the absolute error and the distance over the selected
// cases that have a response.
double ErrorDistanceCorrelation(const TCaseList& cases, int respIndex, double prediction) {
    double se = 0, sh = 0, seh = 0, se2 = 0, sh2 = 0;
    int n = 0;
    for (auto* c : cases) {
        if (!c->FSelected) continue;
        const double y = c->FVarArray[static_cast<size_t>(respIndex)];
        if (IsMissingFloat(y)) continue;
        const double e = std::abs(y - prediction);
        const double h = c->FDistance;
        se += e;
        sh += h;
        seh += e * h;
        se2 += e * e;
        sh2 += h * h;
        ++n;
    }
    if (n == 0 || IsMissingFloat(prediction)) return -99;
    const double product = (sh2 - sh * sh / n) * (se2 - se * se / n);
    // The negated test also sends a NaN product to -99, just as no case and a missing prediction
    // do.
    if (!(product >= kTiny)) return -99;
    return (seh - se * sh / n) / std::sqrt(product);
}

}  // namespace kerno

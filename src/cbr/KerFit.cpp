/*
 * Computes how well predictions fit their observations and the confidence limits taken from a
 * store of sampled values. CalcResponseFit builds the binary log-likelihood and confusion counts,
 * then the adjusted R² through AdjustedR2, and FractionCorrect reads those counts back. Both
 * MakeCL overloads end in LimitsAt, which erases NaNs from the caller's store and sorts it in
 * place. The bias-corrected rule first finds where the prediction falls within the store, then
 * uses NormalQuantile and NormalCdf to shift the percentiles.
 */
#include "cbr/KerFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/KerTypes.h"

namespace kerno {

double AdjustedR2(int n, int k, double SSE, double SST) {
    // Example: n=10, k=2, SSE=4, SST=20 gives 1 - 9*4/(7*20) = 0.743; a non-positive SST, or too
    // few cases with predictors, gives 0.
    if (n - k > 1 && SST > 0) return 1 - (n - 1) * SSE / ((n - k - 1) * SST);
    if (SST > 0 && k == 0) return 1 - SSE / SST;
    return 0;
}

TResponseFit CalcResponseFit(const std::vector<TPredObs>& predObs, bool isBinary, int k) {
    TResponseFit fit;
    if (isBinary)
        for (const auto& po : predObs) {
            if (IsMissingFloat(po.Observed) || IsMissingFloat(po.Prediction)) continue;
            const bool observed = po.Observed >= 0.5;
            const double p = po.Prediction;
            // The clamp to 1e-6 turns a confident wrong prediction of exactly 0 or 1 into a term
            // of about -13.8 instead of minus infinity.
            fit.LogLikelihood += observed ? std::log(std::max(p, 1e-6)) : std::log(std::max(1 - p, 1e-6));
            // Indexed [observed][predicted], each side split at 0.5; pairs with a missing value
            // are left out of both counts and likelihood.
            ++fit.NCorrect[observed][p >= 0.5];
        }
    double sum = 0;
    int n = 0;
    for (const auto& po : predObs)
        if (!IsMissingFloat(po.Observed)) {
            sum += po.Observed;
            ++n;
        }
    // Without any observed value, HasObserved stays false and AdjR2 keeps its default, while
    // binary counts already gathered are still returned.
    if (n == 0) return fit;
    fit.HasObserved = true;
    const double mean = sum / n;
    double sst = 0, sse = 0;
    for (const auto& po : predObs) {
        if (IsMissingFloat(po.Observed)) continue;
        const double dev = po.Observed - mean;
        sst += dev * dev;
        // A case without prediction counts as predicted by the mean.
        const double err = IsMissingFloat(po.Prediction) ? dev : po.Observed - po.Prediction;
        sse += err * err;
    }
    fit.AdjR2 = AdjustedR2(n, k, sse, sst);
    return fit;
}

double FractionCorrect(const TConfusion& c, double empty) {
    const double total = double(c[0][0]) + c[0][1] + c[1][0] + c[1][1];
    // An empty table gives the caller's `empty` rather than dividing by zero.
    return total == 0 ? empty : (c[0][0] + c[1][1]) / total;
}

namespace {
TConfidenceLimits LimitsAt(std::vector<float>& store, double low, double high);
}

TConfidenceLimits MakeCL(std::vector<float>& store, double CL_p) { return LimitsAt(store, CL_p, 1 - CL_p); }

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

double NormalQuantile(double p) {
    // Acklam's rational approximation, then one Newton step on erfc: well
    // below 1e-12 over (0, 1), and the same on every machine.
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01,  -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    if (!(p > 0)) return -HUGE_VAL;
    if (!(p < 1)) return HUGE_VAL;
    const double low = 0.02425;
    double x;
    if (p < low) {
        const double q = std::sqrt(-2 * std::log(p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    } else if (p <= 1 - low) {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    } else {
        const double q = std::sqrt(-2 * std::log(1 - p));
        x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    }
    // One correction step: e is the error of the cumulative normal at x, and u divides it by the
    // normal density at x.
    const double e = NormalCdf(x) - p;
    const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
    return x - u / (1 + x * u / 2);
}

TConfidenceLimits MakeCL(std::vector<float>& store, double CL_p, TLimitsRule rule, double prediction) {
    if (rule != cl_BiasCorrected || IsMissingFloat(prediction) || std::isnan(prediction))
        return MakeCL(store, CL_p);
    // The NaN pass also removes missing values from the caller's store, so its size can shrink.
    std::erase_if(store, [](float v) { return std::isnan(v); });
    if (store.empty()) return {0, 0};
    // The store holds single precision: compare the prediction as stored.
    const float p = static_cast<float>(prediction);
    double below = 0;
    // Ties count half. Example: a store of {1,2,2,3} with prediction 2 gives below = 2 and a share
    // of 0.5, so z0 = 0 and the limits fall back to CL_p and 1 - CL_p.
    for (float v : store) below += v < p ? 1.0 : v == p ? 0.5 : 0.0;
    const double q = static_cast<double>(store.size());
    // A share of 0 or 1 would put z0 at infinity: keep it half a draw inside.
    const double share = std::clamp(below / q, 0.5 / q, 1 - 0.5 / q);
    const double z0 = NormalQuantile(share), z = NormalQuantile(1 - CL_p);
    return LimitsAt(store, NormalCdf(2 * z0 - z), NormalCdf(2 * z0 + z));
}

bool OutsideLimits(double prediction, double minCL, double maxCL) {
    for (double v : {prediction, minCL, maxCL})
        if (IsMissingFloat(v) || std::isnan(v)) return false;
    // Comparisons are strict, so a prediction equal to a limit counts as inside.
    return prediction < minCL || prediction > maxCL;
}

namespace {
TConfidenceLimits LimitsAt(std::vector<float>& store, double low, double high) {
    // The missing single is a NaN pattern; any other NaN is no result either.
    std::erase_if(store, [](float v) { return std::isnan(v); });
    if (store.empty()) return {0, 0};
    // Sorting reorders the caller's store in place.
    std::sort(store.begin(), store.end());
    const double q = static_cast<double>(store.size());
    // Nearest integer, halves to even; an index of q (tiny CL_p) is clamped
    // to the last entry.
    auto at = [&](double pos) {
        // Example: q=10, low=0.05 gives a position of 0.5, rounded to index 0; high=0.95 gives
        // 9.5, rounded to 10 and clamped to 9.
        const double i = std::clamp(std::nearbyint(pos), 0.0, q - 1);
        return static_cast<double>(store[static_cast<size_t>(i)]);
    };
    return {at(q * low), at(high * q)};
}
}  // namespace

}  // namespace kerno

#include "cbr/KerFit.h"

#include <algorithm>
#include <cmath>

#include "core/KerTypes.h"

namespace kerno {

double AdjustedR2(int n, int k, double SSE, double SST) {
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
            fit.LogLikelihood += observed ? std::log(std::max(p, 1e-6)) : std::log(std::max(1 - p, 1e-6));
            ++fit.NCorrect[observed][p >= 0.5];
        }
    double sum = 0;
    int n = 0;
    for (const auto& po : predObs)
        if (!IsMissingFloat(po.Observed)) {
            sum += po.Observed;
            ++n;
        }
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
    return total == 0 ? empty : (c[0][0] + c[1][1]) / total;
}

TConfidenceLimits MakeCL(std::vector<float>& store, double CL_p) {
    // The missing single is a NaN pattern; any other NaN is no result either.
    std::erase_if(store, [](float v) { return std::isnan(v); });
    if (store.empty()) return {0, 0};
    std::sort(store.begin(), store.end());
    const double q = static_cast<double>(store.size());
    // Nearest integer, halves to even; an index of q (tiny CL_p) is clamped
    // to the last entry.
    auto at = [&](double pos) {
        const double i = std::clamp(std::nearbyint(pos), 0.0, q - 1);
        return static_cast<double>(store[static_cast<size_t>(i)]);
    };
    return {at(q * CL_p), at((1 - CL_p) * q)};
}

}  // namespace kerno

// Goodness of fit of leave-one-out predictions and bootstrap confidence limits.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "cbr/ModelTypes.h"

namespace kerno {

// One cross-validation result.
struct TPredObs {
    std::int32_t ID;
    double Prediction;
    double Observed;  // raw response value of the case, or missing
};

// Confusion counts indexed [observed >= 0.5][predicted >= 0.5].
using TConfusion = std::array<std::array<std::int32_t, 2>, 2>;

double AdjustedR2(int n, int k, double SSE, double SST);

struct TResponseFit {
    bool HasObserved = false;  // false: the adjusted R2 is to be left as it was
    double AdjR2 = 0;
    double LogLikelihood = 0;  // binary responses only
    TConfusion NCorrect{};     // binary responses only
};

// Fit over a result array, judged on the data's scale; k is the number of
// conditional variables of the model.
TResponseFit CalcResponseFit(const std::vector<TPredObs>& predObs, bool isBinary, int k);

// (N00 + N11) / total; `empty` when the total is 0.
double FractionCorrect(const TConfusion& counts, double empty);

struct TConfidenceLimits {
    double MinCL, MaxCL;
};
// Drops missing entries from the store, sorts the rest and reads the limits
// at the tail fractions CL_p and 1 - CL_p; 0 and 0 when nothing is left.
TConfidenceLimits MakeCL(std::vector<float>& store, double CL_p);
// MakeCL by the rule: for cl_BiasCorrected the tail fractions become
// Phi(2 z0 -/+ z(1 - CL_p)), with z0 = Phi^-1 of the share of the store below
// `prediction` (ties counted half), so that limits follow a bootstrap that
// sits to one side of the prediction. A missing prediction keeps the
// percentiles.
TConfidenceLimits MakeCL(std::vector<float>& store, double CL_p, TLimitsRule rule, double prediction);
// The standard normal distribution function and its inverse (0 < p < 1).
double NormalCdf(double z);
double NormalQuantile(double p);
// Whether a prediction lies outside its limits (false when any is missing).
bool OutsideLimits(double prediction, double minCL, double maxCL);

}  // namespace kerno

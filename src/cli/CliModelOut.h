// A model's results as reports: the prediction with its limits, and the
// cross-validation measures.
#pragma once
#include "cli/CliOutput.h"

namespace kerno {
class TKernoModel;
}

namespace aquarix::cli {

// Each response's prediction, number of cases and (with `limits`) its
// bootstrapped confidence limits; `samples` adds the bootstrap predictions.
TReport PredictionReport(const kerno::TKernoModel& model, bool limits, bool samples);
// The four measures, the goodness of fit and each response's adjusted R2.
TReport CrossValidationReport(const kerno::TKernoModel& model);
// {"method": display name, "value": number} of the model's goodness of fit.
Json GoodnessOfFitJson(const kerno::TKernoModel& model);

}  // namespace aquarix::cli

// The predicted effects of a domain model as the effects and cases pages show
// them: class probabilities per organism group, and the analogous cases.
#pragma once
#include <string>
#include <vector>

#include "cli/CliCaseBase.h"
#include "cli/CliOutput.h"

namespace kerno {
class TKernoModel;
}

namespace aquarix::cli {

// Labels of the effect classes, 3 or 5 of them.
std::vector<std::string> ClassLabels(int nClasses);

struct TGroupResult {
    std::string Variable;  // the 5- or 3-class variable
    std::string Name;      // as the pies caption it
    int NCases = 0;
    std::vector<double> P, Low, High;  // per class; MissingFloat where none
    std::vector<bool> Outside;         // per class: the prediction lies outside its limits
};

// What the model's confidence limits are, for the JSON of a prediction:
// the rule, cl_p and the words every text uses; null without limits.
Json LimitsJson(const kerno::TKernoModel& model, bool limits);

// The model's groups (its chosen response variables) with the current
// prediction of each class; limits only when `limits`.
std::vector<TGroupResult> GroupResults(const kerno::TKernoModel& model, int nClasses, bool limits);
Json GroupsJson(const std::vector<TGroupResult>& groups);
TTextTable GroupsTable(const std::vector<TGroupResult>& groups, int nClasses, bool limits);
// The same for a script: group, class, p, cl_low, cl_high, a row per group
// and class; the limits are empty without them.
TTextTable GroupsCsvTable(const std::vector<TGroupResult>& groups);

// The `count` most analogous cases of the model (no more than lie within
// its critical dissimilarity), as JSON and as a table.
void AnalogousCases(TCaseBase& db, kerno::TKernoModel& model, int count, Json& json, TTextTable& table);

}  // namespace aquarix::cli

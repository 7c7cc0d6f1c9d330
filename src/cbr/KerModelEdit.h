// The rules of editing a model's case to predict, shared by the model window
// and whoever else fills in targets: the value an empty target takes, the
// warning for a target far outside the data, and which actions a model
// allows.
#pragma once
#include <string>

namespace kerno {

class TKernoModel;
class TKernoTable;
class TVariable;

struct TDataRange {
    bool Any = false;
    double Min = 0, Max = 0;
};
// Smallest and largest value of the variable over every record.
TDataRange VariableDataRange(TKernoTable& table, TVariable* var);

// What an empty target becomes when nobody is asked: the first category of
// a text or ordinal variable with categories, else the smallest value in
// the data (3 significant digits); empty when there is neither.
std::string DefaultTargetText(TKernoTable& table, TVariable* var);

// "Warning: name=value is outside the range in the dataset: [min, max]" and
// "The prediction will be inaccurate" on a second line, for a number below
// 0.9 x the minimum or above 1.1 x the maximum; empty otherwise.
std::string OutOfRangeWarning(const std::string& name, const std::string& valueText, const TDataRange& range);

// Why the model cannot be optimised (empty when it can).
std::string OptimizeRefusal(const TKernoModel& model);
// Stepwise prediction needs more than one conditional variable.
bool CanPredictStepwise(const TKernoModel& model);

}  // namespace kerno

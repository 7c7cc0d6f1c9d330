// The text of a multiple linear regression of the current model: one block
// per response variable, as the regression window shows it.
#pragma once
#include <string>

namespace kerno {

class TKernoModelBase;

// Fits every response variable of the database's current model on its
// conditional variables, then gives for each "Dependent variable = " + its
// name, CR LF, the summary and the equation line.
std::string MultRegressionText(TKernoModelBase& db);

}  // namespace kerno

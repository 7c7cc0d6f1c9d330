// Transformations of variable values. Distances, predictions and regressions
// of a model work on transformed values and back-transform predictions.
#pragma once
#include "core/KerTypes.h"

namespace kerno {

// Missing in, missing out; a value outside the domain also gives missing.
double Trans(TKerTransform transform, double x);
double InvTrans(TKerTransform transform, double y);

}  // namespace kerno

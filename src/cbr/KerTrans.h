// Transformations of variable values. Distances, predictions and regressions
// of a model work on transformed values and back-transform predictions.
#pragma once
#include <string>

#include "core/KerTypes.h"

namespace kerno {

// Missing in, missing out; a value outside the domain also gives missing.
double Trans(TKerTransform transform, double x);
double InvTrans(TKerTransform transform, double y);

// The text offered in transformation lists; empty for trLast and beyond.
std::string TransformDisplayName(TKerTransform transform);

}  // namespace kerno

// Plain helpers for the plotting library and the dialogs: powers, angles,
// line crossings and the single-precision transformations of plot scales.
#pragma once
#include <cstdint>
#include <string>

namespace kerno {

// The transformations a plot scale applies to its values.
enum TTransformation : std::uint8_t {
    Tr_None,
    Tr_Logarithmic,
    Tr_LogPlus,
    Tr_LogPercentage,
    Tr_Inverse,
    Tr_InversePlus,
    Tr_SquareRoot,
    Tr_Angular,
};

// base to the power exponent; whole exponents 0..1000 are exact and allow a
// negative base. Raises "Negative power not allowed" and "Power overflow".
double PowerOf(double exponent, double base);
// Direction of the vector (x, y) in [0, 2*pi).
double AngleOf(double y, double x);
double DegToRad(double degrees);
// Crossing of a1 + b1*y + c1*x = 0 and a2 + b2*y + c2*x = 0; x and y are left
// alone (and false returned) when the lines are parallel.
bool LineCrossing(double& x, double& y, double a1, double b1, double c1, double a2, double b2, double c2);

// A missing single (MissingSingle) passes through both unchanged; a value
// outside the domain of the transformation becomes missing.
float TransformSingle(TTransformation kind, float x);
float UntransformSingle(TTransformation kind, float y);

double DecimalLog(double x);
// Remove characters up to and including ' ' at the start or end, in place.
void TrimLeadingBlanks(std::string& text);
void TrimTrailingBlanks(std::string& text);

}  // namespace kerno

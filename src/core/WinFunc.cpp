/*
 * Numeric helpers for calculations and drawing: powers, angles, the crossing of two lines, and
 * data transformations with their inverses, plus blank trimming. TransformSingle maps a value onto
 * a transformed scale and UntransformSingle maps it back; both pass a missing input through
 * unchanged and return the missing single when the other scale has no value for the input. Errors
 * that cannot be expressed as missing, such as a negative base with a fractional exponent, throw
 * EKernoError.
 */
#include "core/WinFunc.h"

#include <cmath>
#include <numbers>

#include "core/KerTypes.h"

namespace kerno {

// The exponent comes first and the base second. Whole exponents from 0 to 1000 (within 1e-5) use
// repeated squaring, which also serves negative bases: exponent 5 is binary 101, giving base *
// base^4; exponent 2.000001 is treated as 2.
double PowerOf(double exponent, double base) {
    double whole = std::round(exponent);
    if (std::fabs(exponent - whole) < 1e-5 && whole >= 0 && whole <= 1000) {
        auto n = static_cast<unsigned>(whole);
        double result = 1, square = base;
        while (n != 0) {
            if (n & 1u) result *= square;
            square *= square;
            n >>= 1;
        }
        return result;
    }
    if (base <= 1e-30) {
        if (base >= -1e-30) return 0;
        throw EKernoError("Negative power not allowed");
    }
    // Fractional exponents go through exp(exponent*ln(base)), e.g. PowerOf(0.5, 4) = exp(0.5*ln 4)
    // = 2.
    double c = exponent * std::log(base);
    if (c > 500) throw EKernoError("Power overflow");
    if (c < -500) return 0;
    return std::exp(c);
}

// The result lies in [0, 2*pi): y=-1, x=1 gives atan -pi/4 moved to 7*pi/4; y=1, x=-1 gives -pi/4
// + pi = 3*pi/4.
double AngleOf(double y, double x) {
    constexpr double pi = std::numbers::pi;
    if (std::fabs(x) < 1e-6) return y >= 0 ? pi / 2 : 3 * pi / 2;
    double t = std::atan(y / x);
    if (x > 0) return t < 0 ? t + 2 * pi : t;
    return t + pi;
}

double DegToRad(double degrees) {
    return degrees * (std::numbers::pi / 180);
}

// Each line is c*x + b*y + a = 0, solved by Cramer's rule; a near-zero determinant means parallel
// lines, and x and y are then left untouched.
bool LineCrossing(double& x, double& y, double a1, double b1, double c1, double a2, double b2, double c2) {
    double d = c1 * b2 - c2 * b1;
    if (std::fabs(d) <= 1e-30) return false;
    x = (b1 * a2 - b2 * a1) / d;
    y = (c2 * a1 - c1 * a2) / d;
    return true;
}

float TransformSingle(TTransformation kind, float x) {
    if (IsMissingSingle(x)) return x;
    const double v = x;
    switch (kind) {
    case Tr_None:
        return x;
    case Tr_Logarithmic:
        return v <= 1e-30 ? MissingSingle() : static_cast<float>(std::log(v));
    case Tr_LogPlus:
        return v > -1 ? static_cast<float>(std::log(v + 1)) : MissingSingle();
    case Tr_LogPercentage: {
        // Percentages are clamped near 0 and above 99.9 so that the logit v/(100-v) stays finite;
        // e.g. 20 gives log(0.25) and 50 gives 0.
        if (v > -0.01 && v < 0.01) return static_cast<float>(std::log(1.0 / 9999));
        if (v > 99.9) return static_cast<float>(std::log(999.0));
        double q = v / (100 - v);
        return q > 0 ? static_cast<float>(std::log(q)) : MissingSingle();
    }
    case Tr_Inverse:
        return v <= 1e-30 ? MissingSingle() : static_cast<float>(1 / v);
    case Tr_InversePlus:
        return v > -1 ? static_cast<float>(1 / (v + 1)) : MissingSingle();
    case Tr_SquareRoot:
        return v >= 0 ? static_cast<float>(std::sqrt(v)) : MissingSingle();
    case Tr_Angular:
        if (v < 0) return MissingSingle();
        if (v > 100) return static_cast<float>(std::numbers::pi / 2);
        // Arcsine of the square root of the proportion, e.g. 50 gives pi/4; values above 100 are
        // clamped to pi/2.
        return static_cast<float>(std::asin(std::sqrt(v / 100)));
    }
    return x;
}

namespace {
// e^y, or nothing when it reaches 1e30 or cannot be computed.
bool BoundedExp(double y, double& result) {
    // The 1e30 limit keeps the result well within float range before the cast.
    result = std::exp(y);
    return std::isfinite(result) && result < 1e30;
}
}  // namespace

float UntransformSingle(TTransformation kind, float y) {
    if (IsMissingSingle(y)) return y;
    const double v = y;
    double e;
    switch (kind) {
    case Tr_None:
        return y;
    case Tr_Logarithmic:
        return BoundedExp(v, e) ? static_cast<float>(e) : MissingSingle();
    case Tr_LogPlus:
        return BoundedExp(v, e) ? static_cast<float>(e - 1) : MissingSingle();
    case Tr_LogPercentage:
        // Inverts the logit: 100*e^v/(e^v+1), so 0 gives 50.
        return static_cast<float>(100 - 100 / (std::exp(v) + 1));
    case Tr_Inverse:
        return v <= 1e-30 ? MissingSingle() : static_cast<float>(1 / v);
    case Tr_InversePlus:
        // e.g. 0.25 gives 1/0.25 - 1 = 3.
        return v <= 1e-30 ? MissingSingle() : static_cast<float>(1 / v - 1);
    case Tr_SquareRoot:
        return static_cast<float>(v * v);
    case Tr_Angular: {
        double s = std::sin(v);
        // Inverts the angular transform: pi/4 gives 100*sin^2 = 50.
        return static_cast<float>(100 * s * s);
    }
    }
    return y;
}

double DecimalLog(double x) {
    return std::log10(x);
}

void TrimLeadingBlanks(std::string& text) {
    std::size_t n = 0;
    while (n < text.size() && static_cast<unsigned char>(text[n]) <= ' ') ++n;
    text.erase(0, n);
}

void TrimTrailingBlanks(std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
    text.resize(n);
}

}  // namespace kerno

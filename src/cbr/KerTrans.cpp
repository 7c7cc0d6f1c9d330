/*
 * Maps a value through a variable transform (Trans) and back (InvTrans); a missing value passes
 * unchanged. Inputs outside a transform's domain become missing and some are clamped, so a round
 * trip returns the input only within the unclamped range.
 */
#include "cbr/KerTrans.h"

#include <cmath>

namespace kerno {

namespace {
// Inputs at or below this count as non-positive for the logarithm, the square root and the
// inverse.
constexpr double kTiny = 1e-30;
constexpr double kHalfPi = 1.5707963267948966;

// Logit of a percentage; near 0 and above 99.9 the value is held at the clamp.
double LogPercentage(double x) {
    if (x > -0.01 && x < 0.01) return std::log(1.0 / 9999.0);
    if (x > 99.9) return std::log(999.0);
    // For x = 50, q = 50 / 50 = 1 and the result is log 1 = 0; x below -0.01 gives a negative q
    // and so a missing value.
    const double q = x / (100.0 - x);
    return q > 0 ? std::log(q) : MissingFloat();
}
}  // namespace

double Trans(TKerTransform transform, double x) {
    if (IsMissingFloat(x)) return x;
    switch (transform) {
    case TrNone: return x;
    case TrLogarithmic: return x > kTiny ? std::log(x) : MissingFloat();
    case TrLogPlus: return x > -1 ? std::log(x + 1) : MissingFloat();
    case TrLogPercentage: return LogPercentage(x);
    case TrInverse: return std::abs(x) > kTiny ? 1 / x : MissingFloat();
    case TrInversePlus: return x > -1 ? 1 / (x + 1) : MissingFloat();
    case TrSquareRoot: return x > kTiny ? std::sqrt(x) : MissingFloat();
    case TrAngularPerc:
        if (x < 0) return MissingFloat();
        // Percentages above 100 are held at pi/2, which InvTrans maps back to 100.
        return x > 100 ? kHalfPi : std::asin(std::sqrt(x / 100));
    case TrAngular:
        if (x < 0) return MissingFloat();
        return x > 1 ? kHalfPi : std::asin(std::sqrt(x));
    default: return x;
    }
}

double InvTrans(TKerTransform transform, double y) {
    if (IsMissingFloat(y)) return y;
    switch (transform) {
    case TrNone: return y;
    case TrLogarithmic: return std::exp(y);
    case TrLogPlus: return std::exp(y) - 1;
    // Undoes the logit: y = 0 gives 100 - 100 / 2 = 50.
    case TrLogPercentage: return 100 - 100 / (std::exp(y) + 1);
    case TrInverse: return std::abs(y) > kTiny ? 1 / y : MissingFloat();
    case TrInversePlus: return std::abs(y) > kTiny ? 1 / y - 1 : MissingFloat();
    case TrSquareRoot: return y * y;
    case TrAngularPerc: {
        const double s = std::sin(y);
        return 100 * s * s;
    }
    case TrAngular: {
        const double s = std::sin(y);
        return s * s;
    }
    default: return y;
    }
}

}  // namespace kerno

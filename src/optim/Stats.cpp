/*
 * Computes p values through the regularised incomplete beta function. GammLn supplies the log
 * gamma terms of its prefactor, BetaCF its continued fraction, and PValueT and PValueF map a t or
 * F value onto BetaI. A failure at any stage comes back as the missing float rather than as a
 * number.
 */
#include "optim/Stats.h"

#include <cmath>

#include "core/KerTypes.h"

namespace kerno {

namespace {
// The fraction gives up after kMaxIterations rounds. kEps is the change in a round's factor at
// which it counts as converged, and kFpMin replaces near-zero divisors.
constexpr int kMaxIterations = 150;
constexpr double kEps = 3e-7;
constexpr double kFpMin = 1e-30;

// Continued fraction of the incomplete beta (modified Lentz); missing when it
// does not converge.
double BetaCF(double a, double b, double x) {
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1, d = 1 - qab * x / qap;
    if (std::abs(d) < kFpMin) d = kFpMin;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= kMaxIterations; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::abs(d) < kFpMin) d = kFpMin;
        c = 1 + aa / c;
        if (std::abs(c) < kFpMin) c = kFpMin;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::abs(d) < kFpMin) d = kFpMin;
        c = 1 + aa / c;
        if (std::abs(c) < kFpMin) c = kFpMin;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1) < kEps) return h;
    }
    return MissingFloat();
}
}  // namespace

double GammLn(double xx) {
    // The negated test also turns NaN into missing.
    if (!(xx > 0)) return MissingFloat();
    static const double cof[6] = {76.18009173, -86.50532033, 24.01409822, -1.231739516, 0.120858003e-2, -0.536382e-5};
    double x = xx - 1;
    double tmp = x + 5.5;
    tmp = (x + 0.5) * std::log(tmp) - tmp;
    double ser = 1;
    for (double c : cof) {
        x += 1;
        ser += c / x;
    }
    return tmp + std::log(2.50662827465 * ser);
}

double BetaI(double a, double b, double x) {
    if (std::isnan(x)) return MissingFloat();
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double ga = GammLn(a), gb = GammLn(b), gab = GammLn(a + b);
    if (IsMissingFloat(ga) || IsMissingFloat(gb) || IsMissingFloat(gab)) return MissingFloat();
    const double bt = std::exp(gab - ga - gb + a * std::log(x) + b * std::log(1 - x));
    // Below (a+1)/(a+b+2) the fraction is used directly. Above it, the symmetry I_x(a,b) = 1 -
    // I_(1-x)(b,a) moves the fraction to where it converges quickly.
    if (x < (a + 1) / (a + b + 2)) {
        const double cf = BetaCF(a, b, x);
        return IsMissingFloat(cf) ? cf : bt * cf / a;
    }
    const double cf = BetaCF(b, a, 1 - x);
    return IsMissingFloat(cf) ? cf : 1 - bt * cf / b;
}

double PValueT(double t, double nu) {
    // A zero or NaN denominator gives missing. Otherwise t = 0 gives x = 1 and p = 1, and a large
    // |t| drives x and p towards 0.
    const double denominator = nu + t * t;
    if (!(denominator != 0)) return MissingFloat();
    return BetaI(nu / 2, 0.5, nu / denominator);
}

double PValueF(double F, double nu1, double nu2) {
    const double denominator = nu2 + nu1 * F;
    if (!(denominator != 0)) return MissingFloat();
    return BetaI(nu2 / 2, nu1 / 2, nu2 / denominator);
}

}  // namespace kerno

// Distribution functions for the regression summary.
#pragma once

namespace kerno {

// ln Gamma(x) by the six-term Lanczos series; missing for x <= 0.
double GammLn(double x);
// Regularised incomplete beta I_x(a, b); missing when the continued fraction
// does not converge or a parameter is not positive.
double BetaI(double a, double b, double x);
// Two-sided p of a t value with nu degrees of freedom.
double PValueT(double t, double nu);
// p of an F value with (nu1, nu2) degrees of freedom.
double PValueF(double F, double nu1, double nu2);

}  // namespace kerno

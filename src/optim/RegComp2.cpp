/*
 * Turns a fitted TMultStatRec into the plain texts of the regression window, each line ending in
 * CR LF. One text is a summary with the fit statistics and one row per coefficient; the other is a
 * one-line equation. The p values come from the distribution functions in Stats.
 */
#include "optim/RegComp2.h"

#include <cstdarg>
#include <cstdio>

#include "core/KerTypes.h"
#include "optim/Stats.h"

namespace kerno {

namespace {
// snprintf with the "C" conventions (the program never changes the locale).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf returns the full length it needed, so output longer than the 255 characters the buffer
// holds is cut to what was actually written.
std::string Format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

// A probability that cannot be computed shows as "nan" rather than a stray
// bit pattern.
double Shown(double p) { return IsMissingFloat(p) ? __builtin_nan("") : p; }
}  // namespace

std::string TRegComp::MVRegressionMemo(const TMultStatRec& rec) {
    if (rec.k < 1 || rec.n < 3) return {};
    const char* eol = "\r\n";
    std::string s = "Regression Summary :  \r\n\r\n";
    s += Format("n      = %5d", rec.n) + eol;
    s += Format("k      = %5d", rec.k) + eol;
    s += Format("DF Reg = %6d", rec.DFModel) + eol;
    s += Format("DF Err = %6d", rec.DFError) + eol;
    s += Format("DF Tot = %6d", rec.DFTotal) + eol + eol;
    s += Format("R      = %10.3f", double(rec.r)) + eol;
    s += Format("R2     = %10.3f", double(rec.R2)) + eol;
    // The F test uses the model and error degrees of freedom; a p value that cannot be computed
    // prints as nan.
    const double pF = Shown(PValueF(double(rec.FStat), rec.DFModel, rec.DFError));
    s += Format("F      = %10.3f (p = %10.4f)", double(rec.FStat), pF) + eol;
    s += Format("RMSE   = %10.3f", double(rec.RMSE)) + eol;
    s += Format("MSR    = %10.3f", double(rec.MSR)) + eol;
    s += Format("MSE    = %10.3f", double(rec.MSE)) + eol;
    s += Format("SSR    = %10.3f", double(rec.SSR)) + eol;
    s += Format("SSE    = %10.3f", double(rec.SSE)) + eol;
    s += Format("SST    = %10.3f", double(rec.SST)) + eol + eol;
    s += std::string("Parameter Estimates: ") + eol + eol;
    // At most 100 predictors are listed. Rows run from Beta[0], the constant, to Beta[last], so k
    // = 3 gives four rows, each with its t test on the error degrees of freedom.
    const int last = rec.k < 100 ? rec.k : 100;
    for (int j = 0; j <= last; ++j) {
        const double t = double(rec.TValue[j]);
        const double p = Shown(PValueT(t, rec.DFError));
        s += "Beta[" + std::to_string(j) + "]" +
             Format(" = %7.2g  | SE = %7.2g |  t = %7.2g | p = %7.4g", double(rec.Beta[j]),
                    double(rec.SeBeta[j]), t, p) +
             eol;
    }
    s += eol;
    return s;
}

std::string TRegComp::MVEquationString(const TMultStatRec& rec) {
    // Beta[0] is the constant and each later coefficient multiplies x1, x2 and so on, again capped
    // at 100 terms.
    std::string s = Format("Eq: y = %9.4f", double(rec.Beta[0])) + " ";
    const int last = rec.k < 100 ? rec.k : 100;
    for (int j = 1; j <= last; ++j) s += " + " + Format(" %9.4f ", double(rec.Beta[j])) + "x" + std::to_string(j);
    return s + "\r\n";
}

}  // namespace kerno

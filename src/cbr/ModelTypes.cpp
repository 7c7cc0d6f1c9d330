/*
 * Turns the model's method choices into the texts of option lists and reports, and builds the
 * sentences that explain the nearest-cases count, the bootstrap limits and an option outside its
 * range. Each name function indexes a static table guarded by the enum's last value, so any value
 * beyond the table gives an empty string instead of reading past it.
 */
#include "cbr/ModelTypes.h"

#include "core/KerStr.h"

namespace kerno {

std::string PredictionMethodName(TPredictionMethod method) {
    static const char* const names[] = {"Inverse distance", "Moving averages", "Local linear regression",
                                        "Multiple linear regression (global)"};
    // The enums are unsigned, so one upper bound is the whole check: values 0 to 3 pick a name, 4
    // and above give "".
    return method <= GlobalRegression ? names[method] : "";
}

std::string StandardizeName(TStandardize method) {
    static const char* const names[] = {"No standardization", "Normalize", "Min-Max standardization"};
    return method <= MinMax ? names[method] : "";
}

std::string DissimilarityName(TDissimilarity method) {
    static const char* const names[] = {"Euclidean Distance", "City Block Distance", "Cord Distance",
                                        "Chebychev Distance"};
    return method <= Chebychev ? names[method] : "";
}

std::string GofMethodName(TGofMethod method) {
    static const char* const names[] = {"Mean adj. R2", "Min. adj. R2", "Log likelihood (binary data)",
                                        "Percentage Correct (binary data)"};
    return method <= gof_FractionCorrect ? names[method] : "";
}

std::string NearestCasesRule(int K) {
    // K + 2 is formed in long long so that K at the int maximum cannot overflow; K = 10 gives "up
    // to 12 cases".
    const std::string k = std::to_string(K), most = std::to_string(static_cast<long long>(K) + 2);
    return "A prediction from " + k + " nearest points uses up to " + most +
           " cases: the " + k + " nearest, the one after them, one more, and any further case at the same "
           "distance (within 0.0001) as the one after the " + k + "th; fewer when fewer cases have a response. "
           "The number used is shown beside each prediction (N, n).";
}

// Any value other than cl_BiasCorrected, an out-of-range one included, reads as "percentile".
std::string LimitsRuleName(TLimitsRule rule) { return rule == cl_BiasCorrected ? "bias-corrected" : "percentile"; }

std::string LimitsDescription(double CL_p, TLimitsRule rule) {
    auto percent = [](double x) { return FormatGeneral(4, x * 100); };
    return std::string(rule == cl_BiasCorrected ? "bias-corrected " : "") + percent(CL_p) + "-" +
           percent(1 - CL_p) + " % bootstrap percentiles, a " + percent(1 - 2 * CL_p) + " % interval";
}

// Min and Max are formatted here, but the rejected value is quoted as the caller's own text rather
// than reformatted.
std::string TOptionLimit::OutOfRange(const std::string& text) const {
    return std::string("the value of ") + Key + " must lie between " + FormatGeneral(10, Min) + " and " +
           FormatGeneral(10, Max) + ", not " + text;
}

// loNothing and any other value give "", so no joining word is written.
std::string LogOperText(TLogOper oper) {
    switch (oper) {
    case loAnd: return " and ";
    case loOr: return " or ";
    case loXor: return " xor ";
    default: return "";
    }
}

}  // namespace kerno

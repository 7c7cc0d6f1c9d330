#include "cbr/ModelTypes.h"

#include "core/KerStr.h"

namespace kerno {

std::string PredictionMethodName(TPredictionMethod method) {
    static const char* const names[] = {"Inverse distance", "Moving averages", "Local linear regression",
                                        "Multiple linear regression (global)"};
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

std::string TOptionLimit::OutOfRange(const std::string& text) const {
    return std::string("the value of ") + Key + " must lie between " + FormatGeneral(10, Min) + " and " +
           FormatGeneral(10, Max) + ", not " + text;
}

std::string LogOperText(TLogOper oper) {
    switch (oper) {
    case loAnd: return " and ";
    case loOr: return " or ";
    case loXor: return " xor ";
    default: return "";
    }
}

}  // namespace kerno

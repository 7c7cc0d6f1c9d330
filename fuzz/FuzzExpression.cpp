#include <cmath>
#include <string>
#include <vector>

#include "FuzzTargets.h"
#include "core/KerTypes.h"
#include "expr/ParseExpr.h"

namespace aquarix::fuzz {

int FuzzExpression(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    kerno::TExpressionParser parser;
    double x = 2.5;
    std::string name = "lentic";
    parser.DefineVariable("x", &x);
    parser.DefineStringVariable("name", &name);
    int index;
    try {
        index = parser.AddExpression(text);
    } catch (const kerno::EKernoError&) {
        return 0;
    }
    if (index < 0) return 0;
    // What a host feeds the words of unknown names: ordinary numbers, then
    // the edge values a table can hold.
    const double inputs[] = {1.5, 0, -1e308, kerno::ParserNaN(), HUGE_VAL};
    for (double input : inputs) {
        std::vector<kerno::TParserVariable*> words;
        parser.GetGeneratedVars(words);
        for (auto* word : words) {
            if (word->IsStringKind())
                word->SetText(std::isnan(input) ? std::string() : "abc");
            else
                word->SetNumber(input);
        }
        x = input;
        try {
            parser.EvaluateCurrent();
            parser.GetAsString(index);
            parser.GetAsHexadecimal(index);
            parser.GetAsBoolean(index);
        } catch (const kerno::EKernoError&) {
        }
    }
    // Compiling again once the unknown names are known, as tables do.
    try {
        parser.ClearExpressions();
        parser.Evaluate(text);
    } catch (const kerno::EKernoError&) {
    }
    return 0;
}

}  // namespace aquarix::fuzz

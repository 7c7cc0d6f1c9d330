/*
 * Checks the domain functions that NewAquarixParser adds to the expression parser: peak and twa
 * give the peak and the time-weighted average of repeated, decaying applications, and max3 to max8
 * take the largest of their arguments. Expressions are either evaluated once from text or compiled
 * with AddExpression over variables bound by address. Changing a bound double therefore changes
 * the next GetResults without recompiling. Failures in the arithmetic reach the caller as
 * exceptions, and each function is listed with its arity and a description.
 */
#include "domain/AquParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "domain/AquExposure.h"

using namespace aquarix;

namespace {

// Ln2 lets the expected values be written in the same terms as the ln(2)/DT50 rate in the
// expressions.
const double Ln2 = std::log(2.0);

TEST(AquarixParser, DomainFunctionsEvaluate) {
    auto parser = NewAquarixParser();
    struct Case {
        const char* text;
        double expected;  // NaN: the parser's missing value
    };
    const double nan = kerno::ParserNaN();
    // At a rate of ln(2)/7 with applications 7 days apart, each earlier dose has halved, so two
    // give 1 + 0.5 = 1.5 and three give 1.75. One pulse averaged over 7 days is (1 - 0.5)/k/7 =
    // 0.5/ln 2. An Applic of -1 holds the concentration for the Duration, so over 21 days that is
    // 7 days at 1 plus the decay (1 - 0.25)/k.
    const Case cases[] = {
        {"peak(1,1,7,ln(2)/3)", 1},
        {"peak(1,2,7,ln(2)/7)", 1.5},
        {"peak(1,3,7,ln(2)/7)", 1.75},
        {"twa(1,1,7,ln(2)/7,7)", 0.5 / Ln2},
        {"twa(1,-1,7,ln(2)/7,7)", 1},
        {"twa(1,-1,7,ln(2)/7,21)", (7 + 0.75 * 7 / Ln2) / 21},
        {"twa(nan,2,7,ln(2)/7,7)", nan},
        {"peak(nan,2,7,ln(2)/7)", nan},
        {"max3(nan,2,5)", 5},
        {"max3(nan,nan,nan)", nan},
        {"max4(1,4,3,2)", 4},
        {"max5(-2e39,-3e39,-4e39,-5e39,-6e39)", nan},
        {"max7(1,2,3,nan,5,6,7)", 7},
        {"max8(8,1,2,3,4,5,6,7)", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double got = parser->Evaluate(c.text);
        if (std::isnan(c.expected))
            EXPECT_TRUE(kerno::IsParserNaN(got)) << got;
        else
            EXPECT_NEAR(got, c.expected, 1e-12);
    }
    // Only the listed arities are registered, so a name such as max6 finds no word.
    EXPECT_EQ(parser->FindWord("max6"), nullptr);
}

TEST(AquarixParser, ToxicUnitExpressionOverBoundVariables) {
    auto parser = NewAquarixParser();
    double conc = 2, hc50 = 2, applic = 4, duration = 7, dt50 = 7;
    parser->DefineVariable("Conc", &conc);
    parser->DefineVariable("HC50", &hc50);
    parser->DefineVariable("Applic", &applic);
    parser->DefineVariable("Duration", &duration);
    parser->DefineVariable("DT50", &dt50);
    const int peak = parser->AddExpression("peak(Conc/HC50,Applic,Duration,ln(2)/DT50)");
    const int twa = parser->AddExpression("twa(Conc/HC50,Applic,Duration,ln(2)/DT50,21)");
    // Conc/HC50 is 1, and four weekly applications at DT50 7 add up to 1 + 0.5 + 0.25 + 0.125 =
    // 1.875.
    EXPECT_NEAR(parser->GetResults(peak), 1.875, 1e-12);
    EXPECT_NEAR(parser->GetResults(twa), TwaOfApplications(1, 4, 7, Ln2 / 7, 21), 1e-12);
    // Values change under a compiled expression.
    conc = 4;
    applic = -1;
    duration = 30;
    EXPECT_NEAR(parser->GetResults(peak), 2, 1e-12);
    EXPECT_NEAR(parser->GetResults(twa), 2, 1e-12);
    hc50 = kerno::ParserNaN();
    EXPECT_TRUE(kerno::IsParserNaN(parser->GetResults(peak)));
    EXPECT_TRUE(kerno::IsParserNaN(parser->GetResults(twa)));
}

TEST(AquarixParser, FailuresReachTheCaller) {
    auto parser = NewAquarixParser();
    double rate = 0, count = 0;
    parser->DefineVariable("k", &rate);
    parser->DefineVariable("n", &count);
    const int twa = parser->AddExpression("twa(1,2,7,k,7)");
    EXPECT_THROW(parser->GetResults(twa), kerno::EMathError);
    rate = 0.1;
    const int peak = parser->AddExpression("peak(1,n,7,k)");
    // n is 0 here: zero applications fail as a domain error, while a count of 1e10 fails as a math
    // error.
    EXPECT_THROW(parser->GetResults(peak), kerno::EKernoError);
    count = 1e10;
    EXPECT_THROW(parser->GetResults(peak), kerno::EMathError);
    count = 3;
    EXPECT_NO_THROW(parser->GetResults(peak));
    rate = -1000;  // growth instead of decay overflows
    EXPECT_THROW(parser->GetResults(peak), kerno::EMathError);
}

TEST(AquarixParser, FunctionsAreListedWithDescriptions) {
    auto parser = NewAquarixParser();
    std::vector<std::string> names;
    parser->GetFunctionNames(names);
    for (const char* name : {"twa(,,,,)", "peak(,,,)", "max3(,,)", "max8(,,,,,,,)"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(parser->GetFunctionDescription("twa(1,2)"), "time weighted average");
    EXPECT_EQ(parser->GetFunctionDescription("peak"), "max peak");
    EXPECT_EQ(parser->GetFunctionDescription("max5"), "max of 5 values");
}

}  // namespace

/*
 * Tests of TExpressionParser from text to result: compiling into stored expressions, evaluating
 * them, and the exact messages and byte offsets raised for bad input. RunCases drives most tests,
 * and each TCase expects either a value, compared with a relative tolerance or as the parser's
 * NaN, or an exact exception message. Other tests cover folding of constant parts, host variables
 * and functions bound through pointers, generated variables for unknown names, redefinitions
 * patching stored lists, separator settings, random seeding and a run over random token strings.
 * One parser is usually reused across a test's cases, so stored expressions and generated
 * variables build up within it.
 */
#include "expr/ParseExpr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/KerRandom.h"

#ifndef AQUARIX_FUZZ_ROUNDS
// The number of random texts RandomTextsNeverCrash tries; defining the macro at build time runs it
// longer or shorter.
#define AQUARIX_FUZZ_ROUNDS 4000
#endif

namespace kerno {
namespace {

// Marks a case whose expected value is NaN; Expect tests the expectation with std::isnan and the
// result with IsParserNaN, as NaN never compares equal.
constexpr double NaNResult = std::numeric_limits<double>::quiet_NaN();
constexpr double Pi = 3.141592653589793;

struct TCase {
    const char* Expr;
    double Value;               // NaNResult: the canonical NaN is expected
    const char* Error = nullptr;  // when set, the exact message expected instead
};

// The allowed error is 1e-12 absolute up to magnitude 1 and relative above it: for an expected
// 1e29 it is 1e17, for 0.5 it is 1e-12.
void Expect(const TCase& c, double got) {
    if (std::isnan(c.Value)) {
        EXPECT_TRUE(IsParserNaN(got)) << c.Expr << " gave " << got;
    } else {
        EXPECT_NEAR(got, c.Value, 1e-12 * std::max(1.0, std::fabs(c.Value))) << c.Expr;
    }
}

// An error case passes only when an EKernoError with exactly that message is raised; a value case
// that raises is reported with its message and the loop goes on to the next case.
void RunCases(const std::vector<TCase>& cases, TExpressionParser& p) {
    for (const TCase& c : cases) {
        if (c.Error) {
            try {
                p.Evaluate(c.Expr);
                ADD_FAILURE() << c.Expr << " raised nothing";
            } catch (const EKernoError& e) {
                EXPECT_EQ(std::string(e.what()), c.Error) << c.Expr;
            }
            continue;
        }
        try {
            Expect(c, p.Evaluate(c.Expr));
        } catch (const EKernoError& e) {
            ADD_FAILURE() << c.Expr << " raised " << e.what();
        }
    }
}

// The expected values fix the grammar: "2^3^2" is 64, so ^ groups left to right as (2^3)^2; "-2^2"
// is 4, so a leading minus binds tighter than ^; "2^3!" is 64, so ! binds tighter than ^; and
// "2--3" differs from "2 - -3", so minus signs with no blank between them do not read as separate
// signs.
TEST(ExpressionParser, OperatorsAndPrecedence) {
    TExpressionParser p;
    // div and mod round each operand half to even before working: "2.5 div 1" is 2, "3.5 div 1" is
    // 4, and "7 mod 0.4" is NaN because 0.4 rounds to 0. "1/1e-31" gives NaN where "1/1e-29" gives
    // 1e29. "1 or 0 and 0" is 0, so and and or share one precedence and group left to right.
    // "$FFFFFFFF" reads as -1, and "nan = nan" is 1 while "nan > 1" is NaN.
    RunCases({{"1+2*3", 7},
              {"(1+2)*3", 9},
              {"10-4-3", 3},
              {"12/3/2", 2},
              {"2^3", 8},
              {"2^3^2", 64},
              {"(-2)^2", 4},
              {"(-8)^(1/3)", NaNResult},
              {"-2^2", 4},
              {"2*-3", -6},
              {"2--3", 1},
              {"2 - -3", 5},
              {"2 - - - 3", -1},
              {"2^-1", 0.5},
              {"2^1e-3", std::pow(2.0, 0.001)},
              {"2^0.5", std::sqrt(2.0)},
              {"5!+0", 120},
              {"(0!)", 1},
              {"((-3)!)", 1},
              {"(2.6!)", 6},
              {"2^3!+0", 64},
              {"50%", 0.5},
              {"7 div 2", 3},
              {"-7 div 2", -3},
              {"-7 mod 2", -1},
              {"2.5 div 1", 2},
              {"3.5 div 1", 4},
              {"1 div 0", NaNResult},
              {"7 mod 0.4", NaNResult},
              {"1/0", NaNResult},
              {"1/1e-31", NaNResult},
              {"1/1e-29", 1e29},
              {"nan = nan", 1},
              {"nan = 1", 0},
              {"nan > 1", NaNResult},
              {"nan + 1", NaNResult},
              {"3 <> 3", 0},
              {"3 <> 4", 1},
              {"2 >= 2", 1},
              {"1 >= 2", 0},
              {"2 <= 1", 0},
              {"1 < 2", 1},
              {"2 > 1", 1},
              {"1 + 1 = 2", 1},
              {"3 in 3", 1},
              {"not 2", 3},
              {"not 1", 0},
              {"not 0", 1},
              {"not not 1", 1},
              {"not not not 0", 1},
              {"1 = 1 and not 2 = 3", 1},
              {"6 and 3", 2},
              {"6 or 3", 7},
              {"6 xor 3", 5},
              {"1 or 0 and 0", 0},
              {"pi", Pi},
              {"nan", NaNResult},
              {"random < 1", 1},
              {"$ff", 255},
              {"$10 + 1", 17},
              {"$FFFFFFFF", -1},
              {".5", 0.5},
              {"1.5e-2", 0.015},
              {"2E3", 2000}},
             p);
}

// Factorial and if also round: "(2.6!)" is 6 since 2.6 becomes 3. if takes its condition as a
// number, so 0.5 and 256 choose the third argument while 1.5 and -1.5 choose the second, and only
// the chosen branch's NaN shows.
TEST(ExpressionParser, Functions) {
    TExpressionParser p;
    // max and min skip a NaN argument and give NaN only when both are NaN; intpower rounds its
    // exponent, so "intpower(2, 0.5)" is 1, while pow of a negative base gives NaN.
    RunCases({{"isnan(nan)", 1},
              {"isnan(1)", 0},
              {"exp(1)", std::exp(1.0)},
              {"if(1, 2, 3)", 2},
              {"if(0, 2, 3)", 3},
              {"if(256, 2, 3)", 3},
              {"if(0, nan, 3)", NaNResult},
              {"if(1, 2, nan)", 2},
              {"randg(5, 0)", 5},
              {"sqr(-3)", 9},
              {"sqrt(16)", 4},
              {"sqrt(-1)", NaNResult},
              {"abs(-2.5)", 2.5},
              {"round(2.5)", 2},
              {"round(3.5)", 4},
              {"round(-2.5)", -2},
              {"round(-3.5)", -4},
              {"round(-2.6)", -3},
              {"round(4503599627370497)", 4503599627370497.0},
              {"if(0.5, 2, 3)", 3},
              {"if(1.5, 2, 3)", 2},
              {"if(-1.5, 2, 3)", 2},
              {"7.5 mod 2", 0},
              {"3 div -2.5", -1},
              {"trunc(-2.7)", -2},
              {"ln(1)", 0},
              {"ln(0)", NaNResult},
              {"log10(1000)", 3},
              {"log10(-1)", NaNResult},
              {"logN(2, 8)", 3},
              {"logn(0, 5)", NaNResult},
              {"power(2, 10)", 1024},
              {"pow(-2, 2)", NaNResult},
              {"intpower(-2, 3)", -8},
              {"intpower(2, -2)", 0.25},
              {"intpower(2, 0.5)", 1},
              {"max(nan, 2)", 2},
              {"max(2, nan)", 2},
              {"max(1, 5)", 5},
              {"min(nan, nan)", NaNResult},
              {"min(3, nan)", 3},
              {"min(3, 2)", 2},
              {"sin(pi/2)", 1},
              {"cos(0)", 1},
              {"tan(0)", 0},
              {"arcsin(1)", Pi / 2},
              {"arccos(1)", 0},
              {"arctan2(1, 1)", Pi / 4},
              {"arctan2(1, -1)", 3 * Pi / 4},
              {"arctan(1)", Pi / 4},
              {"sinh(0)", 0},
              {"cosh(0)", 1},
              {"tanh(0)", 0},
              {"arcsinh(0)", 0},
              {"arccosh(1)", 0},
              {"arctanh(0)", 0},
              {"degtorad(180)", Pi},
              {"radtodeg(pi)", 180},
              {"max(1, sqrt(16)) + min(2, 3)", 6}},
             p);
}

// Overflow and invalid operations raise EMathError with these messages rather than giving NaN,
// unlike "/" by zero in OperatorsAndPrecedence; "1e19 div 1" fails because the rounded operand
// leaves the int64 range.
TEST(ExpressionParser, MathErrors) {
    TExpressionParser p;
    RunCases({{"exp(1000)", 0, "Floating point overflow"},
              {"(171!)", 0, "Floating point overflow"},
              {"(1e18!)", 0, "Floating point overflow"},
              {"1e300*1e300", 0, "Floating point overflow"},
              {"arcsin(2)", 0, "Invalid floating point operation"},
              {"arccosh(0)", 0, "Invalid floating point operation"},
              {"logN(1, 5)", 0, "Floating point division by zero"},
              {"0^-1", 0, "Floating point division by zero"},
              {"not 3e9", 0, "Range check error"},
              {"intpower(2, 1e10)", 0, "Range check error"},
              {"intpower(0, -1)", 0, "Floating point division by zero"},
              {"intpower(1e-200, -2)", 0, "Floating point overflow"},
              {"1e308 + 1e308", 0, "Floating point overflow"},
              {"1e19 div 1", 0, "Invalid floating point operation"}},
             p);
    // 170! is the largest factorial a double holds, so it must still succeed next to the
    // overflowing 171!.
    Expect({"(170!)", 7.257415615307994e306}, p.Evaluate("(170!)"));
}

// Text comparisons ignore case, "in" matches whole comma-separated items only, so 'ab' is not in
// 'x,abc', and arithmetic on texts raises.
TEST(ExpressionParser, TextOperands) {
    TExpressionParser p;
    RunCases({{"'abc' in 'x,abc,y'", 1},
              {"'ab' in 'x,abc'", 0},
              {"'b' <= 'a'", 0},
              {"'a' <= 'a'", 1},
              {"'a' < 'b'", 1},
              {"'b' > 'a'", 1},
              {"'b' >= 'c'", 0},
              {"'a' <> 'b'", 1},
              {"'ABC' = 'abc'", 1},
              {"'a' = 'b' or 'c' = 'c'", 1},
              {"'a' + 'b'", 0, "+ is not a valid string operand"}},
             p);
}

TEST(ExpressionParser, ParseErrorsWordForWord) {
    TExpressionParser p;
    // Messages are compared word for word, so a change to any wording must be made here too.
    RunCases({{"a b", 0, "Error in math expression: a two space limited variables/constants"},
              {"1 2", 0, "Error in math expression: 1 two space limited variables/constants"},
              {"2 sqrt(4)", 0, "Error in math expression: 2 no operand between a constant and function"},
              {"foo(1)", 0, "Error in math expression: foo is an unknown function"},
              {"()", 0, "Error in math expression: Empty brackets ()"},
              {"(1", 0, "Unequal brackets"},
              {"1)", 0, "Unequal brackets"},
              {"(1)(2)", 0, "Error in math expression: Missing operand between )("},
              {"(1)2", 0, "Error in math expression: Missing operand between ) and constant/variable"},
              {"2(1)", 0, "Error in math expression: Missing operand between constant/variable and ("},
              {"1+", 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
              {"sqrt", 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
              {"max(,2)", 0, "Error in math expression: Syntax error: function or operand has too few arguments"},
              {"1,2", 0, "Error in math expression: Syntax error in expression 1,2"},
              {"1)+(2", 0, "Error in math expression: Syntax error in expression 1)+(2"},
              {"max(1,2,3)", 0, "Error in math expression: Syntax error: function or operand has too many arguments"},
              {"(1) sqrt(4)", 0, "Error in math expression: Syntax error in expression (1) sqrt(4)"},
              {"1 ~ 2", 0, "Error in math expression: Unknown symbol ~"},
              {"1 != 2", 0, "Error in math expression: Unknown symbol !="},
              {"1 \xC2\xB0 2", 0, "Error in math expression: Unknown symbol \xC2\xB0"},
              {"$123456789", 0, "Error in math expression: '$123456789' is not a valid integer value"}},
             p);
    // A trailing comparison, assignment or logical character gets its own message naming the
    // character.
    for (const char* tail : {"<", ">", "=", ":", "&", "|"}) {
        const std::string text = std::string("1 ") + tail;
        RunCases({{text.c_str(), 0, (std::string("Error in math expression: Expression may not end with ") + tail).c_str()}},
                 p);
    }
    // Refused texts are never stored, so after all these cases the parser holds no expressions.
    EXPECT_EQ(p.ExpressionCount(), 0);
}

// Offsets count bytes in the text as given, leading blanks included.
TEST(ExpressionParser, ParseErrorsPointAtTheFault) {
    // Each fault pairs the message with the byte offset e.Position() must report and the whole
    // text e.Expression() must hold.
    struct TPlace {
        const char* Expr;
        const char* Error;
        size_t Position;
    };
    const std::string few = "Error in math expression: Syntax error: function or operand has too few arguments";
    // In "  1 ~ 2" the blanks move the offset from 2 to 4; "2*(3-)" points at the minus at 4 with
    // no right operand; "max(1, (2+3)" points at the unclosed bracket at 3 and "(1+2))*3" at the
    // extra one at 5; "Foo" is reported lowered at 4.
    const TPlace places[] = {
        {"1 ~ 2", "Error in math expression: Unknown symbol ~", 2},
        {"  1 ~ 2", "Error in math expression: Unknown symbol ~", 4},
        {"1 \xC2\xB0 2", "Error in math expression: Unknown symbol \xC2\xB0", 2},
        {"1 <", "Error in math expression: Expression may not end with <", 2},
        {"$123456789", "Error in math expression: '$123456789' is not a valid integer value", 0},
        {"1+", few.c_str(), 1},
        {"2*(3-)", few.c_str(), 4},
        {"max(,2)", few.c_str(), 0},
        {"sqrt", few.c_str(), 0},
        {"a b", "Error in math expression: a two space limited variables/constants", 2},
        {"2 sqrt(4)", "Error in math expression: 2 no operand between a constant and function", 2},
        {"(1)(2)", "Error in math expression: Missing operand between )(", 3},
        {"(1)2", "Error in math expression: Missing operand between ) and constant/variable", 3},
        {"2(1)", "Error in math expression: Missing operand between constant/variable and (", 1},
        {"1,2", "Error in math expression: Syntax error in expression 1,2", 1},
        {"(1) sqrt(4)", "Error in math expression: Syntax error in expression (1) sqrt(4)", 4},
        {"max(1,2,3)", "Error in math expression: Syntax error: function or operand has too many arguments", 0},
        {"1 + Foo(2)", "Error in math expression: foo is an unknown function", 4},
        {"x + ()", "Error in math expression: Empty brackets ()", 4},
        {"max(1, (2+3)", "Unequal brackets", 3},
        {"(1+2))*3", "Unequal brackets", 5},
    };
    TExpressionParser p;
    for (const TPlace& c : places) {
        try {
            p.AddExpression(c.Expr);
            ADD_FAILURE() << c.Expr << " raised nothing";
        } catch (const EParserException& e) {
            EXPECT_EQ(std::string(e.what()), c.Error) << c.Expr;
            EXPECT_EQ(e.Position(), c.Position) << c.Expr;
            EXPECT_EQ(e.Expression(), c.Expr);
        }
    }
    EXPECT_EQ(p.ExpressionCount(), 0);
}

// A condition is asked of a number: the word that makes the value is the fault.
TEST(ExpressionParser, NonBooleanPointsAtTheLastWord) {
    // The offset is the word that makes the final value: 2 is the + in "1 + x", 7 the * in
    // "sqrt(x)*2", and 8 the last + in "(x > 1) + 1", as a comparison inside brackets does not
    // make the sum boolean.
    const std::pair<const char*, size_t> cases[] = {{"1 + x", 2}, {"sqrt(x)*2", 7}, {" x", 1}, {"(x > 1) + 1", 8}};
    for (const auto& [text, position] : cases) {
        TExpressionParser p;
        const int index = p.AddExpression(text);
        try {
            p.GetAsBoolean(index);
            ADD_FAILURE() << text << " raised nothing";
        } catch (const EParserException& e) {
            EXPECT_EQ(std::string(e.what()), "Error in math expression: Expression is not boolean") << text;
            EXPECT_EQ(e.Position(), position) << text;
            EXPECT_EQ(e.Expression(), text);
        }
        // CheckBoolean raises the same exception from the compiled list without running it.
        EXPECT_THROW(p.CheckBoolean(index), EParserException);
    }
}

// A trailing ! is factorial even at the end of the text or after a blank, unlike the characters
// refused at the end in ParseErrorsWordForWord.
TEST(ExpressionParser, FactorialMayEndTheText) {
    TExpressionParser p;
    RunCases({{"5!", 120}, {"1 !", 1}, {"2+3! ", 8}, {"(5!)", 120}, {"5!+1", 121}}, p);
}

// Nesting depth and list length are bounded: 5000 brackets, 3000 signed brackets and a 20001-term
// sum are refused with EParserException and nothing is stored, while a 1000-term sum and 300
// brackets still compile and run, so any new limit must sit between these.
TEST(ExpressionParser, DeepNestingIsRefusedNotCrashing) {
    TExpressionParser p;
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    EXPECT_THROW(p.AddExpression(deep), EParserException);
    std::string signs;
    for (int i = 0; i < 3000; ++i) signs += "-(";
    EXPECT_THROW(p.AddExpression(signs + "1" + std::string(3000, ')')), EParserException);
    std::string longSum = "1";
    for (int i = 0; i < 20000; ++i) longSum += "+1";
    EXPECT_THROW(p.AddExpression(longSum), EParserException);
    EXPECT_EQ(p.ExpressionCount(), 0);

    std::string sum = "1";
    for (int i = 0; i < 999; ++i) sum += "+1";
    EXPECT_EQ(p.Evaluate(sum), 1000);
    EXPECT_EQ(p.Evaluate(std::string(300, '(') + "2" + std::string(300, ')')), 2);
}

// Setting the decimal separator to a comma switches the argument separator to a semicolon, and
// setting the argument separator to a comma switches the decimal back to a dot, so the two never
// clash; function names then show the separator in use, as "max(;)".
TEST(ExpressionParser, SwappedSeparators) {
    TExpressionParser p;
    p.SetDecimSeparator(',');
    EXPECT_EQ(p.ArgSeparator(), ';');
    EXPECT_EQ(p.Evaluate("max(1,5;2)"), 2);
    EXPECT_EQ(p.Evaluate("1,5 * 2"), 3);
    EXPECT_THROW(p.Evaluate("max(1.5;2)"), EParserException);
    std::vector<std::string> names;
    p.GetFunctionNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "max(;)"), names.end());

    p.SetArgSeparator(',');
    EXPECT_EQ(p.DecimSeparator(), '.');
    EXPECT_EQ(p.Evaluate("max(2.5, 1)"), 2.5);
    // Separators and hex markers that are operators or letters are refused with EParserException.
    EXPECT_THROW(p.SetArgSeparator('+'), EParserException);
    EXPECT_THROW(p.SetArgSeparator('a'), EParserException);

    // Hexadecimal output uses the chosen marker, so "#1f" prints as "#1F".
    p.SetHexChar('#');
    EXPECT_EQ(p.Evaluate("#1f"), 31);
    EXPECT_EQ(p.GetAsHexadecimal(p.AddExpression("#1f")), "#1F");
    EXPECT_THROW(p.SetHexChar('x'), EParserException);
}

// GetExprSize counts steps left after folding: "1+2*3" folds to 0, "x+1*2" keeps one step since
// 1*2 becomes 2, and random is never folded, leaving 2. Without folding "x+1*2" keeps both steps.
TEST(ExpressionParser, FoldingShrinksTheListAndKeepsBooleans) {
    TExpressionParser p;
    EXPECT_EQ(p.GetExprSize(p.AddExpression("1+2*3")), 0);
    EXPECT_EQ(p.GetExprSize(p.AddExpression("x+1*2")), 1);
    EXPECT_EQ(p.GetExprSize(p.AddExpression("random+1*2")), 2);
    const int cmp = p.AddExpression("1 < 2");
    EXPECT_TRUE(p.GetAsBoolean(cmp));
    EXPECT_EQ(p.GetAsString(cmp), "True");

    TExpressionParser plain;
    plain.SetOptimize(false);
    EXPECT_EQ(plain.GetExprSize(plain.AddExpression("x+1*2")), 2);
    EXPECT_EQ(plain.GetExprSize(plain.AddExpression("x")), 0);

    // A math error while folding is a compile error; unfolded it waits for evaluation.
    EXPECT_THROW(p.AddExpression("exp(1000)"), EMathError);
    // Unfolded, exp(1000) compiles and raises EMathError only when run, both through
    // EvaluateCurrent and GetResults.
    const int late = plain.AddExpression("exp(1000)");
    EXPECT_THROW(plain.EvaluateCurrent(), EMathError);
    EXPECT_THROW(plain.GetResults(late), EMathError);
}

// Only an expression that draws no random numbers may be run by several
// parsers at once on records in any order.
TEST(ExpressionParser, RandomDrawsMakeAnExpressionUnrepeatable) {
    // CurrentIsRepeatable is false when random or randg appears anywhere, even in an if branch
    // that may not be taken.
    const struct {
        const char* text;
        bool repeatable;
    } cases[] = {
        {"if(x<3,x,3)", true},   {"max(a,b)*2", true}, {"exp(x)/ln(2)", true}, {"x+random", false},
        {"randg(x,1)>0", false}, {"if(x>0,1,random)", false},
    };
    for (const auto& c : cases) {
        TExpressionParser p;
        p.AddExpression(c.text);
        EXPECT_EQ(p.CurrentIsRepeatable(), c.repeatable) << c.text;
    }
}

// Names match without regard to case, so "V" binds "v", and each run reads the host's current
// value; MissingFloat reads as the parser's NaN, which isnan sees.
TEST(ExpressionParser, DefinedVariableIsReadThroughItsPointer) {
    TExpressionParser p;
    double v = 2;
    p.DefineVariable("V", &v);
    p.AddExpression("v * 10");
    EXPECT_EQ(p.EvaluateCurrent(), 20);
    v = 3;
    EXPECT_EQ(p.EvaluateCurrent(), 30);
    v = MissingFloat();
    EXPECT_TRUE(IsParserNaN(p.EvaluateCurrent()));
    EXPECT_EQ(p.Evaluate("isnan(v)"), 1);
    EXPECT_TRUE(IsParserNaN(p.Evaluate("min(v, v)")));

    // ((x)) and a lone variable compile to one copy step.
    v = 4;
    EXPECT_EQ(p.Evaluate("((v))"), 4);
    v = 5;
    EXPECT_EQ(p.EvaluateCurrent(), 5);

    double c = 1;
    p.DefineVariable("c", &c);
    // ++c writes through the pointer each run, so the first Evaluate gives 2 and running again
    // gives 3; := writes the host storage too.
    EXPECT_EQ(p.Evaluate("++c"), 2);
    EXPECT_EQ(p.EvaluateCurrent(), 3);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(p.Evaluate("c := 7"), 7);
    EXPECT_EQ(c, 7);
}

// An unknown name compiles to a NaN generated variable; defining it later patches the stored
// lists, so both "w + 1" and the lone "w" then read the host's storage.
TEST(ExpressionParser, RedefiningAWordPatchesStoredLists) {
    TExpressionParser p;
    const int sum = p.AddExpression("w + 1");
    const int alone = p.AddExpression("w");
    EXPECT_TRUE(IsParserNaN(p.GetResults(sum)));
    double w = 4;
    p.DefineVariable("w", &w);
    EXPECT_EQ(p.GetResults(sum), 5);
    EXPECT_EQ(p.GetResults(alone), 4);
    w = 10;
    EXPECT_EQ(p.GetResults(sum), 11);

    p.DefineFunction("twice", "twice x", 1, [](TExpressionRec* r) { r->Res = 2 * *r->Args[0]; });
    const int f = p.AddExpression("twice(w)");
    EXPECT_EQ(p.GetResults(f), 20);
    // A redefinition with the same argument count replaces the function inside already compiled
    // lists.
    p.DefineFunction("twice", "thrice really", 1, [](TExpressionRec* r) { r->Res = 3 * *r->Args[0]; });
    EXPECT_EQ(p.GetResults(f), 30);
    try {
        // A different argument count raises an EKernoError that is not an EParserException, and
        // the old function stays bound.
        p.DefineFunction("twice", "", 2, [](TExpressionRec* r) { r->Res = 0; });
        ADD_FAILURE() << "arity change accepted";
    } catch (const EParserException&) {
        ADD_FAILURE() << "wrong exception class";
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "Error in math expression: Cannot replace variable/function NFuntionArg doesn't match");
    }
    EXPECT_EQ(p.GetResults(f), 30);
    EXPECT_THROW(p.DefineFunction("none", "", 1, nullptr), EParserException);
    EXPECT_THROW(p.DefineFunction("many", "", 16, [](TExpressionRec* r) { r->Res = 0; }), EParserException);
    // Removing a function is refused while stored lists use it and allowed after ClearExpressions,
    // after which FindWord no longer finds it.
    EXPECT_THROW(p.ReplaceFunction("twice", nullptr), EParserException);
    p.ClearExpressions();
    p.ReplaceFunction("twice", nullptr);
    EXPECT_EQ(p.FindWord("twice"), nullptr);
}

// Generated variables are listed by name, alpha before beta though beta comes first in the text;
// with both NaN the comparison is NaN and reads as true.
TEST(ExpressionParser, GeneratedVariablesAreSharedAndWritable) {
    TExpressionParser p;
    const int idx = p.AddExpression("beta + alpha > 2");
    std::vector<TGeneratedVariable*> vars;
    p.GetGeneratedVars(vars);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0]->Name(), "alpha");
    EXPECT_EQ(vars[1]->Name(), "beta");
    EXPECT_TRUE(p.GetAsBoolean(idx));  // NaN reads as true
    vars[0]->SetNumber(1);
    vars[1]->SetNumber(0.5);
    EXPECT_FALSE(p.GetAsBoolean(idx));
    vars[1]->SetNumber(1.5);
    EXPECT_TRUE(p.GetAsBoolean(idx));

    // Through the interface the tables use.
    TKernoParser& host = p;
    std::vector<TParserVariable*> entries;
    host.GetGeneratedVars(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]->IsStringKind());
    // The quoted text sets alpha to 3 and beta is 0, so 3 + 0 > 2 holds.
    entries[0]->SetText("'3'");
    entries[1]->SetNumber(0);
    EXPECT_TRUE(host.GetAsBoolean(idx));

    // := on an unknown name creates a generated variable that later expressions share;
    // ClearExpressions keeps generated variables, so gamma is the third one listed.
    EXPECT_EQ(p.Evaluate("gamma := 5"), 5);
    EXPECT_EQ(p.Evaluate("gamma * 2"), 10);
    p.ClearExpressions();
    p.GetGeneratedVars(vars);
    EXPECT_EQ(vars.size(), 3u);
}

// Empty or blank text gives index -1 and NaN. A text matching a stored one without regard to case,
// like "1 + Q", returns the stored index and makes it current; index -1 reads NaN and a
// past-the-end index raises.
TEST(ExpressionParser, StoredExpressionsAreReused) {
    TExpressionParser p;
    EXPECT_EQ(p.AddExpression(""), -1);
    EXPECT_EQ(p.AddExpression("  "), -1);
    EXPECT_TRUE(IsParserNaN(p.Evaluate("")));
    EXPECT_EQ(p.AddExpression("1 + q"), 0);
    EXPECT_EQ(p.AddExpression("2 + q"), 1);
    EXPECT_EQ(p.AddExpression("1 + Q"), 0);
    EXPECT_EQ(p.ExpressionCount(), 2);
    EXPECT_EQ(p.CurrentIndex(), 0);
    EXPECT_EQ(p.CurrentExpressionText(), "1 + q");
    EXPECT_EQ(p.GetExpression(1), "2 + q");
    EXPECT_TRUE(IsParserNaN(p.GetResults(-1)));
    EXPECT_THROW(p.GetResults(2), EKernoError);
    p.ClearExpressions();
    EXPECT_EQ(p.ExpressionCount(), 0);
    EXPECT_EQ(p.CurrentIndex(), -1);
    EXPECT_TRUE(IsParserNaN(p.EvaluateCurrent()));
}

// Each refused text, including a fold-time math error, leaves the count, the current index and the
// generated variables as they were: y, z, u and v are not kept, only x.
TEST(ExpressionParser, FailedCompileChangesNothing) {
    TExpressionParser p;
    ASSERT_EQ(p.AddExpression("x + 1"), 0);
    ASSERT_EQ(p.AddExpression("x * 2"), 1);
    p.GetResults(0);
    for (const char* bad : {"y +", "z z", "x <", "newname(1)", "(u", "exp(1000) + v"}) {
        EXPECT_THROW(p.AddExpression(bad), EKernoError) << bad;
        EXPECT_EQ(p.ExpressionCount(), 2) << bad;
        EXPECT_EQ(p.CurrentIndex(), 0) << bad;
    }
    std::vector<TGeneratedVariable*> vars;
    p.GetGeneratedVars(vars);
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0]->Name(), "x");
    vars[0]->SetNumber(4);
    EXPECT_EQ(p.EvaluateCurrent(), 5);
}

// A conversion error raised mid-run leaves the compiled list usable: once the text reads as a
// number again, the next run gives 6.
TEST(ExpressionParser, EvaluationErrorsLeaveTheListRunnable) {
    TExpressionParser p;
    std::string text = "12";
    p.DefineStringVariable("sv", &text);
    p.AddExpression("sv + 1");
    EXPECT_EQ(p.EvaluateCurrent(), 13);
    text = "abc";
    try {
        p.EvaluateCurrent();
        ADD_FAILURE() << "no conversion error";
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
    text = "5";
    EXPECT_EQ(p.EvaluateCurrent(), 6);
}

// Booleans print as True and False, NaN as NAN, and 1/3 with ten digits; hexadecimal shows -1 as
// 64-bit two's complement.
TEST(ExpressionParser, BooleanStringAndHexReadings) {
    TExpressionParser p;
    EXPECT_EQ(p.GetAsString(p.AddExpression("3 > 2")), "True");
    EXPECT_EQ(p.GetAsString(p.AddExpression("3 < 2")), "False");
    EXPECT_EQ(p.GetAsString(p.AddExpression("2+2")), "4");
    EXPECT_EQ(p.GetAsString(p.AddExpression("1/3")), "0.3333333333");
    EXPECT_EQ(p.GetAsString(p.AddExpression("nan > 1")), "NAN");
    EXPECT_EQ(p.GetAsString(p.AddExpression("6 or 1")), "7");
    EXPECT_EQ(p.GetAsHexadecimal(p.AddExpression("255")), "$FF");
    EXPECT_EQ(p.GetAsHexadecimal(p.AddExpression("-1")), "$FFFFFFFFFFFFFFFF");
    try {
        p.GetAsBoolean(p.AddExpression("1+1"));
        ADD_FAILURE() << "1+1 read as boolean";
    } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), "Error in math expression: Expression is not boolean");
    }
    // x is an unknown name here, so it is NaN and the comparison reads as true.
    EXPECT_TRUE(p.GetAsBoolean(p.AddExpression("x > 1")));
    EXPECT_FALSE(p.GetAsBoolean(p.AddExpression("0 = 1")));

    // Told apart without running: the assignment is not made.
    double y = 0;
    p.DefineVariable("y", &y);
    // A lone assignment is not boolean and a bracketed comparison is; neither check runs the list,
    // so y stays 0.
    EXPECT_THROW(p.CheckBoolean(p.AddExpression("y := 5")), EParserException);
    EXPECT_NO_THROW(p.CheckBoolean(p.AddExpression("(y := 5) > 1")));
    EXPECT_NO_THROW(p.CheckBoolean(p.AddExpression("(1=1)")));
    EXPECT_EQ(y, 0);
}

TEST(ExpressionParser, TextFunctionsAndVariables) {
    TExpressionParser p;
    // A text function takes two text arguments; len ignores the second.
    p.DefineStringFunction("len", "length of a text",
                           [](const std::string& s, const std::string&) { return static_cast<double>(s.size()); });
    p.DefineStringFunction("starts", "does x start with y",
                           [](const std::string& s, const std::string& t) { return s.rfind(t, 0) == 0 ? 1.0 : 0.0; });
    std::string name = "abc";
    p.DefineStringVariable("name", &name);
    EXPECT_EQ(p.Evaluate("len('abcd') * 2"), 8);
    EXPECT_EQ(p.Evaluate("starts('abc', 'ab')"), 1);
    const int eq = p.AddExpression("name = 'abc'");
    const int length = p.AddExpression("len(name)");
    EXPECT_TRUE(p.GetAsBoolean(eq));
    EXPECT_EQ(p.GetResults(length), 3);
    name = "xy";
    EXPECT_FALSE(p.GetAsBoolean(eq));
    EXPECT_EQ(p.GetResults(length), 2);

    // Replacing the text variable must not leave the bound words behind.
    std::string other = "abc";
    // Redefining the text variable with a new pointer rebinds the stored lists, so they read "abc"
    // from the new string.
    p.DefineStringVariable("name", &other);
    EXPECT_TRUE(p.GetAsBoolean(eq));
    EXPECT_EQ(p.GetResults(length), 3);
}

// Functions are listed with separators marking their arguments and constants bare, operators not
// at all; descriptions are found without regard to case, and an unknown name gives empty text.
TEST(ExpressionParser, FunctionNamesAndDescriptions) {
    TExpressionParser p;
    std::vector<std::string> names;
    p.GetFunctionNames(names);
    for (const char* expected : {"max(,)", "if(,,)", "sqrt()", "pi", "nan", "random", "logn(,)", "arctan()"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), "+"), names.end());
    EXPECT_EQ(p.GetFunctionDescription("max(,)"), "the maximum of both arguments");
    EXPECT_EQ(p.GetFunctionDescription("pi"), "pi = 3.1415926535897932385");
    EXPECT_EQ(p.GetFunctionDescription("LogN(,)"), "logarithm base x of y");
    EXPECT_EQ(p.GetFunctionDescription("nosuch()"), "");
}

// random and randg draw from the process-wide generator, so reseeding with the same value repeats
// the same draws.
TEST(ExpressionParser, RandomFollowsTheProcessSeed) {
    TExpressionParser p;
    SetRandomSeed(42);
    const double a = p.Evaluate("random");
    const double b = p.Evaluate("randg(10, 2)");
    SetRandomSeed(42);
    EXPECT_EQ(p.Evaluate("random"), a);
    EXPECT_EQ(p.Evaluate("randg(10, 2)"), b);
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 1);
}

// NewExpressionParser gives the parser through the TKernoParser interface, with the same binding
// and boolean reading.
TEST(ExpressionParser, FactoryGivesAWorkingParser) {
    std::unique_ptr<TKernoParser> parser = NewExpressionParser();
    double x = 3;
    parser->DefineVariable("x", &x);
    const int idx = parser->AddExpression("x >= 3");
    EXPECT_TRUE(parser->GetAsBoolean(idx));
    x = 2;
    EXPECT_FALSE(parser->GetAsBoolean(idx));
}

}  // namespace
}  // namespace kerno

namespace kerno {
namespace {

// Typed input is untrusted: any jumble of the language's pieces compiles or
// raises an engine error, and what compiles evaluates (or raises) again.
TEST(ExpressionParser, RandomTextsNeverCrash) {
    // The pieces mix valid tokens with lone quotes, bare markers and unknown symbols, so random
    // joins give both valid and broken texts.
    static const char* const pieces[] = {
        "1", "2.5", "0", "1e308", "-", "+", "*", "/", "^", "!", "%", "(", ")", ",", ";", "'a'", "'b,a'",
        "x", "y", "s", "sqrt", "max", "if", "not", "and", "div", "mod", "in", ":=", "++", "--", "<", ">=",
        "=", "<>", "$ff", "$", "nan", "pi", "random", "len", "'", " ", "&", "|", ".", "e", "~", "isnan"};
    constexpr int pieceCount = sizeof pieces / sizeof pieces[0];
    // A fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> pick(0, pieceCount - 1), length(1, 12);
    TExpressionParser p;
    double x = 2;
    std::string s = "a";
    p.DefineVariable("x", &x);
    p.DefineStringVariable("s", &s);
    p.DefineStringFunction("len", "length", [](const std::string& a, const std::string&) {
        return static_cast<double>(a.size());
    });
    int compiled = 0;
    for (int round = 0; round < AQUARIX_FUZZ_ROUNDS; ++round) {
        std::string text;
        for (int n = length(gen); n > 0; --n) text += pieces[pick(gen)];
        try {
            // Only a stored expression is run, and twice, so a list that changes host state on its
            // first run, as ++ and := do, must still run again.
            if (p.AddExpression(text) >= 0) {
                ++compiled;
                p.EvaluateCurrent();
                p.EvaluateCurrent();
            }
        } catch (const EKernoError&) {
        }
        // Clearing every 500 rounds keeps the stored list from growing with each compiled text.
        if (round % 500 == 0) p.ClearExpressions();
    }
    // At least one text must compile, or the loop would only test refusals.
    EXPECT_GT(compiled, 0);
}

}  // namespace
}  // namespace kerno

namespace kerno {
// A name compared with a quoted text becomes a text-kind generated variable and one compared with
// a number stays numeric; they are told apart by name, and "'a'<>x" with x unset reads as true.
TEST(ExpressionParser, NameComparedWithTextIsATextVariable) {
    auto parser = NewExpressionParser();
    int index = parser->AddExpression("(hydrology<>'lentic') and (cls=1)");
    std::vector<TParserVariable*> vars;
    parser->GetGeneratedVars(vars);
    ASSERT_EQ(vars.size(), 2u);
    TParserVariable* hydrology = vars[0]->Name() == "hydrology" ? vars[0] : vars[1];
    TParserVariable* cls = vars[0] == hydrology ? vars[1] : vars[0];
    EXPECT_TRUE(hydrology->IsStringKind());
    EXPECT_FALSE(cls->IsStringKind());
    cls->SetNumber(1);
    hydrology->SetText("lotic");
    EXPECT_TRUE(parser->GetAsBoolean(index));
    hydrology->SetText("lentic");
    EXPECT_FALSE(parser->GetAsBoolean(index));
    EXPECT_TRUE(parser->GetAsBoolean(parser->AddExpression("'a'<>x")));
}
}  // namespace kerno

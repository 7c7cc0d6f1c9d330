/*
 * Tests for the word classes the expression parser is built from: constants that keep a number and
 * its text together, a generated variable whose text follows its last number, host-bound number
 * and text variables, functions, text operators, the built-in word list and the half-to-even
 * rounding helpers. Each test builds words directly, without a parser, and checks values, kinds
 * and the exceptions raised on bad input.
 */
#include "expr/ParseClass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "expr/ParseFuncs.h"

namespace kerno {
namespace {

TEST(ExprWord, ConstantsKeepNumberAndTextTogether) {
    // The arguments are the display text, the number text and the decimal separator, so with a
    // comma as separator "1,5" reads as 1.5.
    TDoubleConstant literal("1,5", "1,5", ',');
    EXPECT_EQ(literal.Value(), 1.5);
    EXPECT_TRUE(literal.isVariable());

    // With a comma as decimal separator "1.5" is not a number, so the value is the parser's NaN
    // rather than a raised error.
    TDoubleConstant bad("x", "1.5", ',');
    EXPECT_TRUE(IsParserNaN(bad.Value()));

    // The name keeps the quotes and AsString drops them; the value is NaN unless the unquoted text
    // reads as a number, as "'12.5'" does below.
    TStringConstant text("'abc'");
    EXPECT_EQ(text.Name(), "'abc'");
    EXPECT_EQ(text.AsString(), "abc");
    EXPECT_EQ(text.VarType(), vtString);
    EXPECT_TRUE(IsParserNaN(text.Value()));

    TStringConstant number("'12.5'");
    EXPECT_EQ(number.Value(), 12.5);

    // The name is lowered, so "Abc" becomes "abc", and the value starts as NaN.
    TGeneratedVariable gv("Abc");
    EXPECT_EQ(gv.Name(), "abc");
    EXPECT_TRUE(IsParserNaN(gv.Value()));
    EXPECT_TRUE(gv.CanVary());
    gv.SetNumber(2.5);
    EXPECT_EQ(gv.AsString(), "2.5");
    // The text is the last number written, also when the storage changed
    // since (as ":=" does) and when it is reached through its pointer.
    gv.SetNumber(1e-7);
    gv.SetNumber(0.125);
    *gv.AsPointer() = 9;
    EXPECT_EQ(*gv.AsStringPtr(), "0.125");
    gv.SetNumber(-3);
    EXPECT_EQ(gv.AsString(), "-3");
    // SetText strips the quotes before reading, so "'7'" gives the text "7" and the value 7, and
    // "nan" gives NaN.
    gv.SetText("'7'");
    EXPECT_EQ(gv.AsString(), "7");
    EXPECT_EQ(gv.Value(), 7);
    gv.SetText("nan");
    EXPECT_TRUE(IsParserNaN(gv.Value()));
}

TEST(ExprWord, VariablesReadTheHostsStorage) {
    double d = 3.25;
    TDoubleVariable dv("d", &d);
    EXPECT_EQ(dv.AsPointer(), &d);
    EXPECT_EQ(dv.AsString(), "3.25");
    dv.SetValue(4);
    EXPECT_EQ(d, 4);

    std::string s = "2.5";
    // A text variable has no number storage, so AsPointer is null; its value is read from the text
    // on each call, giving 2.5 for "2.5" and an EKernoError for "x".
    TStringVariable sv("s", &s);
    EXPECT_FALSE(sv.isVariable());
    EXPECT_EQ(sv.AsPointer(), nullptr);
    EXPECT_EQ(sv.Value(), 2.5);
    sv.SetAsString("'x'");
    EXPECT_EQ(s, "x");
    EXPECT_THROW(sv.Value(), EKernoError);
}

TEST(ExprWord, FunctionsAndStringOperators) {
    EXPECT_THROW(TFunction("f", nullptr, 16, true, 10), EParserException);
    TStringConstant a("'a'"), b("'x,a'");
    // "in" is 1 when the left text is one of the comma-separated items of the right. Two constants
    // cannot vary; a text variable operand makes CanVary true.
    TLogicalStringOper in("in", &a, &b);
    EXPECT_EQ(in.Evaluate(), 1);
    EXPECT_EQ(in.VarType(), vtBoolean);
    EXPECT_FALSE(in.CanVary());
    try {
        TLogicalStringOper bad("*", &a, &b);
        ADD_FAILURE();
    } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), "* is not a valid string operand");
    }
    std::string s;
    TStringVariable sv("s", &s);
    TLogicalStringOper varying("=", &sv, &a);
    EXPECT_TRUE(varying.CanVary());
}

TEST(ExprWord, BuiltInsAreCompleteAndDescribed) {
    const auto words = CreateBuiltInWords(',');
    int functions = 0, operators = 0;
    // The counts 26 and 33 pin the size of the built-in list, so adding or removing a built-in
    // word must update them.
    for (const auto& w : words) {
        if (!w->IsFunction()) continue;
        if (w->IsOper()) {
            ++operators;
            EXPECT_GT(w->OperPrec(), 0) << w->Name();
        } else {
            ++functions;
            EXPECT_FALSE(w->Description().empty()) << w->Name();
        }
    }
    EXPECT_EQ(operators, 26);
    EXPECT_EQ(functions, 33);
}

TEST(ExprWord, RoundingIsHalfToEven) {
    EXPECT_EQ(RoundToInt64(0.5L), 0);
    EXPECT_EQ(RoundToInt64(1.5L), 2);
    EXPECT_EQ(RoundToInt64(-2.5L), -2);
    EXPECT_EQ(RoundToInt64(2.6L), 3);
    EXPECT_EQ(RoundToInt64(-3.5L), -4);
    EXPECT_EQ(RoundToInt64(-0.4L), 0);
    EXPECT_EQ(RoundToInt64(4503599627370497.0L), 4503599627370497);  // beyond every double's fraction
    EXPECT_EQ(RoundToInt64(2.5L + 0x1p-61L), 3);  // more digits than a double holds
    // The exact minimum of int32 is reached from -2147483648.4; values past the int32 or int64
    // range raise EMathError instead of wrapping.
    EXPECT_EQ(RoundToInt32(-2147483648.4L), INT32_MIN);
    EXPECT_THROW(RoundToInt64(1e19L), EMathError);
    EXPECT_THROW(RoundToInt32(3e9L), EMathError);
}

}  // namespace
}  // namespace kerno

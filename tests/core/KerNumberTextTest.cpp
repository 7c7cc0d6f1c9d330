/*
 * Tests how commas in a typed number are classified. A clear text yields one value, while an
 * ambiguous one yields both its decimal and its thousands reading. The advice and rewrite
 * functions use that classification for a reader that takes only "." as the decimal mark.
 */
#include "core/KerNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kerno;

namespace {
// NaN in the tables means that reading must be absent, not that it is NaN.
constexpr double None = std::numeric_limits<double>::quiet_NaN();
}

// A comma followed by exactly three digits may separate thousands; any other
// single comma can only be a decimal mark.
TEST(TypedNumber, CommasAreClassified) {
    const struct {
        const char* text;
        TCommaUse use;
        double value, asDecimal, asThousands;
    } cases[] = {
        {"2.5", TCommaUse::None, 2.5, None, None},
        {"abc", TCommaUse::None, None, None, None},
        {"0,5", TCommaUse::Decimal, 0.5, None, None},
        {"1,25", TCommaUse::Decimal, 1.25, None, None},
        {"-0,25e1", TCommaUse::Decimal, -2.5, None, None},
        {",5", TCommaUse::Decimal, 0.5, None, None},
        {"1234,567", TCommaUse::Decimal, 1234.567, None, None},
        {"0,500", TCommaUse::Decimal, 0.5, None, None},  // no grouped number starts with 0
        {"1,000", TCommaUse::Ambiguous, None, 1, 1000},
        {" 12,500 ", TCommaUse::Ambiguous, None, 12.5, 12500},
        {"-999,999", TCommaUse::Ambiguous, None, -999.999, -999999},
        {"1,000,000", TCommaUse::Grouping, 1e6, None, None},
        {"1,234.5", TCommaUse::Grouping, 1234.5, None, None},
        {"1,2,3", TCommaUse::Unreadable, None, None, None},
        {"1,23.4", TCommaUse::Unreadable, None, None, None},
        {"1.5,3", TCommaUse::Unreadable, None, None, None},
        {"1,5x", TCommaUse::Unreadable, None, None, None},
    };
    // Compares an optional result with a table entry: a NaN entry requires no value, and any other
    // entry requires an equal value.
    auto same = [](std::optional<double> got, double want) {
        return std::isnan(want) ? !got.has_value() : got.has_value() && *got == want;
    };
    // Per these cases, "1,000" has both readings, 1 and 1000. Two or more groups, as in
    // "1,000,000", or a group before a ".", settle on thousands. A group of other than three
    // digits before a ".", a "." before the comma, or trailing letters make the text unreadable.
    for (const auto& c : cases) {
        const TTypedNumber r = ClassifyTypedNumber(c.text);
        EXPECT_EQ(int(r.Use), int(c.use)) << c.text;
        EXPECT_TRUE(same(r.Value, c.value)) << c.text;
        EXPECT_TRUE(same(r.AsDecimal, c.asDecimal)) << c.text;
        EXPECT_TRUE(same(r.AsThousands, c.asThousands)) << c.text;
    }
}

// What a reader that takes "." only tells the user, and the plain texts it
// proposes.
TEST(TypedNumber, AdviceSaysHowToWriteTheNumber) {
    EXPECT_EQ(CommaAdvice("2.5"), "");
    EXPECT_EQ(CommaAdvice("1,000"),
              "\"1,000\" is not a number: write 1000 if the comma separates thousands, or 1.000 if it is a decimal "
              "mark (\".\" is the decimal mark)");
    EXPECT_EQ(CommaAdvice("1,5"), "\"1,5\" is not a number: write 1.5 (\".\" is the decimal mark, and no thousands "
                                  "separators)");
    EXPECT_EQ(CommaAdvice("1,234.5").rfind("\"1,234.5\" is not a number: write 1234.5 ", 0), 0u);
    // The flag picks the reading: true drops the comma as a thousands separator, false turns it
    // into a decimal point. An unreadable text comes back unchanged.
    EXPECT_EQ(PlainNumberText("12,500", true), "12500");
    EXPECT_EQ(PlainNumberText("12,500", false), "12.500");
    EXPECT_EQ(PlainNumberText("1,2,3", true), "1,2,3");
}

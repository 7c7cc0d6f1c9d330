#include "core/KerStr.h"

#include <gtest/gtest.h>

#include "core/KerTypes.h"

using namespace kerno;

TEST(NumberText, FormatGeneralAndFixed) {
    struct Case { std::string got, want; } cases[] = {
        {FormatGeneral(10, 0.1), "0.1"},
        {FormatGeneral(3, 1234.5), "1.23e+03"},
        {FormatGeneral(5, -2.5), "-2.5"},
        {FormatGeneral(10, MissingFloat()), ""},
        {FormatFixed(6, 2, 3.14159), "  3.14"},
        {FormatFixed(4, 255, 2.5), "   2"},
        {FormatFixed(0, 255, 3.5), "4"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(NumberText, ParseDoubleWholeTextOnly) {
    EXPECT_EQ(ParseDouble(" 1.5 "), 1.5);
    EXPECT_EQ(ParseDouble("+2e3"), 2000.0);
    EXPECT_EQ(ParseDouble("1,5"), std::nullopt);
    EXPECT_EQ(ParseDouble("1.5x"), std::nullopt);
    EXPECT_EQ(ParseDouble(""), std::nullopt);
    EXPECT_EQ(ParseDouble("1e999"), std::nullopt);
}

TEST(NumberText, ParseIntegerWholeTextOnly) {
    EXPECT_EQ(ParseInteger(" +3 "), 3);
    EXPECT_EQ(ParseInteger("-7"), -7);
    for (const char* refused : {"", "+", "3.0", "1e3", "2x", "2147483648"})
        EXPECT_EQ(ParseInteger(refused), std::nullopt) << refused;
}

TEST(MissingValues, BitPatternsNotComparisons) {
    EXPECT_TRUE(IsMissingFloat(MissingFloat()));
    EXPECT_FALSE(IsMissingFloat(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsMissingSingle(MissingSingle()));
}

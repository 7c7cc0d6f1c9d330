/*
 * Tests the number text helpers. FormatGeneral is compared against printf's %g over random values
 * and fixed cases, and FormatFixed is checked with a width and a decimal count. ParseDouble and
 * ParseInteger must accept only a whole, trimmed text. The missing-value tests check bit patterns,
 * and FormatExact's text must read back to the identical double. Several tests feed a formatted
 * text back through the parser to check both directions at once.
 */
#include "core/KerStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/KerTypes.h"

using namespace kerno;

// Apart from the decade below 0.0001, the general format is printf's %.*g
// to the last digit, for every precision the program uses.
TEST(NumberText, FormatGeneralWritesWhatPrintfWrites) {
    std::uint64_t seed = 12345;
    // Steps a 64-bit linear congruential generator with wrap-around, so every run sees the same
    // values without relying on a library engine.
    auto next = [&] { return seed = seed * 6364136223846793005ull + 1442695040888963407ull; };
    for (int i = 0; i < 20000; ++i) {
        // (next() >> 33) % 80 - 40 lies in -40..39, so after the factor 3 the binary exponent runs
        // from -120 to 117.
        const int exponent = static_cast<int>(next() >> 33) % 80 - 40;
        double value = std::ldexp(static_cast<double>(next() >> 11) / 9007199254740992.0, exponent * 3);
        // Every seventh value is rounded to three decimals, mixing short decimal numbers in with
        // full-precision ones.
        if (i % 7 == 0) value = std::nearbyint(value * 1000) / 1000;
        if (i % 2 == 0) value = -value;
        // Skips just the decade where FormatGeneral keeps fixed notation while printf has already
        // switched to scientific, as the 0.00001 case below shows.
        if (std::fabs(value) >= 0.00001 && std::fabs(value) < 0.0001) continue;
        for (int precision : {3, 4, 5, 6, 10, 15, 17}) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*g", precision, value);
            ASSERT_EQ(FormatGeneral(precision, value), buf) << precision << " " << value;
        }
    }
}

TEST(NumberText, FormatGeneralAndFixed) {
    // A decimal count of 255 gives no decimals here. 2.5 becoming 2 while 3.5 becomes 4 shows
    // halves going to the even digit, and a missing value writes nothing.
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

// Fixed notation from 0.00001 on, scientific notation below it and from ten
// digits before the point; every text reads back as the number it stands for.
TEST(NumberText, GeneralFormatSwitchesAtTheStatedMagnitudes) {
    // At ten digits, 0.0000999999999999 rounds up to 0.0001 before the notation is chosen.
    // 1234567890 has exponent 9 and stays fixed, while 12345678901 has exponent 10 and turns
    // scientific.
    struct Case {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {0.00001, 10, "0.00001"},
        {0.000012345678901, 10, "0.0000123456789"},
        {-0.000012345678901, 10, "-0.0000123456789"},
        {0.0000999999999999, 10, "0.0001"},
        {0.00000999999999999, 10, "0.00001"},
        {0.000009, 10, "9e-06"},
        {0.0001234, 10, "0.0001234"},
        {0.00002, 5, "0.00002"},
        {123456789012, 10, "1.23456789e+11"},
        {1234567890, 10, "1234567890"},
        {12345678901, 10, "1.23456789e+10"},
        {0, 10, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatGeneral(c.precision, c.value), c.text);
        auto back = ParseNumber(c.text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(FormatGeneral(c.precision, *back), c.text);
    }
    EXPECT_EQ(ParseNumber("1.23456789E-5"), 1.23456789e-5) << "reading stays tolerant";
}

TEST(NumberText, ParseDoubleWholeTextOnly) {
    EXPECT_EQ(ParseDouble(" 1.5 "), 1.5);
    EXPECT_EQ(ParseDouble("+2e3"), 2000.0);
    EXPECT_EQ(ParseDouble("1,5"), std::nullopt);
    EXPECT_EQ(ParseDouble("1.5x"), std::nullopt);
    EXPECT_EQ(ParseDouble(""), std::nullopt);
    // A value that overflows the double range is refused, not returned as a number.
    EXPECT_EQ(ParseDouble("1e999"), std::nullopt);
}

TEST(NumberText, ParseIntegerWholeTextOnly) {
    EXPECT_EQ(ParseInteger(" +3 "), 3);
    EXPECT_EQ(ParseInteger("-7"), -7);
    // 2147483648 is one above the largest 32-bit int, so it is refused rather than wrapped.
    for (const char* refused : {"", "+", "3.0", "1e3", "2x", "2147483648"})
        EXPECT_EQ(ParseInteger(refused), std::nullopt) << refused;
}

TEST(MissingValues, BitPatternsNotComparisons) {
    EXPECT_TRUE(IsMissingFloat(MissingFloat()));
    // A missing value is one particular bit pattern, so an ordinary NaN must not count as missing.
    EXPECT_FALSE(IsMissingFloat(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(IsMissingSingle(MissingSingle()));
}

// Any finite double written by FormatExact reads back to the same 64 bits;
// a number that 10 digits already give is written as it always was.
TEST(NumberText, ExactFormatReadsBackBitForBit) {
    std::mt19937_64 bits(20240611);
    int longer = 0;
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t b = bits();
        double x;
        // Raw bits give every kind of finite double, subnormals and extreme exponents included.
        std::memcpy(&x, &b, sizeof x);
        // Every magnitude, and as often numbers of everyday size.
        if (i % 2 == 1) x = std::ldexp(static_cast<double>(b >> 11) / 9007199254740992.0, static_cast<int>(b % 64) - 32);
        if (!std::isfinite(x)) continue;
        const std::string text = FormatExact(x);
        const auto back = ParseDouble(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Compares bytes, not values, so a sign of zero or a last-bit difference cannot slip
        // through.
        ASSERT_EQ(std::memcmp(&*back, &x, sizeof x), 0) << text;
        // Counts the values whose exact text differs from the ten-digit general text. At least one
        // must occur, or the longer writing path went untested.
        if (text != FormatGeneral(10, x)) ++longer;
        ASSERT_LE(text.size(), 24u) << text;
    }
    EXPECT_GT(longer, 0);
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},
        {1e-7, "1e-07"},
        {1234.5678, "1234.5678"},
        {0.061696206518683294, "0.061696206518683294"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0"},
        {12345678901.0, "12345678901"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatExact(c.value), c.text) << c.text;
    EXPECT_EQ(FormatExact(MissingFloat()), "");
}

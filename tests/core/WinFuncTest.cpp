/*
 * Tests the numeric helpers: PowerOf with its exact path for whole exponents and its error texts,
 * the full-circle angle, the crossing point of two lines, the forward and backward
 * single-precision transformations with their missing marker, and text trimming and the decimal
 * log. Expected values are given in tables of cases, and floating-point results are compared
 * within a tolerance.
 */
#include "core/WinFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/KerTypes.h"

using namespace kerno;

namespace {
constexpr double pi = std::numbers::pi;

// Returns the text of the thrown error, or "no exception", so the tests compare messages directly;
// the exponent comes before the base.
std::string PowerError(double exponent, double base) {
    try {
        PowerOf(exponent, base);
    } catch (const EKernoError& e) {
        return e.what();
    }
    return "no exception";
}
}  // namespace

TEST(PowerOf, WholeExponentsExactOthersThroughTheExponential) {
    struct TCase {
        double exponent, base, want;
    } cases[] = {
        {3, -2, -8},               // whole exponent allows a negative base
        {0, 0, 1},
        {2.000001, -3, 9},         // within 1e-5 of a whole number
        {10, 2, 1024},
        {-2, 10, 0.01},            // negative exponent: exponential
        {0.5, 16, 4},
        {1.5, 1e-31, 0},           // base within 1e-30 of zero
        {1.5, -1e-31, 0},
        {-600, 10, 0},             // underflow below e^-500 gives 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PowerOf(c.exponent, c.base), c.want, 1e-12 * std::max(1.0, std::fabs(c.want)))
            << c.exponent << ", " << c.base;
    // A base of 1 with the whole exponent 1000 gives exactly 1.
    EXPECT_EQ(PowerOf(1000, 1.0), 1.0);
}

TEST(PowerOf, NegativeBaseAndOverflowRaise) {
    EXPECT_EQ(PowerError(0.5, -4), "Negative power not allowed");
    EXPECT_EQ(PowerError(-3, -2), "Negative power not allowed");  // whole but below 0
    EXPECT_EQ(PowerError(600.5, 10), "Power overflow");
    EXPECT_EQ(PowerError(1001, 2), "Power overflow");             // beyond the whole-number range
}

TEST(Geometry, AngleOfCoversTheFullCircle) {
    struct TCase {
        double y, x, want;
    } cases[] = {
        {1, 0, pi / 2},  {-1, 0, 3 * pi / 2}, {0, 0, pi / 2},   {-1, 1, 7 * pi / 4},
        {1, 1, pi / 4},  {1, -1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {0, -2, pi},
        {0, 3, 0},
    };
    // AngleOf takes y before x and gives angles from 0 up to 2π: a negative y lands above π, and
    // (0, 0) gives π/2.
    for (const auto& c : cases) EXPECT_NEAR(AngleOf(c.y, c.x), c.want, 1e-12) << c.y << ", " << c.x;
    EXPECT_NEAR(DegToRad(180), pi, 1e-15);
}

TEST(Geometry, LineCrossingSolvesOrLeavesParallelLinesAlone) {
    // y = x (0 + 1*y - 1*x = 0) and y = -x + 2 (-2 + 1*y + 1*x = 0) cross at (1, 1).
    double x = -5, y = -5;
    EXPECT_TRUE(LineCrossing(x, y, 0, 1, -1, -2, 1, 1));
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    x = y = -5;
    // Lines are given as a + b*y + c*x = 0, so 3 + 2y - 2x is parallel to y - x. The call returns
    // false and leaves x and y as they were.
    EXPECT_FALSE(LineCrossing(x, y, 0, 1, -1, 3, 2, -2));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -5);
}

TEST(SingleTransform, ForwardTable) {
    const float missing = MissingSingle();
    struct TCase {
        TTransformation kind;
        float x, want;
    } cases[] = {
        {Tr_None, -3.5f, -3.5f},
        {Tr_Logarithmic, std::exp(1.0f), 1.0f},
        {Tr_Logarithmic, 0.0f, missing},
        {Tr_LogPlus, 0.0f, 0.0f},
        {Tr_LogPlus, -1.0f, missing},
        {Tr_LogPercentage, 0.005f, static_cast<float>(std::log(1.0 / 9999))},
        {Tr_LogPercentage, 50.0f, 0.0f},
        {Tr_LogPercentage, 99.95f, static_cast<float>(std::log(999.0))},
        {Tr_LogPercentage, -5.0f, missing},
        {Tr_Inverse, 4.0f, 0.25f},
        {Tr_Inverse, -2.0f, missing},
        {Tr_InversePlus, 3.0f, 0.25f},
        {Tr_InversePlus, -1.0f, missing},
        {Tr_SquareRoot, 0.0f, 0.0f},
        {Tr_SquareRoot, 9.0f, 3.0f},
        {Tr_SquareRoot, -1.0f, missing},
        {Tr_Angular, 50.0f, static_cast<float>(pi / 4)},
        {Tr_Angular, 150.0f, static_cast<float>(pi / 2)},
        {Tr_Angular, -1.0f, missing},
    };
    for (const auto& c : cases) {
        float got = TransformSingle(c.kind, c.x);
        // Results that must be missing are checked with IsMissingSingle, and all others within
        // 1e-6.
        if (IsMissingSingle(c.want))
            EXPECT_TRUE(IsMissingSingle(got)) << int(c.kind) << " of " << c.x << " gave " << got;
        else
            EXPECT_NEAR(got, c.want, 1e-6f) << int(c.kind) << " of " << c.x;
    }
}

TEST(SingleTransform, BackwardInvertsForwardAndGuardsItsDomain) {
    const TTransformation kinds[] = {Tr_None,    Tr_Logarithmic,  Tr_LogPlus,    Tr_LogPercentage,
                                     Tr_Inverse, Tr_InversePlus, Tr_SquareRoot, Tr_Angular};
    // For each kind, four positive values go forward and back and return within a relative 1e-4,
    // and the missing marker passes through both directions.
    for (auto kind : kinds) {
        for (float x : {0.5f, 2.0f, 37.0f, 80.0f}) {
            float y = TransformSingle(kind, x);
            EXPECT_NEAR(UntransformSingle(kind, y), x, 1e-4f * x) << int(kind) << " of " << x;
        }
        EXPECT_TRUE(IsMissingSingle(TransformSingle(kind, MissingSingle())));
        EXPECT_TRUE(IsMissingSingle(UntransformSingle(kind, MissingSingle())));
    }
    EXPECT_TRUE(IsMissingSingle(UntransformSingle(Tr_Logarithmic, 70.0f)));   // e^70 > 1e30
    EXPECT_TRUE(IsMissingSingle(UntransformSingle(Tr_LogPlus, 1e10f)));
    // The inverse of 0 gives missing rather than a division by zero.
    EXPECT_TRUE(IsMissingSingle(UntransformSingle(Tr_Inverse, 0.0f)));
    EXPECT_TRUE(IsMissingSingle(UntransformSingle(Tr_InversePlus, -1.0f)));
    EXPECT_NEAR(UntransformSingle(Tr_LogPercentage, 200.0f), 100.0f, 1e-6f);
}

// Trimming works in place: leading blanks include tabs, trailing blanks include CR and LF, and an
// all-blank text becomes empty.
TEST(TextHelpers, TrimInPlaceAndDecimalLog) {
    std::string s = " \t ab c \r\n";
    TrimLeadingBlanks(s);
    EXPECT_EQ(s, "ab c \r\n");
    TrimTrailingBlanks(s);
    EXPECT_EQ(s, "ab c");
    std::string blank = "   ";
    TrimTrailingBlanks(blank);
    EXPECT_EQ(blank, "");
    EXPECT_DOUBLE_EQ(DecimalLog(1000), 3);
}

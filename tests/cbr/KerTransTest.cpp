/*
 * Checks the value transformations used for case-based prediction: a table of forward results with
 * their clamps and missing outcomes, edge cases of the inverse, missing-value propagation and
 * round trips for each transformation in enum order, and the display names. Each check goes
 * through ExpectSame, so a missing result is tested by kind rather than by number.
 */
#include "cbr/KerTrans.h"
#include "core/KerAbstr.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kerno;

namespace {
constexpr double kHalfPi = 1.5707963267948966;
const double M = MissingFloat();

// A missing expected value is tested with IsMissingFloat rather than by numeric closeness;
// otherwise the tolerance is relative, so want 2 allows 3e-12.
void ExpectSame(double want, double got, const std::string& what) {
    if (IsMissingFloat(want))
        EXPECT_TRUE(IsMissingFloat(got)) << what << " gave " << got;
    else
        EXPECT_NEAR(want, got, 1e-12 * (1 + std::abs(want))) << what;
}
}  // namespace

// The table shows TrLogPercentage as the log-odds of a percentage: 50 gives log(50/50)=0 and 20
// gives log(20/80)=log(0.25). Near-zero and over-range inputs are pinned to fixed end values,
// while negative inputs give missing.
TEST(Transformations, ValuesAndClamps) {
    struct Case {
        TKerTransform tr;
        double x, want;
    } cases[] = {
        {TrNone, -3.5, -3.5},
        {TrLogarithmic, 0, M},
        {TrLogarithmic, 1e-31, M},
        {TrLogarithmic, std::exp(2.0), 2},
        {TrLogPlus, 0, 0},
        {TrLogPlus, -1, M},
        {TrLogPercentage, 0.005, std::log(1.0 / 9999)},
        {TrLogPercentage, -0.005, std::log(1.0 / 9999)},
        {TrLogPercentage, 99.95, std::log(999.0)},
        {TrLogPercentage, 150, std::log(999.0)},
        {TrLogPercentage, -5, M},
        {TrLogPercentage, 50, 0},
        {TrLogPercentage, 20, std::log(0.25)},
        {TrInverse, 0, M},
        {TrInverse, -4, -0.25},
        {TrInversePlus, -1, M},
        {TrInversePlus, -3, M},
        {TrInversePlus, 0, 1},
        {TrSquareRoot, 0, M},
        {TrSquareRoot, 9, 3},
        {TrAngularPerc, 100, kHalfPi},
        {TrAngularPerc, 120, kHalfPi},
        {TrAngularPerc, -1, M},
        {TrAngularPerc, 50, std::asin(std::sqrt(0.5))},
        {TrAngular, 1.5, kHalfPi},
        {TrAngular, 0, 0},
        {TrAngular, -0.1, M},
    };
    // Each failure message names the transformation and its input.
    for (const auto& c : cases)
        ExpectSame(c.want, Trans(c.tr, c.x), TransformName(c.tr) + " of " + std::to_string(c.x));
}

TEST(Transformations, InverseEdges) {
    ExpectSame(100, InvTrans(TrAngularPerc, kHalfPi), "angular percentage back");
    ExpectSame(M, InvTrans(TrInverse, 0), "inverse of 0");
    ExpectSame(M, InvTrans(TrInversePlus, 1e-31), "inverse(x+1) of ~0");
    ExpectSame(50, InvTrans(TrLogPercentage, 0), "logit back");
}

TEST(Transformations, MissingStaysMissingAndRoundTrip) {
    const double inside[] = {0.02, 0.5, 0.9, 3, 42};
    // Loops over every enum value below trLast, which relies on the values from TrNone being
    // contiguous.
    for (int tr = TrNone; tr < trLast; ++tr) {
        const auto t = static_cast<TKerTransform>(tr);
        EXPECT_TRUE(IsMissingFloat(Trans(t, M))) << tr;
        EXPECT_TRUE(IsMissingFloat(InvTrans(t, M))) << tr;
        for (double x : inside) {
            // TrAngular pins 1.5 to pi/2, so any input above 1 would come back as 1 rather than x.
            if (t == TrAngular && x > 1) continue;
            ExpectSame(x, InvTrans(t, Trans(t, x)), TransformName(t) + " round trip");
        }
    }
}

TEST(Transformations, DisplayNamesInOrder) {
    EXPECT_EQ(TransformName(TrNone), "No transformation");
    EXPECT_EQ(TransformName(TrLogPlus), "Log(x+1)");
    EXPECT_EQ(TransformName(TrAngular), "Angular");
    // The end marker has an empty display name.
    EXPECT_EQ(TransformName(trLast), "");
}

#include "cbr/KerFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "core/KerTypes.h"

using namespace kerno;

namespace {
const double M = MissingFloat();
}

TEST(AdjustedR2, Branches) {
    EXPECT_DOUBLE_EQ(AdjustedR2(10, 2, 3, 12), 1 - 9 * 3.0 / (7 * 12));
    EXPECT_DOUBLE_EQ(AdjustedR2(1, 0, 1, 4), 0.75);
    EXPECT_EQ(AdjustedR2(2, 1, 1, 4), 0);   // n - k = 1
    EXPECT_EQ(AdjustedR2(10, 2, 1, 0), 0);  // SST = 0
}

TEST(ResponseFit, LeaveOneOutByHand) {
    // Mean 2.5, SST 5; the missing prediction counts as the mean (2.25):
    // SSE = 0.25 + 0 + 0.25 + 2.25.
    std::vector<TPredObs> po = {{1, 1.5, 1}, {2, 2, 2}, {3, 2.5, 3}, {4, M, 4}, {5, 3, M}};
    auto fit = CalcResponseFit(po, false, 1);
    EXPECT_TRUE(fit.HasObserved);
    EXPECT_DOUBLE_EQ(fit.AdjR2, 1 - 3 * 2.75 / (2 * 5.0));
    EXPECT_EQ(fit.NCorrect[1][1], 0);

    std::vector<TPredObs> same = {{1, 1, 3}, {2, 5, 3}};
    EXPECT_EQ(CalcResponseFit(same, false, 0).AdjR2, 0);
    std::vector<TPredObs> noObs = {{1, 1, M}};
    EXPECT_FALSE(CalcResponseFit(noObs, false, 0).HasObserved);
}

TEST(ResponseFit, BinaryCountsAndLikelihood) {
    std::vector<TPredObs> po = {{1, 0.2, 0}, {2, 0.9, 1}, {3, M, 1}};
    auto fit = CalcResponseFit(po, true, 1);
    EXPECT_EQ(fit.NCorrect[0][0], 1);
    EXPECT_EQ(fit.NCorrect[1][1], 1);
    EXPECT_EQ(fit.NCorrect[0][1] + fit.NCorrect[1][0], 0);
    EXPECT_DOUBLE_EQ(fit.LogLikelihood, std::log(0.8) + std::log(0.9));
    EXPECT_DOUBLE_EQ(FractionCorrect(fit.NCorrect, -1), 1);
    EXPECT_EQ(FractionCorrect(TConfusion{}, -1), -1);
    // Certain but wrong predictions are held at ln(1e-6).
    std::vector<TPredObs> wrong = {{1, 1.0, 0}};
    EXPECT_DOUBLE_EQ(CalcResponseFit(wrong, true, 0).LogLikelihood, std::log(1e-6));
}

TEST(ConfidenceLimits, IndicesOfSortedBootstrap) {
    std::vector<float> store(500);
    std::iota(store.begin(), store.end(), 0.0f);
    std::shuffle(store.begin(), store.end(), std::mt19937(7));
    auto cl = MakeCL(store, 0.05);
    EXPECT_EQ(cl.MinCL, 25);
    EXPECT_EQ(cl.MaxCL, 475);

    // Missing entries are dropped first: q = 10.
    std::vector<float> gaps = {9, MissingSingle(), 0, 1, 2, MissingSingle(), 3, 4, 5, 6, 7, 8};
    cl = MakeCL(gaps, 0.25);
    EXPECT_EQ(gaps.size(), 10u);
    EXPECT_EQ(cl.MinCL, 2);  // 2.5 rounds to even
    EXPECT_EQ(cl.MaxCL, 8);  // 7.5 rounds to even

    std::vector<float> tiny(500);
    std::iota(tiny.begin(), tiny.end(), 0.0f);
    cl = MakeCL(tiny, 0.0005);  // upper index 500 clamps to the last entry
    EXPECT_EQ(cl.MaxCL, 499);

    std::vector<float> none = {MissingSingle()};
    cl = MakeCL(none, 0.05);
    EXPECT_EQ(cl.MinCL, 0);
    EXPECT_EQ(cl.MaxCL, 0);
}

TEST(ConfidenceLimits, NormalQuantileInvertsTheDistribution) {
    const struct {
        double p, z;
    } cases[] = {{0.5, 0}, {0.975, 1.959963984540054}, {0.05, -1.6448536269514722}, {1e-10, -6.361340902404056},
                 {0.999, 3.090232306167813}};
    for (const auto& c : cases) {
        EXPECT_NEAR(NormalQuantile(c.p), c.z, 1e-12) << c.p;
        EXPECT_NEAR(NormalCdf(c.z), c.p, 1e-15 + 1e-13 * c.p) << c.p;
    }
}

// The bias-corrected rule moves the limits towards the side of the bootstrap
// where the prediction lies; with the prediction in the middle of the
// bootstrap it reads the plain percentiles.
TEST(ConfidenceLimits, BiasCorrectedFollowTheBootstrapsBias) {
    auto store = [] {
        std::vector<float> s(1000);
        std::iota(s.begin(), s.end(), 0.0f);
        std::shuffle(s.begin(), s.end(), std::mt19937(3));
        return s;
    };
    struct Case {
        const char* name;
        double prediction;
        double min, max;  // NaN: as the percentile rule
    } cases[] = {
        {"centred", 499.5, 50, 950},
        {"missing prediction", M, 50, 950},
        // share below 100.5 / 1000: z0 = -1.2786, limits at Phi(-4.20) and Phi(-0.914) = 0.1807
        {"low", 100, 0, 181},
        {"high", 899, 819, 999},
    };
    for (const auto& c : cases) {
        auto s = store();
        const auto cl = MakeCL(s, 0.05, cl_BiasCorrected, c.prediction);
        EXPECT_EQ(cl.MinCL, c.min) << c.name;
        EXPECT_EQ(cl.MaxCL, c.max) << c.name;
    }
    // Either rule leaves a prediction outside exactly when fewer than p of
    // the draws lie below (or above) it: the correction moves the limits with
    // the bootstrap's lean, not that.
    for (double prediction : {30.0, 100.0, 960.0}) {
        auto a = store(), b = store();
        const auto plain = MakeCL(a, 0.05, cl_Percentile, prediction);
        const auto corrected = MakeCL(b, 0.05, cl_BiasCorrected, prediction);
        const bool outside = prediction < 50 || prediction > 950;
        EXPECT_EQ(OutsideLimits(prediction, plain.MinCL, plain.MaxCL), outside) << prediction;
        EXPECT_EQ(OutsideLimits(prediction, corrected.MinCL, corrected.MaxCL), outside) << prediction;
    }
    EXPECT_FALSE(OutsideLimits(M, 0, 1));

    // Every bootstrap prediction equal to the prediction: no bias, no width.
    std::vector<float> flat(200, 0.25f);
    const auto same = MakeCL(flat, 0.05, cl_BiasCorrected, 0.25);
    EXPECT_EQ(same.MinCL, 0.25);
    EXPECT_EQ(same.MaxCL, 0.25);
}

TEST(ConfidenceLimits, TextsSayWhatTheLimitsAre) {
    EXPECT_EQ(LimitsDescription(0.05, cl_Percentile), "5-95 % bootstrap percentiles, a 90 % interval");
    EXPECT_EQ(LimitsDescription(0.025, cl_BiasCorrected),
              "bias-corrected 2.5-97.5 % bootstrap percentiles, a 95 % interval");
    EXPECT_EQ(LimitsRuleName(cl_BiasCorrected), "bias-corrected");
    EXPECT_EQ(NearestCasesRule(50).rfind("A prediction from 50 nearest points uses up to 52 cases", 0), 0u);
}

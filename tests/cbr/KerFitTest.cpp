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

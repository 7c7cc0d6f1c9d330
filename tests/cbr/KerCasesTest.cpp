#include "cbr/KerCases.h"
#include "cbr/KerTrans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

using namespace kerno;

namespace {
const double M = MissingFloat();

// Cases with given distances (selected unless the distance is -1) and one
// response value each.
struct CaseBase {
    std::vector<std::unique_ptr<TSelectedCase>> store;
    TCaseList list;
    CaseBase(std::initializer_list<double> distances, std::initializer_list<double> responses = {}) {
        auto r = responses.begin();
        for (double d : distances) {
            auto c = std::make_unique<TSelectedCase>(int(store.size()) + 1,
                                                     std::vector<double>{r != responses.end() ? *r++ : 0.0});
            c->FDistance = d;
            c->FSelected = d >= 0;
            list.push_back(c.get());
            store.push_back(std::move(c));
        }
    }
    int NSelected() const { return CountSelected(list); }
};

// The weighted mean of the first response over the cases in their order, as
// the predictors sum it.
TWeightedPrediction WeightedMean(const CaseBase& cb, TKerTransform transform, int L, double distPower,
                                 const TDistanceScale& scale, bool movingAverage) {
    TWeightedMeans means;
    means.Start(1, L);
    for (size_t i = 0; i < cb.list.size() && means.Open(); ++i) {
        const double t = UsableResponse(*cb.list[i], 0, transform);
        means.Add(CaseWeight(scale.Scale(cb.list[i]->FDistance), distPower), &t);
    }
    return means.Result(0, transform, movingAverage);
}
}  // namespace

TEST(Dissimilarity, HandComputedOnSmallCase) {
    const double c[] = {1, 2, M};
    const double t[] = {4, 6, 1};
    EXPECT_DOUBLE_EQ(Dissimilarity(EuclideanDistance, c, t, 3), 5);
    EXPECT_DOUBLE_EQ(Dissimilarity(CityBlock, c, t, 3), 7);
    EXPECT_DOUBLE_EQ(Dissimilarity(Chebychev, c, t, 3), 4);
    // Sums of squares (not their roots) as scale: St = 53 over present
    // targets, Sc = 5 over present case values.
    const double d1 = 1.0 / 5 - 4.0 / 53, d2 = 2.0 / 5 - 6.0 / 53;
    EXPECT_DOUBLE_EQ(Dissimilarity(CordDistance, c, t, 3), std::sqrt(d1 * d1 + d2 * d2));
}

TEST(Dissimilarity, DegenerateInputs) {
    const double zeros[] = {0, 0};
    const double c[] = {3, -1};
    EXPECT_EQ(Dissimilarity(CordDistance, c, zeros, 2), 0);
    const double none[] = {M, M};
    for (auto m : {EuclideanDistance, CityBlock, CordDistance, Chebychev})
        EXPECT_EQ(Dissimilarity(m, c, none, 2), 0) << int(m);
}

TEST(CaseOrder, UnselectedFirstThenAscending) {
    CaseBase cb{3, -1, 1, 2, -1};
    SortCases(cb.list);
    const double want[] = {-1, -1, 1, 2, 3};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(cb.list[i]->FDistance, want[i]);
}

TEST(NearestCases, TiesWidenTheCount) {
    struct Case {
        const char* name;
        CaseBase cb;
        int K, want;
    } cases[] = {
        {"distinct", {{1, 2, 3, 3.5, 4}}, 3, 4},
        {"ties within 1e-4", {{1, 2, 3, 3.00005, 3.00009, 5}}, 3, 5},
        {"more asked than selected", {{1, 2, 3}}, 50, 50},
        {"unselected cases skipped", {{-1, -1, 1, 2, 3, 4}}, 2, 3},
        {"tie chain stops beyond 1e-4", {{1, 2, 2, 2.00011}}, 1, 3},
    };
    for (auto& c : cases) {
        SortCases(c.cb.list);
        EXPECT_EQ(NumberOfNearestCases(c.cb.list, c.cb.NSelected(), c.K), c.want) << c.name;
    }
}

TEST(CriticalDissimilarity, Table) {
    CaseBase some{-1, 1, 2, 8};
    EXPECT_EQ(CriticalDissimil(some.list, 100), 8);
    EXPECT_EQ(CriticalDissimil(some.list, 50), 4);
    CaseBase noneSelected{-1, -1};
    EXPECT_EQ(CriticalDissimil(noneSelected.list, 100), 10000);
    CaseBase empty{};
    EXPECT_TRUE(IsMissingFloat(CriticalDissimil(empty.list, 100)));
    CaseBase allZero{0, 0};
    EXPECT_EQ(CriticalDissimil(allZero.list, 50), 0);

    EXPECT_EQ(MaxCasesCount(some.list, 2), 2);
    EXPECT_EQ(MaxCasesCount(some.list, 1.99999999999), 2);
    EXPECT_EQ(MaxCasesCount(some.list, 0.5), 0);
}

TEST(DistanceScaling, MapsSelectedRangeOntoInterval) {
    CaseBase cb{-1, 2, 4, 6};
    TDistanceScale defaults(cb.list, 5, 10);
    EXPECT_DOUBLE_EQ(defaults.Scale(2), 5);
    EXPECT_DOUBLE_EQ(defaults.Scale(4), 7.5);
    EXPECT_DOUBLE_EQ(defaults.Scale(6), 10);
    TDistanceScale noMin(cb.list, M, 10);
    EXPECT_DOUBLE_EQ(noMin.Scale(4), 5);
    TDistanceScale none(cb.list, M, M);
    EXPECT_DOUBLE_EQ(none.Scale(4), 4);
    // An open upper bound only shifts the nearest case to MinDistance.
    TDistanceScale noMax(cb.list, 5, M);
    EXPECT_DOUBLE_EQ(noMax.Scale(4), 7);

    CaseBase flat{3, 3};
    EXPECT_DOUBLE_EQ(TDistanceScale(flat.list, 5, 10).Scale(3), 5);
    EXPECT_DOUBLE_EQ(TDistanceScale(flat.list, M, 10).Scale(3), 3);
}

TEST(WeightedAverage, TinyCaseBaseKnownAnswers) {
    CaseBase cb{{1, 2, 3}, {10, 20, 30}};
    TDistanceScale raw(cb.list, M, M);
    // Weights 1, 1/2, 1/3: every case contributes 10 to the weighted sum.
    auto p = WeightedMean(cb, TrNone, 50, -1, raw, false);
    EXPECT_NEAR(p.Prediction, 30 / (1 + 0.5 + 1.0 / 3), 1e-12);
    EXPECT_EQ(p.NCases, 3);
    // The moving average divides that same weighted sum by the count.
    p = WeightedMean(cb, TrNone, 50, -1, raw, true);
    EXPECT_NEAR(p.Prediction, 10, 1e-12);
    p = WeightedMean(cb, TrNone, 50, 0, raw, true);
    EXPECT_NEAR(p.Prediction, 20, 1e-12);

    // Defaults: scaled distances 5, 7.5, 10 and power -2.
    TDistanceScale scaled(cb.list, 5, 10);
    const double w[] = {1 / 25.0, 1 / 56.25, 1 / 100.0};
    p = WeightedMean(cb, TrNone, 50, -2, scaled, false);
    EXPECT_NEAR(p.Prediction, (10 * w[0] + 20 * w[1] + 30 * w[2]) / (w[0] + w[1] + w[2]), 1e-12);

    // L = 1 admits two cases.
    p = WeightedMean(cb, TrNone, 1, -1, raw, false);
    EXPECT_EQ(p.NCases, 2);
    EXPECT_NEAR(p.Prediction, 20 / 1.5, 1e-12);
}

TEST(WeightedAverage, SkipsUnusableCasesAndZeroDistances) {
    CaseBase cb({-1, 0.5, 1, 2}, {100, 7, 0, M});
    TDistanceScale raw(cb.list, M, M);
    // Under Log the 0 response has no transform; the unselected case and the
    // missing response are skipped.
    auto p = WeightedMean(cb, TrLogarithmic, 50, -2, raw, false);
    EXPECT_EQ(p.NCases, 1);
    EXPECT_NEAR(p.Prediction, 7, 1e-12);

    // Distance 0 has weight 0: the case does not pull the prediction.
    CaseBase near({0, 1}, {100, 6});
    p = WeightedMean(near, TrNone, 50, -2, TDistanceScale(near.list, M, M), false);
    EXPECT_DOUBLE_EQ(p.Prediction, 6);
    CaseBase zero({0, 0}, {4, 6});
    p = WeightedMean(zero, TrLogPlus, 50, -2, TDistanceScale(zero.list, M, M), false);
    EXPECT_DOUBLE_EQ(p.Prediction, InvTrans(TrLogPlus, 0));

    CaseBase nothing({1}, {M});
    p = WeightedMean(nothing, TrNone, 50, -2, TDistanceScale(nothing.list, M, M), false);
    EXPECT_TRUE(IsMissingFloat(p.Prediction));
    EXPECT_EQ(p.NCases, 0);
}

TEST(WeightedAverage, CompleteCasesSumAsAnyOther) {
    // Rows of three responses, some with a value missing, in an order where
    // complete rows come before, between and after the others; the sums told
    // that a row is complete must be the sums that test every value, to the bit.
    const double rows[][3] = {{1.5, 2, 0.25}, {3, 7, 1},  {M, 4, 2},   {0.1, 0.2, 0.3},
                              {5, M, M},      {2, 2, 2},  {9, 1, 0.5}, {M, M, M}};
    const double weights[] = {0.7, 0.3, 1.1, 0.01, 2, 0.5, 0.9, 3};
    for (int L = -1; L <= 9; ++L) {
        TWeightedMeans told, tested;
        told.Start(3, L);
        tested.Start(3, L);
        for (size_t i = 0; i < 8 && tested.Open(); ++i) {
            const bool complete = std::none_of(rows[i], rows[i] + 3, [](double v) { return IsMissingFloat(v); });
            told.Add(weights[i], rows[i], complete);
            tested.Add(weights[i], rows[i]);
            EXPECT_EQ(told.Open(), tested.Open()) << "L " << L << ", row " << i;
        }
        for (int r = 0; r < 3; ++r)
            for (bool moving : {false, true}) {
                const TWeightedPrediction a = told.Result(r, TrNone, moving), b = tested.Result(r, TrNone, moving);
                EXPECT_EQ(a.NCases, b.NCases) << "L " << L << ", response " << r;
                EXPECT_EQ(std::memcmp(&a.Prediction, &b.Prediction, sizeof(double)), 0) << "L " << L << ", response " << r;
            }
    }
}

TEST(WeightedAverage, CanFillCountsTheCasesTheLeastFilledResponseLacks) {
    // Two responses of L + 1 = 3 cases each; after each row, the fewest
    // further cases that could fill both.
    const double rows[][2] = {{1, 2}, {3, M}, {M, M}, {4, 5}, {6, 7}};
    const int fewest[] = {2, 2, 2, 1, 0};
    TWeightedMeans means;
    means.Start(2, 2);
    EXPECT_FALSE(means.CanFill(2));
    EXPECT_TRUE(means.CanFill(3));
    for (size_t i = 0; i < 5; ++i) {
        means.Add(1, rows[i], i == 0);
        EXPECT_FALSE(fewest[i] > 0 && means.CanFill(fewest[i] - 1)) << "row " << i;
        EXPECT_TRUE(means.CanFill(fewest[i])) << "row " << i;
    }
}

TEST(ErrorDistance, CorrelationOrMinus99) {
    CaseBase cb{{1, 2, 3}, {11, 12, 13}};
    EXPECT_NEAR(ErrorDistanceCorrelation(cb.list, 0, 10), 1, 1e-12);
    CaseBase flat{{1, 1}, {5, 6}};
    EXPECT_EQ(ErrorDistanceCorrelation(flat.list, 0, 0), -99);
    CaseBase none{{-1}, {5}};
    EXPECT_EQ(ErrorDistanceCorrelation(none.list, 0, 0), -99);
}

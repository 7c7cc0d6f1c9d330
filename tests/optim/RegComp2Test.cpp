/*
 * Tests the multiple regression in TRegComp through a small Fit helper that loads predictor rows
 * into columns 1..k, fits a response, and then checks the TMultStatRec it fills: coefficients,
 * standard errors, t values, sums of squares, degrees of freedom, and the formatted memo and
 * equation text. Degenerate inputs (a constant response, a duplicated or collinear column, too few
 * rows, exactly 5000 rows) are expected to fall back to an intercept-only fit, with Beta[0] equal
 * to the mean of y. A constant predictor is dropped, and the other columns are still fitted.
 * Further tests cover SetX range errors, the alpha level setter, the distribution helpers, and
 * agreement with independently computed fixture sets.
 */
#include "optim/RegComp2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/KerTypes.h"
#include "RegressionFixture.h"
#include "optim/Stats.h"

using namespace kerno;

namespace {
// Fills columns 1..k from rows of predictors and fits y.
struct Fit {
    TRegComp rc;
    TMultStatRec rec;
    // MVPrepare is called before any SetX, the same order the 5000-row test uses. k is taken from
    // the width of the first row, so all rows must be equally wide, and with no rows k is 0.
    void Run(const std::vector<std::vector<double>>& x, const std::vector<double>& y) {
        rc.MVPrepare();
        for (size_t i = 0; i < x.size(); ++i)
            for (size_t j = 0; j < x[i].size(); ++j) rc.SetX(int(i), int(j) + 1, x[i][j]);
        rc.MVRegression(y.data(), rec, int(y.size()), x.empty() ? 0 : int(x[0].size()));
    }
};
}  // namespace

TEST(Regression, ExactLinearDataRecoversCoefficients) {
    std::vector<std::vector<double>> x = {{1, 5}, {2, 3}, {3, 8}, {4, 1}, {5, 9}, {6, 2}, {7, 7}};
    std::vector<double> y;
    // y = 2 + 3·x1 − x2 holds exactly, so row {1, 5} gives y = 0, and the fit must return betas 2,
    // 3 and −1 with R2 of 1.
    for (auto& r : x) y.push_back(2 + 3 * r[0] - r[1]);
    Fit f;
    f.Run(x, y);
    EXPECT_NEAR(double(f.rec.Beta[0]), 2, 1e-9);
    EXPECT_NEAR(double(f.rec.Beta[1]), 3, 1e-9);
    EXPECT_NEAR(double(f.rec.Beta[2]), -1, 1e-9);
    EXPECT_NEAR(double(f.rec.R2), 1, 1e-12);
    // R2 equals 1 only within rounding: 99999 or an enormous F.
    EXPECT_TRUE(f.rec.FStat == 99999 || f.rec.FStat > 1e10) << double(f.rec.FStat);
    // With n = 7 and k = 2: DFModel = k = 2, DFError = n − k − 1 = 4, and DFTotal = n − 1 = 6.
    EXPECT_EQ(f.rec.DFModel, 2);
    EXPECT_EQ(f.rec.DFError, 4);
    EXPECT_EQ(f.rec.DFTotal, 6);
}

TEST(Regression, TextbookSimpleRegression) {
    // y = 2.2 + 0.6 x, R2 = 0.6, SSE 2.4, SST 6, SE(slope) = sqrt(0.8 / 10).
    Fit f;
    // The means are 3 for x and 4 for y. Sxy = 6 and Sxx = 10 give a slope of 0.6 and an intercept
    // of 4 − 0.6·3 = 2.2.
    f.Run({{1}, {2}, {3}, {4}, {5}}, {2, 4, 5, 4, 5});
    const auto& r = f.rec;
    EXPECT_NEAR(double(r.Beta[0]), 2.2, 1e-12);
    EXPECT_NEAR(double(r.Beta[1]), 0.6, 1e-12);
    EXPECT_NEAR(double(r.R2), 0.6, 1e-12);
    EXPECT_NEAR(double(r.r), std::sqrt(0.6), 1e-12);
    EXPECT_NEAR(double(r.SSE), 2.4, 1e-12);
    EXPECT_NEAR(double(r.SST), 6, 1e-12);
    EXPECT_NEAR(double(r.SSR), 3.6, 1e-12);
    EXPECT_NEAR(double(r.MSE), 0.8, 1e-12);
    // F = MSR / MSE = 3.6 / 0.8 = 4.5 on 1 and 3 degrees of freedom. With one predictor F equals t
    // squared (0.36 / 0.08 = 4.5), so the F and t p values must agree.
    EXPECT_NEAR(double(r.FStat), 4.5, 1e-12);
    EXPECT_NEAR(double(r.SeBeta[1]), std::sqrt(0.08), 1e-12);
    EXPECT_NEAR(double(r.TValue[1]), 0.6 / std::sqrt(0.08), 1e-9);
    EXPECT_NEAR(PValueT(double(r.TValue[1]), 3), 0.1240, 5e-4);
    EXPECT_NEAR(PValueF(double(r.FStat), 1, 3), PValueT(double(r.TValue[1]), 3), 1e-5);

    // The memo uses CRLF breaks and fixed-width, right-aligned fields, and these checks match
    // exact substrings, so any change in padding or precision breaks them.
    const std::string memo = TRegComp::MVRegressionMemo(r);
    EXPECT_EQ(memo.rfind("Regression Summary :  \r\n\r\nn      =     5\r\nk      =     1\r\n", 0), 0u) << memo;
    EXPECT_NE(memo.find("DF Tot =      4\r\n\r\nR      =      0.775\r\nR2     =      0.600\r\n"), std::string::npos);
    EXPECT_NE(memo.find("F      =      4.500 (p =     0.1240)\r\n"), std::string::npos) << memo;
    EXPECT_NE(memo.find("SST    =      6.000\r\n\r\nParameter Estimates: \r\n\r\nBeta[0] = "), std::string::npos);
    EXPECT_NE(memo.find("Beta[1] =     0.6  | SE =    0.28 |  t =     2.1 | p =   0.124\r\n\r\n"), std::string::npos)
        << memo;
    EXPECT_EQ(TRegComp::MVEquationString(r), "Eq: y =    2.2000  +     0.6000 x1\r\n");
}

TEST(Regression, ConstantResponseGivesInterceptOnly) {
    Fit f;
    // The response is constant, so SST is 0. The fit gives intercept 7 with zero slope and R2, yet
    // the memo still lists every slope.
    f.Run({{1, 10}, {2, 30}, {3, 20}, {4, 50}}, {7, 7, 7, 7});
    EXPECT_EQ(double(f.rec.Beta[0]), 7);
    EXPECT_EQ(double(f.rec.Beta[1]), 0);
    EXPECT_EQ(double(f.rec.R2), 0);
    const std::string memo = TRegComp::MVRegressionMemo(f.rec);
    EXPECT_NE(memo.find("Beta[2]"), std::string::npos);
}

TEST(Regression, ConstantPredictorIsDropped) {
    // The middle column is always 7. It still counts toward k = 3 but gets zero beta, SE and t,
    // and DFModel falls to 2.
    std::vector<std::vector<double>> x = {{1, 7, 2}, {2, 7, 9}, {3, 7, 4}, {4, 7, 1}, {5, 7, 6}, {6, 7, 3}};
    std::vector<double> y;
    for (auto& r : x) y.push_back(1 + 2 * r[0] + 0.5 * r[2]);
    Fit f;
    f.Run(x, y);
    EXPECT_EQ(f.rec.k, 3);
    EXPECT_EQ(f.rec.DFModel, 2);
    EXPECT_NEAR(double(f.rec.Beta[1]), 2, 1e-9);
    EXPECT_EQ(double(f.rec.Beta[2]), 0);
    EXPECT_EQ(double(f.rec.SeBeta[2]), 0);
    EXPECT_EQ(double(f.rec.TValue[2]), 0);
    EXPECT_NEAR(double(f.rec.Beta[3]), 0.5, 1e-9);
    EXPECT_NE(TRegComp::MVRegressionMemo(f.rec).find("Beta[2] =       0  | SE =       0 |  t =       0 | p =       1"),
              std::string::npos);
}

TEST(Regression, FailedChecksGiveInterceptOnly) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> x;
    } cases[] = {
        {"duplicated column", {{1, 1}, {2, 2}, {3, 3}, {5, 5}}},
        {"nearly equal totals", {{1, 2}, {2, 1}, {3, 4}, {5, 4.5}}},
        {"two centred columns", {{-1, 2}, {0, -1}, {1, -1}, {0, 0}}},
        {"too few rows", {{1}, {2}}},
    };
    for (auto& c : cases) {
        std::vector<double> y;
        // y = i² is never constant, so a fit that failed its checks shows up as Beta[0] equal to
        // the mean of y, with zero slope and R2.
        for (size_t i = 0; i < c.x.size(); ++i) y.push_back(double(i * i));
        Fit f;
        f.Run(c.x, y);
        double mean = 0;
        // The four-row cases have y = 0, 1, 4, 9 with mean 3.5. The two-row case has y = 0, 1 with
        // mean 0.5.
        for (double v : y) mean += v / double(y.size());
        EXPECT_NEAR(double(f.rec.Beta[0]), mean, 1e-12) << c.name;
        EXPECT_EQ(double(f.rec.Beta[1]), 0) << c.name;
        EXPECT_EQ(double(f.rec.R2), 0) << c.name;
    }
}

// y = 2i would fit exactly with slope 2, yet 5000 rows still give an intercept-only fit. Beta[0]
// is the mean of 2i over 0..4999, which is 2·2499.5 = 4999.
TEST(Regression, ExactlyFiveThousandRowsIsInterceptOnly) {
    TRegComp rc;
    rc.MVPrepare();
    std::vector<double> y(5000);
    for (int i = 0; i < 5000; ++i) {
        rc.SetX(i, 1, i);
        y[size_t(i)] = 2 * i;
    }
    TMultStatRec rec;
    rc.MVRegression(y.data(), rec, 5000, 1);
    EXPECT_NEAR(double(rec.Beta[0]), 4999, 1e-9);
    EXPECT_EQ(double(rec.Beta[1]), 0);
}

TEST(Regression, ErrorsAndRangeChecks) {
    Fit f;
    try {
        // Unlike the degenerate cases above, this three-row, two-predictor input must throw rather
        // than fall back to an intercept-only fit.
        f.Run({{1, 3}, {2, 1}, {4, 7}}, {1, 5, 2});
        FAIL() << "no error";
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "Error computing regression coefficients");
    }
    // Rows run 0..4999, so row 5000 must throw, as must column 100.
    EXPECT_THROW(f.rc.SetX(5000, 1, 0), EKernoError);
    EXPECT_THROW(f.rc.SetX(0, 100, 0), EKernoError);
    // A default-constructed record formats to an empty memo.
    EXPECT_EQ(TRegComp::MVRegressionMemo(TMultStatRec{}), "");
}

TEST(Regression, AlphaLevelTakesOnlyKnownLevels) {
    TRegComp rc;
    // The default level is 95. Setting 80 leaves it unchanged, while 99 is accepted.
    EXPECT_EQ(rc.AlphaLevel(), 95);
    rc.SetAlphaLevel(80);
    EXPECT_EQ(rc.AlphaLevel(), 95);
    rc.SetAlphaLevel(99);
    EXPECT_EQ(rc.AlphaLevel(), 99);
}

TEST(Distributions, IncompleteBeta) {
    // BetaI(1,1,x) is x itself, and BetaI(2,2,0.5) is 0.5 by symmetry. x = 1.5 gives 1, GammLn(0)
    // gives the missing marker, GammLn(5) is ln 4! = ln 24, and t = 0 has a p value of 1.
    EXPECT_NEAR(BetaI(2, 2, 0.5), 0.5, 1e-7);
    EXPECT_NEAR(BetaI(1, 1, 0.3), 0.3, 1e-7);
    EXPECT_EQ(BetaI(2, 3, 0), 0);
    EXPECT_EQ(BetaI(2, 3, 1.5), 1);
    EXPECT_TRUE(IsMissingFloat(GammLn(0)));
    EXPECT_NEAR(GammLn(5), std::log(24.0), 1e-8);
    EXPECT_NEAR(PValueT(0, 7), 1, 1e-12);
}

// Noisy data with several predictors against numpy's least squares and
// scipy's distributions (RegressionFixture.h, made by
// make_regression_fixture.py).
TEST(Regression, AgreesWithAnIndependentLeastSquaresFit) {
    for (const auto& s : regression_fixture::Sets()) {
        Fit f;
        f.Run(s.x, s.y);
        const auto& r = f.rec;
        const int k = int(s.x[0].size());
        // ASSERT ends the test on a mismatch, because the loop below indexes Beta, SeBeta and
        // TValue up to k.
        ASSERT_EQ(r.k, k) << s.name;
        EXPECT_EQ(r.n, int(s.y.size())) << s.name;
        EXPECT_EQ(r.DFModel, s.dfModel) << s.name;
        EXPECT_EQ(r.DFError, s.dfError) << s.name;
        // The tolerance is 1e-9 relative to the expected value, but never below 1e-9 absolute, so
        // values near zero are compared absolutely.
        auto rel = [](double want) { return 1e-9 * std::max(1.0, std::abs(want)); };
        for (int j = 0; j <= k; ++j) {
            const size_t u = size_t(j);
            EXPECT_NEAR(double(r.Beta[u]), s.beta[u], rel(s.beta[u])) << s.name << " beta " << j;
            EXPECT_NEAR(double(r.SeBeta[u]), s.se[u], rel(s.se[u])) << s.name << " se " << j;
            EXPECT_NEAR(double(r.TValue[u]), s.t[u], rel(s.t[u])) << s.name << " t " << j;
            // The incomplete beta converges to a relative 3e-7.
            EXPECT_NEAR(PValueT(double(r.TValue[u]), r.DFError), s.p[u], 1e-6 + 1e-6 * s.p[u])
                << s.name << " p " << j;
        }
        EXPECT_NEAR(double(r.R2), s.r2, 1e-12) << s.name;
        EXPECT_NEAR(double(r.r), std::sqrt(s.r2), 1e-12) << s.name;
        EXPECT_NEAR(double(r.FStat), s.f, rel(s.f)) << s.name;
        EXPECT_NEAR(PValueF(double(r.FStat), r.DFModel, r.DFError), s.pF, 1e-6 + 1e-6 * s.pF) << s.name;
        EXPECT_NEAR(double(r.SSE), s.sse, rel(s.sse)) << s.name;
        EXPECT_NEAR(double(r.SST), s.sst, rel(s.sst)) << s.name;
        // The fixture supplies only SST and SSE. SSR is SST − SSE, MSE is SSE / DFError, and MSR
        // is SSR / DFModel.
        EXPECT_NEAR(double(r.SSR), s.sst - s.sse, rel(s.sst)) << s.name;
        EXPECT_NEAR(double(r.MSE), s.sse / s.dfError, rel(s.sse)) << s.name;
        EXPECT_NEAR(double(r.MSR), (s.sst - s.sse) / s.dfModel, rel(s.sst)) << s.name;
    }
}

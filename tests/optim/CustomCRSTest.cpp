/*
 * Tests TCustomCRSObj, a population search over parameters kept inside boxes. TBoxSearch hands it
 * plain numbers through its virtual getters and setters, and the search reads the goodness of fit
 * through the pointer given to SetGofRef. Each evaluation follows one order: set Gof for the point
 * now in Value, then call Convergence. Convergence records that point, and the tests rely on it
 * leaving the next point in Value. Several tests fix the global generator with SetRandomSeed so
 * their runs repeat.
 */
#include "optim/CustomCRS.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"

using namespace kerno;

namespace {

// A search over plain numbers, each with its own box.
class TBoxSearch : public TCustomCRSObj {
public:
    // One entry per parameter. Min and Max are public so a test can change a bound before calling
    // Reset.
    std::vector<float> Value, Min, Max;

    // The population test shows SetNVase restarting the search, so Value already holds a point in
    // the box once construction ends.
    TBoxSearch(int n, float lo, float hi, int nVase = 20)
        : Value(static_cast<std::size_t>(n), 0.0f), Min(static_cast<std::size_t>(n), lo),
          Max(static_cast<std::size_t>(n), hi) {
        SetGofRef(&Gof);
        SetNVase(nVase);
    }
    double Gof = 0;

    // A MissingSingle bound, as one test sets, leaves that parameter's value untouched.
    void GetParamMinMax(int i, float& lo, float& hi) const override {
        lo = Min[static_cast<std::size_t>(i)];
        hi = Max[static_cast<std::size_t>(i)];
    }
    void SetParamValue(int i, float v) override { Value[static_cast<std::size_t>(i)] = v; }
    float GetParamValue(int i) const override { return Value[static_cast<std::size_t>(i)]; }
    int GetCount() const override { return static_cast<int>(Value.size()); }
};

using TObjective = std::function<double(const std::vector<float>&)>;

// Evaluates and records until the measure drops below crit; returns the
// number of evaluations.
int Search(TBoxSearch& s, const TObjective& f, int maxEvaluations, double crit = 1e-7) {
    // A missing measure never ends the loop. A crit of 0 runs all maxEvaluations unless the
    // measure goes negative.
    for (int n = 1; n <= maxEvaluations; ++n) {
        s.Gof = f(s.Value);
        double c = s.Convergence();
        if (!IsMissingFloat(c) && c < crit) return n;
    }
    return maxEvaluations;
}

// Smallest value 1, at (0.3, -0.7).
double Bowl(const std::vector<float>& v) {
    return 1 + std::pow(v[0] - 0.3, 2) + std::pow(v[1] + 0.7, 2);
}

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace

TEST(CRSPopulation, SizeFollowsParametersAndMembersPerParameter) {
    struct TCase {
        int params, nVase, want;
    } cases[] = {
        {3, 10, 30}, {1, 5, 8}, {1, 3, 8}, {2, 1000000, 30000}, {4, 20, 80}, {0, 20, 0},
    };
    // From the table: 3 parameters x 10 give 30. One parameter gives 8 with 5 or with 3 per
    // parameter. 2 x 1000000 gives 30000, and no parameters give 0. A request of 3 still reports
    // NVase of at least 5.
    for (const auto& c : cases) {
        TBoxSearch s(c.params, 0, 1, c.nVase);
        EXPECT_EQ(s.VaseSize(), c.want) << c.params << " x " << c.nVase;
        EXPECT_GE(s.NVase(), 5);
    }
}

TEST(CRSPopulation, ResetWritesARandomPointIntoTheBoxAndMemberZero) {
    TBoxSearch s(3, -2, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(s.Value[i], -2);
        EXPECT_LE(s.Value[i], 5);
        EXPECT_EQ(s.VasePar(0, i), s.Value[i]);
    }
    EXPECT_EQ(s.Iter(), 0);
    EXPECT_EQ(s.BestGof(), 0);
    EXPECT_EQ(s.BestPar(0), 0);
    // The tracked range starts inverted at ±1e30 before any evaluation.
    EXPECT_EQ(s.GetCurrentMinParam(0), 1e30);
    EXPECT_EQ(s.GetCurrentMaxParam(0), -1e30);

    for (int n = 0; n < 70; ++n) {
        s.Gof = n;
        s.Convergence();
    }
    EXPECT_EQ(s.Iter(), 70);
    // Rebuilds the population (3 x 10 = 30) and clears the iteration count and best value.
    s.SetNVase(10);
    EXPECT_EQ(s.VaseSize(), 30);
    EXPECT_EQ(s.Iter(), 0);
    EXPECT_EQ(s.BestGof(), 0);
}

TEST(CRSReflection, ValuesNearOrBeyondABoundLandInItsMargin) {
    struct TCase {
        double u;
        bool ok;
        double want;
    } cases[] = {
        {0.5, true, 0.5},
        {0.0, true, 1.0 / 201},           // on the lower bound
        {-1.0, true, 0.0},                // one full range below
        {-1.01, false, 0},                // further below
        {0.004, true, 1.004 / 201},       // inside the margin
        {1.0, true, 1 - 1.0 / 201},       // on the upper bound
        {2.0, true, 1.0},                 // one full range above
        {2.5, false, 0},
        {0.995, true, 0.995},             // just at the margin: untouched
    };
    for (const auto& c : cases) {
        double u = c.u;
        EXPECT_EQ(TCustomCRSObj::MapIntoBounds(u, 0, 1), c.ok) << c.u;
        if (c.ok) {
            EXPECT_NEAR(u, c.want, 1e-12) << c.u;
        }
    }
    double nan = std::nan("");
    EXPECT_FALSE(TCustomCRSObj::MapIntoBounds(nan, 0, 1));
    double u = 10;  // A - (B-A) for the box 20..30 is 10
    EXPECT_TRUE(TCustomCRSObj::MapIntoBounds(u, 20, 30));
    EXPECT_NEAR(u, 20, 1e-12);
}

TEST(CRSSearch, FindsTheMinimumOfABowlWithinItsBox) {
    // The fixed seed makes the evaluation count repeatable. inside records whether any evaluated
    // point left the box.
    SetRandomSeed(11);
    TBoxSearch s(2, -2, 2);
    s.SetMinimize(true);
    bool inside = true;
    int n = Search(s, [&](const std::vector<float>& v) {
        for (float x : v) inside = inside && x >= -2 && x <= 2;
        return Bowl(v);
    }, 20000);
    EXPECT_LT(n, 20000) << "did not converge";
    EXPECT_TRUE(inside);
    EXPECT_NEAR(s.BestPar(0), 0.3, 1e-2);
    EXPECT_NEAR(s.BestPar(1), -0.7, 1e-2);
    EXPECT_NEAR(s.BestGof(), 1.0, 1e-4);
    EXPECT_EQ(s.Iter(), n);
    EXPECT_LE(s.GetCurrentMinParam(0), s.BestPar(0));
    EXPECT_GE(s.GetCurrentMaxParam(0), s.BestPar(0));
}

TEST(CRSSearch, MaximisesWhenAskedAndEndsInTheMarginOfABound) {
    SetRandomSeed(5);
    TBoxSearch s(2, 0, 10);
    s.SetMinimize(false);
    // Best at x = 10 (the upper bound) and y = 4; reflections are squeezed
    // into the margin of 0.5% of the range below the bound.
    int n = Search(s, [](const std::vector<float>& v) { return 50 + v[0] - std::pow(v[1] - 4, 2); }, 20000);
    EXPECT_LT(n, 20000) << "did not converge";
    // Best is 50 + 10 - 0 = 60. x may not fall below 10 - 0.005 x 10 = 9.95, allowing 1e-5 for
    // float rounding.
    EXPECT_GE(s.BestPar(0), 10 - 0.005 * 10 - 1e-5);
    EXPECT_LE(s.BestPar(0), 10);
    EXPECT_NEAR(s.BestPar(1), 4, 0.05);
    EXPECT_NEAR(s.BestGof(), 60, 0.1);
}

TEST(CRSSearch, SameSeedSameRun) {
    auto trace = [](std::uint64_t seed) {
        SetRandomSeed(seed);
        TBoxSearch s(2, -2, 2);
        std::vector<float> seen;
        for (int n = 0; n < 300; ++n) {
            seen.insert(seen.end(), s.Value.begin(), s.Value.end());
            s.Gof = Bowl(s.Value);
            s.Convergence();
        }
        return seen;
    };
    EXPECT_EQ(trace(42), trace(42));
    EXPECT_NE(trace(42), trace(43));
}

TEST(CRSSearch, ABestOfZeroNeverReportsConvergence) {
    TBoxSearch s(1, 0, 1);
    for (int n = 0; n < 50; ++n) {
        s.Gof = 0;
        // With every goodness of fit zero, each call returns a missing measure, so a search on it
        // never stops early.
        EXPECT_TRUE(IsMissingFloat(s.Convergence())) << n;
    }
    EXPECT_TRUE(IsMissingFloat(s.GetLastConvergence()));
}

TEST(CRSSearch, FailedEvaluationsNeverBecomeTheOptimum) {
    SetRandomSeed(3);
    TBoxSearch s(1, -1, 1, 10);
    s.SetMinimize(true);
    // The first point and every negative one fail to evaluate.
    bool first = true;
    // MissingFloat as Gof marks a failed evaluation. The best must come from the positive half,
    // where 1 + (x - 0.5)^2 is smallest at x = 0.5.
    Search(s, [&](const std::vector<float>& v) {
        bool fail = first || v[0] < 0;
        first = false;
        return fail ? MissingFloat() : 1 + std::pow(v[0] - 0.5, 2);
    }, 5000);
    EXPECT_NEAR(s.BestPar(0), 0.5, 1e-2);
    EXPECT_NEAR(s.BestGof(), 1, 1e-4);
    EXPECT_FALSE(IsMissingFloat(s.GetLastConvergence()));
}

TEST(CRSSearch, ParameterWithoutBoundsKeepsItsValue) {
    TBoxSearch s(2, 0, 1);
    s.Max[1] = MissingSingle();
    s.Value[1] = 7;
    // Reset picks up the changed bound, and the preset 7 must survive it and all 200 evaluations.
    s.Reset();
    Search(s, [](const std::vector<float>& v) { return 1 + v[0]; }, 200);
    EXPECT_EQ(s.Value[1], 7);
}

TEST(CRSSearch, NoParametersAndNoReference) {
    TBoxSearch none(0, 0, 1);
    EXPECT_TRUE(IsMissingFloat(none.Convergence()));
    EXPECT_EQ(none.VaseSize(), 0);

    TBoxSearch s(1, 0, 1);
    // Without a goodness-of-fit pointer, Convergence throws EKernoError and no best is recorded.
    s.SetGofRef(nullptr);
    EXPECT_THROW(s.Convergence(), EKernoError);
    EXPECT_EQ(s.BestGof(), 0);
}

TEST(CRSRanking, NthBestOrdersMembersAndZeroIsTheBest) {
    SetRandomSeed(9);
    TBoxSearch s(2, -2, 2, 10);
    s.SetMinimize(true);
    // crit 0 makes Search run all 100 evaluations, since Bowl never goes below 1.
    Search(s, Bowl, 100, 0);
    double bestGof = s.BestGof();
    std::vector<float> best = {static_cast<float>(s.BestPar(0)), static_cast<float>(s.BestPar(1))};
    // When minimizing, rank 0 holds the smallest Gof and higher ranks never hold smaller ones. A
    // rank past the population returns 0.
    for (int k = 1; k < s.VaseSize(); ++k) EXPECT_LE(s.NthBestGOF(k - 1), s.NthBestGOF(k));
    EXPECT_EQ(s.NthBestGOF(0), bestGof);
    EXPECT_EQ(s.NthBestGOF(s.VaseSize()), 0);  // beyond the population

    // SetNthBestPars(0) and SetBestPars must write the same point and Gof. Value is overwritten in
    // between so that the second write can be seen.
    s.SetNthBestPars(0);
    std::vector<float> nth = s.Value;
    double nthGof = s.Gof;
    s.Value = {9, 9};
    s.SetBestPars();
    EXPECT_EQ(s.Value, nth);
    EXPECT_EQ(s.Value, best);
    EXPECT_EQ(s.Gof, nthGof);
    EXPECT_EQ(s.Gof, bestGof);

    s.SetNthBestPars(3);
    EXPECT_EQ(s.Gof, s.NthBestGOF(3));
    EXPECT_EQ(s.Value[1], s.NthBestPar(3, 1));
}

TEST(CRSRanking, RankingWhileFillingLosesNoMember) {
    TBoxSearch s(1, 0, 1, 5);  // 8 members
    std::multiset<double> evaluated;
    for (int n = 0; n < 8; ++n) {
        s.Gof = 1 + s.Value[0];
        evaluated.insert(s.Gof);
        s.Convergence();
        // Ranking while only 4 of the 8 members are filled must not drop or duplicate any. The two
        // multisets compare every member's Gof with every evaluated one.
        if (n == 3) s.NthBestGOF(0);
    }
    std::multiset<double> members;
    for (int k = 0; k < s.VaseSize(); ++k) members.insert(s.VaseGof(k));
    EXPECT_EQ(members, evaluated);
}

TEST(CRSLog, HeaderAndOneTabSeparatedLinePerEvaluation) {
    std::string path = TempPath("crs_log_test.txt");
    std::vector<std::string> want;
    {
        TBoxSearch s(2, -2, 2, 5);
        s.SetFileName(path);
        EXPECT_EQ(s.FileName(), path);
        for (int n = 0; n < 20; ++n) {
            s.Gof = Bowl(s.Value) * 1000;
            // Each line holds the evaluation index from 0, then each parameter and the Gof in
            // FormatGeneral(6, ...), separated by tabs.
            want.push_back(std::to_string(n) + "\t" + FormatGeneral(6, s.Value[0]) + "\t" +
                           FormatGeneral(6, s.Value[1]) + "\t" + FormatGeneral(6, s.Gof));
            s.Convergence();
        }
    }
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "iter\tpar0\tpar1\tgoodness-of-fit");
    std::vector<std::string> got;
    while (std::getline(in, line)) got.push_back(line);
    EXPECT_EQ(got, want);
    std::filesystem::remove(path);
}

TEST(CRSLog, UnwritableLogRaisesAClearErrorAndTheSearchGoesOn) {
    TBoxSearch s(1, 0, 1);
    // A folder that does not exist makes the open fail. The message must name the path, and
    // logging stays off.
    const std::string bad = "/nonexistent-folder/KernoCRS.txt";
    try {
        s.SetFileName(bad);
        FAIL() << "no exception";
    } catch (const EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.FileName(), "");
    s.Gof = 1;
    EXPECT_NO_THROW(s.Convergence());

    // /dev/full opens but fails every write, so SetFileName must notice a failing write, not only
    // a failing open.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TBoxSearch full(1, 0, 1);
    EXPECT_THROW(full.SetFileName("/dev/full"), EKernoError);
    EXPECT_EQ(full.FileName(), "");
}

TEST(CRSLog, AWriteFailingMidRunKeepsTheEvaluation) {
    // A file size limit makes the log fill up after a few lines.
    std::string path = TempPath("crs_log_full_test.txt");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process by default. Ignoring it turns
    // the overflow into a failed write.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    TBoxSearch s(2, -2, 2, 5);
    s.SetFileName(path);
    int failedAt = -1;
    for (int n = 0; n < 30 && failedAt < 0; ++n) {
        s.Gof = Bowl(s.Value);
        try {
            s.Convergence();
        } catch (const EKernoError& e) {
            failedAt = n;
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // Restored before any ASSERT, because a fatal failure returns from the test and would leave
    // the limit and handler in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // A value above 0 means at least one evaluation was logged before the write failed.
    ASSERT_GT(failedAt, 0);
    EXPECT_EQ(s.Iter(), failedAt + 1);  // the failing evaluation was recorded
    EXPECT_EQ(s.FileName(), "");        // and logging stopped
    s.Gof = Bowl(s.Value);
    EXPECT_NO_THROW(s.Convergence());
    std::filesystem::remove(path);
}

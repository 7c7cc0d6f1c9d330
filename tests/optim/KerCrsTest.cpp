/*
 * Tests the bounded parameters and the controlled random search built on them. A TDoublePar,
 * TBytePar or TIntegerPar ties a name and a range to a field and writes each value set on it into
 * that field. TKerCRSObj takes a list of them plus a pointer to the fit and writes trial values
 * into the fields; the caller computes the fit into that pointer and calls Convergence once per
 * evaluation, until the returned measure is small enough or a budget ends. SetBestPars then writes
 * the best member back, TSingleDiscrete handles one whole-number parameter, and NewCRSFor picks
 * between the two.
 */
#include "optim/KerCrs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/KerRandom.h"
#include "core/KerTypes.h"

using namespace kerno;

// Constructors take the field, the name, then maximum and minimum. Whole-number parameters round
// half to even, so 2.5 gives 2 and 3.5 gives 4, while 0.5 gives 0.
TEST(KernoPar, BoundsAreSwappedAndValuesRoundHalfToEven) {
    double d = 0;
    std::uint8_t b = 0;
    std::int32_t n = 0;
    TDoublePar dp(&d, "w", 1, 5);  // maximum given below the minimum
    EXPECT_EQ(dp.Min(), 1);
    EXPECT_EQ(dp.Max(), 5);

    TBytePar bp(&b, "trans", 8, 0);
    TIntegerPar ip(&n, "nn", 100, 1);
    struct TCase {
        float x;
        int want;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {2.49f, 2}, {7.6f, 8}, {0.5f, 0}};
    for (const auto& c : cases) {
        bp.SetValue(c.x);
        ip.SetValue(c.x);
        EXPECT_EQ(b, c.want) << c.x;
        EXPECT_EQ(n, c.want) << c.x;
        EXPECT_EQ(bp.GetValue(), c.want);
    }
    // SetValue does not hold the byte to the parameter's own 0..8 range: 300 lands on the byte
    // maximum 255.
    bp.SetValue(300);
    EXPECT_EQ(b, 255);
    ip.SetValue(-1e20f);
    // A value far below the 32-bit range does not turn into the missing-integer marker.
    EXPECT_NE(n, MissingInteger);

    dp.SetValue(0.25f);
    EXPECT_EQ(d, 0.25);
    // The missing markers of double and single width map onto each other both ways. A missing
    // field reads as a missing single, and a missing single written in becomes a missing double.
    d = MissingFloat();
    EXPECT_TRUE(IsMissingSingle(dp.GetValue()));
    dp.SetValue(MissingSingle());
    EXPECT_TRUE(IsMissingFloat(d));
}

// Checks the search's bookkeeping and its log header, then checks that a maximisation over two
// real parameters reaches the peak.
TEST(KerCRS, DrivesModelFieldsAndFindsTheOptimum) {
    SetRandomSeed(21);
    struct TModel {
        double weight = 0, power = 0;
        double gof = 0;
    } model;
    TKernoParList pars;
    pars.push_back(std::make_unique<TDoublePar>(&model.weight, "Weight a", 10, 0));
    pars.push_back(std::make_unique<TDoublePar>(&model.power, "DistPower", 4, 0.5f));
    TKerCRSObj crs(std::move(pars), &model.gof);
    EXPECT_TRUE(crs.Minimize());
    // With two parameters and no population size set, the population holds 40 members.
    EXPECT_EQ(crs.VaseSize(), 40);
    EXPECT_EQ(crs.GetParamName(1), "DistPower");
    float lo, hi;
    crs.GetParamMinMax(1, lo, hi);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 4);
    // Indices run from 0 to the parameter count less one, so index 2 of two parameters throws.
    EXPECT_THROW(crs.GetParamName(2), EKernoError);

    std::string log = (std::filesystem::temp_directory_path() / "kercrs_header_test.txt").string();
    // Giving a file name starts the log with its header, and the empty name then ends logging.
    // After that the header can be read back: iter, each parameter's name, then goodness-of-fit,
    // separated by tabs.
    crs.SetFileName(log);
    crs.SetFileName("");
    std::ifstream in(log);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "iter\tWeight a\tDistPower\tgoodness-of-fit");
    std::filesystem::remove(log);

    // Maximises a smooth bowl whose peak of 1 lies at weight 2, power 1.5; for instance weight 2.5
    // with power 1.5 gives 1 - 0.01 * 0.25 = 0.9975.
    crs.SetMinimize(false);
    crs.SetNVase(10);
    bool inside = true;
    for (int n = 0; n < 20000; ++n) {
        // Every trial the search wrote into the fields must lie within the parameters' ranges
        // before it is evaluated.
        inside = inside && model.weight >= 0 && model.weight <= 10 && model.power >= 0.5 && model.power <= 4;
        model.gof = 1 - 0.01 * std::pow(model.weight - 2, 2) - 0.1 * std::pow(model.power - 1.5, 2);
        double c = crs.Convergence();
        // Convergence can return the missing marker, so that is tested before the threshold.
        if (!IsMissingFloat(c) && c < 1e-7) break;
    }
    EXPECT_TRUE(inside);
    // SetBestPars writes the best member into the bound fields, which is what the tolerances below
    // check.
    crs.SetBestPars();
    EXPECT_NEAR(model.weight, 2, 0.05);
    EXPECT_NEAR(model.power, 1.5, 0.02);
    EXPECT_NEAR(model.gof, 1, 1e-4);
}

namespace {

// Sum of squared distances from a fixed point, 0 exactly at that point. Only four coordinates have
// a shift, so x may have at most four entries.
double ShiftedSphere(const std::vector<double>& x) {
    static const double shift[] = {1.3, -0.7, 2.1, -1.6};
    double s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) s += (x[i] - shift[i]) * (x[i] - shift[i]);
    return s;
}

// Sum over neighbouring coordinate pairs, 0 only where every coordinate is 1; for example (0, 0)
// gives 1.
double Rosenbrock(const std::vector<double>& x) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        s += 100 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1 - x[i], 2);
    return s;
}

}  // namespace

TEST(KerCRS, ReachesTheOptimumOfTestFunctionsWithinABudget) {
    // The whole budget is spent: with an optimum of 0 the relative
    // convergence measure never applies.
    struct TCase {
        const char* name;
        double (*f)(const std::vector<double>&);
        std::vector<double> optimum;
        float lo, hi;
        int budget;
        double fTol, xTol;
        int atLeast;  // runs out of the seeds that must come within both tolerances
        double fAll;  // what every run must reach
    } cases[] = {
        {"sphere 2-D", ShiftedSphere, {1.3, -0.7}, -5, 5, 2000, 1e-6, 1e-3, 7, 1e-6},
        {"sphere 4-D", ShiftedSphere, {1.3, -0.7, 2.1, -1.6}, -5, 5, 6000, 1e-6, 1e-3, 7, 1e-6},
        // Some runs collapse onto the curved valley floor short of the
        // optimum and then creep along it at single precision.
        {"Rosenbrock 2-D", Rosenbrock, {1, 1}, -2.048f, 2.048f, 10000, 1e-3, 0.1, 3, 0.1},
    };
    // The sphere cases require all seven seeds within tolerance. The Rosenbrock case requires only
    // three, with a looser bound of 0.1 for every run.
    const int nSeeds = 7;
    for (const auto& c : cases) {
        int within = 0;
        for (int seed = 1; seed <= nSeeds; ++seed) {
            SetRandomSeed(static_cast<std::uint64_t>(seed));
            std::vector<double> x(c.optimum.size());
            double gof = 0;
            TKernoParList pars;
            // Each parameter points into x, so x must keep its size and storage for the whole run.
            for (double& v : x) pars.push_back(std::make_unique<TDoublePar>(&v, "x", c.hi, c.lo));
            TKerCRSObj crs(std::move(pars), &gof);
            bool inside = true;
            for (int n = 0; n < c.budget; ++n) {
                for (double v : x) inside = inside && v >= c.lo && v <= c.hi;
                gof = c.f(x);
                // The returned measure is ignored, so the loop always spends the full budget.
                crs.Convergence();
            }
            EXPECT_TRUE(inside) << c.name << ", seed " << seed;
            EXPECT_LE(crs.BestGof(), c.fAll) << c.name << ", seed " << seed;
            bool ok = crs.BestGof() <= c.fTol;
            for (std::size_t i = 0; i < x.size(); ++i)
                ok = ok && std::fabs(crs.BestPar(static_cast<int>(i)) - c.optimum[i]) <= c.xTol;
            within += ok ? 1 : 0;
        }
        EXPECT_GE(within, c.atLeast) << c.name;
    }
}

// One integer parameter from 1 to 30 under maximisation, with its peak of 100 at 17; for example
// 15 gives 100 - 4 = 96.
TEST(SingleDiscrete, RemembersTriedValuesAndFindsTheBestWholeValue) {
    SetRandomSeed(4);
    std::int32_t nearest = 0;
    double gof = 0;
    TKernoParList pars;
    pars.push_back(std::make_unique<TIntegerPar>(&nearest, "NNearestPoints", 30, 1));
    TSingleDiscrete crs(std::move(pars), &gof);
    crs.SetMinimize(false);
    crs.SetNVase(10);
    // For one parameter the population size equals the value given to SetNVase.
    EXPECT_EQ(crs.VaseSize(), 10);

    int evaluations = 0;
    std::set<int> evaluated;
    for (int n = 0; n < 2000; ++n) {
        ASSERT_GE(nearest, 1);
        ASSERT_LE(nearest, 30);
        evaluated.insert(nearest);
        ++evaluations;
        gof = 100 - std::pow(nearest - 17, 2);
        double c = crs.Convergence();
        if (!IsMissingFloat(c) && c < 1e-9) break;
    }
    crs.SetBestPars();
    EXPECT_EQ(nearest, 17);
    EXPECT_EQ(gof, 100);
    // Remembered values stand in for most evaluations.
    EXPECT_GT(crs.Iter(), evaluations);
    // The stored values number one per evaluation the loop made, and at most 30 distinct whole
    // values can have been evaluated.
    EXPECT_EQ(crs.ParArrayCount(), evaluations);
    EXPECT_LE(static_cast<int>(evaluated.size()), 30);
}

// Minimisation over a byte parameter 0..3 with scores 4, 2, 3, 5, so the best is value 1 with
// score 2.
TEST(SingleDiscrete, ACachedResultIsTheOneFirstEvaluated) {
    SetRandomSeed(8);
    std::uint8_t method = 0;
    double gof = 0;
    TKernoParList pars;
    pars.push_back(std::make_unique<TBytePar>(&method, "DistanceMethod", 3, 0));
    TSingleDiscrete crs(std::move(pars), &gof);
    crs.SetMinimize(true);
    crs.SetNVase(5);
    const double score[] = {4, 2, 3, 5};
    for (int n = 0; n < 300; ++n) {
        gof = score[method];
        crs.Convergence();
    }
    // Every member carries the score of its own value.
    for (int k = 0; k < crs.VaseSize(); ++k)
        EXPECT_EQ(crs.VaseGof(k), score[static_cast<int>(crs.VasePar(k, 0))]) << k;
    EXPECT_EQ(crs.BestPar(0), 1);
    EXPECT_EQ(crs.BestGof(), 2);
}

// NewCRSFor returns no search for an empty list and the discrete search for exactly one integer
// parameter. It returns the general search for one real parameter or for two whole-number ones.
TEST(KerCRS, NewCRSForChoosesTheDiscreteSearchForOneWholeParameter) {
    double w = 0, gof = 0;
    std::int32_t nn = 0;
    std::uint8_t method = 0;
    EXPECT_EQ(NewCRSFor({}, &gof), nullptr);

    TKernoParList one;
    one.push_back(std::make_unique<TIntegerPar>(&nn, "NNearestPoints", 10, 1));
    auto discrete = NewCRSFor(std::move(one), &gof);
    EXPECT_NE(dynamic_cast<TSingleDiscrete*>(discrete.get()), nullptr);

    TKernoParList weight;
    weight.push_back(std::make_unique<TDoublePar>(&w, "Weight a", 1, 0));
    auto plain = NewCRSFor(std::move(weight), &gof);
    EXPECT_EQ(dynamic_cast<TSingleDiscrete*>(plain.get()), nullptr);

    TKernoParList two;
    two.push_back(std::make_unique<TIntegerPar>(&nn, "NNearestPoints", 10, 1));
    two.push_back(std::make_unique<TBytePar>(&method, "DistanceMethod", 3, 0));
    auto both = NewCRSFor(std::move(two), &gof);
    EXPECT_EQ(dynamic_cast<TSingleDiscrete*>(both.get()), nullptr);
    // The general search keeps both parameters.
    EXPECT_EQ(both->GetCount(), 2);
}

/*
 * Tests the link between a model and the search. PrepareOptimize reads the flags of a TOptimizeRec
 * and returns a copy of the model plus a search whose parameters are bound to that copy. Their
 * names and bounds come from the model, the advanced options and the number of cases. OptimizeStep
 * evaluates one trial on the copy, and KeepOptimum writes the best member back and restores the
 * copy's targets. FourVariableBase builds the 12-case data most tests share.
 */
#include "optim/KerOptim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptimFixture.h"
#include "core/KerRandom.h"
#include "optim/RegComp2.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// Row i holds a = c = i, b = d = 13 - i and y = 2i, so i = 1 gives 1, 12, 1, 12, 2, and y is
// exactly twice a. All four conditions target 5, and a also has a relative selection criterion.
std::unique_ptr<TOptimTestBase> FourVariableBase() {
    auto db = MakeDatabase<TOptimTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"a", "Float"}, {"b", "Float"}, {"c", "Float"}, {"d", "Float"}, {"y", "Float"}});
    for (int i = 1; i <= 12; ++i) {
        const std::string s = std::to_string(i), t = std::to_string(13 - i);
        db->AddRow({s, t, s, t, std::to_string(2 * i)});
    }
    db->SetDataChanged(true);
    TKernoModel& m = *db->Model();
    for (const char* name : {"a", "b", "c", "d"}) m.AddConditionalVar(Cond(db->Var(name), "5"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("a"), loAnd, 5, 3));
    return db;
}

// Formats each parameter as its name and range; std::to_string prints six decimals, which is why
// the expected texts read 0.000000..10.000000.
std::vector<std::string> Names(const TKernoParList& list) {
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p->Name() + " " + std::to_string(p->Min()) + ".." +
                                               std::to_string(p->Max()));
    return names;
}

}  // namespace

// Position 255 also covers every position past it, while negative positions are never in the set.
TEST(OptimizeRec, PositionSetRule) {
    TPositionSet s;
    s.set(2);
    s.set(255);
    EXPECT_FALSE(InPositionSet(s, 0));
    EXPECT_TRUE(InPositionSet(s, 2));
    EXPECT_TRUE(InPositionSet(s, 255));
    EXPECT_TRUE(InPositionSet(s, 300));  // 255 stands for every later position
    s.reset(255);
    EXPECT_FALSE(InPositionSet(s, 300));
    EXPECT_FALSE(InPositionSet(s, -1));
}

// Weights are asked for positions 1 and 3, that is b and d, and the range for position 0, a. The
// expected list gives the order parameters are made in: weights, transformations, range, then the
// model-wide options. Here a has no Trans entry, and NNearestPoints ends at 12, the number of
// cases.
TEST(PrepareOptimize, ParametersInOrderWithNamesAndRanges) {
    auto db = FourVariableBase();
    TOptimizeRec rec;
    rec.OptWeights.set(1);
    rec.OptWeights.set(3);
    rec.OptRange.set(0);
    rec.OptTrans = true;
    rec.OptStandardize = rec.OptPredMethod = rec.OptDissimil = rec.OptNNearestPoints = true;
    rec.OptDistPower = rec.OptMin = rec.OptMax = true;
    TOptimization run = PrepareOptimize(*db->Model(), rec, "");
    ASSERT_TRUE(run.CRS);
    const std::vector<std::string> want = {
        "Weight b 0.000000..10.000000",   "Weight d 0.000000..10.000000",
        "Trans b 0.000000..8.000000",     "Trans c 0.000000..8.000000",     "Trans d 0.000000..8.000000",
        "Range a 1.000000..10.000000",    "StandMethod 0.000000..2.000000", "PredictionMethod 0.000000..3.000000",
        "DistanceMethod 0.000000..3.000000", "NNearestPoints 10.000000..12.000000",
        "DistPower -5.000000..-0.500000", "MinDistance 0.000000..10.000000", "MaxDistance 0.000000..10.000000"};
    EXPECT_EQ(Names(run.CRS->GetParCollection()), want);
    // The search maximises the fit.
    EXPECT_FALSE(run.CRS->Minimize());
    // The parameters drive the copy, never the user's model.
    run.CRS->SetParamValue(0, 7.5f);
    EXPECT_EQ(run.Model->ConditionalVars[1]->FWeight, 7.5);
    EXPECT_EQ(db->Model()->ConditionalVars[1]->FWeight, 1);
    // The copy has all 12 cases selected and a prediction slot for each.
    EXPECT_EQ(run.Model->SelCases.size(), 12u);
    EXPECT_EQ(run.Model->ResponseVars[0]->FPredObs.size(), 12u);
}

// Each case sets the typed nearest-point bounds and the model's own distances, then checks the
// parameters made. Bounds typed in reverse are put in order, the maximum is cut to the case count,
// and a minimum above the case count leaves a one-value range, 20..20. A distance optimised alone
// is bounded by the model's other distance when that one is set: MinDistance stops at MaxDistance
// 4, and MaxDistance starts at MinDistance 6.
TEST(PrepareOptimize, RangesFollowTheOptionsTheCasesAndTheOtherDistance) {
    const double none = MissingFloat();
    struct TCase {
        const char* Name;
        int MinNearest, MaxNearest;  // 12 cases
        bool OptMin, OptMax;
        double ModelMin, ModelMax;
        std::vector<std::string> Want;
    } cases[] = {
        {"the typed maximum bounds the number", 2, 6, false, false, none, none,
         {"NNearestPoints 2.000000..6.000000"}},
        {"so does the number of cases", 2, 100, false, false, none, none, {"NNearestPoints 2.000000..12.000000"}},
        {"a range typed the wrong way round", 6, 2, false, false, none, none, {"NNearestPoints 2.000000..6.000000"}},
        {"fewer cases than the minimum", 20, 100, false, false, none, none, {"NNearestPoints 20.000000..20.000000"}},
        {"the minimum distance stops at the maximum", 2, 6, true, false, 1, 4,
         {"NNearestPoints 2.000000..6.000000", "MinDistance 0.000000..4.000000"}},
        {"the maximum distance starts at the minimum", 2, 6, false, true, 6, 8,
         {"NNearestPoints 2.000000..6.000000", "MaxDistance 6.000000..10.000000"}},
        {"a missing other end bounds nothing", 2, 6, true, false, 1, none,
         {"NNearestPoints 2.000000..6.000000", "MinDistance 0.000000..10.000000"}},
    };
    for (const TCase& c : cases) {
        auto db = FourVariableBase();
        db->AdvancedOptions().MinNearestPoints = c.MinNearest;
        db->AdvancedOptions().MaxNearestPoints = c.MaxNearest;
        db->Model()->MinDistance = c.ModelMin;
        db->Model()->MaxDistance = c.ModelMax;
        TOptimizeRec rec;
        rec.OptNNearestPoints = true;
        rec.OptMin = c.OptMin;
        rec.OptMax = c.OptMax;
        TOptimization run = PrepareOptimize(*db->Model(), rec, "");
        ASSERT_TRUE(run.CRS) << c.Name;
        EXPECT_EQ(Names(run.CRS->GetParCollection()), c.Want) << c.Name;
    }
}

TEST(PrepareOptimize, SearchKindAndPopulation) {
    auto db = FourVariableBase();
    db->AdvancedOptions().VaseSize = 10;
    TOptimizeRec weights;
    for (int i = 1; i < 4; ++i) weights.OptWeights.set(static_cast<size_t>(i));
    TOptimization run = PrepareOptimize(*db->Model(), weights, "");
    ASSERT_TRUE(run.CRS);
    EXPECT_EQ(run.CRS->VaseSize(), 30);  // 3 weights x 10
    EXPECT_EQ(dynamic_cast<TSingleDiscrete*>(run.CRS.get()), nullptr);

    TOptimizeRec nearest;
    nearest.OptNNearestPoints = true;
    run = PrepareOptimize(*db->Model(), nearest, "");
    // NNearestPoints alone is one whole-number parameter, so the discrete search is chosen.
    EXPECT_NE(dynamic_cast<TSingleDiscrete*>(run.CRS.get()), nullptr);

    // With nothing flagged there is no search, but the model copy is still made.
    run = PrepareOptimize(*db->Model(), TOptimizeRec{}, "");
    EXPECT_FALSE(run.CRS);
    ASSERT_TRUE(run.Model);

    // An enum value cast from an integer that the code does not accept makes PrepareOptimize
    // throw.
    db->AdvancedOptions().GofMethod = static_cast<TGofMethod>(9);
    EXPECT_THROW(PrepareOptimize(*db->Model(), weights, ""), EKernoError);
}

// Steps through the filling of a ten-member population for one weight, then keeps the best.
TEST(OptimizeStep, RecordsOneEvaluationAndKeepOptimumRestoresTheUserSituation) {
    auto db = FourVariableBase();
    TOptimizeRec rec;
    rec.OptWeights.set(1);
    SetRandomSeed(5);
    TOptimization run = PrepareOptimize(*db->Model(), rec, "");
    TKernoModel& copy = *run.Model;
    // The filling phase: one member per evaluation, no convergence measure.
    ASSERT_EQ(run.CRS->VaseSize(), 10);
    for (int i = 0; i < 10; ++i) {
        // OptimizeStep returns false for each filling step. Iter counts the steps, and the member
        // just filled carries the copy's cross-validated fit.
        EXPECT_FALSE(OptimizeStep(copy, *run.CRS));
        EXPECT_EQ(run.CRS->Iter(), i + 1);
        EXPECT_EQ(run.CRS->VaseGof(i), copy.FMeanAdjR2);
    }
    KeepOptimum(copy, run.CRS.get(), *db->Model());
    // The kept weight equals the best parameter rounded to float and widened back.
    EXPECT_EQ(copy.ConditionalVars[1]->FWeight, static_cast<double>(static_cast<float>(run.CRS->BestPar(0))));
    // KeepOptimum sets the same weight in FOriginalCondVars and puts the best fit in FMeanAdjR2.
    EXPECT_EQ(copy.FOriginalCondVars[1]->FWeight, copy.ConditionalVars[1]->FWeight);
    EXPECT_EQ(copy.FMeanAdjR2, run.CRS->BestGof());
    // Cross-validation moved the targets; the user's situation is back.
    for (auto* cv : copy.ConditionalVars) EXPECT_EQ(cv->FValue->AsString(), "5");
    EXPECT_EQ(copy.SelectionVars[0]->FMeanValue, 5);
    EXPECT_TRUE(copy.HasPrediction());
}

// With only a as condition, the regression of y on a over all 12 cases finds slope 2 exactly,
// since y = 2a in every row.
TEST(OptimDatabase, MultipleRegressionWithSummaryTexts) {
    auto db = FourVariableBase();
    ASSERT_NE(dynamic_cast<TRegComp*>(db->RegComp()), nullptr);
    TKernoModel& m = *db->Model();
    // Clears all four conditions first so that a is the only regressor.
    m.ConditionalVars.FreeAll();
    m.AddConditionalVar(Cond(db->Var("a"), "5"));
    db->MultRegression();
    const TMultStatRec& s = m.ResponseVars[0]->FMultStatRec;
    EXPECT_EQ(s.n, 12);
    EXPECT_NEAR(static_cast<double>(s.Beta[1]), 2, 1e-12);
    EXPECT_NE(TRegComp::MVRegressionMemo(s).find("Regression Summary"), std::string::npos);
}

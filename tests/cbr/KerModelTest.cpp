/*
 * Tests the model's case selection, distance-weighted prediction, global regression, nominal
 * response expansion, bootstrap limits and leave-one-out cross-validation on small databases.
 * Expected values come from hand calculations in the comments, or from replaying the bootstrap
 * draws outside the model with the same seed and comparing results exactly. The bootstrap tests
 * depend on the global seed set just before each run and on the thread count, which one test
 * changes and resets at its end. The last test covers copying a model with Assign and the reset
 * that follows a data change.
 */
#include "cbr/KerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ModelFixture.h"
#include "cbr/KerBootstrap.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"

using namespace kerno;
using namespace kerno::testing;

namespace {
const double M = MissingFloat();

// y = 10x for x = 1 .. 4, so predictions can be checked by hand.
std::unique_ptr<TTestBase> LinearBase() {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}});
    db->AddRows({{"1", "10"}, {"2", "20"}, {"3", "30"}, {"4", "40"}});
    return db;
}
}  // namespace

TEST(ModelSelection, CasesNeedConditionalsAndSomeResponse) {
    auto db = MakeDatabase<TTestBase>(
        std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}, {"z", "Float"}});
    db->AddRows({
        {"1", "10", ""},  // a case
        {"", "20", "1"},  // no conditional value
        {"0", "30", ""},  // 0 has no logarithm
        {"4", "", ""},    // no response
        {"8", "", "2"},   // a case through its second response
    });
    TKernoModel& m = *db->Model();
    // Weight 1 and a logarithmic transform: x = 0 cannot be transformed, so that row drops out.
    m.AddConditionalVar(Cond(db->Var("x"), "2", 1, TrLogarithmic));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("z")));
    // Only rows 1 (x = 1, y = 10) and 5 (x = 8, z = 2) qualify. Rows 2 and 3 lack a usable x, and
    // row 4 has no response.
    m.SelectCases();
    ASSERT_EQ(m.SelectedCases.size(), 2u);
    const TConditionalVar& x = *m.ConditionalVars[0];
    EXPECT_EQ(x.FN, 2);
    EXPECT_DOUBLE_EQ(x.Mean(), std::log(8.0) / 2);
    // The transformed values are ln 1 = 0 and ln 8, which give this minimum, maximum and mean.
    EXPECT_DOUBLE_EQ(x.FMin, 0);
    EXPECT_DOUBLE_EQ(x.FMax, std::log(8.0));
    double y = 0;
    // The second case has y missing, so response 0 is unavailable while response 1 (z) yields 2.
    EXPECT_FALSE(m.GetResponse(*m.SelectedCases[1], 0, y));
    EXPECT_TRUE(m.GetResponse(*m.SelectedCases[1], 1, y));
    EXPECT_EQ(y, 2);
    // Selecting cases clears the changed-selection flag.
    EXPECT_FALSE(m.Changedselection());
}

TEST(ModelPrediction, WapOnTinyCaseBase) {
    auto db = LinearBase();
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "1"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.Wap();
    // Standardising is linear, so with the defaults (5..10, power -2) the
    // case at x gets the scaled distance 5 + 5 (x - 1) / 3.
    double sw = 0, swy = 0;
    for (int x = 1; x <= 4; ++x) {
        const double s = 5 + 5.0 * (x - 1) / 3, w = 1 / (s * s);
        sw += w;
        swy += w * 10 * x;
    }
    EXPECT_NEAR(m.ResponseVars[0]->FPrediction, swy / sw, 1e-9);
    EXPECT_EQ(m.ResponseVars[0]->FNCases, 4);
    EXPECT_EQ(m.FNSelectedCases, 4);
    EXPECT_TRUE(m.HasPrediction());
    // The sample SD of 1, 2, 3, 4 (n - 1 divisor) is sqrt(5/3), and the range is 3.
    EXPECT_NEAR(m.GetCriticalDissimil(), 3 / std::sqrt(5.0 / 3), 1e-12);  // (4 - 1) / SD
    EXPECT_EQ(m.GetMaxCasesCount(1), 2);

    m.CalcCorrelations();
    const double r = m.ResponseVars[0]->FCorrelation;
    EXPECT_TRUE(r >= -1 && r <= 1) << r;

    // A new target needs new distances, not a new selection.
    m.ConditionalVars[0]->FValue->SetAsString("4");
    // Clearing the flag makes Wap predict again. With target 4 the cases y = 40 and 30 weigh most,
    // pushing the prediction above 25.
    m.FHasPrediction = false;
    m.Wap();
    EXPECT_GT(m.ResponseVars[0]->FPrediction, 25);
}

TEST(ModelPrediction, RegressionPredictorsFitTransformedData) {
    auto db = LinearBase();
    TKernoModel& m = *db->Model();
    // With y = 52 at x = 5 the slope is 104/10 = 10.4, not 10: Sxy = 40.8 + 10.4 + 9.6 + 43.2
    // around means 3 and 30.4.
    db->AddRows({{"5", "52"}});
    m.AddConditionalVar(Cond(db->Var("x"), "6"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.PredictionMethod = GlobalRegression;
    m.Wap();
    const TResponseVar& y = *m.ResponseVars[0];
    const auto& st = y.FMultStatRec;
    EXPECT_EQ(st.n, 5);
    EXPECT_NEAR(double(st.Beta[1]), 10.4, 1e-9);
    EXPECT_NEAR(y.FPrediction, double(st.Beta[0]) + 6 * double(st.Beta[1]), 1e-9);

    // Refitting directly gives the same slope.
    m.MultRegression();
    EXPECT_NEAR(double(m.ResponseVars[0]->FMultStatRec.Beta[1]), 10.4, 1e-9);
}

TEST(ModelResponses, NominalResponseBecomesOneResponsePerCategory) {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"c", "String"}});
    db->AddRows({{"1", "red"}, {"2", "green"}, {"3", "red"}, {"4", "blue"}});
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "1"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("c")));
    // Three categories give three 0/1 responses, while the original nominal variable is kept as
    // one.
    ASSERT_EQ(m.ResponseVars.Count(), 3);
    EXPECT_EQ(m.FOriginalRespVars.Count(), 1);
    EXPECT_EQ(m.ResponseVars[0]->FVariable->DisplayName(), "c = blue");
    m.Wap();
    double sum = 0;
    for (auto* rv : m.ResponseVars) sum += rv->FPrediction;
    // The category predictions are weighted shares, so they sum to 1.
    EXPECT_NEAR(sum, 1, 1e-12);
    // Red holds x = 1 and 3, the two cases nearest target 1.
    EXPECT_GT(m.ResponseVars[2]->FPrediction, 0.5);  // red: the nearest cases
}

TEST(ModelBootstrap, RepeatableWithFixedSeed) {
    auto db = LinearBase();
    db->AddRows({{"5", "55"}, {"6", "58"}, {"7", "75"}, {"8", "79"}});
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "3"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    db->AdvancedOptions().NBootstrap = 200;
    // The draws depend on the global generator, so seeding here makes the limits repeatable.
    SetRandomSeed(42);
    m.WapWithBootstrap();
    const TResponseVar& y = *m.ResponseVars[0];
    const double lo = y.FMinCL, hi = y.FMaxCL, p = y.FPrediction;
    EXPECT_TRUE(m.HasBootstrapped());
    EXPECT_TRUE(m.HasPrediction());
    EXPECT_LT(lo, hi);
    EXPECT_LE(lo, p);
    EXPECT_GE(hi, p);
    // After the repetitions, all eight cases are counted as selected again.
    EXPECT_EQ(m.FNSelectedCases, 8);  // the ordinary selection is back

    // Forcing a new selection and reseeding must reproduce the limits and prediction exactly.
    m.SetChangedselection(true);
    SetRandomSeed(42);
    m.WapWithBootstrap();
    EXPECT_EQ(y.FMinCL, lo);
    EXPECT_EQ(y.FMaxCL, hi);
    EXPECT_EQ(y.FPrediction, p);
}

TEST(ModelBootstrap, EveryRepetitionAsFromItsWholeSampleSorted) {
    // Few distinct distances (many ties, and drawn cases come twice) and
    // missing responses: the repetitions must still give what sorting each
    // whole sample and predicting from it gives, to the bit.
    auto db = MakeDatabase<TTestBase>(
        std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}, {"z", "Float"}});
    // x cycles through 1..6, so distances tie heavily. z is missing on every fourth row.
    for (int i = 0; i < 150; ++i) {
        const std::string z = i % 4 == 0 ? "" : std::to_string(i % 11);
        db->AddRows({{std::to_string(1 + i % 6), std::to_string((i * 37) % 23), z}});
    }
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "3.2"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("z")));
    for (int nearest : {4, 30}) {
        m.NNearestPoints = nearest;
        m.SetChangedselection(true);
        db->AdvancedOptions().NBootstrap = 60;
        SetRandomSeed(9);
        m.WapWithBootstrap();

        const TCaseList cases = m.SelectedCases;
        const int sampleSize = static_cast<int>(std::nearbyint(m.FNSelectedCases * db->AdvancedOptions().BootFract));
        // Reseeding replays the same random sequence for the hand-made repetitions.
        SetRandomSeed(9);
        std::vector<std::vector<float>> want(2);
        for (int rep = 0; rep < 60; ++rep) {
            TCaseList sample;
            for (int i = 0; i < sampleSize; ++i) {
                int drawn;
                // Draws fall uniformly over the whole case list, and unselected cases are drawn
                // again.
                do drawn = RandomInt(static_cast<int>(cases.size()));
                while (!cases[static_cast<size_t>(drawn)]->FSelected);
                sample.push_back(cases[static_cast<size_t>(drawn)]);
            }
            SortCases(sample);
            const TDistanceScale scale(sample, m.MinDistance, m.MaxDistance);
            TWeightedMeans means;
            // NumberOfNearestCases sets how many cases the weighted means take before they close.
            means.Start(2, NumberOfNearestCases(sample, sampleSize, nearest));
            for (size_t i = 0; i < sample.size() && means.Open(); ++i) {
                const double usable[] = {UsableResponse(*sample[i], 0, TrNone), UsableResponse(*sample[i], 1, TrNone)};
                means.Add(CaseWeight(scale.Scale(sample[i]->FDistance), m.DistPower), usable);
            }
            for (int r = 0; r < 2; ++r) {
                const double p = means.Result(r, TrNone, false).Prediction;
                // Missing predictions add no value. Kept ones are converted with BootstrapValue,
                // as they are stored in FBootstrapAr.
                if (!IsMissingFloat(p)) want[static_cast<size_t>(r)].push_back(TResponseVar::BootstrapValue(p));
            }
        }
        for (int r = 0; r < 2; ++r) {
            std::vector<float>& w = want[static_cast<size_t>(r)];
            // Sorting matches the stored array, so the comparison is exact, to the bit.
            std::sort(w.begin(), w.end());
            EXPECT_EQ(m.ResponseVars[r]->FBootstrapAr, w) << "nearest " << nearest << ", response " << r;
        }
    }
}

TEST(ModelBootstrap, SameRepetitionsAndDrawsWithAnyNumberOfThreads) {
    // So many repetitions that their samples are drawn in three turns, each
    // predicted while it is drawn when threads are free: every repetition
    // and the generator afterwards must be as with one thread.
    auto db = MakeDatabase<TTestBase>(
        std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}, {"z", "Float"}});
    for (int i = 0; i < 3000; ++i) {
        const std::string z = i % 4 == 0 ? "" : std::to_string(i % 11);
        db->AddRows({{std::to_string(1 + i % 97), std::to_string((i * 37) % 23), z}});
    }
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "40.5"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("z")));
    m.Wap();
    const auto sampleSize = static_cast<std::size_t>(std::nearbyint(m.FNSelectedCases * db->AdvancedOptions().BootFract));
    // Worked: with S draws per sample, (2B/S + 1)*S exceeds 2B for integer division, so the draws
    // need three turns of at most B = DrawBudget.
    db->AdvancedOptions().NBootstrap = static_cast<std::uint32_t>(2 * TBootstrap::DrawBudget / sampleSize + 1);
    struct TRun {
        std::vector<float> Y, Z;
        double Next;
    };
    auto run = [&](int threads) {
        SetThreadCount(threads);
        SetRandomSeed(21);
        m.SetChangedselection(true);
        m.WapWithBootstrap();
        // The next uniform value shows that the generator ends in the same state after the run.
        return TRun{m.ResponseVars[0]->FBootstrapAr, m.ResponseVars[1]->FBootstrapAr, RandomUniform()};
    };
    const TRun one = run(1);
    EXPECT_EQ(one.Y.size(), db->AdvancedOptions().NBootstrap);
    for (int threads : {2, 5}) {
        const TRun many = run(threads);
        EXPECT_EQ(many.Y, one.Y) << threads;
        EXPECT_EQ(many.Z, one.Z) << threads;
        EXPECT_EQ(many.Next, one.Next) << threads;
    }
    // Resets the thread count so later tests do not run with five threads.
    SetThreadCount(0);
}

TEST(ModelCrossValidation, LeaveOneOutByHand) {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}});
    db->AddRows({{"1", "1"}, {"2", "2"}, {"4", "4"}});
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "3"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.StandMethod = NoStandardization;
    m.MinDistance = M;
    m.MaxDistance = M;
    m.DistPower = -1;
    const double gof = m.CrossValidation();
    // Left out 1: (2 + 4/3) / (1 + 1/3) = 2.5; left out 2: (1 + 2) / 1.5 = 2;
    // left out 4: (1/3 + 1) / (1/3 + 1/2) = 1.6.
    // The results come in the order of the cases at the start (by distance).
    const auto& po = m.ResponseVars[0]->FPredObs;
    ASSERT_EQ(po.size(), 3u);
    for (const auto& r : po) {
        const double want = r.Observed == 1 ? 2.5 : r.Observed == 2 ? 2 : 1.6;
        EXPECT_NEAR(r.Prediction, want, 1e-12) << r.Observed;
        // x = 4 sits on the third row, so its ID is 3; the others have ID equal to x.
        EXPECT_EQ(r.ID, r.Observed == 4 ? 3 : int(r.Observed));
    }
    // Worked from the three cases: mean 7/3 gives SST 16/9 + 1/9 + 25/9, and SSE is (2.5 - 1)^2 +
    // 0 + (1.6 - 4)^2.
    const double sst = 42.0 / 9, sse = 2.25 + 0 + 5.76;
    EXPECT_NEAR(gof, 1 - 2 * sse / (1 * sst), 1e-12);
    EXPECT_NEAR(m.FMeanAdjR2, gof, 1e-12);
    EXPECT_NEAR(m.FMinAdjR2, gof, 1e-12);
    // The user's target is back and the prediction is current again.
    EXPECT_EQ(m.ConditionalVars[0]->FValue->AsString(), "3");
    EXPECT_TRUE(m.HasPrediction());

    // An unknown goodness-of-fit method yields -9999.
    db->AdvancedOptions().GofMethod = static_cast<TGofMethod>(7);
    EXPECT_EQ(m.GoodnessOfFit(), -9999);
}

TEST(ModelCrossValidation, BinaryResponseCountsAndFraction) {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"b", "Boolean"}});
    db->AddRows({{"1", "0"}, {"2", "0"}, {"3", "0"}, {"4", "0"}, {"10", "1"}, {"11", "1"}, {"12", "1"}, {"13", "1"}});
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "5"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("b")));
    // The two groups (0s at 1..4, 1s at 10..13) lie far apart, so every left-out case is predicted
    // from its own group.
    m.NNearestPoints = 1;  // admits three neighbours: the rest of each group
    db->AdvancedOptions().GofMethod = gof_FractionCorrect;
    EXPECT_DOUBLE_EQ(m.CrossValidation(), 1);
    EXPECT_EQ(m.FNCorrect[0][0], 4);
    EXPECT_EQ(m.FNCorrect[1][1], 4);
    EXPECT_DOUBLE_EQ(m.ResponseVars[0]->FractionCorrect(), 1);
    // Each prediction is exactly 0 or 1 and right, so every log term is ln 1 = 0.
    EXPECT_NEAR(m.FLogLikelihood, 0, 1e-12);  // every prediction certain and right
}

TEST(ModelLifecycle, DataChangeResetsModelAndAssignCopies) {
    auto db = LinearBase();
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "2", 3));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("x"), loAnd, 2, 3));
    m.NNearestPoints = 7;

    // The copy shares the database. Assign copies settings and variables but leaves the selection
    // flagged as changed.
    TKernoModel copy(*db);
    copy.Assign(m);
    EXPECT_EQ(copy.NNearestPoints, 7);
    EXPECT_EQ(copy.ConditionalVars.Count(), 1);
    EXPECT_EQ(copy.FOriginalCondVars[0]->FWeight, 3);
    EXPECT_EQ(copy.ResponseVars.Count(), 1);
    EXPECT_TRUE(copy.Changedselection());
    // Each model's selection criteria get their own mean names.
    EXPECT_NE(copy.SelectionVars[0]->GetMeanName(), m.SelectionVars[0]->GetMeanName());

    // A data change clears the model's conditionals and flags a new selection.
    db->SetDataChanged(true);
    EXPECT_EQ(m.ConditionalVars.Count(), 0);
    EXPECT_TRUE(m.Changedselection());
}

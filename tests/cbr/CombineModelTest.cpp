/*
 * Tests a combined model that predicts through the sub-models it owns. TMeanCombine merges
 * sub-model predictions by a plain mean and counts each merge. TSpyBase records every model the
 * database is told to make current. TwoSubModels builds the shared two-model fixture. The tests
 * cover a combined model with no sub-models, prediction, reselection, the settings file round
 * trip, the order in which cross-validation makes models current, and bootstrap draws across
 * sub-models.
 */
#include "cbr/CombineModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "SettingsFixture.h"
#include "core/KerRandom.h"

using namespace kerno;
using namespace kerno::testing;

namespace {
// The mean of the sub-models' predictions of the same response.
class TMeanCombine : public TCombineModel {
public:
    using TCombineModel::TCombineModel;
    // Incremented on each CombineResults call, so tests can count merges, such as 42 for 40
    // bootstrap draws plus a plain prediction before and after.
    int Combined = 0;

    // For each response r, averages the sub-models' predictions and sums their case counts. For
    // example, A predicting 3 from 10 cases and B predicting 5 from 4 cases give 4 from 14 cases.
    void CombineResults() override {
        ++Combined;
        for (int r = 0; r < ResponseVars.Count(); ++r) {
            double sum = 0;
            int n = 0, cases = 0;
            for (int s = 0; s < ModelCount(); ++s) {
                const TKernoModel* m = Models(s);
                // A sub-model with fewer responses than r + 1, or with a missing prediction for r,
                // adds to neither the sum nor n.
                if (r >= m->ResponseVars.Count() || IsMissingFloat(m->ResponseVars[r]->FPrediction)) continue;
                sum += m->ResponseVars[r]->FPrediction;
                cases += m->ResponseVars[r]->FNCases;
                ++n;
            }
            // If no sub-model contributes, n is 0 and the prediction is missing rather than a
            // division by zero; the case count is then 0.
            ResponseVars[r]->FPrediction = n > 0 ? sum / n : MissingFloat();
            ResponseVars[r]->FNCases = cases;
        }
    }
};

// Remembers which models were made current.
class TSpyBase : public TSettingsBase {
public:
    using TSettingsBase::TSettingsBase;
    // Holds every model passed, in call order, including nullptr.
    std::vector<TKernoModel*> MadeCurrent;
    void SetCurrentModel(TKernoModel* aModel) override {
        MadeCurrent.push_back(aModel);
        // Forwarding to the base is what actually changes the database's current model, which the
        // cross-validation test then checks through db->Model().
        TSettingsBase::SetCurrentModel(aModel);
    }
};

// Builds "Mixture" with 9 nearest points and response y, over two sub-models that own nothing once
// moved into it. A uses Chebychev on x. B conditions on z and adds a relative selection on x
// centred at 6, so B is expected to select fewer cases than A.
std::unique_ptr<TMeanCombine> TwoSubModels(TTestBase& db) {
    auto c = std::make_unique<TMeanCombine>(db);
    c->SetTitle("Mixture");
    c->NNearestPoints = 9;
    c->AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    auto a = std::make_unique<TKernoModel>(db);
    a->SetTitle("A");
    a->DissimilMethod = Chebychev;
    a->AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    a->AddConditionalVar(Cond(db.Var("x"), "4", 2));
    auto b = std::make_unique<TKernoModel>(db);
    b->SetTitle("B");
    b->AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    b->AddConditionalVar(Cond(db.Var("z"), "7", 0.5));
    b->AddSelectionVar(TSelectionVar::CreateRelative(db.Var("x"), loAnd, 6, 2));
    c->AddModel(std::move(a));
    c->AddModel(std::move(b));
    return c;
}
}  // namespace

// A combined model without sub-models still merges once on Wap. It reports critical dissimilarity
// -1 and 0 cases, returns 0 from cross-validation with zeroed adjusted R² figures, and does not
// bootstrap.
TEST(CombineModel, WithoutSubModels) {
    auto db = SettingsBase();
    TMeanCombine c(*db);
    c.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    c.Wap();
    EXPECT_EQ(c.Combined, 1);
    EXPECT_EQ(c.GetCriticalDissimil(), -1);
    EXPECT_EQ(c.GetMaxCasesCount(-1), 0);
    // Set to a non-zero value first, so the zero afterwards shows CrossValidation wrote it.
    c.FMeanAdjR2 = 0.5;
    EXPECT_EQ(c.CrossValidation(), 0);
    EXPECT_EQ(c.FMeanAdjR2, 0);
    EXPECT_EQ(c.FMinAdjR2, 0);
    c.WapWithBootstrap();
    EXPECT_FALSE(c.HasBootstrapped());
}

TEST(CombineModel, PredictsThroughItsSubModels) {
    auto db = SettingsBase();
    auto c = TwoSubModels(*db);
    c->Wap();
    TKernoModel& a = *c->Models(0);
    TKernoModel& b = *c->Models(1);
    ASSERT_TRUE(a.HasPrediction() && b.HasPrediction());
    EXPECT_DOUBLE_EQ(c->ResponseVars[0]->FPrediction,
                     (a.ResponseVars[0]->FPrediction + b.ResponseVars[0]->FPrediction) / 2);
    // With -1, the combined count is the smallest sub-model count taken at each sub-model's own
    // critical dissimilarity. With 1e9, every selected case counts, so it is the smallest selected
    // total.
    EXPECT_EQ(c->GetMaxCasesCount(-1), std::min(a.GetMaxCasesCount(a.GetCriticalDissimil()),
                                                b.GetMaxCasesCount(b.GetCriticalDissimil())));
    EXPECT_EQ(c->GetMaxCasesCount(1e9), std::min(a.FNSelectedCases, b.FNSelectedCases));
    EXPECT_LT(b.FNSelectedCases, a.FNSelectedCases);

    // A change of data marks the combined model; its sub-models select again.
    c->SetChangedselection(true);
    // Moves the centre of B's relative interval on x from 6 to 12, so a different set of cases
    // passes.
    b.SelectionVars[0]->FMeanValue = 12;
    b.FOriginalSelVars[0]->FMeanValue = 12;
    const int before = b.FNSelectedCases;
    // The selection was marked changed, so this Wap makes the sub-models select again.
    c->Wap();
    EXPECT_NE(b.FNSelectedCases, before);
}

TEST(CombineModel, SettingsFileRoundTrip) {
    auto db = SettingsBase();
    auto c = TwoSubModels(*db);
    c->Wap();
    const TPredictionSnapshot before = Snapshot(*c);
    const std::string text = SavedText(*c);
    // rfind with start position 0 is a starts-with test: the header and title lines, each ending
    // in CRLF.
    EXPECT_EQ(text.rfind("*** combinemodel ***\r\ntitl,Mixture\r\n", 0), 0u);

    TMeanCombine d(*db);
    ReadText(d, text);
    ASSERT_EQ(d.ModelCount(), 2);
    EXPECT_EQ(d.Title(), "Mixture");
    EXPECT_EQ(d.NNearestPoints, 9);
    EXPECT_EQ(d.Models(0)->Title(), "A");
    EXPECT_EQ(d.Models(0)->DissimilMethod, Chebychev);
    EXPECT_EQ(d.Models(1)->SelectionVars.Count(), 1);
    // A freshly read model has no prediction until Wap, after which both the snapshot and the
    // saved text must match exactly.
    EXPECT_FALSE(d.HasPrediction());
    d.Wap();
    EXPECT_EQ(Snapshot(d), before);
    EXPECT_EQ(SavedText(d), text);

    // Without its first line nothing is read.
    ReadText(d, text.substr(text.find("\r\n") + 2));
    EXPECT_EQ(d.ModelCount(), 0);
    EXPECT_EQ(d.ResponseVars.Count(), 0);

    // A last block without its end is dropped; an error names the line in the
    // whole file and keeps the blocks before it.
    const std::string unclosed = text.substr(0, text.rfind("*** end ***"));
    ReadText(d, unclosed);
    EXPECT_EQ(d.ModelCount(), 1);
    std::string broken = text;
    // Inserts the line "nboo,-5" just before the last end marker; reading it must throw.
    broken.insert(text.rfind("*** end ***"), "nboo,-5\r\n");
    // The 1-based line number of the inserted line is the number of newlines before it plus one.
    const size_t line = static_cast<size_t>(std::count(broken.begin(), broken.begin() + broken.find("nboo,-5"), '\n')) + 1;
    try {
        ReadText(d, broken);
        ADD_FAILURE() << "no error";
    } catch (const EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(line) + ":"), std::string::npos) << e.what();
    }
    // The failed read still keeps the one block before the bad line.
    EXPECT_EQ(d.ModelCount(), 1);
}

TEST(CombineModel, CrossValidationMakesEachSubModelCurrent) {
    auto db = SettingsBase<TSpyBase>();
    auto c = TwoSubModels(*db);
    // c is made current and the record cleared, so only calls made by Wap and CrossValidation are
    // recorded.
    db->SetCurrentModel(c.get());
    db->MadeCurrent.clear();
    c->Wap();
    c->CrossValidation();
    TKernoModel* a = c->Models(0);
    TKernoModel* b = c->Models(1);
    // Each sub-model is made current in turn, then the combined model is made current again.
    EXPECT_EQ(db->MadeCurrent, (std::vector<TKernoModel*>{a, b, c.get()}));
    EXPECT_EQ(db->Model(), c.get());
    // The combined model takes the mean of the mean adjusted R², the minimum of the minima, and
    // the sum of the log-likelihoods.
    EXPECT_DOUBLE_EQ(c->FMeanAdjR2, (a->FMeanAdjR2 + b->FMeanAdjR2) / 2);
    EXPECT_EQ(c->FMinAdjR2, std::min(a->FMinAdjR2, b->FMinAdjR2));
    EXPECT_DOUBLE_EQ(c->FLogLikelihood, a->FLogLikelihood + b->FLogLikelihood);
    // Freed while current, it hands the database its own model back.
    db->MadeCurrent.clear();
    // Destroying c while it is current produces exactly one SetCurrentModel(nullptr), after which
    // the database still has a non-null model.
    c.reset();
    EXPECT_EQ(db->MadeCurrent, std::vector<TKernoModel*>{nullptr});
    EXPECT_NE(db->Model(), nullptr);
}

TEST(CombineModel, BootstrapAcrossSubModels) {
    auto db = SettingsBase();
    auto c = TwoSubModels(*db);
    // A sub-model left without cases must not stall the draws.
    auto none = std::make_unique<TKernoModel>(*db);
    none->AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    none->AddConditionalVar(Cond(db->Var("x"), "4"));
    // A minimum of 1000 on x gives this third sub-model a criterion meant to leave it without
    // cases.
    auto crit = std::make_unique<TSelectionVar>(db->Var("x"), loAnd);
    crit->FMin = 1000;
    none->AddSelectionVar(std::move(crit));
    c->AddModel(std::move(none));
    c->Opt().NBootstrap = 40;
    c->Wap();
    const TPredictionSnapshot plain = Snapshot(*c);
    std::vector<size_t> sizes;
    // Records each sub-model's selected-case count, so the bootstrap can be shown to leave the
    // selections as they were.
    for (int s = 0; s < c->ModelCount(); ++s) sizes.push_back(c->Models(s)->SelectedCases.size());
    // Reset, so the count below covers only the bootstrap run.
    c->Combined = 0;
    // A fixed seed makes the draws, and so the confidence limits, repeatable.
    SetRandomSeed(11);
    c->WapWithBootstrap();
    EXPECT_TRUE(c->HasBootstrapped());
    EXPECT_EQ(c->Combined, 42);  // the plain prediction before and after
    EXPECT_EQ(Snapshot(*c), plain);
    const TResponseVar& rv = *c->ResponseVars[0];
    EXPECT_EQ(rv.FBootstrapAr.size(), 40u);
    EXPECT_LE(rv.FMinCL, rv.FMaxCL);
    // The strict inequality shows the 40 draws actually differ.
    EXPECT_LT(rv.FMinCL, rv.FMaxCL);
    for (int s = 0; s < c->ModelCount(); ++s) EXPECT_EQ(c->Models(s)->SelectedCases.size(), sizes[static_cast<size_t>(s)]);
    c->WapWithBootstrap();
    // A second call finds the model already bootstrapped and does not merge again.
    EXPECT_EQ(c->Combined, 42);  // already bootstrapped
}

/*
 * Tests that combine sub-models, one per mode of action, into a single mixture model of the
 * aquatic case base, and tests that write and read model settings files for mixture and
 * single-substance models. Before each test the ModelFiles fixture loads the bundled case base
 * into a new database. It builds mixture choices from the first matching case records. It runs
 * bootstrap predictions from a fixed seed, so a prediction made before saving can be compared
 * value by value with one made after reading back. Each test has its own temporary settings file,
 * which is removed at teardown. Reopen acts as a program restart, so whatever matches after it was
 * read from the file.
 */
#include "domain/AquCombine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cbr/KerModel.h"
#include "cbr/KerSettings.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "platform/Platform.h"

using namespace aquarix;

namespace {

// One response variable's prediction, confidence limits and case count, copied by value out of a
// model so they can still be compared after the model is rebuilt or the database reopened.
struct TResult {
    std::string name;
    double P, MinCL, MaxCL;
    int NCases;
};

// Models of the bundled case base, and their way through settings files.
class ModelFiles : public ::testing::Test {
protected:
    // Declared before db, so it is constructed before the database and destroyed after it, because
    // members are destroyed in reverse order of declaration.
    kerno::TScopedHeadless ui;
    // Built from the AQUARIX_TEST_DATA compile definition, going two directories up and into data.
    const std::string casebase = std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat";
    // One file per test: tests may run in parallel.
    const std::string file = ::testing::TempDir() + "/aquarix_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".ker";
    // Owned by the fixture and replaced on every Reopen, so a pointer into an earlier database
    // must not be used after Reopen.
    std::unique_ptr<TAquarix> db;

    void SetUp() override { Reopen(); }
    // Runs even when the test failed. std::remove on a file that was never written only returns
    // nonzero.
    void TearDown() override { std::remove(file.c_str()); }

    // A fresh database with the case base, as at program start.
    void Reopen() {
        // The old database is released before the new one is made, so two never exist at once.
        db.reset();
        db = kerno::MakeDatabase<TAquarix>();
        db->ReadData(casebase, 1);
        // A fatal failure here returns only from Reopen. Called from SetUp, it stops gtest from
        // running the test body. Called in the middle of a test, the caller goes on.
        ASSERT_TRUE(db->FindVars());
    }
    // The first substance of the mode of action (and its fields for the table).
    TMixtureSubstance Substance(const std::string& mode, double tu, int skip = 0) {
        for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
            // skip counts matching records still to pass over. The post-decrement runs only after
            // the mode matches, so with skip = 1 the first match is passed over (skip becomes 0)
            // and the second is returned.
            if (Text(record->ID(), db->VarModeofAction()) != mode || skip-- > 0) continue;
            TMixtureSubstance s;
            s.FullName = Text(record->ID(), db->VarFullName());
            s.ToxicUnits = tu;
            s.ToxicUnitsText = kerno::FormatGeneral(5, tu);
            s.CAS = Text(record->ID(), db->VarCas());
            s.TypeSub = Text(record->ID(), db->VarTypeSub());
            s.ModeOfAction = mode;
            s.Concentration = "1.5";
            return s;
        }
        // Reached only when no record has this mode. The empty substance lets the calling test go
        // on and fail on its own checks.
        ADD_FAILURE() << "no substance of " << mode;
        return {};
    }
    std::string Text(std::int32_t id, kerno::TVariable* v) {
        std::string s;
        // Reads the record's value of the variable as text, which is compared with mode and type
        // names.
        db->CaseVars1()->GetAsString(id, v, s, false);
        return s;
    }
    TMixtureChoice Mixture() {
        TMixtureChoice c;
        // Two AChE inhibition substances (0.3 and 0.5 toxic units, the second picked via skip) and
        // one sodium channel modulator (2). The mixture therefore spans two modes, 0.3 + 0.5 = 0.8
        // and 2, with a total of 2.8, as the titles checked below expect.
        c.Substances = {Substance("AChE inhibition", 0.3), Substance("Sodium channel modulation", 2),
                        Substance("AChE inhibition", 0.5, 1)};
        c.TypeSub = "Insecticide";
        c.SelectModeOfAction = true;
        c.WeightToxicUnits = true;
        c.NEffectClasses = 5;
        return c;
    }
    static std::vector<TResult> Results(const kerno::TKernoModel& m) {
        std::vector<TResult> r;
        for (const auto* v : m.ResponseVars)
            r.push_back({v->Variable()->DisplayName(), v->FPrediction, v->FMinCL, v->FMaxCL, v->FNCases});
        return r;
    }
    // EXPECT_DOUBLE_EQ allows only a few ulps, so the model read back must reproduce the
    // predictions, not just come close to them.
    static void ExpectSame(const std::vector<TResult>& a, const std::vector<TResult>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].name);
            EXPECT_EQ(a[i].name, b[i].name);
            EXPECT_DOUBLE_EQ(a[i].P, b[i].P);
            EXPECT_DOUBLE_EQ(a[i].MinCL, b[i].MinCL);
            EXPECT_DOUBLE_EQ(a[i].MaxCL, b[i].MaxCL);
            EXPECT_EQ(a[i].NCases, b[i].NCases);
        }
    }
    // Prediction with bootstrap from a fixed seed, so that two runs compare.
    std::vector<TResult> Predict() {
        db->AdvancedOptions().NBootstrap = 40;
        // The seed is set immediately before the bootstrap so that both runs draw the same
        // resamples.
        kerno::SetRandomSeed(17);
        db->Model()->WapWithBootstrap();
        return Results(*db->Model());
    }
};

TEST_F(ModelFiles, MixtureGetsOneSubModelPerModeOfAction) {
    TAquCombineModel& mix = *db->MultiModel();
    mix.BuildMixtureModel(Mixture());
    EXPECT_TRUE(db->isMultiple());
    EXPECT_EQ(db->Model(), &mix);
    EXPECT_FALSE(db->CanHaveGradient());
    EXPECT_EQ(db->NClasses(), 5);
    // The two AChE substances share one sub-model, so three substances give two sub-models.
    ASSERT_EQ(mix.ModelCount(), 2);
    EXPECT_EQ(mix.Models(0)->Title(), "MOA = AChE inhibition; TU = 0.8");
    EXPECT_EQ(mix.Models(1)->Title(), "MOA = Sodium channel modulation; TU = 2");
    EXPECT_EQ(mix.Title(), "Combined effect of all substances; total Peak ToxUnit = 2.8");
    ASSERT_EQ(mix.Lines().size(), 3u);
    EXPECT_EQ(mix.Lines()[1], MixtureLine(Mixture().Substances[1]));
    // Five effect classes for each insect group.
    ASSERT_EQ(mix.ResponseVars.Count(), 5 * NInsectGroups);

    // Without a bootstrap, the combined prediction must equal CombineClassPredictions applied to
    // the sub-models' class predictions, which are recomputed here group by group.
    mix.Wap();
    for (int g = 0; g < NInsectGroups; ++g) {
        std::vector<std::vector<TClassPrediction>> classes(2);
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 5; ++k) {
                // Responses are laid out group after group, five classes each, so class k of group
                // g sits at 5*g + k. For example, group 1 class 2 is at index 7.
                const auto* r = mix.Models(s)->ResponseVars[5 * g + k];
                classes[static_cast<std::size_t>(s)].push_back({r->FPrediction, r->FNCases});
            }
        const auto expected = CombineClassPredictions(classes);
        for (int k = 0; k < 5; ++k) {
            EXPECT_DOUBLE_EQ(mix.ResponseVars[5 * g + k]->FPrediction, expected[static_cast<std::size_t>(k)].P);
            EXPECT_EQ(mix.ResponseVars[5 * g + k]->FNCases, expected[static_cast<std::size_t>(k)].NCases);
        }
    }
    // Bootstrap limits must be ordered probabilities. The 1e-9 allows for rounding just above 1.
    const auto withBootstrap = Predict();
    for (const auto& r : withBootstrap) {
        EXPECT_LE(0, r.MinCL) << r.name;
        EXPECT_LE(r.MinCL, r.MaxCL) << r.name;
        EXPECT_LE(r.MaxCL, 1 + 1e-9) << r.name;
    }

    // Two substances of one mode add up into a single sub-model.
    TMixtureChoice same = Mixture();
    // Dropping the sodium substance leaves the two AChE substances. They must fold into one
    // sub-model whose single conditional value is their summed toxic units, 0.3 + 0.5 = 0.8.
    same.Substances.erase(same.Substances.begin() + 1);
    mix.BuildMixtureModel(same);
    ASSERT_EQ(mix.ModelCount(), 1);
    EXPECT_EQ(mix.Models(0)->Title(), "MOA = AChE inhibition; TU = 0.8");
    ASSERT_EQ(mix.Models(0)->ConditionalVars.Count(), 1);
    EXPECT_EQ(mix.Models(0)->ConditionalVars[0]->Value()->AsStringNoProt(), "0.8");

    // A single-substance model takes over again.
    TSubstanceChoice single;
    single.SubstanceID = db->CaseVars1()->UniqueRecIDs().At(0)->ID();
    single.ToxicUnits = 1;
    single.Weight[wh_Toxic_unit] = true;
    BuildModel(*db, single);
    EXPECT_FALSE(db->isMultiple());
    EXPECT_NE(db->Model(), &mix);
}

TEST_F(ModelFiles, BadMixturesAreRefused) {
    // A single-substance model is made current first, so the test can check that each refused
    // mixture build leaves it in place.
    BuildModel(*db, [&] {
        TSubstanceChoice c;
        c.SubstanceID = db->CaseVars1()->UniqueRecIDs().At(0)->ID();
        c.ToxicUnits = 1;
        c.Weight[wh_Toxic_unit] = true;
        return c;
    }());
    TMixtureChoice empty = Mixture();
    empty.Substances.clear();
    TMixtureChoice missing = Mixture();
    missing.Substances[2].ToxicUnits = kerno::MissingFloat();
    TMixtureChoice negative = Mixture();
    negative.Substances[0].ToxicUnits = -1;
    // An empty list, a missing toxic unit and a negative toxic unit must each be refused with
    // EKernoError.
    for (const auto* c : {&empty, &missing, &negative})
        EXPECT_THROW(db->MultiModel()->BuildMixtureModel(*c), kerno::EKernoError);
    // The error message must contain the full name of the substance whose toxic units are missing.
    try {
        db->MultiModel()->BuildMixtureModel(missing);
    } catch (const kerno::EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.Substances[2].FullName), std::string::npos);
    }
    // The single-substance model stays current and whole.
    EXPECT_FALSE(db->isMultiple());
    EXPECT_EQ(db->Model()->ConditionalVars.Count(), 1);

    // A substance line that would not read back keeps the old file.
    db->MultiModel()->BuildMixtureModel(Mixture());
    kerno::SaveModelFile(*db->Model(), file, true);
    TMixtureChoice braces = Mixture();
    braces.Substances[0].FullName = "Odd {name}";
    db->MultiModel()->BuildMixtureModel(braces);
    EXPECT_THROW(kerno::SaveModelFile(*db->Model(), file, true), kerno::EKernoError);
    EXPECT_TRUE(IsMultipleFile(file));
    // After reading back, the first line belongs to the earlier mixture, not to "Odd {name}".
    db->ReadModelFile(file, false);
    EXPECT_EQ(db->MultiModel()->Lines()[0], MixtureLine(Mixture().Substances[0]));
}

TEST_F(ModelFiles, MixtureRoundTrip) {
    TWeights w = db->DefaultSettings();
    // Non-default settings, so the test can see that the file restores them: Reopen resets fTu to
    // 10, and reading the file brings back 3.
    w.ToxUnit = {4, kerno::TrLogPlus};
    w.fTu = 3;
    db->SetDefaultSettings(w);
    TMixtureChoice choice = Mixture();
    choice.SelectNearbyToxicUnits = true;
    choice.SelectHydrology = true;
    choice.Hydrology = "Lentic";
    choice.ToxicUnitKind = tu_TWA7;
    db->MultiModel()->BuildMixtureModel(choice);
    EXPECT_EQ(db->Model()->Title(), "Combined effect of all substances; total TWA7 ToxUnit = 2.8");
    // Creating the sub-models left the chosen defaults alone.
    EXPECT_EQ(db->MultiModel()->Models(1)->ConditionalVars[0]->FWeight, 4);
    EXPECT_EQ(db->MultiModel()->Models(1)->SelectionVars[0]->FRelRange, 3);
    // The prediction, lines and title taken before saving are the reference for the comparison
    // after the reopen.
    const auto before = Predict();
    const std::vector<std::string> lines = db->MultiModel()->Lines();
    const std::string title = db->Model()->Title();
    kerno::SaveModelFile(*db->Model(), file, true);
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // rfind with start 0 can match only at position 0, so the file must begin with this
        // header. Lines end in CR LF.
        EXPECT_EQ(text.str().rfind("*** combinemodel ***\r\n", 0), 0u);
        // After the end marker, each substance line follows under the linl key, in the model's
        // order.
        EXPECT_NE(text.str().find("*** end ***\r\nlinl," + lines[0] + "\r\nlinl," + lines[1] +
                                  "\r\nlinl," + lines[2] + "\r\n"),
                  std::string::npos);
    }

    // Reopen drops every setting, so anything that matches afterwards came from the file.
    Reopen();
    EXPECT_FALSE(db->isMultiple());
    EXPECT_EQ(db->DefaultSettings().fTu, 10);
    db->ReadModelFile(file, false);
    EXPECT_TRUE(db->isMultiple());
    EXPECT_EQ(db->Model(), db->MultiModel());
    EXPECT_EQ(db->MultiModel()->Lines(), lines);
    EXPECT_EQ(db->Model()->Title(), title);
    ASSERT_EQ(db->MultiModel()->ModelCount(), 2);
    EXPECT_EQ(db->MultiModel()->Models(0)->Title(), "MOA = AChE inhibition; TU = 0.8");
    EXPECT_EQ(db->MultiModel()->Models(1)->ConditionalVars[0]->Variable()->Name(), "TWA7 ToxUnit");
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Weight, 4);
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Transformation, kerno::TrLogPlus);
    EXPECT_EQ(db->DefaultSettings().fTu, 3);
    ExpectSame(Predict(), before);
}

TEST_F(ModelFiles, SingleSubstanceRoundTrip) {
    TSubstanceChoice c;
    for (const auto* record : db->CaseVars1()->UniqueRecIDs())
        if (Text(record->ID(), db->VarTypeSub()) == "Herbicide") {
            c.SubstanceID = record->ID();
            break;
        }
    c.ToxicUnits = 0.7;
    c.ConcentrationText = "12";
    c.Weight[wh_Toxic_unit] = true;
    c.Weight[wh_Substance] = true;
    c.Weight[wh_Molecule_group] = true;
    c.Weight[wh_Hydrology] = true;
    c.Hydrology = "Lotic";
    c.Select[sel_Mode_of_action] = true;
    c.Select[sel_Nearby_toxic_unit] = true;
    c.NEffectClasses = 5;
    TWeights w = db->DefaultSettings();
    w.CAS = {3.5, kerno::TrNone};
    db->SetDefaultSettings(w);
    // A mixture was current before: the single-substance model takes over.
    db->MultiModel()->BuildMixtureModel(Mixture());
    BuildModel(*db, c);
    const auto before = Predict();
    const std::string cas = db->CurrentCAS;
    kerno::SaveModelFile(*db->Model(), file, true);
    // A single-substance file must not be recognised as a mixture file.
    EXPECT_FALSE(IsMultipleFile(file));

    Reopen();
    // A mixture is current again before reading, so reading the file must switch back to the
    // single-substance model.
    db->MultiModel()->BuildMixtureModel(Mixture());
    db->ReadModelFile(file, false);
    EXPECT_FALSE(db->isMultiple());
    EXPECT_EQ(db->CurrentCAS, cas);
    EXPECT_EQ(db->DefaultSettings().CAS.Weight, 3.5);
    EXPECT_TRUE(db->Model()->HasPrediction());
    // ShowModelSettings recovers the choice from the loaded model. Weights, selections, hydrology
    // and class count must come back as they were set.
    const TSubstanceChoice back = ShowModelSettings(*db);
    EXPECT_EQ(back.SubstanceID, c.SubstanceID);
    EXPECT_EQ(back.Weight, c.Weight);
    EXPECT_EQ(back.Select, c.Select);
    EXPECT_EQ(back.Hydrology, "Lotic");
    EXPECT_EQ(back.NEffectClasses, 5);
    ExpectSame(Predict(), before);

    // A file that does not exist changes nothing.
    db->ReadModelFile(file + ".missing", false);
    EXPECT_FALSE(db->isMultiple());
    // Still four conditional variables, one for each weight set above, so the failed read left the
    // model untouched.
    EXPECT_EQ(db->Model()->ConditionalVars.Count(), 4);
}

TEST_F(ModelFiles, DefaultButtonRestoresFeatureSettings) {
    TWeights w = db->DefaultSettings();
    w.Koc = {7, kerno::TrSquareRoot};
    db->SetDefaultSettings(w);
    // Creating another model must not reset the chosen defaults.
    kerno::TKernoModel extra(*db);
    EXPECT_EQ(db->DefaultSettings().Koc.Weight, 7);
    db->AdvancedOptions().GofMethod = kerno::gof_FractionCorrect;
    // SetModelDefaults restores the feature weight (7 back to 1) as well as the goodness-of-fit
    // method.
    db->SetModelDefaults(db->Model());
    EXPECT_EQ(db->DefaultSettings().Koc.Weight, 1);
    EXPECT_EQ(db->AdvancedOptions().GofMethod, kerno::gof_LogLikelihood);
}

}  // namespace

// "Combined" chosen for insecticides alone comes back as chosen; a file
// written before the type was saved reads as it always did.
TEST_F(ModelFiles, MixtureFileKeepsTheChosenType) {
    // Both a combined type and a single type must read back exactly as chosen.
    for (const char* type : {"Combined", "Insecticide"}) {
        SCOPED_TRACE(type);
        TMixtureChoice choice = Mixture();
        choice.TypeSub = type;
        db->MultiModel()->BuildMixtureModel(choice);
        kerno::SaveModelFile(*db->Model(), file, true);
        Reopen();
        db->ReadModelFile(file, false);
        EXPECT_EQ(db->MultiModel()->TypeSub(), type);
    }
    // At this point the file holds the last save, the Insecticide one.
    std::string text;
    {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    // The search includes the CR LF before the key. Erasing from key + 2 keeps that CR LF, so the
    // lines on both sides stay intact.
    const auto key = text.find("\r\nmixt,Insecticide\r\n");
    ASSERT_NE(key, std::string::npos);
    text.erase(key + 2, std::string("mixt,Insecticide\r\n").size());
    // The older programs wrote no check lines either.
    text.erase(text.find("kver,2\r\n"), std::string("kver,2\r\n").size());
    // erase with a single position drops everything from the last check line to the end of the
    // text.
    text.erase(text.rfind("kchk,"));
    // Binary mode writes the CR LF pairs unchanged.
    std::ofstream(file, std::ios::binary) << text;
    Reopen();
    db->ReadModelFile(file, false);
    // Without a type line the type reads as empty, and all three substance lines still load.
    EXPECT_EQ(db->MultiModel()->TypeSub(), "");
    EXPECT_EQ(db->MultiModel()->Lines().size(), 3u);
}

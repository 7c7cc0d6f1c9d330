/*
 * Tests building substance models from a TSubstanceChoice against the bundled case base. Covered
 * are the conditional, response and selection variables, class colours, titles, predictions, range
 * warnings, and cross-validation that must match bit for bit across thread counts. Also covered
 * are settings coming back through ShowModelSettings and settings files, learned defaults,
 * recognition of multiple-substance files and the combination of mode-of-action group models. The
 * SubstanceModel fixture adds helpers. SubstanceText reads one field of a substance as text,
 * Choice builds a choice weighing toxic units and mode of action for a substance of a type, and
 * Prediction finds a response's prediction by its display name.
 */
#include "domain/AquModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "cbr/KerSettings.h"
#include "core/KerParallel.h"
#include "core/KerTable.h"
#include "core/ScopeGuard.h"
#include "domain/AquBase.h"
#include "domain/AquMixture.h"
#include "platform/Platform.h"

#include "AquBundledCases.h"

using namespace aquarix;

namespace {

class SubstanceModel : public test::BundledCaseBase {
protected:
    std::string SubstanceText(std::int32_t id, kerno::TVariable* v) {
        std::string s;
        // Reads variable v of substance record id from CaseVars1 as text.
        db->CaseVars1()->GetAsString(id, v, s, false);
        return s;
    }
    TSubstanceChoice Choice(const std::string& type, double tu) {
        TSubstanceChoice c;
        c.SubstanceID = SubstanceOfType(type);
        c.ToxicUnits = tu;
        // This text appears in model titles, as in " = 2.5 ...".
        c.ConcentrationText = "2.5";
        c.Weight[wh_Toxic_unit] = true;
        c.Weight[wh_Mode_of_action] = true;
        return c;
    }
    double Prediction(const std::string& displayName) {
        for (const auto* r : db->Model()->ResponseVars)
            if (r->Variable()->DisplayName() == displayName) return r->FPrediction;
        // Records the failure but returns 0, so the rest of the test still runs.
        ADD_FAILURE() << "no response " << displayName;
        return 0;
    }
};

TEST_F(SubstanceModel, InsecticideModelWithDefaults) {
    const TSubstanceChoice c = Choice("Insecticide", 1);
    BuildModel(*db, c);
    const kerno::TKernoModel& m = *db->Model();
    // The defaults give two conditional variables: peak toxic units with weight 9 and logarithmic
    // transformation, then the mode of action set to the chosen substance's own mode.
    ASSERT_EQ(m.FOriginalCondVars.Count(), 2);
    EXPECT_EQ(m.FOriginalCondVars[0]->Variable()->Name(), "Peak ToxUnit");
    EXPECT_EQ(m.FOriginalCondVars[0]->FWeight, 9);
    EXPECT_EQ(m.FOriginalCondVars[0]->FTransformation, kerno::TrLogarithmic);
    EXPECT_EQ(m.FOriginalCondVars[1]->Variable()->Name(), "Mode of action");
    EXPECT_EQ(m.FOriginalCondVars[1]->Value()->AsStringNoProt(),
              SubstanceText(c.SubstanceID, db->VarModeofAction()));
    // One response per insect group; with 3 classes, class 2 is coloured 255, 0, 0.
    ASSERT_EQ(m.FOriginalRespVars.Count(), NInsectGroups);
    EXPECT_EQ(m.FOriginalRespVars[3]->Variable()->Name(), "(Is) Insects");
    EXPECT_EQ(m.SelectionVars.Count(), 0);
    EXPECT_EQ(db->NClasses(), 3);
    EXPECT_EQ(db->GetColorOfClass(2), (TClassColor{255, 0, 0}));
    EXPECT_TRUE(db->CanHaveGradient());
    EXPECT_EQ(db->CurrentCAS, SubstanceText(c.SubstanceID, db->VarCas()));
    // The title joins the substance's full name, its concentration text, the toxic-unit kind and
    // the toxic units.
    EXPECT_EQ(m.Title(), SubstanceText(c.SubstanceID, db->VarFullName()) +
                             " = 2.5 \xC2\xB5g/l - Peak ToxUnit = 1");
    EXPECT_EQ(db->AdvancedOptions().GofMethod, kerno::gof_LogLikelihood);

    db->Model()->Wap();
    // For each insect group, the predictions of its three classes must sum to 1.
    for (int g = 0; g < NInsectGroups; ++g) {
        double sum = 0;
        for (const char* k : {"1", "2", "3"})
            sum += Prediction(std::string(InsectGroups[g].Name3) + " = " + k);
        EXPECT_NEAR(sum, 1, 1e-9) << InsectGroups[g].Name3;
    }
}

TEST_F(SubstanceModel, PredictedEffectsRiseWithToxicUnits) {
    double clearEffect[2];
    int i = 0;
    for (double tu : {0.003, 30.0}) {
        TSubstanceChoice c = Choice("Insecticide", tu);
        c.NEffectClasses = 5;
        BuildModel(*db, c);
        EXPECT_EQ(db->NClasses(), 5);
        db->Model()->Wap();
        // The probability of classes 3 to 5, that is 1 minus classes 1 and 2: under 0.3 at 0.003
        // toxic units and over 0.7 at 30.
        clearEffect[i++] = 1 - Prediction("(I) Insects = 1") - Prediction("(I) Insects = 2");
    }
    EXPECT_LT(clearEffect[0], 0.3);
    EXPECT_GT(clearEffect[1], 0.7);
}

TEST_F(SubstanceModel, SelectionCriteriaRestrictTheCases) {
    TSubstanceChoice c = Choice("Herbicide", 0.5);
    c.Select[sel_Nearby_toxic_unit] = true;
    c.Select[sel_Mode_of_action] = true;
    c.Select[sel_Hydrology] = true;
    c.Hydrology = "Lentic";
    BuildModel(*db, c);
    kerno::TKernoModel& m = *db->Model();
    ASSERT_EQ(m.SelectionVars.Count(), 3);
    // Nearby toxic units keep cases within a factor of FRelRange 10 of 0.5, so every selected peak
    // must lie between 0.5 / 10 = 0.05 and 0.5 x 10 = 5.
    EXPECT_EQ(m.SelectionVars[0]->FRelRange, 10);
    m.Wap();
    const std::string mode = SubstanceText(c.SubstanceID, db->VarModeofAction());
    ASSERT_GT(m.FNSelectedCases, 0);
    // Fewer cases selected than listed shows that the criteria did exclude some.
    EXPECT_LT(m.FNSelectedCases, static_cast<int>(m.SelectedCases.size()));
    kerno::TFilterOff off(db->Records());
    for (const auto* sc : m.SelectedCases) {
        if (!sc->FSelected) continue;
        double tu = 0;
        std::string caseMode, hydrology;
        ASSERT_TRUE(db->Records()->GetAsDouble(sc->GetID(), db->VarPeak(), tu));
        db->Records()->GetAsString(sc->GetID(), db->VarModeofAction(), caseMode, false);
        db->Records()->GetAsString(sc->GetID(), db->VarHydrology(), hydrology, false);
        EXPECT_GT(tu, 0.05);
        EXPECT_LT(tu, 5);
        EXPECT_EQ(caseMode, mode);
        EXPECT_EQ(hydrology, "Lentic");
    }
}

// Every number of a cross-validation, as the bits of doubles: goodness of
// fit, each response's fit and each case's prediction and observation.
std::vector<double> CrossValidationNumbers(kerno::TKernoModel& m) {
    // Gathered so that a test can compare them bit by bit with memcmp, where even a difference in
    // the last bit counts.
    std::vector<double> out{m.CrossValidation(), m.FMeanAdjR2, m.FMinAdjR2, m.FLogLikelihood,
                            m.FFractionCorrect};
    for (const auto* rv : m.ResponseVars) {
        out.insert(out.end(), {rv->FAdjR2, rv->FLogLikelihood, rv->FPrediction});
        for (const auto& po : rv->FPredObs) out.insert(out.end(), {double(po.ID), po.Prediction, po.Observed});
    }
    return out;
}

TEST_F(SubstanceModel, CrossValidationSameWithAnyNumberOfThreads) {
    // Restores the thread count to 0 even when an assertion ends the test early.
    kerno::ScopeGuard threadsBack([] { kerno::SetThreadCount(0); });
    // The criteria of the command line's defaults (nearby toxic units follow
    // the left-out case), the same without criteria, and a herbicide with
    // three criteria.
    for (int variant = 0; variant < 3; ++variant) {
        std::vector<double> first;
        for (int threads : {1, 2, 7}) {
            kerno::SetThreadCount(threads);
            // Each variant is built again for 1, 2 and 7 threads. The single-thread numbers are
            // kept and sanity-checked, and the other runs must match them exactly.
            TSubstanceChoice c = Choice(variant == 2 ? "Herbicide" : "Insecticide", 0.5);
            // Weights are always those of the Features table; its selection defaults are used only
            // in variant 0.
            for (int i = 0; i < wh_Count; ++i) c.Weight[i] = Features[i].Weighs;
            if (variant == 0)
                for (int i = 0; i < sel_Count; ++i) c.Select[i] = Features[i].Selects;
            if (variant == 2) {
                c.Select[sel_Nearby_toxic_unit] = true;
                c.Select[sel_Mode_of_action] = true;
                c.Select[sel_Hydrology] = true;
                c.Hydrology = "Lentic";
            }
            BuildModel(*db, c);
            kerno::TKernoModel& m = *db->Model();
            if (variant != 1) {
                ASSERT_GT(m.SelectionVars.Count(), 0);
                // In both variants with criteria, the first criterion must change during
                // cross-validation.
                EXPECT_TRUE(m.SelectionVars[0]->ChangeInCrossVal());
            }
            const std::vector<double> numbers = CrossValidationNumbers(m);
            if (threads == 1) {
                first = numbers;
                int predicted = 0;
                for (const auto& po : m.ResponseVars[0]->FPredObs) predicted += !kerno::IsMissingFloat(po.Prediction);
                // Without criteria more than 400 cases get a prediction, with criteria more than
                // 50.
                EXPECT_GT(predicted, variant == 1 ? 400 : 50) << variant;
                continue;
            }
            ASSERT_EQ(numbers.size(), first.size());
            for (size_t i = 0; i < numbers.size(); ++i)
                EXPECT_EQ(std::memcmp(&numbers[i], &first[i], sizeof(double)), 0)
                    << "variant " << variant << ", " << threads << " threads, number " << i << ": " << numbers[i]
                    << " against " << first[i];
        }
    }
}

TEST_F(SubstanceModel, NoWeightedFeatureIsRefused) {
    TSubstanceChoice c = Choice("Insecticide", 1);
    // With every weight cleared and only a selection criterion left, building throws with this
    // message.
    c.Weight = {};
    c.Select[sel_Mode_of_action] = true;
    try {
        BuildModel(*db, c);
        FAIL() << "no exception";
    } catch (const TCondVarException& e) {
        EXPECT_STREQ(e.what(), "No conditional variables selected");
    }
    // Hydrology weighs only when one is chosen.
    c.Weight[wh_Hydrology] = true;
    // A hydrology weight without a hydrology value still counts as no conditional variable; with
    // Lotic the build succeeds.
    EXPECT_THROW(BuildModel(*db, c), TCondVarException);
    c.Hydrology = "Lotic";
    EXPECT_NO_THROW(BuildModel(*db, c));
    // With toxic units neither weighed nor selected, the model cannot have a gradient.
    EXPECT_FALSE(db->CanHaveGradient());
}

TEST_F(SubstanceModel, AddedSubstancesOfOtherKinds) {
    auto* s = db->CaseVars1();
    // Adds a substance field by field as key, field name and value, with no mode of action or
    // molecule group. The database must be marked changed and its variables found again before the
    // record can be looked up.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"FullName", "Mixture X"},
                                                          {"HC50", "3"},
                                                          {"Type_sub", "Combined"}})
        s->AddFullRecord(std::vector<std::string>{"999-99-9", name, value});
    db->SetDataChanged(true);
    ASSERT_TRUE(db->FindVars());
    std::vector<std::string> key{"999-99-9"};
    std::int32_t id = 0;
    ASSERT_TRUE(db->CaseVars1()->FindFullID(key, id));
    EXPECT_TRUE(db->IsAddedSubst(id));

    TSubstanceChoice c = Choice("Insecticide", 2);
    c.SubstanceID = id;
    // Four applications make the title read "4 x 2.5", and the type Combined gives NCombGroups
    // responses.
    c.NApplications = 4;
    c.Select[sel_Mode_of_action] = true;
    c.Weight[wh_Molecule_group] = true;
    c.NEffectClasses = 5;
    BuildModel(*db, c);
    const kerno::TKernoModel& m = *db->Model();
    // Without a mode of action or molecule group those items drop out silently.
    EXPECT_EQ(m.FOriginalCondVars.Count(), 1);
    EXPECT_EQ(m.SelectionVars.Count(), 0);
    ASSERT_EQ(m.FOriginalRespVars.Count(), NCombGroups);
    EXPECT_EQ(m.FOriginalRespVars[4]->Variable()->Name(), "(C) Zooplankton");
    EXPECT_EQ(m.Title(), "Mixture X = 4 x 2.5 \xC2\xB5g/l - Peak ToxUnit = 2");
}

TEST_F(SubstanceModel, RangeCheckWarns) {
    // A value inside the case base's range yields no warnings.
    EXPECT_TRUE(CheckAndBuildModel(*db, Choice("Insecticide", 1)).empty());
    double mn = 0, mx = 0;
    db->GetMinMax(db->VarPeak(), mn, mx);
    const std::vector<std::string> warnings = CheckAndBuildModel(*db, Choice("Insecticide", 1e7));
    // The warning gives the value and the range from GetMinMax, both formatted with 3.
    EXPECT_EQ(warnings, std::vector<std::string>{"Warning: Peak ToxUnit=10000000 is outside the range in the dataset: [" +
                                                 kerno::FormatGeneral(3, mn) + ", " + kerno::FormatGeneral(3, mx) +
                                                 "]\nThe prediction will be inaccurate"});
    EXPECT_EQ(db->Model()->FOriginalCondVars.Count(), 2);  // built all the same
    // The caller tells the user, once.
    EXPECT_TRUE(ui->Log.empty());
}

TEST_F(SubstanceModel, RangeCheckPassesOverWhatHasNoRange) {
    // A mode of action the case base has never seen: as a number it would be
    // a new category's index, beyond all the others.
    db->CaseVars1()->AddFullRecord(std::vector<std::string>{"999-99-9", "FullName", "Novafos"});
    db->CaseVars1()->AddFullRecord(std::vector<std::string>{"999-99-9", "Mode of action", "Water balance disruption"});
    db->SetDataChanged(true);
    ASSERT_TRUE(db->FindVars());
    // Each case builds a model with a single conditional variable set to the given text. Only
    // numbers far outside the data's range warn. Missing values, the substance key, categories
    // (even one read as a number) and a category view do not.
    const struct {
        const char* name;
        kerno::TVariable* variable;
        std::string value;
        bool warns;
    } cases[] = {
        {"toxic units far above", db->VarPeak(), "1e7", true},
        {"DT50 far above", db->VarDT50(), "1e9", true},
        {"missing toxic units", db->VarPeak(), "", false},
        {"substance", db->VarCas(), "999-99-9", false},
        {"new mode of action", db->VarModeofAction(), "Water balance disruption", false},
        {"text that reads as a number", db->VarMolGroup(), "1000", false},
        {"category view", dynamic_cast<kerno::TVariable*>(db->VarHydrology()->GetCategoryVariable("Lotic")), "True",
         false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.variable, nullptr) << c.name;
        // A fresh model each time, so only this case's variable is checked.
        kerno::TKernoModel model(*db);
        auto cond = std::make_unique<kerno::TConditionalVar>(c.variable);
        cond->FValue->SetAsString(c.value);
        model.AddConditionalVar(std::move(cond));
        EXPECT_EQ(CheckRange(*db, model).size(), c.warns ? 1u : 0u) << c.name;
    }
}

TEST(GoodnessOfFit, AdjustedR2DoesNotSuitEffectClasses) {
    const std::string warning = "Warning: the selected goodness of fit measure is not suited for nominal variables";
    // Only the adjusted R2 measures get a warning; the others get none.
    EXPECT_EQ(GofMethodWarning(kerno::gof_MeanAdjR2), warning);
    EXPECT_EQ(GofMethodWarning(kerno::gof_MinAdjR2), warning);
    EXPECT_EQ(GofMethodWarning(kerno::gof_LogLikelihood), std::nullopt);
    EXPECT_EQ(GofMethodWarning(kerno::gof_FractionCorrect), std::nullopt);
}

TEST_F(SubstanceModel, SettingsOfABuiltModelComeBack) {
    TSubstanceChoice c = Choice("Fungicide", 0.2);
    c.Weight[wh_Substance] = true;
    c.Weight[wh_DT50] = true;
    c.Weight[wh_Exposure] = true;
    c.Exposure = "single/pulse";
    c.Select[sel_Nearby_toxic_unit] = true;
    c.Select[sel_Hydrology] = true;
    c.Hydrology = "Lotic";
    c.NEffectClasses = 5;
    c.ToxicUnitKind = tu_TWA21;
    BuildModel(*db, c);
    // Choosing tu_TWA21 makes the database's toxic-unit variable the TWA21 one, which then leads
    // the conditional variables.
    EXPECT_EQ(db->VarTu(), db->VarTWA21());
    EXPECT_EQ(db->Model()->FOriginalCondVars[0]->Variable()->Name(), "TWA21 ToxUnit");
    // Every setting of the choice must come back from the built model.
    const TSubstanceChoice back = ShowModelSettings(*db);
    EXPECT_EQ(back.ToxicUnitKind, tu_TWA21);
    EXPECT_EQ(back.SubstanceID, c.SubstanceID);
    EXPECT_DOUBLE_EQ(back.ToxicUnits, 0.2);
    EXPECT_EQ(back.Weight, c.Weight);
    EXPECT_EQ(back.Select, c.Select);
    EXPECT_EQ(back.Hydrology, "Lotic");
    EXPECT_EQ(back.Exposure, "single/pulse");
    EXPECT_EQ(back.NEffectClasses, 5);
    // Without the exposure it came from, nothing is made up from the toxic
    // units: no pulse of TU x HC50.
    EXPECT_EQ(back.ConcentrationText, "");
    EXPECT_FALSE(back.Scheme);

    // With it, the exposure comes back as entered.
    TExposureScheme repeated;
    repeated.Concentration = 0.2;
    repeated.NApplications = 3;
    repeated.Interval = 7;
    // With a scheme given, its applications, interval and concentration text all come back.
    c.Scheme = repeated;
    BuildModel(*db, c);
    const TSubstanceChoice entered = ShowModelSettings(*db);
    ASSERT_TRUE(entered.Scheme);
    EXPECT_EQ(entered.Scheme->NApplications, 3);
    EXPECT_EQ(entered.Scheme->Interval, 7);
    EXPECT_EQ(entered.ConcentrationText, "0.2");
    EXPECT_EQ(entered.NApplications, 3);
}

TEST_F(SubstanceModel, SubstanceLastPredictedComesBackUnweighed) {
    TSubstanceChoice c = Choice("Herbicide", 0.5);
    c.Scheme = TExposureScheme{};
    c.Scheme->Concentration = 2.5;
    c.ToxicUnitKind = tu_TWA7;
    BuildModel(*db, c);  // toxic units and mode of action only
    TSubstanceChoice back = ShowModelSettings(*db);
    EXPECT_EQ(back.SubstanceID, c.SubstanceID);
    // The substance comes back although it was not weighed.
    EXPECT_FALSE(back.Weight[wh_Substance]);
    EXPECT_EQ(back.ConcentrationText, "2.5");

    // Nothing weighs or selects on the toxic units: the exposure and the
    // kind still come back.
    c.Weight[wh_Toxic_unit] = false;
    BuildModel(*db, c);
    back = ShowModelSettings(*db);
    EXPECT_EQ(back.SubstanceID, c.SubstanceID);
    EXPECT_EQ(back.ConcentrationText, "2.5");
    EXPECT_EQ(back.ToxicUnitKind, tu_TWA7);
}

// A model built on a concentration profile keeps the profile's file and
// units in its settings file; a file without them names no profile, whatever
// was predicted before.
TEST_F(SubstanceModel, ProfileComesBackFromTheSettingsFile) {
    const std::string withProfile = ::testing::TempDir() + "/aquarix_profile.ker";
    const std::string without = ::testing::TempDir() + "/aquarix_no_profile.ker";
    TSubstanceChoice c = Choice("Insecticide", 0.5);
    BuildModel(*db, c);
    kerno::SaveModelFile(*db->Model(), without, true);

    // The profile's path holds a comma and braces; the saved settings file keeps it in escaped
    // form on its cPrf line, followed by the time and concentration units.
    c.Profile = {"/scenarios/D1, ditch {2024}.txt", true, true};
    c.ConcentrationText = ProfileConcentrationText(c.Profile);
    BuildModel(*db, c);
    kerno::SaveModelFile(*db->Model(), withProfile, true);
    std::ifstream in(withProfile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\r\ncPrf, /scenarios/D1%2C ditch %7B2024%7D.txt\r\ncPrt, hours\r\ncPrc, mg/l\r\n"),
              std::string::npos)
        << text;

    db->ReadModelFile(without, false);
    // Reading a file without profile lines gives an empty profile, although a profile was built
    // just before.
    EXPECT_TRUE(ShowModelSettings(*db).Profile.Empty());
    db->ReadModelFile(withProfile, false);
    const TSubstanceChoice back = ShowModelSettings(*db);
    EXPECT_EQ(back.Profile, c.Profile);
    // The concentration text uses only the file's name, with the comma turned into a semicolon and
    // the braces into parentheses.
    EXPECT_EQ(back.ConcentrationText, "profile D1; ditch (2024).txt");
    EXPECT_EQ(db->Model()->Title().find(SubstanceText(c.SubstanceID, db->VarFullName()) + " = profile D1; ditch (2024).txt - "),
              0u)
        << db->Model()->Title();
    std::remove(withProfile.c_str());
    std::remove(without.c_str());
}

TEST_F(SubstanceModel, OptimisedWeightsBecomeDefaults) {
    kerno::TKernoModel optimized(*db);
    auto cond = std::make_unique<kerno::TConditionalVar>(db->VarTWA7());
    cond->FValue->SetAsString("1");
    cond->FWeight = 5;
    cond->FTransformation = kerno::TrNone;
    optimized.AddConditionalVar(std::move(cond));
    // The 3 given here is what becomes the learned fTu.
    optimized.AddSelectionVar(kerno::TSelectionVar::CreateRelative(db->VarPeak(), kerno::loAnd, 1, 3));
    // Copies the optimised model's weight, transformation and relative range into the database's
    // default settings.
    LearnDefaultsFrom(*db, optimized);
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Weight, 5);
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Transformation, kerno::TrNone);
    EXPECT_EQ(db->DefaultSettings().fTu, 3);
    EXPECT_EQ(db->DefaultSettings().CAS.Weight, 2);

    TSubstanceChoice c = Choice("Insecticide", 1);
    c.Select[sel_Nearby_toxic_unit] = true;
    BuildModel(*db, c);
    // New models use the learned weight and range, and the settings writer stores the weight as
    // wTOX and the transformation as tTOX.
    EXPECT_EQ(db->Model()->FOriginalCondVars[0]->FWeight, 5);
    EXPECT_EQ(db->Model()->SelectionVars[0]->FRelRange, 3);
    std::ostringstream out;
    db->WriteDataFileRef(out);
    EXPECT_NE(out.str().find("wTOX,   5.000000000000000E+00\r\ntTOX, 0\r\n"), std::string::npos);
}

TEST_F(SubstanceModel, SettingsFileNarrowsNearbyToxicUnits) {
    // The key keeps its padding and the value its exponent form, as they appear in a settings
    // file; this alone narrows the nearby range to 3.
    db->ReadSettingsKey("fTU ", " 3.000000000000000E+00");
    TSubstanceChoice c = Choice("Insecticide", 1);
    c.Select[sel_Nearby_toxic_unit] = true;
    BuildModel(*db, c);
    EXPECT_EQ(db->Model()->SelectionVars[0]->FRelRange, 3);
}

TEST(SettingsFiles, MultipleSubstanceFilesAreRecognised) {
    const std::string single = ::testing::TempDir() + "/aquarix_single.ker";
    const std::string multiple = ::testing::TempDir() + "/aquarix_multiple.ker";
    std::ofstream(single) << "*** kernomodel ***\r\nfile,1\tx.dat\r\n";
    std::ofstream(multiple) << "*** combinemodel ***\r\nlinl,a\r\n";
    // The header line tells the two kinds of file apart; a file that does not exist is not a
    // multiple file.
    EXPECT_FALSE(IsMultipleFile(single));
    EXPECT_TRUE(IsMultipleFile(multiple));
    EXPECT_FALSE(IsMultipleFile(::testing::TempDir() + "/no_such_file.ker"));
    std::remove(single.c_str());
    std::remove(multiple.c_str());
}

}  // namespace

namespace {

TEST_F(SubstanceModel, MixtureGroupsCombineTowardsWorseClasses) {
    TMixtureChoice choice;
    choice.TypeSub = "Insecticide";
    choice.SelectModeOfAction = true;
    choice.WeightToxicUnits = true;
    kerno::TKernoModel& combined = *db->Model();
    // The database's own model is built as a group model too, which sets its title; it later
    // receives the combined result.
    BuildGroupModel(*db, combined, "AChE inhibition", 0.3, choice);
    EXPECT_EQ(combined.Title(), "MOA = AChE inhibition; TU = 0.3");
    kerno::TKernoModel a(*db), b(*db);
    BuildGroupModel(*db, a, "AChE inhibition", 0.3, choice);
    BuildGroupModel(*db, b, "Sodium channel modulation", 0.5, choice);
    ASSERT_EQ(a.SelectionVars.Count(), 1);
    ASSERT_EQ(a.ConditionalVars.Count(), 1);
    EXPECT_EQ(a.ConditionalVars[0]->Value()->AsStringNoProt(), "0.3");
    // Each insect group has three class responses, so class k of group g sits at index 3 x g + k.
    ASSERT_EQ(a.ResponseVars.Count(), 3 * NInsectGroups);
    a.Wap();
    b.Wap();
    // The combined predictions of each group must equal CombineClassPredictions applied to the two
    // sub-models' classes for that group.
    CombineResults({&a, &b}, combined);
    for (int g = 0; g < NInsectGroups; ++g) {
        std::vector<std::vector<TClassPrediction>> classes(2);
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            const int j = 3 * g + k;
            classes[0].push_back({a.ResponseVars[j]->FPrediction, a.ResponseVars[j]->FNCases});
            classes[1].push_back({b.ResponseVars[j]->FPrediction, b.ResponseVars[j]->FNCases});
            sum += combined.ResponseVars[j]->FPrediction;
        }
        const auto expected = CombineClassPredictions(classes);
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(combined.ResponseVars[3 * g + k]->FPrediction, expected[k].P);
        EXPECT_NEAR(sum, 1, 1e-9);
        // The worst class never becomes less likely than in either sub-model; 1e-12 allows for
        // rounding.
        EXPECT_GE(combined.ResponseVars[3 * g + 2]->FPrediction + 1e-12,
                  std::max(a.ResponseVars[3 * g + 2]->FPrediction,
                           b.ResponseVars[3 * g + 2]->FPrediction));
    }
}

}  // namespace

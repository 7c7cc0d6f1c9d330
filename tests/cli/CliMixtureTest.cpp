// The mixture subcommand against the engine's own mixture model, its saved
// settings, and what it refuses.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CliRun.h"
#include "cbr/KerModel.h"
#include "core/KerBase.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquCombine.h"
#include "domain/AquMixture.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

// Traxefos and Traxlefos share one mode of action; Sabapridine has another.
constexpr const char* Traxefos = "990148-88-4";     // insecticide, AChE inhibition
constexpr const char* Traxlefos = "992057-46-2";    // insecticide, AChE inhibition
constexpr const char* Sabapridine = "990597-61-0";  // insecticide, nAChR agonism
constexpr const char* Gortisulfuron = "990023-33-1";  // herbicide

// The leading space lets calls be appended one after another. For example Substance(Traxefos, "3")
// gives " --substance 990148-88-4=3".
std::string Substance(const char* cas, const char* conc) { return std::string(" --substance ") + cas + "=" + conc; }

// The class predictions of a model by group variable, as the JSON lists them.
std::map<std::string, std::vector<double>> EngineGroups(const kerno::TKernoModel& model) {
    // Each response variable's current category is parsed as a class number from 1 to 3, and its
    // prediction is stored at index class minus one. For example category "2" fills p[1]. Every
    // variable gets three slots.
    std::map<std::string, std::vector<double>> groups;
    for (const auto* r : model.ResponseVars) {
        const int c = static_cast<int>(*kerno::ParseNumber(r->Variable()->CurrentCategory()));
        auto& p = groups[r->Variable()->Name()];
        p.resize(3);
        p[static_cast<size_t>(c - 1)] = r->FPrediction;
    }
    return groups;
}

// Matches JSON groups to engine groups by variable name. It requires the same number of groups and
// exactly equal probabilities for each of the three classes.
void ExpectSameGroups(const json& groups, const kerno::TKernoModel& model) {
    const auto engine = EngineGroups(model);
    ASSERT_EQ(groups.size(), engine.size());
    for (const auto& g : groups) {
        SCOPED_TRACE(g["variable"].get<std::string>());
        const auto it = engine.find(g["variable"]);
        ASSERT_NE(it, engine.end());
        for (size_t c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(g["p"][c].get<double>(), it->second[c]);
    }
}

TEST(CliMixture, TwoModesOfActionAsTheEngineCombinesThem) {
    // With no bootstrap the predictions can be compared exactly with the engine's own.
    json j = AquarixJson("mixture --bootstrap 0" + Substance(Traxefos, "3") + Substance(Sabapridine, "10"));
    EXPECT_EQ(j["type"], "Insecticide");
    EXPECT_EQ(j["kind"], "peak");
    EXPECT_TRUE(j["goodness_of_fit"]["value"].is_number());
    ASSERT_EQ(j["substances"].size(), 2u);
    ASSERT_EQ(j["submodels"].size(), 2u);
    ASSERT_EQ(j["groups"].size(), 8u);
    // Two sub-models: the combined model has no cases of its own.
    EXPECT_EQ(j["cases"], json::array());
    for (const auto& sub : j["submodels"]) {
        EXPECT_TRUE(sub["goodness_of_fit"]["value"].is_number());
        EXPECT_GE(sub["cases"].size(), 1u);
        EXPECT_EQ(sub["groups"].size(), 8u);
    }

    // The same mixture built and predicted by the engine directly.
    auto db = kerno::MakeDatabase<TAquarix>();
    db->ReadData(Fixture("casebase.dat"), 1);
    ASSERT_TRUE(db->FindVars());
    TMixtureChoice choice;
    // The `substances` listing supplies the hc50, name, type and mode of action the engine's
    // choice needs.
    const json all = AquarixJson("substances")["substances"];
    for (const auto& s : j["substances"]) {
        json listed;
        for (const auto& l : all)
            if (l["cas"] == s["cas"]) listed = l;
        ASSERT_TRUE(listed.is_object()) << s;
        // Toxic units are concentration divided by hc50. For example a concentration of 3 with an
        // hc50 of 6 gives 0.5.
        const double tu = s["conc"].get<double>() / listed["hc50"].get<double>();
        EXPECT_DOUBLE_EQ(s["tu"].get<double>(), tu);
        // The fields follow the order of the substance entry: name, toxic units as text, toxic
        // units as a number, CAS, type, mode of action, and concentration as text.
        choice.Substances.push_back({listed["name"], kerno::FormatGeneral(4, tu), tu, listed["cas"], listed["type"],
                                     listed["mode_of_action"], kerno::FormatGeneral(10, s["conc"].get<double>())});
    }
    choice.TypeSub = "Insecticide";
    // The engine is compared with the command as run without these options, so the result only
    // matches if the command's defaults are these three choices.
    choice.WeightToxicUnits = choice.WeightModeOfAction = choice.SelectNearbyToxicUnits = true;
    // The mixture is built from the choice and Wap is run before any title or prediction is
    // compared.
    TAquCombineModel& mix = *db->MultiModel();
    mix.BuildMixtureModel(choice);
    mix.Wap();
    EXPECT_EQ(j["title"], mix.Title());
    ExpectSameGroups(j["groups"], mix);
    // The JSON lists the sub-models in the engine's Models(i) order.
    for (int i = 0; i < 2; ++i) {
        const json& sub = j["submodels"][static_cast<size_t>(i)];
        EXPECT_EQ(sub["title"], mix.Models(i)->Title());
        ExpectSameGroups(sub["groups"], *mix.Models(i));
    }
    EXPECT_EQ(j["submodels"][0]["mode_of_action"], "AChE inhibition");
    EXPECT_EQ(j["submodels"][1]["mode_of_action"], "nAChR agonism");
    EXPECT_DOUBLE_EQ(j["submodels"][1]["tu"].get<double>(), j["substances"][1]["tu"].get<double>());
    // The total adds the full values, mode of action by mode of action.
    EXPECT_EQ(j["total_tu"].get<double>(),
              j["substances"][0]["tu"].get<double>() + j["substances"][1]["tu"].get<double>());
    // Cross-validation runs only after the predictions have been compared, and its goodness of fit
    // must equal the one the command reported.
    mix.CrossValidation();
    EXPECT_DOUBLE_EQ(j["goodness_of_fit"]["value"].get<double>(), mix.GoodnessOfFit());
}

TEST(CliMixture, SameModeAddsUpAndTypesMixOnlyWhenCombined) {
    // With --no-crossval the goodness of fit is null. --cases 4 caps the listed cases, and the 30
    // seeded bootstrap samples give the lower limits checked below.
    json same = AquarixJson("mixture --seed 2 --bootstrap 30 --no-crossval --cases 4" + Substance(Traxefos, "3") +
                            Substance(Traxlefos, "1"));
    ASSERT_EQ(same["submodels"].size(), 1u);
    const json& sub = same["submodels"][0];
    // Two substances with the same mode of action make one sub-model, whose toxic units are the
    // sum of theirs.
    EXPECT_NEAR(sub["tu"].get<double>(),
                same["substances"][0]["tu"].get<double>() + same["substances"][1]["tu"].get<double>(), 1e-12);
    EXPECT_TRUE(same["goodness_of_fit"].is_null());
    // With one sub-model its cases are the mixture's.
    EXPECT_EQ(same["cases"], sub["cases"]);
    EXPECT_LE(same["cases"].size(), 4u);
    for (const auto& g : same["groups"]) EXPECT_TRUE(g["cl_low"][0].is_number());

    // An insecticide with a herbicide needs the combined type; then each gets a sub-model and the
    // group variables carry the "(C)" prefix.
    json mixed = AquarixJson("mixture --no-crossval --bootstrap 0 --classes 5 --type combined" +
                             Substance(Traxefos, "3") + Substance(Gortisulfuron, "2"));
    EXPECT_EQ(mixed["type"], "Combined");
    EXPECT_EQ(mixed["classes"].size(), 5u);
    ASSERT_EQ(mixed["submodels"].size(), 2u);
    EXPECT_EQ(mixed["groups"][0]["variable"].get<std::string>().substr(0, 3), "(C)");
}

TEST(CliMixture, SavedMixtureIsPredictedAsRead) {
    const std::string file = TempPath("mixture.ker");
    const std::string substances = Substance(Traxefos, "3") + Substance(Sabapridine, "10");
    // The selection and exposure choices go into the saved file, and the reread runs below must
    // reproduce them.
    json first = AquarixJson("mixture --no-crossval --bootstrap 0 --select-using nearby-toxic-units,exposure "
                             "--exposure multiple/constant --save '" + file + "'" + substances);
    const std::string text = ReadFile(file);
    // A mixture file starts with the combine-model header and keeps a line for each substance.
    EXPECT_EQ(text.rfind("*** combinemodel ***", 0), 0u);
    EXPECT_NE(text.find("linl,Traxefos\t"), std::string::npos);

    // As read: the file keeps the toxic units to 15 digits.
    json again = AquarixJson("mixture --no-crossval --bootstrap 0 --settings '" + file + "'");
    ASSERT_EQ(again["groups"].size(), first["groups"].size());
    for (size_t g = 0; g < first["groups"].size(); ++g) {
        EXPECT_EQ(again["groups"][g]["n_cases"], first["groups"][g]["n_cases"]);
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(again["groups"][g]["p"][c].get<double>(), first["groups"][g]["p"][c].get<double>(), 1e-9);
    }
    EXPECT_EQ(again["title"], first["title"]);
    ASSERT_EQ(again["substances"].size(), 2u);
    EXPECT_EQ(again["substances"][1]["cas"], Sabapridine);
    EXPECT_EQ(again["submodels"][1]["mode_of_action"], "nAChR agonism");

    // New substances keep the saved choices.
    json rebuilt = AquarixJson("mixture --no-crossval --bootstrap 0 --settings '" + file + "'" + substances);
    EXPECT_EQ(rebuilt["groups"], first["groups"]);

    // Changing the kind means rebuilding, which needs the substances; without them the command
    // refuses with usage status 2.
    TRun reshaped = Aquarix("mixture --kind twa7 --settings '" + file + "'");
    EXPECT_EQ(reshaped.Status, 2);
    EXPECT_NE(reshaped.Err.find("--substance"), std::string::npos) << reshaped.Err;

    // The single-substance `predict` command refuses a mixture file with status 1.
    TRun single = Aquarix(std::string("predict --conc 1 --cas ") + Traxefos + " --settings '" + file + "'");
    EXPECT_EQ(single.Status, 1);
    EXPECT_NE(single.Err.find("multiple substance"), std::string::npos) << single.Err;
}

TEST(CliMixture, AdjustedR2WarnsOnStandardError) {
    const std::string file = TempPath("gof-mixture.ker");
    const std::string substances = Substance(Traxefos, "3") + Substance(Sabapridine, "10");
    ASSERT_EQ(Aquarix("mixture --no-crossval --bootstrap 0 --save '" + file + "'" + substances).Status, 0);
    // The check lines are stripped before the gofm lines are rewritten, so the edited file carries
    // none.
    const std::string saved = WithoutCheckLines(ReadFile(file));
    ASSERT_NE(saved.find("gofm,"), std::string::npos) << saved;
    const std::string warning =
        "aquarix: Warning: the selected goodness of fit measure is not suited for nominal variables\n";
    // Goodness-of-fit methods 0 and 1 must print the warning; methods 2 and 3 must print nothing.
    for (const auto& [method, warns] : {std::pair{0, true}, {1, true}, {2, false}, {3, false}}) {
        std::string text = saved;
        // Each "gofm," line is replaced up to its CRLF by "gofm, N". Advancing `at` makes the next
        // search start past the replacement.
        for (size_t at = 0; (at = text.find("gofm,", at)) != std::string::npos; ++at)
            text.replace(at, text.find("\r\n", at) - at, "gofm, " + std::to_string(method));
        WriteFile(file, text);
        const TRun r = Aquarix("mixture --no-crossval --bootstrap 0 --settings '" + file + "'");
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, warns ? warning : "") << "method " << method;
    }
}

// Malformed or conflicting options give status 2. Options that parse but do not fit the case base,
// the substance list or the settings file give status 1.
TEST(CliMixture, Refusals) {
    const std::string one = Substance(Traxefos, "3");
    ExpectErrors({
        {"no substance", "mixture", 2, "--substance is required"},
        {"unknown CAS", "mixture" + one + Substance("000-00-0", "1"), 1, "000-00-0"},
        {"other type", "mixture --type insecticide" + one + Substance(Gortisulfuron, "1"), 1,
         "is a herbicide, not an insecticide"},
        {"unknown type", "mixture --type rodenticide" + one, 2, "rodenticide"},
        {"no equals sign", "mixture --substance 990148-88-4", 2, "expected CAS=CONC"},
        {"no concentration", "mixture --substance 990148-88-4=", 2, "expected CAS=CONC"},
        {"no CAS", "mixture --substance =3", 2, "expected CAS=CONC"},
        {"not a number", "mixture --substance 990148-88-4=lots", 2, "\"lots\" is not a number"},
        {"zero", "mixture --substance 990148-88-4=0", 2, "above 0"},
        {"negative", "mixture --substance 990148-88-4=-2", 2, "above 0"},
        {"twice", "mixture" + one + Substance(Traxlefos, "1") + one, 2, "given twice"},
        {"one substance's item", "mixture --weight-using toxic-units,substance" + one, 2,
         "\"substance\" does not apply to a mixture"},
        {"nothing weighs", "mixture --weight-using none" + one, 2, "No conditional variables selected"},
        {"cas option", std::string("mixture --cas ") + Traxefos + " --conc 1", 2, "--substance CAS=CONC"},
        {"irregular scheme", "mixture --scheme '" + Fixture("scheme.txt") + "'" + one, 2, "irregular"},
        {"single settings", "mixture --settings '" + Fixture("small.ker") + "'" + one, 1, "single substance"},
    });
}

}  // namespace
}  // namespace aquarix::clitest

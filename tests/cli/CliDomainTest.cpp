// The pesticide subcommands on the bundled case base.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CliRun.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquExposure.h"
#include "domain/AquModel.h"
#include "platform/Platform.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

constexpr const char* Traxefos = "990148-88-4";     // insecticide with a DT50
constexpr const char* Helrathrin = "998100-43-9";   // insecticide without a DT50
constexpr const char* Gortisulfuron = "990023-33-1";  // herbicide

// Finds a substance by CAS in the "substances" listing; the static local runs the command only
// once per test process, and a missing CAS adds a failure naming it and returns an empty object.
json Substance(const std::string& cas) {
    static const json all = AquarixJson("substances");
    for (const auto& s : all["substances"])
        if (s["cas"] == cas) return s;
    ADD_FAILURE() << "no substance " << cas;
    return json::object();
}

TEST(CliSubstances, ListsEverySubstanceWithItsCases) {
    json j = AquarixJson("substances");
    ASSERT_TRUE(j["substances"].is_array());
    ASSERT_GE(j["substances"].size(), 10u);
    int cases = 0;
    for (const auto& s : j["substances"]) {
        for (const char* key : {"cas", "name", "type", "mode_of_action", "molecule_group", "hc50", "dt50", "koc",
                                "henry", "n_cases"})
            EXPECT_TRUE(s.contains(key)) << key;
        // The per-substance case counts are summed to compare with the size of the case base.
        cases += s["n_cases"].get<int>();
    }
    // Every case of the case base belongs to one substance.
    EXPECT_EQ(cases, 370);
    EXPECT_TRUE(Substance(Helrathrin)["dt50"].is_null());
}

TEST(CliToxicUnits, ExposureSchemes) {
    const double hc50 = Substance(Traxefos)["hc50"].get<double>();
    const double dt50 = Substance(Traxefos)["dt50"].get<double>();
    // First-order decay rate from the half-life: k = ln 2 / DT50.
    const double k = std::log(2.0) / dt50;

    json single = AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --conc 10");
    EXPECT_EQ(single["cas"], Traxefos);
    // The peak toxic unit of a single addition is the concentration divided by HC50.
    EXPECT_NEAR(single["peak"].get<double>(), 10 / hc50, 1e-9);
    // The 7-day time-weighted average of exponential decay is the peak times (1 - e^(-7k)) / (7k),
    // the mean of e^(-kt) over 0 to 7 days.
    EXPECT_NEAR(single["twa7"].get<double>(), 10 / hc50 * (1 - std::exp(-7 * k)) / (7 * k), 1e-9);

    // Four weekly applications: the peak builds up over the first ones.
    json repeated = AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --conc 10 --applications 4 --interval 7");
    const double e = std::exp(-7 * k);
    // e is the fraction left after 7 days, so just after the fourth addition the first three
    // additions have e^3, e^2 and e left: the peak is 1+e+e^2+e^3 times one addition.
    EXPECT_NEAR(repeated["peak"].get<double>(), 10 / hc50 * (1 + e + e * e + e * e * e), 1e-9);

    json continuous =
        AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --conc 10 --continuous --duration 30");
    // A concentration held for 30 days has a 21-day average equal to its constant toxic unit.
    EXPECT_NEAR(continuous["twa21"].get<double>(), 10 / hc50, 1e-9);

    // Hours: two additions half a day apart.
    const std::string scheme = TempPath("hours.txt");
    WriteFile(scheme, "time\tconc\n0\t10\n12\t10\n");
    json hours = AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --scheme '" + scheme + "' --hours");
    // With --hours, 12 h is 0.5 day, so the first addition has fallen to e^(-0.5k) when the second
    // arrives.
    EXPECT_NEAR(hours["peak"].get<double>(), 10 / hc50 * (1 + std::exp(-0.5 * k)), 1e-9);
    EXPECT_EQ(hours["n_applications"], 2);

    // Without a DT50 only the peak is known.
    json noDecay = AquarixJson(std::string("toxic-units --cas ") + Helrathrin + " --conc 1");
    EXPECT_TRUE(noDecay["peak"].is_number());
    EXPECT_TRUE(noDecay["twa7"].is_null());
    EXPECT_TRUE(noDecay["twa21"].is_null());
    EXPECT_TRUE(noDecay["dt50"].is_null());
}

// A fungicide without a DT50 in the bundled case base.
constexpr const char* Mancozeb = "8018-01-7";

std::string BundledCaseBase() { return std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat"; }

// P holds per response group three probabilities, for classes 1 to 3, missing where the engine
// gave none.
struct TEnginePrediction {
    std::string Title;
    std::vector<std::vector<double>> P;  // per group, per class
};

// What the substance dialog predicts for a substance without DT50: one pulse
// of `conc` (the only exposure it offers then), weighing the default features
// and the exposure regime, which the dialog sets to "single/pulse".
TEnginePrediction WindowPrediction(const std::string& cas, double conc) {
    // Keeps a headless UI in scope for as long as the engine runs.
    kerno::TScopedHeadless ui;
    auto db = kerno::MakeDatabase<TAquarix>();
    db->ReadData(BundledCaseBase(), 1);
    EXPECT_TRUE(db->FindVars());
    TSubstanceChoice c;
    double hc50 = kerno::MissingFloat(), dt50 = kerno::MissingFloat();
    // Scans the case records for those whose CAS text equals cas, keeping the ID, HC50 and DT50;
    // if several match, the last one wins.
    for (const auto* r : db->CaseVars1()->UniqueRecIDs()) {
        std::string text;
        if (db->CaseVars1()->GetAsString(r->ID(), db->VarCas(), text, false) && text == cas) {
            c.SubstanceID = r->ID();
            db->CaseVars1()->GetAsDouble(r->ID(), db->VarHC50(), hc50);
            db->CaseVars1()->GetAsDouble(r->ID(), db->VarDT50(), dt50);
        }
    }
    EXPECT_NE(c.SubstanceID, 0);
    EXPECT_FALSE(KnownDissipation(dt50));
    TExposureScheme pulse;
    pulse.Concentration = conc;
    // A default scheme with only the concentration set is the single pulse.
    const TToxicUnits tu = ComputeToxicUnits(pulse, hc50, dt50);
    c.ToxicUnits = tu.Peak;
    c.ConcentrationText = kerno::FormatGeneral(10, conc);
    c.NApplications = tu.NApplications;
    // The same five features that the CLI comparison passes to --weight-using.
    for (int i : {wh_Toxic_unit, wh_Mode_of_action, wh_Molecule_group, wh_Substance, wh_Exposure}) c.Weight[i] = true;
    c.Select[sel_Nearby_toxic_unit] = true;
    c.Exposure = "single/pulse";
    db->UseToxicUnits(tu_Peak);
    BuildModel(*db, c);
    kerno::TKernoModel& model = *db->Model();
    // Wap runs on the model before its response variables' predictions are read.
    model.Wap();
    TEnginePrediction result{model.Title(), {}};
    // For each original response variable, collects the predictions of the response variables of
    // the same name, placing each at index category-1; categories that are not numbers, or lie
    // outside 1..3, are dropped.
    for (auto* original : model.FOriginalRespVars) {
        std::vector<double> p(3, kerno::MissingFloat());
        for (auto* rv : model.ResponseVars)
            if (rv->Variable()->Name() == original->Variable()->Name()) {
                const auto k = kerno::ParseNumber(rv->Variable()->CurrentCategory());
                if (k && *k >= 1 && *k <= 3) p[static_cast<size_t>(*k - 1)] = rv->FPrediction;
            }
        result.P.push_back(p);
    }
    return result;
}

// The CLI's JSON must match the engine's title and group count; missing engine values must be null
// and the rest agree to within 1e-12.
void ExpectSamePrediction(const json& cli, const TEnginePrediction& window) {
    EXPECT_EQ(cli["title"], window.Title);
    ASSERT_EQ(cli["groups"].size(), window.P.size());
    for (size_t g = 0; g < window.P.size(); ++g)
        for (size_t k = 0; k < 3; ++k) {
            const json& p = cli["groups"][g]["p"][k];
            if (kerno::IsMissingFloat(window.P[g][k]))
                EXPECT_TRUE(p.is_null()) << g << " " << k;
            else
                EXPECT_NEAR(p.get<double>(), window.P[g][k], 1e-12) << g << " " << k;
        }
}

TEST(CliPredict, WithoutDT50TheExposureIsOnePulseAsInTheWindow) {
    const TEnginePrediction window = WindowPrediction(Mancozeb, 100);
    // A peak ToxUnit of 1 at 100 µg/l means Mancozeb's HC50 in the case base is 100.
    EXPECT_EQ(window.Title, "Mancozeb = 100 \xC2\xB5g/l - Peak ToxUnit = 1");  // as the window titles it
    const std::string scheme = TempPath("mancozeb.txt");
    // A scheme without a header of days and additions; its largest addition is 100.
    WriteFile(scheme, "0\t30\n3\t100\n5\t20\n");
    // The same weights as the engine run, no bootstrap or crossval, and one case, so the
    // probabilities can be compared exactly.
    const std::string common = " --casebase '" + BundledCaseBase() + "' --cas " + Mancozeb +
                               " --weight-using toxic-units,mode-of-action,molecule-group,substance,exposure"
                               " --bootstrap 0 --no-crossval --cases 1 --format json";
    struct Case {
        const char* name;
        std::string exposure;
        bool note;
    } cases[] = {
        {"one pulse", "--conc 100", false},
        {"three applications", "--conc 100 --applications 3 --interval 7", true},
        {"continuous", "--conc 100 --continuous --duration 10", true},
        {"irregular scheme, largest addition 100", "--scheme '" + scheme + "'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun r = Aquarix("predict " + c.exposure + common);
        ASSERT_EQ(r.Status, 0) << r.Err;
        const json j = json::parse(r.Out);
        ExpectSamePrediction(j, window);
        EXPECT_EQ(j["toxic_units"]["peak"], 1.0);
        EXPECT_TRUE(j["toxic_units"]["twa7"].is_null());
        // Every exposure other than the plain pulse is reduced to one pulse of 100, and the
        // reduction is told both in the JSON note and on standard error.
        if (c.note) {
            for (const char* part : {"Mancozeb (8018-01-7) has no DT50", "one pulse of 100 \xC2\xB5g/l"}) {
                EXPECT_NE(j["note"].get<std::string>().find(part), std::string::npos) << j["note"];
                EXPECT_NE(r.Err.find(part), std::string::npos) << r.Err;
            }
        } else {
            EXPECT_TRUE(j["note"].is_null());
            EXPECT_EQ(r.Err, "");
        }
    }

    // The averages of such a scheme are refused, saying why.
    const TRun twa = Aquarix("predict --kind twa7 --scheme '" + scheme + "'" + common);
    // A twa7 prediction needs a DT50, so it is refused with a message saying why.
    EXPECT_EQ(twa.Status, 1);
    EXPECT_NE(twa.Err.find("twa7 toxic units of Mancozeb cannot be computed: it has no DT50"), std::string::npos)
        << twa.Err;

    const TRun units = Aquarix("toxic-units --casebase '" + BundledCaseBase() + "' --cas " + Mancozeb +
                               " --scheme '" + scheme + "' --format json");
    ASSERT_EQ(units.Status, 0) << units.Err;
    const json tu = json::parse(units.Out);
    EXPECT_EQ(tu["peak"], 1.0);
    EXPECT_TRUE(tu["twa7"].is_null());
    EXPECT_TRUE(tu["twa21"].is_null());
    // toxic-units reduces the same scheme to a single application with the same peak of 1.
    EXPECT_EQ(tu["n_applications"], 1);
    EXPECT_NE(tu["note"].get<std::string>().find("has no DT50"), std::string::npos);
}

TEST(CliToxicUnits, SchemesThatCannotBeHonouredNameTheLine) {
    const std::string negative = TempPath("negative.txt"), back = TempPath("back.txt");
    // The third line adds a negative concentration.
    WriteFile(negative, "0 0.3\n3 0.2\n5 -1\n");
    WriteFile(back, "# days, ug/l\n0 1\n7 1\n3 1\n");
    const std::string cmd = std::string("toxic-units --cas ") + Traxefos + " --scheme ";
    ExpectErrors({
        {"negative concentration", cmd + "'" + negative + "'", 1,
         "negative.txt, line 3: the concentration added, -1, is negative"},
        {"time going back", cmd + "'" + back + "'", 1, "back.txt, line 4: the time 3 comes before"},
        {"prediction refused alike", "predict --cas " + std::string(Traxefos) + " --scheme '" + negative + "'", 1,
         "line 3"},
    });
}

// Non-null probabilities must lie in [0, 1]; the sum is checked only when the group has cases,
// because a group without cases has nothing to sum to 1.
void ExpectProbabilities(const json& group, size_t classes, bool limits) {
    ASSERT_EQ(group["p"].size(), classes);
    double sum = 0;
    for (size_t c = 0; c < classes; ++c) {
        if (group["p"][c].is_null()) continue;
        const double p = group["p"][c].get<double>();
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 1);
        sum += p;
        if (limits) {
            // Limits of the bootstrap samples: they need not enclose the
            // prediction from all cases.
            const double low = group["cl_low"][c].get<double>(), high = group["cl_high"][c].get<double>();
            EXPECT_LE(low, high);
            EXPECT_GE(low, 0);
            EXPECT_LE(high, 1);
        }
    }
    if (group["n_cases"].get<int>() > 0) {
        EXPECT_NEAR(sum, 1, 1e-6) << group["name"];
    }
}

TEST(CliPredict, OneSubstanceWithBootstrapAndCases) {
    const std::string args = std::string("predict --seed 7 --cas ") + Traxefos + " --conc 3 --applications 2 --interval 7";
    json j = AquarixJson(args);
    EXPECT_EQ(j["classes"], json({"no effect", "slight effect", "clear effect"}));
    EXPECT_NE(j["title"].get<std::string>().find("Traxefos = 2 x 3"), std::string::npos) << j["title"];
    // A run with four options set must still give 8 response groups.
    ASSERT_EQ(j["groups"].size(), 8u);  // the insecticide groups
    EXPECT_EQ(j["groups"][0]["variable"], "(Is) Algae and macrophytes");
    EXPECT_EQ(j["groups"][0]["name"], "Algae and macrophytes");
    for (const auto& g : j["groups"]) ExpectProbabilities(g, 3, true);
    EXPECT_EQ(j["goodness_of_fit"]["method"], "Log likelihood (binary data)");
    EXPECT_TRUE(j["goodness_of_fit"]["value"].is_number());

    ASSERT_GE(j["cases"].size(), 1u);
    ASSERT_LE(j["cases"].size(), 10u);
    // last starts at -1 so the first dissimilarity passes; after that each must be no smaller than
    // the one before.
    double last = -1;
    int order = 0;
    for (const auto& c : j["cases"]) {
        EXPECT_EQ(c["order"], ++order);
        EXPECT_GE(c["dissimilarity"].get<double>(), last);
        last = c["dissimilarity"].get<double>();
        for (const char* key : {"cas", "name", "conc", "peak", "twa7", "twa21", "hydrology", "exposure", "reference"})
            EXPECT_TRUE(c.contains(key)) << key;
        EXPECT_EQ(c["effects"].size(), 8u);
    }

    // The same seed gives the same limits.
    EXPECT_EQ(AquarixJson(args), j);
}

TEST(CliPredict, ChoicesShapeTheModel) {
    json five = AquarixJson(std::string("predict --seed 1 --no-crossval --bootstrap 0 --classes 5 --cases 3 --cas ") +
                            Gortisulfuron + " --conc 1 --kind twa7 --weight-using toxic-units,hydrology "
                            "--select-using none --hydrology lotic");
    EXPECT_EQ(five["classes"].size(), 5u);
    // Without crossval no goodness of fit is computed, so it is null.
    EXPECT_TRUE(five["goodness_of_fit"].is_null());
    EXPECT_EQ(five["kind"], "twa7");
    EXPECT_LE(five["cases"].size(), 3u);
    ASSERT_EQ(five["groups"].size(), 8u);  // the herbicide groups
    EXPECT_EQ(five["groups"][0]["variable"], "(H) Community metabolism");
    for (const auto& g : five["groups"]) {
        ExpectProbabilities(g, 5, false);
        // With --bootstrap 0 there are no limits, so cl_low is null.
        EXPECT_TRUE(g["cl_low"][0].is_null());
    }
    EXPECT_NE(five["title"].get<std::string>().find("TWA7 ToxUnit"), std::string::npos);
}

TEST(CliPredict, AdjustedR2WarnsOnStandardError) {
    const std::string settings = TempPath("gof.ker");
    const std::string predict = std::string("predict --no-crossval --bootstrap 0 --cas ") + Traxefos + " --conc 3";
    ASSERT_EQ(Aquarix(predict + " --save '" + settings + "'").Status, 0);
    // The check lines are removed so that editing the gofm value does not make the file fail its
    // check.
    const std::string saved = WithoutCheckLines(ReadFile(settings));
    const size_t at = saved.find("gofm,");
    ASSERT_NE(at, std::string::npos) << saved;
    const size_t end = saved.find("\r\n", at);
    const std::string warning =
        "aquarix: Warning: the selected goodness of fit measure is not suited for nominal variables\n";
    // Measures 0 and 1 warn about nominal variables; 2 and 3 do not.
    for (const auto& [method, warns] : {std::pair{0, true}, {1, true}, {2, false}, {3, false}}) {
        // Only the value after "gofm," changes; everything before and from the line's CRLF on is
        // kept.
        WriteFile(settings, saved.substr(0, at) + "gofm, " + std::to_string(method) + saved.substr(end));
        const TRun r = Aquarix("predict --no-crossval --bootstrap 0 --settings '" + settings + "'");
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, warns ? warning : "") << "method " << method;
    }
}

TEST(CliPredict, SelectionOfTheOnlyCategoryTakesEveryCase) {
    // A case base whose experiments are all lentic: hydrology has one category.
    std::string lentic = ReadFile(Fixture("casebase.dat"));
    // Each ",Lotic;" (7 characters) is replaced by ",Lentic;"; the search restarts from the start
    // of the text until none is left.
    for (size_t at; (at = lentic.find(",Lotic;")) != std::string::npos;) lentic.replace(at, 7, ",Lentic;");
    const std::string casebase = TempPath("lentic.dat");
    WriteFile(casebase, lentic);
    const std::string args = std::string("predict --seed 2 --no-crossval --bootstrap 0 --cas ") + Traxefos +
                             " --conc 3 --casebase '" + casebase + "'";
    json selected = AquarixJson(args + " --select-using hydrology");
    json all = AquarixJson(args + " --select-using none");
    ASSERT_EQ(selected["groups"].size(), all["groups"].size());
    for (size_t g = 0; g < all["groups"].size(); ++g) {
        EXPECT_GT(selected["groups"][g]["n_cases"].get<int>(), 0);
        // With only one hydrology category, selecting by hydrology keeps every case, so the
        // probabilities equal those with no selection.
        EXPECT_EQ(selected["groups"][g]["p"], all["groups"][g]["p"]);
    }
}

TEST(CliGradient, DoublingStepsWithPredictions) {
    const double hc50 = Substance(Traxefos)["hc50"].get<double>();
    json j = AquarixJson(std::string("gradient --seed 3 --bootstrap 20 --cas ") + Traxefos + " --conc 3 --steps 4 --from 0.1");
    ASSERT_EQ(j["groups"].size(), 8u);
    for (const auto& g : j["groups"]) {
        ASSERT_EQ(g["rows"].size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const json& row = g["rows"][i];
            EXPECT_EQ(row["step"], i + 1);
            // Steps double from --from: toxic units 0.1, 0.2, 0.4, 0.8 for steps 1 to 4.
            EXPECT_NEAR(row["tu"].get<double>(), 0.1 * std::pow(2.0, static_cast<double>(i)), 1e-12);
            // The concentration of each step is its toxic units times HC50.
            EXPECT_NEAR(row["conc"].get<double>(), row["tu"].get<double>() * hc50, 1e-9);
            ExpectProbabilities(row, 3, true);
        }
    }
    // More toxic units shift the insects towards clear effects.
    const json& insects = j["groups"][3];
    EXPECT_EQ(insects["variable"], "(Is) Insects");
    // Class index 2 is clear effect; its probability at step 4 must be at least that at step 1.
    EXPECT_GE(insects["rows"][3]["p"][2].get<double>(), insects["rows"][0]["p"][2].get<double>());
}


// A saved model keeps the exposure entered: one that does not weigh the toxic
// units reads back and predicts, the saved scheme holds when only the
// concentration is given anew, and an older file without the exposure still
// predicts from its toxic units.
TEST(CliPredict, SettingsKeepTheExposure) {
    const std::string settings = TempPath("exposure.ker");
    const std::string scheme = std::string(" --cas ") + Traxefos + " --conc 3 --applications 3 --interval 7";
    const std::string quiet = "predict --no-crossval --bootstrap 0 --kind twa7";
    // Saved with weights that exclude the toxic units; the reloaded model has to give the same
    // title, groups and toxic units.
    const json saved = AquarixJson(quiet + scheme + " --weight-using dt50,henry,koc --select-using none --save '" +
                                   settings + "'");
    const json again = AquarixJson("predict --no-crossval --bootstrap 0 --settings '" + settings + "'");
    EXPECT_EQ(again["title"], saved["title"]);
    EXPECT_EQ(again["groups"], saved["groups"]);
    EXPECT_EQ(again["toxic_units"], saved["toxic_units"]);

    ASSERT_EQ(Aquarix(quiet + scheme + " --save '" + settings + "'").Status, 0);
    // --conc 5 replaces only the concentration, so the saved 3 applications every 7 days stay, and
    // twa7 equals toxic-units for that scheme.
    const json other = AquarixJson("predict --no-crossval --bootstrap 0 --settings '" + settings + "' --conc 5");
    const json units = AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --conc 5 --applications 3 --interval 7");
    EXPECT_EQ(other["toxic_units"]["twa7"], units["twa7"]);
    EXPECT_EQ(other["title"].get<std::string>().rfind("Traxefos = 3 x 5 \xC2\xB5g/l every 7 days - TWA7", 0), 0u)
        << other["title"];

    // Without the exposure's lines (and the check line, which would no longer
    // match) the toxic units stand as saved, as in a file of an older version.
    std::string text = ReadFile(settings);
    std::string older;
    // Each line is taken with its CRLF; a last line without one runs to the end of the text.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        end = end == std::string::npos ? text.size() : end + 2;
        const std::string line = text.substr(at, end - at);
        // Drops the exposure lines, known by a 4-character key and a comma as the fifth character,
        // together with the kver and kchk lines.
        if (!(line.size() > 4 && line[0] == 'c' && line[4] == ',' &&
              std::string("cExp cCon cApp cInt cDur cTun cAdd cKnd").find(line.substr(0, 4)) != std::string::npos) &&
            line.rfind("kver,", 0) != 0 && line.rfind("kchk,", 0) != 0)
            older += line;
        at = end;
    }
    // Something must have been removed, or the older-file case would not be tested.
    ASSERT_NE(older, text);
    WriteFile(settings, older);
    // The same prediction computed afresh from the command line is the comparison for the stripped
    // file.
    const json before = AquarixJson(quiet + scheme);
    const json read = AquarixJson("predict --no-crossval --bootstrap 0 --settings '" + settings + "'");
    ASSERT_EQ(read["groups"].size(), before["groups"].size());
    // An older file holds its target value to 10 digits.
    for (size_t g = 0; g < before["groups"].size(); ++g)
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(read["groups"][g]["p"][k].get<double>(), before["groups"][g]["p"][k].get<double>(), 1e-9);
    EXPECT_NEAR(read["toxic_units"]["twa7"].get<double>(), before["toxic_units"]["twa7"].get<double>(),
                1e-9 * before["toxic_units"]["twa7"].get<double>());
}

// A saved model cut short (a failed copy, a download that stopped) is
// refused with the file's name and line; it never predicts as another model.
TEST(CliPredict, CutSettingsFilesAreRefused) {
    const std::string whole = TempPath("whole-predict.ker"), cut = TempPath("cut-predict.ker");
    const std::string predict = std::string("predict --no-crossval --bootstrap 0 --cas ") + Traxefos + " --conc 3";
    ASSERT_EQ(Aquarix(predict + " --save '" + whole + "'").Status, 0);
    const std::string text = ReadFile(whole);
    std::vector<size_t> cuts;
    // Collects every offset just past a newline, except one at the very end of the file.
    for (size_t n = text.find('\n'); n != std::string::npos && n + 1 < text.size(); n = text.find('\n', n + 1))
        cuts.push_back(n + 1);
    ASSERT_GT(cuts.size(), 20u);
    // The first lines, some in the middle, the last ones, and bytes within lines.
    const std::vector<size_t> chosen = {1, 3, cuts[0], cuts[1], cuts[cuts.size() / 2], cuts[cuts.size() - 2],
                                        cuts.back(), cuts.back() - 5, text.size() - 1};
    for (size_t n : chosen) {
        WriteFile(cut, text.substr(0, n));
        const TRun r = Aquarix("predict --no-crossval --bootstrap 0 --settings '" + cut + "'");
        EXPECT_EQ(r.Status, 1) << n << ": " << r.Out;
        // Each cut file must be refused with its name and a line number.
        EXPECT_NE(r.Err.find("\"" + cut + "\", line "), std::string::npos) << n << ": " << r.Err;
    }
    // The whole file still predicts, so the failures come from the cuts.
    EXPECT_EQ(Aquarix("predict --no-crossval --bootstrap 0 --settings '" + whole + "'").Status, 0);
}

// Exposure numbers are refused where they are typed, in the user's words: a
// comma that may separate thousands, a concentration no water holds, one
// that is not above 0; a selection that keeps no case says what it asked.
TEST(CliPredict, ExposureNumbersAreCheckedWhereTyped) {
    const std::string tu = std::string("toxic-units --cas ") + Traxefos;
    // Values typed on the command line are usage errors and exit with 2.
    ExpectErrors({
        {"thousands or decimals", tu + " --conc 1,000", 2,
         "\"1,000\" is not a number: write 1000 if the comma separates thousands, or 1.000 if it is a decimal mark"},
        {"decimal comma", tu + " --conc 0,5", 2, "\"0,5\" is not a number: write 0.5"},
        {"grouped thousands", tu + " --conc 12,500.5", 2, "write 12500.5"},
        {"more than water holds", tu + " --conc 1e308", 2, "is more than any water holds"},
        {"zero", tu + " --conc 0", 2, "The concentration 0 \u00b5g/l is not above 0"},
        {"interval beyond any study", tu + " --conc 1 --applications 2 --interval 1e308", 2, "lies beyond"},
        {"mixture", "mixture --substance " + std::string(Traxefos) + "=1e300", 2, "more than any water holds"},
    });
    const TRun r = Aquarix(std::string("predict --seed 1 --no-crossval --bootstrap 0 --cas ") + Traxefos +
                           " --conc 1e9");
    // At 1e9 the toxic units lie far from every case, so the selection keeps none; the message
    // speaks of the range factor and mentions no internal name such as MEAN or _ToxUnit.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("No case in the case base passes the selection: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("within a factor 10 of"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Widen the range factor"), std::string::npos) << r.Err;
    for (const char* internal : {"MEAN", "_ToxUnit"}) EXPECT_EQ(r.Err.find(internal), std::string::npos) << r.Err;
}

// The limits say what they are, mark a prediction outside them, and can be
// bias-corrected; the rule goes into a saved model only when it is not the
// default, and a seeded run gives the same limits with any number of threads.
TEST(CliPredict, ConfidenceLimitRules) {
    const std::string args = std::string("predict --seed 7 --no-crossval --cas ") + Traxefos +
                             " --conc 3 --applications 2 --interval 7 --bootstrap 300";
    json plain = AquarixJson(args);
    EXPECT_EQ(plain["limits"]["rule"], "percentile");
    EXPECT_EQ(plain["limits"]["description"], "5-95 % bootstrap percentiles, a 90 % interval");
    json corrected = AquarixJson(args + " --limits bias-corrected");
    EXPECT_EQ(corrected["limits"]["rule"], "bias-corrected");
    EXPECT_EQ(corrected["limits"]["description"], "bias-corrected 5-95 % bootstrap percentiles, a 90 % interval");
    bool differ = false;
    for (const json* j : {&plain, &corrected})
        for (const auto& g : (*j)["groups"])
            for (size_t c = 0; c < g["p"].size(); ++c) {
                if (g["p"][c].is_null()) continue;
                const double p = g["p"][c], low = g["cl_low"][c], high = g["cl_high"][c];
                // For both rules, outside_limits is true exactly when the probability lies below
                // cl_low or above cl_high.
                EXPECT_EQ(g["outside_limits"][c].get<bool>(), p < low || p > high) << g["name"];
            }
    for (size_t g = 0; g < plain["groups"].size(); ++g) {
        // The rule changes only the limits: probabilities are equal, and at least one limit must
        // differ.
        EXPECT_EQ(plain["groups"][g]["p"], corrected["groups"][g]["p"]);
        differ = differ || plain["groups"][g]["cl_low"] != corrected["groups"][g]["cl_low"] ||
                 plain["groups"][g]["cl_high"] != corrected["groups"][g]["cl_high"];
    }
    EXPECT_TRUE(differ);
    // With a seed the result does not depend on the thread count.
    EXPECT_EQ(AquarixJson(args + " --limits bias-corrected --threads 1"), AquarixJson(args + " --limits bias-corrected --threads 2"));

    const std::string saved = TempPath("bc.ker"), plainSaved = TempPath("plain.ker");
    AquarixJson(args + " --limits bias-corrected --save '" + saved + "'");
    AquarixJson(args + " --save '" + plainSaved + "'");
    // clmt,1 is written only for the bias-corrected rule; the default writes no clmt line.
    EXPECT_NE(ReadFile(saved).find("\r\nclmt,1\r\n"), std::string::npos);
    EXPECT_EQ(ReadFile(plainSaved).find("clmt"), std::string::npos);
    // The rule read back from the file is used without --limits.
    json again = AquarixJson("predict --seed 7 --no-crossval --bootstrap 300 --settings '" + saved + "'");
    EXPECT_EQ(again["limits"]["rule"], "bias-corrected");

    json gradient = AquarixJson(std::string("gradient --seed 3 --steps 2 --bootstrap 50 --cas ") + Traxefos +
                                " --conc 1 --limits bias-corrected");
    EXPECT_EQ(gradient["limits"]["rule"], "bias-corrected");
    EXPECT_TRUE(gradient["groups"][0]["rows"][0]["outside_limits"].is_array());
}
// The domain's own keys are checked as the model's are: a weight, range
// factor or exposure that would not predict is refused with the file and its
// line.
TEST(CliPredict, DomainKeysOfASettingsFileAreChecked) {
    const std::string settings = TempPath("domain-keys.ker"), edited = TempPath("domain-keys-edited.ker");
    ASSERT_EQ(Aquarix(std::string("predict --no-crossval --bootstrap 0 --cas ") + Traxefos +
                      " --conc 3 --applications 2 --interval 7 --save '" + settings + "'")
                  .Status,
              0);
    // The check lines are removed so that each edit reaches the key check, not the file check.
    const std::string saved = WithoutCheckLines(ReadFile(settings));
    const struct {
        const char* Line;
        const char* Replacement;
        const char* Message;
    } cases[] = {
        {"wTOX,", "wTOX, 1e308", "the value of wTOX must lie between 0 and 1e+06, not 1e308"},
        {"wCAS,", "wCAS, -2", "the value of wCAS must lie between 0 and 1e+06, not -2"},
        {"fTU ,", "fTU , 1e308", "the value of fTU must lie between 0.0001 and 1e+06"},
        {"cApp,", "cApp, 2.5", "the number of applications 2.5 is not a whole number"},
        {"cCon,", "cCon, inf", "the value of cCon is not a finite number"},
        {"cExp,", "cExp, weekly", "unknown kind of exposure \"weekly\""},
    };
    for (const auto& c : cases) {
        const size_t at = saved.find(std::string("\r\n") + c.Line);
        ASSERT_NE(at, std::string::npos) << c.Line;
        const size_t end = saved.find("\r\n", at + 2);
        // at+2 keeps the CRLF before the key, and the text from the line's own CRLF on stays, so
        // exactly one line is replaced.
        WriteFile(edited, saved.substr(0, at + 2) + c.Replacement + saved.substr(end));
        const TRun r = Aquarix("predict --no-crossval --bootstrap 0 --settings '" + edited + "'");
        EXPECT_EQ(r.Status, 1) << c.Replacement;
        EXPECT_NE(r.Err.find("\"" + edited + "\", line "), std::string::npos) << r.Err;
        // Each edited value is refused with the file, a line number and the value's rule.
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    }
}

// What a person reads of the commands on the bundled case base - tables,
// csv, help and messages - writes the unit as "\u00b5g/l", never as the case
// base spells it; titles give numbers without padding and groups by their
// names, not their variables.
TEST(CliShownText, OutputsWriteTheUnitAndNamesAsShown) {
    const std::string scheme = TempPath("shown_scheme.txt"), profile = TempPath("shown_profile.txt");
    WriteFile(scheme, "0\t0.1\n3\t0.3\n5\t0.2\n");
    WriteFile(profile, "day\tconc\n0\t0\n1\t10\n2\t0\n10\t0\n");
    const std::string base = " --casebase '" + BundledCaseBase() + "'";
    const std::string chlorpyrifos = base + " --cas 2921-88-2", fast = " --bootstrap 0 --no-crossval";
    // Seven commands, each run as table and csv, give runs 0 to 13; the three helps follow as 14
    // to 16.
    const std::vector<std::string> commands = {
        "toxic-units" + chlorpyrifos + " --conc 0.2",
        "toxic-units" + chlorpyrifos + " --profile '" + profile + "'",
        "predict" + chlorpyrifos + " --conc 0.2 --applications 3 --interval 7" + fast,
        "predict" + chlorpyrifos + " --scheme '" + scheme + "'" + fast,
        "predict" + base + " --cas " + Mancozeb + " --conc 100 --applications 3 --interval 7" + fast,
        "gradient" + chlorpyrifos + " --conc 0.2 --steps 3" + fast,
        "mixture" + base + fast + " --substance 2921-88-2=0.1 --substance 333-41-5=0.5",
    };
    const std::vector<std::string> helps = {"predict --help", "mixture --help", "toxic-units --help"};
    std::vector<std::pair<std::string, TRun>> runs;
    for (const auto& c : commands)
        for (const char* format : {" --format table", " --format csv"}) runs.emplace_back(c + format, Aquarix(c + format));
    for (const auto& c : helps) runs.emplace_back(c, Aquarix(c));
    for (const auto& [args, r] : runs) {
        SCOPED_TRACE(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // Both outputs are searched for the ASCII unit spellings, doubled spaces after "ca." and
        // "=", and the group variables' prefixes.
        for (const std::string& text : {r.Out, r.Err})
            for (const char* wrong : {"ug/l", "ug/L", "ca.  ", "=  ", "(Is) ", "(I) "})
                EXPECT_EQ(text.find(wrong), std::string::npos) << "\"" << wrong << "\" in\n" << text;
    }
    // Index 10 is command 5, gradient, in table form (5*2 = 10).
    const auto& [args, gradient] = runs[10];
    ASSERT_NE(args.find("gradient"), std::string::npos);
    EXPECT_NE(gradient.Out.find("Effect on Insects\n"), std::string::npos) << gradient.Out;
    EXPECT_NE(runs[0].second.Out.find("HC50 = 0.5 \u00b5g/l"), std::string::npos) << runs[0].second.Out;
    // Index 12 is command 6, mixture, in table form.
    EXPECT_NE(runs[12].second.Out.find("Conc (\u00b5g/l)"), std::string::npos) << runs[12].second.Out;
}

}  // namespace
}  // namespace aquarix::clitest

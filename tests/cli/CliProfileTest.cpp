// Exposure to a concentration profile on the command line: its toxic units
// and summary, predictions on it, the model saved with it, and the files and
// options it refuses.
#include <gtest/gtest.h>

#include <string>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

// Traxefos has a DT50 and Helrathrin does not; the "no DT50 needed" case below relies on this
// difference to show that a profile never asks for one.
constexpr const char* Traxefos = "990148-88-4";    // insecticide with a DT50
constexpr const char* Helrathrin = "998100-43-9";  // insecticide without a DT50

// A spike of 100 ug/l.d on day 1 and a fortnight at 30 ug/l: the largest
// week is on the plateau, away from the peak; the largest 21 days hold the
// whole plateau, 450 ug/l.d.
const char* const TwoPeaks = "day;ug/l\n0;0\n1;100\n2;0\n10;0\n11;30\n25;30\n26;0\n40;0\n";
// The same in hours and mg/l, tab-separated, with a comment.
const char* const TwoPeaksInHours =
    "# hourly output\nhour\tmg/l\n0\t0\n24\t0.1\n48\t0\n240\t0\n264\t0.03\n600\t0.03\n624\t0\n960\t0\n";

// Runs toxic-units with a concentration of 1 and reads back the JSON's "hc50" field; the tests
// divide expected concentrations by it to turn them into toxic units.
double HC50(const std::string& cas) {
    return AquarixJson("toxic-units --cas " + cas + " --conc 1")["hc50"].get<double>();
}

TEST(CliProfile, ToxicUnitsAndSummary) {
    const std::string days = TempPath("two_peaks.csv"), hours = TempPath("two_peaks_hours.txt");
    WriteFile(days, TwoPeaks);
    WriteFile(hours, TwoPeaksInHours);
    // All three cases must give the same numbers: the hourly file is the same profile, since 24 h
    // is day 1 and 0.1 mg/l is 100 ug/l, and the Helrathrin case gets the same ratios from its own
    // HC50.
    const struct {
        const char* name;
        std::string cas, args;
    } cases[] = {
        {"days and ug/l", Traxefos, "--profile '" + days + "'"},
        {"hours and mg/l", Traxefos, "--profile '" + hours + "' --hours --mg"},
        {"no DT50 needed", Helrathrin, "--profile '" + days + "'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double hc50 = HC50(c.cas);
        const json j = AquarixJson("toxic-units --cas " + c.cas + " " + c.args);
        // The peak toxic unit is the 100 ug/l spike over the HC50, checked to a relative 1e-12.
        EXPECT_NEAR(j["peak"].get<double>(), 100 / hc50, 1e-12 * 100 / hc50);
        // The plateau is 14 days at 30 ug/l (days 11 to 25), so a 7-day window placed wholly on it
        // averages exactly 30.
        EXPECT_NEAR(j["twa7"].get<double>(), 30 / hc50, 1e-12 * 30 / hc50);
        // The 450 ug/l.d is traced as 15 for the ramp from day 10 to 11, 14 x 30 = 420 on the
        // plateau and 15 for the ramp to day 26. The spike cannot share a 21-day window with it,
        // since days 0 to 26 span 26 days.
        EXPECT_NEAR(j["twa21"].get<double>(), 450.0 / 21 / hc50, 1e-12 * 30 / hc50);
        EXPECT_TRUE(j["note"].is_null());
        const json& p = j["profile"];
        // Eight data rows follow the header line.
        EXPECT_EQ(p["points"], 8);
        // The span runs from the first time, 0, to the last, 40.
        EXPECT_DOUBLE_EQ(p["span_days"].get<double>(), 40);
        EXPECT_DOUBLE_EQ(p["peak_day"].get<double>(), 1);
        EXPECT_NEAR(p["peak_conc"].get<double>(), 100, 1e-12);
        const double start7 = p["twa7"]["start_day"].get<double>(), start21 = p["twa21"]["start_day"].get<double>();
        // A 7-day window lies wholly on the plateau only if it starts between day 11 and day 25 -
        // 7 = 18.
        EXPECT_TRUE(start7 >= 11 - 1e-9 && start7 <= 18 + 1e-9) << start7;
        EXPECT_NEAR(p["twa7"]["end_day"].get<double>() - start7, 7, 1e-9);
        // The nonzero part runs from day 10 to 26 (16 days), so a 21-day window holding all of it
        // starts between 26 - 21 = 5 and 10.
        EXPECT_TRUE(start21 >= 5 - 1e-9 && start21 <= 10 + 1e-9) << start21;
        // At 40 days the profile is longer than 21 days, so the window is not cut short.
        EXPECT_EQ(p["twa21"]["shortened"], false);
    }
    // Pulses have no profile.
    EXPECT_TRUE(AquarixJson(std::string("toxic-units --cas ") + Traxefos + " --conc 1")["profile"].is_null());

    // The text form shows the windows.
    const TRun text = Aquarix(std::string("toxic-units --cas ") + Traxefos + " --profile '" + days + "'");
    // ASSERT stops here so that the text searches below do not run on the output of a failed run.
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_NE(text.Out.find("DT50 = not used with a profile"), std::string::npos) << text.Out;
    // \xC2\xB5 is the UTF-8 encoding of the micro sign; the window is expected to be shown
    // starting where the plateau starts.
    EXPECT_NE(text.Out.find("Largest 7-day average   30 \xC2\xB5g/l, days 11 to 18"), std::string::npos) << text.Out;
}

TEST(CliProfile, ShorterThanAWindowIsSaid) {
    const std::string shortProfile = TempPath("ten_days.csv");
    // Two comma-separated points with no header: a straight rise from 2 at day 0 to 4 at day 10.
    WriteFile(shortProfile, "0,2\n10,4\n");
    const TRun r = Aquarix(std::string("toxic-units --format json --cas ") + Traxefos + " --profile '" + shortProfile + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const json j = json::parse(r.Out);
    const std::string note = "The profile covers only 10 days: the TWA21 is the average over those 10 days, not over 21";
    EXPECT_EQ(j["note"], note);
    // The note goes both into the JSON and to standard error, with the "aquarix: " prefix.
    EXPECT_EQ(r.Err, "aquarix: " + note + "\n");
    EXPECT_EQ(j["profile"]["twa21"]["shortened"], true);
    EXPECT_DOUBLE_EQ(j["profile"]["twa21"]["days"].get<double>(), 10);
    // The average of a linear rise from 2 to 4 over its 10 days is 3; multiplying by the HC50
    // turns the toxic unit back into ug/l.
    EXPECT_NEAR(j["twa21"].get<double>() * HC50(Traxefos), 3, 1e-12);
}

TEST(CliProfile, PredictSavesTheProfileAndTheSettingsReadItAgain) {
    const std::string profile = TempPath("scenario.csv"), settings = TempPath("profile.ker");
    WriteFile(profile, TwoPeaks);
    // Every run below uses the same options, so that a model read again from the settings can be
    // compared field by field with the one that was saved.
    const std::string common = " --bootstrap 0 --no-crossval --cases 1";
    const json j = AquarixJson(std::string("predict --cas ") + Traxefos + " --kind twa7 --profile '" + profile +
                               "' --save '" + settings + "'" + common);
    // The expected TWA7 is the 30 ug/l plateau in toxic units, the same as in
    // ToxicUnitsAndSummary.
    const double tu = 30 / HC50(Traxefos);
    // rfind with position 0 can only match at the start, so this checks that the title begins with
    // the text.
    EXPECT_EQ(j["title"].get<std::string>().rfind("Traxefos = profile scenario.csv - TWA7 ToxUnit = ", 0), 0u)
        << j["title"];
    EXPECT_NEAR(j["toxic_units"]["twa7"].get<double>(), tu, 1e-12 * tu);
    EXPECT_EQ(j["profile"]["points"], 8);
    // The saved settings are expected to hold a "cPrf, " entry at the start of a line ended by
    // CRLF.
    EXPECT_NE(ReadFile(settings).find("\r\ncPrf, "), std::string::npos);

    // The saved model alone: the profile is read again, to the same model.
    const json again = AquarixJson("predict --settings '" + settings + "'" + common);
    EXPECT_EQ(again["title"], j["title"]);
    EXPECT_EQ(again["groups"], j["groups"]);
    EXPECT_EQ(again["profile"], j["profile"]);

    // Another exposure replaces the profile in the next saved model.
    AquarixJson("predict --settings '" + settings + "' --conc 1 --save '" + settings + "'" + common);
    EXPECT_EQ(ReadFile(settings).find("cPrf"), std::string::npos);

    const json gradient =
        AquarixJson(std::string("gradient --bootstrap 0 --steps 2 --cas ") + Traxefos + " --profile '" + profile + "'");
    EXPECT_EQ(gradient["profile"]["points"], 8);
    // With --steps 2 the first group of the gradient has one row per step.
    EXPECT_EQ(gradient["groups"][0]["rows"].size(), 2u);

    // A profile that has changed so that it cannot be read is named.
    AquarixJson(std::string("predict --cas ") + Traxefos + " --profile '" + profile + "' --save '" + settings + "'" +
                common);
    // Rewritten to a single point, the profile no longer gives what the model saved, and the
    // expected error says it cannot be read.
    WriteFile(profile, "0;1\n");
    // Each entry gives a name, the command, the expected exit status and a text the error must
    // contain.
    ExpectErrors({{"profile changed since", "predict --settings '" + settings + "'" + common, 1,
                   "the model's concentration profile cannot be read"}});
}

TEST(CliProfile, RefusedFilesAndOptions) {
    const std::string bad = TempPath("bad_profile.csv"), good = TempPath("good_profile.csv");
    WriteFile(bad, "time,conc\n0,1\n2,0.5\n1,0.2\n");
    WriteFile(good, TwoPeaks);
    const std::string cmd = std::string("toxic-units --cas ") + Traxefos;
    // File and data errors are expected to exit with 1, and options that conflict or are misplaced
    // with 2.
    ExpectErrors({
        {"time going back", cmd + " --profile '" + bad + "'", 1,
         "bad_profile.csv, line 4: the time 1 does not come after the time above it (2): times must rise"},
        {"prediction refused alike", "predict --cas " + std::string(Traxefos) + " --profile '" + bad + "'", 1,
         "line 4"},
        {"missing file", cmd + " --profile /nonexistent/profile.csv", 1, "/nonexistent/profile.csv"},
        {"profile with a concentration", cmd + " --profile '" + good + "' --conc 1", 2,
         "--profile describes the whole exposure"},
        {"profile with a scheme", cmd + " --profile '" + good + "' --scheme '" + good + "'", 2,
         "--profile describes the whole exposure"},
        {"mg without a profile", cmd + " --conc 1 --mg", 2, "--mg applies to --profile only"},
        {"hours without a file", cmd + " --conc 1 --hours", 2, "--hours applies to --scheme and --profile only"},
    });
}

}  // namespace
}  // namespace aquarix::clitest

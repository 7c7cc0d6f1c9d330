// The framework's model on a small data set with a settings file, and the
// settings files the command line writes and reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "CliRun.h"
#include "cbr/KerSettings.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

// Equal structure and texts; numbers within a relative 1e-9 (a model read
// back from its file has its target as 15-digit text).
void ExpectNear(const json& a, const json& b, const std::string& where = "") {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(y))) << where;
        return;
    }
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.is_object() || a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string key = a.is_object() ? it.key() : std::to_string(std::distance(a.begin(), it));
            ExpectNear(*it, a.is_object() ? b.at(it.key()) : b.at(static_cast<size_t>(std::distance(a.begin(), it))),
                       where + "/" + key);
        }
        return;
    }
    EXPECT_EQ(a, b) << where;
}

std::string SmallModel(const std::string& command) {
    return "model " + command + " --seed 5 --data '" + Fixture("small.dat") + "' --settings '" + Fixture("small.ker") + "'";
}

TEST(CliModel, PredictWithLimitsAndBootstrapSamples) {
    json p = AquarixJson(SmallModel("predict"));
    EXPECT_EQ(p["title"], "Response from dose and temperature");
    ASSERT_EQ(p["responses"].size(), 1u);
    const json& y = p["responses"][0];
    EXPECT_EQ(y["variable"], "Y");
    // Y is about 2 + 3 X - 0.5 Z: the target X = 5, Z = 3 lies near 15.5.
    EXPECT_NEAR(y["prediction"].get<double>(), 15.5, 1.5);
    EXPECT_EQ(y["n_cases"], 7);  // five nearest, widened by one, plus the case at the limit
    EXPECT_LE(y["cl_low"].get<double>(), y["cl_high"].get<double>());
    EXPECT_EQ(p["n_bootstrap"], 200);

    json b = AquarixJson(SmallModel("bootstrap") + " --bootstrap 50");
    EXPECT_EQ(b["responses"][0]["bootstrap"].size(), 50u);
    EXPECT_EQ(b["responses"][0]["prediction"], y["prediction"]);

    json none = AquarixJson(SmallModel("predict") + " --bootstrap 0");
    EXPECT_TRUE(none["responses"][0]["cl_low"].is_null());
}

TEST(CliModel, CrossValidationMeasures) {
    json j = AquarixJson(SmallModel("crossval"));
    for (const char* key : {"mean_adj_r2", "min_adj_r2", "log_likelihood", "fraction_correct"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["goodness_of_fit"]["method"], "Mean adj. R2");
    EXPECT_GT(j["mean_adj_r2"].get<double>(), 0.5);
    EXPECT_EQ(j["goodness_of_fit"]["value"], j["mean_adj_r2"]);
    EXPECT_EQ(j["responses"][0]["adj_r2"], j["mean_adj_r2"]);
}

TEST(CliModel, RegressionAsTheRegressionWindowShowsIt) {
    json j = AquarixJson(SmallModel("regress"));
    const json& y = j["responses"][0];
    EXPECT_EQ(y["n"], 20);
    EXPECT_EQ(y["k"], 2);
    EXPECT_NEAR(y["beta"][1].get<double>(), 3, 0.1);
    EXPECT_NEAR(y["beta"][2].get<double>(), -0.5, 0.1);
    const std::string summary = y["summary"];
    EXPECT_EQ(summary.rfind("Regression Summary :  \r\n\r\nn      =    20\r\n", 0), 0u) << summary;
    EXPECT_EQ(y["equation"].get<std::string>().rfind("Eq: y = ", 0), 0u);

    TRun text = Aquarix(SmallModel("regress"));
    ASSERT_EQ(text.Status, 0) << text.Err;
    EXPECT_EQ(text.Out.rfind("Dependent variable = Y\nRegression Summary :  \n\nn      =    20\n", 0), 0u) << text.Out;
}

TEST(CliSettings, DataReferenceOfASettingsFile) {
    // A settings file that names the data: the model commands and convert
    // find the data through it.
    const std::string ker = TempPath("ref.ker"), dat = TempPath("ref.dat");
    TRun r = Aquarix("convert '" + Fixture("small.dat") + "' '" + ker + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(ReadFile(ker).find("file,1\t" + Fixture("small.dat")), std::string::npos) << ReadFile(ker);
    r = Aquarix("convert '" + ker + "' '" + dat + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(AquarixJson("eval --data '" + dat + "' 'X*Y'"), AquarixJson("eval --data '" + Fixture("small.dat") + "' 'X*Y'"));

    const std::string model = TempPath("model.ker");
    WriteFile(model, ReadFile(Fixture("small.ker")) + "file,1\t" + Fixture("small.dat") + "\r\n");
    json viaRef = AquarixJson("model predict --seed 5 --settings '" + model + "'");
    EXPECT_EQ(viaRef, AquarixJson(SmallModel("predict")));
}

TEST(CliSettings, SavedPredictionModelIsReused) {
    const std::string ker = TempPath("predict.ker");
    const std::string args = "predict --seed 4 --no-crossval --cas 990148-88-4 --conc 3 --classes 5 --kind twa21 "
                             "--weight-using toxic-units,hydrology --select-using nearby-toxic-units,hydrology "
                             "--hydrology Lotic";
    json first = AquarixJson(args + " --save '" + ker + "'");
    ASSERT_NE(ReadFile(ker), "");
    // Everything comes back from the file: substance, exposure and choices.
    json again = AquarixJson("predict --seed 4 --no-crossval --settings '" + ker + "'");
    EXPECT_EQ(again["title"].get<std::string>().substr(0, 11), "Traxefos = ");
    EXPECT_EQ(again["kind"], "twa21");
    EXPECT_EQ(again["classes"].size(), 5u);
    ExpectNear(again["groups"], first["groups"]);
    ExpectNear(again["cases"], first["cases"]);
    // An option given on the command line wins over the file.
    json three = AquarixJson("predict --seed 4 --no-crossval --classes 3 --settings '" + ker + "'");
    EXPECT_EQ(three["classes"].size(), 3u);
}

TEST(CliSettings, ManyBootstrapRepetitionsReadBack) {
    const std::string ker = TempPath("many.ker");
    const std::string args = "predict --seed 4 --no-crossval --cas 990148-88-4 --conc 3";
    json first = AquarixJson(args + " --bootstrap 40000 --save '" + ker + "'");
    EXPECT_NE(ReadFile(ker).find("\r\nnboo,40000\r\n"), std::string::npos);
    json again = AquarixJson("predict --seed 4 --no-crossval --bootstrap 0 --settings '" + ker + "'");
    ExpectNear(again["groups"][0]["p"], first["groups"][0]["p"]);
}

TEST(CliSettings, SelectionThatCannotSelectIsReported) {
    const std::string small = "'" + Fixture("small.dat") + "'";
    struct Case {
        const char* name;
        const char* line;
        const char* message;
    } cases[] = {
        {"no condition", "SelVar3,0,0,,X+1",
         "\", line 8: The selection \"X+1\": Error in math expression: Expression is not boolean"},
        {"no case passes", "SelVar0,0,0,X,100,NAN", "No case passes the selection \"(X>100)\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ker = TempPath("selection.ker");
        WriteFile(ker, ReadFile(Fixture("small.ker")) + c.line + "\r\n");
        TRun r = Aquarix("model predict --data " + small + " --settings '" + ker + "'");
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    }
}

}  // namespace
}  // namespace aquarix::clitest

namespace aquarix::clitest {
namespace {

TEST(CliOptimize, WeightsImproveAndTheBestModelIsSaved) {
    const std::string out = TempPath("optimized.ker");
    json j = AquarixJson(SmallModel("optimize") + " --weights all --evaluations 40 --out '" + out + "'");
    // The worker may finish the evaluation under way when told to stop.
    EXPECT_GE(j["evaluations"].get<int>(), 40);
    EXPECT_LE(j["evaluations"].get<int>(), 41);
    EXPECT_EQ(j["evaluation_limit"], true);
    EXPECT_EQ(j["model"]["conditional"].size(), 2u);
    const double before = AquarixJson(SmallModel("crossval"))["mean_adj_r2"].get<double>();
    EXPECT_GE(j["goodness_of_fit"]["value"].get<double>(), before);
    // The saved model predicts like any other settings file, under the title
    // of the model it started from.
    EXPECT_NE(ReadFile(out).find("titl,Response from dose and temperature"), std::string::npos) << ReadFile(out);
    json p = AquarixJson("model crossval --data '" + Fixture("small.dat") + "' --settings '" + out + "'");
    EXPECT_NEAR(p["mean_adj_r2"].get<double>(), j["goodness_of_fit"]["value"].get<double>(), 0.01);

    TRun none = Aquarix(SmallModel("optimize"));
    EXPECT_EQ(none.Status, 2);
    EXPECT_NE(none.Err.find("nothing to optimise"), std::string::npos);
}

TEST(CliOptimize, WhatTheWindowVariesTheCommandLineVariesToo) {
    const std::vector<std::string> dissimilarities{"Euclidean Distance", "City Block Distance", "Cord Distance",
                                                   "Chebychev Distance"};
    const std::vector<std::string> standardisations{"No standardization", "Normalize", "Min-Max standardization"};
    struct TCase {
        const char* Name;
        std::string Args;
        bool Distances;
    } cases[] = {
        {"the distance interval", "--min-distance --max-distance", true},
        {"the methods", "--dissimilarity --standardisation", false},
        {"everything at once",
         "--weights all --nearest --power --min-distance --max-distance --dissimilarity --standardisation "
         "--transformations",
         true},
    };
    for (const TCase& c : cases) {
        const std::string args = SmallModel("optimize") + " " + c.Args + " --evaluations 60";
        json j = AquarixJson(args);
        EXPECT_EQ(j["method"], "enter all") << c.Name;
        const json& m = j["model"];
        const double lo = m["min_distance"].get<double>(), hi = m["max_distance"].get<double>();
        if (c.Distances) {
            EXPECT_TRUE(lo >= 0 && lo <= hi && hi <= 10) << c.Name << ": " << lo << ".." << hi;
        } else {
            EXPECT_EQ(lo, 5) << c.Name;  // the settings file's own, untouched
            EXPECT_EQ(hi, 10) << c.Name;
        }
        EXPECT_NE(std::find(dissimilarities.begin(), dissimilarities.end(), m["dissimilarity"]), dissimilarities.end());
        EXPECT_NE(std::find(standardisations.begin(), standardisations.end(), m["standardisation"]),
                  standardisations.end());
        // Seeded: the same run again gives the same result to the last digit.
        EXPECT_EQ(AquarixJson(args), j) << c.Name;
    }
}

TEST(CliOptimize, StepwiseOptimisesOneCandidateAfterAnother) {
    const std::string out = TempPath("stepwise.ker");
    const std::string args = SmallModel("optimize") + " --stepwise --weights all --evaluations 25 --out '" + out + "'";
    json j = AquarixJson(args);
    EXPECT_EQ(j["method"], "stepwise");
    EXPECT_EQ(j["interrupted"], false);
    // Step 0 tries each of the two conditions alone, step 1 both together.
    EXPECT_EQ(j["candidates"], 3);
    std::vector<std::string> report = j["report"];
    for (const char* line : {"Model 0.0", "Model 0.1", "Model 1.0", "Optimized model:"})
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
    // The model kept is saved, under the title of the model it started from.
    const std::string saved = ReadFile(out);
    EXPECT_NE(saved.find("titl,Response from dose and temperature"), std::string::npos) << saved;
    EXPECT_NE(saved.find("CondVar,X"), std::string::npos) << saved;
    EXPECT_EQ(AquarixJson(args), j);

    // With one condition there is nothing to select: an ordinary run, as in
    // the optimisation window.
    const std::string one = TempPath("one.ker");
    WriteFile(one, "titl,One condition\nRespVar,Y,,0\nCondVar,X,,0,1,5\n");
    json single = AquarixJson("model optimize --seed 5 --data '" + Fixture("small.dat") + "' --settings '" + one +
                              "' --stepwise --weights all --evaluations 25");
    EXPECT_EQ(single["method"], "enter all");
    EXPECT_GT(single["evaluations"].get<int>(), 0);
    EXPECT_FALSE(single.contains("report"));
}

TEST(CliOptimize, ChoicesTheModelCannotTakeAreNamed) {
    const std::string moving = TempPath("moving.ker");
    WriteFile(moving, ReadFile(Fixture("small.ker")) + "prme,MovingAv\n");
    const std::string movingModel =
        "model optimize --data '" + Fixture("small.dat") + "' --settings '" + moving + "'";
    ExpectErrors({
        {"nothing to optimise", SmallModel("optimize"), 2,
         "give --weights, --ranges, --nearest, --power, --min-distance, --max-distance, --dissimilarity, "
         "--standardisation or --transformations"},
        {"a weight past the last variable", SmallModel("optimize") + " --weights 0,2", 2,
         "--weights: the model has 2 conditional variables (positions 0 to 1), so there is no position 2"},
        {"a range factor without criteria", SmallModel("optimize") + " --ranges 0", 2,
         "--ranges: the model has 0 selection criteria, so there is no position 0"},
        {"distances of another prediction method", movingModel + " --min-distance", 2,
         "--power, --min-distance and --max-distance shape inverse-distance weights only; the model predicts by "
         "Moving averages"},
        {"a switch given a value", SmallModel("optimize") + " --weights all --stepwise=maybe", 2, "--stepwise"},
    });
    // The other choices still run on that model.
    json j = AquarixJson(movingModel + " --seed 5 --dissimilarity --evaluations 20");
    EXPECT_GT(j["evaluations"].get<int>(), 0);
    EXPECT_EQ(j["model"]["n_nearest"], 5);  // not asked for: as the settings file has it
}

TEST(CliOptimize, InterruptKeepsTheBestModelSoFar) {
    const std::string out = TempPath("interrupted.ker");
    // SIGINT after a moment (long enough for a slow start under the sanitizers
    // to have installed the handler): the run ends cleanly and still writes its model.
    TRun r = Aquarix("--version >/dev/null; timeout --preserve-status -s INT 3 '" AQUARIX_EXE "' " +
                     SmallModel("optimize") + " --weights all --ranges all --nearest --power --format json --out '" +
                     out + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    json j = json::parse(r.Out);
    EXPECT_TRUE(j["interrupted"].get<bool>() || j["converged"].get<bool>()) << r.Out;
    EXPECT_NE(ReadFile(out).find("CondVar,X"), std::string::npos);
}

TEST(CliStepwise, ProgressOnATerminalOnly) {
    if (ReadFile("/usr/bin/script").empty()) GTEST_SKIP() << "no script(1) to give the program a terminal";
    // Standard error on a terminal (script's), standard output thrown away.
    const std::string log = TempPath("terminal.txt");
    TRun r = Aquarix("--version >/dev/null; script -qec \"'" AQUARIX_EXE "' " + SmallModel("stepwise") +
                     " 2>&1 >/dev/null\" '" + log + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("\rstep 0, candidate 1 of 2  goodness of fit "), std::string::npos) << r.Out;
    // Not a terminal: nothing (AquarixJson also checks standard error).
    AquarixJson(SmallModel("stepwise"));
}

// A data set large enough that the selection is still under way when
// interrupted (on a fast machine it may have ended; both are clean).
TEST(CliStepwise, InterruptReportsTheSelectionSoFar) {
    const std::string data = TempPath("large.dat"), settings = TempPath("large.ker");
    std::string text = "#001 KERNO data file\n\n[\"Records\" variables]\nY,BASE,Response,Float;\n";
    for (int v = 1; v <= 8; ++v) text += "X" + std::to_string(v) + ",BASE,Feature,Float;\n";
    text += "\n[\"Records\" data]\n";
    std::string model = "titl,Large\nRespVar,Y,,0\n";
    for (int v = 1; v <= 8; ++v) model += "CondVar,X" + std::to_string(v) + ",,0,1,0\n";
    for (int c = 0; c < 1500; ++c) {
        const std::string id = "c" + std::to_string(c);
        double y = 0;
        for (int v = 1; v <= 8; ++v) {
            const double x = (c * (v + 3) * 7919 % 1000) / 100.0;
            if (v <= 2) y += x;
            text += id + ",X" + std::to_string(v) + "," + std::to_string(x) + ";\n";
        }
        text += id + ",Y," + std::to_string(y) + ";\n";
    }
    WriteFile(data, text);
    WriteFile(settings, model);
    TRun r = Aquarix("--version >/dev/null; timeout --preserve-status -s INT 3 '" AQUARIX_EXE
                     "' model stepwise --format json --data '" + data + "' --settings '" + settings + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    json j = json::parse(r.Out);
    const std::string last = j["report"].back();
    if (j["interrupted"].get<bool>())
        EXPECT_EQ(last.rfind("Stopped by the user after ", 0), 0u) << last;
    else
        EXPECT_EQ(last.find("Stopped by the user"), std::string::npos) << last;
}

TEST(CliStepwise, FullReport) {
    json j = AquarixJson(SmallModel("stepwise"));
    ASSERT_TRUE(j["report"].is_array());
    EXPECT_EQ(j["report"][0], "*********** STEP 0 ***********");
    EXPECT_GE(j["steps"].get<int>(), 1);
    EXPECT_GT(j["best_goodness_of_fit"].get<double>(), 0.5);
}

// --log: the search log, a header and one tab-separated row per evaluation.
TEST(CliModel, OptimizeWritesTheSearchLog) {
    const std::string log = TempPath("KernoCRS.txt");
    json j = AquarixJson(SmallModel("optimize") + " --weights all --evaluations 25 --log '" + log + "'");
    EXPECT_EQ(j["log"], log);
    std::vector<std::string> lines;
    const std::string text = ReadFile(log);
    for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "iter\tWeight X\tWeight Z\tgoodness-of-fit");
    EXPECT_EQ(static_cast<int>(lines.size()) - 1, j["evaluations"].get<int>());
    EXPECT_EQ(lines[1].rfind("0\t", 0), 0u);
    EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), '\t'), 3);
}

// --out holds the result of a run that ended as it should, or nothing: a
// run that fails leaves no partly optimised model, and says so.
TEST(CliOptimize, OutIsWrittenOnlyByARunThatEndsNormally) {
    const std::string out = TempPath("failed-run.ker");
    const std::string log = TempPath("failing-log.txt");
    // Files may grow to 2 KB only: the log fills that after some dozens of
    // evaluations, and its next row fails as on a full disk.
    const std::string limited = "--version >/dev/null; trap '' XFSZ; ulimit -f 2; '" AQUARIX_EXE "' ";
    struct Case {
        const char* Name;
        std::string Prefix, Log;
        const char* Message;
    } cases[] = {
        {"a log that fills the disk during the run", limited, log,
         "File too large\nNo model was written to "},
        {"a log the disk cannot take from the start", "", "/dev/full", "\"/dev/full\": No space left on device"},
        {"a log in a folder that is not there", "", TempPath("no-such-folder") + "/log.txt", "log.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool existed : {false, true}) {
            if (existed)
                WriteFile(out, "an earlier result\r\n");
            else
                std::remove(out.c_str());
            const TRun r = Aquarix(c.Prefix + SmallModel("optimize") + " --weights all --evaluations 1000 --log '" +
                                   c.Log + "' --out '" + out + "'");
            EXPECT_EQ(r.Status, 1) << r.Err;
            EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
            EXPECT_EQ(ReadFile(out), existed ? "an earlier result\r\n" : "") << r.Err;
        }
    }
    // A run that ends normally writes it, whole.
    std::remove(out.c_str());
    ASSERT_EQ(Aquarix(SmallModel("optimize") + " --weights all --evaluations 10 --out '" + out + "'").Status, 0);
    const std::string saved = ReadFile(out);
    EXPECT_EQ(saved.rfind("kver,2\r\ntitl,", 0), 0u) << saved;
    EXPECT_EQ(saved.substr(saved.rfind("\r\n", saved.size() - 3) + 2, 5), "kchk,") << saved;
}

// Titles hold what the user typed: commas, braces and any letter survive
// saving, reading, optimising and saving again.
TEST(CliSettings, TitlesSurviveOptimisingAndSaving) {
    const std::string titles[] = {
        "2,4-D = 200 µg/l - TWA7 ToxUnit = 0.5", "Copper {total}", "a lone { brace", "a closing } brace",
        "MOA = x; TU = 0.25",                    "O'Brien's \"field\"", "µ and 中文 and 100%",
    };
    const std::string first = TempPath("titled.ker"), optimized = TempPath("titled-opt.ker"),
                      again = TempPath("titled-again.ker");
    const std::string body = WithoutCheckLines(ReadFile(Fixture("small.ker")));
    const std::string rest = body.substr(body.find('\n') + 1);
    const std::string data = " --data '" + Fixture("small.dat") + "'";
    for (const auto& title : titles) {
        SCOPED_TRACE(title);
        // The file as the program saves a model with this title.
        WriteFile(first, kerno::SealSettingsText("titl," + kerno::EncodeSettingsText(title) + "\r\n" + rest));
        ASSERT_EQ(Aquarix("model optimize --seed 5 --weights all --evaluations 10" + data + " --settings '" + first +
                          "' --out '" + optimized + "'")
                      .Status,
                  0);
        ASSERT_EQ(Aquarix("model optimize --seed 5 --weights all --evaluations 10" + data + " --settings '" +
                          optimized + "' --out '" + again + "'")
                      .Status,
                  0);
        const json j = AquarixJson("model predict --seed 5 --bootstrap 0" + data + " --settings '" + again + "'");
        EXPECT_EQ(j["title"], title);
        EXPECT_NE(ReadFile(again).find("\r\ntitl," + kerno::EncodeSettingsText(title) + "\r\n"), std::string::npos);
    }
}

// A settings file cut short is refused with its name and line, never read
// as another model.
TEST(CliSettings, CutFilesAreRefused) {
    const std::string whole = TempPath("whole.ker"), cut = TempPath("cut.ker");
    ASSERT_EQ(Aquarix(SmallModel("optimize") + " --weights all --evaluations 10 --out '" + whole + "'").Status, 0);
    const std::string text = ReadFile(whole);
    const json full = AquarixJson("model predict --seed 5 --data '" + Fixture("small.dat") + "' --settings '" + whole + "'");
    int cuts = 0;
    for (size_t n = 0; (n = text.find('\n', n)) != std::string::npos && n + 1 < text.size(); n += 9) {
        WriteFile(cut, text.substr(0, n + 1));
        const TRun r = Aquarix("model predict --seed 5 --data '" + Fixture("small.dat") + "' --settings '" + cut + "'");
        EXPECT_EQ(r.Status, 1) << n << ": " << r.Out;
        EXPECT_NE(r.Err.find("\"" + cut + "\", line "), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find("cut short"), std::string::npos) << r.Err;
        ++cuts;
    }
    EXPECT_GE(cuts, 3);
    EXPECT_EQ(full["title"], "Response from dose and temperature");
}


// A continuous response has no log likelihood or fraction correct: the table
// leaves them out and the JSON keeps its keys without a value.
TEST(CliModel, GoodnessOfFitOfAContinuousResponse) {
    json j = AquarixJson(SmallModel("crossval"));
    EXPECT_TRUE(j["log_likelihood"].is_null());
    EXPECT_TRUE(j["fraction_correct"].is_null());
    const TRun table = Aquarix(SmallModel("crossval"));
    EXPECT_EQ(table.Status, 0);
    EXPECT_EQ(table.Out.find("Log likelihood"), std::string::npos) << table.Out;
    EXPECT_NE(table.Out.find("Mean adj. R2"), std::string::npos) << table.Out;

    json p = AquarixJson(SmallModel("predict") + " --limits bias-corrected");
    EXPECT_EQ(p["limits_rule"], "bias-corrected");
    EXPECT_TRUE(p["responses"][0]["outside_limits"].is_boolean());
}
}  // namespace
}  // namespace aquarix::clitest

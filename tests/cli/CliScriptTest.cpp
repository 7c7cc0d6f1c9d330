// Output made for scripts and a command line that helps: csv of plain
// numbers in columns, the listed cases kept with a saved model, a note for a
// choice that cannot act, and the nearest name for a slip of the keyboard.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

constexpr const char* Traxefos = "990148-88-4";     // insecticide, AChE inhibition
constexpr const char* Sabapridine = "990597-61-0";  // insecticide, nAChR agonism

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream l(line);
        for (std::string cell; std::getline(l, cell, ',');) cells.push_back(cell);
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// The csv rows hold the JSON's numbers in full, a row per group and class.
void ExpectCsvMatchesJson(const std::string& args) {
    SCOPED_TRACE(args);
    const json j = AquarixJson(args);
    const TRun r = Aquarix(args + " --format csv");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto rows = CsvRows(r.Out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"group", "class", "p", "cl_low", "cl_high"}));
    size_t row = 1;
    for (const auto& g : j["groups"]) {
        for (size_t c = 0; c < g["p"].size(); ++c, ++row) {
            ASSERT_LT(row, rows.size());
            ASSERT_EQ(rows[row].size(), 5u) << r.Out;
            EXPECT_EQ(rows[row][0], g["name"].get<std::string>());
            EXPECT_EQ(rows[row][1], std::to_string(c + 1));
            const char* keys[] = {"p", "cl_low", "cl_high"};
            for (int k = 0; k < 3; ++k) {
                const json& v = g[keys[k]][c];
                if (v.is_null())
                    EXPECT_EQ(rows[row][2 + k], "");
                else
                    EXPECT_EQ(std::stod(rows[row][2 + k]), v.get<double>()) << keys[k];
            }
        }
    }
    EXPECT_EQ(row, rows.size()) << "nothing but the groups' rows";
}

TEST(CliCsv, PredictionsAreNumbersInColumns) {
    const std::string t = Traxefos, s = Sabapridine;
    for (const std::string& args :
         {"predict --seed 2 --no-crossval --bootstrap 40 --cas " + t + " --conc 1",
          "predict --no-crossval --bootstrap 0 --classes 5 --cas " + t + " --conc 1",
          "mixture --seed 2 --no-crossval --bootstrap 40 --substance " + t + "=3 --substance " + s + "=10"})
        ExpectCsvMatchesJson(args);
}

TEST(CliCsv, GradientHasAGroupColumn) {
    const std::string args = std::string("gradient --seed 1 --no-crossval --bootstrap 20 --steps 3 --cas ") + Traxefos +
                             " --conc 1";
    const json j = AquarixJson(args);
    const TRun r = Aquarix(args + " --format csv");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto rows = CsvRows(r.Out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0], "group");
    EXPECT_EQ(rows[0][1], "step");
    size_t row = 1;
    for (const auto& g : j["groups"])
        for (const auto& step : g["rows"]) {
            ASSERT_LT(row, rows.size());
            EXPECT_EQ(rows[row][0], g["name"].get<std::string>());
            EXPECT_EQ(rows[row][1], std::to_string(step["step"].get<int>()));
            EXPECT_EQ(std::stod(rows[row][3]), step["tu"].get<double>());
            EXPECT_EQ(std::stod(rows[row][4]), step["p"][0].get<double>());
            ++row;
        }
    EXPECT_EQ(row, rows.size()) << "one table, no blank lines between groups";
}

// --cases is kept with the model; the command line still wins over the file.
TEST(CliSettings, ListedCasesAreKept) {
    const std::string predictKer = TempPath("cases_predict.ker"), mixtureKer = TempPath("cases_mixture.ker");
    struct TCase {
        std::string Save, Reuse;
        size_t Cases(const json& j) const { return j["cases"].size(); }
    };
    const std::string t = Traxefos, s = Sabapridine;
    const TCase cases[] = {
        {"predict --no-crossval --bootstrap 0 --cas " + t + " --conc 3 --cases 2 --save '" + predictKer + "'",
         "predict --no-crossval --bootstrap 0 --settings '" + predictKer + "'"},
        {"mixture --no-crossval --bootstrap 0 --substance " + t + "=3 --cases 2 --save '" + mixtureKer + "'",
         "mixture --no-crossval --bootstrap 0 --settings '" + mixtureKer + "'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Save);
        EXPECT_EQ(c.Cases(AquarixJson(c.Save)), 2u);
        EXPECT_EQ(c.Cases(AquarixJson(c.Reuse)), 2u);
        EXPECT_EQ(c.Cases(AquarixJson(c.Reuse + " --cases 4")), 4u);
    }
    // Saved again, the file keeps the number it was given; older readers pass over the key.
    EXPECT_NE(ReadFile(predictKer).find("cNca, 2\r\n"), std::string::npos);
    // A number that is not one is refused with the key.
    const std::string bad = TempPath("cases_bad.ker");
    std::string text = WithoutCheckLines(ReadFile(predictKer));
    text.replace(text.find("cNca, 2"), 7, "cNca, two");
    WriteFile(bad, text);
    const TRun r = Aquarix("predict --no-crossval --bootstrap 0 --settings '" + bad + "'");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("cNca"), std::string::npos) << r.Err;
}

// A condition that no weighing or selecting feature reads is named; one
// that acts is not.
TEST(CliNotes, ChoiceThatCannotActIsNamed) {
    const std::string base = std::string("predict --no-crossval --bootstrap 0 --cas ") + Traxefos + " --conc 1 ";
    struct TCase {
        std::string Args;
        const char* Note;  // nullptr: no note
    } cases[] = {
        {base + "--hydrology lotic", "--hydrology lotic changes nothing"},
        {base + "--exposure multiple/constant", "--exposure multiple/constant changes nothing"},
        {base + "--hydrology lotic --weight-using toxic-units,hydrology", nullptr},
        {base + "--exposure multiple/constant --select-using nearby-toxic-units,exposure", nullptr},
        {std::string("mixture --no-crossval --bootstrap 0 --substance ") + Traxefos + "=3 --hydrology lentic",
         "--hydrology lentic changes nothing"},
    };
    for (const TCase& c : cases) {
        const TRun r = Aquarix(c.Args);
        EXPECT_EQ(r.Status, 0) << c.Args << "\n" << r.Err;
        if (c.Note)
            EXPECT_NE(r.Err.find(c.Note), std::string::npos) << c.Args << "\n" << r.Err;
        else
            EXPECT_EQ(r.Err, "") << c.Args;
    }
}

TEST(CliErrors, SlipsGetTheNearestName) {
    ExpectErrors({
        {"swapped letters", "predcit --cas 1", 2, "unknown subcommand \"predcit\"; did you mean \"predict\"?"},
        {"nested subcommand", "model predcit", 2, "did you mean \"predict\"?"},
        {"missing letter", "predict --sed 1 --cas 1", 2, "unknown option \"--sed\"; did you mean \"--seed\"?"},
        {"with a value", "gradient --step=3", 2, "unknown option \"--step\"; did you mean \"--steps\"?"},
    });
    // Nothing near: no guess.
    const TRun r = Aquarix("predict --zzzz");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("unknown option \"--zzzz\""), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("did you mean"), std::string::npos) << r.Err;
    const TRun far = Aquarix("xyzzy");
    EXPECT_EQ(far.Err.find("did you mean"), std::string::npos) << far.Err;
}

}  // namespace
}  // namespace aquarix::clitest

namespace aquarix::clitest {
namespace {

// convert writes what the file held, in its order: no record numbers, and a
// key column only when the data set has a key of its own.
TEST(CliConvert, DelimitedOutputKeepsTheFilesColumns) {
    struct TCase {
        const char* Name;
        std::string In;  // written as in.csv or in.txt
        const char* Extension;
        std::string Expected;  // the csv written
    } cases[] = {
        {"rows without a key", "\"substance\",\"sample\",\"conc\"\nS1,1,0.5\nS2,2,NA\n", "csv",
         "substance,sample,conc\r\nS1,1,0.5\r\nS2,2,\r\n"},
        {"a key column of its own, placed by the file", "b\tCase\ta\n1\tx\t2\n3\ty\t4\n", "txt",
         "b,Case,a\r\n1,x,2\r\n3,y,4\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string in = TempPath(std::string("order_in.") + c.Extension), out = TempPath("order_out.csv");
        WriteFile(in, c.In);
        TRun r = Aquarix("convert '" + in + "' '" + out + "'");
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(ReadFile(out), c.Expected);
    }
    // Through a data file the order is the data file's, and the key still
    // comes along only when it is the data's own.
    const std::string keyed = TempPath("keyed.txt"), dat = TempPath("keyed.dat"), back = TempPath("keyed.csv");
    WriteFile(keyed, "Case\tb\ta\nx\t1\t2\n");
    ASSERT_EQ(Aquarix("convert '" + keyed + "' '" + dat + "'").Status, 0);
    ASSERT_EQ(Aquarix("convert '" + dat + "' '" + back + "'").Status, 0);
    EXPECT_EQ(ReadFile(back), "Case,a,b\r\nx,2,1\r\n");
    const std::string plain = TempPath("plain.csv"), plainDat = TempPath("plain.dat"), plainBack = TempPath("plain2.csv");
    WriteFile(plain, "b,a\n1,2\n3,4\n");
    ASSERT_EQ(Aquarix("convert '" + plain + "' '" + plainDat + "'").Status, 0);
    ASSERT_EQ(Aquarix("convert '" + plainDat + "' '" + plainBack + "'").Status, 0);
    EXPECT_EQ(ReadFile(plainBack), "a,b\r\n2,1\r\n4,3\r\n");
}

}  // namespace
}  // namespace aquarix::clitest

namespace aquarix::clitest {
namespace {

// One version, the build's, wherever the command line names it.
TEST(CliVersion, OneTextFromTheBuild) {
    const std::string expected = std::string("aquarix ") + AQUARIX_VERSION;
    EXPECT_EQ(std::string(AQUARIX_VERSION).find_first_not_of("0123456789."), std::string::npos);
    TRun version = Aquarix("--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, expected + "\n");
    EXPECT_EQ(AquarixJson("info")["version"], AQUARIX_VERSION);
    EXPECT_EQ(Aquarix("info").Out.rfind(expected + "\n", 0), 0u);
}

}  // namespace
}  // namespace aquarix::clitest

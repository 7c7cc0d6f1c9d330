// describe on a file as R's write.csv writes it (quoted header, a column of
// row names): the table, JSON and csv forms, the case selection, and what
// is wrong when a name or the file is.
#include <gtest/gtest.h>

#include <cmath>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

// Common options: the R-written fixture with NA as the missing marker; the trailing space lets
// each test append more options.
std::string Data() { return "--data '" + Fixture("r_describe.csv") + "' --missing NA "; }

TEST(CliDescribe, TableLinesUpNumbersAndCategories) {
    TRun r = Aquarix("describe " + Data());
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Columns are aligned to their headings; conc's sd 3.39116 is sqrt(11.5) to six digits, and
    // categories are listed one per line with their counts.
    for (const char* line : {
             "7 cases; sd divides by n - 1, quartiles as R's quantile type 7\n",
             "\nVariable  n  missing  mean  sd       min  q1    median  q3    max\n",
             "\nconc      6        1   4.5  3.39116    1  2.25     3.5  6.25   10\n",
             "\ndepth     7        0     5        0    5     5       5     5    5\n",
             "\nkind      6        1  ditch         1\n                      pond          3\n"
             "                      stream        2\n",
         })
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "in\n" << r.Out;
    // The row names are the cases' keys, no variable to describe.
    EXPECT_EQ(r.Out.find("\nCase "), std::string::npos) << r.Out;
}

TEST(CliDescribe, JsonHasAnObjectPerVariable) {
    // --vars may repeat and take comma lists; the variables come back in the order given: kind,
    // conc, depth.
    const json all = AquarixJson("describe " + Data() + "--vars kind,conc --vars depth");
    EXPECT_EQ(all["cases"], 7);
    EXPECT_TRUE(all["filter"].is_null());
    const json& vars = all["variables"];
    ASSERT_EQ(vars.size(), 3u);
    EXPECT_EQ(vars[0]["name"], "kind");
    EXPECT_EQ(vars[0]["kind"], "categories");
    EXPECT_EQ(vars[0]["missing"], 1);
    EXPECT_EQ(vars[0]["categories"],
              json::parse(R"([{"category":"ditch","count":1},{"category":"pond","count":3},{"category":"stream","count":2}])"));
    const json& conc = vars[1];
    EXPECT_EQ(conc["kind"], "numbers");
    EXPECT_EQ(conc["n"], 6);
    EXPECT_EQ(conc["missing"], 1);
    // R: mean, sd and quantile of c(1, 2, 3, 4, 10, 7)
    const std::pair<const char*, double> numbers[] = {{"mean", 4.5}, {"sd", std::sqrt(11.5)}, {"min", 1},
                                                      {"q1", 2.25},  {"median", 3.5},          {"q3", 6.25},
                                                      {"max", 10}};
    for (const auto& [key, value] : numbers) EXPECT_DOUBLE_EQ(conc[key].get<double>(), value) << key;
    // Four bins of width (10-1)/4 = 2.25 cover 1 to 10: 1, 2 and 3 fall in the first bin, 4 in the
    // second, 7 in the third and 10 in the last, whose top edge is included.
    EXPECT_EQ(conc["histogram"]["counts"], json::parse("[3,1,1,1]"));
    EXPECT_EQ(conc["histogram"]["edges"], json::parse("[1.0,3.25,5.5,7.75,10.0]"));
    // depth is 5 in every case, so its sd is exactly 0.
    EXPECT_EQ(vars[2]["sd"], 0.0);
}

TEST(CliDescribe, FilterKeepsTheCasesItSelects) {
    // conc > 2 keeps 3, 4, 10 and 7: n is 4, the missing conc fails the filter, and the mean is
    // 24/4 = 6.
    const json some = AquarixJson("describe " + Data() + "--vars conc,kind --filter 'conc > 2'");
    EXPECT_EQ(some["cases"], 4);
    EXPECT_EQ(some["filter"], "conc > 2");
    const json& conc = some["variables"][0];
    EXPECT_EQ(conc["n"], 4);
    EXPECT_EQ(conc["missing"], 0);
    EXPECT_DOUBLE_EQ(conc["mean"].get<double>(), 6);
    // With type 7 on the sorted values 3, 4, 7, 10, q1 lies at position 1+0.25*3 = 1.75, which
    // gives 3+0.75*(4-3) = 3.75.
    EXPECT_DOUBLE_EQ(conc["q1"].get<double>(), 3.75);
    // A category no case of the selection has still counts, with 0.
    EXPECT_EQ(some["variables"][1]["categories"][2], json::parse(R"({"category":"stream","count":0})"));
}

TEST(CliDescribe, CsvNumbersReadBackExactly) {
    TRun r = Aquarix("describe " + Data() + "--vars conc,kind --format csv");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The csv gives sd to full precision, leaves category and count empty on the numbers row, and
    // repeats n and missing on one row per category.
    EXPECT_EQ(r.Out,
              "variable,n,missing,mean,sd,min,q1,median,q3,max,category,count\n"
              "conc,6,1,4.5,3.391164991562634,1,2.25,3.5,6.25,10,,\n"
              "kind,6,1,,,,,,,,ditch,1\n"
              "kind,6,1,,,,,,,,pond,3\n"
              "kind,6,1,,,,,,,,stream,2\n");
}

TEST(CliDescribe, ErrorsNameWhatIsWrong) {
    // Each entry gives a name, a command, an exit status and part of the expected message; a bad
    // option value exits with 2, a wrong name or file with 1.
    ExpectErrors({
        {"misspelt variable", "describe " + Data() + "--vars conc,knd", 1,
         "r_describe.csv has no variable \"knd\"; did you mean \"kind\"?"},
        {"unknown variable", "describe " + Data() + "--vars salinity", 1, "has no variable \"salinity\"\n"},
        {"no such file", "describe --data '" + TempPath("absent.csv") + "'", 1, "absent.csv"},
        {"filter no expression", "describe " + Data() + "--filter 'conc >'", 1, "Filter \"conc >\""},
        {"filter unknown name", "describe " + Data() + "--filter 'salinity > 2'", 1, "salinity"},
        {"bad format", "describe " + Data() + "--format text", 2, "text"},
    });
}

}  // namespace
}  // namespace aquarix::clitest

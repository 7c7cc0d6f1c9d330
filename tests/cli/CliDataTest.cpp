// eval and convert on a small data set.
#include <gtest/gtest.h>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

TEST(CliEval, ExpressionPerCaseWithFilter) {
    json all = AquarixJson("eval --data '" + Fixture("small.dat") + "' 'X*2+Z'");
    ASSERT_EQ(all["cases"].size(), 20u);
    EXPECT_EQ(all["cases"][0]["id"], "c01");
    EXPECT_DOUBLE_EQ(all["cases"][0]["value"].get<double>(), 0.5 * 2 + 7);
    EXPECT_TRUE(all["filter"].is_null());

    json north = AquarixJson("eval --data '" + Fixture("small.dat") + "' --filter \"Group='north'\" X");
    ASSERT_EQ(north["cases"].size(), 10u);
    for (const auto& c : north["cases"]) EXPECT_EQ(static_cast<int>(c["value"].get<double>() * 2) % 2, 1);

    // A value that cannot be computed is null, not a number in disguise.
    json missing = AquarixJson("eval --data '" + Fixture("small.dat") + "' 'ln(X-1)'");
    EXPECT_TRUE(missing["cases"][0]["value"].is_null());

    // The table form: one line per case, ten significant digits.
    TRun table = Aquarix("eval --data '" + Fixture("small.dat") + "' 'X/3'");
    ASSERT_EQ(table.Status, 0) << table.Err;
    EXPECT_NE(table.Out.find("\nc01   0.1666666667\n"), std::string::npos) << table.Out;
}

TEST(CliConvert, DataFileThroughDelimitedTextAndBack) {
    const std::string csv = TempPath("small.csv"), tab = TempPath("small.txt"), back = TempPath("back.dat");
    for (const auto& [in, out] : {std::pair{Fixture("small.dat"), csv}, std::pair{csv, tab}, std::pair{tab, back}}) {
        TRun r = Aquarix("convert '" + in + "' '" + out + "'");
        ASSERT_EQ(r.Status, 0) << in << " -> " << out << "\n" << r.Err;
    }
    EXPECT_EQ(ReadFile(csv).substr(0, 28), "Case No.,Case,Group,X,Y,Z\r\n1");
    EXPECT_NE(ReadFile(tab).find("Case No.\tCase\tGroup"), std::string::npos);
    const std::string expr = "'X+Y*Z'";
    EXPECT_EQ(AquarixJson("eval --data '" + back + "' " + expr), AquarixJson("eval --data '" + Fixture("small.dat") + "' " + expr));
    // --from/--to win over the extension.
    const std::string odd = TempPath("small.data");
    TRun r = Aquarix("convert '" + csv + "' '" + odd + "' --to csv");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFile(odd), ReadFile(csv));
}

TEST(CliConvert, ApostrophesInValuesKeepEveryCase) {
    const std::string in = TempPath("refs.dat"), out = TempPath("refs.csv");
    WriteFile(in,
              "#001 KERNO data file\r\n"
              "[\"Records\" variables]\r\n"
              "Ref,BASE,Author's reference,String;\r\n"
              "X,BASE,Dose,Float;\r\n"
              "[\"Records\" data]\r\n"
              "c1,Ref,O'Brien;\r\n"
              "c2,Ref,O'Neill;\r\n"
              "c3,Ref,\"Smith's, Jones'\";\r\n"
              "c3,X,2;\r\n");
    json j = AquarixJson("convert '" + in + "' '" + out + "'");
    EXPECT_EQ(j["cases"], 3);
    EXPECT_NE(ReadFile(out).find("\r\n1,c1,O'Brien,\r\n"), std::string::npos) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find("\r\n3,c3,\"Smith's, Jones'\",2\r\n"), std::string::npos) << ReadFile(out);
}

TEST(CliConvert, RowsWithoutAKeyAreReported) {
    const std::string in = TempPath("keyless.csv"), out = TempPath("keyless.dat");
    WriteFile(in, "Case,X,Y\nc01,1,2\n,2,3\nc03,3,4\n");
    TRun r = Aquarix("convert '" + in + "' '" + out + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(": 2 cases"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "aquarix: \"" + in + "\", line 3: no Case, so the row was left out of Records\n");
}

TEST(CliConvert, SettingsFileDataReference) {
    const std::string csv = TempPath("ref.csv"), fresh = TempPath("fresh.ker"), model = TempPath("model.ker");
    const std::string small = "'" + Fixture("small.dat") + "'";
    ASSERT_EQ(Aquarix("convert " + small + " '" + csv + "'").Status, 0);
    const json reference = AquarixJson("model crossval --data " + small + " --settings '" + Fixture("small.ker") + "'");

    // A new settings file: the options and where the data are, as a full path.
    ASSERT_EQ(Aquarix("convert '" + csv + "' '" + fresh + "'").Status, 0);
    EXPECT_NE(ReadFile(fresh).find("file,3\t" + csv + "\r\n"), std::string::npos) << ReadFile(fresh);
    EXPECT_EQ(ReadFile(fresh).find("CondVar"), std::string::npos);

    // An existing one keeps its model and now reads the converted data.
    WriteFile(model, ReadFile(Fixture("small.ker")));
    json j = AquarixJson("convert '" + csv + "' '" + model + "'");
    EXPECT_EQ(j["model"], true);
    json viaReference = AquarixJson("model crossval --settings '" + model + "'");
    EXPECT_DOUBLE_EQ(viaReference["mean_adj_r2"].get<double>(), reference["mean_adj_r2"].get<double>());

    // From a settings file: its data, and its model along with it.
    const std::string copy = TempPath("copy.ker"), back = TempPath("back.txt");
    ASSERT_EQ(Aquarix("convert '" + model + "' '" + copy + "'").Status, 0);
    EXPECT_NE(ReadFile(copy).find("CondVar,Z"), std::string::npos);
    ASSERT_EQ(Aquarix("convert '" + model + "' '" + back + "'").Status, 0);
    EXPECT_NE(ReadFile(back).find("c20"), std::string::npos);

    // Data that lack the model's variables would lose them: refused, the
    // file stays as it was.
    const std::string narrow = TempPath("narrow.csv");
    WriteFile(narrow, "Case,X,Y\nc01,1,2\nc02,2,3\n");
    const std::string before = ReadFile(model);
    TRun refused = Aquarix("convert '" + narrow + "' '" + model + "'");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("lacks"), std::string::npos) << refused.Err;
    EXPECT_EQ(ReadFile(model), before);
}

}  // namespace
}  // namespace aquarix::clitest

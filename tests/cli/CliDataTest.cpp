// eval and convert on a small data set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

// Every call reads the same fixture and no file is written, so the three eval forms can be
// compared case by case; c01 must have X = 0.5 and Z = 7 for the expected 0.5*2+7 = 8 to hold.
TEST(CliEval, ExpressionPerCaseWithFilter) {
    json all = AquarixJson("eval --data '" + Fixture("small.dat") + "' 'X*2+Z'");
    // Without a filter all 20 cases of the fixture come back, and the JSON "filter" member is
    // null, not an empty text.
    ASSERT_EQ(all["cases"].size(), 20u);
    EXPECT_EQ(all["cases"][0]["id"], "c01");
    EXPECT_DOUBLE_EQ(all["cases"][0]["value"].get<double>(), 0.5 * 2 + 7);
    EXPECT_TRUE(all["filter"].is_null());

    // The path is single-quoted for the shell and the filter double-quoted, so the text constant
    // inside the filter can use single quotes.
    json north = AquarixJson("eval --data '" + Fixture("small.dat") + "' --filter \"Group='north'\" X");
    ASSERT_EQ(north["cases"].size(), 10u);
    // Truncating X*2 to an int and taking it mod 2 checks that each selected X ends in .5: X = 0.5
    // gives 1 and X = 1.5 gives 3, while a whole X would give an even number and fail.
    for (const auto& c : north["cases"]) EXPECT_EQ(static_cast<int>(c["value"].get<double>() * 2) % 2, 1);

    // A value that cannot be computed is null, not a number in disguise.
    json missing = AquarixJson("eval --data '" + Fixture("small.dat") + "' 'ln(X-1)'");
    // For c01, X-1 = 0.5-1 = -0.5, so ln has no value and the case must carry JSON null.
    EXPECT_TRUE(missing["cases"][0]["value"].is_null());

    // The table form: one line per case, ten significant digits.
    TRun table = Aquarix("eval --data '" + Fixture("small.dat") + "' 'X/3'");
    ASSERT_EQ(table.Status, 0) << table.Err;
    // c01's X/3 = 0.5/3 prints as 0.1666666667 at ten significant digits; the newline on each side
    // makes the match the whole line, the id followed by three spaces.
    EXPECT_NE(table.Out.find("\nc01   0.1666666667\n"), std::string::npos) << table.Out;
}

// Each step reads the previous step's output, so the order .dat to csv, csv to tab text, text to
// .dat matters; the formats come from the output extensions.
TEST(CliConvert, DataFileThroughDelimitedTextAndBack) {
    const std::string csv = TempPath("small.csv"), tab = TempPath("small.txt"), back = TempPath("back.dat");
    for (const auto& [in, out] : {std::pair{Fixture("small.dat"), csv}, std::pair{csv, tab}, std::pair{tab, back}}) {
        TRun r = Aquarix("convert '" + in + "' '" + out + "'");
        // ASSERT inside the loop stops at the first failing step, since every later step would
        // read a file that was never written.
        ASSERT_EQ(r.Status, 0) << in << " -> " << out << "\n" << r.Err;
    }
    // The data set's own key leads; the record numbers are not a column of it.
    EXPECT_EQ(ReadFile(csv).substr(0, 21), "Case,Group,X,Y,Z\r\nc01");
    // rfind with position 0 can only match at the start, so comparing its result with 0 is a
    // starts-with test.
    EXPECT_EQ(ReadFile(tab).rfind("Case\tGroup\tX\tY\tZ\r\n", 0), 0u);
    const std::string expr = "'X+Y*Z'";
    // The whole eval JSON, ids and values of every case, must match between the round-tripped file
    // and the fixture.
    EXPECT_EQ(AquarixJson("eval --data '" + back + "' " + expr), AquarixJson("eval --data '" + Fixture("small.dat") + "' " + expr));
    // --from/--to win over the extension.
    const std::string odd = TempPath("small.data");
    // The ".data" extension does not name csv, so the output format comes only from --to, and the
    // result must equal the earlier csv byte for byte.
    TRun r = Aquarix("convert '" + csv + "' '" + odd + "' --to csv");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFile(odd), ReadFile(csv));
}

TEST(CliConvert, ApostrophesInValuesKeepEveryCase) {
    const std::string in = TempPath("refs.dat"), out = TempPath("refs.csv");
    // A KERNO data file with CRLF lines: a variables section, then data lines of the form
    // case,variable,value; c3 gets two data lines, one per variable, and its Ref value holds a
    // comma and so is quoted.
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
    // The apostrophes in values must not pair up as quotes: c1, c2 and c3 all count, three cases.
    EXPECT_EQ(j["cases"], 3);
    // c1 has no X, so its row ends with an empty cell after the last comma.
    EXPECT_NE(ReadFile(out).find("\r\nc1,O'Brien,\r\n"), std::string::npos) << ReadFile(out);
    // The comma-holding value is quoted again in the csv with its apostrophes left as they are,
    // and c3's X from its separate data line lands in the same row.
    EXPECT_NE(ReadFile(out).find("\r\nc3,\"Smith's, Jones'\",2\r\n"), std::string::npos) << ReadFile(out);
}

TEST(CliConvert, RowsWithoutAKeyAreReported) {
    const std::string in = TempPath("keyless.csv"), out = TempPath("keyless.dat");
    WriteFile(in, "Case,X,Y\nc01,1,2\n,2,3\nc03,3,4\n");
    TRun r = Aquarix("convert '" + in + "' '" + out + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Only c01 and c03 are written, so two cases are reported.
    EXPECT_NE(r.Out.find(": 2 cases"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Err, "aquarix: \"" + in + "\", line 3: no Case, so the row was left out of Records\n");
}

TEST(CliConvert, SettingsFileDataReference) {
    const std::string csv = TempPath("ref.csv"), fresh = TempPath("fresh.ker"), model = TempPath("model.ker");
    const std::string small = "'" + Fixture("small.dat") + "'";
    // This csv of the fixture is the data source for every settings file written below.
    ASSERT_EQ(Aquarix("convert " + small + " '" + csv + "'").Status, 0);
    // The reference result comes from the fixture data and fixture settings read directly; later
    // runs must match it.
    const json reference = AquarixJson("model crossval --data " + small + " --settings '" + Fixture("small.ker") + "'");

    // A new settings file: the options and where the data are, as a full path.
    ASSERT_EQ(Aquarix("convert '" + csv + "' '" + fresh + "'").Status, 0);
    // A fresh settings file names its data through a "file,3" line, a tab and the csv path in
    // full, and holds no CondVar line because there is no model yet.
    EXPECT_NE(ReadFile(fresh).find("file,3\t" + csv + "\r\n"), std::string::npos) << ReadFile(fresh);
    EXPECT_EQ(ReadFile(fresh).find("CondVar"), std::string::npos);

    // An existing one keeps its model and now reads the converted data.
    WriteFile(model, ReadFile(Fixture("small.ker")));
    json j = AquarixJson("convert '" + csv + "' '" + model + "'");
    // "model": true in the JSON reports that the existing model in the target was kept.
    EXPECT_EQ(j["model"], true);
    json viaReference = AquarixJson("model crossval --settings '" + model + "'");
    // Run with --settings only, crossval has to find its data through the reference that convert
    // wrote; an equal mean adjusted R2 shows that both the data and the model came through.
    EXPECT_DOUBLE_EQ(viaReference["mean_adj_r2"].get<double>(), reference["mean_adj_r2"].get<double>());

    // From a settings file: its data, and its model along with it.
    const std::string copy = TempPath("copy.ker"), back = TempPath("back.txt");
    ASSERT_EQ(Aquarix("convert '" + model + "' '" + copy + "'").Status, 0);
    // Converting one settings file into another carries the model along, so the CondVar line with
    // Z appears in the copy.
    EXPECT_NE(ReadFile(copy).find("CondVar,Z"), std::string::npos);
    ASSERT_EQ(Aquarix("convert '" + model + "' '" + back + "'").Status, 0);
    // Converting a settings file to a .txt target writes its data; the case id c20 must appear in
    // it.
    EXPECT_NE(ReadFile(back).find("c20"), std::string::npos);

    // Data that lack the model's variables would lose them: refused, the
    // file stays as it was.
    const std::string narrow = TempPath("narrow.csv");
    // This csv has no Z, which the model's CondVar names, so converting it into the model file has
    // to be refused.
    WriteFile(narrow, "Case,X,Y\nc01,1,2\nc02,2,3\n");
    const std::string before = ReadFile(model);
    TRun refused = Aquarix("convert '" + narrow + "' '" + model + "'");
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("lacks"), std::string::npos) << refused.Err;
    // The refused convert leaves the settings file byte for byte as it was.
    EXPECT_EQ(ReadFile(model), before);
}

// The bundled case base lies two directories above the test data directory.
std::string BundledCaseBase() { return std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat"; }

// Four samples of two substances as R, a spreadsheet and Python write them:
// one case per row, every column a variable, missing where the writer meant.
TEST(CliConvert, FilesOfOtherProgramsGiveOneCasePerRow) {
    // The spreadsheet file appears twice, once with no --missing and once with '' as the missing
    // marker, and both runs must read alike.
    struct Case {
        const char* file;
        std::string missing;
    } cases[] = {
        {"r_write_csv.csv", "--missing NA"},
        {"r_write_table.txt", "--missing NA"},
        {"spreadsheet.csv", ""},
        {"spreadsheet.csv", "--missing ''"},
        {"python_csv.csv", "--missing nan --missing ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.missing);
        const std::string out = TempPath("samples.dat");
        TRun r = Aquarix("convert '" + Fixture(c.file) + "' '" + out + "' " + c.missing);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // With the missing markers given, nothing is printed on standard error: no layout note and
        // no warning.
        EXPECT_EQ(r.Err, "");
        // Five variables means the first column is also counted as a variable rather than taken as
        // the key.
        EXPECT_NE(r.Out.find(": 4 cases, 5 variables"), std::string::npos) << r.Out;
        const json conc = AquarixJson("eval --data '" + out + "' conc");
        ASSERT_EQ(conc["cases"].size(), 4u);
        EXPECT_EQ(conc["cases"][0]["value"], 0.5);
        // The second sample's conc is missing in each file and must come back as null, whatever
        // marker that file's writer used.
        EXPECT_TRUE(conc["cases"][1]["value"].is_null());
        EXPECT_EQ(conc["cases"][3]["value"], 2);
        // A true comparison evaluates to 1, so case 2 being S1's sample 2 shows that the rows kept
        // their order and their first column.
        const json first = AquarixJson("eval --data '" + out + "' \"(substance='S1') and (sample=2)\"");
        EXPECT_EQ(first["cases"][1]["value"], 1) << "the first column is a variable";
        const std::string text = ReadFile(out);
        // No data line may store the missing marker as an effect text.
        EXPECT_EQ(text.find("effect,NA"), std::string::npos) << "NA is no effect";
        // Data lines read key,variable,value;, so case 4 must hold the effect text clear.
        EXPECT_NE(text.find("4,effect,clear;"), std::string::npos) << text;
    }
    // Without --missing, R's NA is a text: the effect column keeps it.
    const std::string out = TempPath("with_na.dat");
    ASSERT_EQ(Aquarix("convert '" + Fixture("r_write_csv.csv") + "' '" + out + "'").Status, 0);
    // Without --missing, case 3's effect keeps the text NA.
    EXPECT_NE(ReadFile(out).find("3,effect,NA;"), std::string::npos);
}

TEST(CliConvert, RepeatedKeysAreWarnedAbout) {
    const std::string in = TempPath("twice.csv"), out = TempPath("twice.dat");
    WriteFile(in, "Case,X\nc1,1\nc2,2\nc1,3\n");
    TRun r = Aquarix("convert '" + in + "' '" + out + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "aquarix: \"" + in + "\", lines 2 and 4 have the same Case \"c1\": both went to one case, "
                     "line 4's values over those of line 2\n");
}

TEST(CliConvert, BinaryInputIsRefusedAndNothingIsWritten) {
    std::string noise;
    // 512 bytes built from a formula rather than text; because the multiplier is odd, each byte
    // value from 0 to 255 occurs exactly twice.
    for (int i = 0; i < 512; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
    const std::string in = TempPath("noise.csv"), out = TempPath("noise.dat");
    WriteFile(in, noise);
    // The output already holds "old", so any write at all would show up in the check below.
    WriteFile(out, "old");
    // convert and append must refuse the same input with the same message; the bundled case base
    // is only read, since the output is a separate file.
    for (const std::string& command : {"convert '" + in + "' '" + out + "'",
                                      "append --casebase '" + BundledCaseBase() + "' '" + in + "' '" + out + "'"}) {
        SCOPED_TRACE(command);
        TRun r = Aquarix(command);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find("\"" + in + "\" is not a text file"), std::string::npos) << r.Err;
        EXPECT_EQ(ReadFile(out), "old");
    }
}

TEST(CliConvert, DataLinesForUnknownVariablesAreCounted) {
    // The case base read as a plain data set: its data lines name two keys.
    const std::string in = TempPath("two_keys.dat"), out = TempPath("one_key.csv");
    // The last two data lines carry a two-part key, so read as a one-key data set their second
    // field, 7 or 8, is taken as the variable name.
    WriteFile(in, "#001 KERNO data file\r\n[\"Records\" variables]\r\nX,BASE,X,Float;\r\n[\"Records\" data]\r\n"
                  "c1,X,1;\r\n50-00-0,7,X,3.5;\r\n50-00-0,8,X,4.5;\r\n");
    const std::string told = "\"" + in + "\": 2 data lines were skipped: unknown variable '7' (line 6), "
                             "unknown variable '8' (line 7)";
    // Nothing is written when data lines are left out, unless asked.
    WriteFile(out, "old");
    TRun r = Aquarix("convert '" + in + "' '" + out + "'");
    // By default a skipped data line fails the run (status 1), and the message says that nothing
    // was written.
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(told + "\nNothing was written to " + out), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(out), "old");
    r = Aquarix("convert '" + in + "' '" + out + "' --skip-bad");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // With --skip-bad the same account becomes a warning with status 0, prefixed "aquarix: ".
    EXPECT_EQ(r.Err, "aquarix: " + told + "\n");
}

// New experiments from a spreadsheet added to a copy of the case base: CAS
// and Numrec key them, a new column becomes a variable, the case base and,
// on an error, OUT stay as they were.
TEST(CliAppend, AddsAndChangesCasesInTheCaseBaseLayout) {
    const std::string base = TempPath("base.dat"), in = TempPath("new.csv"), out = TempPath("appended.dat");
    // The run works on a copy so that the bundled case base is never written.
    WriteFile(base, ReadFile(BundledCaseBase()));
    // The input starts with a UTF-8 byte order mark, has CRLF lines and ends every line with a
    // comma; the key 2921-88-2/9001 is new, while 2921-88-2/1 already exists and so is changed.
    WriteFile(in, "\xEF\xBB\xBF" "CAS,Numrec,Conc,Hydrology,Observer,\r\n2921-88-2,9001,1.5,lentic,Smith,\r\n"
                  "2921-88-2,1,NA,Lotic,Jones,\r\n");
    json j = AquarixJson("append --casebase '" + base + "' '" + in + "' '" + out + "' --missing NA");
    EXPECT_EQ(j["cases_added"], 1);
    EXPECT_EQ(j["cases_changed"], 1);
    // Only Observer is new; Conc and Hydrology are variables the case base already has.
    EXPECT_EQ(j["variables_added"], json::array({"Observer"}));
    EXPECT_EQ(ReadFile(base), ReadFile(BundledCaseBase())) << "the case base is not written";
    const std::string written = ReadFile(out);
    // The output starts with the case base's header line, so the written file keeps the case base
    // layout.
    EXPECT_EQ(written.rfind("#002 AQUARIX - do not change this line\r\n", 0), 0u);
    // Both the Conc value and the new Observer variable appear as data lines of case 9001.
    EXPECT_NE(written.find("\r\n9001,Conc,1.5;"), std::string::npos);
    EXPECT_NE(written.find("\r\n2921-88-2,9001,Observer,Smith;"), std::string::npos);
    const json cases = AquarixJson("eval --data '" + out + "' \"Conc\" --filter \"Numrec=9001\"");
    ASSERT_EQ(cases["cases"].size(), 1u);
    // A two-part key is shown as its parts joined by a comma and a space.
    EXPECT_EQ(cases["cases"][0]["id"], "2921-88-2, 9001");

    // The table form says what happened.
    TRun text = Aquarix("append --casebase '" + base + "' '" + in + "' '" + out + "'");
    ASSERT_EQ(text.Status, 0) << text.Err;
    // Since the case base itself is never written, this second run starts from the same cases and
    // reports the same counts: 1005 in all is the case base's cases plus the one added.
    EXPECT_EQ(text.Out, "Wrote " + out + ": 1 case added, 1 changed, 1 variable added (Observer); 1005 cases in all\n");

    const std::string before = ReadFile(out);
    TRun bad = Aquarix("append --casebase '" + base + "' '" + TempPath("absent.csv") + "' '" + out + "'");
    EXPECT_EQ(bad.Status, 1);
    // A missing input file fails the run and leaves the output from the previous run as it was.
    EXPECT_EQ(ReadFile(out), before);
    TRun plain = Aquarix("append --casebase '" + Fixture("small.dat") + "' '" + in + "' '" + out + "'");
    EXPECT_EQ(plain.Status, 1);
    // A plain data set such as the small fixture is not accepted as a case base.
    EXPECT_NE(plain.Err.find("is not a case base"), std::string::npos) << plain.Err;
    EXPECT_EQ(ReadFile(out), before);
}


// The bundled case base keeps its notes through convert (its header and
// comments come out as they stand in the file), and a case base written by
// us is written again byte for byte: no number loses or gains a digit.
TEST(CliConvert, TheCaseBaseIsWrittenByteForByte) {
    const std::string out = TempPath("casebase_copy.dat"), again = TempPath("casebase_again.dat");
    TRun r = Aquarix("convert '" + BundledCaseBase() + "' '" + out + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string bundled = ReadFile(BundledCaseBase()), copy = ReadFile(out);
    // head is the offset of the first CRLF followed by '[', the end of the text before the first
    // section; everything up to there must be copied unchanged.
    const size_t head = bundled.find("\r\n[");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(copy.substr(0, head), bundled.substr(0, head));
    // A comment text of the bundled file must survive the conversion.
    EXPECT_NE(copy.find("SYNTHETIC EXAMPLE DATA"), std::string::npos);
    ASSERT_EQ(Aquarix("convert '" + out + "' '" + again + "'").Status, 0);
    // EXPECT_TRUE on == keeps gtest from printing both large files when they differ.
    EXPECT_TRUE(ReadFile(again) == copy) << "the second copy differs";
    // The values of three variables must evaluate alike on the copy and on the bundled file.
    for (const char* expr : {"HC50", "Conc", "Koc"})
        EXPECT_EQ(AquarixJson("eval --data '" + out + "' " + expr),
                  AquarixJson("eval --data '" + BundledCaseBase() + "' " + expr)) << expr;
}

// Numbers that need 17 digits keep them through every writer.
TEST(CliConvert, NumbersKeepEveryDigit) {
    const std::string in = TempPath("digits.csv"), dat = TempPath("digits.dat"), csv = TempPath("digits_back.csv");
    // 0.061696206518683294 has 17 significant digits and 1.0000000000000002 is the double just
    // above 1, so a writer that rounds loses them; 0.5 must still come out short.
    WriteFile(in, "Case,x\nc1,0.061696206518683294\nc2,-0.00188201652779104\nc3,0.5\nc4,1.0000000000000002\n");
    ASSERT_EQ(Aquarix("convert '" + in + "' '" + dat + "'").Status, 0);
    // The numbers pass through the .dat writer and then the csv writer before they are checked.
    ASSERT_EQ(Aquarix("convert '" + dat + "' '" + csv + "'").Status, 0);
    const std::string text = ReadFile(csv);
    for (const char* n : {",0.061696206518683294\r\n", ",-0.00188201652779104\r\n", ",0.5\r\n", ",1.0000000000000002\r\n"})
        EXPECT_NE(text.find(n), std::string::npos) << n << "\n" << text;
}

// Files as other programs and locales write them read alike: separator,
// decimal mark, encoding and missing cells are found from the file.
TEST(CliConvert, TheLayoutOfAFileIsFound) {
    struct Case {
        const char* file;
        const char* options;
        // The options override what would be detected, yet the decimal comma is still reported in
        // the third case.
        const char* found;  // in what is told on standard error; empty: nothing told
    } cases[] = {
        {"libreoffice_semicolon.csv", "", "cells separated by semicolons, decimal comma"},
        {"libreoffice_comma.csv", "", "cells separated by commas, decimal comma"},
        {"libreoffice_semicolon.csv", "--separator semicolon --decimal-comma", "decimal comma"},
        {"utf16.txt", "", "as UTF-16LE"},
        {"utf16.txt", "--encoding utf-16", "as UTF-16LE"},
        {"r_write_csv.csv", "", "missing values: 'NA'"},
        {"spreadsheet.csv", "", ""},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        const std::string out = TempPath("layout.csv");
        TRun r = Aquarix("convert '" + Fixture(c.file) + "' '" + out + "' " + c.options);
        ASSERT_EQ(r.Status, 0) << r.Err;
        // An empty expected text means standard error must be empty.
        if (*c.found)
            EXPECT_NE(r.Err.find(c.found), std::string::npos) << r.Err;
        else
            EXPECT_EQ(r.Err, "");
        // All seven files, however laid out, have to give the same four cases and values.
        const json conc = AquarixJson("eval --data '" + out + "' conc");
        ASSERT_EQ(conc["cases"].size(), 4u);
        EXPECT_EQ(conc["cases"][0]["value"], 0.5);
        EXPECT_TRUE(conc["cases"][1]["value"].is_null());
        EXPECT_EQ(conc["cases"][2]["value"], 1.5);
        const json effect = AquarixJson("eval --data '" + out + "' effect");
        EXPECT_EQ(effect["cases"][0]["value"], "none");
        EXPECT_EQ(effect["cases"][3]["value"], "clear");
    }
}

TEST(CliConvert, WhatCannotBeReadIsRefused) {
    struct Case {
        const char* name;
        std::string text, options, error;
    } cases[] = {
        {"one column", "a;b;c\n1;2;3\n", "--separator comma",
         "reads as one column when cut at commas, but its header holds semicolons"},
        {"empty", "", "", "holds no data"},
        {"ragged", ReadFile(Fixture("ragged.csv")), "", "line 3: more cells than the header's 4 columns"},
        {"word in numbers", "Case,x\nc1,1\nc2,abc\n", "", "line 3, column 2 (x): 'abc' is no Float value"},
        {"long value", "Case,x\nc1,1\nc2," + std::string(200, 'y') + "\n", "",
         "(x): '" + std::string(60, 'y') + "...' is no Float value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = TempPath("refused.csv"), out = TempPath("refused.dat");
        WriteFile(in, c.text);
        WriteFile(out, "old");
        TRun r = Aquarix("convert '" + in + "' '" + out + "' " + c.options);
        EXPECT_EQ(r.Status, 1);
        EXPECT_NE(r.Err.find(c.error), std::string::npos) << r.Err;
        // Every refusal leaves the old output untouched.
        EXPECT_EQ(ReadFile(out), "old");
    }
}

// Merging new data: an empty cell keeps what the case base holds, a value
// of the wrong type stops the append, and --skip-bad goes on without it.
TEST(CliAppend, EmptyCellsKeepAndBadValuesStop) {
    const std::string base = TempPath("merge_base.dat"), in = TempPath("merge.csv"), out = TempPath("merge_out.dat");
    WriteFile(base, ReadFile(BundledCaseBase()));
    // HC50 of the Numrec 1 case as the case base holds it, to compare after the merge.
    const json before = AquarixJson("eval --data '" + base + "' HC50 --filter \"Numrec=1\"");
    // Both rows leave HC50 empty; the second row's key already exists, and its Conc is NA, read as
    // missing because of --missing NA.
    WriteFile(in, "CAS,Numrec,Conc,HC50,(I) Fish\r\n2921-88-2,9001,1.5,,2\r\n2921-88-2,1,NA,,\r\n");
    json j = AquarixJson("append --casebase '" + base + "' '" + in + "' '" + out + "' --missing NA");
    EXPECT_EQ(j["cases_added"], 1);
    EXPECT_EQ(AquarixJson("eval --data '" + out + "' HC50 --filter \"Numrec=1\""), before);
    // The NA given for Conc leaves the stored Conc of the existing case as it was.
    EXPECT_EQ(AquarixJson("eval --data '" + out + "' Conc --filter \"Numrec=1\""),
              AquarixJson("eval --data '" + base + "' Conc --filter \"Numrec=1\""));
    // On request an empty cell deletes.
    ASSERT_EQ(Aquarix("append --casebase '" + base + "' '" + in + "' '" + out + "' --missing NA --empty deletes").Status, 0);
    // With --empty deletes the empty cells clear values; the CAS condition narrows the selection
    // to the one case that was updated.
    const json gone = AquarixJson("eval --data '" + out + "' Conc --filter \"(Numrec=1) and (CAS='2921-88-2')\"");
    ASSERT_EQ(gone["cases"].size(), 1u);
    EXPECT_TRUE(gone["cases"][0]["value"].is_null());

    // 9002 has a word where Conc needs a number, and 9003 is valid.
    WriteFile(in, "CAS,Numrec,Conc,(I) Fish\r\n2921-88-2,9002,abc,1\r\n2921-88-2,9003,2,1\r\n");
    WriteFile(out, "old");
    TRun bad = Aquarix("append --casebase '" + base + "' '" + in + "' '" + out + "'");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("line 2, column 3 (Conc): 'abc' is no Float value"), std::string::npos) << bad.Err;
    EXPECT_EQ(ReadFile(out), "old");
    TRun skip = Aquarix("append --casebase '" + base + "' '" + in + "' '" + out + "' --skip-bad");
    ASSERT_EQ(skip.Status, 0) << skip.Err;
    // --skip-bad drops only the bad value: both 9002 and 9003 are added.
    EXPECT_NE(skip.Out.find("2 cases added"), std::string::npos) << skip.Out;
    EXPECT_EQ(skip.Err, "aquarix: \"" + in + "\": 1 value could not be stored: line 2, column 3 (Conc): 'abc' is no "
                        "Float value\n");
}

// Appends to one file at once each keep the other's update.
TEST(CliAppend, RunsAtOnceLoseNoUpdate) {
    const std::string base = TempPath("shared_base.dat");
    WriteFile(base, ReadFile(BundledCaseBase()));
    std::string command;
    // Four appends run in the background at once, each reading and writing the same base and
    // adding its own Numrec, 9100 to 9103.
    for (int i = 0; i < 4; ++i) {
        const std::string in = TempPath("one_" + std::to_string(i) + ".csv");
        WriteFile(in, "CAS,Numrec,Conc,(I) Fish\r\n2921-88-2," + std::to_string(9100 + i) + ",1,1\r\n");
        command += "'" + std::string(AQUARIX_EXE) + "' append --casebase '" + base + "' '" + in + "' '" + base +
                   "' >/dev/null 2>&1 & ";
    }
    // The trailing wait blocks until all four finish; wait with no operands returns 0, so the real
    // check is the case count below.
    ASSERT_EQ(std::system((command + "wait").c_str()), 0);
    const json cases = AquarixJson("eval --data '" + base + "' Conc --filter \"Numrec>9099\"");
    // All four new cases are present, so no run overwrote another's update.
    EXPECT_EQ(cases["cases"].size(), 4u);
}

// Text variables come out as their texts; names may hold letters of any
// script, and a text constant an apostrophe written twice.
TEST(CliEval, TextsNamesAndApostrophes) {
    const std::string in = TempPath("names.csv");
    // The header holds a column name with non-ASCII letters, and a value holds an apostrophe.
    WriteFile(in, "Name,Größe_cm\nO'Brien,180\nSmith,170\n");
    const json names = AquarixJson("eval --data '" + in + "' Name");
    EXPECT_EQ(names["cases"][0]["value"], "O'Brien");
    const json size = AquarixJson("eval --data '" + in + "' 'Größe_cm/10'");
    // Smith's 170/10 = 17, with the second case as index 1.
    EXPECT_EQ(size["cases"][1]["value"], 17);
    // Inside the text constant '' stands for one apostrophe, so the filter matches O'Brien.
    const json obrien = AquarixJson("eval --data '" + in + "' 'Größe_cm' --filter \"Name='O''Brien'\"");
    ASSERT_EQ(obrien["cases"].size(), 1u);
    EXPECT_EQ(obrien["cases"][0]["value"], 180);
    const std::string na = TempPath("na.csv");
    WriteFile(na, "Name,x\nA,NA\nB,2\n");
    const json missing = AquarixJson("eval --data '" + na + "' Name --missing NA");
    // --missing NA affects only the NA cell of x; the Name text B is kept.
    EXPECT_EQ(missing["cases"][1]["value"], "B");
}

}  // namespace
}  // namespace aquarix::clitest

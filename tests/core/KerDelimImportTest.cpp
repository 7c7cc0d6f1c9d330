/*
 * Tests importing delimited text into a case database and exporting it again. Each test gets a
 * fresh TTestDatabase and feeds text to it through ReadDelimData, ReadDelimList, ReadData or
 * Paste, from fixture files, temporary files or split lines, then reads single values back with
 * Value. The import asks about the missing-value text and about unknown columns. The headless
 * platform answers these questions from its ScriptedInputs queue and records each one in Log, so a
 * test can check which questions came up. TPlainDataSet is a second database type whose cases are
 * keyed by one text field instead of CAS and Numrec.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TestDatabase.h"
#include "core/KerBase.h"
#include "core/KerDelim.h"
#include "core/KerFile.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::test;
namespace fs = std::filesystem;

namespace {

// Builds a path inside the delim folder of the directory named by the AQUARIX_TEST_DATA macro.
std::string Fixture(const char* name) { return std::string(AQUARIX_TEST_DATA) + "/delim/" + name; }

// Each test gets its own scratch directory, named after the process id and the test, so runs and
// tests never write into each other's files.
class DelimImport : public ::testing::Test {
protected:
    // Declared before db, so the headless platform is set up before the database is created and is
    // torn down after it, because members are built in declaration order and destroyed in reverse.
    TScopedHeadless ui;
    std::unique_ptr<TTestDatabase> db = MakeDatabase<TTestDatabase>();
    fs::path dir;

    DelimImport() {
        dir = fs::temp_directory_path() / ("aquarix-delim-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left over from an earlier run that had the same process id and test
        // name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~DelimImport() override { fs::remove_all(dir); }

    // Writes in binary mode so CR LF pairs and NUL bytes reach the disk unchanged; the temporary
    // stream closes at the end of the statement, so the file is complete before the path is
    // returned.
    std::string File(const char* name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The value of a variable for a case, read through "Records"; "-" when none.
    std::string Value(const std::string& cas, const std::string& numrec, const char* var) {
        // A negative id means no case has this CAS and Numrec, which "no case" keeps apart from
        // "-", an existing case that holds no value.
        std::int32_t id = db->Case(cas, numrec);
        if (id < 0) return "no case";
        std::string s;
        return db->Records()->GetAsString(id, db->GetVariable(var), s, false) ? s : "-";
    }
    // Imports the way pasted text is imported: split lines with no file name, so any warnings
    // carry no path.
    void Import(std::string text, char delimiter = ',') {
        auto lines = SplitTextLines(text);
        db->ReadDelimList(lines, delimiter);
    }
};

}  // namespace

// The same cases as Python's csv module, R's write.csv and a spreadsheet
// (byte-order mark, CR LF, trailing separators, rows of empty cells) write them.
TEST_F(DelimImport, FilesOfOtherProgramsGiveTheSameCases) {
    // missing is the scripted answer to the missing-value question; conc2 is the expected Conc of
    // the second case for that answer.
    struct Case {
        const char* file;
        std::optional<std::string> missing;
        std::string conc2;
    } cases[] = {
        {"python_cases.csv", std::nullopt, "-"},
        {"r_cases.csv", std::string("NA"), "-"},
        {"r_cases.csv", std::nullopt, "-"},
        {"calc_cases.csv", std::nullopt, "-"},
    };
    for (const auto& c : cases) {
        // The same database serves every file, so the previous file's cases are cleared first or
        // the counts below would add up.
        db->ClearTables();
        ui->ScriptedInputs = {c.missing};
        db->ReadDelimData(Fixture(c.file), ',');
        SCOPED_TRACE(c.file);
        // The fixtures also hold rows made only of separators, and these must add no case.
        EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 3) << "no case from empty rows";
        EXPECT_EQ(db->Substances->UniqueRecIDs().Count(), 2);
        EXPECT_EQ(Value("50-29-3", "1", "Name"), "DDT, technical");
        EXPECT_EQ(Value("50-29-3", "1", "Conc"), "1.2");
        EXPECT_EQ(Value("50-29-3", "2", "Conc"), c.conc2);
        // The doubled quotes inside a quoted cell in the file come back as single quote
        // characters.
        EXPECT_EQ(Value("50-29-3", "2", "Hydrology"), "pond \"A\"");
        EXPECT_EQ(Value("1912-24-9", "3", "HC50"), "-");
        EXPECT_EQ(Value("1912-24-9", "3", "Conc"), "30");
        EXPECT_TRUE(db->DataChanged());
    }
}

TEST_F(DelimImport, MissingValueTextIsExact) {
    // Sets Hydrology to lentic and Conc to 5, so the next import can show what replaces them.
    Import("CAS,Numrec,Hydrology,Conc\nX,1,lentic,5\n");
    ui->ScriptedInputs = {std::string("NA")};
    // Here NA is the missing-value text. Hydrology "NA" matches it and deletes lentic. Conc "na"
    // matches neither it nor a number, so the float value is refused and 5 stays.
    Import("CAS,Numrec,Hydrology,Conc\nX,1,NA,na\n");
    EXPECT_EQ(Value("X", "1", "Hydrology"), "-") << "NA deletes the earlier value";
    EXPECT_EQ(Value("X", "1", "Conc"), "5") << "na is no number: the value is refused and kept";
    ui->ScriptedInputs = {std::string("NA")};
    // In a text column, "na" differs from "NA" by case alone, yet it is stored as text, because
    // the missing-value text is compared exactly.
    Import("CAS,Numrec,Hydrology\nX,1,na\n");
    EXPECT_EQ(Value("X", "1", "Hydrology"), "na");
}

TEST_F(DelimImport, PasteStartsAtTheFirstNonEmptyLine) {
    // Tab-separated clipboard text with CR LF endings that starts with an empty line and a line of
    // blanks; the header is expected on the first line that holds something.
    ui->Clipboard = "\r\n  \r\nCAS\tNumrec\tConc\r\nX\t1\t2.5\r\n";
    db->Paste();
    EXPECT_EQ(Value("X", "1", "Conc"), "2.5");
    ASSERT_FALSE(ui->Log.empty());
    // The first thing logged is the missing-value question, so it is asked before the rows are
    // read.
    EXPECT_EQ(ui->Log.front(), "input: Missing values: Enter string used for missing values");

    auto before = ui->Log.size();
    ui->Clipboard = "\n\n";
    db->Paste();
    // Clipboard text made only of line breaks has no header, so no question may be logged.
    EXPECT_EQ(ui->Log.size(), before) << "nothing to import, nothing asked";
}

TEST_F(DelimImport, ShortRowsEmptyCellsAndExtraCells) {
    Import("CAS,Numrec,Conc,Hydrology\nX,1,3,lotic\n");
    // The X row lacks the Hydrology cell, the Y row has an extra fifth cell, ",,," has no key at
    // all, and ",7,1,x" has a Numrec but no CAS.
    Import("CAS,Numrec,Conc,Hydrology\nX,1,4\nY,2,,pond,extra\n,,,\n,7,1,x\n");
    EXPECT_EQ(Value("X", "1", "Conc"), "4");
    EXPECT_EQ(Value("X", "1", "Hydrology"), "-") << "a short row's missing cell deletes";
    EXPECT_EQ(Value("Y", "2", "Hydrology"), "pond");
    // Only X,1 and Y,2 become cases. The ",7,1,x" row adds no substance either, which leaves two
    // substances.
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 2) << "no case without a whole key";
    EXPECT_EQ(db->Substances->UniqueRecIDs().Count(), 2);
}

TEST_F(DelimImport, RowsWithoutAKeyAreNamedInTheWarnings) {
    const std::string text = "CAS,Numrec,Conc,Name\nA,1,1,alpha\n,2,2,beta\nB,,3,gamma\n,4,4,\nC,5,5,delta\n";
    const std::string file = File("keyless.csv", text);
    // Rows with the same fault share one warning, with their line numbers joined, and the file
    // name is quoted at the start.
    EXPECT_EQ(db->ReadData(file, 3).Warnings,
              (std::vector<std::string>{
                  "\"" + file + "\", lines 3 and 5: no CAS, so the rows were left out of Substances and Records",
                  "\"" + file + "\", line 4: no Numrec, so the row was left out of Records"}));
    EXPECT_EQ(Value("A", "1", "Conc"), "1");
    EXPECT_EQ(Value("C", "5", "Conc"), "5");
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 2);
    // A, B and C become substances; only A,1 and C,5 have both key cells and become cases.
    EXPECT_EQ(db->Substances->UniqueRecIDs().Count(), 3) << "B has a substance, only its case lacks a key";

    // Pasted text has no file to name; a whole table gives no warning.
    auto lines = SplitTextLines(text);
    // With no file to name, the warning starts with "Lines" in capitals; only this prefix is
    // compared.
    EXPECT_EQ(db->ReadDelimList(lines, ',').Warnings.front().substr(0, 19), "Lines 3 and 5: no C");
    lines = SplitTextLines("CAS,Numrec,Conc\nA,1,1\n");
    EXPECT_TRUE(db->ReadDelimList(lines, ',').Warnings.empty());
}

TEST_F(DelimImport, FullIDFieldWithoutColumnTakesTheFirstColumn) {
    // With no CAS column, the case's key is expected to be ("5", "5"), so the first column fills
    // the missing key field as well.
    Import("Numrec,Conc\n5,1.5\n");
    EXPECT_EQ(Value("5", "5", "Conc"), "1.5");
}

TEST_F(DelimImport, TooFewKeyColumnsOrNoDataColumnImportsNothing) {
    // The first table has no key column and the second has keys but no data column; neither adds a
    // case.
    Import("Conc,Hydrology\n1,lentic\n");
    Import("CAS,Numrec\nX,1\n");
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 0);
}

TEST_F(DelimImport, UnknownColumns) {
    struct Case {
        const char* name;
        // These answers are queued after the empty answer to the missing-value question.
        std::deque<std::optional<std::string>> inputs;  // after the missing-value text
        std::vector<const char*> variables;             // that exist afterwards
        std::vector<const char*> absent;
        const char* depthOfX;
    } cases[] = {
        {"add", {std::string("Add variable"), std::string("Depth")}, {"Depth"}, {"Colour", "Secchi"}, "2"},
        {"add under another name", {std::string("Add variable"), std::string("Depth2")}, {"Depth2"}, {"Depth"}, "-"},
        {"rename to a known variable", {std::string("Rename variable"), std::string("Conc")}, {}, {"Depth"}, "-"},
        {"skip this one", {std::string("Skip this variable")}, {}, {"Depth", "Colour"}, "-"},
        {"add all, this one included, without more questions", {std::string("Add all new variables")},
         {"Depth", "Colour", "Secchi"}, {}, "2"},
        {"skip all", {std::string("Skip all new variables")}, {}, {"Depth", "Colour", "Secchi"}, "-"},
        {"cancel", {std::nullopt}, {}, {"Depth"}, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.reset();
        db = MakeDatabase<TTestDatabase>();
        // Each case starts from a new database and a queue with exactly the answers that case
        // should use; the last check shows that no answer was left unused.
        ui->ScriptedInputs = {std::string("")};
        ui->ScriptedInputs.insert(ui->ScriptedInputs.end(), c.inputs.begin(), c.inputs.end());
        ui->CancelInputs = true;
        // The header holds three unknown columns, Depth, Colour and Secchi, asked about in that
        // order.
        Import("CAS,Numrec,Depth,Colour,Secchi\nX,1,2,green,0.5\n");
        for (const char* v : c.variables) EXPECT_NE(db->GetVariable(v), nullptr) << v;
        for (const char* v : c.absent) EXPECT_EQ(db->GetVariable(v), nullptr) << v;
        // Depth is only checked when the answers created it; for renames or skips it does not
        // exist.
        if (db->GetVariable("Depth")) {
            EXPECT_EQ(Value("X", "1", "Depth"), c.depthOfX);
        }
        EXPECT_TRUE(ui->ScriptedInputs.empty()) << "every scripted answer was asked for";
    }
}

TEST_F(DelimImport, NewColumnsGetTheProposedType) {
    // The empty answer is for the missing-value question. "Add all new variables" answers the
    // question about the first unknown column, Skip, and covers the rest.
    ui->ScriptedInputs = {std::string(""), std::string("Add all new variables")};
    // In Late, X's cell is empty, so the first non-empty cell, 3.5, makes Late a float. In Word,
    // the first cell is "lake", which makes it a string.
    Import("CAS,Numrec,Skip,Late,Word\nX,1,a,,lake\nY,2,b,3.5,\n");
    EXPECT_EQ(db->GetVariable("Late")->ValueType(), vt_float);
    EXPECT_EQ(db->GetVariable("Word")->ValueType(), vt_string);
    EXPECT_EQ(db->GetVariable("Word")->Table(), db->Records());
    // "a" makes the Skip column a string. The column that prompted the question is added along
    // with the others.
    EXPECT_EQ(db->GetVariable("Skip")->ValueType(), vt_string) << "the column asked about is added too";
    EXPECT_EQ(Value("Y", "2", "Late"), "3.5");
    EXPECT_EQ(Value("X", "1", "Word"), "lake");
}

TEST_F(DelimImport, RenamedColumnImportsUnderTheKnownVariable) {
    // "Concentration" is not a known variable, so the question is expected to come again. The
    // lower-case "conc" is then taken as the existing Conc.
    ui->ScriptedInputs = {std::string(""), std::string("Rename variable"), std::string("Concentration"),
                          std::string("Rename variable"), std::string("conc")};
    Import("CAS,Numrec,Cnc\nX,1,7\n");
    EXPECT_EQ(Value("X", "1", "Conc"), "7") << "an unknown new name is asked about again";
    EXPECT_EQ(db->GetVariable("Cnc"), nullptr);
}

TEST_F(DelimImport, ExportThenImportReproducesTheValues) {
    // Substances are keyed by CAS, Experiments by Numrec, and References by RefNo; experiment 1
    // points to reference 12.
    db->Put(db->Substances, {"50-29-3", "Name", "DDT, technical"});
    db->Put(db->Substances, {"50-29-3", "HC50", "0.5"});
    db->Put(db->Experiments, {"1", "RefNo", "12"});
    db->Put(db->References, {"12", "Author", "Brock \"T.\"\tet al."});
    // The Author text holds a quote and a tab and the Hydrology text holds a line break, so the
    // export has to quote cells for both delimiters.
    db->Put(db->Records(), {"50-29-3", "1", "Conc", "1.25"});
    db->Put(db->Records(), {"50-29-3", "2", "Hydrology", "two\nlines"});
    db->Put(db->Records(), {"1912-24-9", "1", "Conc", "1e-07"});
    db->SetDataChanged(false);
    // Several of these values come from linked tables and not from Records. Author of case
    // 50-29-3/1 comes through experiment 1 and reference 12, and so does Author of 1912-24-9/1,
    // which has the same Numrec 1. Name of case 50-29-3/2 comes through the substance.
    const std::vector<std::array<const char*, 3>> expected = {
        {"50-29-3", "1", "Name"},    {"50-29-3", "1", "HC50"}, {"50-29-3", "1", "RefNo"},
        {"50-29-3", "1", "Author"},  {"50-29-3", "1", "Conc"}, {"50-29-3", "2", "Hydrology"},
        {"1912-24-9", "1", "Conc"},  {"1912-24-9", "1", "Author"}, {"50-29-3", "2", "Name"}};
    // The values read from the original database are the reference; a value that was never set is
    // "-" both before and after.
    std::vector<std::string> before;
    for (const auto& e : expected) before.push_back(Value(e[0], e[1], e[2]));

    for (char delimiter : {'\t', ','}) {
        SCOPED_TRACE(delimiter == ',' ? "comma" : "tab");
        std::string file = (dir / "export.txt").string();
        // The second pass exports the database that was rebuilt from the first pass's file, so it
        // also checks that a round trip can be repeated.
        db->SaveDelimited(file, delimiter, false);
        db.reset();
        db = MakeDatabase<TTestDatabase>();
        ui->CancelInputs = true;  // any unknown column would be skipped
        db->ReadDelimData(file, delimiter);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(Value(expected[i][0], expected[i][1], expected[i][2]), before[i]) << expected[i][2];
        EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 3);
    }
}

TEST_F(DelimImport, ExportLayout) {
    db->Put(db->Records(), {"C1", "1", "Conc", "1.5"});
    db->Put(db->Records(), {"C1", "2", "Hydrology", "lentic"});
    // The two new field names share their first eight characters, which makes the short-name
    // export number the second one.
    db->Records()->AddAdditionalField("Temperature1", "", "Float");
    db->Records()->AddAdditionalField("Temperature2", "", "Float");
    db->FillAllVariables();
    db->Put(db->Records(), {"C1", "2", "Temperature2", "20"});
    db->Records()->SetFilter("0");
    db->Records()->SetFiltered(true);
    std::string file = (dir / "short.csv").string();
    // With true, the header uses the short names: "CaseNo", and names cut to eight characters such
    // as "Hydrolog", "Temperat" and "Tempera2". In the expected text the columns after CaseNo are
    // in alphabetical order, and lines end in CR LF.
    db->SaveDelimited(file, ',', true);
    EXPECT_EQ(ReadTextFile(file),
              "CaseNo,Author,CAS,Conc,HC50,Hydrolog,Name,Numrec,RefNo,Temperat,Tempera2\r\n"
              "1,,C1,1.5,,,,1,,,\r\n"
              "2,,C1,,,lentic,,2,,,20\r\n")
        << "every case, also those a filter hides";
    // Exporting does not turn off the filter that was set before.
    EXPECT_TRUE(db->Records()->Filtered());
    db->SaveDelimited(file, '\t', false);
    // With false, the case-number column is headed "Case No.".
    EXPECT_EQ(ReadTextFile(file).substr(0, 20), "Case No.\tAuthor\tCAS\t");
}

TEST_F(DelimImport, CaseNumberColumnReKeysTheCase) {
    Import("CAS,Numrec,Conc\nA,1,1\nB,2,2\n");
    // a is the case number that A,1 received; the next import quotes it in the "Case No." column
    // to give that case a new key.
    std::int32_t a = db->Case("A", "1");
    Import("Case No.,CAS,Numrec,Conc\n" + std::to_string(a) + ",C,3,9\n");
    EXPECT_EQ(db->Case("C", "3"), a) << "the case keeps its number under its new key";
    EXPECT_EQ(db->Case("A", "1"), -1);
    EXPECT_EQ(Value("C", "3", "Conc"), "9");
    // The case was re-keyed and not copied, so there are still two cases.
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 2);
    // 99 names no existing case, so the row becomes a new case with a number of its own.
    Import("Case No.,CAS,Numrec,Conc\n99,D,4,5\n");
    EXPECT_NE(db->Case("D", "4"), 99) << "an unknown number is a new case";
    EXPECT_EQ(Value("D", "4", "Conc"), "5");
}

TEST_F(DelimImport, SortedExportIntoAnEmptyDatabaseKeepsEveryCase) {
    Import("CAS,Numrec,Conc\nA,1,1\nB,2,2\nC,3,3\n");
    std::string file = (dir / "sorted.csv").string();
    db->SaveDelimited(file, ',', false);
    auto lines = SplitTextLines(ReadTextFile(file));
    // Index 0 is the header, so this swaps the rows for A and C and leaves B in the middle.
    std::swap(lines[1], lines[3]);  // sorted by another column in a spreadsheet
    // After clearing, no case matches the case numbers stored in the file, yet all three rows must
    // still arrive under their own keys.
    db->ClearTables();
    db->ReadDelimList(lines, ',');
    EXPECT_EQ(Value("A", "1", "Conc"), "1");
    EXPECT_EQ(Value("B", "2", "Conc"), "2");
    EXPECT_EQ(Value("C", "3", "Conc"), "3");
}

TEST_F(DelimImport, BadRowsStopTheImportNamingFileAndLine) {
    // These two cases exist before any bad file is read.
    Import("CAS,Numrec,Conc\nA,1,1\nB,2,2\n");
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"case number not an integer", "\nCase No.,CAS,Numrec,Conc\n,E,5,1\nx1,F,6,2\n,G,7,3\n",
         "\"FILE\", line 4: 'x1' is not a valid integer value"},
        {"new key taken by another case", "Case No.,CAS,Numrec,Conc\n,E,5,1\n1,B,2,2\n",
         "\"FILE\", line 3: the key of Case No. 1 cannot change: record 2 has that key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = File("bad.csv", c.text);
        std::string expected = c.message;
        // The temporary path goes where the FILE placeholder was.
        expected.replace(expected.find("FILE"), 4, file);
        db->SetDataChanged(false);
        try {
            db->ReadDelimData(file, ',');
            ADD_FAILURE() << "no error";
        } catch (const EKernoError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        // The E row comes before the bad row, so it stays imported after the error, and
        // DataChanged reports the change.
        EXPECT_EQ(Value("E", "5", "Conc"), "1") << "what was imported before stays";
        EXPECT_EQ(Value("A", "1", "Conc"), "1");
        EXPECT_TRUE(db->DataChanged());
    }
}

TEST_F(DelimImport, RandomTextNeverBreaksTheImport) {
    // A fixed seed keeps the 200 random texts the same on every run.
    std::mt19937 rng(7);
    const char alphabet[] = "CAS,Numrec\t\"\r\n1.5 xNA\xC3\xA9\xFF";
    ui->CancelInputs = true;
    for (int round = 0; round < 200; ++round) {
        std::string text = "CAS,Numrec,Conc,Hydrology\n";
        size_t n = rng() % 400;
        // sizeof minus one leaves out the string's terminating NUL. The alphabet mixes key words,
        // both separators, quotes, line breaks and non-ASCII bytes.
        for (size_t i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
        std::string file = File("noise.csv", text);
        try {
            // The import may succeed or throw EKernoError. An exception of any other type escapes
            // the loop and fails the test.
            db->ReadDelimData(file, round % 2 ? ',' : '\t');
        } catch (const EKernoError& e) {
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

namespace {

// A plain data set as the command line makes one: each case one record of
// "Records", keyed by the text "Case".
class TPlainDataSet : public TKerno {
public:
    // Cases holds one unique String field, Case; Records gets a Case field linked to that table,
    // so each case has a single text key.
    void CreateTables() override {
        TKernoTable* cases = AddTable(std::make_unique<TKernoTable>("Cases"));
        cases->AddUniqueField("Case", "Case", "String");
        Records()->AddUniqueField("Case", "Case", "String", cases);
    }
    bool NumbersImportRows() const override { return true; }
    // Looks a case up by its one key cell. It returns "no case" or "no variable" when the lookup
    // fails, and "-" when the case has no value for the variable.
    std::string Value(const std::string& key, const char* var) {
        std::vector<std::string> v{key};
        std::int32_t id = 0;
        if (!Records()->FindFullID(v, id)) return "no case";
        std::string s;
        TVariable* variable = GetVariable(var);
        if (!variable) return "no variable";
        return Records()->GetAsString(id, variable, s, false) ? s : "-";
    }
};

}  // namespace

// Four samples of two substances as R, a spreadsheet and Python write them:
// the repeating first column is data, not the case's key.
TEST_F(DelimImport, PlainDataSetGivesOneCasePerRowKeepingEveryColumn) {
    // Each text is written with the delimiter that the writer uses.
    struct Case {
        const char* writer;
        std::string text;
        char delimiter;
    } cases[] = {
        {"R write.csv", "\"substance\",\"sample\",\"conc\",\"effect\"\n\"S1\",1,0.5,\"none\"\n\"S1\",2,NA,\"slight\"\n"
                        "\"S2\",1,1.5,NA\n\"S2\",2,2,\"clear\"\n", ','},
        {"R write.csv with row names", "\"\",\"substance\",\"sample\",\"conc\",\"effect\"\n\"1\",\"S1\",1,0.5,\"none\"\n"
                        "\"2\",\"S1\",2,NA,\"slight\"\n\"3\",\"S2\",1,1.5,NA\n\"4\",\"S2\",2,2,\"clear\"\n", ','},
        {"R write.table", "substance\tsample\tconc\teffect\nS1\t1\t0.5\tnone\nS1\t2\tNA\tslight\nS2\t1\t1.5\tNA\n"
                          "S2\t2\t2\tclear\n", '\t'},
        {"spreadsheet", "\xEF\xBB\xBFsubstance,sample,conc,effect,\r\nS1,1,0.5,none,\r\nS1,2,,slight,\r\n"
                        "S2,1,1.5,,\r\nS2,2,2,clear,\r\n,,,,\r\n", ','},
        {"Python csv", "substance,sample,conc,effect\r\nS1,1,0.5,none\r\nS1,2,nan,slight\r\nS2,1,1.5,\r\n"
                       "S2,2,2.0,clear\r\n", ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        auto data = MakeDatabase<TPlainDataSet>();
        TImportOptions options;
        // Both missing-value texts are given up front, so no question about them is asked.
        options.MissingValues = std::vector<std::string>{"NA", "nan"};
        const auto log = ui->Log.size();
        auto result = data->ReadDelimData(File("samples.csv", c.text), c.delimiter, options);
        EXPECT_TRUE(result.Warnings.empty());
        EXPECT_EQ(ui->Log.size(), log) << "no missing-value question; none for the columns of a new data set";
        // The R row-name column, the spreadsheet's trailing separator and its closing row of empty
        // cells must not change the four cases.
        ASSERT_EQ(data->Records()->UniqueRecIDs().Count(), 4);
        const char* expected[4][4] = {{"S1", "1", "0.5", "none"},
                                      {"S1", "2", "-", "slight"},
                                      {"S2", "1", "1.5", "-"},
                                      {"S2", "2", "2", "clear"}};
        for (int row = 0; row < 4; ++row) {
            // Rows are numbered from 1 in file order, and these numbers are the case keys.
            const std::string key = std::to_string(row + 1);
            EXPECT_EQ(data->Value(key, "substance"), expected[row][0]) << key;
            EXPECT_EQ(data->Value(key, "sample"), expected[row][1]) << key;
            EXPECT_EQ(data->Value(key, "conc"), expected[row][2]) << key;
            EXPECT_EQ(data->Value(key, "effect"), expected[row][3]) << key;
        }
        // conc is a float column, so Python's "2.0" reads back as "2".
        EXPECT_EQ(data->GetVariable("conc")->ValueType(), vt_float);
    }
}

TEST_F(DelimImport, PlainDataSetRowsAddedLaterGetNewNumbers) {
    auto data = MakeDatabase<TPlainDataSet>();
    TImportOptions options;
    // Even an empty list of missing-value texts means the question is not asked.
    options.MissingValues = std::vector<std::string>{};
    auto log = ui->Log.size();
    data->ReadDelimData(File("a.csv", "x\n1\n2\n"), ',', options);
    EXPECT_EQ(ui->Log.size(), log) << "the columns of a new data set are taken without a question";
    log = ui->Log.size();
    // The new row continues the numbering as "3". Column y is unknown to the existing data, so it
    // is asked about.
    data->ReadDelimData(File("b.csv", "x,y\n3,4\n"), ',', options);
    EXPECT_EQ(ui->Log.size(), log + 2) << "a column new to the data held is asked about: add, and its name";
    EXPECT_EQ(data->Records()->UniqueRecIDs().Count(), 3);
    EXPECT_EQ(data->Value("3", "x"), "3");
    EXPECT_EQ(data->Value("1", "x"), "1") << "the earlier rows keep their values";
}

TEST_F(DelimImport, RepeatedKeysAreReportedNamingBothLines) {
    struct Case {
        const char* name;
        bool plain;
        std::string text;
        std::vector<std::string> warnings;
    } cases[] = {
        {"case base", false, "CAS,Numrec,Conc\nA,1,1\nA,2,2\na,1,3\nB,1,4\n",
         {"\"FILE\", lines 2 and 4 have the same CAS, Numrec \"a, 1\": both went to one case, line 4's values over "
          "those of line 2"}},
        {"plain data set", true, "Case,X\nc1,1\nc2,2\nc1,3\nc1,4\n",
         {"\"FILE\", lines 2 and 4 have the same Case \"c1\": both went to one case, line 4's values over those of "
          "line 2",
          "\"FILE\", lines 2 and 5 have the same Case \"c1\": both went to one case, line 5's values over those of "
          "line 2"}},
        {"keys all different", false, "CAS,Numrec,Conc\nA,1,1\nA,2,2\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File("repeats.csv", c.text);
        std::unique_ptr<TKerno> data;
        if (c.plain)
            data = MakeDatabase<TPlainDataSet>();
        else
            data = MakeDatabase<TTestDatabase>();
        auto warnings = data->ReadDelimData(file, ',').Warnings;
        // Each warning starts with a quote followed by the path, so the path is replaced from
        // index 1 onward.
        for (auto& w : warnings) w.replace(1, file.size(), "FILE");
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(DelimImport, SeveralMissingValueTextsAskNothing) {
    TImportOptions options;
    options.MissingValues = std::vector<std::string>{"NA", "-999"};
    Import("CAS,Numrec,Conc,Hydrology\nX,1,5,lentic\n");
    // X's Conc is -999 and its Hydrology is NA, both missing-value texts; Y's Hydrology "na"
    // matches neither exactly.
    auto lines = SplitTextLines("CAS,Numrec,Conc,Hydrology\nX,1,-999,NA\nY,2,na,na\n");
    const auto log = ui->Log.size();
    db->ReadDelimList(lines, ',', options);
    EXPECT_EQ(ui->Log.size(), log);
    EXPECT_EQ(Value("X", "1", "Conc"), "-") << "a missing-value text deletes the earlier value";
    EXPECT_EQ(Value("X", "1", "Hydrology"), "-");
    EXPECT_EQ(Value("Y", "2", "Hydrology"), "na") << "compared exactly";
}

TEST_F(DelimImport, BinaryFilesAreRefusedBeforeAnythingIsAdded) {
    std::mt19937 rng(11);
    std::string noise;
    // 300 bytes drawn from the full byte range with a fixed seed.
    for (int i = 0; i < 300; ++i) noise += static_cast<char>(rng() % 256);
    struct Case {
        const char* name;
        std::string bytes;
        const char* holds;
    } cases[] = {
        {"NUL bytes", std::string("CAS,Numrec,Conc\nX,1,2\nY,2,\0\0\x01", 27), "a NUL byte on line 3"},
        {"random bytes", "CAS,Numrec,Conc\n" + noise, "on line"},
        {"bell in a header", "CAS,Numrec,Co\anc\nX,1,2\n", "the control character 0x07 on line 1"},
        {"delete after tabs", "CAS\tNumrec\tConc\nX,1,2\x7f\n", "the control character 0x7F on line 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File("binary.csv", c.bytes);
        db->SetDataChanged(false);
        try {
            db->ReadDelimData(file, ',');
            ADD_FAILURE() << "accepted";
        } catch (const EFileError& e) {
            const std::string what = e.what();
            // rfind from position 0 checks that the message starts with the quoted path.
            EXPECT_EQ(what.rfind("\"" + file + "\" is not a text file: it holds ", 0), 0u) << what;
            EXPECT_NE(what.find(c.holds), std::string::npos) << what;
        }
        // The refusal must come before any case, change flag or question.
        EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 0);
        EXPECT_FALSE(db->DataChanged());
        EXPECT_TRUE(ui->Log.empty()) << "nothing asked";
    }
    // UTF-16 text holds NUL bytes that are part of its characters.
    std::string utf16 = "\xFF\xFE";
    // A byte-order mark followed by each ASCII character as two bytes, low byte first, so every
    // second byte is NUL.
    for (char ch : std::string("CAS,Numrec,Conc\nX,1,2\n")) utf16 += std::string{ch, '\0'};
    db->ReadDelimData(File("utf16.csv", utf16), ',');
    EXPECT_EQ(Value("X", "1", "Conc"), "2");
}

/*
 * Tests the helpers behind delimited import and export. They cover splitting text into lines and
 * lines into rows of cells with quoting, reading files, quoting a single cell for writing, cutting
 * names to eight characters, proposing a column's type, and the default dialogs answered through
 * the headless platform. Most tests are tables of cases, each named in the failure message.
 */
#include "core/KerDelim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KerFile.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {
using Cells = std::vector<std::vector<std::string>>;

// Keeps only each row's cells, so expectations need not state start lines.
Cells CellsOf(const std::vector<TDelimRow>& rows) {
    Cells c;
    for (const auto& r : rows) c.push_back(r.Cells);
    return c;
}

std::string Fixture(const char* name) { return std::string(AQUARIX_TEST_DATA) + "/delim/" + name; }
}  // namespace

TEST(DelimLines, LineEndings) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"no final break", "a\nb", {"a", "b"}},
        {"empty lines kept", "\n\na\n\nb", {"", "", "a", "", "b"}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.name;
}

TEST(DelimSplit, CellsAndQuotes) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        Cells cells;
    } cases[] = {
        {"verbatim with blanks", " a , b ,c", ',', {{" a ", " b ", "c"}}},
        {"empty cells and trailing separator", "a,,c,", ',', {{"a", "", "c", ""}}},
        {"tab keeps commas", "x,1\ty", '\t', {{"x,1", "y"}}},
        {"quoted separator", "\"clear, cold\",2", ',', {{"clear, cold", "2"}}},
        {"doubled quotes", "\"Lake \"\"B\"\"\",3", ',', {{"Lake \"B\"", "3"}}},
        {"empty quoted cell", "\"\",\"\"", ',', {{"", ""}}},
        {"quoted cell over lines", "\"two\nlines\",x\nnext", ',', {{"two\nlines", "x"}, {"next"}}},
        {"quote inside a cell is a character", "5\" pipe,a", ',', {{"5\" pipe", "a"}}},
        {"text after the closing quote: verbatim", "\"Big\" lake,a", ',', {{"\"Big\" lake", "a"}}},
        {"unclosed quote: verbatim, later rows intact", "\"open,a\nb,c", ',', {{"\"open", "a"}, {"b", "c"}}},
        {"stray quotes do not pair across rows when a cell follows", "\"a,b\nc,\"d", ',',
         {{"\"a", "b"}, {"c", "\"d"}}},
        {"quoted tab in tab text", "\"a\tb\"\tc", '\t', {{"a\tb", "c"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellsOf(SplitDelimited(SplitTextLines(c.text), c.delimiter)), c.cells) << c.name;
}

TEST(DelimSplit, RowsKeepTheirStartLine) {
    auto rows = SplitDelimited({"h1,h2", "\"a", "b\",1", "c,2"}, ',');
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Line, 2);
    EXPECT_EQ(rows[2].Line, 4);
}

// 20000 rows with an unclosed quote; every one must fall back on its own line, which keeps one row
// per line.
TEST(DelimSplit, ManyStrayQuotesStayLinear) {
    // Every row opens a quote that never closes; each falls back to verbatim.
    std::vector<std::string> lines(20000, "\"x,y");
    auto rows = SplitDelimited(lines, ',');
    ASSERT_EQ(rows.size(), lines.size());
    EXPECT_EQ(rows.front().Cells, (std::vector<std::string>{"\"x", "y"}));
    EXPECT_EQ(rows.back().Cells, (std::vector<std::string>{"\"x", "y"}));
}

// Files as other programs write them must give the cells their user meant.
TEST(DelimSplit, FilesOfOtherPrograms) {
    struct Case {
        const char* file;
        char delimiter;
        Cells cells;
    } cases[] = {
        {"python_csv.csv", ',',
         {{"site", "conc", "note"},
          {"Lake A", "1.5", "clear, cold"},
          {"Lake \"B\"", "nan", "two\nlines"},
          {"", "2.0", ""}}},
        {"r_write_csv.csv", ',',
         {{"", "site", "conc", "note"},
          {"1", "Lake A", "1.5", "clear, cold"},
          {"2", "Lake \"B\"", "NA", "NA"},
          {"3", "", "2", ""}}},
        {"r_write_table.txt", '\t',
         {{"site", "conc", "note"}, {"Lake A", "1.5", "clear, cold"}, {"Lake \"B\"", "NA", "NA"}, {"", "2", ""}}},
        {"calc_utf8_bom.csv", ',',
         {{"site", "conc", "note", ""},
          {"Lake A", "1.5", "clear, cold", ""},
          {"Lake \"B\"", "", "", ""},
          {"", "2", "", ""},
          {"", "", "", ""}}},
        {"unicode_text.txt", '\t', {{"site", "conc", "note"}, {"Lac L\xC3\xA9man", "1.5", "\xC2\xB5g/l"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellsOf(SplitDelimited(ReadDelimFile(Fixture(c.file)), c.delimiter)), c.cells) << c.file;
}

TEST(DelimSplit, UnreadableFileNamesIt) {
    // A path that does not exist and a path that is a directory must both throw EFileError naming
    // the path.
    for (std::string name : {std::string("/nonexistent/data.csv"), std::string(AQUARIX_TEST_DATA) + "/delim"}) {
        try {
            ReadDelimFile(name);
            ADD_FAILURE() << name;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(DelimCell, WrittenCellsReadBackExactly) {
    const std::string texts[] = {"plain", "", " blanks ", "a,b", "a\tb", "\"quoted\"", "say \"hi\"",
                                 "two\nlines", "\"", "x\"", "#A0b1c2"};
    for (char delimiter : {',', '\t'}) {
        for (const auto& t : texts) {
            // Each text, quoted for the delimiter, is followed by a second cell and must split
            // back into exactly the original text and "end".
            std::string line = DelimCell(t, delimiter) + delimiter + "end";
            auto rows = SplitDelimited(SplitTextLines(line), delimiter);
            ASSERT_EQ(rows.size(), 1u) << t;
            EXPECT_EQ(rows[0].Cells, (std::vector<std::string>{t, "end"})) << t;
        }
    }
    // A comma needs no quoting in tab text, and a quote that is not at the start of a cell is read
    // verbatim, so neither is quoted.
    EXPECT_EQ(DelimCell("a,b", '\t'), "a,b") << "only what needs it is quoted";
    EXPECT_EQ(DelimCell("say \"hi\"", ','), "say \"hi\"");
}

// The expectations fit this rule: a cut name gets the number 1 plus the count of names among the
// nine before it with the same cut. For example, Temperature2 has one match, which gives
// "Tempera2", and LongName10 and LongName11 both have nine, which gives "LongNa10". Names left
// whole are never numbered, and names that hold nothing usable become Var followed by their
// position.
TEST(DelimShortNames, EightCharactersNumberedAgainstTheNinePreceding) {
    struct Case {
        const char* name;
        std::vector<std::string> valid, shortNames;
    } cases[] = {
        {"cut and numbered", {"Temperature1", "Temperature2"}, {"Temperat", "Tempera2"}},
        {"short names unchanged, leading _ removed", {"pH", "__4_D", "_Conc"}, {"pH", "4_D", "Conc"}},
        {"an uncut name of 8 counts", {"Abcdefgh", "Abcdefghij"}, {"Abcdefgh", "Abcdefg2"}},
        {"only cut names are numbered", {"Abcdefghij", "Abcdefgh"}, {"Abcdefgh", "Abcdefgh"}},
        {"nothing usable", {"___", ""}, {"Var1", "Var2"}},
        {"ten of a kind stay within 8",
         {"LongName01", "LongName02", "LongName03", "LongName04", "LongName05", "LongName06", "LongName07",
          "LongName08", "LongName09", "LongName10", "LongName11"},
         {"LongName", "LongNam2", "LongNam3", "LongNam4", "LongNam5", "LongNam6", "LongNam7", "LongNam8",
          "LongNam9", "LongNa10", "LongNa10"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortNames(c.valid), c.shortNames) << c.name;
}

TEST(DelimHeader, ProposedTypeFromTheFirstNonEmptyCell) {
    struct Case {
        const char* name;
        std::vector<std::string> column;
        std::string missing;
        TValType type;
    } cases[] = {
        {"numbers after empty cells", {"", "  ", "1.5", "abc"}, "", vt_float},
        {"a word first", {"", "lake", "2"}, "", vt_string},
        {"no value at all", {"", ""}, "", vt_float},
        {"missing text skipped", {"NA", "3"}, "NA", vt_float},
        {"missing text is exact", {"na", "3"}, "NA", vt_string},
        {"nan is a number", {"NaN", "x"}, "", vt_float},
        {"exponent", {"1.5E-7"}, "", vt_float},
    };
    for (const auto& c : cases) {
        std::vector<TDelimRow> rows{{{"h"}, 1}};
        for (const auto& cell : c.column) rows.push_back({{"id", cell}, 0});
        // Blank and whitespace-only cells and the exact missing text are passed over; the first
        // remaining cell decides the type, and a column with no value left is a float.
        EXPECT_EQ(ProposeColumnType(rows, 1, 1, c.missing), c.type) << c.name;
    }
}

TEST(DelimDialogs, DefaultsAskThroughThePlatform) {
    TScopedHeadless headless;
    // Answers are matched to choices without regard to case, and nullopt cancels the question.
    headless->ScriptedInputs = {std::string("skip all new variables"), std::nullopt, std::string("rename variable"),
                                std::string(" Depth "), std::string("")};
    auto& d = DelimDialogs();
    EXPECT_EQ(d.AskUnknownVariable("x"), TUnknownVarChoice::SkipAll);
    EXPECT_EQ(d.AskUnknownVariable("x"), TUnknownVarChoice::Cancel);
    EXPECT_EQ(d.AskUnknownVariable("x"), TUnknownVarChoice::Rename);
    // The name comes back as the typed answer with its blanks trimmed. Table 1 is the position of
    // "Records" in the list that was passed.
    auto added = d.NewVariable("depth", vt_string, {"CAS", "Records"});
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Name, "Depth");
    EXPECT_EQ(added->Table, 1);
    EXPECT_EQ(added->Type, vt_string);
    EXPECT_FALSE(d.RenameVariable("x", {}));
    // The empty answer is expected to pick the first choice, Add.
    EXPECT_EQ(d.AskUnknownVariable("y"), TUnknownVarChoice::Add) << "the first choice is preselected";
}

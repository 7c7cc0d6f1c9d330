/*
 * Tests the file reader TFileContent and its field helpers. They check how raw text becomes
 * logical lines: brace comments are removed, blanks trimmed, blank lines dropped, and lines joined
 * until a semicolon outside quotes. FirstContentLine must agree with a full read, including on
 * long or odd input. NextField, SplitFields and SplitFieldViews must split lines into the same
 * fields, and QuoteField's output must read back through NextField. Most tests are case tables run
 * in a loop, with each case's name or input added to the failure message.
 */
#include "core/FileContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/KerFile.h"
#include "core/KerTypes.h"

using namespace kerno;

namespace {
// Collects every stored line by index into a vector, so that EXPECT_EQ can compare and print the
// lines as one value.
std::vector<std::string> LinesOf(const TFileContent& c) {
    std::vector<std::string> v;
    for (int i = 0; i < c.Count(); ++i) v.push_back(c.Line(i));
    return v;
}
}  // namespace

// Braces enclose comments that may span lines. Text on both sides of a comment joins into one
// line, and a brace never closed swallows the rest of the text.
TEST(FileContent, CommentsTrimmingAndEmptyLines) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"comment over lines vanishes", "a;\r\n{one\r\ntwo}\r\nb;\r\n", {"a;", "b;"}},
        {"text around a comment joins", "ab{x\ny}cd\n", {"abcd"}},
        {"comment after text keeps the text", "  x,1; {note}  \n", {"x,1;"}},
        {"unterminated comment runs to the end", "a\n{open\nb\n", {"a"}},
        {"blank lines dropped, LF and CRLF", "\n  \r\n\tz \n", {"z"}},
    };
    // FromText reads from memory, so these cases need no file.
    for (const auto& c : cases) EXPECT_EQ(LinesOf(TFileContent::FromText(c.text)), c.lines) << c.name;
}

TEST(FileContent, LogicalLinesJoinUntilSemicolon) {
    // The continuation line keeps a '\n', and its leading blanks become one tab, as the expected
    // "m,Memo,first\n\tsecond;" shows.
    auto c = TFileContent::FromText("header\nm,Memo,first\n   second;\nx,1;\nno end");
    // ReadString takes a single line without waiting for a semicolon, which suits a header.
    EXPECT_EQ(c.ReadString(), "header");
    EXPECT_EQ(c.ReadLine(), "m,Memo,first\n\tsecond;");
    EXPECT_EQ(c.LastSourceLine(), 3);
    EXPECT_EQ(c.ReadLine(), "x,1;");
    // A final line without a semicolon is still returned whole.
    EXPECT_EQ(c.ReadLine(), "no end");
    EXPECT_TRUE(c.Eof());
    // Past the end, ReadLine returns an empty string instead of throwing.
    EXPECT_EQ(c.ReadLine(), "");
}

// A quote opens a quoted field only at a field's start, even after blanks; an apostrophe inside a
// value, as in O'Brien, does not. A line starting with '[' begins a section and ends any line
// still open.
TEST(FileContent, LogicalLineEndsOutsideQuotedFieldsOnly) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"apostrophe inside a value", "c1,name,O'Brien;\nc2,name,x;", {"c1,name,O'Brien;", "c2,name,x;"}},
        {"declaration with an apostrophe", "D,BASE,Lake's depth,Float;\nE,BASE,E,Float;",
         {"D,BASE,Lake's depth,Float;", "E,BASE,E,Float;"}},
        {"quoted value over lines", "m,'one;\ntwo';\nx;", {"m,'one;\n\ttwo';", "x;"}},
        {"quote after blanks opens", "m, \"a;\nb\";", {"m, \"a;\n\tb\";"}},
        {"open line stops at a section", "m,'open\n[\"CAS\" data]\nx;", {"m,'open", "[\"CAS\" data]", "x;"}},
        {"missing semicolon stops at a section", "a,b\n[\"CAS\" data]", {"a,b", "[\"CAS\" data]"}},
    };
    for (const auto& c : cases) {
        auto content = TFileContent::FromText(c.text);
        std::vector<std::string> got;
        while (!content.Eof()) got.push_back(content.ReadLine());
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(FileContent, MissingFileIsEmpty) {
    // An empty path and a missing file both give no lines, while a directory path throws
    // EKernoError.
    EXPECT_EQ(TFileContent("").Count(), 0);
    EXPECT_EQ(TFileContent("/nonexistent/file.dat").Count(), 0);
    EXPECT_THROW(TFileContent("/"), EKernoError);
}

// The first line read on its own is the first line of the whole content,
// also when a comment or the line end lies past the first block read.
TEST(FileContent, FirstContentLineMatchesTheWholeRead) {
    // The long comment and the long line push the closing brace and the first line end far into
    // the file.
    const std::string longComment = "{" + std::string(10000, 'c') + "\n}";
    const std::string longLine = std::string(5000, 'x') + "AQUARIX";
    const std::string texts[] = {
        "#002 AQUARIX - do not change this line\r\n{\r\nnote\r\n}\r\nrest;\r\n",
        "\xEF\xBB\xBF#002 AQUARIX\n",
        "\n  \r\n{c}\n  first {x\ny} line  \nsecond\n",
        longComment + "after the comment\n",
        longLine + "\nnext\n",
        "no line end at all",
        "{only a comment}\n\n",
        "",
    };
    const auto path = (std::filesystem::temp_directory_path() / "first_content_line_test.dat").string();
    for (const auto& text : texts) {
        {
            // The inner block closes the stream, so the text is on disk before TFileContent and
            // FirstContentLine open the file.
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        const TFileContent whole(path);
        // When the whole read finds no line, the first line must be empty.
        EXPECT_EQ(FirstContentLine(path), whole.Count() > 0 ? whole.Line(0) : std::string()) << text.substr(0, 60);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(FirstContentLine("/nonexistent/file.dat"), "");
    EXPECT_THROW(FirstContentLine("/"), EKernoError);
}

TEST(FileContent, NextFieldSplitsAndUnquotes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b;", {"a", "b"}},
        {"50-00-0,7,X,3.5;", {"50-00-0", "7", "X", "3.5"}},
        {"'a,b;c',\"it's\";", {"a,b;c", "it's"}},
        {" keep blanks ,x;", {" keep blanks ", "x"}},
        {"pre'quoted'post,x;", {"pre'quoted'post", "x"}},
        {"c1,name,O'Brien;", {"c1", "name", "O'Brien"}},
        {"a, 'b; c' ,5\" pipe;", {"a", "b; c", "5\" pipe"}},
        {"a,,b;", {"a", "", "b"}},
        {"'unterminated", {"unterminated"}},
        {"last", {"last"}},
        {"a value longer than the short-string buffer of a field,x;", {"a value longer than the short-string buffer of a field", "x"}},
        {"a; ", {"a", " "}},
        // Separators and quotes on either side of the eight-byte steps of a
        // line without quotes.
        {"1234567,12345678;x", {"1234567", "12345678", "x"}},
        {",,,,,,,,;", {"", "", "", "", "", "", "", "", ""}},
        {"0123456789abcdef", {"0123456789abcdef"}},
        {"abcdefghij,'quoted, late';", {"abcdefghij", "quoted, late"}},
        {"abcdefgh  ,  \"q;x\"  ;", {"abcdefgh  ", "q;x"}},
    };
    // SplitFields reads a whole line into one buffer kept from line to line;
    // SplitFieldViews gives the same fields as views of the line.
    std::vector<std::string> buffer;
    std::vector<std::string_view> views;
    for (const auto& c : cases) {
        std::string line = c.line, field;
        std::vector<std::string> got;
        // NextField consumes the line from the front, one field per call, until nothing is left.
        // Per the table, a trailing ";" ends the fields, but "a; " leaves " " as a last field.
        while (!line.empty()) {
            NextField(line, field);
            got.push_back(field);
        }
        EXPECT_EQ(got, c.fields) << c.line;
        // The buffer can still hold entries from earlier, longer lines, so only the first n that
        // SplitFields reports are compared.
        const std::size_t n = SplitFields(c.line, buffer);
        EXPECT_EQ(std::vector<std::string>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)), c.fields)
            << c.line;
        // The views point into c.line, which stays alive for the whole iteration.
        const std::size_t nv = SplitFieldViews(c.line, views);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(nv)), c.fields)
            << c.line;
    }
}

TEST(FileContent, QuoteFieldRoundTripsThroughNextField) {
    for (std::string text : {"plain", "a,b", "semi;colon", "it's", "say \"hi\"", "", "'quoted'", " 'lead",
                             "O'Brien, J.; O'Neill"}) {
        // Each text, quoted and followed by ';', must come back from NextField unchanged.
        std::string line = QuoteField(text) + ";", field;
        NextField(line, field);
        EXPECT_EQ(field, text);
    }
    // QuoteField uses apostrophes, but switches to double quotes when the text itself holds an
    // apostrophe.
    EXPECT_EQ(QuoteField("a,b"), "'a,b'");
    EXPECT_EQ(QuoteField("it's"), "\"it's\"");
    // A text holding both quote kinds cannot be written, so QuoteField throws with the text in its
    // message.
    try {
        QuoteField("both ' and \"");
        FAIL();
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "Cannot write this field: both ' and \"");
    }
}

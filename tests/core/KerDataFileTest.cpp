/*
 * Tests reading and writing the text data file. A full file is read and written back byte for
 * byte, and protected values stay enciphered on disk. Other tests cover the reader's tolerance for
 * unknown sections, variables and bad values, old 8-bit text, errors that name the file and line,
 * and random bytes. The rest cover unwritable values, the bundled case base, quotes inside values
 * and the warning for skipped data lines. The fixture gives each test an empty folder of its own,
 * with helpers to write a file there and read one value back as text. The reader skips a file's
 * first line, so files the tests save and then read get a header line put in front.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestDatabase.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "platform/Platform.h"

using namespace kerno;
using kerno::test::TTestDatabase;
namespace fs = std::filesystem;

namespace {

class DataFile : public ::testing::Test {
protected:
    TScopedHeadless ui;
    fs::path dir;
    void SetUp() override {
        // The folder is named after the current test and removed both before and after it, so
        // tests neither share files nor see leftovers from an earlier run.
        dir = fs::temp_directory_path() /
              ("aquarix-datafile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        auto path = (dir / name).string();
        // Binary mode keeps \r\n and every other byte exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Returns <no record> when the full key is not found and <no value> when the record has no
    // value for the variable, so a test can tell the two apart.
    static std::string Text(TKerno& db, TKernoTable* t, std::vector<std::string> fullID, const std::string& var) {
        std::int32_t id = 0;
        if (!t->FindFullID(fullID, id)) return "<no record>";
        std::string s;
        if (!t->GetAsString(id, db.GetVariable(var), s, false)) return "<no value>";
        return s;
    }
};

// Every kind of declaration and value the format has, in the form our writer
// gives it, so that reading and writing it again reproduces the bytes.
const char* const kFullFile =
    "header line\r\n"
    "{ a comment\r\n  over two lines }\r\n"
    "\r\n[\"CAS\" variables]\r\n"
    "Grade,BASE,Grade,Ordinal,'low|mid, high|top';\r\n"
    "Grade,VARGROUP,Substance;\r\n"
    "HC50,BASE,'HC50, ug/l',Float;\r\n"
    "HC50,DEFAULT,0.5,Logarithmic;\r\n"
    "Name,BASE,Substance name,String;\r\n"
    "Note,BASE,Notes,Memo;\r\n"
    "Series,BASE,Series,TimeSeries;\r\n"
    "Twice,BASE,Twice HC50,Calculated,HC50*2;\r\n"
    "CAS,DEFAULT,2,No transformation;\r\n"
    "\r\n[\"Numrec\" variables]\r\n"
    "RefNo,BASE,Reference,Integer;\r\n"
    "\r\n[\"RefNo\" variables]\r\n"
    "Author,BASE,First author,String;\r\n"
    "\r\n[\"Records\" variables]\r\n"
    "Conc,BASE,Concentration,Float;\r\n"
    "Hydrology,BASE,Hydrology,String;\r\n"
    "Lentic,BASE,Standing water,Boolean;\r\n"
    "\r\n[\"CAS\" data]\r\n"
    "50-00-0,Grade,'mid, high';\r\n"
    "50-00-0,HC50,3.5;\r\n"
    "50-00-0,Name,\"it's; fine\";\r\n"
    "50-00-0,Note,'first line\r\n\tsecond; line';\r\n"
    "50-00-0,Series,'1-2.5,3-4';\r\n"
    "60-00-0,HC50,0.25;\r\n"
    "60-00-0,Name,'say \"hi\"';\r\n"
    "\r\n[\"Numrec\" data]\r\n"
    "7,RefNo,12;\r\n"
    "\r\n[\"Records\" data]\r\n"
    "50-00-0,7,Conc,1.5;\r\n"
    "50-00-0,7,Hydrology,lentic;\r\n"
    "50-00-0,7,Lentic,True;\r\n"
    "60-00-0,7,Conc,-0.00002;\r\n";

// What our writer makes of kFullFile: no header hook, the comment kept.
std::string Rewritten() {
    // The writer's output starts at the comment, so everything before "{ a comment", which is the
    // header line, is cut.
    std::string s = kFullFile;
    s.erase(0, s.find("{ a comment"));
    return s;
}

}  // namespace

TEST_F(DataFile, RoundTripGivesTheSameDatabaseAndBytes) {
    auto db = MakeDatabase<TTestDatabase>();
    // The base database writes no header line; give the file one of its own.
    db->ReadData(Write("in.dat", kFullFile), 1);
    struct Case {
        TKernoTable* table;
        std::vector<std::string> id;
        const char* var;
        const char* text;
    } cases[] = {
        {db->Substances, {"50-00-0"}, "Grade", "mid, high"},
        {db->Substances, {"50-00-0"}, "Name", "it's; fine"},
        {db->Substances, {"50-00-0"}, "Note", "first line\n\tsecond; line"},
        {db->Substances, {"50-00-0"}, "Series", "1-2.5,3-4"},
        {db->Substances, {"60-00-0"}, "Name", "say \"hi\""},
        {db->Substances, {"50-00-0"}, "Twice", "7"},
        {db->Records(), {"50-00-0", "7"}, "Lentic", "True"},
        {db->Records(), {"60-00-0", "7"}, "Conc", "-0.00002"},
        {db->Records(), {"50-00-0", "7"}, "RefNo", "12"},
    };
    // Twice is calculated as HC50*2, 3.5 * 2 = 7, and the Memo's CR LF reads back as a bare
    // newline. RefNo belongs to the Numrec table and is found for the record through its second
    // key part, 7.
    for (const auto& c : cases) EXPECT_EQ(Text(*db, c.table, c.id, c.var), c.text) << c.var;
    TVariable* grade = db->GetVariable("Grade");
    ASSERT_NE(grade->Categories(), nullptr);
    // The ordinal's quoted list 'low|mid, high|top' splits on | into three categories counted from
    // 0, so 1 is "mid, high".
    ASSERT_EQ(grade->Categories()->Count(), 3);
    EXPECT_EQ(grade->Categories()->Text(1), "mid, high");
    EXPECT_EQ(grade->VarGroup(), "Substance");
    EXPECT_EQ(db->GetVariable("HC50")->Defaults.Transformation, TrLogarithmic);
    EXPECT_DOUBLE_EQ(db->GetVariable("CAS")->Defaults.Weight, 2.0);

    auto first = (dir / "first.dat").string(), second = (dir / "second.dat").string();
    // Saving clears the changed flag and writes the comment but no header line.
    ASSERT_TRUE(db->SaveData(first, true));
    EXPECT_FALSE(db->DataChanged());
    EXPECT_EQ(ReadTextFile(first), Rewritten());

    auto again = MakeDatabase<TTestDatabase>();
    // Our own files have no header line: it is the first line that is skipped.
    SaveTextSafely(first, "header\r\n" + ReadTextFile(first));
    again->ReadData(first, 1);
    // A second round trip yields the same bytes, so reading loses nothing that the writer puts
    // out.
    ASSERT_TRUE(again->SaveData(second, true));
    EXPECT_EQ(ReadTextFile(second), Rewritten());
}

TEST_F(DataFile, ProtectedValuesKeepTheirBytes) {
    auto db = MakeDatabase<TTestDatabase>();
    db->Put(db->Substances, {"50-00-0", "Name", "hidden"});
    db->Put(db->Substances, {"50-00-0", "HC50", "2.5"});
    db->Substances->ProtectRecords(true);
    auto out = (dir / "out.dat").string();
    db->SaveData(out, true);
    std::string once = ReadTextFile(out);
    // Neither the text nor the number appears in the saved file.
    EXPECT_EQ(once.find("hidden"), std::string::npos);
    EXPECT_EQ(once.find("2.5"), std::string::npos);

    auto again = MakeDatabase<TTestDatabase>();
    SaveTextSafely(out, "h\r\n" + once);
    again->ReadData(out, 1);
    EXPECT_TRUE(again->HasProtected());
    EXPECT_EQ(Text(*again, again->Substances, {"50-00-0"}, "Name"), "hidden");
    EXPECT_EQ(Text(*again, again->Substances, {"50-00-0"}, "HC50"), "2.5");
    again->SaveData(out, true);
    // Writing the read-back values again gives the same bytes as the first save.
    EXPECT_EQ(ReadTextFile(out), once);
}

TEST_F(DataFile, ProtectedValuesOfARetypedVariableReadBack) {
    // The values keep their class when the type changes; saved as they are, a
    // Float's 8 enciphered bytes would not read back as a Boolean's one.
    ui->DefaultAnswer = TDialogAnswer::Yes;  // "might not be compatible": go on
    auto db = MakeDatabase<TTestDatabase>();
    db->Put(db->Substances, {"50-00-0", "HC50", "1"});
    db->Put(db->Substances, {"60-00-0", "HC50", "2.5"});
    db->Put(db->Substances, {"60-00-0", "Name", "kept"});
    db->Substances->ProtectRecords(true);
    // Retyping keeps each protected value in its Float class, yet the save must write it so that
    // it reads back as a Boolean.
    db->GetVariable("HC50")->SetValueTypeStr("Boolean");
    auto out = (dir / "out.dat").string();
    db->SaveData(out, true);
    SaveTextSafely(out, "h\r\n" + ReadTextFile(out));  // the test database writes no header line

    auto again = MakeDatabase<TTestDatabase>();
    again->ReadData(out, 1);
    EXPECT_EQ(Text(*again, again->Substances, {"50-00-0"}, "HC50"), "True");
    EXPECT_EQ(Text(*again, again->Substances, {"60-00-0"}, "HC50"), "<no value>");  // as a plain 2.5 would be
    EXPECT_EQ(Text(*again, again->Substances, {"60-00-0"}, "Name"), "kept");
}

TEST_F(DataFile, ReaderRules) {
    auto db = MakeDatabase<TTestDatabase>();
    // The first line is skipped whatever it holds, and section names and the VARIABLES keyword
    // match ignoring case. A declaration without BASE is still taken, and the braces after its ;
    // hold a comment.
    const std::string file = Write("r.dat",
                                   "#002 whatever\n"
                                   "[\"cas\" VARIABLES]\n"
                                   "Kind,Kind of substance,String; {no BASE keyword}\n"
                                   "HC50,DEFAULT,3,No such transformation;\n"
                                   "[\"Unknown\" variables]\n"
                                   "Lost,BASE,Lost,Float;\n"
                                   "[\"CAS\" data]\n"
                                   "50-00-0,Kind,Insecticide;\n"
                                   "50-00-0,Nobody,1;\n"
                                   "50-00-0,HC50,oops;\n"
                                   "[\"record\" data]\n"
                                   "50-00-0,7,Conc,2;\n");
    db->ReadData(file, 1);
    db->ReadData(file, 1);  // reading twice adds nothing
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "Kind"), "Insecticide");
    EXPECT_EQ(db->GetVariable("Kind")->FullName(), "Kind of substance");
    // An unknown transformation name falls back to TrNone instead of failing.
    EXPECT_EQ(db->GetVariable("HC50")->Defaults.Transformation, TrNone);
    // Declarations under an unknown table are dropped.
    EXPECT_EQ(db->GetVariable("Lost"), nullptr);
    // oops is no Float, so HC50 gets no value; the line for the unknown variable Nobody is
    // skipped.
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "HC50"), "<no value>");
    EXPECT_EQ(db->Substances->Records().Count(), 1);
    // Each table holds one value, so the second read added no duplicates.
    EXPECT_EQ(db->Records()->Records().Count(), 1);
    EXPECT_TRUE(db->DataChanged());
}

TEST_F(DataFile, OldEightBitFilesReadAsWindows1252) {
    auto db = MakeDatabase<TTestDatabase>();
    // Single bytes above 127 are read as Windows-1252 and stored as UTF-8, each becoming two or
    // three bytes.
    db->ReadData(Write("old.dat", "h\r\n[\"CAS\" data]\r\n50-00-0,Name,\xB5g \x96 Caf\xE9;\r\n"), 1);
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "Name"), "\xC2\xB5g \xE2\x80\x93 Caf\xC3\xA9");
}

TEST_F(DataFile, MalformedFilesNameFileAndLine) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int line;
    } cases[] = {
        {"too few fields", "h\n[\"Records\" data]\n50-00-0,7,Conc,1;\n50-00-0,Conc;\n", "Not enough fields", 4},
        {"too many fields", "h\n[\"CAS\" data]\n" + std::string(40, ',') + ";\n", "Too many fields", 3},
        {"unknown type", "h\n[\"CAS\" variables]\nX,BASE,X,Real;\n", "Unknown type \"Real\"", 3},
        {"bad weight", "h\n[\"CAS\" variables]\n\nHC50,DEFAULT,heavy,Logarithmic;\n", "'heavy' is not a valid", 4},
    };
    // Each case reads into a fresh database, and the message must hold the expected text, the file
    // path and "line N".
    for (const auto& c : cases) {
        auto db = MakeDatabase<TTestDatabase>();
        auto path = Write("bad.dat", c.text);
        try {
            db->ReadData(path, 1);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EKernoError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(c.message), std::string::npos) << c.name << ": " << m;
            EXPECT_NE(m.find(path), std::string::npos) << c.name << ": " << m;
            EXPECT_NE(m.find("line " + std::to_string(c.line)), std::string::npos) << c.name << ": " << m;
        }
    }
    // What was read before the error stays.
    auto db = MakeDatabase<TTestDatabase>();
    EXPECT_THROW(db->ReadData(Write("half.dat", cases[0].text), 1), EKernoError);
    EXPECT_EQ(db->Records()->Records().Count(), 1);
}

TEST_F(DataFile, BinaryGarbageEndsInAnErrorOrNothing) {
    std::string bytes;
    // A fixed seed and a linear congruential step give the same bytes in all 200 rounds on every
    // run.
    unsigned x = 12345;
    for (int round = 0; round < 200; ++round) {
        bytes.clear();
        for (int i = 0; i < 400; ++i) {
            x = x * 1103515245u + 12345u;
            bytes += static_cast<char>((x >> 16) & 0xFF);
            // After every 37th byte, one character of the section header, chosen by i % 5, is put
            // in so that the junk holds line breaks and parts of headers.
            if (i % 37 == 0) bytes += "\n[\"CAS\" data]\n"[i % 5];
        }
        auto db = MakeDatabase<TTestDatabase>();
        try {
            // The test passes when each read returns or throws EKernoError; any other exception
            // fails it.
            db->ReadData(Write("junk.dat", "h\n[\"CAS\" data]\n" + bytes), 1);
        } catch (const EKernoError&) {
        }
    }
}

TEST_F(DataFile, UnwritableValuesStopTheSaveAndKeepTheOldFile) {
    auto db = MakeDatabase<TTestDatabase>();
    auto path = Write("keep.dat", "old contents");
    // These are values the writer cannot quote: one with both quote kinds, one with braces and one
    // with brackets.
    for (const char* text : {"both ' and \"", "a {comment}", "a [section]"}) {
        db->Put(db->Substances, {"50-00-0", "Name", text});
        try {
            db->SaveData(path, true);
            ADD_FAILURE() << text;
        } catch (const EKernoError& e) {
            // Each failure must name the path and the value exactly.
            EXPECT_EQ(std::string(e.what()), "\"" + path + "\": Cannot write this field: " + text);
        }
        // The old contents stay after each failed save.
        EXPECT_EQ(ReadTextFile(path), "old contents");
    }
}

TEST_F(DataFile, BundledCaseBaseReadsWhole) {
    // One record per key and one value per data line, as the program has always
    // read the case base.
    auto db = MakeDatabase<TTestDatabase>();
    // The case base is found two folders above the AQUARIX_TEST_DATA folder.
    db->ReadData(std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat", 1);
    struct Case {
        TKernoTable* table;
        int records, values;
    } cases[] = {
        {db->Substances, 59, 469},
        {db->Experiments, 1004, 5531},
        {db->References, 219, 438},
        {db->Records(), 1004, 6608},
    };
    for (const auto& c : cases) {
        // UniqueRecords counts distinct keys, while Records counts every stored value.
        EXPECT_EQ(c.table->UniqueRecords().Count(), c.records) << c.table->TableName();
        EXPECT_EQ(c.table->Records().Count(), c.values) << c.table->TableName();
    }
}

TEST_F(DataFile, ApostrophesInsideValuesEndNoLine) {
    auto db = MakeDatabase<TTestDatabase>();
    db->ReadData(Write("refs.dat",
                       "h\n"
                       "[\"CAS\" variables]\n"
                       "Depth,BASE,Lake's depth,Float;\n"
                       "Note,BASE,Note,String;\n"
                       "[\"CAS\" data]\n"
                       "50-00-0,Name,O'Brien;\n"
                       "60-00-0,Name,O'Neill;\n"
                       "70-00-0,Name,plain;\n"
                       "70-00-0,Depth,2.5;\n"),
                 1);
    // Three keys: the apostrophes in O'Brien and O'Neill neither start a quoted value nor join the
    // lines after them.
    EXPECT_EQ(db->Substances->UniqueRecords().Count(), 3);
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "Name"), "O'Brien");
    EXPECT_EQ(Text(*db, db->Substances, {"60-00-0"}, "Name"), "O'Neill");
    EXPECT_EQ(Text(*db, db->Substances, {"70-00-0"}, "Depth"), "2.5");
    EXPECT_EQ(db->GetVariable("Depth")->FullName(), "Lake's depth");
    // Note is declared after Depth, whose full name holds an apostrophe, and it still exists, so
    // that apostrophe did not swallow the next line.
    ASSERT_NE(db->GetVariable("Note"), nullptr);
}

TEST_F(DataFile, QuotesAndSeparatorsInTextsReadBack) {
    const char* const texts[] = {"O'Brien",          "O'Brien, J.; O'Neill", "say \"hi\"", "a,b",
                                 "a;b",              "'single'",             "\"double\"", "'open only",
                                 "x'y'z, and more", "5\" pipe; 2\" tap",      "plain"};
    auto db = MakeDatabase<TTestDatabase>();
    // The full name holds an apostrophe and a semicolon, so the declaration line needs quoting as
    // well.
    db->Records()->AddAdditionalField("Ref", "Author's reference; short", "String");
    int n = 0;
    // Each text goes into its own record 1, 2, …, so n ends as the number of texts, 11.
    for (const char* text : texts) db->Put(db->Records(), {"50-00-0", std::to_string(++n), "Ref", text});
    auto path = (dir / "quotes.dat").string();
    ASSERT_TRUE(db->SaveData(path, true));
    SaveTextSafely(path, "h\r\n" + ReadTextFile(path));

    auto again = MakeDatabase<TTestDatabase>();
    again->ReadData(path, 1);
    // None of the quotes or separators split or merged records.
    EXPECT_EQ(again->Records()->UniqueRecords().Count(), n);
    EXPECT_EQ(again->GetVariable("Ref")->FullName(), "Author's reference; short");
    n = 0;
    for (const char* text : texts)
        EXPECT_EQ(Text(*again, again->Records(), {"50-00-0", std::to_string(++n)}, "Ref"), text);
}

// A file written for two keys read by a database with one: every data line
// names a key value where the variable should be.
TEST_F(DataFile, DataLinesOfUnknownVariablesAreCountedInAWarning) {
    auto db = MakeDatabase<TTestDatabase>();
    const std::string path = Write("other.dat",
                                   "h\n[\"CAS\" data]\n"
                                   "50-00-0,Name,Formaldehyde;\n"
                                   "50-00-0,Colour,red;\n"
                                   "50-00-0,Colour,blue;\n"
                                   "50-00-0,7,1.5;\n"
                                   "50-00-0,Smell,strong;\n"
                                   "50-00-0,Taste,none;\n");
    // Colour is named once although it skips two lines. The list stops after three names with
    // "...", while the count covers all five skipped lines, Taste included.
    auto result = db->ReadData(path, 1);
    ASSERT_EQ(result.Warnings.size(), 1u);
    EXPECT_EQ(result.Warnings[0], "\"" + path +
                                      "\": 5 data lines were skipped: unknown variable 'Colour' (line 4), unknown "
                                      "variable '7' (line 6), unknown variable 'Smell' (line 7) ...");
    // A file with no skipped lines gives no warnings.
    EXPECT_TRUE(db->ReadData(Write("fine.dat", "h\n[\"CAS\" data]\n50-00-0,Name,F;\n"), 1).Warnings.empty());
}

TEST_F(DataFile, BinaryFilesAreRefusedNamingTheFile) {
    auto db = MakeDatabase<TTestDatabase>();
    // The length 32 covers the whole literal, so the string keeps the NUL and what follows it
    // instead of ending at the NUL.
    const std::string path = Write("binary.dat", std::string("h\n[\"CAS\" data]\n50-00-0,Name,\0F;\n", 32));
    try {
        db->ReadData(path, 1);
        ADD_FAILURE() << "accepted";
    } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "\"" + path + "\" is not a text file: it holds a NUL byte on line 3; nothing was read");
    }
    // The refusal leaves no key stored.
    EXPECT_EQ(db->Substances->UniqueRecIDs().Count(), 0);
}

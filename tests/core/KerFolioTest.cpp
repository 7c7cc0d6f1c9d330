/*
 * Tests reading FOLIO survey files. It covers six-byte reals, parsing fields, codes and records
 * from bytes built by folio_test::Write, and refusing damaged or random bytes with an EFileError
 * that names the file. It also covers importing a survey into a database whose records are keyed
 * by lake name and number. The parse tests work on bytes in memory. The import tests save those
 * bytes to a temporary file first, then look the stored values up by their full key.
 */
#include "core/KerFolio.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <random>

#include "FolioWriter.h"
#include "core/KerBase.h"
#include "core/KerFile.h"
#include "platform/Platform.h"

using namespace kerno;

TEST(FolioReal, SixByteRealsRoundTrip) {
    const double values[] = {0, 1, -1, 1.5, 0.1, 12345.678, -999999999, 1e-30, 6.02e23, -0.0078125};
    for (double v : values) {
        std::string b;
        folio_test::Real48(b, v);
        double back = FolioReal(reinterpret_cast<const unsigned char*>(b.data()));
        // The tolerance is relative to the value, so 0 must come back exactly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-11) << v;
    }
    const unsigned char one[6] = {129, 0, 0, 0, 0, 0}, minusThree[6] = {130, 0, 0, 0, 0, 0xC0},
                        zero[6] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(FolioReal(one), 1.0);
    EXPECT_EQ(FolioReal(minusThree), -3.0);
    EXPECT_EQ(FolioReal(zero), 0.0) << "exponent 0 means zero whatever the mantissa";
}

TEST(FolioParse, FieldsCodesRecordsAndFullNames) {
    auto f = ParseFolio(folio_test::Write(folio_test::LakeSurvey()), "lakes.bin");
    ASSERT_EQ(f.Fields.size(), 3u);
    EXPECT_EQ(f.Fields[0].Name, "DEPTH");
    EXPECT_EQ(f.Fields[0].FullName, "Depth, m");
    // The field numbers given to IsFolioCoded and FolioCodeText count from 1 while Fields counts
    // from 0. Field 2 is the coded one, whose texts show up as SOIL in the import test.
    EXPECT_FALSE(IsFolioCoded(f, 1));
    EXPECT_TRUE(IsFolioCoded(f, 2));
    ASSERT_EQ(f.Codes.size(), 3u);
    // The stored text keeps its spaces, yet FolioCodeText(f, 2, 3) below returns "p", so the
    // lookup trims.
    EXPECT_EQ(f.Codes[2].Text, " p ") << "code texts are kept untrimmed";
    struct {
        double value;
        const char* text;
    } codes[] = {{1, "san"}, {2, "cl"}, {2.05, "cl"}, {2.2, ""}, {3, "p"}, {4, ""}};
    for (const auto& c : codes) EXPECT_EQ(FolioCodeText(f, 2, c.value), c.text) << c.value;
    EXPECT_EQ(FolioCodeText(f, 1, 1), "") << "codes belong to one field";

    ASSERT_EQ(f.Records.size(), 3u);
    EXPECT_EQ(f.Records[1].Name, "Loosdrecht");
    EXPECT_EQ(f.Records[1].Number, 7);
    EXPECT_EQ(f.Records[1].FullName, "Loosdrechtse Plassen");
    EXPECT_EQ(f.Records[0].Values, (std::vector<double>{3.5, 1, 7.25}));
    EXPECT_TRUE(IsFolioMissing(f.Records[1].Values[0]));
    EXPECT_TRUE(IsFolioMissing(f.Records[2].Values[2]));
    EXPECT_FALSE(IsFolioMissing(f.Records[2].Values[0]));
    EXPECT_FALSE(IsFolioMissing(-999999997.5));
}

TEST(FolioParse, EmptySurveyHasNoRecords) {
    // The survey has one field described by three texts, no codes and no records. Parsing must
    // still succeed and return no records.
    auto f = ParseFolio(folio_test::Write({{{"A", "a", "b"}}, {}, {}}), "empty.bin");
    EXPECT_EQ(f.Fields.size(), 1u);
    EXPECT_TRUE(f.Records.empty());
}

// Every damaged file ends in an error that names the file.
TEST(FolioParse, DamagedFilesNameTheFile) {
    const std::string good = folio_test::Write(folio_test::LakeSurvey());
    // The damaged cases below change bytes at fixed offsets. If the writer's layout changes, this
    // assert stops the test before those cases test the wrong bytes.
    ASSERT_EQ(good.size(), 321u) << "offsets below assume this layout";
    // Returns a copy of the good file with one byte replaced.
    auto with = [&](size_t at, unsigned char byte) {
        std::string b = good;
        b[at] = static_cast<char>(byte);
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "number of fields"},
        {"one byte", good.substr(0, 1), "number of fields"},
        {"cut inside the field descriptions", good.substr(0, 50), "descriptions"},
        {"field count past the end", with(1, 0xFF), "descriptions"},
        {"cut before the code count", good.substr(0, 68), "code entries"},
        {"code count past the end", with(68, 200), "code entries"},
        {"cut short by one byte", good.substr(0, good.size() - 1), "size"},
        {"one byte too many", good + '\0', "size"},
        {"field name longer than its slot", with(2, 8), "field name"},
        {"code text longer than its slot", with(71, 4), "code text"},
        {"record name longer than its slot", with(87, 17), "record name"},
        {"full name longer than its slot", with(198 + 41, 41), "full name"},
    };
    // Each case must throw an EFileError whose message holds the file name in double quotes and
    // the phrase in says. A case that parses is reported without stopping the others.
    for (const auto& c : cases) {
        try {
            ParseFolio(c.bytes, "survey.bin");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EFileError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("\"survey.bin\""), std::string::npos) << c.name << ": " << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
        }
    }
}

TEST(FolioParse, RandomBytesAreRefused) {
    // The fixed seed makes any failing round repeat. Lengths run from 0 to 3999 bytes.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(rng() % 4000), '\0');
        for (auto& b : bytes) b = static_cast<char>(rng());
        EXPECT_THROW(ParseFolio(bytes, "noise.bin"), EFileError) << "round " << round;
    }
}

TEST(FolioParse, UnreadableFileNamesIt) {
    // Both a path in a missing folder and the test-data path must fail to read as a FOLIO file,
    // each with its own name in the message.
    for (std::string name : {std::string("/nonexistent/lakes.bin"), std::string(AQUARIX_TEST_DATA)}) {
        try {
            ReadFolioFile(name);
            ADD_FAILURE() << name;
        } catch (const EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

namespace {

// Records keyed by a lake's name and number, as FOLIO surveys are.
class TLakeDatabase : public TKerno {
public:
    // Sets how many unique key fields CreateTables adds: 1 gives LAKE, 2 adds NUMBER, 3 adds YEAR.
    // Only two keys match a survey's name and number.
    int keys = 2;
    explicit TLakeDatabase(int k = 2) : keys(k) {}
    void CreateTables() override {
        if (keys >= 1) Records()->AddUniqueField("LAKE", "Lake", "String");
        if (keys >= 2) Records()->AddUniqueField("NUMBER", "Number", "Integer");
        if (keys >= 3) Records()->AddUniqueField("YEAR", "Year", "Integer");
    }
};

// The temporary file is named by process id and removed when the fixture is destroyed.
class FolioImport : public ::testing::Test {
protected:
    TScopedHeadless ui;
    std::unique_ptr<TLakeDatabase> db = MakeDatabase<TLakeDatabase>();
    std::string file = (std::filesystem::temp_directory_path() /
                        ("aquarix-folio-" + std::to_string(::getpid()) + ".bin")).string();
    ~FolioImport() override { std::filesystem::remove(file); }

    // Gives "no record" when no record has that lake and number, "-" when the record has no value
    // for the variable, and otherwise the value as text.
    std::string Value(const char* lake, const char* number, const char* var) {
        std::vector<std::string> key{lake, number};
        std::int32_t id = 0;
        if (!db->Records()->FindFullID(key, id)) return "no record";
        std::string s;
        return db->Records()->GetAsString(id, db->GetVariable(var), s, false) ? s : "-";
    }
};

}  // namespace

TEST_F(FolioImport, FieldsBecomeVariablesAndRecordsData) {
    folio_test::Save(file, folio_test::Write(folio_test::LakeSurvey()));
    db->ReadData(file, 4);
    // An import counts as a change to the data.
    EXPECT_TRUE(db->DataChanged());
    struct {
        const char* name;
        TValType type;
        const char* fullName;
    } vars[] = {{"DEPTH", vt_float, "Depth, m"},
                {"SOIL", vt_string, "Soil, type"},
                {"PH", vt_float, "pH, -"},
                {"FULLNAME", vt_string, "Name of the lake"}};
    for (const auto& v : vars) {
        TVariable* var = db->GetVariable(v.name);
        ASSERT_NE(var, nullptr) << v.name;
        EXPECT_EQ(var->ValueType(), v.type) << v.name;
        EXPECT_EQ(var->FullName(), v.fullName) << v.name;
    }
    // A missing FOLIO value is stored as no value, shown as "-", as for Loosdrecht's depth.
    struct {
        const char *lake, *number, *var, *value;
    } data[] = {
        {"Vinkeveen", "12", "DEPTH", "3.5"},    {"Vinkeveen", "12", "SOIL", "san"},
        {"Vinkeveen", "12", "PH", "7.25"},      {"Vinkeveen", "12", "FULLNAME", "Vinkeveense Plassen"},
        {"Loosdrecht", "7", "DEPTH", "-"},      {"Loosdrecht", "7", "SOIL", "cl"},
        {"Loosdrecht", "7", "PH", "6.8"},       {"Loosdrecht", "7", "FULLNAME", "Loosdrechtse Plassen"},
        {"Nannewijd", "3", "DEPTH", "0.4"},     {"Nannewijd", "3", "SOIL", "-"},
        {"Nannewijd", "3", "PH", "-"},
    };
    for (const auto& d : data) EXPECT_EQ(Value(d.lake, d.number, d.var), d.value) << d.lake << " " << d.var;
}

TEST_F(FolioImport, DamagedFileAddsNothingAndNamesTheFile) {
    std::string bytes = folio_test::Write(folio_test::LakeSurvey());
    // Seven bytes cut from the end make the size wrong, so parsing fails.
    folio_test::Save(file, bytes.substr(0, bytes.size() - 7));
    try {
        db->ReadBin(file);
        FAIL();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    // Nothing is stored before the whole file has parsed: only the two key variables remain, and
    // no records.
    EXPECT_EQ(db->AllVariables().Count(), 2) << "only the keys";
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 0);
}

TEST_F(FolioImport, RecordsNeedTwoKeyFields) {
    folio_test::Save(file, folio_test::Write(folio_test::LakeSurvey()));
    for (int keys : {1, 3}) {
        // The old database is destroyed before a new one with a different number of keys is made.
        db.reset();
        db = MakeDatabase<TLakeDatabase>(keys);
        // One key and three keys are both refused, and no variable from the survey is created.
        EXPECT_THROW(db->ReadBin(file), EFileError) << keys;
        EXPECT_EQ(db->GetVariable("DEPTH"), nullptr);
    }
}

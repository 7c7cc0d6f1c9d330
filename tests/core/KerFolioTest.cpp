#include "core/KerFolio.h"

#include <gtest/gtest.h>

#include <random>

#include "FolioWriter.h"
#include "core/KerFile.h"

using namespace kerno;

TEST(FolioReal, SixByteRealsRoundTrip) {
    const double values[] = {0, 1, -1, 1.5, 0.1, 12345.678, -999999999, 1e-30, 6.02e23, -0.0078125};
    for (double v : values) {
        std::string b;
        folio_test::Real48(b, v);
        double back = FolioReal(reinterpret_cast<const unsigned char*>(b.data()));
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
    EXPECT_FALSE(IsFolioCoded(f, 1));
    EXPECT_TRUE(IsFolioCoded(f, 2));
    ASSERT_EQ(f.Codes.size(), 3u);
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
    auto f = ParseFolio(folio_test::Write({{{"A", "a", "b"}}, {}, {}}), "empty.bin");
    EXPECT_EQ(f.Fields.size(), 1u);
    EXPECT_TRUE(f.Records.empty());
}

// Every damaged file ends in an error that names the file.
TEST(FolioParse, DamagedFilesNameTheFile) {
    const std::string good = folio_test::Write(folio_test::LakeSurvey());
    ASSERT_EQ(good.size(), 321u) << "offsets below assume this layout";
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
    std::mt19937 rng(20240611);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(rng() % 4000), '\0');
        for (auto& b : bytes) b = static_cast<char>(rng());
        EXPECT_THROW(ParseFolio(bytes, "noise.bin"), EFileError) << "round " << round;
    }
}

TEST(FolioParse, MissingFileNamesIt) {
    try {
        ReadFolioFile("/nonexistent/lakes.bin");
        FAIL();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/lakes.bin"), std::string::npos);
    }
}

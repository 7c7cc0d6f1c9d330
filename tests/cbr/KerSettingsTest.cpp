/*
 * Tests reading and writing model settings text. Covered are whole round trips, the order and
 * format of the written lines, the number format, lines that are skipped, and errors that name the
 * file and line. Also covered are the limits of each option, the sealed form (a "kver" header plus
 * a check line counting the lines before it) that refuses cut or changed files, combined files,
 * brace comments, and titles that come back unchanged. SettingsBase, SavedText, ReadText and
 * Snapshot come from SettingsFixture. The SettingsFiles fixture gives each test its own temporary
 * directory.
 */
#include "cbr/KerSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "SettingsFixture.h"
#include "core/KerFile.h"

using namespace kerno;
using namespace kerno::testing;
namespace fs = std::filesystem;

namespace {
const double M = MissingFloat();

// The directory name joins the process id and the test name, so runs and tests never share it. It
// is cleared before use and removed afterwards.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("aquarix-settings-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
};

// Splits on CRLF only. A trailing CRLF yields no empty last line, and a last piece without one is
// kept: "a\r\nb" gives {"a", "b"} and "a\r\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Returns the message of an EKernoError, or "no error" when f returns normally. Any other
// exception passes through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKernoError& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

// Everything the text carries is first cleared (model, defaults, title, font, recent files), so
// only ReadText can bring it back.
TEST(SettingsFile, RoundTripRestoresEverythingAndPredictsTheSame) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    SetEveryOption(m);
    AddEveryVariable(*db, m);
    const TFontDesc font{11, "Courier New", 255, true, false, true, false};
    db->TheFont() = font;
    db->FileList().AddFile("/data/one.dat", 1);
    db->FileList().AddFile("/data/two.txt", 2);
    db->FileList().SetMaxListedFiles(6);
    m.Wap();
    ASSERT_GT(m.FNSelectedCases, 3);
    const TPredictionSnapshot before = Snapshot(m);
    const std::string text = SavedText(m);

    m.ResetModel();
    m.SetDefaults();
    m.SetTitle("");
    db->TheFont() = TFontDesc{};
    db->FileList() = TFileList{};
    ReadText(m, text);

    EXPECT_TRUE(m.HasPrediction());
    EXPECT_EQ(m.ResponseVars.Count(), 4);  // y and the three effect classes
    EXPECT_EQ(Snapshot(m), before);
    EXPECT_EQ(m.Opt().GofMethod, gof_LogLikelihood);
    EXPECT_EQ(m.Opt().NBootstrap, 120u);
    EXPECT_EQ(db->TheFont(), font);
    EXPECT_EQ(db->FileList().MaxListedFiles(), 6);
    EXPECT_EQ(db->FileList().Files(1).Name, "/data/one.dat");
    // Written again, the file is the same: nothing was lost on the way.
    EXPECT_EQ(SavedText(m), text);
}

// Each enumeration value is written by name and must read back as the same value and give the same
// prediction.
TEST(SettingsFile, EveryMethodNameReadsBack) {
    struct Case {
        TStandardize stand;
        TDissimilarity dissim;
        TPredictionMethod method;
    } cases[] = {
        {NoStandardization, EuclideanDistance, InverseDistance},
        {Normalize, CityBlock, MovingAverage},
        {MinMax, CordDistance, LocalRegression},
        {MinMax, Chebychev, GlobalRegression},
    };
    for (const auto& c : cases) {
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        AddEveryVariable(*db, m);
        m.StandMethod = c.stand;
        m.DissimilMethod = c.dissim;
        m.PredictionMethod = c.method;
        m.NNearestPoints = 6;
        m.Wap();
        const TPredictionSnapshot before = Snapshot(m);
        const std::string text = SavedText(m);
        m.SetDefaults();
        ReadText(m, text);
        EXPECT_EQ(m.StandMethod, c.stand);
        EXPECT_EQ(m.DissimilMethod, c.dissim);
        EXPECT_EQ(m.PredictionMethod, c.method);
        EXPECT_EQ(Snapshot(m), before) << int(c.method);
    }
}

// The first 28 lines always carry these keys in this order. The lines after them must include the
// expected ones in any position.
TEST(SettingsFile, LinesAsWritten) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    SetEveryOption(m);
    AddEveryVariable(*db, m);
    db->TheFont().Bold = true;
    db->TheFont().StrikeOut = true;
    m.Wap();
    const auto lines = Lines(SavedText(m));
    const char* keys[] = {"titl", "stan", "diss", "prme", "nnea", "dpow", "mind", "maxd", "crdi", "nboo",
                          "boof", "cl_p", "miwe", "mawe", "mira", "mara", "mine", "mane", "midi", "madi",
                          "gofm", "vase", "cnvr", "gofi", "fsiz", "fnam", "fcol", "fsty"};
    ASSERT_GT(lines.size(), 28u);
    // Each line's key is its text up to the first comma, or the whole line when there is none.
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(lines[i].substr(0, lines[i].find(',')), keys[i]);
    const std::vector<std::string> expected = {
        "titl,Zinc test",
        "stan,MinMax",
        "diss,CityBlock",
        "prme,MovingAv",
        "nnea,7",
        "dpow,-1.50000000000000E+0000",
        "mind, 2.50000000000000E+0000",
        "nboo,120",
        "gofm,2",
        "fsty,bs",
        "RespVar,y,,1",
        "RespVar,effect,,0",
        "CondVar,x,,0,2.5,4.5",
        "CondVar,z,,6,0.5,6",
        // The condition switched to the category its target names, which
        // reads "True" for that category.
        "CondVar,colour,red,0,1.25,True",
        "SelVar0,0,3,x,0.5,15.5",
        "SelVar1,1,0,z,5,3",
        "SelVar2,0,0,colour,red,blue,",
        "SelVar3,0,1,,(x=16)",
        "FileMax,10,0",
        "FileLst,-1,",
    };
    for (const auto& e : expected) EXPECT_NE(std::find(lines.begin(), lines.end(), e), lines.end()) << e;
    // The data file comes last: reloading it drops what was read before.
    EXPECT_EQ(lines.back().substr(0, 5), "file,");

    struct Real {
        double x;
        std::string text;
    } reals[] = {
        {0.5, " 5.00000000000000E-0001"},  {-2, "-2.00000000000000E+0000"},
        {0, " 0.00000000000000E+0000"},    {1e-300, " 1.00000000000000E-0300"},
        {M, "                    Nan"},
    };
    // Reals are written with a sign or blank, a 15-digit mantissa and a signed four-digit
    // exponent: 0.5 gives " 5.00000000000000E-0001". A missing value is "Nan" right-aligned to the
    // same 23 characters.
    for (const auto& r : reals) EXPECT_EQ(SettingsRealText(r.x), r.text);
}

TEST(SettingsFile, EdgeCasesOfReading) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    // "nan" is read in any letter case and with leading blanks, and gives the missing value.
    for (const std::string nan : {"nan", "NaN", "NAN", "nAn", "                    Nan"}) {
        m.SetDefaults();
        ReadText(m, "mind," + nan + "\r\nmaxd," + nan + "\r\n");
        EXPECT_TRUE(IsMissingFloat(m.MinDistance)) << nan;
        EXPECT_TRUE(IsMissingFloat(m.MaxDistance)) << nan;
    }

    // A file of the older programs holds its title as it is: up to the first
    // comma. The files written now hold the whole title.
    ReadText(m, "titl,Zinc, copper and lead\r\n");
    EXPECT_EQ(m.Title(), "Zinc");
    m.SetTitle("Zinc, copper and lead");
    // ModelSettingsText(m, true) writes the whole title, commas included, so it reads back
    // unchanged.
    ReadText(m, ModelSettingsText(m, true));
    EXPECT_EQ(m.Title(), "Zinc, copper and lead");

    // A free condition in the older line form is also cut at its first comma: it becomes "max(x"
    // with no variable.
    ReadText(m, "SelVar3,0,0,,max(x,z)>3\r\n");
    ASSERT_EQ(m.SelectionVars.Count(), 1);
    EXPECT_EQ(m.SelectionVars[0]->FCondition, "max(x");
    EXPECT_EQ(m.SelectionVars[0]->FVariable, nullptr);

    // A model file without variables leaves the model without prediction.
    ReadText(m, "titl,Empty\r\n");
    EXPECT_FALSE(m.HasPrediction());
    m.ReadModel(nullptr, true);
    EXPECT_EQ(m.Title(), "Empty");
}

TEST(SettingsFile, LinesThatAreSkipped) {
    struct Case {
        std::string line;
        std::function<void(TTestBase&, TKernoModel&)> check;
    } cases[] = {
        {"RespVar,nosuch,,0", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.ResponseVars.Count(), 1); }},
        {"RespVar,colour,purple,0", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.ResponseVars.Count(), 1); }},
        {"CondVar,colour,purple,0,1,red",
         [](TTestBase& db, TKernoModel& m) {
             ASSERT_EQ(m.FOriginalCondVars.Count(), 2);
             EXPECT_EQ(m.FOriginalCondVars[1]->FVariable, db.Var("colour"));
         }},
        {"CondVar,2010,,0,1,3", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.ConditionalVars.Count(), 1); }},
        {"stan,Fancy", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.StandMethod, MinMax); }},
        {"SelVar0,1,0,nosuch,1,2", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.SelectionVars.Count(), 0); }},
        {"SelVar2,1,0,nosuch,red,", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.SelectionVars.Count(), 0); }},
        {"SelVar3,1,2,nosuch,(x<3)",
         [](TTestBase&, TKernoModel& m) {
             ASSERT_EQ(m.SelectionVars.Count(), 1);
             EXPECT_EQ(m.SelectionVars[0]->FCondition, "(x<3)");
             EXPECT_EQ(m.SelectionVars[0]->FOper, loNothing);  // the first criterion joins nothing
         }},
        {"SelVar2,0,0,colour,red,,blue",
         [](TTestBase&, TKernoModel& m) {
             ASSERT_EQ(m.SelectionVars.Count(), 1);
             EXPECT_EQ(*m.SelectionVars[0]->Classes(), std::vector<std::string>{"red"});
         }},
        {"zzz,1,2", [](TTestBase&, TKernoModel& m) { EXPECT_EQ(m.ConditionalVars.Count(), 1); }},
    };
    for (const auto& c : cases) {
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        // Each line is added after a valid standardisation, response and condition, so skipping it
        // leaves a model that still predicts. Unknown names, unknown categories and unknown keys
        // are skipped without error, and an unknown standardisation name keeps MinMax. A class
        // list stops at its first empty field, so "red,,blue" keeps red only.
        ReadText(m, "stan,MinMax\r\nRespVar,y,,0\r\nCondVar,x,,0,1,3\r\n" + c.line + "\r\n");
        SCOPED_TRACE(c.line);
        c.check(*db, m);
        EXPECT_TRUE(m.HasPrediction());
    }

    // Recent files only when asked for.
    auto db = SettingsBase();
    // With the last argument false, recent-file lines are not read: the maximum stays 10 and entry
    // 0 stays empty.
    ReadText(*db->Model(), "FileMax,3,0\r\nFileLst,1,/a.dat\r\n", false);
    EXPECT_EQ(db->FileList().MaxListedFiles(), 10);
    EXPECT_TRUE(db->FileList().Files(0).Empty());
    // FileMax,10,9 with twelve FileLst lines: entry 9 and the first menu item are "/f9".
    std::string many = "FileMax,10,9\r\n";
    for (int i = 0; i < 12; ++i) many += "FileLst,1,/f" + std::to_string(i) + "\r\n";
    ReadText(*db->Model(), many, true);
    EXPECT_EQ(db->FileList().Files(9).Name, "/f9");
    EXPECT_EQ(db->FileList().MenuItems("")[0].Entry.Name, "/f9");
}

TEST(SettingsFile, MalformedLinesNameFileAndLine) {
    struct Case {
        std::string line, message;
    } cases[] = {
        {"RespVar,y,,abc", "'abc' is not a valid integer value"},
        {"RespVar,y", "'' is not a valid integer value"},
        {"CondVar,x,,0,heavy,3", "'heavy' is not a valid floating point value"},
        {"CondVar,x,,12,1,3", "'12' is not a transformation"},
        {"CondVar,x,,1.5,1,3", "'1.5' is not a valid integer value"},
        {"SelVar0,1,and,x,1,2", "'and' is not a valid integer value"},
        {"SelVar1,1,0,x,abc,2", "'abc' is not a valid floating point value"},
        {"SelVar0,1,0,x", "'' is not a valid floating point value"},
        {"SelVar0,nan,0,x,1,2", "'nan' is not a valid integer value"},
        {"FileMax,abc,0", "'abc' is not a valid integer value"},
        {"FileMax,5,7", "the first recent file 7 lies outside the list"},
        {"FileLst,x,/a.dat", "'x' is not a valid integer value"},
        {"nboo,10000001", "the value of nboo must lie between 0 and 10000000, not 10000001"},
        {"vase,-1", "the value of vase must lie between 0 and 32767, not -1"},
        {"boof,nan", "the value of boof must lie between 0 and 1, not nan"},
        {"cl_p,2", "the value of cl_p must lie between 0 and 1, not 2"},
        {"gofm,7", "the value of gofm must lie between 0 and 3, not 7"},
        {"nnea,nan", "'nan' is not a valid integer value"},
        {"nnea,1e300", "the value of nnea must lie between"},
        {"nnea,many", "the value of nnea must lie between 0 and 2147483647, not many"},
        // A distance power that is no finite number would leave every
        // prediction empty.
        {"dpow,nan", "the value of dpow must lie between -100 and 100, not nan"},
        {"dpow,NAN", "the value of dpow must lie between -100 and 100, not NAN"},
        {"dpow,1e308", "the value of dpow must lie between -100 and 100, not 1e308"},
        {"dpow,inf", "the value of dpow must lie between -100 and 100, not inf"},
        {"dpow,-Infinity", "the value of dpow must lie between -100 and 100, not -Infinity"},
        {"dpow,1e999", "the value of dpow must lie between -100 and 100, not 1e999"},
        {"mind,-1", "the value of mind must lie between 0 and 1000000, not -1"},
        {"maxd,inf", "the value of maxd must lie between 0 and 1000000, not inf"},
        {"crdi,101", "the value of crdi must lie between 0 and 100, not 101"},
        {"miwe,nan", "the value of miwe must lie between 0 and 1000000, not nan"},
        {"mawe,1e308", "the value of mawe must lie between 0 and 1000000, not 1e308"},
        {"mira,-0.5", "the value of mira must lie between 0 and 1000000, not -0.5"},
        {"mara,Inf", "the value of mara must lie between 0 and 1000000, not Inf"},
        {"midi,-1e308", "the value of midi must lie between -100 and 100, not -1e308"},
        {"madi,nan", "the value of madi must lie between -100 and 100, not nan"},
        {"cnvr,nan", "the value of cnvr must lie between 0 and 1000000, not nan"},
        {"gofi,1e300", "the value of gofi must lie between 0 and 1000000, not 1e300"},
        {"fsiz,0", "the value of fsiz must lie between 1 and 1000, not 0"},
        {"CondVar,z,,0,1e308,3", "the weight of z must lie between 0 and 1000000, not 1e308"},
        {"CondVar,z,,0,-1,3", "the weight of z must lie between 0 and 1000000, not -1"},
        {"fcol,red", "the value of fcol must lie between"},
    };
    for (const auto& c : cases) {
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        const std::string text = "titl,Kept\r\n{ a comment line }\r\nRespVar,y,,0\r\nCondVar,x,,0,1,3\r\n" + c.line;
        const std::string error = ErrorOf([&] { ReadText(m, text); });
        EXPECT_NE(error.find("\"model.ker\", line 5: " + c.message), std::string::npos) << c.line << ": " << error;
        // What was read before stays, and the model still predicts.
        EXPECT_EQ(m.Title(), "Kept");
        EXPECT_EQ(m.ResponseVars.Count(), 1);
        EXPECT_NO_THROW(m.Wap());
        EXPECT_FALSE(IsMissingFloat(m.ResponseVars[0]->FPrediction));
    }
}

TEST(SettingsFile, LimitedOptionsReadBackAcrossTheirWholeRange) {
    namespace L = OptionLimits;
    struct Case {
        const TOptionLimit& limit;
        std::function<double(const TKernoModel&)> value;
    } cases[] = {
        {L::NBootstrap, [](const TKernoModel& m) { return m.Opt().NBootstrap; }},
        {L::BootFract, [](const TKernoModel& m) { return m.Opt().BootFract; }},
        {L::CL_p, [](const TKernoModel& m) { return m.Opt().CL_p; }},
        {L::GofMethod, [](const TKernoModel& m) { return m.Opt().GofMethod; }},
        {L::VaseSize, [](const TKernoModel& m) { return m.Opt().VaseSize; }},
        {L::NNearestPoints, [](const TKernoModel& m) { return m.NNearestPoints; }},
        {L::MinNearestPoints, [](const TKernoModel& m) { return m.Opt().MinNearestPoints; }},
        {L::MaxNearestPoints, [](const TKernoModel& m) { return m.Opt().MaxNearestPoints; }},
        {L::Threads, [](const TKernoModel& m) { return m.Opt().Threads; }},
        {L::DistPower, [](const TKernoModel& m) { return m.DistPower; }},
        {L::MinDistance, [](const TKernoModel& m) { return m.MinDistance; }},
        {L::MaxDistance, [](const TKernoModel& m) { return m.MaxDistance; }},
        {L::CritDissimPerc, [](const TKernoModel& m) { return m.CritDissimPerc; }},
        {L::MinWeight, [](const TKernoModel& m) { return m.Opt().minWeight; }},
        {L::MaxWeight, [](const TKernoModel& m) { return m.Opt().maxWeight; }},
        {L::MinRange, [](const TKernoModel& m) { return m.Opt().minRange; }},
        {L::MaxRange, [](const TKernoModel& m) { return m.Opt().maxRange; }},
        {L::MinDistPower, [](const TKernoModel& m) { return m.Opt().MinDistPower; }},
        {L::MaxDistPower, [](const TKernoModel& m) { return m.Opt().MaxDistPower; }},
        {L::ConvCrit, [](const TKernoModel& m) { return m.Opt().ConvCrit; }},
        {L::GofInc, [](const TKernoModel& m) { return m.Opt().GofInc; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit.Key);
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        // Both ends of each limit are accepted, and they survive a save and a second read.
        for (double x : {c.limit.Min, c.limit.Max}) {
            const std::string text = FormatGeneral(15, x);
            ReadText(m, std::string(c.limit.Key) + "," + text + "\r\n");
            EXPECT_EQ(c.value(m), x);
            // What was read is written back in a form that reads again.
            ReadText(m, SavedText(m));
            EXPECT_EQ(c.value(m), x);
        }
        // Options spanning more than 1 step by whole numbers, others by 0.01. CL_p in [0, 1] is
        // tested at -0.01 and 1.01.
        const double step = c.limit.Max - c.limit.Min > 1 ? 1 : 0.01;  // whole numbers or fractions
        for (double x : {c.limit.Min - step, c.limit.Max + step}) {
            const std::string text = FormatGeneral(15, x);
            EXPECT_EQ(ErrorOf([&] { ReadText(m, std::string(c.limit.Key) + "," + text + "\r\n"); }),
                      "\"model.ker\", line 1: " + c.limit.OutOfRange(text));
        }
    }
}

TEST(SettingsFile, BinaryGarbageChangesNothing) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    AddEveryVariable(*db, m);
    m.SetTitle("Mine");
    // The explicit length 25 keeps the embedded NUL byte in the string.
    const std::string garbage("titl,x\r\nab\x01\x02\x00\xff\xfe,\x80\r\nnnea,3", 25);
    EXPECT_EQ(ErrorOf([&] { ReadText(m, garbage); }), "\"model.ker\", line 2: this is not a settings file");
    EXPECT_EQ(m.Title(), "Mine");
    EXPECT_EQ(m.ConditionalVars.Count(), 3);
    EXPECT_NO_THROW(m.Wap());
}

TEST(SettingsFile, SelectionThatCannotBeEvaluatedIsReported) {
    struct Case {
        std::string criteria, message;
    } cases[] = {
        {"SelVar3,0,0,,(nosuch>3)\r\n", "line 3: The selection \"(nosuch>3)\" uses a name that is not a variable"},
        {"SelVar3,0,0,,x+1\r\n", "line 3: The selection \"x+1\": Error in math expression: Expression is not boolean"},
        {"SelVar0,0,0,x,1,NAN\r\ntitl,between\r\nSelVar3,0,0,,(x>1)or\r\n", "line 5: The selection \"(x>1)or\": "},
    };
    for (const auto& c : cases) {
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        const std::string error = ErrorOf([&] { ReadText(m, "RespVar,y,,0\r\nCondVar,x,,0,1,3\r\n" + c.criteria); });
        EXPECT_EQ(error.rfind("\"model.ker\", " + c.message, 0), 0u) << error;
        EXPECT_FALSE(m.HasPrediction());
        EXPECT_THROW(m.Wap(), ESelectionError);
    }
}

// Each test gets its own TempDir. OtherDataFile writes a second data set with x and w and no y.
class SettingsFiles : public ::testing::Test {
protected:
    TempDir dir;
    // Another data file: x and w, no y.
    std::string OtherDataFile() {
        const std::string path = dir.File("other.dat");
        auto other = SettingsBase({{"x", "Float"}, {"w", "Float"}});
        other->AddRows({{"1", "2"}, {"3", "4"}});
        other->SaveData(path, true);
        return path;
    }
};

TEST_F(SettingsFiles, DataFileNamedLastTakesTheVariablesAlong) {
    const std::string other = OtherDataFile();
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    // A "file" line gives an index and a path, separated by a tab. Loading that data drops y, so
    // the response and conditions read before it are gone, even x's, which exists in the new data.
    const std::string text = "RespVar,y,,0\r\nCondVar,x,,0,1,3\r\nfile,1\t" + other + "\r\n";
    ReadText(m, text);
    EXPECT_EQ(db->StrucFileName(), other);
    EXPECT_NE(db->Var("w"), nullptr);
    EXPECT_EQ(db->Var("y"), nullptr);
    EXPECT_EQ(m.ConditionalVars.Count(), 0);
    EXPECT_EQ(m.FOriginalRespVars.Count(), 0);
    EXPECT_NO_THROW(m.Wap());

    // A model that is not the current one lets go of its variables as well.
    const std::string first = dir.File("first.dat");
    ASSERT_TRUE(db->SaveData(first, true));
    // A model other than the database's own also lets go of its variables when a later file line
    // loads other data.
    TKernoModel aside(*db);
    ReadText(aside, "RespVar,w,,0\r\nCondVar,x,,0,1,3\r\nfile,1\t" + other + "\r\n");
    ReadText(aside, "RespVar,w,,0\r\nCondVar,x,,0,1,3\r\nfile,1\t" + first + "\r\n");
    EXPECT_EQ(db->StrucFileName(), first);
    EXPECT_EQ(aside.ConditionalVars.Count(), 0);
    EXPECT_NO_THROW(aside.Wap());
}

TEST_F(SettingsFiles, ConfigurationFileRestoresOptionsFontFilesAndData) {
    const std::string data = dir.File("cases.dat");
    const std::string cfg = dir.File("aquarix.cfg");
    {
        auto db = SettingsBase();
        ASSERT_TRUE(db->SaveData(data, true));
        TKernoModel& m = *db->Model();
        SetEveryOption(m);
        AddEveryVariable(*db, m);
        db->TheFont().Name = "Verdana";
        db->FileList().AddFile(data, 1);
        // The last argument false writes a configuration without RespVar or CondVar lines.
        SaveModelFile(m, cfg, false);
    }
    const std::string text = ReadTextFile(cfg);
    EXPECT_EQ(text.find("RespVar"), std::string::npos);
    EXPECT_EQ(text.find("CondVar"), std::string::npos);

    auto db = SettingsBase({{"x", "Float"}});
    // Reading the configuration into a database with only x restores the options, the font and the
    // recent files. It also reloads the named data file: its variables, its 16 unique records, and
    // no pending change.
    db->ReadModelFile(cfg, true);
    TKernoModel& m = *db->Model();
    EXPECT_EQ(m.Title(), "Zinc test");
    EXPECT_EQ(m.DissimilMethod, CityBlock);
    EXPECT_EQ(m.Opt().VaseSize, 12u);
    EXPECT_EQ(db->TheFont().Name, "Verdana");
    EXPECT_EQ(db->FileList().MenuItems("")[0].Entry.Name, data);
    EXPECT_EQ(db->StrucFileName(), data);
    EXPECT_NE(db->Var("effect"), nullptr);
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), 16);
    EXPECT_FALSE(db->DataChanged());
}

TEST_F(SettingsFiles, FilesThatCannotBeReadOrWritten) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    m.SetTitle("Kept");
    // A file that does not exist changes nothing.
    db->ReadModelFile(dir.File("absent.ker"), true);
    EXPECT_EQ(m.Title(), "Kept");

    // A settings file that names itself as the data file is read once.
    const std::string self = dir.File("self.ker");
    SaveTextSafely(self, "titl,Self\r\nfile,5\t" + self + "\r\n");
    db->ReadModelFile(self, true);
    EXPECT_EQ(m.Title(), "Self");

    // A text that would not read back is refused, and the old file stays.
    db->TheFont().Name = "Copper {total}";
    EXPECT_THROW(SaveModelFile(m, self, true), EKernoError);
    EXPECT_EQ(ReadTextFile(self), "titl,Self\r\nfile,5\t" + self + "\r\n");
}

namespace {

// Every way a saved text can be cut short: at each line end, between the
// two characters of each line end, and at bytes drawn with a fixed seed.
std::vector<size_t> CutPoints(const std::string& text) {
    // For each line feed, the text is cut just after it (unless it ends the text) and just before
    // it, between the two characters of a CRLF. Then 200 cuts come from a 64-bit linear
    // congruential step with a fixed seed, reduced modulo the size, plus 0, 1 and size-1. The text
    // must not be empty.
    std::vector<size_t> cuts;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            if (i + 1 < text.size()) cuts.push_back(i + 1);
            cuts.push_back(i);
        }
    std::uint64_t state = 12345;
    for (int k = 0; k < 200; ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        cuts.push_back(static_cast<size_t>((state >> 33) % text.size()));
    }
    cuts.push_back(0);
    cuts.push_back(1);
    cuts.push_back(text.size() - 1);
    return cuts;
}

}  // namespace

TEST_F(SettingsFiles, EveryCutOfASavedFileIsRefusedWithFileAndLine) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    SetEveryOption(m);
    AddEveryVariable(*db, m);
    m.SetTitle("2,4-D = 200 {total}");
    m.Wap();
    const TPredictionSnapshot before = Snapshot(m);
    const std::string saved = dir.File("whole.ker");
    SaveModelFile(m, saved, true);
    const std::string text = ReadTextFile(saved);
    // The sealed file starts with "kver,2". The title is written with its comma and braces
    // percent-encoded.
    ASSERT_EQ(text.rfind("kver,2\r\ntitl,2%2C4-D = 200 %7Btotal%7D\r\n", 0), 0u) << text;

    const std::string cut = dir.File("cut.ker");
    for (size_t n : CutPoints(text)) {
        SaveTextSafely(cut, text.substr(0, n));
        m.SetTitle("Kept");
        const std::string error = ErrorOf([&] { db->ReadModelFile(cut, true); });
        // Every cut must fail with the quoted file name first. An empty file reports that it is
        // empty; any other cut reports a line.
        EXPECT_EQ(error.rfind("\"" + cut + "\"", 0), 0u) << n << ": " << error;
        EXPECT_NE(error.find(n == 0 ? "the file is empty" : ", line "), std::string::npos) << n << ": " << error;
        // Nothing of the cut file was taken.
        EXPECT_EQ(m.Title(), "Kept") << n;
    }

    // The whole file reads back, also with its line ends converted.
    m.ResetModel();
    db->ReadModelFile(saved, true);
    EXPECT_EQ(m.Title(), "2,4-D = 200 {total}");
    EXPECT_EQ(Snapshot(m), before);
    std::string unix;
    for (char c : text)
        if (c != '\r') unix += c;
    SaveTextSafely(cut, unix);
    m.ResetModel();
    db->ReadModelFile(cut, true);
    EXPECT_EQ(Snapshot(m), before);

    // A line changed, added or dropped is noticed as well.
    struct Change {
        std::string from, to, message;
    } changes[] = {
        {"dpow,-1.5", "dpow,-2.5", "the lines before the check line are not those that were saved"},
        {"CondVar,x,,0,2.5,4.5\r\n", "CondVar,x,,0,2.5,4.5\r\nCondVar,y,,0,1,3\r\n", "counts 50 lines before it, but 51 are there"},
        {"CondVar,x,,0,2.5,4.5\r\n", "", "counts 50 lines before it, but 49 are there"},
    };
    // The saved file has 51 lines: 50 settings lines and the check line that counts them.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    ASSERT_EQ(lines, 51);  // the check line counts the 50 before it
    for (const auto& c : changes) {
        std::string changed = text;
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, c.from.size(), c.to);
        SaveTextSafely(cut, changed);
        const std::string error = ErrorOf([&] { db->ReadModelFile(cut, true); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("cut short or changed after it was saved"), std::string::npos) << error;
    }
}

TEST_F(SettingsFiles, OlderFilesWithoutTheCheckLineReadAsBefore) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    SetEveryOption(m);
    AddEveryVariable(*db, m);
    const std::string older = SavedText(m);  // the lines alone, as the older programs wrote them
    ASSERT_EQ(older.find("kver"), std::string::npos);
    const std::string file = dir.File("older.ker");
    // n steps from one line end to the next, so each prefix ends on a whole line. A blank prefix
    // is skipped.
    for (size_t n = 0; n <= older.size(); n = older.find('\n', n) + 1) {
        const std::string part = older.substr(0, n);
        if (TrimText(part).empty()) continue;
        SaveTextSafely(file, part);
        m.SetDefaults();
        // Without a check line, reading from a file and reading the same text directly must agree
        // on the error, the prediction and the title.
        const std::string viaFile = ErrorOf([&] { db->ReadModelFile(file, true); });
        const TPredictionSnapshot fromFile = Snapshot(m);
        const std::string fileTitle = m.Title();
        m.SetDefaults();
        const std::string viaText = ErrorOf([&] {
            TFileContent content = TFileContent::FromText(part, file);
            m.ReadModel(&content, true);
        });
        EXPECT_EQ(viaFile, viaText) << n;
        EXPECT_EQ(Snapshot(m), fromFile) << n;
        EXPECT_EQ(m.Title(), fileTitle) << n;
        if (n == older.size()) break;
    }
}

TEST(SettingsFile, CutCombinedFilesAreRefusedAndWholeOnesRead) {
    auto db = SettingsBase();
    TKernoModel& m = *db->Model();
    AddEveryVariable(*db, m);
    // A combined file as TCombineModel writes it: the mark, then blocks.
    const std::string block = SavedText(m);
    const std::string lines = std::string(CombinedModelMark) + "\r\n" + block + "*** end ***\r\n" + block +
                              "*** end ***\r\nlinl,Zinc,1\r\n";
    // SealSettingsText puts the kver line right after the mark, and then any cut of the sealed
    // text is refused with the file named.
    const std::string text = SealSettingsText(lines);
    ASSERT_EQ(text.rfind(std::string(CombinedModelMark) + "\r\nkver,2\r\ntitl,", 0), 0u);
    EXPECT_NO_THROW(CheckSettingsText(text, "mixture.ker"));
    for (size_t n : CutPoints(text)) {
        const std::string error = ErrorOf([&] { CheckSettingsText(text.substr(0, n), "mixture.ker"); });
        EXPECT_EQ(error.rfind("\"mixture.ker\"", 0), 0u) << n << ": " << error;
    }
    // The older combined file passes, whole or cut past its mark.
    EXPECT_NO_THROW(CheckSettingsText(lines, "mixture.ker"));
    // An unsealed combined file passes both whole and cut after its mark.
    EXPECT_NO_THROW(CheckSettingsText(lines.substr(0, lines.find("stan")), "mixture.ker"));
}

TEST(SettingsFile, CommentThatNeverEndsIsRefused) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"titl,Copper {total\r\nnnea,3\r\nRespVar,y,,0\r\n", "\"m.ker\", line 1: a \"{\" opens a comment that never ends"},
        {"titl,x\r\n{ note\r\n} nnea,3\r\nstan,{\r\n", "\"m.ker\", line 4: a \"{\" opens a comment"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { CheckSettingsText(c.text, "m.ker"); }).rfind(c.message, 0), 0u) << c.text;
    // Comments that end are the older files' own: they pass.
    EXPECT_NO_THROW(CheckSettingsText("titl,x\r\n{ a note }\r\nnnea,3 {three}\r\n", "m.ker"));
}

TEST_F(SettingsFiles, TitlesAndConditionsComeBackWhole) {
    const std::string titles[] = {
        "2,4-D = 200 µg/l - TWA7 ToxUnit = 0.5",
        "Copper {total}",
        "a lone { brace",
        "a closing } brace",
        "MOA = x; TU = 0.25",
        "O'Brien's \"field\" test",
        "µ and 中文 and 100%",
        "%2C stays as typed",
        " blanks at both ends ",
        "",
    };
    const std::string file = dir.File("title.ker");
    for (const auto& title : titles) {
        auto db = SettingsBase();
        TKernoModel& m = *db->Model();
        AddEveryVariable(*db, m);
        // The condition holds a comma inside max(...), and it must come back whole after reading.
        m.SelectionVars[3]->FCondition = "(max(x,z)>3)or(x=16)";
        m.SetTitle(title);
        m.Wap();
        SaveModelFile(m, file, true);
        const std::string first = ReadTextFile(file);
        m.SetTitle("other");
        m.ResetModel();
        db->ReadModelFile(file, true);
        EXPECT_EQ(m.Title(), title);
        ASSERT_EQ(m.SelectionVars.Count(), 4);
        EXPECT_EQ(m.SelectionVars[3]->FCondition, "(max(x,z)>3)or(x=16)");
        // Saved again, the file is the same.
        SaveModelFile(m, file, true);
        EXPECT_EQ(ReadTextFile(file), first) << title;
    }
}

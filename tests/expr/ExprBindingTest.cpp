// Calculated variables and case filters over a small data file, compiled by
// the real expression parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/KerBase.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/ScopeGuard.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

using namespace kerno;
namespace fs = std::filesystem;

namespace {

// Substances keyed by CAS, experiments by Numrec, and "Records" joining them.
class TExprDatabase : public TKerno {
public:
    TKernoTable* Substances = nullptr;

    TExprDatabase() { SetParserFactory(&NewExpressionParser); }
    void CreateTables() override {
        Substances = AddTable(std::make_unique<TKernoTable>("Substances"));
        Substances->AddUniqueField("CAS", "CAS number", "String");
        auto* experiments = AddTable(std::make_unique<TKernoTable>("Experiments"));
        experiments->AddUniqueField("Numrec", "Experiment number", "Integer");
        Records()->AddUniqueField("ID1", "Substance", "Integer", Substances);
        Records()->AddUniqueField("ID2", "Experiment", "Integer", experiments);
    }
};

// Calculated fields over a field of their own table and one of a linked
// table; B has an HC50 of 0, so its toxic units divide by zero; case A,3 has
// no concentration.
const char* const kData =
    "header\r\n"
    "[\"CAS\" variables]\r\n"
    "HC50,BASE,HC50,Float;\r\n"
    "[\"Records\" variables]\r\n"
    "Conc,BASE,Concentration,Float;\r\n"
    "Hydrology,BASE,Hydrology,String;\r\n"
    "TU,BASE,Toxic units,Calculated,Conc/HC50;\r\n"
    "Scaled,BASE,Scaled,Calculated,Conc*1234567;\r\n"
    "Effect,BASE,Effect,Calculated,'if(Conc>2, ln(Conc)*HC50^2, sqrt(abs(HC50)))';\r\n"
    "Rounded,BASE,Rounded,Calculated string,round(Conc);\r\n"
    "Broken,BASE,Broken,Calculated,Conc*(2;\r\n"
    "[\"CAS\" data]\r\n"
    "A,HC50,3;\r\n"
    "B,HC50,0;\r\n"
    "[\"Records\" data]\r\n"
    "A,1,Conc,6;\r\n"
    "A,1,Hydrology,Lentic;\r\n"
    "A,2,Conc,2.5;\r\n"
    "A,2,Hydrology,lotic;\r\n"
    "A,3,Hydrology,pond;\r\n"
    "B,1,Conc,4;\r\n";

class ExprBinding : public ::testing::Test {
protected:
    TScopedHeadless ui;
    fs::path dir;
    std::unique_ptr<TExprDatabase> db;
    TKernoTable* rec = nullptr;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("aquarix-exprbinding-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto path = (dir / "cases.dat").string();
        std::ofstream(path, std::ios::binary) << kData;
        db = MakeDatabase<TExprDatabase>();
        db->ReadData(path, 1);
        rec = db->Records();
    }
    void TearDown() override { fs::remove_all(dir); }

    std::int32_t Case(const std::string& cas, const std::string& numrec) {
        std::vector<std::string> v{cas, numrec};
        std::int32_t id = 0;
        return rec->FindFullID(v, id) ? id : -1;
    }
    // The stored text of a variable for a case, or "-" when it has none.
    std::string Text(const std::string& cas, const std::string& numrec, const std::string& var) {
        std::string s;
        return rec->GetAsString(Case(cas, numrec), db->GetVariable(var), s, false) ? s : "-";
    }
    void Put(const std::string& cas, const std::string& numrec, const std::string& var, const std::string& value) {
        std::vector<std::string> v{cas, numrec, var, value};
        rec->AddFullRecord(v);
    }
    // The cases the filter lets through, as "A1 A2 ...".
    std::string Passing(const std::string& filter) {
        rec->SetFilter(filter);
        rec->SetFiltered(true);
        std::string out;
        for (const auto& [cas, numrec] : {std::pair{"A", "1"}, {"A", "2"}, {"A", "3"}, {"B", "1"}})
            if (!rec->IsFiltered(Case(cas, numrec))) out += (out.empty() ? "" : " ") + std::string(cas) + numrec;
        return out;
    }
};

TEST_F(ExprBinding, CalculatedVariablesAreComputedOnReading) {
    struct Expect {
        const char* cas;
        const char* numrec;
        const char* var;
        const char* text;
    } cases[] = {
        {"A", "1", "TU", "2"},
        {"A", "2", "TU", "0.83333"},  // 5 significant digits
        {"B", "1", "TU", "-"},        // division by zero gives no value
        {"A", "3", "TU", "-"},        // no input, no value
        {"A", "1", "Scaled", "7407400"},
        {"A", "1", "Effect", "16.126"},  // ln(6)*3^2
        {"A", "2", "Effect", "8.2466"},  // ln(2.5)*9
        {"B", "1", "Effect", "0"},
        {"A", "1", "Rounded", "6"},
        {"A", "2", "Rounded", "2"},  // half to even
        {"A", "1", "Broken", "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.cas, c.numrec, c.var), c.text) << c.var << " of " << c.cas << c.numrec;
    // The refused expression is kept, so that saving does not lose it.
    EXPECT_EQ(db->GetVariable("Broken")->Expression(), "Conc*(2");
    EXPECT_FALSE(db->GetVariable("Broken")->CalculatedField()->ParseError().empty());
}

TEST_F(ExprBinding, CalculatedVariablesFollowTheData) {
    Put("A", "2", "Conc", "3");
    Put("A", "1", "Conc", "");
    std::vector<std::string> hc50{"A", "HC50", "0.5"};
    db->Substances->AddFullRecord(hc50);
    db->SetDataChanged(true);
    EXPECT_EQ(Text("A", "2", "TU"), "6");
    EXPECT_EQ(Text("A", "2", "Effect"), "0.27465");  // ln(3)*0.25
    EXPECT_EQ(Text("A", "1", "TU"), "-");            // its input was deleted
    EXPECT_EQ(Text("A", "1", "Effect"), "-");        // the condition is NaN
    EXPECT_EQ(Text("B", "1", "Effect"), "0");

    // A name that is no variable binds once the variable exists.
    rec->AddAdditionalField("Late", "", "Calculated", nullptr, "Depth*2");
    db->SetDataChanged(true);
    EXPECT_EQ(Text("A", "1", "Late"), "-");
    rec->AddAdditionalField("Depth", "Depth", "Float");
    Put("A", "1", "Depth", "1.25");
    db->SetDataChanged(true);
    EXPECT_EQ(Text("A", "1", "Late"), "2.5");
}

TEST_F(ExprBinding, FiltersHideRecords) {
    TVariable* hydrology = db->GetVariable("Hydrology");
    const std::string lotic = std::to_string(hydrology->CategoryOf("lotic"));
    struct Expect {
        std::string filter;
        const char* passing;
    } cases[] = {
        {"Conc>3", "A1 B1"},
        {"(Hydrology<>'lentic')", "A2 A3"},  // stored "Lentic" compares in lower case
        {"Hydrology='LOTIC'", "A2"},
        {"Hydrology in 'pond,lotic'", "A2 A3"},
        {"'lo'<Hydrology", "A2 A3"},
        {"(Hydrology=" + lotic + ")", "A2"},  // a text variable compared with a number: its category position
        {"(Hydrology='lotic') or (TU>1)", "A1 A2"},
        {"HC50>1", "A1 A2 A3"},  // a variable of the linked table
        {"not isnan(Effect) and (Conc<5)", "A2 B1"},
        {"(Habitat='lentic')", ""},  // unknown identifier: nothing bound, nothing passes
        {"Conc>", ""},               // refused by the parser
    };
    for (const auto& c : cases) EXPECT_EQ(Passing(c.filter), c.passing) << c.filter;
    rec->SetFilter("(Habitat='lentic')");
    EXPECT_FALSE(rec->TableFilter()->Bound());
    rec->SetFilter("(Hydrology<>'lentic')");
    EXPECT_TRUE(rec->TableFilter()->Bound());

    // Hidden records give no values, and come back with the filter off.
    rec->SetFiltered(true);
    EXPECT_EQ(Text("A", "1", "Conc"), "-");
    rec->SetFiltered(false);
    EXPECT_EQ(Text("A", "1", "Conc"), "6");
}

TEST_F(ExprBinding, FiltersFollowTheData) {
    EXPECT_EQ(Passing("(Hydrology<>'lentic') and (Conc>2)"), "A2");
    Put("A", "1", "Hydrology", "lotic");
    Put("A", "2", "Conc", "1");
    db->SetDataChanged(true);
    EXPECT_EQ(Passing("(Hydrology<>'lentic') and (Conc>2)"), "A1");
    // A filter over a calculated variable sees its recomputed values.
    EXPECT_EQ(Passing("TU<1"), "A2");
}

TEST_F(ExprBinding, MathErrorsLeaveNoValueAndKeepTheRest) {
    rec->AddAdditionalField("Grow", "", "Calculated", nullptr, "exp(Conc*200)");
    db->SetDataChanged(true);
    EXPECT_EQ(Text("A", "1", "Grow"), "-");  // exp(1200) overflows
    EXPECT_EQ(Text("A", "2", "Grow"), "1.4036e+217");
    EXPECT_EQ(Passing("exp(Conc*200)>1"), "A2");
}

// A recomputation reads the inputs of all records first, on several threads,
// and then runs the expression record by record: each field must store what
// it gives record by record (random draws in the same order, math errors,
// missing and protected inputs, class texts, links), with any thread count.
TEST_F(ExprBinding, CalculatedFieldsReadAheadStoreWhatEachRecordGives) {
    rec->AddAdditionalField("Cls", "", "String");
    rec->AddAdditionalField("Capped", "", "Calculated string", nullptr, "if(Cls<2,Cls,2)");
    rec->AddAdditionalField("Noisy", "", "Calculated", nullptr, "Conc+random");
    rec->AddAdditionalField("TU2", "", "Calculated", nullptr, "TU*2");
    rec->AddAdditionalField("Own", "", "Calculated", nullptr, "if(Conc>0,Conc,Own)");
    const char* classes[] = {"0", "1", "3", "07", "x", "-0", ""};
    TAbstrVariable plain("t", "", "Float");
    for (int i = 1; i <= 4500; ++i) {
        const std::string cas = i % 5 == 0 ? "B" : "A", numrec = std::to_string(i);
        if (i % 11 != 0)
            Put(cas, numrec, "Conc", i % 13 == 0 ? plain.CreateValue(std::to_string(i))->AsEncrypted()
                                                 : FormatGeneral(6, i * 0.37 - 100));
        Put(cas, numrec, "Cls", classes[i % 7]);
    }
    std::vector<TVariable*> fields;
    for (TVariable* v : db->AllVariables())
        if (v->CalculatedField() && v->Table() == rec) fields.push_back(v);
    // Each field's datum per record: its text and protection, "-" for none.
    auto stored = [&] {
        std::vector<std::string> out;
        for (TVariable* v : fields)
            for (auto* ur : rec->UniqueRecords()) {
                TValue* value = nullptr;
                out.push_back(rec->GetValue(ur->ID(), v, value)
                                  ? value->AsStringNoProt() + (value->IsProtected() ? " p" : "")
                                  : "-");
            }
        return out;
    };
    const ScopeGuard threadsBack([] { SetThreadCount(0); });
    std::vector<std::vector<std::string>> runs;
    for (int threads : {1, 3}) {
        SetThreadCount(threads);
        SetRandomSeed(7);
        db->SetDataChanged(true);
        runs.push_back(stored());
    }
    SetRandomSeed(7);
    std::vector<std::string> oneByOne;
    for (TVariable* v : fields)
        for (auto* ur : rec->UniqueRecords()) {
            double x = 0;
            bool prot = false;
            if (!v->CalculatedField()->GetAsDouble(ur->ID(), x, prot)) {
                oneByOne.push_back("-");
                continue;
            }
            const TCalculatedDatum d = rec->CalculatedDatum(v, FormatGeneral(5, x));
            const TValue* value = d.Written ? d.Written->Value() : nullptr;
            oneByOne.push_back(value && !value->Missing() ? value->AsStringNoProt() + (prot ? " p" : "") : "-");
        }
    EXPECT_EQ(runs[0], oneByOne);
    EXPECT_EQ(runs[1], oneByOne);
}

}  // namespace

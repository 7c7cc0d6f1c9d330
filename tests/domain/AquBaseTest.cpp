/*
 * Tests the Aquarix domain database built on kerno, first on a small case base that test helpers
 * declare and fill, then on the bundled data file. The CaseBase fixture creates the database under
 * a headless UI; Load declares and fills the case base, and most tests then call FindVars, which
 * adds missing effect groups and the calculated toxic-unit fields, before reading values back by
 * CAS and Numrec. Other tests cover class colours, the file header, the default feature weights
 * and their settings keys, reading, saving and rereading the bundled file, and taking an optimised
 * model's weights as new defaults.
 */
#include "domain/AquBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AquTestBase.h"
#include "domain/AquExposure.h"

using namespace aquarix;
using namespace aquarix::test;

namespace {

class CaseBase : public ::testing::Test {
protected:
    // Declared before db, so the headless UI is built first and destroyed after the database.
    kerno::TScopedHeadless ui;
    std::unique_ptr<TAquarix> db = kerno::MakeDatabase<TAquarix>();

    // Record ID of the case with these CAS and Numrec values, the two parts of the full ID, or -1
    // when none matches.
    std::int32_t Case(const std::string& cas, const std::string& numrec) {
        std::vector<std::string> v{cas, numrec};
        std::int32_t id = 0;
        return db->Records()->FindFullID(v, id) ? id : -1;
    }
    std::string Text(std::int32_t id, const char* name) {
        std::string s;
        kerno::TVariable* v = db->GetVariable(name);
        if (!v || !db->Records()->GetAsString(id, v, s, false)) return "<none>";
        return s;
    }
    // Numeric value, or MissingFloat when GetAsDouble fails; tests check it with IsMissingFloat.
    double Number(std::int32_t id, kerno::TVariable* v) {
        double x = 0;
        return db->Records()->GetAsDouble(id, v, x) ? x : kerno::MissingFloat();
    }
    // Declares and fills the case base with options o, then leaves the change flag cleared so
    // tests can see whether FindVars sets it.
    void Load(const TCaseBaseOptions& o = {}) {
        DeclareCaseBase(*db, o);
        FillCaseBase(*db, o.hc50Name);
        db->SetDataChanged(true);
        db->SetDataChanged(false);
    }
};

TEST_F(CaseBase, TablesAndLinks) {
    // The new database is the one AquarixDatabase returns.
    EXPECT_EQ(AquarixDatabase(), db.get());
    std::vector<std::string> names;
    for (auto* t : db->Tables()) names.push_back(t->TableName());
    EXPECT_EQ(names, (std::vector<std::string>{"Chemical characteristics",
                                               "Experimental characteristics", "References",
                                               "Records"}));
    EXPECT_EQ(db->Records()->NFullIDs(), 2);
    EXPECT_EQ(db->Records()->GetFullIDField(0)->Name(), "CAS");
    EXPECT_EQ(db->Records()->GetFullIDField(1)->Name(), "Numrec");
    EXPECT_EQ(db->CaseVars2()->FindAdditionalField("RefNo")->IDTable(), db->References());
    EXPECT_EQ(db->StrucFileName(), "Aquarix2010.dat");
    EXPECT_FALSE(db->DataChanged());
    // The domain's own parser reaches every calculated field.
    auto parser = db->CreateParser();
    // Reading the arguments as in VarPeak's expression, 1.5 is a unit dose halved by one 7-day
    // half-life, 0.5, plus a second unit dose.
    parser->AddExpression("peak(1,2,7,ln(2)/7)");
    EXPECT_DOUBLE_EQ(parser->EvaluateCurrent(), 1.5);
}

TEST_F(CaseBase, FindVarsCompletesTheCaseBase) {
    Load();
    const int before = db->AllVariables().Count();
    // On a case base with groups missing, FindVars succeeds and marks the data changed.
    EXPECT_TRUE(db->FindVars());
    EXPECT_TRUE(db->DataChanged());
    // 16 three-class insecticide and herbicide variables, 22 fungicide, 10
    // combined and 3 toxic units.
    EXPECT_EQ(db->AllVariables().Count(), before + 16 + 22 + 10 + 3);
    for (auto* v : db->VarFungEffShort()) ASSERT_NE(v, nullptr);
    EXPECT_EQ(db->VarFungEff()[10]->Name(), "(F) Decomposition");
    EXPECT_EQ(db->VarFungEff()[10]->ValueTypeStr(), "String");
    EXPECT_EQ(db->VarCombEff()[3]->Expression(),
              "max8(_F__Macrocrustacea,_F__Insecta,_F__Other_macro_invertebrate_taxa,"
              "_H__Macrocrustaceans___Insects,_H__Molluscs,_I__Insects,_I__Macrocrustacea,"
              "_I__Other_macro_invertebrates)");
    // The short variable caps the five-class value at 3: 5 becomes 3, 2 stays 2.
    EXPECT_EQ(db->VarInsectEffShort()[3]->Expression(), "if(_I__Insects<3,_I__Insects,3)");
    EXPECT_EQ(db->VarPeak()->Expression(), "peak(Conc/HC50,Applic,Duration,ln(2)/DT50)");
    // The TWA expressions take the peak's arguments plus the window length in days, 21 here.
    EXPECT_EQ(db->VarTWA21()->Expression(), "twa(Conc/HC50,Applic,Duration,ln(2)/DT50,21)");
    // The toxic-unit variable is the peak itself.
    EXPECT_EQ(db->VarTu(), db->VarPeak());
    EXPECT_GE(db->VarTypeSub()->CategoryOf("Combined"), 0);
    // Effect variables have five classes, their short forms three.
    EXPECT_EQ(db->VarInsectEff()[0]->Categories()->Count(), 5);
    EXPECT_EQ(db->VarHerbEffShort()[0]->Categories()->Count(), 3);

    // A second run finds everything and changes nothing.
    db->SetDataChanged(false);
    EXPECT_TRUE(db->FindVars());
    EXPECT_FALSE(db->DataChanged());
}

// Every change of data computes every calculated field again: the missing
// groups are one change and the three new toxic units another, not three.
TEST_F(CaseBase, FindVarsComputesNewFieldsTogether) {
    Load();
    ASSERT_EQ(db->DataChangeCount(), 0);
    db->FindVars();
    EXPECT_EQ(db->DataChangeCount(), 2);
    double twa21 = 0;
    // After FindVars the new TWA21 field already holds a value for case 1.
    EXPECT_TRUE(db->Records()->GetAsDouble(Case("111-11-1", "1"), db->VarTWA21(), twa21));
}

TEST_F(CaseBase, ThreeClassAndCombinedEffects) {
    Load();
    db->FindVars();
    const auto a1 = Case("111-11-1", "1"), a2 = Case("111-11-1", "2"),
               b3 = Case("222-22-2", "3");
    struct Row {
        std::int32_t id;
        const char* name;
        const char* expected;
    };
    // Combined values are maxima over groups, so a2's missing fish effect leaves "(C) Fish and
    // tadpoles" empty, and a1's 5 becomes 3 in the short form.
    const Row rows[] = {
        {a1, "(Is) Insects", "3"},   {a1, "(Is) Rotifers", "3"},
        {a1, "(Is) Fish", "2"},      {a2, "(Is) Insects", "1"},
        {a2, "(Is) Fish", "<none>"}, {a1, "(C) Macroinvertebrates", "5"},
        {a1, "(Cs) Macroinvertebrates", "3"}, {a1, "(C) Zooplankton", "4"},
        {a2, "(C) Macroinvertebrates", "3"}, {a2, "(C) Fish and tadpoles", "<none>"},
        {b3, "(C) Algae and macrophytes", "4"}, {b3, "(Cs) Algae and macrophytes", "3"},
        {b3, "(C) Macroinvertebrates", "2"},
    };
    for (const auto& r : rows) EXPECT_EQ(Text(r.id, r.name), r.expected) << r.name << " " << r.id;
}

TEST_F(CaseBase, ToxicUnitsOfTheExperiments) {
    Load();
    db->FindVars();
    // k is the decay rate of a 7-day half-life, the DT50 the expected values assume.
    const double k = std::log(2.0) / 7;
    struct Row {
        std::int32_t id;
        double peak, twa7, twa21;  // NaN: no value
    };
    // Marks a toxic unit that must be missing.
    const double none = std::nan("");
    const Row rows[] = {
        {Case("111-11-1", "1"), 1, 0.5 / std::log(2.0), 0.875 / (21 * k)},
        {Case("111-11-1", "2"), 3.75, TwaOfApplications(2, 4, 7, k, 7),
         TwaOfApplications(2, 4, 7, k, 21)},
        // Continuous 30 TU for 14 days of a substance without DT50: the week
        // lies inside the exposure, the three weeks do not.
        {Case("222-22-2", "3"), 30, 30, none},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        const double got[3] = {Number(r.id, db->VarPeak()), Number(r.id, db->VarTWA7()),
                               Number(r.id, db->VarTWA21())};
        const double want[3] = {r.peak, r.twa7, r.twa21};
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(want[i]))
                EXPECT_TRUE(kerno::IsMissingFloat(got[i])) << i << ": " << got[i];
            else
                EXPECT_NEAR(got[i], want[i], 1e-4 * want[i]) << i;  // stored with 5 digits
        }
    }
}

TEST_F(CaseBase, EC50StandsInForHC50) {
    TCaseBaseOptions o;
    // The case base names its hazard concentration EC50, and FindVars builds the expressions on
    // that name.
    o.hc50Name = "EC50";
    Load(o);
    EXPECT_TRUE(db->FindVars());
    EXPECT_EQ(db->VarHC50()->Name(), "EC50");
    EXPECT_EQ(db->VarTWA7()->Expression(), "twa(Conc/EC50,Applic,Duration,ln(2)/DT50,7)");
    // The peak is the same 3.75 as with HC50.
    EXPECT_NEAR(Number(Case("111-11-1", "2"), db->VarPeak()), 3.75, 1e-9);
}

TEST_F(CaseBase, MisspeltFungicideVariableIsRenamed) {
    TCaseBaseOptions o;
    // The fungicide variable is declared under a misspelt name; FindVars renames it and sets its
    // full name.
    o.misspeltMacrocrustacea = true;
    Load(o);
    db->FindVars();
    EXPECT_EQ(db->GetVariable("(F) Macrocustacea"), nullptr);
    EXPECT_EQ(db->VarFungEff()[1], db->GetVariable("(F) Macrocrustacea"));
    EXPECT_EQ(db->VarFungEff()[1]->FullName(), "Effect on macrocrustacea");
}

TEST_F(CaseBase, MissingVariables) {
    {
        TCaseBaseOptions o;
        o.withFish = false;
        Load(o);
        try {
            // A missing required variable makes FindVars throw an EKernoError naming it.
            db->FindVars();
            FAIL() << "no exception";
        } catch (const kerno::EKernoError& e) {
            EXPECT_STREQ(e.what(), "variable \"(I) Fish\" not found");
        }
    }
    // Releasing the old database first means two never exist at once.
    db = nullptr;
    db = kerno::MakeDatabase<TAquarix>();
    {
        TCaseBaseOptions o;
        o.withDuration = false;
        Load(o);
        try {
            db->FindVars();
            FAIL() << "no exception";
        } catch (const kerno::EKernoError& e) {
            EXPECT_STREQ(e.what(), "Variable \"Duration\" not found");
        }
    }
    db = nullptr;
    db = kerno::MakeDatabase<TAquarix>();
    TCaseBaseOptions o;
    o.withHenry = false;
    Load(o);
    // Without Henry, FindVars reports failure yet still defines the peak variable.
    EXPECT_FALSE(db->FindVars());
    EXPECT_NE(db->VarPeak(), nullptr);
}

TEST_F(CaseBase, EffectsAndAddedSubstances) {
    Load();
    db->FindVars();
    EXPECT_TRUE(db->IsEffect(db->GetVariable("(Fs) Decomposition")));
    EXPECT_TRUE(db->IsEffect(db->GetVariable("(I) Fish")));
    EXPECT_TRUE(db->IsEffect(db->GetVariable("(Hs) Zooplankton")));
    EXPECT_FALSE(db->IsEffect(db->GetVariable("(C) Zooplankton")));
    EXPECT_FALSE(db->IsEffect(db->GetVariable("(Cs) Zooplankton")));
    EXPECT_FALSE(db->IsEffect(db->GetVariable("HC50")));
    EXPECT_FALSE(db->IsEffect(nullptr));

    // Substance ID from the CAS alone, the full ID of CaseVars1, or -1.
    auto substanceID = [&](const std::string& cas) {
        std::vector<std::string> v{cas};
        std::int32_t id = 0;
        return db->CaseVars1()->FindFullID(v, id) ? id : -1;
    };
    EXPECT_FALSE(db->IsAddedSubst(substanceID("111-11-1")));
    EXPECT_FALSE(db->IsAddedSubst(substanceID("222-22-2")));
    // Only the third test substance counts as added.
    EXPECT_TRUE(db->IsAddedSubst(substanceID("333-33-3")));
}

TEST(ClassColours, FiveAndThreeClasses) {
    struct Row {
        int I, n;
        TClassColor c;
    };
    const Row rows[] = {
        {0, 5, {0, 128, 0}},   {1, 5, {0, 255, 0}},   {2, 5, {255, 255, 0}},
        {3, 5, {255, 136, 0}}, {4, 5, {255, 0, 0}},   {5, 5, {128, 0, 128}},
        {0, 3, {0, 128, 0}},   {1, 3, {0, 255, 0}},   {2, 3, {255, 0, 0}},
        {3, 3, {128, 0, 128}}, {2, 0, {255, 0, 0}},
    };
    for (const auto& r : rows) EXPECT_EQ(ColorOfClass(r.I, r.n), r.c) << r.I << "/" << r.n;
}

TEST_F(CaseBase, FileHeader) {
    std::ostringstream out;
    db->WriteFileHeader(out);
    const std::string text = out.str();
    // The first line, with its CR LF, is exactly 40 characters.
    EXPECT_EQ(text.substr(0, 40), "#002 AQUARIX - do not change this line\r\n");
    // Some line starts with 31 spaces and then "string has ".
    EXPECT_NE(text.find("\r\n" + std::string(31, ' ') + "string has "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "}\r\n");
    // The header holds no '[' anywhere.
    EXPECT_EQ(text.find('[') , std::string::npos);
}

// The defaults every feature starts from.
TEST(FeatureTable, Defaults) {
    // Each row names a TWeights member by pointer to member, with its default weight and
    // transformation.
    const TWeights w = DefaultWeights();
    const struct {
        TSetting TWeights::* member;
        double weight;
        kerno::TKerTransform transform;
    } cases[] = {
        {&TWeights::CAS, 2, kerno::TrNone},         {&TWeights::ToxUnit, 9, kerno::TrLogarithmic},
        {&TWeights::ModeOfAction, 1, kerno::TrNone}, {&TWeights::MolGroup, 1, kerno::TrNone},
        {&TWeights::TypeExp, 1, kerno::TrNone},     {&TWeights::Exposure, 1, kerno::TrNone},
        {&TWeights::DT50, 1, kerno::TrLogarithmic}, {&TWeights::Henry, 1, kerno::TrNone},
        {&TWeights::Koc, 1, kerno::TrNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((w.*c.member).Weight, c.weight);
        EXPECT_EQ((w.*c.member).Transformation, c.transform);
    }
    EXPECT_EQ(w.fTu, 10);
}

// Settings files have always listed the defaults in this order.
TEST_F(CaseBase, SettingsKeysInTheirOrder) {
    std::ostringstream out;
    db->WriteDataFileRef(out);
    const std::string text = out.str();
    std::size_t at = 0;
    // Weight and transformation keys come in pairs; "fTU " is padded to four characters.
    for (const char* key : {"wCAS", "tCAS", "wTOX", "tTOX", "wMoA", "tMoA", "wMol", "tMol", "wTyp", "tTyp", "wExp",
                            "tExp", "wD50", "tD50", "wHen", "tHen", "wKoc", "tKoc", "fTU ", "cCas"}) {
        // The search starts just past the previous match, so each key must come after the one
        // before.
        const std::size_t next = text.find(std::string("\r\n") + key + ",", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next + 1;
    }
}

TEST_F(CaseBase, SettingsKeysRoundTrip) {
    TWeights w = DefaultWeights();
    w.ToxUnit = {5, kerno::TrNone};
    w.Koc = {0.25, kerno::TrSquareRoot};
    w.fTu = 3;
    db->SetDefaultSettings(w);
    db->CurrentCAS = "111-11-1";
    std::ostringstream out;
    db->WriteDataFileRef(out);
    const std::string text = out.str();
    // Weights are written in E notation and transformations as integers.
    EXPECT_NE(text.find("\r\nwTOX,   5.000000000000000E+00\r\ntTOX, 0\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\nfTU ,   3.000000000000000E+00\r\ncCas, 111-11-1\r\n"),
              std::string::npos);

    // Resets to the defaults so the reread values, not leftovers, are tested.
    db->ResetDefaultSettings();
    db->CurrentCAS.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR that getline leaves from each CR LF line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto comma = line.find(',');
        // Skips lines with no comma and lines starting with "file"; the rest go to
        // ReadSettingsKey.
        if (comma == std::string::npos || line.rfind("file", 0) == 0) continue;
        // The value keeps the space after the comma, as the written lines have it.
        db->ReadSettingsKey(line.substr(0, comma), line.substr(comma + 1));
    }
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Weight, 5);
    EXPECT_EQ(db->DefaultSettings().ToxUnit.Transformation, kerno::TrNone);
    EXPECT_EQ(db->DefaultSettings().Koc.Weight, 0.25);
    EXPECT_EQ(db->DefaultSettings().Koc.Transformation, kerno::TrSquareRoot);
    EXPECT_EQ(db->DefaultSettings().fTu, 3);
    EXPECT_EQ(db->CurrentCAS, "111-11-1");

    // Values that are no number, or name no transformation, change nothing.
    db->ReadSettingsKey("wCAS", " heavy");
    db->ReadSettingsKey("tCAS", " 42");
    db->ReadSettingsKey("tCAS", " -1");
    db->ReadSettingsKey("wXYZ", " 7");
    EXPECT_EQ(db->DefaultSettings().CAS.Weight, 2);
    EXPECT_EQ(db->DefaultSettings().CAS.Transformation, kerno::TrNone);
    // A fractional transformation number still selects one: 2.4 gives TrLogPlus.
    db->ReadSettingsKey("tD50", " 2.4");
    EXPECT_EQ(db->DefaultSettings().DT50.Transformation, kerno::TrLogPlus);
}

}  // namespace

namespace {

class BundledCaseBase : public ::testing::Test {
protected:
    kerno::TScopedHeadless ui;
    std::unique_ptr<TAquarix> db = kerno::MakeDatabase<TAquarix>();
    const std::string path = std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat";
};

TEST_F(BundledCaseBase, LoadsCompleteAndComputesToxicUnits) {
    // Reads the bundled case base; the row counts below are those of that file.
    db->ReadData(path, 1);
    ASSERT_GT(db->Records()->UniqueRecords().Count(), 0) << path;
    EXPECT_EQ(db->CaseVars1()->UniqueRecords().Count(), 59);
    EXPECT_GE(db->CaseVars2()->UniqueRecords().Count(), 900);
    // One record per experiment.
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), db->CaseVars2()->UniqueRecords().Count());
    EXPECT_GT(db->References()->UniqueRecords().Count(), 40);

    // Nothing to complete: the file declares every domain variable.
    db->SetDataChanged(false);
    const int variables = db->AllVariables().Count();
    EXPECT_TRUE(db->FindVars());
    EXPECT_FALSE(db->DataChanged());
    EXPECT_EQ(db->AllVariables().Count(), variables);
    // 27 + 27 effect variables, 5 + 5 combined, 3 toxic units, 8 substance
    // properties and its key, 5 experiment variables and its key, 2 reference
    // variables and their key.
    EXPECT_EQ(variables, 54 + 10 + 3 + 9 + 6 + 3);
    for (const auto& groups : {db->VarInsectEff(), db->VarHerbEff()})
        for (auto* v : groups) EXPECT_EQ(v->ValueTypeStr(), "String");
    for (auto* v : db->VarCombEffShort()) EXPECT_EQ(v->ValueTypeStr(), "Calculated string");
    EXPECT_EQ(db->VarTypeSub()->Categories()->Count(), 4);  // three types and "Combined"
    EXPECT_GE(db->VarExposure()->CategoryOf("single/pulse"), 0);
    EXPECT_GE(db->VarExposure()->CategoryOf("multiple/constant"), 0);

    // Every case's toxic units agree with the exposure routines.
    int withPeak = 0, withTwa = 0;
    // Each record's stored toxic units are recomputed from its inputs with the exposure routines.
    for (const auto* record : db->Records()->UniqueRecIDs()) {
        const std::int32_t id = record->ID();
        double conc = 0, hc50 = 0, applic = 0, duration = 0, dt50 = 0, peak = 0, twa7 = 0,
               twa21 = 0;
        auto get = [&](kerno::TVariable* v, double& x) {
            return db->Records()->GetAsDouble(id, v, x) && !kerno::IsMissingFloat(x);
        };
        ASSERT_TRUE(get(db->VarConc(), conc) && get(db->VarHC50(), hc50) && get(db->VarApplic(), applic));
        // A missing duration or DT50 is passed on as NaN.
        if (!get(db->VarDuration(), duration)) duration = std::nan("");
        const bool hasDT50 = get(db->VarDT50(), dt50);
        const double k = hasDT50 ? std::log(2.0) / dt50 : std::nan("");
        ASSERT_TRUE(get(db->VarPeak(), peak));
        EXPECT_NEAR(peak, PeakOfApplications(conc / hc50, applic, duration, k), 1e-4 * peak);
        ++withPeak;
        if (!hasDT50) {
            // Without DT50, no case may have both a TWA7 and a positive application count.
            EXPECT_FALSE(get(db->VarTWA7(), twa7) && applic > 0);
            continue;
        }
        ASSERT_TRUE(get(db->VarTWA7(), twa7) && get(db->VarTWA21(), twa21));
        EXPECT_NEAR(twa7, TwaOfApplications(conc / hc50, applic, duration, k, 7), 1e-4 * twa7);
        EXPECT_NEAR(twa21, TwaOfApplications(conc / hc50, applic, duration, k, 21),
                    1e-4 * twa21);
        // Averages over longer windows may not exceed shorter ones or the peak, within the stored
        // precision.
        EXPECT_LE(twa21, twa7 * (1 + 1e-4));
        EXPECT_LE(twa7, peak * (1 + 1e-4));
        ++withTwa;
    }
    EXPECT_EQ(withPeak, db->Records()->UniqueRecords().Count());
    // More than three quarters of cases have a DT50 and so TWA values.
    EXPECT_GT(withTwa, withPeak * 3 / 4);
}

TEST_F(BundledCaseBase, EffectsRiseWithToxicUnits) {
    db->ReadData(path, 1);
    ASSERT_TRUE(db->FindVars());
    // Mean 5-class effect on insects of insecticide cases below and above 1 TU.
    double sum[2] = {0, 0};
    int n[2] = {0, 0};
    // Index 3 of the five-class insecticide effects, the insect effect.
    kerno::TVariable* insects = db->VarInsectEff()[3];
    for (const auto* record : db->Records()->UniqueRecIDs()) {
        double tu = 0, cls = 0;
        if (!db->Records()->GetAsDouble(record->ID(), db->VarPeak(), tu)) continue;
        if (!db->Records()->GetAsDouble(record->ID(), insects, cls)) continue;
        // Side 0 holds cases below 1 TU, side 1 those at or above.
        const int side = tu < 1 ? 0 : 1;
        sum[side] += cls;
        ++n[side];
    }
    ASSERT_GT(n[0], 10);
    ASSERT_GT(n[1], 10);
    // The mean class at or above 1 TU must exceed the mean below by more than one class.
    EXPECT_GT(sum[1] / n[1], sum[0] / n[0] + 1);
}

TEST_F(BundledCaseBase, SavesWithTheDomainHeaderAndReadsBack) {
    db->ReadData(path, 1);
    ASSERT_TRUE(db->FindVars());
    const std::string copy = ::testing::TempDir() + "/aquarix_copy.dat";
    // Saves under a temporary name and reads it back below.
    ASSERT_TRUE(db->SaveData(copy, true));
    std::ifstream in(copy);
    std::string first;
    std::getline(in, first);
    // Keeps the CR, as the saved file's lines end in CR LF.
    EXPECT_EQ(first, "#002 AQUARIX - do not change this line\r");

    auto again = kerno::MakeDatabase<TAquarix>();
    again->ReadData(copy, 1);
    EXPECT_EQ(again->Records()->UniqueRecords().Count(), db->Records()->UniqueRecords().Count());
    EXPECT_EQ(again->AllVariables().Count(), db->AllVariables().Count());
    again->SetDataChanged(false);
    EXPECT_TRUE(again->FindVars());
    // A reread copy needs no completion, so FindVars changes nothing.
    EXPECT_FALSE(again->DataChanged());
    std::remove(copy.c_str());
}

}  // namespace

TEST_F(CaseBase, SaveOptimizedTakesTheOptimumAsDefaults) {
    Load();
    db->FindVars();
    // A model whose conditional and selection variables stand for the optimum to be saved.
    auto m = std::make_unique<kerno::TKernoModel>(*db);
    auto dt50 = std::make_unique<kerno::TConditionalVar>(db->GetVariable("DT50"));
    dt50->FWeight = 2.5;
    dt50->FTransformation = kerno::TrLogarithmic;
    m->AddConditionalVar(std::move(dt50));
    auto moa = std::make_unique<kerno::TConditionalVar>(db->GetVariable("Mode of action"));
    moa->FWeight = 0.5;
    m->AddConditionalVar(std::move(moa));
    // Conc matches none of the features checked below, so its weight of 9 reaches none of them.
    auto other = std::make_unique<kerno::TConditionalVar>(db->GetVariable("Conc"));
    other->FWeight = 9;
    m->AddConditionalVar(std::move(other));
    // The relative selection on the peak supplies the range factor 7 that becomes fTu.
    m->AddSelectionVar(kerno::TSelectionVar::CreateRelative(db->GetVariable("Peak ToxUnit"), kerno::loAnd, 1, 7));
    // A plain range on toxic units has no range factor to learn.
    auto range = std::make_unique<kerno::TSelectionVar>(db->GetVariable("TWA7 ToxUnit"), kerno::loAnd);
    range->FMin = 0.1;
    range->FMax = 2;
    m->AddSelectionVar(std::move(range));
    const TWeights before = db->DefaultSettings();
    db->SetOptimizedModel(std::move(m));
    db->SetSaveFileName("");
    db->SaveOptimized();
    const TWeights& w = db->DefaultSettings();
    // DT50 and Mode of action take the model's weights and transformation.
    EXPECT_EQ(w.DT50.Weight, 2.5);
    EXPECT_EQ(w.DT50.Transformation, kerno::TrLogarithmic);
    EXPECT_EQ(w.ModeOfAction.Weight, 0.5);
    EXPECT_EQ(w.fTu, 7);
    // Features the model does not use keep their defaults.
    EXPECT_EQ(w.Koc.Weight, before.Koc.Weight);
    EXPECT_EQ(w.CAS.Weight, before.CAS.Weight);
}

/*
 * Tests the keyed tables of a four-table test database. The record table is linked to a substance
 * table and an experiment table, and a reference table is reached by value through a RefNo field.
 * Each test writes key, variable and value texts through Put and reads back through GetAsDouble,
 * GetAsString, GetValue or a value path. The results depend on links, filters, category views,
 * protection and calculated fields. Where filters or calculated fields are involved, the tests
 * call SetDataChanged(true) between writing and reading.
 */
#include "core/KerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "TestDatabase.h"
#include "core/KerStr.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::test;

namespace {
// Each test gets a new database, so its IDs and data start empty.
class Tables : public ::testing::Test {
protected:
    TScopedHeadless ui;
    std::unique_ptr<TTestDatabase> db = MakeDatabase<TTestDatabase>();
    TKernoTable* rec = db->Records();

    // Returns -999 when GetAsDouble finds no datum, so a missing value, a hidden record and an
    // unknown ID all read as -999.
    double Num(std::int32_t id, const std::string& var) {
        double d = -999;
        return rec->GetAsDouble(id, db->GetVariable(var), d) ? d : -999;
    }
    std::string Text(std::int32_t id, const std::string& var, bool prot = false) {
        std::string s = "<none>";
        rec->GetAsString(id, db->GetVariable(var), s, prot);
        return s;
    }
};
}  // namespace

TEST_F(Tables, FullIDsFollowTheLinks) {
    ASSERT_EQ(db->Tables().Count(), 4);
    EXPECT_EQ(db->Tables().Last(), rec);
    // The full ID is CAS then Numrec, the key fields of the two linked tables. Asking past the
    // last one gives nullptr rather than throwing.
    EXPECT_EQ(rec->NFullIDs(), 2);
    EXPECT_EQ(rec->GetFullIDField(0)->Name(), "CAS");
    EXPECT_EQ(rec->GetFullIDField(1)->Name(), "Numrec");
    EXPECT_EQ(rec->GetFullIDField(2), nullptr);
    EXPECT_EQ(rec->ID()->Name(), "Case No.");
    EXPECT_EQ(db->Substances->ID()->Name(), "ID1");  // renamed by the link
    EXPECT_EQ(rec->OutFileCategory(), "Records");
    EXPECT_EQ(db->Substances->OutFileCategory(), "CAS");
}

TEST_F(Tables, AddFullRecordCreatesLinkedKeysAndReadsThroughLinks) {
    // A four-part Put on the record table gives substance key, experiment key, variable and value,
    // and creates the keys it needs in both linked tables.
    EXPECT_TRUE(db->Put(rec, {"50-00-0", "7", "Conc", "3.5"}));
    EXPECT_EQ(db->Substances->UniqueRecords().Count(), 1);
    EXPECT_EQ(db->Experiments->UniqueRecords().Count(), 1);
    db->Put(db->Substances, {"50-00-0", "HC50", "12"});
    db->Put(db->Experiments, {"7", "RefNo", "3"});
    db->Put(db->References, {"3", "Author", "Brock"});

    std::int32_t id = db->Case("50-00-0", "7");
    ASSERT_GT(id, 0);
    EXPECT_EQ(Num(id, "Conc"), 3.5);
    EXPECT_EQ(Num(id, "HC50"), 12);             // through the substance link
    EXPECT_EQ(Text(id, "Numrec"), "7");         // a key field of a linked table
    EXPECT_EQ(Text(id, "Author"), "Brock");     // a reference read by value
    EXPECT_EQ(Text(id, "Name"), "<none>");
    // Every part is followed by the separator, hence the trailing comma, and an unknown ID gives
    // an empty text.
    EXPECT_EQ(rec->GetFullIDName(id, ","), "50-00-0,7,");
    EXPECT_EQ(rec->GetFullIDName(999, ","), "");

    // Keys are trimmed and compare without regard to case.
    db->Put(rec, {" 50-00-0 ", "7 ", "Hydrology", "lentic"});
    db->Put(db->Substances, {"ab-1", "Name", "x"});
    db->Put(db->Substances, {"AB-1", "Name", "y"});
    // The padded and differently cased keys hit existing entries. One case stays, and Substances
    // holds 50-00-0 plus a single entry for ab-1 and AB-1.
    EXPECT_EQ(rec->UniqueRecords().Count(), 1);
    EXPECT_EQ(db->Substances->UniqueRecords().Count(), 2);
}

TEST_F(Tables, DataAreAddedChangedAndDeleted) {
    auto* t = db->Substances;
    db->Put(t, {"A", "HC50", "1"});
    db->Put(t, {"A", "Name", "alpha"});
    ASSERT_EQ(t->Records().Count(), 2);
    EXPECT_EQ(t->Records().At(0)->Value()->AsStringNoProt(), "alpha");  // newest first within an ID

    db->Put(t, {"A", "HC50", "2"});
    EXPECT_EQ(t->Records().Count(), 2);
    EXPECT_FALSE(db->Put(t, {"A", "HC50", "two"}));  // refused: keeps 2
    EXPECT_FALSE(db->Put(t, {"B", "HC50", "two"}));  // refused: not stored as 0
    EXPECT_FALSE(db->Put(t, {"C", "Unknown", "1"}));  // ignored, but C is registered
    // The refused Puts still register B and C as keys, so A, B and C make three.
    EXPECT_EQ(t->UniqueRecords().Count(), 3);
    std::int32_t a = t->AddID(std::vector<std::string>{"A"});
    double d = 0;
    // AddID on an existing key returns that key's ID, and FindAdditionalField matches the name
    // regardless of case.
    ASSERT_TRUE(t->GetAsDouble(a, t->FindAdditionalField("hc50"), d));
    EXPECT_EQ(d, 2);

    db->Put(t, {"A", "HC50", "nan"});  // a missing value is no datum
    EXPECT_FALSE(t->GetAsDouble(a, t->FindAdditionalField("HC50"), d));
    db->Put(t, {"A", "Name", ""});
    // The nan Put removed the HC50 datum and the empty Name removed the other one, so none remain.
    EXPECT_EQ(t->Records().Count(), 0);
    db->Put(t, {"A", "Name", ""});  // deleting what is not there does nothing
    // Too few parts throw: a Put on Substances needs three, one on the record table four.
    EXPECT_THROW(db->Put(t, {"A", "Name"}), EKernoError);
    EXPECT_THROW(db->Put(rec, {"A", "Conc", "1"}), EKernoError);
}

// Data lines find their field by name quickly; a renamed or removed field
// must not be found under its old name afterwards.
TEST_F(Tables, DataLinesFindFieldsAfterRenameAndRemove) {
    auto* t = db->Substances;
    EXPECT_TRUE(db->Put(t, {"A", "HC50", "1"}));
    EXPECT_TRUE(db->Put(t, {"A", " hc50 ", "2"}));  // any case, trimmed
    EXPECT_EQ(t->Records().Count(), 1);
    // After a rename the old name must no longer reach the field.
    t->RenameVariable(t->FindAdditionalField("HC50"), "EC50");
    EXPECT_FALSE(db->Put(t, {"B", "HC50", "3"}));
    EXPECT_TRUE(db->Put(t, {"B", "EC50", "3"}));
    auto removed = t->RemoveVariable(t->FindAdditionalField("EC50"));
    ASSERT_TRUE(removed);
    EXPECT_FALSE(db->Put(t, {"C", "EC50", "4"}));
    // Re-adding under the removed name gives a new Integer field that Puts find again.
    t->AddAdditionalField("EC50", "again", "Integer");
    EXPECT_TRUE(db->Put(t, {"C", "EC50", "4"}));
    EXPECT_FALSE(db->Put(t, {"C", "EC50", "4.5"}));  // the new field's type decides
    double d = 0;
    ASSERT_TRUE(t->GetAsDouble(t->AddID(std::vector<std::string>{"C"}), t->FindAdditionalField("EC50"), d));
    EXPECT_EQ(d, 4);
}

TEST_F(Tables, ReadsStayRightWhileDataMoveAround) {
    // Reads between changes that shift where a record's data lie: a datum of
    // an earlier ID added and deleted, one of the same ID added in front.
    auto* t = db->Substances;
    db->Put(t, {"A", "HC50", "1"});
    db->Put(t, {"B", "HC50", "2"});
    db->Put(t, {"C", "HC50", "3"});
    const std::int32_t b = t->AddID(std::vector<std::string>{"B"});
    TVariable* hc50 = t->FindAdditionalField("HC50");
    TVariable* name = t->FindAdditionalField("Name");
    // Gives -999 when the ID has no HC50 datum.
    auto num = [&](std::int32_t id) {
        double d = -999;
        return t->GetAsDouble(id, hc50, d) ? d : -999;
    };
    EXPECT_EQ(num(b), 2);
    db->Put(t, {"A", "Name", "alpha"});
    EXPECT_EQ(num(b), 2);
    db->Put(t, {"B", "Name", "beta"});
    EXPECT_EQ(num(b), 2);
    std::string s;
    EXPECT_TRUE(t->GetAsString(b, name, s, false));
    EXPECT_EQ(s, "beta");
    // Deleting both of A's data shifts every later datum, and B's reads must still find B's own.
    db->Put(t, {"A", "Name", ""});
    db->Put(t, {"A", "HC50", ""});
    EXPECT_EQ(num(b), 2);
    EXPECT_EQ(num(t->AddID(std::vector<std::string>{"C"})), 3);
    t->DeleteID(b);
    // After DeleteID, B's datum is gone while C's is still found.
    EXPECT_EQ(num(b), -999);
    EXPECT_EQ(num(t->AddID(std::vector<std::string>{"C"})), 3);
}

TEST_F(Tables, IdsStartAtOneAndAreReusedAfterTheHighest) {
    auto* t = db->Experiments;
    // Keys get IDs from 1 upward in the order they are registered.
    EXPECT_EQ(t->AddID(std::vector<std::string>{"10"}), 1);
    EXPECT_EQ(t->AddID(std::vector<std::string>{"11"}), 2);
    db->Put(t, {"11", "RefNo", "4"});
    // Deleting ID 2 also removes its RefNo datum. With 1 as the highest ID left, the next new key
    // gets 2 again.
    t->DeleteID(2);
    EXPECT_EQ(t->Records().Count(), 0);
    EXPECT_EQ(t->UniqueRecordOf(2), nullptr);
    EXPECT_EQ(t->AddID(std::vector<std::string>{"12"}), 2);
    // An empty key list is refused.
    EXPECT_THROW(t->GetIndex(std::vector<std::string>{}), EKernoError);
    // The four added unique fields must throw somewhere in this sequence, though the test does not
    // fix which call does.
    EXPECT_THROW(t->AddUniqueField("a", "", "String"); t->AddUniqueField("b", "", "String");
                 t->AddUniqueField("c", "", "String"); t->AddUniqueField("d", "", "String"), EKernoError);
}

TEST_F(Tables, CursorAndRemoveVariable) {
    auto* t = db->Substances;
    for (const char* k : {"A", "B", "C"}) {
        db->Put(t, {k, "HC50", "1"});
        db->Put(t, {k, "Name", k});
    }
    // FindRecord places the cursor and, unlike FindAdditionalField, needs the name's exact case.
    EXPECT_TRUE(t->FindRecord(2, "HC50"));
    EXPECT_EQ(t->CurRec()->Value()->Parent()->Name(), "HC50");
    EXPECT_FALSE(t->FindRecord(2, "hc50"));  // exact name
    int n = 0;
    // Three keys with two data each give six steps.
    for (t->First(); !t->Eof(); t->Next()) ++n;
    EXPECT_EQ(n, 6);
    // Past the end the cursor holds nothing, and Prior steps back to the last record, which
    // belongs to ID 3.
    EXPECT_EQ(t->CurRec(), nullptr);
    t->Prior();
    EXPECT_EQ(t->CurRec()->ID(), 3);

    auto removed = t->RemoveVariable(t->FindAdditionalField("HC50"));
    ASSERT_TRUE(removed);
    // Removing HC50 drops its three data and leaves the three Name records.
    EXPECT_EQ(t->Records().Count(), 3);
    for (auto* r : t->Records()) EXPECT_EQ(r->Value()->Parent()->Name(), "Name");
    EXPECT_EQ(t->FindAdditionalField("HC50"), nullptr);
}

TEST_F(Tables, CategoryViewsReadThroughTheTable) {
    db->Put(rec, {"A", "1", "Hydrology", "lentic"});
    db->Put(rec, {"A", "2", "Hydrology", "lotic"});
    TVariable* hyd = db->GetVariable("Hydrology");
    // The view shows the variable under the single category lentic.
    auto* view = static_cast<TVariable*>(hyd->GetCategoryVariable("lentic"));
    ASSERT_NE(view, nullptr);
    double d = -1;
    std::string s;
    ASSERT_TRUE(rec->GetAsDouble(db->Case("A", "1"), view, d));
    // Case 1 is lentic, so the view reads as 1. Case 2 is lotic, so as text it reads False.
    EXPECT_EQ(d, 1);
    ASSERT_TRUE(rec->GetAsString(db->Case("A", "2"), view, s, false));
    EXPECT_EQ(s, "False");
    TValue* v = nullptr;
    ASSERT_TRUE(rec->GetValue(db->Case("A", "2"), view, v));
    EXPECT_EQ(v->Parent(), hyd);  // switched back after the read
}

// A view is its variable's names, type, table and categories under one
// category, with a group and defaults of its own.
TEST_F(Tables, CategoryViewsTakeTheVariablesNamesTypeAndTable) {
    db->Put(rec, {"A", "1", "Hydrology", "lentic"});
    TVariable* hyd = db->GetVariable("Hydrology");
    hyd->SetFullName("Kind of water");
    hyd->SetVarGroup("Site");
    // Group Site and weight 3 are set on the variable to show that the view keeps its own.
    hyd->Defaults.Weight = 3;
    db->Put(rec, {"A", "2", "Hydrology", "lotic"});
    auto* view = static_cast<TVariable*>(hyd->GetCategoryVariable("lotic"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Name(), hyd->Name());
    EXPECT_EQ(view->NameHash(), hyd->NameHash());
    EXPECT_EQ(view->ValidName(), hyd->ValidName());
    EXPECT_EQ(view->FullName(), "Kind of water");
    EXPECT_EQ(view->ValueType(), hyd->ValueType());
    EXPECT_EQ(view->Table(), hyd->Table());
    EXPECT_EQ(view->IDTable(), hyd->IDTable());
    EXPECT_EQ(view->Categories(), hyd->Categories());
    EXPECT_TRUE(view->IsAssigned());
    EXPECT_EQ(view->CurrentCategory(), "lotic");
    // Group and defaults belong to the view, not the Site and 3 of the variable.
    EXPECT_EQ(view->VarGroup(), "Other");
    EXPECT_EQ(view->Defaults.Weight, 1);
    EXPECT_EQ(view->CalculatedField(), nullptr);
}

// Reading changes nothing, so threads may read one table at once, also
// right after loading, when the category lists and the key index still have
// to put their new entries in order.
TEST_F(Tables, SeveralThreadsReadOneTableAtOnce) {
    constexpr int NCases = 300;
    for (int i = 0; i < NCases; ++i) {
        // Keys repeat, so several cases share a substance, and there are at most 101 CAS keys.
        const std::string cas = "S" + std::to_string((i * 7919) % 101);
        const std::string numrec = std::to_string(i + 1);
        db->Put(rec, {cas, numrec, "Conc", std::to_string(i % 17) + ".5"});
        // Hydrology gets up to 53 categories, h7 among them for the view.
        db->Put(rec, {cas, numrec, "Hydrology", "h" + std::to_string((i * 31) % 53)});
        db->Put(db->Substances, {cas, "HC50", std::to_string(i % 13)});
        db->Put(db->Experiments, {numrec, "RefNo", std::to_string(i % 5)});
    }
    for (int r = 0; r < 5; ++r) db->Put(db->References, {std::to_string(r), "Author", "A" + std::to_string(r)});
    TVariable* hyd = db->GetVariable("Hydrology");
    auto* view = static_cast<TVariable*>(hyd->GetCategoryVariable("h7"));
    ASSERT_NE(view, nullptr);
    const std::vector<const TVariable*> vars = {db->GetVariable("Conc"), hyd, view, db->GetVariable("HC50"),
                                                db->GetVariable("Numrec")};
    const TVariable* author = db->GetVariable("Author");
    // Reads five variables and the author for every case, with 17 digits, so any difference in a
    // number shows up in the text.
    auto readAll = [&] {
        std::vector<std::string> out;
        for (auto* key : rec->UniqueRecIDs()) {
            for (const TVariable* v : vars) {
                double d = -1;
                out.push_back(rec->GetAsDouble(key->ID(), v, d) ? FormatGeneral(17, d) : "-");
            }
            std::string s = "-";
            rec->GetAsString(key->ID(), author, s, false);
            out.push_back(s);
        }
        return out;
    };
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    // The four threads read before the single-threaded read below, so they are the first readers
    // after loading.
    for (auto& s : seen) threads.emplace_back([&s, &readAll] { s = readAll(); });
    for (auto& t : threads) t.join();
    const auto alone = readAll();
    // Six texts per case: five variables and the author.
    ASSERT_EQ(alone.size(), static_cast<size_t>(NCases) * 6);
    for (const auto& s : seen) EXPECT_EQ(s, alone);
}

TEST_F(Tables, FiltersBindByIdentifierAndHideRecords) {
    db->Put(rec, {"A", "1", "Conc", "3.5"});
    db->Put(rec, {"A", "2", "Conc", "2"});
    db->Put(rec, {"A", "3", "Hydrology", "Lentic"});
    db->Put(db->Substances, {"A", "HC50", "10"});
    db->SetDataChanged(true);

    // The lower-case name binds to Conc.
    rec->SetFilter("conc>3");
    ASSERT_TRUE(rec->TableFilter()->Bound());
    rec->SetFiltered(true);
    EXPECT_FALSE(rec->IsFiltered(db->Case("A", "1")));
    EXPECT_TRUE(rec->IsFiltered(db->Case("A", "2")));
    EXPECT_TRUE(rec->IsFiltered(db->Case("A", "3")));  // no value: hidden
    EXPECT_EQ(Num(db->Case("A", "2"), "Conc"), -999);  // hidden records give nothing
    EXPECT_TRUE(rec->Filtered());

    rec->SetFilter("Hydrology='lentic'");  // texts are compared lower-cased
    EXPECT_FALSE(rec->IsFiltered(db->Case("A", "3")));
    rec->SetFilter("HC50>5");  // a variable of a linked table
    // Substance A has HC50 10, so case 2 passes although its Conc is only 2.
    EXPECT_FALSE(rec->IsFiltered(db->Case("A", "2")));

    rec->SetFilter("Nothere>1");  // unknown identifier: nothing bound, nothing passes
    EXPECT_FALSE(rec->TableFilter()->Bound());
    // An unbound filter hides every record, case 1 included.
    EXPECT_TRUE(rec->IsFiltered(db->Case("A", "1")));
    rec->SetFilter("(");  // refused by the parser: kept, with the reason
    EXPECT_EQ(rec->Filter(), "(");
    EXPECT_EQ(rec->TableFilter()->ParseError(), "Syntax error");

    // The filter reads limit through its address, so changing limit later changes the result with
    // the same expression: 3.5 > 3 passes, 3.5 > 4 does not.
    double limit = 3;
    rec->SetFilter("");
    auto f = std::make_unique<TTableFilter>("", rec);
    f->DefineVariable("limit", &limit);
    f->SetExpression("Conc>limit");
    rec->SetTableFilter(std::move(f));
    EXPECT_FALSE(rec->IsFiltered(db->Case("A", "1")));
    limit = 4;
    EXPECT_TRUE(rec->IsFiltered(db->Case("A", "1")));
}

TEST_F(Tables, ProtectedStringsNeverMatchAFilterConstant) {
    TAbstrVariable tmp("t", "", "String");
    // Encrypts lentic through a scratch String variable, giving the stored form of a protected
    // text.
    std::string form = tmp.CreateValue("lentic")->AsEncrypted();
    db->Put(rec, {"A", "1", "Hydrology", form});
    EXPECT_TRUE(db->HasProtected());
    db->SetDataChanged(true);
    rec->SetFilter("Hydrology='lentic'");
    rec->SetFiltered(true);
    // The filter does not match a protected text, so the record is hidden although its plain text
    // is lentic.
    EXPECT_TRUE(rec->IsFiltered(db->Case("A", "1")));
    rec->SetFiltered(false);
    EXPECT_EQ(Text(db->Case("A", "1"), "Hydrology"), "lentic");
    EXPECT_EQ(Text(db->Case("A", "1"), "Hydrology", true).substr(0, 1), "#");
}

TEST_F(Tables, CalculatedFieldsFollowTheirInputs) {
    rec->AddAdditionalField("Conc µg/l", "", "Float");
    // Expressions name the field Conc µg/l as Conc_ug_l.
    rec->AddAdditionalField("Double", "", "Calculated", nullptr, "Conc_ug_l*2");
    rec->AddAdditionalField("TU", "", "Calculated", nullptr, "Conc_ug_l*1234567");
    rec->AddAdditionalField("Class", "", "Calculated string", nullptr, "Conc_ug_l+1");
    db->Put(rec, {"A", "1", "Conc µg/l", "3.5"});
    db->Put(rec, {"A", "2", "Conc µg/l", "1"});
    db->Put(rec, {"A", "3", "Hydrology", "lotic"});
    db->SetDataChanged(true);

    EXPECT_EQ(Num(db->Case("A", "1"), "Double"), 7);
    // 1 * 1234567 kept to five significant digits gives 1234600.
    EXPECT_EQ(Num(db->Case("A", "2"), "TU"), 1234600);  // stored with 5 digits
    // A calculated string field keeps the text of 3.5 + 1.
    EXPECT_EQ(Text(db->Case("A", "1"), "Class"), "4.5");
    EXPECT_EQ(Num(db->Case("A", "3"), "Double"), -999);  // input missing: no value

    // A filter does not change which records get calculated values.
    rec->SetFilter("Conc_ug_l>2");
    // Values are recalculated with the filter on. It is switched off before reading, since hidden
    // records give no value.
    rec->SetFiltered(true);
    db->Put(rec, {"A", "2", "Conc µg/l", "5"});
    db->SetDataChanged(true);
    rec->SetFiltered(false);
    EXPECT_EQ(Num(db->Case("A", "2"), "Double"), 10);

    // A protected input makes the result protected.
    TAbstrVariable tmp("t", "", "Float");
    // Input 4 in protected form must give 8, protected as well.
    db->Put(rec, {"A", "1", "Conc µg/l", tmp.CreateValue("4")->AsEncrypted()});
    db->SetDataChanged(true);
    TValue* v = nullptr;
    ASSERT_TRUE(rec->GetValue(db->Case("A", "1"), db->GetVariable("Double"), v));
    EXPECT_TRUE(v->IsProtected());
    EXPECT_EQ(v->AsStringNoProt(), "8");

    // Dropping an input leaves the field unbound: no values, and no stale pointer.
    db->DeleteVariable(db->GetVariable("Conc µg/l"));
    EXPECT_EQ(Num(db->Case("A", "2"), "Double"), -999);
    EXPECT_EQ(db->GetVariable("Double")->Expression(), "Conc_ug_l*2");
}

// Repeated results are stored from a memory of what their text became; each
// datum must still be what writing the text into a new value gives, a
// refused text included, with only its own inputs' protection.
TEST_F(Tables, RepeatedCalculatedResultsAreStoredAsTheirTextReads) {
    rec->AddAdditionalField("Conc", "", "Float");
    rec->AddAdditionalField("Half", "", "Calculated", nullptr, "Conc*0.5");
    rec->AddAdditionalField("HalfInt", "", "Integer", nullptr, "Conc*0.5");  // "0.5" is refused: a new value's 0
    rec->AddAdditionalField("Flag", "", "Boolean", nullptr, "Conc*0.5");     // "2" is refused: a new value's False
    rec->AddAdditionalField("Class", "", "Calculated string", nullptr, "Conc+1");
    const std::string concs[] = {"1", "2", "4"};
    // Conc cycles through 1, 2 and 4 over twelve cases, so each result text comes up four times.
    for (int i = 0; i < 12; ++i) db->Put(rec, {"Z", std::to_string(i + 1), "Conc", concs[i % 3]});
    TAbstrVariable tmp("t", "", "Float");
    // Only case 2 gets a protected input. Its Half text 1 equals that of cases 5, 8 and 11, which
    // must stay unprotected.
    db->Put(rec, {"Z", "2", "Conc", tmp.CreateValue("2")->AsEncrypted()});
    db->SetDataChanged(true);

    struct Expected {
        const char* half;
        const char* halfInt;
        const char* flag;
        const char* cls;
    };
    // For Conc 1, 2 and 4: Half gives 0.5, 1, 2; HalfInt gives 0, 1, 2, with 0.5 refused; Flag
    // gives False, True, False; Class gives 2, 3, 5.
    const Expected expected[] = {{"0.5", "0", "False", "2"}, {"1", "1", "True", "3"}, {"2", "2", "False", "5"}};
    for (int i = 0; i < 12; ++i) {
        const std::int32_t id = db->Case("Z", std::to_string(i + 1));
        const Expected& e = expected[i % 3];
        EXPECT_EQ(Text(id, "Half"), e.half) << i;
        EXPECT_EQ(Text(id, "HalfInt"), e.halfInt) << i;
        EXPECT_EQ(Text(id, "Flag"), e.flag) << i;
        EXPECT_EQ(Text(id, "Class"), e.cls) << i;
        TValue* v = nullptr;
        ASSERT_TRUE(rec->GetValue(id, db->GetVariable("Half"), v));
        EXPECT_EQ(v->IsProtected(), i == 1) << i;
    }
    // The calculated texts must also be registered as categories of Class.
    for (const char* c : {"2", "3", "5"}) EXPECT_GE(db->GetVariable("Class")->CategoryOf(c), 0) << c;
}

TEST(TablesWithoutParser, ExpressionsNeedAFactory) {
    struct Bare : TKerno {
        // A database that creates no tables and has no expression factory.
        void CreateTables() override {}
    };
    auto db = MakeDatabase<Bare>();
    // Setting a filter needs a parser, so here it throws.
    EXPECT_THROW(db->Records()->SetFilter("x>1"), EKernoError);
    try {
        db->CreateParser();
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "Expressions are not available");
    }
}

TEST_F(Tables, KeyIndexKeepsKeyTextOrderWithoutRegardToCase) {
    for (const char* cas : {"ABCDEFGH-2", "abcdefgh-1", "Abcdefgh-10", "b", "ABC", "abcdefgh"})
        db->Put(db->Substances, {cas, "HC50", "1"});
    std::vector<std::string> order;
    for (auto* u : db->Substances->UniqueRecords()) order.push_back(u->ValueString());
    // Case is ignored and the order is by text, so -10 comes before -2 and ABC before abcdefgh.
    EXPECT_EQ(order, (std::vector<std::string>{"|ABC", "|abcdefgh", "|abcdefgh-1", "|Abcdefgh-10", "|ABCDEFGH-2",
                                               "|b"}));
}

TEST_F(Tables, CalculatedRecordsOfOneIDComeInReverseOrderOfCalculation) {
    rec->AddAdditionalField("Conc", "", "Float");
    rec->AddAdditionalField("Double", "", "Calculated", nullptr, "Conc*2");
    rec->AddAdditionalField("Quad", "", "Calculated", nullptr, "Double*2");  // reads a value of the same fill
    rec->AddAdditionalField("Class", "", "Calculated string", nullptr, "Conc+1");
    db->Put(rec, {"A", "1", "Conc", "3.5"});
    db->SetDataChanged(true);
    const std::int32_t id = db->Case("A", "1");
    // 3.5 * 2 * 2 = 14, since Quad reads the Double computed in the same pass.
    EXPECT_EQ(Num(id, "Quad"), 14);
    std::vector<std::string> names;
    // Walks the cursor from the ID's first record until the ID changes.
    for (rec->Find(id); rec->CurRec() && rec->CurRec()->ID() == id; rec->Next())
        names.push_back(rec->CurRec()->Value()->Parent()->Name());
    // The variables are calculated in name order, and each new record goes
    // before the ones its ID holds.
    EXPECT_EQ(names, (std::vector<std::string>{"Quad", "Double", "Class", "Conc"}));
}

// A value path works out once where GetValue looks; it must find the very
// datum GetValue finds, whichever way the variable is reached.
TEST_F(Tables, ValuePathsFindWhatGetValueFinds) {
    db->Put(rec, {"A", "1", "Conc", "3.5"});
    db->Put(rec, {"A", "2", "Hydrology", "lentic"});
    db->Put(rec, {"B", "1", "Hydrology", "lotic"});
    db->Put(rec, {"C", "3", "Conc", "1"});
    db->Put(db->Substances, {"A", "HC50", "12"});
    db->Put(db->Substances, {"B", "Name", "beta"});
    db->Put(db->Experiments, {"1", "RefNo", "5"});
    db->Put(db->Experiments, {"2", "RefNo", "6"});  // a reference without a record
    db->Put(db->References, {"5", "Author", "Brock"});
    rec->AddAdditionalField("Name", "", "String");  // a namesake goes first
    db->Put(rec, {"B", "1", "Name", "own"});
    db->Substances->SetFilter("HC50>20");  // a linked table's filter counts
    db->Substances->SetFiltered(true);

    auto* lotic = static_cast<TVariable*>(db->GetVariable("Hydrology")->GetCategoryVariable("lotic"));
    // Unique and ID fields of all tables and a category view, then every variable of the database.
    std::vector<const TVariable*> vars{db->Substances->UniqueFields().At(0), db->Experiments->UniqueFields().At(0),
                                       rec->UniqueFields().At(0), rec->ID(), lotic};
    for (auto* v : db->AllVariables()) vars.push_back(v);
    int found = 0;
    for (TKernoTable* t : {rec, db->Experiments, db->Substances})
        for (const TVariable* v : vars) {
            const TValuePath path(*t, *v);
            // IDs from 0 to one past the last include IDs that have no record.
            for (std::int32_t id = 0; id <= t->UniqueRecords().Count() + 1; ++id) {
                TValue* direct = nullptr;
                TValue* searched = nullptr;
                const bool ok = path.Get(id, direct);
                // Both ways must agree on success and on the very TValue found.
                EXPECT_EQ(ok, t->GetValue(id, v, searched)) << t->TableName() << " " << v->Name() << " " << id;
                EXPECT_EQ(direct, searched) << t->TableName() << " " << v->Name() << " " << id;
                double x = -1, y = -1;
                EXPECT_EQ(path.GetAsDouble(id, x), t->GetAsDouble(id, v, y));
                // Missing results may be NaN on both sides, which == alone would not match.
                EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << v->Name() << " " << id;
                found += ok;
            }
        }
    // Guards against both ways failing everywhere and so agreeing trivially.
    EXPECT_GT(found, 20);

    // Calculated fields read through links and references, texts included.
    db->Substances->SetFiltered(false);
    // The Substances filter set above would hide A, which is why it is switched off before these
    // checks.
    rec->AddAdditionalField("HC50x2", "", "Calculated", nullptr, "HC50*2");
    rec->AddAdditionalField("ByBrock", "", "Calculated", nullptr, "Author='brock'");
    rec->AddAdditionalField("ByBrock2", "", "Calculated", nullptr, "ByBrock*2");
    db->SetDataChanged(true);
    // Substance A has HC50 12, giving 24, while substance B has none.
    EXPECT_EQ(Num(db->Case("A", "1"), "HC50x2"), 24);
    EXPECT_EQ(Num(db->Case("B", "1"), "HC50x2"), -999);
    // Case B1 uses experiment 1, whose RefNo 5 leads to Brock. Compared lower-cased, that matches
    // brock.
    EXPECT_EQ(Num(db->Case("B", "1"), "ByBrock"), 1);
    EXPECT_EQ(Num(db->Case("A", "2"), "ByBrock"), 0);  // no author: an empty text
    // ByBrock2 reads ByBrock: 1 * 2.
    EXPECT_EQ(Num(db->Case("B", "1"), "ByBrock2"), 2);
}

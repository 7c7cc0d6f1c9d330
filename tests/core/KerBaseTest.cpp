/*
 * Tests the database object through a test subclass. Covered are the process-wide pointer, the
 * variable lists built from the tables' fields, and the data-changed counter with what it
 * triggers. Also covered are min and max over linked values, clearing, saving with an overwrite
 * question, the settings-file line, manager login, protection and variable type changes. Each test
 * gets a fresh database from the fixture, and dialogs go through a headless UI whose scripted
 * answers and message log the tests read. Put adds a value given the key parts, the variable name
 * and the text.
 */
#include "core/KerBase.h"
#include "core/KerFile.h"
#include "core/KerValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestDatabase.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::test;

namespace {
class Database : public ::testing::Test {
protected:
    // ui is declared before db, so it is built first and destroyed last and outlives the database.
    TScopedHeadless ui;
    std::unique_ptr<TTestDatabase> db = MakeDatabase<TTestDatabase>();

    // Collects variable names in the list's own order, for comparison with a literal vector.
    std::vector<std::string> Names(const TNoOwnerCollection<TVariable>& list) {
        std::vector<std::string> out;
        for (auto* v : list) out.push_back(v->Name());
        return out;
    }
};
}  // namespace

TEST_F(Database, IsTheProcessWideDatabase) {
    EXPECT_EQ(KernoDatabase(), db.get());
    EXPECT_FALSE(db->DataChanged());
    EXPECT_FALSE(db->IsManager());
    EXPECT_FALSE(db->HasProtected());
    EXPECT_THROW(db->Build(), EKernoError);
    // Destroying the database clears the process-wide pointer.
    db.reset();
    EXPECT_EQ(KernoDatabase(), nullptr);
}

TEST_F(Database, VariableListsSkipLinksAndKeepTheFirstOfAName) {
    // Substances already has HC50. Lookups ignore case and the first table's variable wins, so
    // this one is never listed.
    db->Experiments->AddAdditionalField("hc50", "", "Float");     // same name, later table
    // Passing a table makes the field a link, and links are left out of the variable lists.
    db->Experiments->AddAdditionalField("Ref", "", "Integer", db->References);  // a reference field
    db->FillAllVariables();
    EXPECT_EQ(db->GetVariable("HC50")->Table(), db->Substances);
    EXPECT_EQ(db->GetVariable("hC50"), db->GetVariable("HC50"));
    EXPECT_EQ(db->GetVariable("ID1"), nullptr);
    EXPECT_EQ(db->GetVariable("Ref"), nullptr);
    // The references' key RefNo loses to the experiments' data field RefNo.
    EXPECT_EQ(db->GetVariable("RefNo")->Table(), db->Experiments);
    EXPECT_EQ(db->AllVariables().Count(), 8);
    EXPECT_EQ(Names(db->OrderedVariables()),
              (std::vector<std::string>{"CAS", "Numrec", "HC50", "Name", "RefNo", "Author", "Conc", "Hydrology"}));
}

TEST_F(Database, DataChangedCountsRebuildsAndMarksTheModel) {
    int resets = db->Resets;
    db->SelectionMarks.clear();
    // Each call with true increments the counter, appends a true selection mark and resets the
    // model once; false sets the counter back to 0.
    db->SetDataChanged(true);
    db->SetDataChanged(true);
    EXPECT_EQ(db->DataChangeCount(), 2);
    EXPECT_TRUE(db->DataChanged());
    EXPECT_EQ(db->SelectionMarks, (std::vector<bool>{true, true}));
    EXPECT_EQ(db->Resets, resets + 2);
    db->SetDataChanged(false);
    EXPECT_EQ(db->DataChangeCount(), 0);

    db->Records()->AddAdditionalField("New", "", "Float");
    EXPECT_EQ(db->GetVariable("New"), nullptr);  // until the lists are rebuilt
    // Setting true rebuilds the variable lists, and that is when New becomes visible.
    db->SetDataChanged(true);
    EXPECT_NE(db->GetVariable("New"), nullptr);
}

TEST_F(Database, GetMinMaxCountsLinkedValuesPerCase) {
    double mn = 0, mx = 0;
    // With no values the result is the inverted pair 1e300 and -1e300, so any first value replaces
    // both.
    db->GetMinMax(db->GetVariable("HC50"), mn, mx);
    EXPECT_EQ(mn, 1e300);
    EXPECT_EQ(mx, -1e300);

    db->Put(db->Records(), {"A", "1", "Conc", "3"});
    db->Put(db->Records(), {"B", "1", "Conc", "-2"});
    db->Put(db->Records(), {"C", "2", "Conc", "nan"});
    db->Put(db->Substances, {"A", "HC50", "10"});
    db->Put(db->Substances, {"B", "HC50", "20"});
    db->Put(db->Substances, {"Z", "HC50", "99"});  // no case links to it
    // The nan value does not widen the range, which stays -2 to 3.
    db->GetMinMax(db->GetVariable("Conc"), mn, mx);
    EXPECT_EQ(mn, -2);
    EXPECT_EQ(mx, 3);
    // Substance values count only through cases that link to them: A and B give 10 and 20, while
    // Z's 99 is ignored.
    db->GetMinMax(db->GetVariable("HC50"), mn, mx);
    EXPECT_EQ(mn, 10);
    EXPECT_EQ(mx, 20);
}

TEST_F(Database, ClearTablesKeepsVariablesClearAllDropsThem) {
    db->Put(db->Records(), {"A", "1", "Conc", "3"});
    db->SetStrucFileName("some.dat");
    // ClearTables empties the records but keeps the variables and marks the data changed.
    db->ClearTables();
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), 0);
    EXPECT_EQ(db->Substances->UniqueRecords().Count(), 0);
    EXPECT_NE(db->GetVariable("Conc"), nullptr);
    EXPECT_TRUE(db->DataChanged());

    db->Put(db->Records(), {"A", "1", "Hydrology", "lotic"});
    db->Records()->SetFilter("Conc>1");
    // ClearAll also drops added variables, categories, the file name and the filter's binding, and
    // resets the changed flag.
    db->ClearAll();
    EXPECT_EQ(db->GetVariable("Conc"), nullptr);
    EXPECT_NE(db->GetVariable("CAS"), nullptr);
    EXPECT_EQ(db->GetVariable("CAS")->Categories()->Count(), 0);
    EXPECT_FALSE(db->DataChanged());
    EXPECT_EQ(db->StrucFileName(), "");
    EXPECT_FALSE(db->SelectionMarks.back());
    // The filter lost its variable and no longer refers to it.
    EXPECT_FALSE(db->Records()->TableFilter()->Bound());
}

TEST_F(Database, SaveDataAsksBeforeOverwriting) {
    auto path = std::filesystem::temp_directory_path() / "kerno_core_save_test.dat";
    { std::ofstream(path) << "old"; }
    db->SetDataChanged(true);
    // The scripted No makes SaveData return false after one overwrite question.
    ui->ScriptedAnswers = {TDialogAnswer::No};
    EXPECT_FALSE(db->SaveData(path.string(), false));
    ASSERT_EQ(ui->Log.size(), 1u);
    EXPECT_EQ(ui->Log[0], "question: Confirm: OK to overwrite \"" + path.string() + "\"?");
    // A value that cannot be written stops the save: the data stay unsaved
    // and the old file is untouched.
    db->Put(db->Substances, {"50-00-0", "Name", "both ' and \""});
    // No question is logged by this call, so the log stays at one entry, and the throw leaves the
    // old file in place.
    EXPECT_THROW(db->SaveData(path.string(), true), EKernoError);
    EXPECT_TRUE(db->DataChanged());
    EXPECT_EQ(ui->Log.size(), 1u);
    EXPECT_EQ(ReadTextFile(path.string()), "old");
    std::filesystem::remove(path);
}

TEST_F(Database, SettingsFileLineAndReload) {
    auto path = std::filesystem::temp_directory_path() / "kerno_core_settings_test.dat";
    { std::ofstream(path) << "x"; }
    db->SetStrucFileName(path.string());
    db->SetStrucFileType(1);
    std::ostringstream out;
    // The line is the key file, a comma, the file type, a tab and the path, ended by CR LF.
    db->WriteDataFileRef(out);
    EXPECT_EQ(out.str(), "file,1\t" + path.string() + "\r\n");

    db->Put(db->Records(), {"A", "1", "Conc", "3"});
    // The path of the file already loaded leaves the data in place, and so does a path to a
    // missing file.
    db->ReadSettingsKey("file", "1\t" + path.string());  // already loaded: kept
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), 1);
    db->ReadSettingsKey("file", "1\t/nonexistent/file.dat");  // missing file: kept
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), 1);
    // ReadData of a missing file throws nothing and changes nothing.
    db->ReadData("/nonexistent/file.dat", 1);  // nothing happens
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), 1);
    std::filesystem::remove(path);

    std::vector<std::string> names;
    db->FillTransform(names);
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "No transformation");
    EXPECT_EQ(names.back(), "Angular");
}

TEST_F(Database, ManagerLogin) {
    // The test database's built-in password logs in and says so in a message.
    EXPECT_TRUE(db->ManagerLogin(std::string("morve4")));
    EXPECT_TRUE(db->IsManager());
    EXPECT_EQ(ui->Log.back(), "message: Ok, you are the manager");

    auto other = MakeDatabase<TTestDatabase>();
    other->SetManagerPassword("Secret");
    // Each step holds an input, whether the login should succeed and the last message expected; a
    // nullopt input stands for a cancelled prompt.
    struct Step {
        std::optional<std::string> input;
        bool ok;
        const char* message;
    } steps[] = {
        {std::nullopt, false, "message: wrong password"},  // cancel counts
        {std::string("guess"), false, "message: wrong password"},
        {std::string("nope"), false, "message: wrong password, restart to try again"},
        {std::string("SECRET"), false, "message: wrong password, restart to try again"},
    };
    // The third failed try, with the cancel counted, ends the tries. From then on even SECRET
    // fails with the restart message, and CanTryManagerLogin is false.
    for (const auto& s : steps) {
        EXPECT_EQ(other->ManagerLogin(s.input), s.ok);
        EXPECT_EQ(ui->Log.back(), s.message);
    }
    EXPECT_FALSE(other->CanTryManagerLogin());
    EXPECT_FALSE(other->IsManager());
}

TEST_F(Database, ProtectingATableFlagsEveryValue) {
    db->Put(db->Records(), {"A", "1", "Conc", "3"});
    db->Put(db->Records(), {"A", "2", "Conc", "4"});
    db->SetDataChanged(false);
    // Protecting flags every value of the table but does not count as a data change.
    db->Records()->ProtectRecords(true);
    for (auto* r : db->Records()->Records()) EXPECT_TRUE(r->Value()->IsProtected());
    EXPECT_FALSE(db->DataChanged());
    db->Records()->ProtectRecords(false);
    EXPECT_FALSE(db->Records()->Records().At(0)->Value()->IsProtected());
}

// A type change keeps what the new type holds exactly, rounds only numbers
// that need it, and tells both counts before anything changes.
TEST_F(Database, TypeChangeCountsAndConvertsExactly) {
    struct Case {
        const char* name;
        const char* value;
        // asInteger is the text expected after the change.
        const char* asInteger;  // null: dropped
        bool rounded;
    } cases[] = {
        {"whole", "1", "1", false},
        {"whole with a point", "1.0", "1", false},
        {"negative", "-3", "-3", false},
        {"fraction", "2.5", "2", true},
        {"small fraction", "7.25", "7", true},
    };
    int i = 0;
    // Each case is its own record 1, 2, … under the same substance, so values can be read back by
    // case number.
    for (const auto& c : cases) db->Put(db->Records(), {"50-00-0", std::to_string(++i), "Conc", c.value});
    // This Hydrology value sits on another record with no Conc, so it does not enter Conc's
    // counts.
    db->Put(db->Records(), {"50-00-0", "99", "Hydrology", "lotic"});
    TVariable* conc = db->GetVariable("Conc");
    // 1, 1.0 and -3 convert exactly (Kept 3), while 2.5 and 7.25 lose their fractions (Rounded 2,
    // giving 2 and 7); nothing is dropped.
    const TTypeChangeCount count = CountTypeChange(*conc, vt_integer);
    EXPECT_EQ(count.Kept, 3);
    EXPECT_EQ(count.Rounded, 2);
    EXPECT_EQ(count.Dropped, 0);
    // lotic has no Float form, so a change of Hydrology to Float would drop its one value.
    EXPECT_EQ(CountTypeChange(*db->GetVariable("Hydrology"), vt_float).Dropped, 1);
    ASSERT_TRUE(ChangeVariableType(*db, *conc, vt_integer));
    i = 0;
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(db->Records()->GetAsString(db->Case("50-00-0", std::to_string(++i)), conc, text, false)) << c.name;
        EXPECT_EQ(text, c.asInteger) << c.name;
    }
}

// Undo of data commands: the data, their file name, the case selection and
// the changed mark come back; a failed undo leaves the data as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "TestDatabase.h"
#include "core/KerUndo.h"
#include "platform/Platform.h"

using namespace kerno;
using kerno::test::TTestDatabase;

namespace {

// Gives the test database a header line to write, so the data can be written out; the tables and
// fields all come from TTestDatabase.
class TUndoBase : public TTestDatabase {
public:
    void WriteFileHeader(std::ostream& F) override { F << "#001 test data\r\n"; }
};

// Looks up a record by its full ID and gives the named variable's value as exact text. It returns
// a marker text instead of failing, so a missing record or value shows up in the failure message
// rather than as a crash.
std::string Text(TKerno& db, TKernoTable* t, std::vector<std::string> fullID, const std::string& var) {
    std::int32_t id = 0;
    if (!t->FindFullID(fullID, id)) return "<no record>";
    TValue* value = nullptr;
    if (!t->GetValue(id, db.GetVariable(var), value) || !value) return "<no value>";
    return value->AsExactString();
}

// Each Push keeps a copy of the data as they are before the command runs. So the first Undo brings
// back HC50 7, the state after Global Edit, and the second brings back the long decimal from
// before it. The changed mark is false when the first copy is taken, yet it must be true after the
// undo.
TEST(DataUndo, StepsBackThroughTheCommandsNewestFirst) {
    TScopedHeadless ui;
    auto db = MakeDatabase<TUndoBase>();
    db->Put(db->Substances, {"50-00-0", "HC50", "0.061696206518683294"});
    db->Put(db->Substances, {"50-00-0", "Name", "O'Brien"});
    db->SetStrucFileName("/data/lakes.dat");
    db->SetDataChanged(false);
    TDataUndo undo(2);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_EQ(undo.NextText(), "Undo");

    undo.Push(*db, "Global Edit");
    db->Put(db->Substances, {"50-00-0", "HC50", "7"});
    db->SetDataChanged(true);
    EXPECT_EQ(db->StrucFileName(), "/data/lakes.dat") << "keeping a copy does not rename the data";
    // Read after the edit, so the check below shows that the undo raised the change counter past
    // this value.
    const int seen = db->DataChangeCount();
    undo.Push(*db, "Clear Tables");
    db->ClearTables();
    EXPECT_EQ(undo.NextText(), "Undo Clear Tables");

    undo.Undo(*db);
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "HC50"), "7");
    EXPECT_GT(db->DataChangeCount(), seen) << "every window sees new data";
    EXPECT_EQ(undo.NextText(), "Undo Global Edit");
    undo.Undo(*db);
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "HC50"), "0.061696206518683294") << "every digit comes back";
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "Name"), "O'Brien");
    EXPECT_TRUE(db->DataChanged()) << "they may differ from their file";
    EXPECT_EQ(db->StrucFileName(), "/data/lakes.dat");
    EXPECT_FALSE(undo.CanUndo());
}

// Push runs before each Put, so the three copies hold HC50 empty, 1 and 2. A depth of 2 keeps only
// the last two copies, so two undos end at HC50 1 and a third step is not possible.
TEST(DataUndo, KeepsAtMostItsDepthAndForgetsOnDemand) {
    TScopedHeadless ui;
    auto db = MakeDatabase<TUndoBase>();
    TDataUndo undo(2);
    for (const char* v : {"1", "2", "3"}) {
        undo.Push(*db, std::string("set ") + v);
        db->Put(db->Substances, {"50-00-0", "HC50", v});
    }
    undo.Undo(*db);
    undo.Undo(*db);
    EXPECT_EQ(Text(*db, db->Substances, {"50-00-0"}, "HC50"), "1");
    EXPECT_FALSE(undo.CanUndo()) << "the oldest step went";
    // DropLast discards the step just pushed and Clear discards all steps; neither one touches the
    // data.
    undo.Push(*db, "nothing");
    undo.DropLast();
    EXPECT_FALSE(undo.CanUndo());
    undo.Push(*db, "cleared");
    undo.Clear();
    EXPECT_FALSE(undo.CanUndo());
}

// The filter text and its on-state are kept with the copy. The count of 2 shows that the record
// with Conc 2, which the filter Conc > 3 hides, comes back as well.
TEST(DataUndo, KeepsTheCaseSelection) {
    TScopedHeadless ui;
    auto db = MakeDatabase<TUndoBase>();
    db->Put(db->Records(), {"1", "1", "Conc", "2"});
    db->Put(db->Records(), {"1", "2", "Conc", "5"});
    db->Records()->SetFilter("Conc > 3");
    db->Records()->SetFiltered(true);
    TDataUndo undo;
    undo.Push(*db, "Clear Tables");
    db->ClearTables();
    undo.Undo(*db);
    EXPECT_EQ(db->Records()->UniqueRecIDs().Count(), 2) << "the cases Select Cases hid come back too";
    EXPECT_EQ(db->Records()->Filter(), "Conc > 3");
    EXPECT_TRUE(db->Records()->Filtered());
}

}  // namespace

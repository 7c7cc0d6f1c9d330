/*
 * Drives the Tables window over a lake form started from the TabLakes tab file with three lakes.
 * It covers the combined tab's case-key grid and value grid, and the records tab with its count,
 * filter, sort and find. It also covers value protection in normal and manager mode, record
 * editing through the Edit Table dialog with undo, and when the combined tab is refilled. Each
 * slot starts with a fresh headless UI answering No and a new form, and opens the window through
 * OpenTablesWindow. Rows are located by lake name rather than by position.
 */
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>

#include "GuiTestTools.h"
#include "LakeForm.h"
#include "app/CasBasFr.h"
#include "app/EditCaseDlg.h"
#include "app/FilterDlg.h"
#include "app/FrTable.h"
#include "app/TabChild.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {

// Reads headers from the model, not from the view's header widget.
QStringList Headers(QTableView* grid) {
    QStringList list;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        list << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return list;
}

// An index outside the model gives an empty string.
QString Cell(QTableView* grid, int row, int column) { return grid->model()->index(row, column).data().toString(); }

// The lakes in their rows of the combined tab, by name.
int RowOf(TCaseBaseFrame* f, const QString& lake) {
    // Column 1 of the ID model holds LAKE; column 0 holds the case number.
    for (int r = 0; r < f->IDModel->rowCount(); ++r)
        if (f->IDModel->Text(r, 1) == lake) return r;
    return -1;
}

}  // namespace

class TablesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<TScopedHeadless> ui;
    std::unique_ptr<TLakeForm> form;

    TTablesChild* OpenTables() { return OpenTablesWindow(*form); }

private slots:
    void init() {
        ui = std::make_unique<TScopedHeadless>();
        (*ui)->DefaultAnswer = TDialogAnswer::No;
        form = std::make_unique<TLakeForm>();
        QVERIFY(StartWithTabFile(*form, dir.filePath("tab.txt"), TabLakes, true));
    }
    void cleanup() {
        form.reset();
        ui.reset();
    }

    void combinedTabShowsEveryCase() {
        TTablesChild* tables = OpenTables();
        QVERIFY(tables);
        QCOMPARE(tables->windowTitle(), QString("Tables"));
        TCaseBaseFrame* f = tables->Frame;
        // Combined is the last tab, and it is the one shown when the window opens.
        QCOMPARE(f->PageControl1->tabText(f->PageControl1->count() - 1), QString("Combined"));
        QCOMPARE(f->PageControl1->currentWidget(), static_cast<QWidget*>(f->Splitter1));
        // The ID grid holds the case number and the key variables, the value grid the rest.
        QCOMPARE(Headers(f->IDGrid), QStringList({"Case No.", "LAKE", "NUMBER"}));
        QCOMPARE(Headers(f->AllStringGrid), QStringList({"DEPTH", "PH"}));
        QCOMPARE(f->IDModel->rowCount(), 3);
        const int row = RowOf(f, "Loosdrecht");
        QVERIFY(row >= 0);
        QCOMPARE(Cell(f->IDGrid, row, 2), QString("7"));
        QCOMPARE(Cell(f->AllStringGrid, row, 1), QString("6.8"));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        testing_gui::SaveScreenshot(form.get(), "tables_window");

        // Copy: the two grids side by side, the header first.
        f->CopyStringGrid1Click();
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        // The copy joins both grids: header line first, then each case's number, keys and values.
        QCOMPARE(lines[0], QString("Case No.\tLAKE\tNUMBER\tDEPTH\tPH"));
        // The case number is read from the grid, as the test does not fix it.
        QVERIFY(lines.contains(Cell(f->IDGrid, row, 0) + "\tLoosdrecht\t7\t2.1\t6.8"));

        // A range of cells copies as it is.
        f->AllStringGrid->selectionModel()->select(
            QItemSelection(f->AllModel->index(0, 0), f->AllModel->index(1, 1)), QItemSelectionModel::Select);
        // Two selected rows give two lines, each ending in a newline; two columns give one tab per
        // line.
        QCOMPARE(GridText(f->AllStringGrid).count('\n'), 2);
        QCOMPARE(GridText(f->AllStringGrid).split('\n')[0].count('\t'), 1);

        // The record table has a tab of its own.
        f->PageControl1->setCurrentIndex(0);
        TTableFrame* records = f->FramesList[0];
        QCOMPARE(f->PageControl1->tabText(0), QString("Records"));
        // mid(1) skips the first column's header, which the test does not fix.
        QCOMPARE(Headers(records->TableGrid).mid(1), QStringList({"LAKE", "NUMBER", "DEPTH", "PH"}));
        QCOMPARE(records->Model->rowCount(), 3);
    }

    void aTableShowsItsCountHidesCasesOutsideTheSelectionSortsAndFinds() {
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        f->PageControl1->setCurrentIndex(0);
        TTableFrame* records = f->FramesList[0];
        QCOMPARE(records->CountLabel->text(), QString("3 cases"));
        auto lakes = [records] {
            QStringList names;
            for (int r = 0; r < records->Model->rowCount(); ++r) names << records->Model->Text(r, 1);
            return names;
        };
        // Select Cases hides the cases outside it and says how many are shown.
        testing_gui::TModalScript select;
        select.Then("Select cases dialog", [](QDialog* d) {
            // Nannewijd's depth of 0.4 falls outside, leaving 2 of 3 shown.
            static_cast<TFilterDialog*>(d)->EquationEdit->setText("DEPTH > 1");
            static_cast<TFilterDialog*>(d)->OKBtn->click();
        });
        form->EditSetFilterAction->trigger();
        QVERIFY2(select.Done() && !select.Failed(), qPrintable(select.Failure()));
        QCOMPARE(records->Model->rowCount(), 2);
        QVERIFY(!lakes().contains("Nannewijd"));
        QCOMPARE(records->CountLabel->text(), QString("shown 2 of 3 cases"));
        // A click on a header sorts by that column, numbers as numbers; the
        // other way round on a second click.
        int depth = -1;
        // The DEPTH column is found by header rather than by a fixed index.
        for (int c = 0; c < records->Model->ColumnCount(); ++c)
            if (records->Model->Column(c).Header == "DEPTH") depth = c;
        QHeaderView* header = records->TableGrid->horizontalHeader();
        // Clicks 5 pixels into the DEPTH section, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(depth) + 5, header->height() / 2));
        const QStringList first = lakes();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(depth) + 5, header->height() / 2));
        QCOMPARE(lakes(), QStringList({first[1], first[0]}));
        // Either direction is accepted on the first click; the test requires only that the second
        // click reverses it.
        QVERIFY(first == QStringList({"Loosdrecht", "Vinkeveen"}) || first == QStringList({"Vinkeveen", "Loosdrecht"}));
        // The sort holds when the data are shown again, and the selection too.
        records->DataChangeCount = -1;
        records->SetTable(records->Table());
        QCOMPARE(lakes(), QStringList({first[1], first[0]}));
        // Find goes to the next cell that holds the text, in any case.
        records->TableGrid->setCurrentIndex(records->Model->index(0, 0));
        (*ui)->ScriptedInputs = {std::string("loos")};
        records->Find1->trigger();
        QCOMPARE(records->Model->Text(records->TableGrid->currentIndex().row(), 1), QString("Loosdrecht"));
        QCOMPARE(records->TableGrid->currentIndex().column(), 1);
        (*ui)->ScriptedInputs = {std::string("Nannewijd")};
        (*ui)->Log.clear();
        records->Find1->trigger();
        // A text found nowhere is reported with the table's name.
        QCOMPARE(QString::fromStdString((*ui)->Log.back()), QString("message: \"Nannewijd\" is not in the table Records"));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        testing_gui::SaveScreenshot(form.get(), "tables_selected_sorted");
    }

    void protectedValuesShowAsStars() {
        TKerno* db = form->Database();
        // A full ID is the lake name and the number together.
        std::vector<std::string> key{"Vinkeveen", "12"};
        std::int32_t id = 0;
        QVERIFY(db->Records()->FindFullID(key, id));
        TValue* v = nullptr;
        QVERIFY(db->Records()->GetValue(id, db->GetVariable("PH"), v));
        v->SetIsProtected(true);
        // Both the value and the database are flagged, as the window warns from the database flag.
        db->SetHasProtected(true);
        (*ui)->Log.clear();
        TTablesChild* tables = OpenTables();
        // front() is the first message, logged when the window opens.
        QCOMPARE(QString::fromStdString((*ui)->Log.front()),
                 QString("message: Warning: there are some values protected, these values are depicted as '****'"));
        TCaseBaseFrame* f = tables->Frame;
        const int row = RowOf(f, "Vinkeveen");
        QCOMPARE(Cell(f->AllStringGrid, row, 1), QString("****"));
        // Editing it is refused.
        f->AllStringGrid->setCurrentIndex(f->AllModel->index(row, 1));
        (*ui)->Log.clear();
        f->Edit1Click();
        QCOMPARE(QString::fromStdString((*ui)->Log.back()), QString("message: This record is protected, cannot edit"));
        // The manager's commands are hidden until manager mode.
        QVERIFY(!f->FramesList[0]->Protect1->isVisible());
    }

    void managerProtectsAndFreesValues() {
        TKerno* db = form->Database();
        QVERIFY(db->ManagerLogin(std::optional<std::string>("morve4")));
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        f->PageControl1->setCurrentIndex(0);
        TTableFrame* records = f->FramesList[0];
        QVERIFY(records->Protect1->isVisible());
        // The row of Loosdrecht, the column of PH.
        int row = -1, column = -1;
        for (int r = 0; r < records->Model->rowCount(); ++r)
            if (records->Model->Text(r, 1) == "Loosdrecht") row = r;
        for (int c = 0; c < records->Model->ColumnCount(); ++c)
            if (records->Model->Column(c).Header == "PH") column = c;
        records->TableGrid->setCurrentIndex(records->Model->index(row, column));
        const int count = db->DataChangeCount();
        // Protects the current cell and counts as a data change.
        records->ProtectItem(true);
        QCOMPARE(records->Model->Text(row, column), QString("****"));
        QVERIFY(db->DataChangeCount() != count);
        records->ProtectItem(false);
        QCOMPARE(records->Model->Text(row, column), QString("6.8"));
        records->ProtectTable(true);
        // Protecting the table stars every value; column - 1 is DEPTH, which comes just before PH.
        QCOMPARE(records->Model->Text(row, column - 1), QString("****"));
        records->ProtectTable(false);
        QCOMPARE(records->Model->Text(row, column - 1), QString("2.1"));
    }

    void editedRecordShowsInTheTables() {
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        // Recorded to check that the edit counts as a change.
        const int before = form->Database()->DataChangeCount();
        testing_gui::TModalScript script;
        script.Then("Edit Table", [](QDialog* d) {
            auto* dlg = static_cast<TEditCaseDialog*>(d);
            // The key grid holds values in column 2; the value grid holds names in column 0 and
            // values in column 2.
            QCOMPARE(dlg->UniqueGrid->item(0, 2)->text(), QString("Nannewijd"));
            QVERIFY(dlg->AdditionalGrid->isVisible());
            QCOMPARE(dlg->AdditionalGrid->item(0, 0)->text(), QString("DEPTH"));
            QCOMPARE(dlg->AdditionalGrid->item(0, 2)->text(), QString("0.4"));
            testing_gui::SaveScreenshot(d, "edit_table");
            QVERIFY(testing_gui::EditCell(dlg->AdditionalGrid, dlg->AdditionalGrid->model()->index(0, 2), "5.5",
                                          false));
            // An emptied value is deleted.
            dlg->AdditionalGrid->item(1, 2)->setText("");
            dlg->OKBtn->click();
        });
        const int row = RowOf(f, "Nannewijd");
        f->AllStringGrid->setCurrentIndex(f->AllModel->index(row, 0));
        f->Edit1Click();
        QVERIFY2(!script.Failed(), qPrintable(script.Failure()));
        QVERIFY(form->Database()->DataChangeCount() != before);
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 0), QString("5.5"));
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 1), QString());

        // Ctrl+Z takes the edit back, then a Clear Tables; each once.
        QCOMPARE(form->EditUndo->text(), QString("Undo Edit Table"));
        (*ui)->ScriptedAnswers = {TDialogAnswer::Yes};
        f->FramesList[0]->ClearTable1Click();
        QCOMPARE(f->AllModel->Shown(), 0);
        QCOMPARE(form->EditUndo->text(), QString("Undo Clear Tables"));
        QCOMPARE(form->EditUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        // Undo runs newest first: the clear is undone and the edited 5.5 returns, then the edit
        // itself is undone.
        form->EditUndo->trigger();
        QCOMPARE(f->AllModel->Shown(), 3);
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 0), QString("5.5"));
        form->EditUndo->trigger();
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 0), QString("0.4"));
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 1), QString("7.9"));
        // With both undone nothing is left, so Undo is disabled and its text loses the action
        // name.
        QVERIFY(!form->EditUndo->isEnabled());
        QCOMPARE(form->EditUndo->text(), QString("Undo"));
    }

    // A value cell takes only the keys its variable can hold, as the other
    // value editors do: letters in a number are refused and told.
    void editTableValueCellsFilterKeys() {
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        testing_gui::TModalScript script;
        QString name, shown;
        std::deque<std::string> told;
        script.Then("Edit Table", [&](QDialog* d) {
            auto* dlg = static_cast<TEditCaseDialog*>(d);
            name = dlg->AdditionalGrid->item(0, 0)->text();
            (*ui)->Log.clear();
            (*ui)->CancelInputs = true;  // a text refused is not typed again
            // "x" and "m" are refused with a message each, while the digits and the point are
            // typed, leaving 5.5.
            testing_gui::EditCell(dlg->AdditionalGrid, dlg->AdditionalGrid->model()->index(0, 2), "x5.5m", false);
            shown = dlg->AdditionalGrid->item(0, 2)->text();
            told = (*ui)->Log;
            dlg->OKBtn->click();
        });
        const int row = RowOf(f, "Nannewijd");
        f->AllStringGrid->setCurrentIndex(f->AllModel->index(row, 0));
        f->Edit1Click();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        QCOMPARE(name, QString("DEPTH"));
        QCOMPARE(shown, QString("5.5"));
        // One message for each refused letter, x first.
        QCOMPARE(told.size(), size_t{2});
        QVERIFY(told.front().find("\"x\" pressed") != std::string::npos);
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 0), QString("5.5"));
    }

    // Typing other keys moves to another record: the edit made so far goes to
    // the record it was made on, and none is made under the keys typed.
    void editTableSavesTheRecordUnderItsOwnKeysBeforeMoving() {
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        testing_gui::TModalScript script;
        script.Then("Edit Table", [](QDialog* d) {
            auto* dlg = static_cast<TEditCaseDialog*>(d);
            QCOMPARE(dlg->AdditionalGrid->item(0, 2)->text(), QString("0.4"));
            QVERIFY(testing_gui::EditCell(dlg->AdditionalGrid, dlg->AdditionalGrid->model()->index(0, 2), "5.5",
                                          false));
            // Half-way to Vinkeveen 12: the keys name no record yet.
            QVERIFY(testing_gui::EditCell(dlg->UniqueGrid, dlg->UniqueGrid->model()->index(0, 2), "Vinkeveen", false));
            QCOMPARE(dlg->AdditionalGrid->item(0, 2)->text(), QString());
            // With 12 the keys name Vinkeveen 12, whose depth 3.5 is loaded.
            QVERIFY(testing_gui::EditCell(dlg->UniqueGrid, dlg->UniqueGrid->model()->index(1, 2), "12", false));
            QCOMPARE(dlg->AdditionalGrid->item(0, 2)->text(), QString("3.5"));
            dlg->OKBtn->click();
        });
        const int row = RowOf(f, "Nannewijd");
        f->AllStringGrid->setCurrentIndex(f->AllModel->index(row, 0));
        f->Edit1Click();
        QVERIFY2(script.Done() && !script.Failed(), qPrintable(script.Failure()));
        TKerno* db = form->Database();
        // Still three records: none was made under the keys typed on the way.
        QCOMPARE(db->Records()->UniqueRecIDs().Count(), 3);
        // Returns "no record" when the keys match no record, and "-" when the record holds no
        // DEPTH.
        const auto depth = [db](const char* lake, const char* number) {
            std::vector<std::string> key{lake, number};
            std::int32_t id = 0;
            std::string s;
            if (!db->Records()->FindFullID(key, id)) return QString("no record");
            return db->Records()->GetAsString(id, db->GetVariable("DEPTH"), s, false) ? QString::fromStdString(s)
                                                                                     : QString("-");
        };
        QCOMPARE(depth("Nannewijd", "3"), QString("5.5"));
        QCOMPARE(depth("Vinkeveen", "12"), QString("3.5"));
        QCOMPARE(depth("Vinkeveen", "3"), QString("no record"));
        QCOMPARE(Cell(f->AllStringGrid, RowOf(f, "Nannewijd"), 0), QString("5.5"));
    }

    // Protection is written into the data file: protecting or freeing a
    // table is a change that closing offers to save.
    void protectingATableIsAChangeToSave() {
        TKerno* db = form->Database();
        QVERIFY(db->ManagerLogin(std::optional<std::string>("morve4")));
        TTablesChild* tables = OpenTables();
        tables->Frame->PageControl1->setCurrentIndex(0);
        TTableFrame* records = tables->Frame->FramesList[0];
        // Both protecting and freeing set DataChanged again after it was cleared.
        for (bool prot : {true, false}) {
            db->SetDataChanged(false);
            records->ProtectTable(prot);
            QVERIFY(db->DataChanged());
        }
        db->SetDataChanged(false);
        records->ProtectTable(true);
        (*ui)->Log.clear();
        (*ui)->ScriptedAnswers.push_back(TDialogAnswer::Cancel);
        QVERIFY(!form->close());
        QCOMPARE(QString::fromStdString((*ui)->Log.front()),
                 QString("question: Save changed data to a file: Do you want to save changes to a file?"));
    }

    void combinedTabIsNotRefilledWithoutChanges() {
        TTablesChild* tables = OpenTables();
        TCaseBaseFrame* f = tables->Frame;
        // Counts resets of the combined tab's model; UpdateChildren refills it only after the data
        // have changed.
        QSignalSpy resets(f->AllModel, &QAbstractItemModel::modelReset);
        form->UpdateChildren();
        QCOMPARE(resets.count(), 0);
        form->Database()->SetDataChanged(true);
        form->UpdateChildren();
        QCOMPARE(resets.count(), 1);
    }

    void emptyTableShowsOneEmptyRow() {
        form->FileNew1Execute();
        TTablesChild* tables = OpenTables();
        // An empty database still shows one row, with an empty case number.
        QCOMPARE(tables->Frame->AllModel->rowCount(), 1);
        QCOMPARE(tables->Frame->IDModel->Text(0, 0), QString());
    }
};

QTEST_MAIN(TablesTest)
#include "TablesTest.moc"

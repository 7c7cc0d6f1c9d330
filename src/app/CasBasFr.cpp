/*
 * Builds a tabbed frame with one TTableFrame page per database table, followed by a "Combined"
 * page. On that page a splitter holds two record grids: IDGrid with the case number and full-ID
 * columns, and AllStringGrid with the other variables. The two grids share vertical scrolling and
 * the current row. FillCombined stores the database's DataChangeCount and the filter it showed,
 * and UpdateData and PageControl1Change refill only when either differs. The context menu copies
 * both grids, opens TEditCaseDialog to edit or add a case inside RunUndoable, or hands Paste to
 * the main form.
 */
#include "app/CasBasFr.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/EditCaseDlg.h"
#include "app/FrTable.h"
#include "app/KerForm.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"

namespace kerno {

TCaseBaseFrame::TCaseBaseFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setDocumentMode(true);
    layout->addWidget(PageControl1);
    TKerno* db = KernoDatabase();
    // Without a database only the Combined page exists.
    if (db) {
        for (auto* table : db->Tables()) {
            auto* frame = new TTableFrame(PageControl1);
            frame->setObjectName(QStr(table->TableName()).replace(' ', '_'));
            PageControl1->addTab(frame, QStr(table->TableName()));
            // Table pages are added before Combined, so tab index i is FramesList[i] and table i;
            // PageControl1Change depends on this order.
            FramesList.push_back(frame);
        }
    }
    Splitter1 = new QSplitter(Qt::Horizontal, PageControl1);
    IDModel = new TRecordsModel(this);
    AllModel = new TRecordsModel(this);
    IDGrid = NewRecordsGrid(Splitter1, IDModel);
    AllStringGrid = NewRecordsGrid(Splitter1, AllModel);
    // IDGrid has no vertical bar of its own and follows AllStringGrid through the links below.
    IDGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both grids keep a horizontal bar, so that their rows line up to the last.
    IDGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    AllStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Splitter1->addWidget(IDGrid);
    Splitter1->addWidget(AllStringGrid);
    // Extra width goes to the value grid.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);
    PageControl1->addTab(Splitter1, "Combined");
    // The two bars are linked both ways; a scroll bar emits valueChanged only when its value
    // changes, so the echo stops after one step.
    connect(AllStringGrid->verticalScrollBar(), &QScrollBar::valueChanged, IDGrid->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(IDGrid->verticalScrollBar(), &QScrollBar::valueChanged, AllStringGrid->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });

    PopupMenu1 = new QMenu(this);
    CopyStringGrid1 =
        PopupMenu1->addAction("Copy", QKeySequence(Qt::CTRL | Qt::Key_C), this, [this] { CopyStringGrid1Click(); });
    Edit1 = PopupMenu1->addAction("Edit", QKeySequence(Qt::CTRL | Qt::Key_E), this, [this] { Edit1Click(); });
    // Paste forwards to the main form's paste command when a main form exists.
    Paste1 = PopupMenu1->addAction("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), this, [] {
        if (TKernoForm* form = TKernoForm::MainForm()) form->EditPasteActionExecute();
    });
    Paste1->setStatusTip("Paste clipboard (must be tab delimited table)");
    Add1 = PopupMenu1->addAction("Add", QKeySequence(Qt::CTRL | Qt::Key_A), this, [this] { Add1Click(); });
    // Ctrl+V is the main window's Paste, the same command: one owner per key.
    for (QAction* a : {CopyStringGrid1, Edit1, Add1}) {
        // With this context the shortcuts act only while focus is inside the Combined page.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Splitter1->addAction(a);
    }
    for (QTableView* grid : {IDGrid, AllStringGrid}) {
        // FActiveGrid records which grid the menu or double click came from, so Edit1Click reads
        // that grid's model.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& p) {
            FActiveGrid = grid;
            PopupMenu1->popup(grid->viewport()->mapToGlobal(p));
        });
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] {
            FActiveGrid = grid;
            Edit1Click();
        });
        connect(grid, &QAbstractItemView::clicked, this, [this, grid] { FActiveGrid = grid; });
    }
    // The same case is current in both grids.
    connect(AllStringGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) {
                // Only the current index moves, with NoUpdate, so IDGrid's selection is left
                // alone; the link runs from AllStringGrid to IDGrid only.
                if (IDGrid->currentIndex().row() != i.row())
                    IDGrid->selectionModel()->setCurrentIndex(IDModel->index(i.row(), 0), QItemSelectionModel::NoUpdate);
            });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
    PageControl1->setCurrentWidget(Splitter1);
    FillCombined();
}

// An empty string when no filter is active, so turning a filter on or off counts as a change.
std::string TCaseBaseFrame::SelectionText(TKerno& db) {
    return db.Records()->Filtered() ? db.Records()->Filter() : std::string();
}

void TCaseBaseFrame::FillCombined() {
    TKerno* db = KernoDatabase();
    if (!db) return;
    // These two values are compared later to decide whether to fill again.
    DataChangeCount = db->DataChangeCount();
    FFilterShown = SelectionText(*db);
    TKernoTable* records = db->Records();
    // The first nIDs ordered variables become full-ID columns: with 2 full IDs and 5 variables,
    // IDGrid gets "Case No." plus 2 columns and AllStringGrid gets 3.
    const int nIDs = records->NFullIDs();
    std::vector<TRecordsModel::TColumn> ids{{TRecordsModel::ckID, 0, nullptr, "Case No."}};
    std::vector<TRecordsModel::TColumn> all;
    const auto& ordered = db->OrderedVariables();
    for (int i = 0; i < ordered.Count(); ++i) {
        TVariable* v = ordered.At(i);
        if (i < nIDs)
            ids.push_back({TRecordsModel::ckFullID, i, v, QStr(v->Name())});
        else
            all.push_back({TRecordsModel::ckValue, 0, v, QStr(v->Name())});
    }
    // After an edit the cursor stays on the cell it was on.
    const QModelIndex cur = AllStringGrid->currentIndex();
    // True on every fill after the first, when the model already shows the records table.
    const bool refill = AllModel->Table() == records;
    IDModel->Fill(records, std::move(ids));
    AllModel->Fill(records, std::move(all));
    // On a refill the cursor is kept and clamped, so row 10 with only 8 rows left becomes row 7;
    // returning here keeps the column widths and splitter position the user set.
    if (refill && cur.isValid()) {
        AllStringGrid->setCurrentIndex(AllModel->index(std::min(cur.row(), AllModel->rowCount() - 1),
                                                       std::min(cur.column(), AllModel->ColumnCount() - 1)));
        return;
    }
    FitColumns(IDGrid);
    FitColumns(AllStringGrid);
    // The ID grid gets the width of its columns plus its frame and 6 pixels; the value grid gets
    // the rest, but at least 200.
    int width = IDGrid->frameWidth() * 2 + 6;
    for (int c = 0; c < IDModel->ColumnCount(); ++c) width += IDGrid->columnWidth(c);
    Splitter1->setSizes({width, std::max(200, Splitter1->width() - width)});
}

void TCaseBaseFrame::UpdateData() {
    TKerno* db = KernoDatabase();
    if (!db) return;
    if (db->DataChangeCount() != DataChangeCount || SelectionText(*db) != FFilterShown) {
        // A variable may have come or gone, or Select Cases shows other
        // cases: the grids are filled again.
        FillCombined();
        // Only the visible table page reloads; setting its own table again makes it read the table
        // afresh.
        for (TTableFrame* f : FramesList)
            if (PageControl1->currentWidget() == f) f->SetTable(f->Table());
    }
    // What the grids show is read when painted; protection and filters may
    // have changed without a change of the data.
    for (QTableView* grid : {IDGrid, AllStringGrid}) grid->viewport()->update();
    // Table pages repaint for the same reason as the grids.
    for (TTableFrame* f : FramesList) f->TableGrid->viewport()->update();
}

void TCaseBaseFrame::PageControl1Change() {
    TKerno* db = KernoDatabase();
    if (!db) return;
    QWidget* page = PageControl1->currentWidget();
    if (page == Splitter1) {
        // Combined refills only when the data or the filter changed since its last fill.
        if (db->DataChangeCount() != DataChangeCount || SelectionText(*db) != FFilterShown) FillCombined();
        return;
    }
    const int index = PageControl1->currentIndex();
    // Tab index, FramesList and Tables share one order; the bounds check covers a table count that
    // has changed.
    if (index >= 0 && index < static_cast<int>(FramesList.size()) && index < db->Tables().Count())
        FramesList[static_cast<size_t>(index)]->SetTable(db->Tables().At(index));
}

void TCaseBaseFrame::Splitter1Moved() {
    const int cols = IDModel->ColumnCount();
    if (cols == 0) return;
    int used = 0;
    // Sums every ID column except the last.
    for (int c = 0; c + 1 < cols; ++c) used += IDGrid->columnWidth(c);
    const int room = IDGrid->width() - 6 - used;
    const int standard = IDGrid->horizontalHeader()->defaultSectionSize();
    // The last ID column takes the rest of the width: a 300-pixel grid with columns of 80 and 100
    // leaves 114; 20 or less falls back to the default section size.
    IDGrid->setColumnWidth(cols - 1, room > 20 ? room : standard);
}

void TCaseBaseFrame::CopyStringGrid1Click() {
    TBusyCursor busy;
    QString text;
    // Row -1 writes the header line; each line holds the ID columns then the value columns,
    // separated by tabs and ended by a newline.
    for (int r = -1; r < AllModel->rowCount(); ++r) {
        QStringList cells;
        auto cell = [r](TRecordsModel* m, int c) {
            return r < 0 ? m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() : m->Text(r, c);
        };
        for (int c = 0; c < IDModel->ColumnCount(); ++c) cells << cell(IDModel, c);
        for (int c = 0; c < AllModel->ColumnCount(); ++c) cells << cell(AllModel, c);
        text += cells.join('\t') + "\n";
    }
    QApplication::clipboard()->setText(text);
}

void TCaseBaseFrame::Edit1Click() {
    TKerno* db = KernoDatabase();
    // Without a grid recorded from a click, the edit uses the value grid.
    QTableView* grid = FActiveGrid ? FActiveGrid : AllStringGrid;
    auto* model = static_cast<TRecordsModel*>(grid->model());
    const QModelIndex cur = grid->currentIndex();
    const std::int32_t id = model->RecordID(cur.row());
    // Nothing is edited without a database, a valid cell and a record id of 0 or more.
    if (!db || id < 0 || !cur.isValid()) return;
    if (RefuseProtectedCell(model->Text(cur.row(), cur.column()))) return;
    TVariable* var = model->Column(cur.column()).Variable;
    TKernoTable* records = db->Records();
    // ID columns and variables without their own table are edited in the records table.
    TKernoTable* table = var && var->Table() ? var->Table() : records;
    // The table's full-ID values are among those of the case.
    std::vector<std::string> caseIDs, values;
    records->GetFullID(id, caseIDs);
    // Each full-ID field of the target table takes the case's value for the same field among the
    // records' full IDs; a field not found there stays empty.
    for (int i = 0; i < table->NFullIDs(); ++i) {
        TVariable* field = table->GetFullIDField(i);
        std::string value;
        for (int j = 0; j < records->NFullIDs() && j < static_cast<int>(caseIDs.size()); ++j)
            if (records->GetFullIDField(j) == field) value = caseIDs[static_cast<size_t>(j)];
        values.push_back(value);
    }
    // The variable's place among the table's additional fields picks the field the dialog opens
    // on; -1 becomes 0.
    const int index = table->AdditionalFields().IndexOf(var);
    RunUndoable("Edit Table", [&] {
        TEditCaseDialog dialog(this);
        dialog.SetTableAndCase(table, values, std::max(index, 0));
        // The windows refresh only when the dialog was accepted and actually saved data.
        if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) {
            if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
            UpdateData();
        }
    });
}

void TCaseBaseFrame::Add1Click() {
    TKerno* db = KernoDatabase();
    if (!db) return;
    // Opens the case dialog on the records table with no case given, to add one.
    RunUndoable("Edit Table", [&] {
        TEditCaseDialog dialog(this);
        dialog.SetTable(db->Records());
        if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) {
            if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
            UpdateData();
        }
    });
}

}  // namespace kerno

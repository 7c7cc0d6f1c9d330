/*
 * Shows one database table in a grid that cannot be edited in place. TRecordsModel holds only the
 * list of shown record IDs and asks the table for a cell's text when it is needed, so painting,
 * sorting, fitting, copying and finding all read cells through Text. TTableFrame builds the
 * model's columns in SetTable: the ID, then each full-ID part, then the additional fields.
 * SetTable refills only when the table, the database's change count or the filter has moved. The
 * pop-up commands edit, add, clear or protect data, then call the main form's UpdateChildren and
 * SetTable so the grid catches up.
 */
#include "app/FrTable.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/EditCaseDlg.h"
#include "app/KerForm.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerStr.h"

namespace kerno {

// Encrypted values never reach the grid; every cell text passes through here, so sorting, finding
// and copying all see "****" for them.
QString ShownText(const std::string& text) { return IsEncrypted(text) ? QString("****") : QStr(text); }

// The reset brackets the whole swap, so views drop every index into the old rows before FTable,
// FColumns and FIDs change.
void TRecordsModel::Fill(TKernoTable* table, std::vector<TColumn> columns) {
    beginResetModel();
    FTable = table;
    FColumns = std::move(columns);
    FIDs.clear();
    FTotal = 0;
    if (table) {
        // FTotal counts every record, filtered or not, so ShowCount can report "shown N of M".
        FTotal = table->UniqueRecIDs().Count();
        FIDs.reserve(static_cast<size_t>(FTotal));
        // Records hidden by the filter are skipped, and the kept IDs stay in the order the table
        // lists them.
        for (auto* rec : table->UniqueRecIDs())
            if (!table->IsFiltered(rec->ID())) FIDs.push_back(rec->ID());
    }
    // A sort column kept from an earlier fill survives only while it still exists; otherwise the
    // rows stay in table order.
    if (FSortColumn >= ColumnCount()) FSortColumn = -1;
    SortRows();
    endResetModel();
}

// The layout signals let the view keep its row mapping while FIDs is reordered in place.
void TRecordsModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged();
    FSortColumn = column;
    FSortOrder = order;
    // Column -1 means unsorted: the IDs go back to ascending order, and SortRows then does
    // nothing. RowOfID's binary search depends on this order.
    if (column < 0) std::sort(FIDs.begin(), FIDs.end());
    SortRows();
    emit layoutChanged();
}

// Reads every shown cell of the sort column once, through Text, so protected cells sort as the
// text "****".
void TRecordsModel::SortRows() {
    if (FSortColumn < 0 || FSortColumn >= ColumnCount()) return;
    struct TKey {
        int Kind;  // 0 number, 1 text, 2 empty
        double Number;
        QString Text;
    };
    std::vector<std::pair<TKey, std::int32_t>> keyed;
    keyed.reserve(FIDs.size());
    for (size_t r = 0; r < FIDs.size(); ++r) {
        const QString t = Text(static_cast<int>(r), FSortColumn);
        const auto number = ParseNumber(StdStr(t));
        // An empty text gets kind 2 whether or not it parses, and only texts that ParseNumber
        // accepts get kind 0.
        keyed.push_back({{t.isEmpty() ? 2 : number ? 0 : 1, number.value_or(0.0), t}, FIDs[r]});
    }
    const bool descending = FSortOrder == Qt::DescendingOrder;
    // stable_sort keeps the current order of rows with equal keys, which is the order of the
    // previous sort, not necessarily ID order.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const TKey &x = a.first, &y = b.first;
        // Empty cells stay last either way.
        if (x.Kind != y.Kind) return x.Kind == 2 || y.Kind == 2 ? x.Kind < y.Kind : (x.Kind < y.Kind) != descending;
        if (x.Kind == 0) return descending ? y.Number < x.Number : x.Number < y.Number;
        // Texts compare by the user's locale, not by code point.
        const int c = QString::localeAwareCompare(x.Text, y.Text);
        return descending ? c > 0 : c < 0;
    });
    // The keys were all built from the old order before this loop rewrites FIDs, so Text never
    // reads a half-sorted list.
    for (size_t r = 0; r < keyed.size(); ++r) FIDs[r] = keyed[r].second;
}

std::int32_t TRecordsModel::RecordID(int row) const {
    // Row 0 of an empty model is the placeholder row from rowCount; it has no record, so this
    // gives -1 for it.
    return row >= 0 && row < static_cast<int>(FIDs.size()) ? FIDs[static_cast<size_t>(row)] : -1;
}

int TRecordsModel::RowOfID(std::int32_t id) const {
    // Unsorted rows are in ascending ID order, so a binary search finds the row. A sorted view
    // needs a linear scan.
    if (FSortColumn < 0) {
        auto it = std::lower_bound(FIDs.begin(), FIDs.end(), id);
        return it != FIDs.end() && *it == id ? static_cast<int>(it - FIDs.begin()) : -1;
    }
    auto it = std::find(FIDs.begin(), FIDs.end(), id);
    return it != FIDs.end() ? static_cast<int>(it - FIDs.begin()) : -1;
}

QString TRecordsModel::Text(int row, int column) const {
    const std::int32_t id = RecordID(row);
    // The placeholder row and out-of-range columns give empty text, so callers need no separate
    // check.
    if (id < 0 || column < 0 || column >= ColumnCount()) return {};
    const TColumn& c = Column(column);
    switch (c.Kind) {
        case ckID:
            return QString::number(id);
        case ckFullID: {
            std::vector<std::string> values;
            // Fails as empty when the record has no full ID or fewer parts than this column's
            // index.
            if (!FTable->GetFullID(id, values) || c.FullID >= static_cast<int>(values.size())) return {};
            return ShownText(values[static_cast<size_t>(c.FullID)]);
        }
        case ckValue: {
            std::string s;
            if (!FTable->GetAsString(id, c.Variable, s, true)) return {};
            return ShownText(s);
        }
    }
    return {};
}

int TRecordsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // At least one row, so the view draws an empty line under the header instead of nothing.
    return std::max(1, static_cast<int>(FIDs.size()));
}

int TRecordsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

QVariant TRecordsModel::data(const QModelIndex& index, int role) const {
    // The tooltip repeats the cell text, because word wrap is off and long values are cut at the
    // column edge.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return Text(index.row(), index.column());
    return {};
}

QVariant TRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
    if (role == Qt::DisplayRole) return Column(section).Header;
    // The tooltip gives the variable's full name; the header itself shows only the short name.
    if (role == Qt::ToolTipRole && Column(section).Variable) return QStr(Column(section).Variable->FullName());
    return {};
}

QTableView* NewRecordsGrid(QWidget* parent, TRecordsModel* model) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->verticalHeader()->hide();
    // Rows of one height: the view then never measures the rows off screen.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Height is the font's line height plus 6 pixels of padding.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    // Editing happens only through the edit dialog. Contiguous selection keeps GridText's bounding
    // rectangle equal to the selected cells.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setWordWrap(false);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

// Only the first 50 rows are measured. Headers get 16 pixels of padding and cells 12, and the
// result is clamped to 40..260. Example: a 300-pixel cell gives 312, stored as 260; a 20-pixel
// header alone gives 40.
void FitColumns(QTableView* grid) {
    QAbstractItemModel* m = grid->model();
    const QFontMetrics fm = grid->fontMetrics();
    const int rows = std::min(m->rowCount(), 50);
    for (int c = 0; c < m->columnCount(); ++c) {
        int w = fm.horizontalAdvance(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
        for (int r = 0; r < rows; ++r) w = std::max(w, fm.horizontalAdvance(m->index(r, c).data().toString()) + 12);
        grid->setColumnWidth(c, std::clamp(w, 40, 260));
    }
}

QString GridText(QTableView* grid) {
    QAbstractItemModel* m = grid->model();
    QString text;
    const QModelIndexList sel = grid->selectionModel() ? grid->selectionModel()->selectedIndexes() : QModelIndexList();
    if (sel.size() > 1) {
        // Starting top and left at the counts and bottom and right at -1 lets the first selected
        // index set all four bounds.
        int top = m->rowCount(), left = m->columnCount(), bottom = -1, right = -1;
        for (const QModelIndex& i : sel) {
            top = std::min(top, i.row());
            bottom = std::max(bottom, i.row());
            left = std::min(left, i.column());
            right = std::max(right, i.column());
        }
        for (int r = top; r <= bottom; ++r) {
            QStringList cells;
            for (int c = left; c <= right; ++c) cells << m->index(r, c).data().toString();
            text += cells.join('\t') + "\n";
        }
        return text;
    }
    QStringList header;
    for (int c = 0; c < m->columnCount(); ++c) header << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    text += header.join('\t') + "\n";
    // This also copies the placeholder row, so an empty table with 3 columns still ends in a line
    // of two tabs.
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
        text += cells.join('\t') + "\n";
    }
    return text;
}

bool RefuseProtectedCell(const QString& shown) {
    // The decision rests on the shown text alone, the same "****" that ShownText produces.
    if (shown != "****") return false;
    Platform().ShowMessage("This record is protected, cannot edit");
    return true;
}

void ShowManagerItems(const QList<QAction*>& items) {
    // With no database open the items are hidden as well.
    const bool manager = KernoDatabase() && KernoDatabase()->IsManager();
    for (QAction* a : items) a->setVisible(manager);
}

TTableFrame::TTableFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The frame is the model's parent and deletes it.
    Model = new TRecordsModel(this);
    TableGrid = NewRecordsGrid(this, Model);
    // A click on a column's header sorts the rows by it (the view only),
    // unsorted at first: the rows in the order of their records.
    TableGrid->setSortingEnabled(true);
    // Section -1 shows no indicator, matching the unsorted ID order the model starts in.
    TableGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(TableGrid);
    CountLabel = new QLabel(this);
    CountLabel->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(CountLabel);
    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), this, [this] { Copy1Click(); });
    Edit1 = PopupMenu1->addAction("&Edit", QKeySequence(Qt::CTRL | Qt::Key_E), this, [this] { Edit1Click(); });
    // Paste is not the frame's own command. It hands over to the main form, and does nothing when
    // there is no main form.
    Paste1 = PopupMenu1->addAction("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), this, [] {
        if (TKernoForm* form = TKernoForm::MainForm()) form->EditPasteActionExecute();
    });
    Paste1->setStatusTip("Paste clipboard (must be tab delimited table)");
    Add1 = PopupMenu1->addAction("&Add", QKeySequence(Qt::CTRL | Qt::Key_A), this, [this] { Add1Click(); });
    Find1 = PopupMenu1->addAction("&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), this, [this] { Find1Click(); });
    // Clearing and the manager's protect commands have no shortcut; they are reached only from the
    // menu.
    ClearTable1 = PopupMenu1->addAction("Clear Tables...", this, [this] { ClearTable1Click(); });
    N1 = PopupMenu1->addSeparator();
    Protect1 = PopupMenu1->addAction("Protect Item", this, [this] { ProtectItem(true); });
    Free1 = PopupMenu1->addAction("Free Item", this, [this] { ProtectItem(false); });
    Protecttable1 = PopupMenu1->addAction("Protect table", this, [this] { ProtectTable(true); });
    Freetable1 = PopupMenu1->addAction("Free table", this, [this] { ProtectTable(false); });
    // Ctrl+V is the main window's Paste, the same command: one owner per key.
    for (QAction* a : {Copy1, Edit1, Add1, Find1}) {
        // Adding the actions to the frame makes their shortcuts work while focus is anywhere
        // inside it, and only then.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // The manager's items are hidden until manager mode is on; TableGridContextPopup checks again
    // before each showing.
    ShowManagerItems({N1, Protect1, Free1, Protecttable1, Freetable1});
    connect(TableGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { TableGridContextPopup(p); });
    // A double-click edits the current cell, the same as the Edit command.
    connect(TableGrid, &QAbstractItemView::doubleClicked, this, [this] { Edit1Click(); });
}

void TTableFrame::SetTable(TKernoTable* Value) {
    TKerno* db = KernoDatabase();
    // With no database the count is 0, which still differs from the initial -1, so the first call
    // always fills.
    const int count = db ? db->DataChangeCount() : 0;
    // Select Cases changes what is shown without changing the data.
    const std::string filter = Value && Value->Filtered() ? Value->Filter() : std::string();
    // A repeated call for the same table with unchanged data and filter does nothing, so the
    // pop-up commands can call it freely.
    if (Value == FTable && count == DataChangeCount && filter == FFilterShown) return;
    FTable = Value;
    DataChangeCount = count;
    FFilterShown = filter;
    std::vector<TRecordsModel::TColumn> columns;
    if (Value) {
        // The ID column carries the table's ID variable, when it has one, so protecting and the
        // header tooltip can use it.
        columns.push_back({TRecordsModel::ckID, 0, Value->ID(), QStr(Value->ID() ? Value->ID()->Name() : "ID")});
        for (int i = 0; i < Value->NFullIDs(); ++i) {
            TVariable* v = Value->GetFullIDField(i);
            // A full-ID part without a variable gets an empty header.
            columns.push_back({TRecordsModel::ckFullID, i, v, v ? QStr(v->Name()) : QString()});
        }
        for (auto* v : Value->AdditionalFields()) columns.push_back({TRecordsModel::ckValue, 0, v, QStr(v->Name())});
    }
    // The cursor stays on its cell when the same table is filled again.
    const QModelIndex cur = TableGrid->currentIndex();
    const bool same = Value == Model->Table();
    Model->Fill(Value, std::move(columns));
    if (same && cur.isValid()) {
        // The cursor returns to the same row and column numbers, not the same record, clamped to
        // the new size. With no columns the index is invalid and the cursor is cleared.
        TableGrid->setCurrentIndex(Model->index(std::min(cur.row(), Model->rowCount() - 1),
                                                std::min(cur.column(), Model->ColumnCount() - 1)));
    } else {
        // A different table is measured afresh. Refilling the same one keeps the widths the user
        // may have dragged.
        FitColumns(TableGrid);
    }
    ShowCount();
}

void TTableFrame::ShowCount() {
    TKerno* db = KernoDatabase();
    // Only the database's main records table counts as "cases".
    const bool cases = FTable && db && FTable == db->Records();
    const QString what = cases ? "cases" : "records";
    const int shown = Model->Shown(), total = Model->Total();
    // Example: 5 of 12 records passing the filter gives "shown 5 of 12 cases"; with no filter it
    // gives "12 cases".
    CountLabel->setText(shown == total ? QString("%1 %2").arg(total).arg(what)
                                       : QString("shown %1 of %2 %3").arg(shown).arg(total).arg(what));
}

QModelIndex TTableFrame::FindText(const QString& text, const QModelIndex& from) const {
    // Uses Shown, not rowCount, so the empty placeholder row is never searched.
    const int rows = Model->Shown(), columns = Model->ColumnCount();
    if (text.isEmpty() || rows == 0 || columns == 0) return {};
    const int cells = rows * columns;
    // Cells are numbered row by row as row * columns + column; an invalid start of -1 makes the
    // search begin at cell 0.
    const int start = from.isValid() ? from.row() * columns + from.column() : -1;
    for (int k = 1; k <= cells; ++k) {
        // Each of the cells is visited once, beginning after `from` and ending with `from` itself.
        // Example: 3 rows, 2 columns, from (1,1) gives start 3; the visits are 4, 5, 0, 1, 2, 3.
        const int at = (start + k + cells) % cells;
        if (Model->Text(at / columns, at % columns).contains(text, Qt::CaseInsensitive))
            return Model->index(at / columns, at % columns);
    }
    return {};
}

void TTableFrame::Find1Click() {
    const auto text = Platform().InputBox("Find", "Find the text", StdStr(FLastFind));
    // A cancelled or empty answer leaves the last search text and the cursor unchanged.
    if (!text || text->empty()) return;
    // The text is kept, so the next Find offers it and searching again moves on to the next match.
    FLastFind = QStr(*text);
    const QModelIndex found = FindText(FLastFind, TableGrid->currentIndex());
    if (!found.isValid()) {
        Platform().ShowMessage("\"" + *text + "\" is not in the table " + (FTable ? FTable->TableName() : std::string()));
        return;
    }
    TableGrid->setCurrentIndex(found);
    TableGrid->scrollTo(found);
}

void TTableFrame::TableGridContextPopup(const QPoint& pos) {
    // Manager mode may have begun since the menu was built; once on, it stays.
    ShowManagerItems({N1, Protect1, Free1, Protecttable1, Freetable1});
    // The view reports the position in its viewport's coordinates, so the mapping starts from the
    // viewport.
    PopupMenu1->popup(TableGrid->viewport()->mapToGlobal(pos));
}

void TTableFrame::Copy1Click() {
    // When at most one cell is selected, GridText reads every cell of the table, which can take a
    // while.
    TBusyCursor busy;
    QApplication::clipboard()->setText(GridText(TableGrid));
}

void TTableFrame::Edit1Click() {
    const QModelIndex cur = TableGrid->currentIndex();
    const std::int32_t id = Model->RecordID(cur.row());
    // No current cell gives row -1, and the placeholder row has ID -1; both stop here.
    if (!FTable || id < 0) return;
    if (RefuseProtectedCell(Model->Text(cur.row(), cur.column()))) return;
    std::vector<std::string> values;
    FTable->GetFullID(id, values);
    const TRecordsModel::TColumn& c = Model->Column(std::max(0, cur.column()));
    int row = -1;
    // For a value column, the dialog starts on that variable's position among the additional
    // fields; ID and full-ID columns give -1.
    if (c.Kind == TRecordsModel::ckValue) row = FTable->AdditionalFields().IndexOf(c.Variable);
    RunUndoable("Edit Table", [&] {
        TEditCaseDialog dialog(this);
        dialog.SetTableAndCase(FTable, values, row);
        if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) {
            if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
            // Refills the grid only if the save moved the database's change count, since SetTable
            // skips an unchanged table.
            SetTable(FTable);
        }
    });
}

void TTableFrame::Add1Click() {
    RunUndoable("Edit Table", [&] {
        TEditCaseDialog dialog(this);
        // Starts the dialog on a new record of the current table, which may be null when no table
        // is set.
        dialog.SetTable(FTable);
        if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) {
            if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
            SetTable(FTable);
        }
    });
}

void TTableFrame::ClearTable1Click() {
    TKerno* db = KernoDatabase();
    if (!db) return;
    // Anything but a Yes answer leaves the data untouched.
    if (Platform().AskYesNo("Warning", "Are you sure that you want to clear all records?") != TDialogAnswer::Yes)
        return;
    // ClearTables acts on the whole database, not only the table shown, inside one undoable step.
    RunUndoable("Clear Tables", [db] { db->ClearTables(); });
    if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
    SetTable(FTable);
}

void TTableFrame::ProtectItem(bool prot) {
    TKerno* db = KernoDatabase();
    const QModelIndex cur = TableGrid->currentIndex();
    const std::int32_t id = Model->RecordID(cur.row());
    if (!db || !FTable || id < 0 || !cur.isValid()) return;
    TValue* v = nullptr;
    // Uses the current column's variable, so the ID column protects the ID value itself. A column
    // without a variable or a record without that value does nothing.
    if (!FTable->GetValue(id, Model->Column(cur.column()).Variable, v) || !v) return;
    v->SetIsProtected(prot);
    // Freeing a value leaves the database's has-protected flag as it was.
    if (prot) db->SetHasProtected(true);
    db->SetDataChanged(true);
    if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
    // Unlike ProtectTable, DataChangeCount is not reset, so the grid refills only if the
    // database's change count moved.
    SetTable(FTable);
}

void TTableFrame::ProtectTable(bool prot) {
    TKerno* db = KernoDatabase();
    if (!db || !FTable) return;
    FTable->ProtectRecords(prot);
    if (prot) db->SetHasProtected(true);
    // The protection lives in the file: closing must offer to save it.
    db->SetDataChanged(true);
    // Makes the next SetTable see a count different from the stored one, so the grid refills and
    // shows the new "****" cells.
    DataChangeCount = -1;
    if (TKernoForm* form = TKernoForm::MainForm()) form->UpdateChildren();
    SetTable(FTable);
}

}  // namespace kerno

/*
 * Edits one record of a table through two three-column grids. The top grid holds the table's
 * full-ID variables, whose values the user types as keys; the lower grid holds the table's other
 * fields. Each value cell carries a pointer to its variable, which the value delegate reads to
 * choose or refuse an editor. Changing a key looks the record up and fills the lower grid. Edits
 * there set Changed, and SaveRecord writes them back under the keys that were shown before the
 * keys, the table or the dialog change. FFilling is raised during the code's own fills, so the
 * grids' change signals are ignored then.
 */
#include "app/EditCaseDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/NewVarDlg.h"
#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerStr.h"

namespace kerno {

namespace {

constexpr int VariableRole = Qt::UserRole + 1;

TVariable* VariableOf(const QModelIndex& index) {
    // Whatever cell of a row is asked for, the variable comes from the value cell in column 2,
    // where AddRow stores it. The placeholder row stores a null pointer.
    return static_cast<TVariable*>(index.siblingAtColumn(2).data(VariableRole).value<void*>());
}

// The value cells' editors: the categories to choose from for text
// variables, a field that takes only what the variable accepts otherwise.
class TValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        TVariable* v = VariableOf(index);
        // Returning no editor leaves the cell as it is, so name columns and placeholder rows are
        // never edited here.
        if (!v || index.column() != 2) return nullptr;
        if (IsEncrypted(StdStr(index.data().toString()))) {
            Platform().ShowMessage("cannot change protected data");
            return nullptr;
        }
        if (v->CalculatedField() || v->ValueType() == vt_Calculated || v->ValueType() == vt_CalcString) {
            Platform().ShowMessage("cannot change calculated variable");
            return nullptr;
        }
        if ((v->ValueType() == vt_string || v->ValueType() == vt_ordinal) && v->Categories()) {
            auto* combo = new QComboBox(parent);
            // The combo is editable, so a text outside the categories can still be typed;
            // setModelData checks it.
            combo->setEditable(true);
            for (int i = 0; i < v->Categories()->Count(); ++i) combo->addItem(QStr(v->Categories()->Text(i)));
            return combo;
        }
        // Keys the variable cannot take are refused as they are typed, as in
        // the other value editors.
        auto* edit = new QLineEdit(parent);
        InstallKeyFilter(edit, [v](char& Key) { v->ValidateKey(Key); });
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(index.data().toString());
            edit->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) text = edit->text();
        TVariable* v = VariableOf(index);
        // Asked again until the variable takes it; Cancel gives the old text.
        while (v && !text.trimmed().isEmpty() && !v->CheckValue(StdStr(text.trimmed()))) {
            auto again = Platform().InputBox("Error", StdStr(text) + " is not a correct number, please change it",
                                             StdStr(text));
            if (!again) {
                text = index.data().toString();
                if (text.isEmpty() || v->CheckValue(StdStr(text))) break;
                continue;
            }
            text = QStr(*again);
        }
        // The text is stored trimmed. This fires itemChanged, which the grid's handler turns into
        // a key lookup or a Changed flag.
        model->setData(index, text.trimmed());
    }
};

QTableWidget* NewValueGrid(QWidget* parent) {
    auto* grid = new QTableWidget(0, 3, parent);
    grid->setHorizontalHeaderLabels({"Variable", "Full name", "Value"});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, 120);
    grid->setColumnWidth(1, 200);
    grid->setItemDelegate(new TValueDelegate(grid));
    // AnyKeyPressed lets typing start an edit at once.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    return grid;
}

void AddRow(QTableWidget* grid, TVariable* v) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* name = new QTableWidgetItem(v ? QStr(v->Name()) : QString());
    auto* full = new QTableWidgetItem(v ? QStr(v->FullName()) : QString());
    // Only the value column can be edited.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    full->setFlags(full->flags() & ~Qt::ItemIsEditable);
    auto* value = new QTableWidgetItem;
    // A null v makes the placeholder row that SetTable adds when the table has no further fields;
    // SaveRecord skips that row.
    value->setData(VariableRole, QVariant::fromValue(static_cast<void*>(v)));
    grid->setItem(row, 0, name);
    grid->setItem(row, 1, full);
    grid->setItem(row, 2, value);
}

}  // namespace

TEditCaseDialog::TEditCaseDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Edit Table");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Select Table:", Client));
    TablesCombo = new QComboBox(Client);
    top->addWidget(TablesCombo, 1);
    BitBtn1 = new QPushButton("New Variable", Client);
    top->addWidget(BitBtn1);
    layout->addLayout(top);
    layout->addWidget(new QLabel("Specify case:", Client));
    UniqueGrid = NewValueGrid(Client);
    layout->addWidget(UniqueGrid, 1);
    AdditionalGrid = NewValueGrid(Client);
    layout->addWidget(AdditionalGrid, 3);
    AdditionalGrid->hide();
    if (TKerno* db = KernoDatabase()) {
        for (auto* t : db->Tables())
            TablesCombo->addItem(QStr(t->OutFileCategory()), QVariant::fromValue(static_cast<void*>(t)));
        // The last table is chosen first, and SetTable then moves the combo to the records table.
        // The signals are connected only further down, so this selection does not call SetTable a
        // second time.
        TablesCombo->setCurrentIndex(TablesCombo->count() - 1);
        SetTable(db->Records());
    }
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        TKerno* db = KernoDatabase();
        if (!db || !FTable) return;
        TNewVarDialog dialog(*db, this);
        dialog.SetTable(FTable);
        // A variable made for another table is not shown, since the grid belongs to FTable.
        if (dialog.exec() != QDialog::Accepted || !dialog.Created() || dialog.Created()->Table() != FTable) return;
        FFilling = true;
        AddRow(AdditionalGrid, dialog.Created());
        FFilling = false;
        DataSaved = true;
    });
    connect(TablesCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FFilling) SetTable(static_cast<TKernoTable*>(TablesCombo->itemData(i).value<void*>()));
    });
    connect(UniqueGrid, &QTableWidget::itemChanged, this, [this] {
        if (!FFilling) KeysChanged();
    });
    connect(AdditionalGrid, &QTableWidget::itemChanged, this, [this] {
        if (!FFilling) Changed = true;
    });
    resize(560, 520);
}

TVariable* TEditCaseDialog::RowVariable(const QTableWidget* grid, int row) const {
    auto* item = grid->item(row, 2);
    return item ? static_cast<TVariable*>(item->data(VariableRole).value<void*>()) : nullptr;
}

void TEditCaseDialog::SetTable(TKernoTable* aTable) {
    if (!aTable) return;
    // Edits of the record shown are saved before the grids are rebuilt for another table.
    if (Changed) SaveRecord();
    FFilling = true;
    FTable = aTable;
    for (int i = 0; i < TablesCombo->count(); ++i)
        if (TablesCombo->itemData(i).value<void*>() == aTable) TablesCombo->setCurrentIndex(i);
    UniqueGrid->setRowCount(0);
    for (int i = 0; i < aTable->NFullIDs(); ++i) AddRow(UniqueGrid, aTable->GetFullIDField(i));
    AdditionalGrid->setRowCount(0);
    for (auto* v : aTable->AdditionalFields()) AddRow(AdditionalGrid, v);
    if (AdditionalGrid->rowCount() == 0) AddRow(AdditionalGrid, nullptr);
    // The values stay hidden until every key has a value (see KeysChanged).
    AdditionalGrid->hide();
    FShownKeys.clear();
    FFilling = false;
    Changed = false;
}

void TEditCaseDialog::SetTableAndCase(TKernoTable* aTable, const std::vector<std::string>& values, int Row) {
    SetTable(aTable);
    FFilling = true;
    // Values beyond the number of key rows are ignored, and key rows with no value stay empty.
    for (int i = 0; i < UniqueGrid->rowCount() && i < static_cast<int>(values.size()); ++i)
        UniqueGrid->item(i, 2)->setText(QStr(values[static_cast<size_t>(i)]));
    FFilling = false;
    // Called directly, because itemChanged was ignored while the keys were filled.
    KeysChanged();
    if (Row < 0) {
        UniqueGrid->setCurrentCell(0, 2);
        UniqueGrid->setFocus();
    } else {
        // Row is clamped to the last data row: for example, Row 9 with 4 rows selects row 3.
        AdditionalGrid->setCurrentCell(std::min(Row, AdditionalGrid->rowCount() - 1), 2);
        AdditionalGrid->setFocus();
    }
}

std::vector<std::string> TEditCaseDialog::KeyValues() const {
    std::vector<std::string> keys;
    for (int i = 0; i < UniqueGrid->rowCount(); ++i) keys.push_back(StdStr(UniqueGrid->item(i, 2)->text().trimmed()));
    return keys;
}

void TEditCaseDialog::KeysChanged() {
    // Edits belong to FShownKeys, so they are saved before the new keys replace those keys.
    if (Changed) SaveRecord();
    if (!FTable) return;
    const std::vector<std::string> keys = KeyValues();
    // An empty key cell means no record is picked. The values are hidden, and nothing more is
    // saved until the keys are complete.
    for (const std::string& k : keys)
        if (k.empty()) {
            AdditionalGrid->hide();
            FShownKeys.clear();
            return;
        }
    FFilling = true;
    // The cells are cleared first, so keys with no record, that is a new record, show empty fields
    // to fill.
    for (int r = 0; r < AdditionalGrid->rowCount(); ++r) AdditionalGrid->item(r, 2)->setText({});
    std::int32_t id = 0;
    if (FTable->FindFullID(keys, id)) {
        for (int r = 0; r < AdditionalGrid->rowCount(); ++r) {
            TValue* v = nullptr;
            // Missing values, and variables for which the table gives no value, stay empty.
            if (TVariable* var = RowVariable(AdditionalGrid, r); var && FTable->GetValue(id, var, v) && v && !v->Missing())
                AdditionalGrid->item(r, 2)->setText(QStr(v->AsString()));
        }
    }
    AdditionalGrid->show();
    FShownKeys = keys;
    FFilling = false;
    // Loading the values does not count as an edit.
    Changed = false;
}

void TEditCaseDialog::SaveRecord() {
    TKerno* db = KernoDatabase();
    // Nothing is written unless edits are pending and a record with complete keys is shown.
    if (!Changed || !FTable || !db || FShownKeys.empty()) return;
    Changed = false;
    const std::vector<std::string> keys = FShownKeys;
    for (int r = 0; r < AdditionalGrid->rowCount(); ++r) {
        TVariable* var = RowVariable(AdditionalGrid, r);
        if (!var) continue;
        // Each field is written by its own call holding the full keys, then the variable's name
        // and the cell text. For example, keys {"A","3"} and field Age "41" give
        // {"A","3","Age","41"}.
        std::vector<std::string> values = keys;
        values.push_back(var->Name());
        values.push_back(StdStr(AdditionalGrid->item(r, 2)->text()));
        // A protected value stays as it is: its text here is the cipher.
        if (IsEncrypted(values.back())) continue;
        FTable->AddFullRecord(values);
    }
    db->SetDataChanged(true);
    DataSaved = true;
}

void TEditCaseDialog::accept() {
    // An editor still open hands its text over first.
    for (QTableWidget* g : {UniqueGrid, AdditionalGrid})
        if (QWidget* w = g->focusWidget(); w && w != g) g->setFocus();
    try {
        SaveRecord();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    TMyDialog::accept();
}

}  // namespace kerno

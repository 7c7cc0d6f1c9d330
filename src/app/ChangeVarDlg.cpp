/*
 * Turns the new-variable dialog into one that edits existing variables. It adds a variable combo
 * above the inherited fields and More features and Delete buttons, and disables the table combo.
 * Any field edit sets isChanged, except while ShowVariable is loading fields (FShowing). Changing
 * the variable in the combo, or pressing OK, first calls ApplyChanges to write the pending edits
 * into CurVar. SomethingChanged records that some change reached the case base while the dialog
 * was open.
 */
#include "app/ChangeVarDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ChVarAddDlg.h"
#include "app/FilterDlg.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerValues.h"

namespace kerno {

TChangeVarDialog::TChangeVarDialog(TKerno& db, QWidget* parent) : TNewVarDialog(db, parent) {
    setWindowTitle("Change variable");
    // The variable to change goes on top, above its fields.
    VarCombo = new QComboBox(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Variable name:", this));
    top->addWidget(VarCombo, 1);
    MainLayout->insertLayout(0, top);
    VarLabel->setText("New name:");
    // The table is only shown: ApplyChanges never reads this combo.
    TablesCombo->setEnabled(false);
    MoreButton = new QPushButton("More features", this);
    DeleteButton = new QPushButton("Delete", this);
    for (QPushButton* b : {MoreButton, DeleteButton}) {
        b->setAutoDefault(false);
        // Each button is inserted at the front, so Delete ends up left of More features.
        ButtonRow->insertWidget(0, b);
    }
    auto mark = [this] {
        if (!FShowing) isChanged = true;
    };
    // textChanged, not textEdited: the "..." builder sets the expression too.
    for (QLineEdit* e : {VarEdit, FullNameEdit, ExprEdit}) connect(e, &QLineEdit::textChanged, this, mark);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, mark);
    // Dragging categories into a new order also counts as an edit.
    connect(CategoriesList->model(), &QAbstractItemModel::rowsMoved, this, mark);
    connect(VarCombo, &QComboBox::currentIndexChanged, this, [this] { VarComboChange(); });
    connect(MoreButton, &QPushButton::clicked, this, [this] { MoreButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    FillVarCombo();
    // With no variables the combo has no data, and this shows a null variable.
    ShowVariable(static_cast<TVariable*>(VarCombo->currentData().value<void*>()));
}

void TChangeVarDialog::FillVarCombo() {
    // Blocking signals keeps clearing and refilling from calling VarComboChange, which would apply
    // edits.
    const QSignalBlocker block(VarCombo);
    VarCombo->clear();
    for (auto* v : FDatabase.AllVariables())
        VarCombo->addItem(QStr(v->Name()), QVariant::fromValue(static_cast<void*>(v)));
}

void TChangeVarDialog::ShowVariable(TVariable* v) {
    FShowing = true;
    CurVar = v;
    for (int i = 0; i < VarCombo->count(); ++i)
        if (VarCombo->itemData(i).value<void*>() == v) {
            const QSignalBlocker block(VarCombo);
            VarCombo->setCurrentIndex(i);
        }
    VarEdit->setText(v ? QStr(v->Name()) : QString());
    FullNameEdit->setText(v ? QStr(v->FullName()) : QString());
    TypeCombo->setCurrentIndex(v ? v->ValueType() : vt_nothing);
    if (v) SetTable(v->Table());
    ExprEdit->setText(v ? QStr(v->Expression()) : QString());
    CategoriesList->clear();
    if (v && v->ValueType() == vt_ordinal && v->Categories())
        for (int i = 0; i < v->Categories()->Count(); ++i) CategoriesList->addItem(QStr(v->Categories()->Text(i)));
    // Runs while FShowing is still true, so the field changes it causes do not count as edits.
    TypeComboChange();
    // A newly shown variable starts with no pending edits.
    isChanged = false;
    FShowing = false;
}

bool TChangeVarDialog::ApplyChanges() {
    if (!CurVar || !isChanged) return true;
    TVariable* v = CurVar;
    try {
        const std::string name = StdStr(VarEdit->text().trimmed());
        // An empty name keeps the old name. A rename is followed by refilling the database's
        // variable list.
        if (!name.empty() && name != v->Name()) {
            v->Table()->RenameVariable(v, name);
            FDatabase.FillAllVariables();
        }
        v->SetFullName(StdStr(FullNameEdit->text().trimmed()));
        const bool calculating = Type() == vt_Calculated || Type() == vt_CalcString;
        // If the expression is invalid this returns false, but the rename and full name above have
        // already been written.
        if (calculating && !CheckExpressionEdit(ExprEdit, v->Table())) return false;
        ChangeVariableType(FDatabase, *v, Type());
        // Reads back the variable's actual type rather than the requested one to decide whether it
        // keeps an expression.
        const bool calculated = v->ValueType() == vt_Calculated || v->ValueType() == vt_CalcString;
        v->SetExpression(calculated ? StdStr(ExprEdit->text().trimmed()) : std::string());
        if (v->ValueType() == vt_ordinal && v->Categories()) {
            // Walks the list positions in order and moves each named category to its position;
            // names not found are skipped. For categories a, b, c and a list c, a, b, the first
            // step moves c from 2 to 0, and a and b are already in place.
            for (int to = 0; to < CategoriesList->count(); ++to) {
                const int from = v->Categories()->IndexOf(StdStr(CategoriesList->item(to)->text()));
                if (from >= 0 && from != to) v->Categories()->Move(from, to);
            }
        }
        FDatabase.SetDataChanged(true);
    } catch (const std::exception& e) {
        // isChanged stays true on failure, so the edits remain pending.
        Platform().ShowMessage(e.what());
        return false;
    }
    isChanged = false;
    SomethingChanged = true;
    return true;
}

void TChangeVarDialog::VarComboChange() {
    auto* next = static_cast<TVariable*>(VarCombo->currentData().value<void*>());
    // If applying fails, the combo goes back to the old variable and its fields are reloaded from
    // it.
    if (!ApplyChanges()) {
        ShowVariable(CurVar);
        return;
    }
    // A rename reorders the list: it is filled again.
    FillVarCombo();
    ShowVariable(next);
}

void TChangeVarDialog::MoreButtonClick() {
    if (!CurVar) return;
    TChangeVarAddDialog dialog(FDatabase, this);
    dialog.SetVariabl(CurVar);
    // The dialog's changes count only if it was accepted and reported a real change.
    if (dialog.exec() == QDialog::Accepted && dialog.isChanged) {
        SomethingChanged = true;
        FDatabase.SetDataChanged(true);
    }
}

void TChangeVarDialog::DeleteButtonClick() {
    if (!CurVar) return;
    if (Platform().AskYesNo("Confirm", "Are you sure that you want to delete this variable completely from the case base?") !=
        TDialogAnswer::Yes)
        return;
    try {
        // If deleting throws, the message is shown and the same variable stays shown.
        FDatabase.DeleteVariable(CurVar);
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    CurVar = nullptr;
    isChanged = false;
    SomethingChanged = true;
    FillVarCombo();
    // After a delete the first remaining variable is shown, or none when the list is empty.
    ShowVariable(static_cast<TVariable*>(VarCombo->itemData(0).value<void*>()));
}

void TChangeVarDialog::accept() {
    // The dialog stays open when the edits cannot be applied.
    if (!ApplyChanges()) return;
    TMyDialog::accept();
}

}  // namespace kerno

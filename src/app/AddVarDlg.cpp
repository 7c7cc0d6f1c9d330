/*
 * Builds the modal dialogs a delimited import shows for a column with no known variable, and wraps
 * them in TWindowDelimDialogs, whose three answers turn each dialog's outcome into the value the
 * import expects. Each dialog is parented to the active window and run with exec(), and a rejected
 * dialog becomes Cancel or an empty optional.
 */
#include "app/AddVarDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "core/KerAbstr.h"

namespace kerno {

TAddVarDialog::TAddVarDialog(const QString& name, QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Warning Unknown Variable");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    VarLabel = new QLabel(name, Client);
    form->addRow("Unknown variable:", VarLabel);
    layout->addLayout(form);
    auto* box = new QGroupBox("Action", Client);
    auto* radios = new QVBoxLayout(box);
    Action = new QButtonGroup(this);
    const char* const texts[] = {"Add variable", "Rename variable", "Skip this variable", "Add all new variables",
                                 "Skip all new variables"};
    // Choice casts button ids 0 to 4 straight to TUnknownVarChoice, so the texts must stay in the
    // enum's order.
    for (int i = 0; i < 5; ++i) {
        auto* r = new QRadioButton(texts[i], box);
        Action->addButton(r, i);
        radios->addWidget(r);
    }
    // With one button checked from the start, the exclusive group always reports an id from 0 to
    // 4.
    Action->button(0)->setChecked(true);
    layout->addWidget(box);
    layout->addStretch(1);
    resize(380, 280);
}

TUnknownVarChoice TAddVarDialog::Choice() const { return static_cast<TUnknownVarChoice>(Action->checkedId()); }

TRenameVarDialog::TRenameVarDialog(const QString& name, const std::vector<std::string>& known, QWidget* parent)
    : TMyDialog(parent) {
    setWindowTitle("Rename variable");
    auto* form = new QFormLayout(Client);
    form->setContentsMargins(0, 0, 0, 0);
    VarLabel = new QLabel(name, Client);
    form->addRow("Variable:", VarLabel);
    NewVarCombo = new QComboBox(Client);
    NewVarCombo->setEditable(true);
    for (const auto& k : known) NewVarCombo->addItem(QStr(k));
    // Starts blank, so no known name is proposed; if it is left blank, the rename gives no name.
    NewVarCombo->setCurrentIndex(-1);
    form->addRow("Rename to", NewVarCombo);
    resize(380, 160);
}

TUnknownVarChoice TWindowDelimDialogs::AskUnknownVariable(const std::string& name) {
    TAddVarDialog dialog(QStr(name), QApplication::activeWindow());
    // Closing or cancelling the dialog counts as Cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : TUnknownVarChoice::Cancel;
}

std::optional<TNewVariableAnswer> TWindowDelimDialogs::NewVariable(const std::string& name, TValType proposed,
                                                                   const std::vector<std::string>& tables) {
    TMyDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle("Enter new variable");
    auto* form = new QFormLayout(dialog.Client);
    form->setContentsMargins(0, 0, 0, 0);
    auto* nameEdit = new QLineEdit(QStr(name), dialog.Client);
    auto* fullEdit = new QLineEdit(dialog.Client);
    auto* tableCombo = new QComboBox(dialog.Client);
    for (const auto& t : tables) tableCombo->addItem(QStr(t));
    // "Records", last, holds what belongs to a case.
    tableCombo->setCurrentIndex(tableCombo->count() - 1);
    auto* typeCombo = new QComboBox(dialog.Client);
    // Rows follow TValType from vt_nothing to vt_CalcString, so setCurrentIndex(proposed) and the
    // cast below treat a row's index as the type.
    for (int t = vt_nothing; t <= vt_CalcString; ++t)
        typeCombo->addItem(QStr(ValueTypeDialogText(static_cast<TValType>(t))));
    typeCombo->setCurrentIndex(proposed);
    form->addRow("Variable", nameEdit);
    form->addRow("Full name,unit", fullEdit);
    form->addRow("Table:", tableCombo);
    form->addRow("Type of variable", typeCombo);
    dialog.resize(420, 220);
    // A cancelled dialog or a blank name gives no variable; both names are trimmed.
    if (dialog.exec() != QDialog::Accepted || nameEdit->text().trimmed().isEmpty()) return std::nullopt;
    TNewVariableAnswer a;
    a.Name = StdStr(nameEdit->text().trimmed());
    a.FullName = StdStr(fullEdit->text().trimmed());
    a.Table = tableCombo->currentIndex();
    // No selected row, index -1, is raised to type 0.
    a.Type = static_cast<TValType>(std::max(0, typeCombo->currentIndex()));
    return a;
}

std::optional<std::string> TWindowDelimDialogs::RenameVariable(const std::string& name,
                                                               const std::vector<std::string>& known) {
    TRenameVarDialog dialog(QStr(name), known, QApplication::activeWindow());
    // The new name may be one of the known names or freshly typed; a blank name or a cancelled
    // dialog gives no name.
    if (dialog.exec() != QDialog::Accepted || dialog.NewVarCombo->currentText().trimmed().isEmpty()) return std::nullopt;
    return StdStr(dialog.NewVarCombo->currentText().trimmed());
}

}  // namespace kerno

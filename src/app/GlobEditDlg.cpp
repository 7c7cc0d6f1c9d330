/*
 * Replaces one value of a chosen variable by another in every case. Each variable-combo item
 * carries its variable's pointer, which Variable() casts back. Choosing a variable refills the old
 * values from DistinctValueTexts. Choosing a value copies it into the new-value edit and locks the
 * edit when the value is encrypted. Change() checks the new text, asks for confirmation and calls
 * ReplaceValueTexts, then reloads the lists and refreshes the main form's children.
 */
#include "app/GlobEditDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/KerForm.h"
#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerStr.h"
#include "core/KerValues.h"

namespace kerno {

TGlobalEditDialog::TGlobalEditDialog(TKerno& db, QWidget* parent) : TMyDialog(parent), FDatabase(db) {
    setWindowTitle("Global Edit");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* note = new QLabel("Note: setting a filter has no effect for this option", Client);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* form = new QFormLayout;
    VariablesCombo = new QComboBox(Client);
    // The pointer is stored as void* data, so Variable() returns null only when the combo is
    // empty.
    for (auto* v : db.AllVariables()) VariablesCombo->addItem(QStr(v->Name()), QVariant::fromValue(static_cast<void*>(v)));
    form->addRow("Variable", VariablesCombo);
    ValuesCombo = new QComboBox(Client);
    form->addRow("Old value:", ValuesCombo);
    NewValueEdit = new QLineEdit(Client);
    form->addRow("New Value:", NewValueEdit);
    layout->addLayout(form);
    ChangeButton = new QPushButton("Change", Client);
    ChangeButton->setAutoDefault(false);
    layout->addWidget(ChangeButton, 0, Qt::AlignRight);
    layout->addStretch(1);
    // "Change" replaces at once; OK replaces what is typed and closes;
    // Cancel closes leaving what is typed (earlier changes stay made).
    InstallKeyFilter(NewValueEdit, [this](char& Key) {
        // Each typed key goes by reference to the current variable's ValidateKey; with no variable
        // chosen the key passes unchecked.
        if (TVariable* v = Variable()) v->ValidateKey(Key);
    });
    connect(VariablesCombo, &QComboBox::currentIndexChanged, this, [this] { VariablesComboChange(); });
    connect(ValuesCombo, &QComboBox::currentIndexChanged, this, [this] { ValuesComboChange(); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeButtonClick(); });
    // Called once by hand so the values list and edit are filled before any signal fires.
    VariablesComboChange();
    resize(460, 240);
}

TVariable* TGlobalEditDialog::Variable() const {
    return static_cast<TVariable*>(VariablesCombo->currentData().value<void*>());
}

void TGlobalEditDialog::VariablesComboChange() {
    // The blocker keeps clear() and each addItem from calling ValuesComboChange; it is called once
    // at the end instead.
    const QSignalBlocker block(ValuesCombo);
    ValuesCombo->clear();
    if (TVariable* v = Variable())
        for (const std::string& t : DistinctValueTexts(*v, false)) ValuesCombo->addItem(QStr(t));
    ValuesCombo->setCurrentIndex(ValuesCombo->count() > 0 ? 0 : -1);
    ValuesComboChange();
}

void TGlobalEditDialog::ValuesComboChange() {
    const QString old = ValuesCombo->currentText();
    NewValueEdit->setText(old);
    // An encrypted value cannot be replaced: both the Change button and the edit are disabled for
    // it.
    const bool prot = IsEncrypted(StdStr(old));
    ChangeButton->setEnabled(!prot && ValuesCombo->count() > 0);
    NewValueEdit->setEnabled(!prot);
}

bool TGlobalEditDialog::Pending() const {
    // The new text is trimmed, the old is not: with old value "5", typing "5 " is not pending.
    return ChangeButton->isEnabled() && Variable() && NewValueEdit->text().trimmed() != ValuesCombo->currentText();
}

void TGlobalEditDialog::accept() {
    // With nothing pending OK closes at once; a failed or declined change keeps the dialog open.
    if (Pending() && !Change()) return;
    TMyDialog::accept();
}

void TGlobalEditDialog::ChangeButtonClick() { Change(); }

bool TGlobalEditDialog::Change() {
    TVariable* v = Variable();
    if (!v) return false;
    QString text = NewValueEdit->text().trimmed();
    // Asked again until the variable takes it.
    while (!text.isEmpty() && !v->CheckValue(StdStr(text))) {
        auto again = Platform().InputBox("Error", StdStr(text) + " is not a correct number, please change it",
                                         StdStr(text));
        // Cancelling the input box abandons the change and returns focus to the edit.
        if (!again) {
            NewValueEdit->setFocus();
            return false;
        }
        text = QStr(*again).trimmed();
        NewValueEdit->setText(text);
    }
    const QString old = ValuesCombo->currentText();
    // A text equal to the old value counts as done without asking.
    if (text == old) return true;
    const QString shown = text.isEmpty() ? QString("nothing (the values are deleted)") : "\"" + text + "\"";
    if (Platform().AskYesNo("Global Edit", "Replace \"" + StdStr(old) + "\" by " + StdStr(shown) +
                                               " in every case of " + v->Name() + "?") != TDialogAnswer::Yes)
        return false;
    // VariablesComboChange rebuilds the list, so the index is kept and clamped below. For example,
    // index 4 in a list that shrinks to 4 items becomes 3.
    const int position = ValuesCombo->currentIndex();
    try {
        // Zero replacements means nothing changed, so the lists are not reloaded.
        if (ReplaceValueTexts(FDatabase, *v, StdStr(old), StdStr(text)) == 0) return true;
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return false;
    }
    // The flag is set only after at least one replacement.
    SomethingChanged = true;
    VariablesComboChange();
    ValuesCombo->setCurrentIndex(std::min(position, ValuesCombo->count() - 1));
    if (TKernoForm* main = TKernoForm::MainForm()) main->UpdateChildren();
    return true;
}

}  // namespace kerno

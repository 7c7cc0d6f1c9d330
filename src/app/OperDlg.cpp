/*
 * Edits one selection condition in a dialog: the operator that joins it to earlier conditions, and
 * either a numeric range or a set of classes of one variable. TOperDialog owns the operator label
 * and combo. TMinMaxDialog and TClassesDialog place those in Client beside their own fields. A
 * caller loads a condition into the widgets with SetSelectVar and writes the widgets back with
 * UpdateSelectionVar. Each subclass handles its own fields first and then lets TOperDialog store
 * the operator.
 */
#include "app/OperDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {
// Empty fields are left out; anything else must be a number.
bool ReadNumber(QLineEdit* edit, double& value, bool& given) {
    // Surrounding blanks are trimmed first, so a field of only spaces counts as empty. In that
    // case given becomes false, value is left untouched and the call succeeds.
    const QString text = edit->text().trimmed();
    given = !text.isEmpty();
    if (!given) return true;
    const auto x = ParseNumber(StdStr(text));
    // When parsing fails, the message quotes the trimmed text and focus moves to the field. The
    // caller gets false, so it can stop before anything is written.
    if (!x) {
        Platform().ShowMessage("'" + StdStr(text) + "' is not a valid floating point value");
        edit->setFocus();
        return false;
    }
    value = *x;
    return true;
}
// A missing value shows as an empty field, which ReadNumber reads back as not given. Any other
// value is formatted by FormatGeneral with 10.
QString NumberText(double x) { return IsMissingFloat(x) ? QString() : QStr(FormatGeneral(10, x)); }
}  // namespace

TOperDialog::TOperDialog(QWidget* parent) : TMyDialog(parent) {
    OperLabel = new QLabel("Operator:", this);
    OperCombo = new QComboBox(this);
    // The items follow the order of the operator values, and both SetSelectVar and
    // UpdateSelectionVar move between them by index. Index -1 leaves nothing chosen until
    // SetSelectVar or the first show picks one.
    OperCombo->addItems({"and", "or", "xor"});
    OperCombo->setCurrentIndex(-1);
    VarName = new QLabel(this);
    VarName->setWordWrap(true);
}

// The widgets are hidden rather than deleted, so they stay in the layout; UpdateSelectionVar tests
// isHidden to store loNothing.
void TOperDialog::SetNoOper() {
    OperLabel->hide();
    OperCombo->hide();
}

void TOperDialog::showEvent(QShowEvent* event) {
    TMyDialog::showEvent(event);
    // The combo falls back to "and" only when it is visible and still has no choice at show time,
    // so an operator set by SetSelectVar is kept.
    if (!OperCombo->isHidden() && OperCombo->currentIndex() < 0) OperCombo->setCurrentIndex(loAnd);
}

void TOperDialog::SetSelectVar(TSelectionVar& ASelectVar) {
    // loNothing hides the operator row; any other value is used directly as the combo index.
    if (ASelectVar.FOper == loNothing)
        SetNoOper();
    else
        OperCombo->setCurrentIndex(ASelectVar.FOper);
}

bool TOperDialog::UpdateSelectionVar(TSelectionVar& SelectionVar) {
    // std::max turns the -1 "no choice" index into 0, the first operator. The method always
    // returns true, because a combo cannot hold an unparsable entry.
    SelectionVar.FOper =
        OperCombo->isHidden() ? loNothing : static_cast<TLogOper>(std::max(0, OperCombo->currentIndex()));
    return true;
}

// The dialog has a header with the variable and operator, then two tabs: absolute Min/Max, and a
// range relative to a mean whose factor starts at 10.
TMinMaxDialog::TMinMaxDialog(TVariable* aVariable, QWidget* parent) : TOperDialog(parent) {
    setWindowTitle("Range of variable");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QFormLayout;
    // The full name is preferred. An empty full name falls back to Name(), and a null variable
    // leaves the label blank.
    VarName->setText(aVariable ? QStr(aVariable->FullName().empty() ? aVariable->Name() : aVariable->FullName())
                               : QString());
    head->addRow("Variable:", VarName);
    head->addRow(OperLabel, OperCombo);
    layout->addLayout(head);
    PageControl1 = new QTabWidget(Client);
    auto* minMax = new QWidget;
    auto* f1 = new QFormLayout(minMax);
    MinEdit = new QLineEdit(minMax);
    MaxEdit = new QLineEdit(minMax);
    f1->addRow("Minimum:", MinEdit);
    f1->addRow("Maximum:", MaxEdit);
    auto* note = new QLabel("Leave empty if there is no maximum/minimum needed", minMax);
    note->setWordWrap(true);
    f1->addRow(note);
    PageControl1->addTab(minMax, "Min/Max");
    auto* relative = new QWidget;
    auto* f2 = new QFormLayout(relative);
    MeanEdit = new QLineEdit(relative);
    FactorEdit = new QLineEdit("10", relative);
    CrossValCheck = new QCheckBox("Update mean in cross validation", relative);
    CrossValCheck->setChecked(true);
    f2->addRow("Mean:", MeanEdit);
    f2->addRow("Factor:", FactorEdit);
    f2->addRow(CrossValCheck);
    PageControl1->addTab(relative, "Relative range");
    layout->addWidget(PageControl1);
    resize(420, 280);
}

void TMinMaxDialog::SetSelectVar(TSelectionVar& ASelectVar) {
    TOperDialog::SetSelectVar(ASelectVar);
    // A missing FRelRange marks an absolute range, so the Min/Max tab opens with the bounds.
    // Otherwise the relative tab opens with mean, factor and the cross-validation flag. The tab
    // not chosen keeps its defaults.
    if (IsMissingFloat(ASelectVar.FRelRange)) {
        PageControl1->setCurrentIndex(0);
        MinEdit->setText(NumberText(ASelectVar.FMin));
        MaxEdit->setText(NumberText(ASelectVar.FMax));
    } else {
        PageControl1->setCurrentIndex(1);
        MeanEdit->setText(NumberText(ASelectVar.FMeanValue));
        FactorEdit->setText(NumberText(ASelectVar.FRelRange));
        CrossValCheck->setChecked(ASelectVar.FChangeInCrossVal);
    }
}

bool TMinMaxDialog::UpdateSelectionVar(TSelectionVar& SelectionVar) {
    double a = 0, b = 0;
    bool ga = false, gb = false;
    // The tab in front decides which kind of range is written. Both fields are read before
    // anything is stored, so a bad second field leaves the condition unchanged.
    if (PageControl1->currentIndex() == 0) {
        if (!ReadNumber(MinEdit, a, ga) || !ReadNumber(MaxEdit, b, gb)) return false;
        // Choosing Min/Max clears both relative fields; SetSelectVar later tests FRelRange to
        // reopen this tab. An empty bound leaves the earlier FMin or FMax in place.
        SelectionVar.FRelRange = MissingFloat();
        SelectionVar.FMeanValue = MissingFloat();
        if (ga) SelectionVar.FMin = a;
        if (gb) SelectionVar.FMax = b;
    } else {
        if (!ReadNumber(MeanEdit, a, ga) || !ReadNumber(FactorEdit, b, gb)) return false;
        // An empty mean is stored as 1, while an empty factor keeps the earlier FRelRange.
        // Example: mean blank and factor 5 give FMeanValue 1 and FRelRange 5.
        SelectionVar.FMeanValue = ga ? a : 1;
        if (gb) SelectionVar.FRelRange = b;
        SelectionVar.FChangeInCrossVal = CrossValCheck->isChecked();
    }
    return TOperDialog::UpdateSelectionVar(SelectionVar);
}

TClassesDialog::TClassesDialog(TVariable* aVariable, QWidget* parent) : TOperDialog(parent) {
    setWindowTitle("Select one or more classes");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QFormLayout;
    VarName->setText(aVariable ? QStr(aVariable->FullName().empty() ? aVariable->Name() : aVariable->FullName())
                               : QString());
    head->addRow("Variable", VarName);
    head->addRow(OperLabel, OperCombo);
    layout->addLayout(head);
    ClassesCheckList = new QListWidget(Client);
    // One unchecked, user-checkable item is added per category text, in category order. A null
    // variable or a missing category table leaves the list empty.
    if (aVariable && aVariable->Categories())
        for (int i = 0; i < aVariable->Categories()->Count(); ++i) {
            auto* item = new QListWidgetItem(QStr(aVariable->Categories()->Text(i)), ClassesCheckList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    layout->addWidget(ClassesCheckList, 1);
    auto* buttons = new QHBoxLayout;
    CheckAllBtn = new QPushButton("Check all", Client);
    UncheckAllBtn = new QPushButton("Uncheck all", Client);
    // autoDefault off keeps these buttons from becoming the default button when they have focus,
    // so Enter still goes to the dialog's own default.
    for (QPushButton* b : {CheckAllBtn, UncheckAllBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    CrossValCheck = new QCheckBox("Update value in cross validation", Client);
    CrossValCheck->setChecked(true);
    layout->addWidget(CrossValCheck);
    auto setAll = [this](Qt::CheckState s) {
        for (int i = 0; i < ClassesCheckList->count(); ++i) ClassesCheckList->item(i)->setCheckState(s);
    };
    connect(CheckAllBtn, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(UncheckAllBtn, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
    // Every check change recounts the checked items. The call right after runs the count once, so
    // an empty or unchecked list starts with the box disabled.
    connect(ClassesCheckList, &QListWidget::itemChanged, this, [this] { ClassesChanged(); });
    ClassesChanged();
    resize(420, 360);
}

void TClassesDialog::ClassesChanged() {
    int checked = 0;
    for (int i = 0; i < ClassesCheckList->count(); ++i)
        checked += ClassesCheckList->item(i)->checkState() == Qt::Checked;
    // The cross-validation option is offered only when exactly one class is checked. With 0 or 2
    // or more checked, the box is disabled but keeps its checked state.
    CrossValCheck->setEnabled(checked == 1);
}

void TClassesDialog::SetSelectVar(TSelectionVar& ASelectVar) {
    TOperDialog::SetSelectVar(ASelectVar);
    // A condition whose cleaned form is "True" checks every class. Otherwise an item is checked
    // when any stored class equals its text under SameText.
    const bool all = ASelectVar.CleanCondition() == "True";
    for (int i = 0; i < ClassesCheckList->count(); ++i) {
        bool on = all;
        if (!all && ASelectVar.Classes())
            for (const std::string& c : *ASelectVar.Classes())
                on = on || SameText(c, StdStr(ClassesCheckList->item(i)->text()));
        ClassesCheckList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    CrossValCheck->setChecked(ASelectVar.FChangeInCrossVal);
}

bool TClassesDialog::UpdateSelectionVar(TSelectionVar& SelectionVar) {
    // The old class list is cleared, not replaced, and each checked item's text is then added
    // through AddClass in list order. With nothing checked, the condition ends up with no classes.
    if (SelectionVar.FClasses) SelectionVar.FClasses->clear();
    for (int i = 0; i < ClassesCheckList->count(); ++i)
        if (ClassesCheckList->item(i)->checkState() == Qt::Checked)
            SelectionVar.AddClass(StdStr(ClassesCheckList->item(i)->text()));
    SelectionVar.FChangeInCrossVal = CrossValCheck->isChecked();
    return TOperDialog::UpdateSelectionVar(SelectionVar);
}

}  // namespace kerno

/*
 * Edits a variable's group, default weight and default transformation. The group combo lists each
 * distinct group once, sorted through a std::set, and stays editable so a new group can be typed.
 * The transform combo lists FillTransform's names, and its index is used directly as the
 * transformation value. accept checks the weight, writes all three values into the variable, sets
 * isChanged, and stores the fields in a record shared by the whole process. The Ctrl+P "Previous
 * settings" action restores the fields from that record.
 */
#include "app/ChVarAddDlg.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <set>

#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerStr.h"

namespace kerno {

namespace {
// What was last confirmed with OK, for "Previous settings", for as long as
// the program runs.
struct TRemembered {
    // Set stays false until an OK; before that, PreviousSettingsClick changes nothing.
    bool Set = false;
    QString Group, Weight;
    int Transform = 0;
};
// A function-local static is created on first use and shared by every dialog instance.
TRemembered& Remembered() {
    static TRemembered r;
    return r;
}
}  // namespace

TChangeVarAddDialog::TChangeVarAddDialog(TKerno& db, QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Additional features of variable");
    auto* form = new QFormLayout(Client);
    form->setContentsMargins(0, 0, 0, 0);
    VarLabel = new QLabel(Client);
    form->addRow("Variable", VarLabel);
    GroupCombo = new QComboBox(Client);
    GroupCombo->setEditable(true);
    std::set<std::string> groups;
    for (auto* v : db.AllVariables()) groups.insert(v->VarGroup());
    for (const auto& g : groups) GroupCombo->addItem(QStr(g));
    form->addRow("Group:", GroupCombo);
    form->addRow(new QLabel("Defaults:", Client));
    WeightEdit = new QLineEdit(Client);
    form->addRow("Default weight:", WeightEdit);
    TransformCombo = new QComboBox(Client);
    std::vector<std::string> names;
    db.FillTransform(names);
    for (const auto& n : names) TransformCombo->addItem(QStr(n));
    form->addRow("Default tranformation:", TransformCombo);
    PreviousSettings = new QAction("Previous settings", this);
    PreviousSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(PreviousSettings, &QAction::triggered, this, [this] { PreviousSettingsClick(); });
    addAction(PreviousSettings);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    resize(420, 220);
}

void TChangeVarAddDialog::SetVariabl(TVariable* v) {
    FVariabl = v;
    if (!v) return;
    VarLabel->setText(QStr(v->Name()));
    GroupCombo->setCurrentText(QStr(v->VarGroup()));
    WeightEdit->setText(QStr(FormatGeneral(5, v->Defaults.Weight)));
    // The stored transformation is used directly as the combo index, matching the order
    // FillTransform filled.
    TransformCombo->setCurrentIndex(v->Defaults.Transformation);
}

void TChangeVarAddDialog::PreviousSettingsClick() {
    const TRemembered& r = Remembered();
    if (!r.Set) return;
    GroupCombo->setCurrentText(r.Group);
    WeightEdit->setText(r.Weight);
    TransformCombo->setCurrentIndex(r.Transform);
}

void TChangeVarAddDialog::accept() {
    const auto weight = ParseNumber(StdStr(WeightEdit->text().trimmed()));
    // On a bad weight the dialog stays open, focused on the weight, and the variable is not
    // touched.
    if (!weight) {
        Platform().ShowMessage("'" + StdStr(WeightEdit->text()) + "' is not a valid floating point value");
        WeightEdit->setFocus();
        return;
    }
    if (FVariabl) {
        // An index of -1, as in an empty combo, is taken as transformation 0.
        const auto transform = static_cast<TKerTransform>(std::max(0, TransformCombo->currentIndex()));
        // The comparison runs before the writes below, so isChanged is true only if one of the
        // three values really differs.
        isChanged = FVariabl->VarGroup() != StdStr(GroupCombo->currentText()) || FVariabl->Defaults.Weight != *weight ||
                    FVariabl->Defaults.Transformation != transform;
        FVariabl->SetVarGroup(StdStr(GroupCombo->currentText()));
        FVariabl->Defaults.Weight = *weight;
        FVariabl->Defaults.Transformation = transform;
    }
    // The raw field texts are remembered, even when no variable was set.
    Remembered() = {true, GroupCombo->currentText(), WeightEdit->text(), TransformCombo->currentIndex()};
    TMyDialog::accept();
}

}  // namespace kerno

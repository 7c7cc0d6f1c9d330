/*
 * Lets the user tick variables by name. Each variable from OrderedVariables gets one checkable
 * row, ticked at start if its name is in the list passed in. The search field hides rows whose
 * name does not contain the typed text, ignoring case. All and None change only the visible rows.
 * Chosen returns the ticked names in list order, including hidden ones. OK is refused while
 * nothing is ticked.
 */
#include "app/ChooseVarsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "platform/Platform.h"

namespace kerno {

TChooseVarsDialog::TChooseVarsDialog(const TKerno& db, const std::vector<std::string>& checked, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Choose variables");
    auto* layout = new QVBoxLayout(this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setPlaceholderText("Search");
    SearchEdit->setClearButtonEnabled(true);
    layout->addWidget(SearchEdit);
    VarList = new QListWidget(this);
    for (auto* v : db.OrderedVariables()) {
        auto* item = new QListWidgetItem(QStr(v->Name()), VarList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // A name is ticked if it appears anywhere in the list passed in; duplicates there make no
        // difference.
        const bool on = std::find(checked.begin(), checked.end(), v->Name()) != checked.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(VarList);
    auto* row = new QHBoxLayout;
    AllButton = new QPushButton("&All", this);
    NoneButton = new QPushButton("&None", this);
    row->addWidget(AllButton);
    row->addWidget(NoneButton);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(AllButton, &QPushButton::clicked, this, [this] { CheckShown(true); });
    connect(NoneButton, &QPushButton::clicked, this, [this] { CheckShown(false); });
    connect(SearchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < VarList->count(); ++i)
            VarList->item(i)->setHidden(!VarList->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    resize(320, 420);
}

// Hidden rows are included, so ticks made before a search are kept.
std::vector<std::string> TChooseVarsDialog::Chosen() const {
    std::vector<std::string> names;
    for (int i = 0; i < VarList->count(); ++i)
        if (VarList->item(i)->checkState() == Qt::Checked) names.push_back(StdStr(VarList->item(i)->text()));
    return names;
}

void TChooseVarsDialog::CheckShown(bool on) {
    for (int i = 0; i < VarList->count(); ++i)
        if (!VarList->item(i)->isHidden()) VarList->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TChooseVarsDialog::accept() {
    // The check counts ticks on hidden rows too, so OK works while a search hides every ticked
    // name.
    if (Chosen().empty()) {
        Platform().ShowMessage("Tick at least one variable");
        return;
    }
    QDialog::accept();
}

}  // namespace kerno

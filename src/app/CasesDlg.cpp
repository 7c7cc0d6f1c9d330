/*
 * Builds the page that browses cases one at a time. It has a navigation row (order field and four
 * case buttons), labels for the case's IDs and dissimilarity, and two stacked pages: the
 * conditional and response grids, or the full variable list. FormShow runs the model's prediction
 * if there is none, counts the cases within the critical dissimilarity into MaxCases, sizes the
 * grids and shows the first case. Every move goes through ShowCase, which clears the grids, clamps
 * the order, fills the grids from the case table, sets CurrentCase and the buttons, and records in
 * HasProtect whether a protected value is shown; Copy1Click checks that flag.
 */
#include "app/CasesDlg.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/GridTools.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelBase.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

// Negative targets also take the plain branch. Examples: case 12, target 10 gives (12-10)/10*100 =
// "20 %"; case 12, target 0 gives "12"; case 3, target -5 gives "8".
QString CaseDifference(double caseValue, double target) {
    if (target <= 1e-30) return QStr(FormatGeneral(4, caseValue - target));
    return QStr(FormatGeneral(4, (caseValue - target) / target * 100)) + " %";
}

TCasesDialog::TCasesDialog(TKernoModelBase& aDb, QWidget* parent) : TMyWhizard(parent), db(aDb) {
    setWindowTitle("Cases dialog");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* nav = new QHBoxLayout;
    nav->addWidget(new QLabel("Order of this case: ", Client));
    Edit1 = new QLineEdit("1", Client);
    Edit1->setMaximumWidth(60);
    Edit1->setToolTip("Order of the case, 1 is the most similar");
    nav->addWidget(Edit1);
    // The connects below use the four buttons as first, previous, next and last case.
    const auto buttons = AddCaseButtons(nav, Client, "Most similar case");
    SpeedButton1 = buttons[0];
    SpeedButton2 = buttons[1];
    SpeedButton3 = buttons[2];
    SpeedButton4 = buttons[3];
    nav->addStretch(1);
    Button2 = new QPushButton("Full information", Client);
    // Without this the button could become the default one, and Enter in the order field would
    // toggle the pages.
    Button2->setAutoDefault(false);
    nav->addWidget(Button2);
    layout->addLayout(nav);

    auto* info = new QGridLayout;
    info->addWidget(new QLabel("Case:", Client), 0, 0);
    Caselabe = new QLabel(Client);
    Caselabe->setTextInteractionFlags(Qt::TextSelectableByMouse);
    info->addWidget(Caselabe, 0, 1);
    info->addWidget(new QLabel("Dissimilarity:", Client), 1, 0);
    DissimilarityLabel = new QLabel(Client);
    info->addWidget(DissimilarityLabel, 1, 1);
    info->setColumnStretch(1, 1);
    layout->addLayout(info);

    HeaderLabel = new QLabel("Conditional variables:", Client);
    layout->addWidget(HeaderLabel);
    CondGrid = NewReadOnlyGrid(Client, {"Variable", "Value", "Target", "Difference"});
    CondGrid->setObjectName("CondGrid");
    ResponseGrid = NewReadOnlyGrid(Client, {"Variable", "Value"});
    ResponseGrid->setObjectName("ResponseGrid");
    FullGrid = NewReadOnlyGrid(Client, {"Variable", "Full name", "Value"});
    FullGrid->setObjectName("FullGrid");
    auto* both = new QWidget(Client);
    auto* bothLayout = new QVBoxLayout(both);
    bothLayout->setContentsMargins(0, 0, 0, 0);
    bothLayout->addWidget(CondGrid, 3);
    bothLayout->addWidget(new QLabel("Response variables:", both));
    bothLayout->addWidget(ResponseGrid, 2);
    // Page 0 is the conditional/response pair and page 1 is FullGrid; FullShown and Button2Click
    // rely on this order.
    Pages = new QStackedLayout;
    Pages->addWidget(both);
    Pages->addWidget(FullGrid);
    layout->addLayout(Pages, 1);

    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction("&Copy");
    // The three grids share one menu. Copy1 acts on PopupGrid, whose address AttachGridMenu
    // receives.
    for (auto* g : {CondGrid, ResponseGrid, FullGrid}) AttachGridMenu(g, PopupMenu1, &PopupGrid);
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(PopupGrid); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ShowCase(0); });
    // Going before the first case or past the last needs no check here: ShowCase clamps k.
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { ShowCase(CurrentCase - 1); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { ShowCase(CurrentCase + 1); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { ShowCase(MaxCases - 1); });
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& t) { Edit1Change(t); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    resize(600, 480);
}

TKernoModel& TCasesDialog::Model() const { return *db.Model(); }

bool TCasesDialog::FullShown() const { return Pages->currentWidget() == FullGrid; }

// ShowCase writes one row per conditional and per response variable by index, so those row counts
// are fixed here. FullGrid instead grows row by row for each case.
void TCasesDialog::FormShow() {
    TKernoModel& m = Model();
    {
        // The busy cursor lasts only through the prediction and the count, which may take time.
        TBusyCursor busy;
        if (!m.HasPrediction()) m.Wap();
        MaxCases = m.GetMaxCasesCount(m.GetCriticalDissimil());
    }
    // The target column is headed with the model's title.
    CondGrid->setHorizontalHeaderLabels({"Variable", "Value", QStr(m.Title()), "Difference"});
    CondGrid->setRowCount(m.ConditionalVars.Count());
    ResponseGrid->setRowCount(m.FOriginalRespVars.Count());
    FullGrid->setRowCount(0);
    ShowCase(0);
}

void TCasesDialog::ShowCase(int k) {
    TKernoModel& m = Model();
    TKernoTable* table = m.Host().CaseTable();
    HasProtect = false;
    // Values and names are blanked in every row first, so a value that cannot be read shows empty
    // rather than the previous case's value.
    for (auto* g : {CondGrid, ResponseGrid})
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 1; c < g->columnCount(); ++c) SetCell(g, r, c, QString());
    for (auto* g : {CondGrid, ResponseGrid})
        for (int r = 0; r < g->rowCount(); ++r) SetCell(g, r, 0, QString());
    Caselabe->clear();
    DissimilarityLabel->clear();
    FullGrid->setRowCount(0);

    // With nothing to browse the order stays at the first case, so that no
    // button offers a move.
    k = MaxCases > 0 ? std::clamp(k, 0, MaxCases - 1) : 0;
    const TSelectedCase* shown = nullptr;
    if (MaxCases > 0 && table) {
        // The comparison happens before the increment, so the loop stops on the k-th selected
        // case, counting from 0. With selected A, B, C, D and k = 2 it stops on C. With only A and
        // B selected, shown is left on B.
        int seen = 0;
        for (const auto* c : m.SelectedCases) {
            if (!c->FSelected) continue;
            shown = c;
            if (seen++ == k) break;
        }
    }
    if (shown) {
        const std::int32_t id = shown->GetID();
        // Reads a value as text. It fails without a variable or a value, and marks HasProtect when
        // the stored value is protected. text is assigned only on success.
        auto plain = [&](TVariable* v, QString& text) {
            std::string s;
            if (!v || !table->GetAsString(id, v, s, false)) return false;
            TValue* value = nullptr;
            if (table->GetValue(id, v, value) && value && value->IsProtected()) HasProtect = true;
            text = QStr(s);
            return true;
        };
        Caselabe->setText(QStr(table->GetFullIDName(id, ", ")));
        DissimilarityLabel->setText(QStr(FormatGeneral(4, shown->FDistance)));
        int r = 0;
        for (const auto* cv : m.ConditionalVars)
            SetCell(CondGrid, r++, 0, cv->Variable() ? QStr(cv->Variable()->DisplayName()) : QString());
        r = 0;
        for (const auto* rv : m.FOriginalRespVars)
            SetCell(ResponseGrid, r++, 0, rv->Variable() ? QStr(rv->Variable()->DisplayName()) : QString());
        r = 0;
        for (const auto* cv : m.ConditionalVars) {
            double x = 0;
            QString text;
            // A value is shown only if it reads both as a number and as text. The target and the
            // difference need a target that is present and not missing.
            if (cv->Variable() && table->GetAsDouble(id, cv->Variable(), x) && plain(cv->Variable(), text)) {
                SetCell(CondGrid, r, 1, text);
                const TValue* target = cv->Value();
                if (target && !target->Missing()) {
                    SetCell(CondGrid, r, 2, QStr(target->AsStringNoProt()));
                    SetCell(CondGrid, r, 3, CaseDifference(x, target->AsFloat()));
                }
            }
            ++r;
        }
        r = 0;
        for (const auto* rv : m.FOriginalRespVars) {
            QString text;
            // A response that cannot be read shows "-" instead of an empty cell.
            SetCell(ResponseGrid, r++, 1, plain(rv->Variable(), text) ? text : QString("-"));
        }
        // Lists, in the database's variable order, only the variables whose value exists and is
        // not missing.
        for (auto* v : db.OrderedVariables()) {
            TValue* value = nullptr;
            if (!table->GetValue(id, v, value) || !value || value->Missing()) continue;
            if (value->IsProtected()) HasProtect = true;
            const int row = FullGrid->rowCount();
            FullGrid->insertRow(row);
            SetCell(FullGrid, row, 0, QStr(v->Name()));
            SetCell(FullGrid, row, 1, QStr(v->FullName()));
            SetCell(FullGrid, row, 2, QStr(value->AsStringNoCat()));
        }
    }
    for (auto* g : {CondGrid, ResponseGrid, FullGrid}) g->resizeColumnsToContents();
    // CurrentCase holds the clamped order. The field shows it from 1. setText does not emit
    // textEdited, so this does not call Edit1Change again.
    CurrentCase = k;
    Edit1->setText(QString::number(k + 1));
    SpeedButton1->setEnabled(CurrentCase > 0);
    SpeedButton2->setEnabled(CurrentCase > 0);
    SpeedButton3->setEnabled(CurrentCase < MaxCases - 1);
    SpeedButton4->setEnabled(CurrentCase < MaxCases - 1);
}

// Empty text is ignored so the user can clear the field while typing. Out-of-range numbers are
// clamped by ShowCase: with MaxCases 5, typing 99 shows case 5 and rewrites the field to "5", and
// typing 0 shows case 1.
void TCasesDialog::Edit1Change(const QString& text) {
    if (text.isEmpty()) return;
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        Platform().ShowMessage("'" + StdStr(text) + "' is not a valid integer value");
        Edit1->setText(QString::number(CurrentCase + 1));
        return;
    }
    ShowCase(n - 1);
}

// Switches between the two pages and sets the button and header texts to match the page shown.
void TCasesDialog::Button2Click() {
    const bool full = !FullShown();
    Pages->setCurrentWidget(full ? static_cast<QWidget*>(FullGrid) : Pages->widget(0));
    Button2->setText(full ? "Back" : "Full information");
    HeaderLabel->setText(full ? "All variables:" : "Conditional variables:");
}

void TCasesDialog::Copy1Click(QTableWidget* grid) {
    if (!grid) return;
    // HasProtect covers everything shown for the current case, not only the grid being copied, so
    // any protected value blocks copying for users who are not managers.
    if (HasProtect && !db.IsManager()) {
        Platform().ShowMessage("protected data, cannot copy");
        return;
    }
    CopyGridToClipboard(grid, QString());
}

}  // namespace kerno

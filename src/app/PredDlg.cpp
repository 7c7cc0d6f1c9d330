/*
 * Fills a dialog page with each response variable's prediction and confidence limits, the cases
 * the model used in order of similarity, and the cross-validated goodness of fit. FormShow fills
 * everything it can at once and marks the limits and the fit as "Calculating..". It then sets
 * starting and starts Timer1, whose callback FormActivate runs the bootstrap and the
 * cross-validation and fills in the results. Selecting a prediction row fills the third column of
 * CasesGrid with that variable's value for each listed case. rowCases_ ties each CasesGrid row to
 * a case ID, so the value lookup does not depend on the model's case order.
 */
#include "app/PredDlg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AfterShow.h"
#include "app/GridTools.h"
#include "app/QtPlatform.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelBase.h"
#include "cbr/KerModelVar.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// Placeholder shared by the limit cells and GOFLabel; FormActivate compares GOFLabel's text
// against it to tell whether a fit was ever written.
const QString Calculating = "Calculating..";

QString Number(int digits, double value) { return QStr(FormatGeneral(digits, value)); }

// With no table the bare ID is shown; otherwise the table's full name is used, with a trailing ",
// " separator removed.
QString CaseName(TKernoTable* table, std::int32_t id) {
    if (!table) return QString::number(id);
    QString name = QStr(table->GetFullIDName(id, ", "));
    if (name.endsWith(", ")) name.chop(2);
    return name;
}

}  // namespace

// The fraction is scaled to a percentage before formatting, so 0.05 gives "5% CL (Bootstrapped)"
// and 0.95 gives "95% CL (Bootstrapped)".
QString ConfidenceHeader(double fraction) { return Number(3, fraction * 100) + "% CL (Bootstrapped)"; }

// The limit headers start at 5% and 95% here; FormShow replaces them with the model's own CL_p.
TPredDialog::TPredDialog(TKernoModelBase& aDb, QWidget* parent) : TMyWhizard(parent), db(aDb) {
    setWindowTitle("Predicted variables");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel("Predicted response variables:", Client);
    PredictionGrid = NewReadOnlyGrid(Client, {"Variable", "Prediction", ConfidenceHeader(0.05),
                                              ConfidenceHeader(0.95), "N"});
    PredictionGrid->setObjectName("PredictionGrid");
    PredictionGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PredictionGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    Label2 = new QLabel("Cases ordered on similarity", Client);
    CasesGrid = NewReadOnlyGrid(Client, {"CASE ID", "Distance", ""});
    CasesGrid->setObjectName("CasesGrid");
    layout->addWidget(Label1);
    layout->addWidget(PredictionGrid, 0);
    LimitsLabel = new QLabel(Client);
    LimitsLabel->setObjectName("LimitsLabel");
    LimitsLabel->setWordWrap(true);
    layout->addWidget(LimitsLabel);
    layout->addWidget(Label2);
    layout->addWidget(CasesGrid, 1);
    auto* bottom = new QHBoxLayout;
    CrossLabel = new QLabel("Cross-validation: ", Client);
    GOFLabel = new QLabel(Client);
    bottom->addWidget(CrossLabel);
    bottom->addWidget(GOFLabel);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    PopupMenu1 = new QMenu(this);
    RedoBootstrap1 = PopupMenu1->addAction("&Redo Bootstrap..");
    Copy1 = PopupMenu1->addAction("&Copy");
    // Both grids share one menu; AttachGridMenu records in PopupGrid which grid it was opened on,
    // and Copy acts on that grid.
    AttachGridMenu(PredictionGrid, PopupMenu1, &PopupGrid);
    AttachGridMenu(CasesGrid, PopupMenu1, &PopupGrid);
    connect(RedoBootstrap1, &QAction::triggered, this, [this] { RedoBootstrap1Click(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(PopupGrid); });
    // Reacts only when the row really changes, so moving between columns of the same row does not
    // refill the case values.
    connect(PredictionGrid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (row >= 0 && row != previous) PredictionGridSelectCell(row);
    });
    Timer1 = NewAfterShowTimer(this, [this] { FormActivate(); });
    resize(600, 480);
}

// Dereferences the base's model, so a model must be present whenever the dialog calls this.
TKernoModel& TPredDialog::Model() const { return *db.Model(); }

void TPredDialog::FormShow() {
    TKernoModel& m = Model();
    GOFLabel->setText(Calculating);
    setWindowTitle("Predicted variables of " + QStr(m.Title()));
    // A first prediction is computed here under the busy cursor if the model has none, so the
    // grids below have values to show.
    if (!m.HasPrediction()) {
        TBusyCursor busy;
        m.Wap();
    }
    TKernoTable* table = m.Host().CaseTable();
    // Cases outside the selection criteria have no distance (they would
    // head the list as -1): only the cases the model uses are listed.
    rowCases_.clear();
    // This filter must match the one in the fill loop below, so that CasesGrid row i and
    // rowCases_[i] refer to the same case.
    for (const auto* c : m.SelectedCases)
        if (c->FSelected) rowCases_.push_back(c->GetID());
    const bool hasCases = !rowCases_.empty();
    CasesGrid->setVisible(hasCases);
    Label2->setVisible(hasCases);
    CasesGrid->setRowCount(static_cast<int>(rowCases_.size()));
    int row = 0;
    for (const auto* c : m.SelectedCases) {
        if (!c->FSelected) continue;
        SetCell(CasesGrid, row, 0, CaseName(table, c->GetID()));
        SetNumberCell(CasesGrid, row, 1, Number(3, c->FDistance));
        SetCell(CasesGrid, row, 2, QString());
        ++row;
    }
    const double p = m.Opt().CL_p;
    PredictionGrid->setHorizontalHeaderLabels(
        {"Variable", "Prediction", ConfidenceHeader(p), ConfidenceHeader(1 - p), "N"});
    LimitsLabel->setText(QStr("Confidence limits: the " + LimitsDescription(p, m.Opt().LimitsRule) +
                              "; the prediction itself may lie outside them. N: the cases the prediction used. " +
                              NearestCasesRule(m.NNearestPoints)));
    // The limit columns start as placeholders; FormActivate replaces them once the bootstrap has
    // run.
    PredictionGrid->setRowCount(m.ResponseVars.Count());
    row = 0;
    for (const auto* r : m.ResponseVars) {
        SetCell(PredictionGrid, row, 0, r->Variable() ? QStr(r->Variable()->DisplayName()) : QString());
        SetNumberCell(PredictionGrid, row, 1, Number(3, r->FPrediction));
        ShowLimits(Calculating, Calculating, row);
        SetNumberCell(PredictionGrid, row, 4, QString::number(r->FNCases));
        ++row;
    }
    PredictionGrid->resizeColumnsToContents();
    CasesGrid->resizeColumnsToContents();
    // Selecting row 0 fills the cases' value column for the first response before the page is
    // shown.
    if (PredictionGrid->rowCount() > 0) {
        PredictionGrid->setCurrentCell(0, 0);
        PredictionGridSelectCell(0);
    }
    // Run after the rows are filled, because the height cap of PredictionGrid depends on the row
    // count.
    FormResize();
    starting = true;
    Timer1->start();
}

void TPredDialog::ShowLimits(const QString& lower, const QString& upper, int row) {
    SetNumberCell(PredictionGrid, row, 2, lower);
    SetNumberCell(PredictionGrid, row, 3, upper);
}

void TPredDialog::FormActivate() {
    // Runs only once per request: FormShow and RedoBootstrap1Click set starting, and the end of
    // this method clears it.
    if (!starting) return;
    TKernoModel& m = Model();
    bool bootstrapped = false;
    // bootstrapped becomes true only after WapWithBootstrap returns inside the calculation, so its
    // limits and fit are written only on success.
    RunCalculation([&] {
        m.WapWithBootstrap();
        bootstrapped = true;
        int row = 0;
        for (const auto* r : m.ResponseVars) ShowLimits(Number(3, r->FMinCL), Number(3, r->FMaxCL), row++);
        const double gof = m.CrossValidation();
        // Log likelihood and fraction correct mean nothing for a continuous response.
        GOFLabel->setText(m.GofMethodApplies(m.Opt().GofMethod)
                              ? Number(4, gof)
                              : "not for a continuous response (choose an adj. R2 measure in the options)");
    });
    // Without a finished bootstrap, every limit cell shows "-" instead of staying on
    // "Calculating..".
    if (!bootstrapped)
        for (int row = 0; row < PredictionGrid->rowCount(); ++row) ShowLimits("-", "-", row);
    // If the calculation never set the fit, the label still reads the placeholder, and it is
    // replaced here.
    if (GOFLabel->text() == Calculating) GOFLabel->setText("not available");
    PredictionGrid->resizeColumnsToContents();
    starting = false;
}

void TPredDialog::PredictionGridSelectCell(int row) {
    TKernoModel& m = Model();
    // Rows beyond the model's response list are ignored, which also covers an empty grid.
    if (row < 0 || row >= m.ResponseVars.Count()) return;
    // Recomputed for each selected variable, so HasProtect tracks only the column that is on show.
    HasProtect = false;
    TVariable* v = m.ResponseVars[row]->Variable();
    auto* header = CasesGrid->horizontalHeaderItem(2);
    if (!header) CasesGrid->setHorizontalHeaderItem(2, header = new QTableWidgetItem);
    header->setText(v ? QStr(v->DisplayName()) : QString());
    TKernoTable* table = m.Host().CaseTable();
    for (int i = 0; i < static_cast<int>(rowCases_.size()); ++i) {
        // Each case shows "-" unless there is a table, a variable and a found, non-missing value.
        QString text = "-";
        TValue* value = nullptr;
        if (table && v && table->GetValue(rowCases_[static_cast<size_t>(i)], v, value) && value &&
            !value->Missing()) {
            text = QStr(value->AsStringNoCat());
            if (value->IsProtected()) HasProtect = true;
        }
        SetCell(CasesGrid, i, 2, text);
    }
}

void TPredDialog::RedoBootstrap1Click() {
    // The limits of the last run are not to be reused.
    Model().SetChangedselection(true);
    for (int row = 0; row < PredictionGrid->rowCount(); ++row) ShowLimits(Calculating, Calculating, row);
    GOFLabel->setText(Calculating);
    // Setting starting and restarting the timer makes FormActivate run the whole bootstrap again.
    starting = true;
    Timer1->start();
}

void TPredDialog::Copy1Click(QTableWidget* grid) {
    if (!grid) return;
    // Only the cases grid can hold protected values; non-managers cannot copy it while one is
    // shown, but the predictions grid can always be copied.
    if (HasProtect && !db.IsManager() && grid == CasesGrid) {
        Platform().ShowMessage("cannot copy protected data");
        return;
    }
    CopyGridToClipboard(grid, QString());
}

void TPredDialog::hideEvent(QHideEvent* event) {
    // A page closed before its calculation started does not calculate.
    Timer1->stop();
    TMyWhizard::hideEvent(event);
}

void TPredDialog::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first, so Client has its new height when FormResize reads
    // it.
    TMyWhizard::resizeEvent(event);
    FormResize();
}

void TPredDialog::FormResize() {
    auto* layout = static_cast<QVBoxLayout*>(Client->layout());
    // With the cases hidden, the predictions grid has no height cap and takes all the stretch.
    if (!CasesGrid->isVisibleTo(this)) {
        PredictionGrid->setMaximumHeight(QWIDGETSIZE_MAX);
        layout->setStretchFactor(PredictionGrid, 1);
        return;
    }
    // The predictions take what their rows need, at most half the page; the
    // cases have the rest.
    layout->setStretchFactor(PredictionGrid, 0);
    // Example: a 25 px header, a 1 px frame and three 30 px rows give 25+2+2+90 = 119. On a 400 px
    // client the cap is min(119, 200) = 119. On a 100 px client it is max(60, 50) = 60.
    int rows = PredictionGrid->horizontalHeader()->height() + 2 * PredictionGrid->frameWidth() + 2;
    for (int r = 0; r < PredictionGrid->rowCount(); ++r) rows += PredictionGrid->rowHeight(r);
    if (PredictionGrid->horizontalScrollBar()->isVisible()) rows += PredictionGrid->horizontalScrollBar()->height();
    PredictionGrid->setMaximumHeight(std::max(60, std::min(rows, Client->height() / 2)));
}

}  // namespace kerno

/*
 * Builds the result window for a paused or ended run, read directly from the search object that
 * db.CRS() returns. The rank spin box calls Fill, which rewrites the labels and the two-column
 * grid for that rank; FitGrid then widens the grid so that no value is cut off. OK goes through
 * done, which first calls ConfirmFile; this loops until MayOverwrite accepts the file name or the
 * user cancels the save dialog. After exec the caller reads FileName, Rank and UseNowCheck.
 */
#include "app/CRSResDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "optim/KerOptimBase.h"

namespace kerno {

// Ranks count from 0: rank 3 gives "4th Best".
QString RankHeader(int rank) {
    switch (rank) {
        case 0:
            return "Best";
        case 1:
            return "2nd Best";
        case 2:
            return "3rd Best";
        default:
            return QString::number(rank + 1) + "th Best";
    }
}

// Stopped, and any value not listed, falls to "Optimization stopped".
QString OutcomeTitle(TRunOutcome outcome) {
    switch (outcome) {
        case TRunOutcome::Converged:
            return "Optimization converged";
        case TRunOutcome::Finished:
            return "Optimization finished";
        default:
            return "Optimization stopped";
    }
}

TCRSResDialog::TCRSResDialog(TKernoOptimBase& aDb, const QString& fileName, TRunOutcome outcome, QWidget* parent)
    : TMyDialog(parent), db(aDb), FFileName(fileName) {
    setWindowTitle(OutcomeTitle(outcome));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(Client);
    grid->setContentsMargins(0, 0, 0, 0);
    ConvergLabel = new QLabel(Client);
    BestLabel = new QLabel(Client);
    GOFLabel1 = new QLabel("Goodness of fit:", Client);
    GOFLabel = new QLabel(Client);
    ModelLabel = new QLabel(Client);
    ModelLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ModelLabel->setWordWrap(true);
    grid->addWidget(new QLabel("Convergence:", Client), 0, 0);
    grid->addWidget(ConvergLabel, 0, 1);
    grid->addWidget(new QLabel("Best goodness of fit:", Client), 1, 0);
    grid->addWidget(BestLabel, 1, 1);
    grid->addWidget(GOFLabel1, 2, 0);
    grid->addWidget(GOFLabel, 2, 1);
    ParamsGrid = new QTableWidget(0, 2, Client);
    ParamsGrid->verticalHeader()->hide();
    ParamsGrid->verticalHeader()->setDefaultSectionSize(ParamsGrid->fontMetrics().height() + 6);
    ParamsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParamsGrid->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(ParamsGrid, 3, 0, 1, 2);
    NthBestUpDown = new QSpinBox(Client);
    NthBestUpDown->setToolTip("Select another parameterset");
    NthBestUpDown->setPrefix("Rank ");
    grid->addWidget(NthBestUpDown, 3, 2, Qt::AlignTop);
    // Nothing is written before OK: the label says what OK will do.
    grid->addWidget(new QLabel("OK saves the resulting model to:", Client), 4, 0, 1, 3);
    grid->addWidget(ModelLabel, 5, 0, 1, 3);
    UseNowCheck = new QCheckBox("Use this model now", Client);
    grid->addWidget(UseNowCheck, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    const TKerCRSObj* crs = db.CRS();
    // Ranks exist only for members already evaluated.
    const int n = crs ? std::min(crs->GetParCount(), std::min(crs->Iter(), crs->VaseSize())) : 0;
    // Ranks run from 1 to the smallest of GetParCount, Iter and VaseSize, so 5 parameters, 3
    // iterations and 20 members allow ranks 1 to 3; with no search object, or n of 0, the range is
    // just 1, and the box is enabled only when there is more than one rank.
    NthBestUpDown->setRange(1, n > 0 ? n : 1);
    NthBestUpDown->setValue(1);
    NthBestUpDown->setEnabled(n > 1);
    connect(NthBestUpDown, &QSpinBox::valueChanged, this, [this] { Fill(); });
    resize(440, 420);
    // The first fill shows rank 1, the best member.
    Fill();
}

// A spin box value of 1 gives rank 0.
int TCRSResDialog::Rank() const { return NthBestUpDown->value() - 1; }

void TCRSResDialog::Fill() {
    const int r = Rank();
    ModelLabel->setText(FFileName);
    // The separate goodness-of-fit row appears only for lower ranks, because BestLabel already
    // holds the best one.
    GOFLabel1->setVisible(r > 0);
    GOFLabel->setVisible(r > 0);
    TKerCRSObj* crs = db.CRS();
    // With no search object only the file label is set, and the grid stays empty.
    if (!crs) return;
    ConvergLabel->setText(QStr(FormatGeneral(5, crs->GetLastConvergence())));
    BestLabel->setText(QStr(FormatGeneral(5, crs->BestGof())));
    ParamsGrid->setHorizontalHeaderLabels({"Parameter", RankHeader(r)});
    if (r > 0) GOFLabel->setText(QStr(FormatGeneral(5, crs->NthBestGOF(r))));
    const int n = crs->GetParCount();
    // Each fill replaces every item, so changing the rank never leaves stale rows behind.
    ParamsGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        ParamsGrid->setItem(i, 0, new QTableWidgetItem(QStr(crs->GetParamName(i))));
        auto* value = new QTableWidgetItem(QStr(FormatGeneral(4, crs->NthBestPar(r, i))));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ParamsGrid->setItem(i, 1, value);
    }
    FitGrid();
}

void TCRSResDialog::FitGrid() {
    // A stretched last column keeps its size; measured unstretched, it
    // takes the width of its texts.
    QHeaderView* header = ParamsGrid->horizontalHeader();
    header->setStretchLastSection(false);
    ParamsGrid->resizeColumnsToContents();
    // The total width of all columns measured at their content sizes.
    const int columns = header->length();
    header->setStretchLastSection(true);
    const int frame = 2 * ParamsGrid->frameWidth();
    // Room for a vertical scroll bar, which long lists of parameters get.
    const int bar = ParamsGrid->verticalScrollBar()->sizeHint().width();
    // The minimum width only grows, so a rank with shorter texts does not shrink the grid again.
    ParamsGrid->setMinimumWidth(std::max(ParamsGrid->minimumWidth(), columns + frame + bar));
    // Laid out now, the window grows at once to its new minimum width.
    Client->layout()->activate();
    layout()->activate();
}

bool TCRSResDialog::ConfirmFile() {
    // Each pass asks MayOverwrite about the current name, including a name just picked. For that
    // reason the save dialog passes DontConfirmOverwrite, so the user is not asked twice about the
    // same file.
    for (;;) {
        if (MayOverwrite(StdStr(FFileName))) return true;
        const QString name = QFileDialog::getSaveFileName(this, "Save optimized model", FFileName,
                                                          "Model files (*.ker);;All files (*)", nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        // An empty name means the save dialog was cancelled, and OK is given up.
        if (name.isEmpty()) return false;
        FFileName = name;
        ModelLabel->setText(FFileName);
    }
}

void TCRSResDialog::done(int r) {
    // Only OK needs a writable file; if the user gives up, the window stays open and Cancel still
    // closes it at once.
    if (r == QDialog::Accepted && !ConfirmFile()) return;
    TMyDialog::done(r);
}

}  // namespace kerno

#include "app/CRSResDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>

#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "optim/KerOptimBase.h"

namespace kerno {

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

TCRSResDialog::TCRSResDialog(TKernoOptimBase& aDb, bool saved, QWidget* parent)
    : TMyDialog(parent), db(aDb), FSaved(saved) {
    setWindowTitle("Optimization stopped");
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
    grid->addWidget(new QLabel("The resulting model is saved to:", Client), 4, 0, 1, 3);
    grid->addWidget(ModelLabel, 5, 0, 1, 3);
    UseNowCheck = new QCheckBox("Use this model now", Client);
    grid->addWidget(UseNowCheck, 6, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    const TKerCRSObj* crs = db.CRS();
    // Ranks exist only for members already evaluated.
    const int n = crs ? std::min(crs->GetParCount(), std::min(crs->Iter(), crs->VaseSize())) : 0;
    NthBestUpDown->setRange(1, n > 0 ? n : 1);
    NthBestUpDown->setValue(1);
    NthBestUpDown->setEnabled(n > 1);
    UseNowCheck->setEnabled(FSaved);
    connect(NthBestUpDown, &QSpinBox::valueChanged, this, [this] { Fill(); });
    Fill();
    resize(440, 420);
}

int TCRSResDialog::Rank() const { return NthBestUpDown->value() - 1; }

void TCRSResDialog::Fill() {
    const int r = Rank();
    ModelLabel->setText(FSaved ? QStr(db.SaveFileName()) : "(not saved)");
    GOFLabel1->setVisible(r > 0);
    GOFLabel->setVisible(r > 0);
    TKerCRSObj* crs = db.CRS();
    if (!crs) return;
    ConvergLabel->setText(QStr(FormatGeneral(5, crs->GetLastConvergence())));
    BestLabel->setText(QStr(FormatGeneral(5, crs->BestGof())));
    ParamsGrid->setHorizontalHeaderLabels({"Parameter", RankHeader(r)});
    if (r > 0) GOFLabel->setText(QStr(FormatGeneral(5, crs->NthBestGOF(r))));
    const int n = crs->GetParCount();
    ParamsGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        ParamsGrid->setItem(i, 0, new QTableWidgetItem(QStr(crs->GetParamName(i))));
        auto* value = new QTableWidgetItem(QStr(FormatGeneral(4, crs->NthBestPar(r, i))));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ParamsGrid->setItem(i, 1, value);
    }
    ParamsGrid->resizeColumnToContents(0);
}

}  // namespace kerno

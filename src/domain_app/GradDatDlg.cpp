/*
 * Edits the concentration steps and the observed effect classes of the TGradDialog that owns this
 * dialog. Changes to the number of steps and to concentration cells go straight into the owner
 * through SetnConc, SetTU and SetLogTU. Observation cells are held as text in FObsText and are
 * written back through SetObs only in accept(), and only when every cell parses. The updating_
 * flag is set around every cell write the code makes, so the cellChanged handlers ignore them. The
 * observations grid is refilled when its tab is shown, so its concentration column follows edits
 * made on the first page.
 */
#include "domain_app/GradDatDlg.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/NumEdit.h"
#include "app/QtPlatform.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "domain/AquBase.h"
#include "domain_app/GradDlg.h"

namespace aquarix {

using kerno::QStr;
using kerno::StdStr;

namespace {

// Adds a right-click menu whose single action copies the whole grid to the clipboard.
void AddCopyMenu(QTableWidget* grid) {
    auto* copy = new QAction("Copy to clipboard", grid);
    grid->addAction(copy);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(copy, &QAction::triggered, grid, [grid] { kerno::CopyGridToClipboard(grid, QString()); });
}

// Makes a right-aligned cell; setItem hands its ownership to the table.
QTableWidgetItem* NumberItem(const std::string& text) {
    auto* item = new QTableWidgetItem(QStr(text));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

TGradDataDialog::TGradDataDialog(TGradDialog* aGradDialog) : TMyDialog(aGradDialog), FGradDialog(aGradDialog) {
    setWindowTitle("Concentration range");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(Client);
    layout->addWidget(PageControl);

    auto* concPage = new QWidget;
    auto* cv = new QVBoxLayout(concPage);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Number of concentrations", concPage));
    NConcEdit = new QSpinBox(concPage);
    // At least one step: the sweep and both grids need one.
    NConcEdit->setRange(1, 30000);
    // valueChanged fires only after Enter or loss of focus, so typing 120 does not resize the
    // steps to 1 and then to 12 first.
    NConcEdit->setKeyboardTracking(false);
    // Clamped to 1, the spin box's own minimum.
    NConcEdit->setValue(std::max(1, FGradDialog->nConc()));
    row->addWidget(NConcEdit);
    row->addStretch(1);
    UpdateButton = new QPushButton("Update logarithmically", concPage);
    // With autoDefault off, this button never becomes the one Enter presses.
    UpdateButton->setAutoDefault(false);
    row->addWidget(UpdateButton);
    cv->addLayout(row);
    ConcGrid = new QTableWidget(0, 2, concPage);
    const QString conc = "Conc. (" + kerno::QStr(ConcentrationUnit()) + ")";
    ConcGrid->setHorizontalHeaderLabels({conc, "Tox.Unit"});
    ConcGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Each row is 6 px taller than a line of text.
    ConcGrid->verticalHeader()->setDefaultSectionSize(ConcGrid->fontMetrics().height() + 6);
    AddCopyMenu(ConcGrid);
    kerno::InstallNumberCells(ConcGrid, kerno::fkDigits | kerno::fkReal);
    cv->addWidget(ConcGrid);
    PageControl->addTab(concPage, "Concentrations");

    auto* obsPage = new QWidget;
    auto* ov = new QVBoxLayout(obsPage);
    ObsLabel = new QLabel("If available, enter observed data below:", obsPage);
    ov->addWidget(ObsLabel);
    const int groups = FGradDialog->NGroups();
    // One column for the concentration plus one per group, so three groups give four columns.
    ObsGrid = new QTableWidget(0, groups + 1, obsPage);
    QStringList headers = {conc};
    for (int g = 0; g < groups; ++g) headers << FGradDialog->GroupName(g);
    ObsGrid->setHorizontalHeaderLabels(headers);
    ObsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ObsGrid->verticalHeader()->setDefaultSectionSize(ObsGrid->fontMetrics().height() + 6);
    AddCopyMenu(ObsGrid);
    ov->addWidget(ObsGrid);
    PageControl->addTab(obsPage, "Observed effects");

    // Seeds the texts for max(nConc, ObsCount) steps, so observations kept beyond the current step
    // count survive. Values above 1e-30 show rounded to the nearest integer (2.0 shows as 2), and
    // anything smaller shows as an empty cell.
    FObsText.resize(static_cast<size_t>(groups));
    for (int g = 0; g < groups; ++g) {
        auto& texts = FObsText[static_cast<size_t>(g)];
        const int stored = std::max(FGradDialog->nConc(), FGradDialog->ObsCount(g));
        for (int i = 0; i < stored; ++i) {
            const double obs = FGradDialog->Obs(i, g);
            texts.push_back(obs > 1e-30 ? QString::number(std::lround(obs)) : QString());
        }
    }

    connect(NConcEdit, &QSpinBox::valueChanged, this, [this](int n) { NConcChanged(n); });
    connect(UpdateButton, &QPushButton::clicked, this, [this] { UpdateLogarithmically(); });
    connect(ConcGrid, &QTableWidget::cellChanged, this, [this](int r, int c) { ConcCellChanged(r, c); });
    connect(ObsGrid, &QTableWidget::cellChanged, this, [this](int r, int c) {
        // Skips the code's own writes and column 0, which holds the read-only concentrations. A
        // row past the group's stored texts grows that list first.
        if (updating_ || c < 1) return;
        auto& texts = FObsText[static_cast<size_t>(c - 1)];
        if (texts.size() <= static_cast<size_t>(r)) texts.resize(static_cast<size_t>(r) + 1);
        texts[static_cast<size_t>(r)] = ObsGrid->item(r, c)->text();
    });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        // Page 1 is the observations tab, refilled so it shows the current steps.
        if (page == 1) FillObsGrid();
    });
    FillConcGrid();
    FillObsGrid();
    resize(520, 460);
}

void TGradDataDialog::FillConcGrid() {
    // Set for the whole rebuild, because each setItem would otherwise reach ConcCellChanged.
    updating_ = true;
    const int n = FGradDialog->nConc();
    ConcGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        ConcGrid->setItem(i, 0, NumberItem(kerno::FormatGeneral(5, FGradDialog->ConcMug(i))));
        ConcGrid->setItem(i, 1, NumberItem(kerno::FormatGeneral(5, FGradDialog->TU(i))));
    }
    updating_ = false;
}

void TGradDataDialog::FillObsGrid() {
    updating_ = true;
    const int n = FGradDialog->nConc();
    ObsGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        auto* conc = NumberItem(kerno::FormatGeneral(5, FGradDialog->ConcMug(i)));
        // Concentrations are shown here for reference only and are edited on the first page.
        conc->setFlags(conc->flags() & ~Qt::ItemIsEditable);
        ObsGrid->setItem(i, 0, conc);
        for (size_t g = 0; g < FObsText.size(); ++g) {
            const auto& texts = FObsText[g];
            // Steps with no stored text get an empty cell.
            ObsGrid->setItem(i, static_cast<int>(g) + 1,
                             NumberItem(static_cast<size_t>(i) < texts.size() ? StdStr(texts[static_cast<size_t>(i)])
                                                                              : std::string()));
        }
    }
    updating_ = false;
}

void TGradDataDialog::NConcChanged(int n) {
    const int old = FGradDialog->nConc();
    if (n == old) return;
    // Keeps the toxic unit of the last existing step as the seed for any new steps.
    const double t = old > 0 ? FGradDialog->TU(old - 1) : 0;
    FGradDialog->SetnConc(n);
    // When the count grows, SetLogTU runs again from the old last step (index old-1) with its own
    // value. Growing from 5 to 8 steps therefore continues from step 5.
    if (n > old && old > 0) FGradDialog->SetLogTU(old - 1, t);
    // Keeps the remembered row within the new count, so a later logarithmic update cannot start
    // past the end.
    LastRow = std::min(LastRow, n);
    FillConcGrid();
    // The observations grid is refilled now only if it is visible; otherwise the tab switch does
    // it.
    if (PageControl->currentIndex() == 1) FillObsGrid();
}

void TGradDataDialog::UpdateLogarithmically() {
    // LastRow counts from 1 and is 0 when no row has been edited, so the update then starts from
    // the first row.
    const int r = std::max(LastRow, 1);
    if (r > FGradDialog->nConc()) return;
    // Re-runs SetLogTU from that row with the row's own toxic unit, then shows the result.
    FGradDialog->SetLogTU(r - 1, FGradDialog->TU(r - 1));
    FillConcGrid();
}

void TGradDataDialog::ConcCellChanged(int row, int column) {
    if (updating_) return;
    const std::string text = kerno::TrimText(StdStr(ConcGrid->item(row, column)->text()));
    // An emptied cell changes nothing in the owner and keeps its empty text.
    if (text.empty()) return;
    const auto value = kerno::ParseNumber(text);
    const double hc50 = FGradDialog->Database().CurrentHC50();
    // A concentration can become a toxic unit only with an HC50 that is present and positive.
    const bool knownHC50 = !kerno::IsMissingFloat(hc50) && hc50 > 0;
    std::string refusal;
    if (!value)
        refusal = "'" + text + "' is not a valid floating point value";
    else if (*value < 0)
        refusal = "A concentration or toxic unit cannot be negative";
    else if (column == 0 && !knownHC50)
        refusal = "The substance has no HC50: enter toxic units";
    if (!refusal.empty()) {
        kerno::Platform().ShowMessage(refusal);
        // A refused entry puts the owner's current value back into the cell. updating_ keeps that
        // write from re-entering this handler.
        updating_ = true;
        ConcGrid->item(row, column)
            ->setText(QStr(kerno::FormatGeneral(5, column == 0 ? FGradDialog->ConcMug(row) : FGradDialog->TU(row))));
        updating_ = false;
        return;
    }
    // A concentration is divided by the HC50: 50 with an HC50 of 200 gives 0.25 toxic units.
    const double tu = column == 0 ? *value / hc50 : *value;
    FGradDialog->SetTU(row, tu);
    updating_ = true;
    // Rewrites the other column so both columns stay consistent with the stored toxic unit.
    if (column == 0)
        ConcGrid->item(row, 1)->setText(QStr(kerno::FormatGeneral(15, tu)));
    else
        ConcGrid->item(row, 0)->setText(QStr(kerno::FormatGeneral(15, FGradDialog->ConcMug(row))));
    updating_ = false;
    // Stored counting from 1, as UpdateLogarithmically expects.
    LastRow = row + 1;
}

bool TGradDataDialog::StoreObservations() {
    const int nClasses = FGradDialog->NClasses();
    // Every cell is parsed before anything is written, so one bad cell leaves all of the owner's
    // observations unchanged.
    std::vector<std::vector<int>> values(FObsText.size());
    for (size_t g = 0; g < FObsText.size(); ++g)
        for (size_t i = 0; i < FObsText[g].size(); ++i) {
            const std::string text = kerno::TrimText(StdStr(FObsText[g][i]));
            // An empty cell stores 0, the value shown again as an empty cell.
            int cls = 0;
            if (!text.empty()) {
                const auto v = kerno::ParseInteger(text);
                std::string refusal;
                if (!v)
                    refusal = "'" + text + "' is not a valid integer value";
                else if (*v < 0 || *v > nClasses)
                    refusal = "'" + text + "' is no effect class: enter 1 to " + std::to_string(nClasses) +
                              ", or nothing where none was observed";
                if (!refusal.empty()) {
                    kerno::Platform().ShowMessage(refusal);
                    // Shows the observations tab and selects the bad cell, if its step is within
                    // the rows shown.
                    PageControl->setCurrentIndex(1);
                    if (static_cast<int>(i) < ObsGrid->rowCount())
                        ObsGrid->setCurrentCell(static_cast<int>(i), static_cast<int>(g) + 1);
                    return false;
                }
                cls = *v;
            }
            values[g].push_back(cls);
        }
    // Writes every stored step, including those kept beyond the current count.
    for (size_t g = 0; g < values.size(); ++g)
        for (size_t i = 0; i < values[g].size(); ++i)
            FGradDialog->SetObs(static_cast<int>(i), static_cast<int>(g), values[g][i]);
    return true;
}

void TGradDataDialog::accept() {
    // The dialog stays open until the observations store without error.
    if (!StoreObservations()) return;
    TMyDialog::accept();
}

}  // namespace aquarix

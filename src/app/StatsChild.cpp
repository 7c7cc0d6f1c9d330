/*
 * Builds a statistics window: a bar with the Variables button and a cases label, and a vertical
 * splitter with a read-only table of one row per variable above a pane for a single plot.
 * SetVariables stores the names and calls UpdateData, which drops names the database no longer
 * resolves, recomputes the summaries and the heading, and then calls FillGrid. FillGrid rewrites
 * the table, keeps the current row where it can and calls ShowPlot, which swaps the one plot in
 * the pane. Moving the current cell calls ShowPlot as well.
 */
#include "app/StatsChild.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ChooseVarsDlg.h"
#include "app/PlotChild.h"
#include "app/QtPlatform.h"
#include "core/KerBase.h"
#include "core/KerTable.h"
#include "plot/BarPlot.h"

namespace kerno {

TStatsChild::TStatsChild(TKerno& db, std::vector<std::string> variables, QWidget* parent)
    : TMDIChild(parent), FDatabase(db) {
    setWindowTitle("Statistics");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    ChooseButton = new QPushButton("&Variables...", this);
    CasesLabel = new QLabel(this);
    bar->addWidget(ChooseButton);
    bar->addWidget(CasesLabel, 1);
    layout->addLayout(bar);
    Splitter = new QSplitter(Qt::Vertical, this);
    Grid = new QTableWidget(this);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->setVisible(false);
    // The columns are "Variable", one per SummaryColumns entry, then "categories"; FillGrid builds
    // its cells in this same order.
    QStringList headers{"Variable"};
    for (const std::string& c : SummaryColumns()) headers << QStr(c);
    headers << "categories";
    Grid->setColumnCount(static_cast<int>(headers.size()));
    Grid->setHorizontalHeaderLabels(headers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Splitter->addWidget(Grid);
    // The plots come and go in a pane of their own, so that the splitter
    // keeps the sizes the user gave it.
    PlotPane = new QWidget(this);
    auto* pane = new QVBoxLayout(PlotPane);
    pane->setContentsMargins(0, 0, 0, 0);
    Splitter->addWidget(PlotPane);
    // Factors 2 and 3 give the table two fifths and the plot pane three fifths of the height the
    // splitter shares out.
    Splitter->setStretchFactor(0, 2);
    Splitter->setStretchFactor(1, 3);
    layout->addWidget(Splitter, 1);
    connect(ChooseButton, &QPushButton::clicked, this, [this] { ChooseVariables(); });
    // Only the new row, the signal's first argument, is used; the column arguments are dropped.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row) { ShowPlot(row); });
    resize(760, 560);
    // Runs last because UpdateData fills CasesLabel, Grid and PlotPane, which must already exist.
    SetVariables(std::move(variables));
}

void TStatsChild::SetVariables(std::vector<std::string> names) {
    FVariables = std::move(names);
    UpdateData();
}

void TStatsChild::ChooseVariables() {
    TChooseVarsDialog dialog(FDatabase, FVariables, this);
    if (dialog.exec() == QDialog::Accepted) SetVariables(dialog.Chosen());
}

void TStatsChild::UpdateData() {
    std::vector<const TVariable*> vars;
    std::vector<std::string> kept;
    // Names with no variable are dropped from FVariables as well, so Variables() reports only what
    // the table shows.
    for (const std::string& name : FVariables)
        if (const TVariable* v = FDatabase.GetVariable(name)) {
            vars.push_back(v);
            kept.push_back(name);
        }
    FVariables = std::move(kept);
    const int cases = static_cast<int>(CasesInForce(FDatabase).size());
    FSummaries = Describe(FDatabase, vars);
    // The heading gets a filter text only while the records are filtered; otherwise an empty
    // string.
    const std::string filter = FDatabase.Records()->Filtered() ? FDatabase.Records()->Filter() : std::string();
    CasesLabel->setText(QStr(SummaryHeading(cases, filter, FSummaries)));
    FillGrid();
}

void TStatsChild::FillGrid() {
    // currentRow is -1 when no row is current, so it starts from row 0.
    const int current = std::max(Grid->currentRow(), 0);
    // Blocking signals keeps currentCellChanged from drawing plots while rows are rebuilt;
    // ShowPlot is called once at the end.
    const QSignalBlocker quiet(Grid);
    Grid->setRowCount(static_cast<int>(FSummaries.size()));
    for (int r = 0; r < Grid->rowCount(); ++r) {
        const TVariableSummary& s = FSummaries[static_cast<size_t>(r)];
        QStringList cells{QStr(s.Name)};
        for (const std::string& c : SummaryCells(s)) cells << QStr(c);
        cells << QStr(CategoriesText(s));
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Numbers line up on the right, as in the command line's table.
            if (c > 0 && c < cells.size() - 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, c, item);
        }
    }
    Grid->resizeColumnsToContents();
    // E.g. row 5 current and now 3 summaries gives row 2; with no summaries row is -1, and
    // ShowPlot(-1) just removes the old plot.
    const int row = std::min(current, Grid->rowCount() - 1);
    Grid->setCurrentCell(row, 0);
    ShowPlot(row);
}

void TStatsChild::ShowPlot(int row) {
    // The previous plot is deleted first, so the pane never holds more than one.
    delete FPlot;
    FPlot = nullptr;
    if (row < 0 || row >= static_cast<int>(FSummaries.size())) return;
    const TVariableSummary& s = FSummaries[static_cast<size_t>(row)];
    std::unique_ptr<TPlot> plot;
    // Numeric variables get a histogram of their case values, any other kind a plot of the
    // summary's categories.
    if (s.Kind == TSummaryKind::Numbers) {
        const TVariable* v = FDatabase.GetVariable(s.Name);
        // A summary whose variable can no longer be found leaves the pane empty.
        if (!v) return;
        plot = MakeHistogramPlot(s.Name, Histogram(CaseNumbers(FDatabase, *v)));
    } else {
        plot = MakeCategoryPlot(s.Name, s.Categories);
    }
    FPlot = new TPlotChild(std::move(plot), this);
    FPlot->setWindowTitle(QStr(s.Name));
    FPlot->setMinimumHeight(200);
    PlotPane->layout()->addWidget(FPlot);
    FPlot->show();
}

}  // namespace kerno

// The "Statistics" window: the descriptive statistics of chosen variables
// over the cases in force, one row per variable (the numbers of `aquarix
// describe`), and below them the current variable's histogram or its
// cases per category, drawn by the plot engine.
#pragma once
#include <string>
#include <vector>

#include "app/MyChld.h"
#include "core/KerDescribe.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace kerno {

class TKerno;
class TPlotChild;

class TStatsChild : public TMDIChild {
    Q_OBJECT
public:
    TStatsChild(TKerno& db, std::vector<std::string> variables, QWidget* parent = nullptr);

    QPushButton* ChooseButton = nullptr;
    QLabel* CasesLabel = nullptr;
    QSplitter* Splitter = nullptr;
    QTableWidget* Grid = nullptr;
    QWidget* PlotPane = nullptr;

    // The variables shown, by name; a name the data no longer hold is dropped.
    const std::vector<std::string>& Variables() const { return FVariables; }
    void SetVariables(std::vector<std::string> names);
    const std::vector<TVariableSummary>& Summaries() const { return FSummaries; }
    // The plot of the current row's variable; null when there is none.
    TPlotChild* Plot() const { return FPlot; }
    // "Variables...": the checklist, and the table anew when it was accepted.
    void ChooseVariables();
    // The data or the case selection changed.
    void UpdateData() override;

private:
    void FillGrid();
    void ShowPlot(int row);

    TKerno& FDatabase;
    std::vector<std::string> FVariables;
    std::vector<TVariableSummary> FSummaries;
    TPlotChild* FPlot = nullptr;
};

}  // namespace kerno

// The page that follows a prediction: every response variable with its
// prediction and bootstrapped confidence limits, the cases in order of
// similarity, and the goodness of fit in cross-validation. The bootstrap and
// the cross-validation run once the page is on screen.
#pragma once
#include <cstdint>
#include <vector>

#include "app/MyWhiz.h"

class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QTimer;

namespace kerno {

class TKernoModel;
class TKernoModelBase;

// "5% CL (Bootstrapped)": the percentage with up to three significant digits,
// so that 95 and 97.5 read as such.
QString ConfidenceHeader(double fraction);

class TPredDialog : public TMyWhizard {
    Q_OBJECT
public:
    explicit TPredDialog(TKernoModelBase& db, QWidget* parent = nullptr);

    // The next activation bootstraps and cross-validates.
    bool starting = false;
    // A protected value is on show in CasesGrid.
    bool HasProtect = false;

    QLabel* Label1 = nullptr;
    QTableWidget* PredictionGrid = nullptr;
    QLabel* Label2 = nullptr;
    QTableWidget* CasesGrid = nullptr;
    QLabel *CrossLabel = nullptr, *GOFLabel = nullptr;
    // What the limits are and what N counts.
    QLabel* LimitsLabel = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *RedoBootstrap1 = nullptr, *Copy1 = nullptr;
    // The grid the pop-up menu was opened on.
    QTableWidget* PopupGrid = nullptr;
    QTimer* Timer1 = nullptr;

    void FormActivate();
    void PredictionGridSelectCell(int row);
    void RedoBootstrap1Click();
    void Copy1Click(QTableWidget* grid);

protected:
    void FormShow() override;
    QString HelpKeyword() const override { return "Predicted variables"; }
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TKernoModel& Model() const;
    void FormResize();
    void ShowLimits(const QString& lower, const QString& upper, int row);

    TKernoModelBase& db;
    // The record of each row of CasesGrid: the model reorders its cases while
    // it cross-validates.
    std::vector<std::int32_t> rowCases_;
};

}  // namespace kerno

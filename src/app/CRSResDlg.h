// The window shown when an optimisation run is closed: the convergence, the
// best goodness of fit, the parameter set of a chosen rank, where the model
// was saved, and whether to use it now.
#pragma once
#include <QString>

#include "app/MyDlg.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace kerno {

class TKernoOptimBase;

// "Best", "2nd Best", "3rd Best", then "4th Best" and on.
QString RankHeader(int rank);

class TCRSResDialog : public TMyDialog {
    Q_OBJECT
public:
    // The run must be paused or over: the dialog reads the search directly.
    // Without `saved` the model label says that nothing was written and the
    // model cannot be used.
    TCRSResDialog(TKernoOptimBase& db, bool saved, QWidget* parent = nullptr);

    QLabel *ConvergLabel = nullptr, *BestLabel = nullptr, *GOFLabel1 = nullptr, *GOFLabel = nullptr;
    QLabel* ModelLabel = nullptr;
    QTableWidget* ParamsGrid = nullptr;
    // Shows the rank counted from 1; Rank() is 0 for the best member.
    QSpinBox* NthBestUpDown = nullptr;
    QCheckBox* UseNowCheck = nullptr;

    int Rank() const;
    void Fill();

private:
    TKernoOptimBase& db;
    bool FSaved;
};

}  // namespace kerno

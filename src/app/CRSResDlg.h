// The window shown when an optimisation run is closed: the convergence, the
// best goodness of fit, the parameter set of a chosen rank, the file the model
// is saved to, and whether to use it now.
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

// How a run came to the result window; the window is titled after it.
enum class TRunOutcome {
    Stopped,    // the user closed it, or it ran out of evaluations or failed
    Converged,  // it reached the convergence criterion
    Finished,   // a stepwise run went through all its candidates
};
QString OutcomeTitle(TRunOutcome outcome);

class TCRSResDialog : public TMyDialog {
    Q_OBJECT
public:
    // The run must be paused or over: the dialog reads the search directly.
    // OK saves the model into fileName, so it first makes sure that the file
    // may be written (asking before an existing file is replaced, or for
    // another file); nothing is written here.
    TCRSResDialog(TKernoOptimBase& db, const QString& fileName, TRunOutcome outcome, QWidget* parent = nullptr);

    QLabel *ConvergLabel = nullptr, *BestLabel = nullptr, *GOFLabel1 = nullptr, *GOFLabel = nullptr;
    QLabel* ModelLabel = nullptr;
    QTableWidget* ParamsGrid = nullptr;
    // Shows the rank counted from 1; Rank() is 0 for the best member.
    QSpinBox* NthBestUpDown = nullptr;
    QCheckBox* UseNowCheck = nullptr;

    int Rank() const;
    void Fill();
    // The file OK agreed to write.
    const QString& FileName() const { return FFileName; }

protected:
    void done(int r) override;
    // One help page, however the run ended.
    QString HelpKeyword() const override { return OutcomeTitle(TRunOutcome::Stopped); }

private:
    // True once FFileName may be written; false when the user gave up.
    bool ConfirmFile();
    // The grid as wide as its columns, so that no value is cut off.
    void FitGrid();

    TKernoOptimBase& db;
    QString FFileName;
};

}  // namespace kerno

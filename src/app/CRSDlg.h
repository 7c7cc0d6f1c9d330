// The windows that follow an optimisation run while it goes on: the progress
// of the search, refreshed from the worker's progress snapshot on the GUI
// thread, with pause, resume and close; the stepwise variant adds the report
// of the candidates. Closing asks through the result window whether the run
// may end; only its OK saves the model, once the run is over.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>

#include "app/CRSResDlg.h"
#include "app/MyDlg.h"
#include "optim/KerOptim.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QTimer;

namespace kerno {

class TCopyMemo;
class TKernoOptimBase;

class TCRSDialog : public TMyDialog {
    Q_OBJECT
public:
    // The database must outlive the dialog. The dialog frees itself when it
    // is closed (after the run has ended).
    explicit TCRSDialog(TKernoOptimBase& db, QWidget* parent = nullptr);
    ~TCRSDialog() override;

    QLabel *GofLabel = nullptr, *ConvergLabel = nullptr, *BestLabel = nullptr;
    QTableWidget* ParamsGrid = nullptr;
    QPushButton* StopBtn = nullptr;  // "Stop CRS" / "Resume"
    // Where the search writes its log while it runs; it is removed when the
    // window closes unless KeepLogCheck is ticked.
    QLabel* LogLabel = nullptr;
    QCheckBox* KeepLogCheck = nullptr;
    // OKBtn is "Close", CancelBtn "Cancel" (close without the result window,
    // saving nothing).

    // Where OK in the result window saves the model (the result window may
    // change it); set before the run starts.
    void SetSaveFile(const QString& fileName) { FSaveFile = fileName; }
    const QString& SaveFile() const { return FSaveFile; }
    // The search log of a run that will save into saveFile: beside that file
    // ("optimized.ker" logs to "optimized-search.txt"), or in the user's data
    // folder when that folder cannot be written.
    static QString LogFileFor(const QString& saveFile);
    const QString& LogFile() const { return FLogFile; }

    // Starts the run this dialog follows; errors pass to the caller, who
    // then calls Discard. The run itself writes no file.
    virtual void StartRun(const TOptimizeRec& Optim);
    // Drops a dialog whose run did not start.
    void Discard();

    // Refreshes the labels and the grid from a snapshot.
    void UpdateCRS(const TOptimProgress& p);
    virtual void OKBtnClick();
    void StopBtnClick();
    void AbortBtnClick();
    // Shows the result window modally; true when it was confirmed. Its
    // file, rank and "Use this model now" take effect when the run has ended.
    bool MakeResDialog(TRunOutcome outcome);

    // The dialog that follows the run going on, or null: the program's
    // progress window, while it exists the model must not be changed.
    static TCRSDialog* Current();

signals:
    // The run has ended and the dialog is going; the current model may have
    // been replaced ("Use this model now").
    void Closed();

protected:
    void done(int r) override;
    virtual bool FormCloseQuery();
    // Pauses the run for closing; whether it was paused before.
    virtual bool PauseForClosing();
    // What the result window reports, from whether the run had ended before
    // the closing began and the progress after the pause.
    virtual TRunOutcome Outcome(bool endedBefore, const TOptimProgress& p) const;
    virtual void UpdateSteps() {}
    // Runs `start`, which starts the worker, and follows the run.
    void BeginRun(const std::function<void()>& start);
    void FormClose();

    TKernoOptimBase& db;

private:
    void Poll();
    // After the run: the chosen rank into the optimised copy, the copy into
    // the file agreed on, and read back as the current model when asked.
    void SaveChosenModel();
    void ForgetRun();
    // The log goes unless the user asked to keep it.
    void RemoveLogUnlessKept();

    QTimer* FPoll = nullptr;
    std::uint64_t FSeen = ~std::uint64_t(0);
    QString FSaveFile;
    QString FLogFile;
    bool FAbort = false;
    bool FEndSeen = false;
    // The result window has reported the end of the run; it does not come
    // up again, by itself or on closing.
    bool FEndReported = false;
    bool FClosing = false;
    bool FClosed = false;
    bool FStarted = false;
    bool FSave = false;
    bool FUseNow = false;
    int FChosenRank = 0;
};

class TStepCRSDialog : public TCRSDialog {
    Q_OBJECT
public:
    explicit TStepCRSDialog(TKernoOptimBase& db, QWidget* parent = nullptr);

    bool FFinished = false;
    TCopyMemo* StepsMemo = nullptr;

    void StartRun(const TOptimizeRec& Optim) override;
    void OKBtnClick() override;

protected:
    bool FormCloseQuery() override;
    bool PauseForClosing() override;
    TRunOutcome Outcome(bool endedBefore, const TOptimProgress& p) const override;
    void UpdateSteps() override;

private:
    std::size_t FLinesShown = 0;
};

}  // namespace kerno

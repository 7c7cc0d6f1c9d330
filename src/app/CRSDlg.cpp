#include "app/CRSDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "app/CRSResDlg.h"
#include "app/MemoDlg.h"
#include "app/QtPlatform.h"
#include "core/KerStr.h"
#include "optim/KerOptimBase.h"
#include "platform/Folders.h"

namespace kerno {

namespace {

TCRSDialog* CurrentDialog = nullptr;

// The population's bounds are +-1e30 before any member exists.
QString BoundText(double v) { return std::abs(v) >= 1e29 ? QString() : QStr(FormatGeneral(5, v)); }

QTableWidgetItem* NumberItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

TCRSDialog* TCRSDialog::Current() { return CurrentDialog; }

TCRSDialog::TCRSDialog(TKernoOptimBase& aDb, QWidget* parent) : TMyDialog(parent), db(aDb) {
    setWindowTitle("Optimizing");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* labels = new QFormLayout;
    GofLabel = new QLabel(Client);
    ConvergLabel = new QLabel(Client);
    BestLabel = new QLabel(Client);
    labels->addRow("Goodness of fit:", GofLabel);
    labels->addRow("Convergence:", ConvergLabel);
    labels->addRow("Best goodness of fit:", BestLabel);
    layout->addLayout(labels);
    ParamsGrid = new QTableWidget(0, 5, Client);
    ParamsGrid->setHorizontalHeaderLabels({"Parameter", "Min", "Max", "Best", "Current"});
    ParamsGrid->verticalHeader()->hide();
    ParamsGrid->verticalHeader()->setDefaultSectionSize(ParamsGrid->fontMetrics().height() + 6);
    ParamsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParamsGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(ParamsGrid, 1);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(new QLabel("Search log:", Client));
    LogLabel = new QLabel(Client);
    LogLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LogLabel->setWordWrap(true);
    logRow->addWidget(LogLabel, 1);
    layout->addLayout(logRow);
    KeepLogCheck = new QCheckBox("Keep the search log when this window closes", Client);
    KeepLogCheck->setToolTip("Without the tick the log is removed when the window closes, whether the model "
                             "is saved or not");
    layout->addWidget(KeepLogCheck);

    OKBtn->setText("Close");
    CancelBtn->setText("Cancel");
    StopBtn = new QPushButton("Stop CRS", this);
    StopBtn->setAutoDefault(false);
    ButtonRow->insertWidget(ButtonRow->indexOf(OKBtn), StopBtn);
    disconnect(OKBtn, nullptr, this, nullptr);
    disconnect(CancelBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { AbortBtnClick(); });

    FPoll = new QTimer(this);
    FPoll->setInterval(50);
    connect(FPoll, &QTimer::timeout, this, [this] { Poll(); });
    resize(560, 360);
}

TCRSDialog::~TCRSDialog() {
    if (!FClosed) ForgetRun();
}

void TCRSDialog::ForgetRun() {
    FClosed = true;
    FPoll->stop();
    if (FStarted) {
        db.TerminateOptimize();
        db.WaitOptimize();
        try {
            db.SetCRS(nullptr);
        } catch (const EKernoError&) {
        }
        db.SetKeepCRS(false);
        // The search has closed its log with it.
        RemoveLogUnlessKept();
    }
    if (CurrentDialog == this) CurrentDialog = nullptr;
}

void TCRSDialog::RemoveLogUnlessKept() {
    if (FLogFile.isEmpty() || KeepLogCheck->isChecked()) return;
    QFile::remove(FLogFile);
}

QString TCRSDialog::LogFileFor(const QString& saveFile) {
    const QFileInfo model(saveFile);
    const QString name = model.completeBaseName().isEmpty() ? QString("optimized-search.txt")
                                                            : model.completeBaseName() + "-search.txt";
    const QFileInfo folder(model.absolutePath());
    if (!saveFile.isEmpty() && folder.isDir() && folder.isWritable()) return QDir(folder.filePath()).filePath(name);
    const QString user = QStr(UserDataFolder());
    QDir().mkpath(user);
    return QDir(user).filePath(name);
}

void TCRSDialog::StartRun(const TOptimizeRec& Optim) {
    BeginRun([&] { db.OptimizeInThread(Optim); });
}

void TCRSDialog::BeginRun(const std::function<void()>& start) {
    // Another run belongs to another window: this one must not touch it.
    if (db.OptimizeRunning()) throw EKernoError("An optimisation is already running");
    // The run writes nothing by itself: the model is saved only when the
    // user confirms the result. Its log goes beside that model, never into
    // whatever folder the program was started in.
    db.SetSaveFileName("");
    FLogFile = LogFileFor(FSaveFile);
    db.SetOptimLogFileName(StdStr(FLogFile));
    LogLabel->setText(QDir::toNativeSeparators(FLogFile));
    db.SetKeepCRS(true);
    try {
        start();
    } catch (...) {
        db.SetKeepCRS(false);
        throw;
    }
    FStarted = true;
    CurrentDialog = this;
    FPoll->start();
}

void TCRSDialog::Discard() {
    ForgetRun();
    hide();
    deleteLater();
}

void TCRSDialog::Poll() {
    if (FClosing || FClosed) return;
    const TOptimProgress p = db.Progress();
    if (p.Sequence != FSeen) {
        FSeen = p.Sequence;
        UpdateCRS(p);
        UpdateSteps();
    }
    if (p.Finished && !FEndSeen) {
        FEndSeen = true;
        StopBtn->setText("Stop CRS");
        StopBtn->setEnabled(false);
        if (!p.Error.empty()) Platform().ShowMessage("The optimization ended early: " + p.Error);
        // The end of a run closes the window as its Close button would,
        // unless the result window has already told the user.
        if (!FEndReported) OKBtnClick();
    }
}

void TCRSDialog::UpdateCRS(const TOptimProgress& p) {
    GofLabel->setText(QStr(FormatGeneral(5, p.Gof)));
    ConvergLabel->setText(QStr(FormatGeneral(5, p.Convergence)));
    BestLabel->setText(QStr(FormatGeneral(5, p.BestGof)));
    const int n = static_cast<int>(p.Params.size());
    const bool newRows = ParamsGrid->rowCount() != n;
    if (newRows) ParamsGrid->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        const TParamProgress& par = p.Params[static_cast<std::size_t>(i)];
        const QString cells[5] = {QStr(par.Name), BoundText(par.Min), BoundText(par.Max),
                                  QStr(FormatGeneral(4, par.Best)), QStr(FormatGeneral(4, par.Current))};
        for (int c = 0; c < 5; ++c) {
            QTableWidgetItem* item = ParamsGrid->item(i, c);
            if (!item) ParamsGrid->setItem(i, c, item = c == 0 ? new QTableWidgetItem : NumberItem(QString()));
            if (item->text() != cells[c]) item->setText(cells[c]);
        }
    }
    if (newRows) ParamsGrid->resizeColumnToContents(0);
}

void TCRSDialog::OKBtnClick() {
    // Closing pauses the run first, remembering whether it was running.
    close();
}

void TCRSDialog::StopBtnClick() {
    if (db.OptimizeSuspended()) {
        db.ResumeOptimize();
        StopBtn->setText("Stop CRS");
        return;
    }
    // A stepwise run does not pause: the request cuts its candidate short.
    if (db.WaitForSuspend()) StopBtn->setText("Resume");
}

void TCRSDialog::AbortBtnClick() {
    FAbort = true;
    close();
}

void TCRSDialog::done(int r) {
    if (FClosing || FClosed) return;
    FClosing = true;
    const bool mayClose = FormCloseQuery();
    FClosing = false;
    if (!mayClose) {
        StopBtn->setText(db.OptimizeSuspended() ? "Resume" : "Stop CRS");
        return;
    }
    TMyDialog::done(r);
    FormClose();
}

bool TCRSDialog::PauseForClosing() {
    const bool wasPaused = db.OptimizeSuspended();
    db.WaitForSuspend();
    return wasPaused;
}

TRunOutcome TCRSDialog::Outcome(bool, const TOptimProgress& p) const {
    // Closing only pauses an ordinary run: whatever ended it came first.
    return p.Finished && p.Converged ? TRunOutcome::Converged : TRunOutcome::Stopped;
}

bool TCRSDialog::FormCloseQuery() {
    // The user has seen the result of the ended run and kept the window:
    // closing it now asks nothing more and saves nothing.
    if (FEndReported) {
        FAbort = false;
        FSave = false;
        return true;
    }
    const bool endedBefore = db.Progress().Finished;
    bool wasPaused = false;
    try {
        wasPaused = PauseForClosing();
    } catch (const EKernoError& e) {
        Platform().ShowMessage(e.what());
        return false;
    }
    const TOptimProgress p = db.Progress();
    if (p.Finished) FEndReported = true;
    const bool mayClose = FAbort || MakeResDialog(Outcome(endedBefore, p));
    FSave = !FAbort && mayClose;
    FAbort = false;
    if (mayClose)
        db.TerminateOptimize();
    else if (!wasPaused)
        db.ResumeOptimize();
    return mayClose;
}

bool TCRSDialog::MakeResDialog(TRunOutcome outcome) {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TCRSResDialog res(db, FSaveFile, outcome, this);
    if (res.exec() != QDialog::Accepted) return false;
    FSaveFile = res.FileName();
    FUseNow = res.UseNowCheck->isChecked();
    FChosenRank = res.Rank();
    return true;
}

void TCRSDialog::SaveChosenModel() {
    TKernoModel* copy = db.OptimizedModel();
    if (!copy) return;
    // The end of the run has put the best member into the copy; a lower rank
    // is put in as the copy's own setting, so that the file and the model
    // read from it hold the set the user chose.
    if (FChosenRank > 0)
        if (TKerCRSObj* crs = db.CRS(); crs && FChosenRank < crs->GetParCount()) {
            crs->SetNthBestPars(FChosenRank);
            KeepOptimum(*copy, nullptr, *db.Model());
        }
    // The result window has made sure that the file may be replaced.
    db.SaveOptimizedAs(StdStr(FSaveFile));
    if (FUseNow) db.ReadModelFile(StdStr(FSaveFile), false);
}

void TCRSDialog::FormClose() {
    FPoll->stop();
    db.TerminateOptimize();
    {
        TBusyCursor busy;
        db.WaitOptimize();
    }
    if (FSave) try {
            TBusyCursor busy;
            SaveChosenModel();
        } catch (const std::exception& e) {
            Platform().ShowMessage(e.what());
        }
    ForgetRun();
    emit Closed();
    deleteLater();
}

TStepCRSDialog::TStepCRSDialog(TKernoOptimBase& aDb, QWidget* parent) : TCRSDialog(aDb, parent) {
    setWindowTitle("Stepwise optimization");
    auto* layout = static_cast<QVBoxLayout*>(Client->layout());
    const int at = layout->indexOf(ParamsGrid);
    layout->removeWidget(ParamsGrid);
    auto* split = new QSplitter(Qt::Vertical, Client);
    split->addWidget(ParamsGrid);
    StepsMemo = new TCopyMemo(split);
    split->addWidget(StepsMemo);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    layout->insertWidget(at, split, 1);
    resize(600, 520);
}

void TStepCRSDialog::StartRun(const TOptimizeRec& Optim) {
    BeginRun([&] { db.OptimStepForward(Optim); });
}

void TStepCRSDialog::OKBtnClick() {
    FFinished = true;
    close();
}

bool TStepCRSDialog::FormCloseQuery() { return FFinished && TCRSDialog::FormCloseQuery(); }

TRunOutcome TStepCRSDialog::Outcome(bool endedBefore, const TOptimProgress& p) const {
    // Closing ends a stepwise run: it went through its candidates only when
    // it had ended before.
    return endedBefore && p.Error.empty() ? TRunOutcome::Finished : TRunOutcome::Stopped;
}

bool TStepCRSDialog::PauseForClosing() {
    // A stepwise run does not pause between its candidates: it ends, keeping
    // the optimum of the candidate it was working on.
    db.TerminateOptimize();
    TBusyCursor busy;
    db.WaitOptimize();
    return true;
}

void TStepCRSDialog::UpdateSteps() {
    const std::vector<std::string> lines = db.StepLines();
    if (lines.size() < FLinesShown) {
        StepsMemo->clear();
        FLinesShown = 0;
    }
    if (lines.size() == FLinesShown) return;
    StepsMemo->AddLines(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(FLinesShown), lines.end()));
    FLinesShown = lines.size();
}

}  // namespace kerno

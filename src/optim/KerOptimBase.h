// The database's optimisation side: optimisation runs on a worker thread,
// stepwise forward selection, the optimised model and the regression
// component with its summary texts. Domain databases derive from this class.
//
// One thread controls the runs (the GUI thread, or the command line). While a
// run is active the worker owns the optimised copy, the search and the
// stepwise selection; the controlling side sees them through the progress
// snapshot, and directly only while the run is paused or over. Data changes
// are refused while a run is active. The worker holds the data lock while it
// evaluates; code that reads the case table or the current model during a run
// takes it too (never while waiting for the worker).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cbr/KerModelBase.h"
#include "optim/KerCrs.h"
#include "optim/KerOptim.h"
#include "optim/KerStep.h"

namespace kerno {

class TKernoOptimBase;

// The worker of one run. Pause and stop are requests that the worker honours
// between two evaluations.
class TOptimThread {
public:
    explicit TOptimThread(TKernoOptimBase& db) : FDatabase(db) {}
    virtual ~TOptimThread();
    TOptimThread(const TOptimThread&) = delete;
    TOptimThread& operator=(const TOptimThread&) = delete;

    void Start();
    // Waits for the worker to end; nothing on the worker itself.
    void Join();
    bool IsWorkerThread() const;

    // DoStop: pause (a stepwise run cuts its current candidate short).
    void RequestStop();
    void Resume();
    // Resumes a paused worker and tells it to end after the current step.
    void Terminate();
    bool Paused() const;
    bool Finished() const;
    // Until the stop request was taken or the worker ended; whether it paused.
    bool WaitStopTaken();

    // Worker side.
    bool Terminated() const;
    // True (and cleared) when a stop was requested.
    bool TakeStop();
    // Takes a stop request by pausing until resumed or terminated; the hooks
    // run on the worker when it stands still and when it moves on.
    void PauseIfRequested(const std::function<void(bool paused)>& onChange);
    // The run is over: the controlling side may use its results.
    void MarkFinished();

protected:
    virtual void Execute();
    TKernoOptimBase& FDatabase;

private:
    void Run();

    mutable std::mutex FMutex;
    std::condition_variable FCond;
    bool DoStop = false;
    bool FPaused = false;
    bool FTerminated = false;
    bool FFinished = false;
    std::thread::id FId;
    std::thread FThread;
};

// The stepwise variant: every candidate of a forward selection optimised in turn.
class TOptimStep : public TOptimThread {
public:
    using TOptimThread::TOptimThread;

protected:
    void Execute() override;
};

class TKernoOptimBase : public TKernoModelBase {
public:
    using TProgressObserver = std::function<void(const TOptimProgress&)>;
    using TProgressTest = std::function<bool(const TOptimProgress&)>;

    // A run ends at the latest after this many recorded evaluations.
    static constexpr int MaxEvaluations = 10000;

    // Installs the regression component with the summary texts.
    TKernoOptimBase();
    // Stops a running worker and waits for it.
    ~TKernoOptimBase() override;

    // Prepares the optimisation of the current model on this thread (errors
    // pass to the caller, nothing is started) and starts the worker. Raises
    // EKernoError while another run is active.
    void OptimizeInThread(const TOptimizeRec& Optim);
    // Starts a stepwise optimisation of the current model's conditions.
    void OptimStepForward(const TOptimizeRec& Optim);
    // Stepwise forward selection judged by cross-validation, on this thread.
    // `afterCandidate`, when set, runs after each candidate was judged; false
    // ends the selection there (marked interrupted). True when it ran to its
    // end.
    bool WAPStepforward(const std::function<bool(const TStepForward&)>& afterCandidate = {});

    void SuspendOptimize();
    void ResumeOptimize();
    // Asks the worker to pause and waits until it stands between two
    // evaluations (or has ended); true when it is paused.
    bool WaitForSuspend();
    bool OptimizeSuspended() const;
    // Resumes a paused worker and tells it to finish after the current step;
    // does not wait (WaitOptimize does).
    void TerminateOptimize();
    // Waits until the worker has finished its run.
    void WaitOptimize();
    // A worker exists and has not finished.
    bool OptimizeRunning() const;

    TOptimProgress Progress() const;
    // Blocks until `test` holds for the progress or the run has finished;
    // returns the snapshot that ended the wait.
    TOptimProgress WaitForProgress(const TProgressTest& test) const;
    // Called on the worker thread after every step, pause and at the end; a
    // GUI passes the snapshot on to its own thread.
    void SetProgressObserver(TProgressObserver observer);
    // The text a stepwise run writes (its progress report).
    std::vector<std::string> StepLines() const;

    // The objects of the last run. While a run goes on (not paused) they
    // belong to the worker, and these raise EKernoError.
    TKernoModel* OptimizedModel() const;
    TKerCRSObj* CRS() const;
    TStepForward* Stepforward() const;
    // Replace (and free) the held object; refused while a run is active.
    void SetOptimizedModel(std::unique_ptr<TKernoModel> aModel);
    void SetCRS(std::unique_ptr<TKerCRSObj> aCRS);
    void SetStepforward(std::unique_ptr<TStepForward> aStep);
    const TOptimizeRec& Optim() const { return FOptim; }
    // Keep the search after a run for a display that still shows it (it then
    // frees it through SetCRS); otherwise the end of a run frees it.
    void SetKeepCRS(bool keep) { FKeepCRS = keep; }

    // The search's log; empty for none. Default "KernoCRS.txt" in the
    // working folder.
    const std::string& OptimLogFileName() const { return FOptimLogFileName; }
    void SetOptimLogFileName(std::string name) { FOptimLogFileName = std::move(name); }

    // Writes the optimised model to SaveFileName through a safe save;
    // nothing without an optimised model or a file name. The end of a run
    // calls it only when a file was named before the run.
    void SaveOptimized() override;
    // Saves the optimised model of a run that is over into fileName, which
    // becomes SaveFileName. A window asks first whether an existing file may
    // be replaced (MayOverwrite).
    void SaveOptimizedAs(const std::string& fileName);
    // Where the optimised model belongs: the folder of the settings file the
    // model was read from, else of the data file; a folder that is the
    // program's own or cannot be written does not count. Empty for none.
    std::string ModelFolder() const;

    // The lock the worker holds while it works on the data.
    std::unique_lock<std::mutex> LockData() const { return std::unique_lock<std::mutex>(FDataMutex); }

    void CheckChangesAllowed() const override;
    // Refused from the controlling side while a run goes on unpaused: the
    // worker's selection sits in the case table.
    void UseModel(TKernoModel& aModel) override;

protected:
    // The optimised model as a settings file with its variables.
    virtual void WriteOptimizedModel(std::ostream& F, TKernoModel& aModel);

private:
    friend class TOptimThread;
    friend class TOptimStep;

    // Worker bodies.
    void RunOptimize(TOptimThread& thread);
    void RunStepwise(TOptimThread& thread);
    void FinishOptimize();
    // SaveOptimized when a file was named before the run.
    void SaveNamedOptimized();
    // Ends a run's bookkeeping on the worker before the thread ends.
    void EndRun(TOptimThread& thread, const std::string& error);

    void StartWorker(std::unique_ptr<TOptimThread> thread);
    // A finished worker is joined and dropped; raises while one is active.
    void ReleaseFinishedWorker();
    bool OwnedByWorker() const;
    void CheckNotWorking(const char* what) const;
    // Updates the snapshot, wakes those waiting for it and calls the observer.
    void Publish(const std::function<void(TOptimProgress&)>& update);
    // Updates the snapshot only (for use under the data lock).
    void UpdateProgress(const std::function<void(TOptimProgress&)>& update);
    void PublishSearch(TOptimProgress& p);
    void AddStepLines(const std::vector<std::string>& lines);

    std::unique_ptr<TKernoModel> FOptimizedModel;
    std::unique_ptr<TKerCRSObj> FCRS;
    std::unique_ptr<TStepForward> FStepforward;
    TOptimizeRec FOptim;
    bool FKeepCRS = false;
    std::string FOptimLogFileName = DefaultCRSLogName;
    std::unique_ptr<TOptimThread> FOptimThread;

    mutable std::mutex FDataMutex;
    mutable std::mutex FProgressMutex;
    mutable std::condition_variable FProgressCond;
    TOptimProgress FProgress;
    std::vector<std::string> FStepLines;
    TProgressObserver FObserver;
};

}  // namespace kerno

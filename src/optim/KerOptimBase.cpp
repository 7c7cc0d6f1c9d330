/*
 * Runs optimisations on a worker thread that a controlling thread can pause, resume, stop and
 * observe. TOptimThread holds the thread and its flags (stop request, paused, terminated,
 * finished), guarded by one mutex and condition variable. TKernoOptimBase starts one worker at a
 * time, which calls back into RunOptimize or RunStepwise. Each evaluation runs under the data
 * lock, and afterwards a progress snapshot is published under a separate progress mutex. The
 * accessors for the optimised model, the search and the stepwise selection throw while the worker
 * runs unpaused, so a controller touches them only between evaluations. At the end the optimum is
 * kept and saved when a file is named; the worker marks itself finished before the final publish.
 */
#include "optim/KerOptimBase.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cbr/KerSettings.h"
#include "core/KerFile.h"
#include "core/ScopeGuard.h"
#include "optim/RegComp2.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

// The exception is rethrown only to read its message; anything not derived from std::exception
// gets a fixed text.
std::string ErrorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "Unknown error in the optimisation";
    }
}

// For example, step 2 and substep 3 give "Model 2.3".
std::string ModelLine(int step, int substep) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Model %d.%d", step, substep);
    return buf;
}

}  // namespace

// Terminate first so a paused worker leaves its wait; Join then does nothing when the destructor
// runs on the worker itself.
TOptimThread::~TOptimThread() {
    Terminate();
    Join();
}

void TOptimThread::Start() {
    // Holding the lock while the thread is created and its id stored makes Run wait until FId is
    // set, so IsWorkerThread is correct from the worker's first call.
    std::lock_guard lock(FMutex);
    FThread = std::thread([this] { Run(); });
    FId = FThread.get_id();
}

void TOptimThread::Run() {
    // Start has recorded the thread's id once this lock is free.
    { std::lock_guard lock(FMutex); }
    Execute();
    // EndRun has usually marked the thread finished already; setting the flag again only repeats
    // the notification.
    MarkFinished();
}

void TOptimThread::MarkFinished() {
    {
        std::lock_guard lock(FMutex);
        FFinished = true;
    }
    FCond.notify_all();
}

void TOptimThread::Execute() { FDatabase.RunOptimize(*this); }

void TOptimStep::Execute() { FDatabase.RunStepwise(*this); }

void TOptimThread::Join() {
    // A thread joining itself would throw, so the worker skips the join.
    if (IsWorkerThread()) return;
    if (FThread.joinable()) FThread.join();
}

bool TOptimThread::IsWorkerThread() const {
    std::lock_guard lock(FMutex);
    return FId == std::this_thread::get_id();
}

// After the worker has finished, a request is ignored. Otherwise the worker takes it between
// evaluations through PauseIfRequested or TakeStop.
void TOptimThread::RequestStop() {
    {
        std::lock_guard lock(FMutex);
        if (FFinished) return;
        DoStop = true;
    }
    FCond.notify_all();
}

void TOptimThread::Resume() {
    {
        std::lock_guard lock(FMutex);
        FPaused = false;
    }
    FCond.notify_all();
}

// Terminate also satisfies the wait in PauseIfRequested, so it ends a pause as well as the loops.
void TOptimThread::Terminate() {
    {
        std::lock_guard lock(FMutex);
        FTerminated = true;
    }
    FCond.notify_all();
}

bool TOptimThread::Paused() const {
    std::lock_guard lock(FMutex);
    // A finished worker is never reported as paused, even if FPaused was left set.
    return FPaused && !FFinished;
}

bool TOptimThread::Finished() const {
    std::lock_guard lock(FMutex);
    return FFinished;
}

// Waits until the worker has taken the request or finished, then reports whether it paused. A
// stepwise TakeStop clears the request without pausing, so the result is false.
bool TOptimThread::WaitStopTaken() {
    std::unique_lock lock(FMutex);
    FCond.wait(lock, [this] { return !DoStop || FFinished; });
    return FPaused && !FFinished;
}

bool TOptimThread::Terminated() const {
    std::lock_guard lock(FMutex);
    return FTerminated;
}

bool TOptimThread::TakeStop() {
    bool stop;
    {
        std::lock_guard lock(FMutex);
        stop = DoStop;
        DoStop = false;
    }
    // The notification is sent only when a request was taken, which is what WaitStopTaken waits
    // for.
    if (stop) FCond.notify_all();
    return stop;
}

// Takes a pending request, pauses unless terminated, and notifies so WaitStopTaken sees the pause.
// It then waits for Resume or Terminate. onChange runs outside the mutex both times because it
// publishes under the progress mutex and calls the observer.
void TOptimThread::PauseIfRequested(const std::function<void(bool)>& onChange) {
    {
        std::lock_guard lock(FMutex);
        if (!DoStop) return;
        DoStop = false;
        if (FTerminated) return;
        FPaused = true;
    }
    FCond.notify_all();
    onChange(true);
    {
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [this] { return !FPaused || FTerminated; });
        FPaused = false;
    }
    onChange(false);
}

TKernoOptimBase::TKernoOptimBase() { SetRegComp(std::make_unique<TRegComp>()); }

TKernoOptimBase::~TKernoOptimBase() {
    if (FOptimThread) {
        FOptimThread->Terminate();
        FOptimThread->Join();
    }
}

bool TKernoOptimBase::OptimizeRunning() const { return FOptimThread && !FOptimThread->Finished(); }

bool TKernoOptimBase::OwnedByWorker() const {
    // The worker itself is never blocked by this check, and a paused worker hands its state to the
    // controller.
    return OptimizeRunning() && !FOptimThread->Paused() && !FOptimThread->IsWorkerThread();
}

void TKernoOptimBase::CheckNotWorking(const char* what) const {
    if (OptimizeRunning()) throw EKernoError(std::string(what) + " while an optimisation is running");
}

void TKernoOptimBase::CheckChangesAllowed() const {
    if (OptimizeRunning() && !FOptimThread->IsWorkerThread())
        throw EKernoError("The data cannot be changed while an optimisation is running");
}

void TKernoOptimBase::UseModel(TKernoModel& aModel) {
    if (OwnedByWorker())
        throw EKernoError("The model cannot be used while an optimisation is running; pause or stop it first");
    TKernoModelBase::UseModel(aModel);
}

// A running worker is an error. A finished one is joined and dropped so a new one can start.
void TKernoOptimBase::ReleaseFinishedWorker() {
    if (!FOptimThread) return;
    if (!FOptimThread->Finished()) throw EKernoError("An optimisation is already running");
    FOptimThread->Join();
    FOptimThread.reset();
}

void TKernoOptimBase::StartWorker(std::unique_ptr<TOptimThread> thread) {
    FOptimThread = std::move(thread);
    FOptimThread->Start();
}

// Preparation runs on the calling thread, so a PrepareOptimize error is thrown to the caller and
// no worker starts. Progress is reset and filled before the start, so the first snapshot already
// lists the parameters.
void TKernoOptimBase::OptimizeInThread(const TOptimizeRec& Optim) {
    ReleaseFinishedWorker();
    FOptim = Optim;
    TOptimization run = PrepareOptimize(*Model(), Optim, FOptimLogFileName);
    FOptimizedModel = std::move(run.Model);
    FCRS = std::move(run.CRS);
    {
        std::lock_guard lock(FProgressMutex);
        FProgress = TOptimProgress{};
        FProgress.Active = true;
        if (FCRS) FillProgress(FProgress, *FCRS);
        FStepLines.clear();
    }
    StartWorker(std::make_unique<TOptimThread>(*this));
}

// In a stepwise run each candidate is prepared on the worker, so progress starts without
// parameters.
void TKernoOptimBase::OptimStepForward(const TOptimizeRec& Optim) {
    ReleaseFinishedWorker();
    FOptim = Optim;
    {
        std::lock_guard lock(FProgressMutex);
        FProgress = TOptimProgress{};
        FProgress.Active = true;
        FProgress.Stepwise = true;
        FStepLines.clear();
    }
    StartWorker(std::make_unique<TOptimStep>(*this));
}

// The loop ends on termination, when there is no search, at MaxEvaluations, or on convergence. The
// data lock is held only for the evaluation, so a controller can act between steps. A pause is
// taken only after the step's progress is published.
void TKernoOptimBase::RunOptimize(TOptimThread& thread) {
    std::exception_ptr error;
    try {
        while (!thread.Terminated()) {
            if (!FCRS || FCRS->Iter() >= MaxEvaluations) break;
            bool converged;
            {
                auto lock = LockData();
                converged = OptimizeStep(*FOptimizedModel, *FCRS);
            }
            Publish([&](TOptimProgress& p) {
                PublishSearch(p);
                p.Converged = converged;
            });
            if (converged) break;
            thread.PauseIfRequested([this](bool paused) { Publish([&](TOptimProgress& p) { p.Paused = paused; }); });
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The optimum found so far is kept and saved also after an error.
    try {
        auto lock = LockData();
        FinishOptimize();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    EndRun(thread, error ? ErrorText(error) : std::string());
}

// The optimum is written back even without a search. UpdateProgress changes the state without
// raising Sequence; EndRun's publish follows. The guard frees the search after saving unless
// FKeepCRS is set, also if saving throws.
void TKernoOptimBase::FinishOptimize() {
    if (FOptimizedModel) KeepOptimum(*FOptimizedModel, FCRS.get(), *Model());
    if (!FCRS) return;
    UpdateProgress([this](TOptimProgress& p) { PublishSearch(p); });
    ScopeGuard freeSearch([this] {
        if (!FKeepCRS) FCRS.reset();
    });
    SaveNamedOptimized();
}

void TKernoOptimBase::SaveNamedOptimized() {
    // Without a file the controlling side saves, once the user has said where.
    if (FOptimizedModel && !SaveFileName().empty()) SaveOptimized();
}

// For each candidate, the next model is assigned into work, described, prepared and evaluated up
// to MaxEvaluations. Its optimum is kept with work as the user's model and saved into the
// selection. Termination ends the whole selection.
void TKernoOptimBase::RunStepwise(TOptimThread& thread) {
    std::exception_ptr error;
    auto work = std::make_unique<TKernoModel>(*this);
    try {
        {
            auto lock = LockData();
            FStepforward = std::make_unique<TStepForward>(*Model());
            // Assign leaves the title: the candidates' optimised copies keep the user's.
            work->SetTitle(Model()->Title());
        }
        while (!thread.Terminated()) {
            {
                auto lock = LockData();
                if (!FStepforward->AssignNextmodel(*work)) break;
            }
            const int step = FStepforward->Step(), substep = FStepforward->Substep();
            // Two empty lines separate candidates, followed by a heading such as "Model 1.2".
            std::vector<std::string> lines{"", "", ModelLine(step, substep)};
            DescribeModel(lines, *work, false);
            AddStepLines(lines);
            {
                auto lock = LockData();
                TOptimization run = PrepareOptimize(*work, FOptim, FOptimLogFileName);
                FOptimizedModel = std::move(run.Model);
                FCRS = std::move(run.CRS);
            }
            Publish([&](TOptimProgress& p) {
                p.Step = step;
                p.SubStep = substep;
                p.Params.clear();
                PublishSearch(p);
            });
            while (!thread.Terminated() && FCRS && FCRS->Iter() < MaxEvaluations) {
                bool converged;
                {
                    auto lock = LockData();
                    converged = OptimizeStep(*FOptimizedModel, *FCRS);
                }
                Publish([&](TOptimProgress& p) {
                    PublishSearch(p);
                    p.Converged = converged;
                });
                // A stop request cuts this candidate short, not the selection.
                if (converged || thread.TakeStop()) break;
            }
            {
                auto lock = LockData();
                KeepOptimum(*FOptimizedModel, FCRS.get(), *work);
                FStepforward->SaveModel(*FOptimizedModel);
            }
            lines = {"Optimized model:"};
            DescribeModel(lines, *FOptimizedModel, true);
            AddStepLines(lines);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Only the last candidate's optimised model is saved to the named file.
    try {
        auto lock = LockData();
        work.reset();
        SaveNamedOptimized();
    } catch (...) {
        if (!error) error = std::current_exception();
    }
    {
        auto lock = LockData();
        if (!FKeepCRS) FCRS.reset();
    }
    EndRun(thread, error ? ErrorText(error) : std::string());
}

void TKernoOptimBase::EndRun(TOptimThread& thread, const std::string& error) {
    // Finished is set before the final publish, so a controller woken by it finds the worker
    // finished and can release it.
    thread.MarkFinished();
    Publish([&](TOptimProgress& p) {
        p.Active = false;
        p.Paused = false;
        p.Finished = true;
        p.Error = error;
    });
}

// Runs on the calling thread and cross-validates each candidate in the user's model itself. The
// base model is restored on both the normal and the throwing path. afterCandidate returning false
// marks the selection interrupted and the result false.
bool TKernoOptimBase::WAPStepforward(const std::function<bool(const TStepForward&)>& afterCandidate) {
    ReleaseFinishedWorker();
    TKernoModel& model = *Model();
    SetStepforward(std::make_unique<TStepForward>(model));
    bool completed = true;
    try {
        while (FStepforward->AssignNextmodel(model)) {
            model.CrossValidation();
            FStepforward->SaveModel(model);
            if (afterCandidate && !afterCandidate(*FStepforward)) {
                FStepforward->SetInterrupted();
                completed = false;
                break;
            }
        }
    } catch (...) {
        model.Assign(FStepforward->BaseModel());
        throw;
    }
    model.Assign(FStepforward->BaseModel());
    return completed;
}

void TKernoOptimBase::SuspendOptimize() {
    if (OptimizeRunning()) FOptimThread->RequestStop();
}

void TKernoOptimBase::ResumeOptimize() {
    if (FOptimThread) FOptimThread->Resume();
}

// Returns true at once if already paused. Otherwise it requests a stop and waits. The result is
// false when the run has ended, or when the worker took the request without pausing.
bool TKernoOptimBase::WaitForSuspend() {
    if (!OptimizeRunning()) return false;
    if (FOptimThread->IsWorkerThread()) throw EKernoError("The optimisation cannot wait for itself");
    if (FOptimThread->Paused()) return true;
    FOptimThread->RequestStop();
    return FOptimThread->WaitStopTaken();
}

bool TKernoOptimBase::OptimizeSuspended() const { return FOptimThread && FOptimThread->Paused(); }

void TKernoOptimBase::TerminateOptimize() {
    if (FOptimThread) FOptimThread->Terminate();
}

void TKernoOptimBase::WaitOptimize() {
    if (!FOptimThread) return;
    if (FOptimThread->IsWorkerThread()) throw EKernoError("The optimisation cannot wait for itself");
    FOptimThread->Join();
}

TOptimProgress TKernoOptimBase::Progress() const {
    std::lock_guard lock(FProgressMutex);
    return FProgress;
}

// The run becoming inactive also ends the wait, so a test that is never met stops blocking once
// EndRun publishes.
TOptimProgress TKernoOptimBase::WaitForProgress(const TProgressTest& test) const {
    std::unique_lock lock(FProgressMutex);
    FProgressCond.wait(lock, [&] { return !FProgress.Active || test(FProgress); });
    return FProgress;
}

void TKernoOptimBase::SetProgressObserver(TProgressObserver observer) {
    std::lock_guard lock(FProgressMutex);
    FObserver = std::move(observer);
}

std::vector<std::string> TKernoOptimBase::StepLines() const {
    std::lock_guard lock(FProgressMutex);
    return FStepLines;
}

// The state is changed, numbered and copied under the lock. The observer runs on the publishing
// thread after the lock is released, so it may call Progress or StepLines without deadlock.
void TKernoOptimBase::Publish(const std::function<void(TOptimProgress&)>& update) {
    TOptimProgress snapshot;
    TProgressObserver observer;
    {
        std::lock_guard lock(FProgressMutex);
        update(FProgress);
        ++FProgress.Sequence;
        snapshot = FProgress;
        observer = FObserver;
    }
    FProgressCond.notify_all();
    // A failing display must not end the run.
    if (observer) try {
            observer(snapshot);
        } catch (...) {
        }
}

// Changes the state quietly: no Sequence increase, no notification and no observer call.
void TKernoOptimBase::UpdateProgress(const std::function<void(TOptimProgress&)>& update) {
    std::lock_guard lock(FProgressMutex);
    update(FProgress);
}

void TKernoOptimBase::PublishSearch(TOptimProgress& p) {
    if (FCRS) FillProgress(p, *FCRS);
}

void TKernoOptimBase::AddStepLines(const std::vector<std::string>& lines) {
    {
        std::lock_guard lock(FProgressMutex);
        FStepLines.insert(FStepLines.end(), lines.begin(), lines.end());
    }
    // The empty update only raises Sequence and wakes waiters so the new lines are noticed.
    Publish([](TOptimProgress&) {});
}

TKernoModel* TKernoOptimBase::OptimizedModel() const {
    if (OwnedByWorker()) throw EKernoError("The optimised model is in use by the running optimisation; pause it first");
    return FOptimizedModel.get();
}

TKerCRSObj* TKernoOptimBase::CRS() const {
    if (OwnedByWorker()) throw EKernoError("The search is in use by the running optimisation; pause it first");
    return FCRS.get();
}

TStepForward* TKernoOptimBase::Stepforward() const {
    if (OwnedByWorker())
        throw EKernoError("The stepwise selection is in use by the running optimisation; pause it first");
    return FStepforward.get();
}

void TKernoOptimBase::SetOptimizedModel(std::unique_ptr<TKernoModel> aModel) {
    CheckNotWorking("The optimised model cannot be replaced");
    FOptimizedModel = std::move(aModel);
}

void TKernoOptimBase::SetCRS(std::unique_ptr<TKerCRSObj> aCRS) {
    CheckNotWorking("The search cannot be replaced");
    FCRS = std::move(aCRS);
}

void TKernoOptimBase::SetStepforward(std::unique_ptr<TStepForward> aStep) {
    CheckNotWorking("The stepwise selection cannot be replaced");
    FStepforward = std::move(aStep);
}

void TKernoOptimBase::SaveOptimized() {
    // Without an optimised model or a file name nothing is written. The file is written through
    // SaveFileSafely.
    if (!FOptimizedModel || SaveFileName().empty()) return;
    TKernoModel& model = *FOptimizedModel;
    SaveFileSafely(SaveFileName(), [&](std::ostream& F) { WriteOptimizedModel(F, model); });
}

void TKernoOptimBase::SaveOptimizedAs(const std::string& fileName) {
    CheckNotWorking("The optimised model cannot be saved");
    // The name is kept, so later automatic saves of optimised models go to the same file.
    SetSaveFileName(fileName);
    SaveOptimized();
}

// Returns the first folder of the model file or the structure file that is writable and is not the
// program's own folder, else an empty string. A name that cannot be made absolute counts as having
// no folder.
std::string TKernoOptimBase::ModelFolder() const {
    std::error_code ec;
    const auto folderOf = [&](const std::string& file) {
        if (file.empty()) return std::filesystem::path();
        const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
        return ec ? std::filesystem::path() : folder.lexically_normal();
    };
    const std::filesystem::path program = folderOf(Platform().ProgramPath());
    for (const std::string& file : {ModelFileName(), StrucFileName()}) {
        const std::filesystem::path folder = folderOf(file);
        // The program's own files stay as they were installed.
        if (!folder.empty() && folder != program && ::access(folder.c_str(), W_OK) == 0) return folder.string();
    }
    return {};
}

void TKernoOptimBase::WriteOptimizedModel(std::ostream& F, TKernoModel& aModel) {
    F << ModelSettingsText(aModel, true);
}

}  // namespace kerno

#include "domain/AquGradient.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "cbr/KerBootstrap.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
#include "core/ScopeGuard.h"
#include "core/KerStr.h"
#include "domain/AquBase.h"

namespace aquarix {

namespace {

bool IsToxicUnitName(const std::string& name) {
    return name == "Peak ToxUnit" || name == "TWA7 ToxUnit" || name == "TWA21 ToxUnit";
}

}  // namespace

void SetLogTU(std::vector<double>& TU, int Start, double Value) {
    const int n = static_cast<int>(TU.size());
    for (int k = 0; k < n; ++k) TU[static_cast<size_t>(k)] = Value * std::ldexp(1.0, k - Start);
}

std::vector<double> DoublingSteps(int n, double from) {
    std::vector<double> tu(static_cast<size_t>(std::max(n, 0)));
    SetLogTU(tu, 0, from);
    return tu;
}

std::vector<double> DefaultGradientSteps() {
    std::vector<double> tu(GradientDefaultSteps);
    SetLogTU(tu, 1, 0.025);
    return tu;
}

TGradientTarget FindGradientTarget(TAquarix& db) {
    TGradientTarget t;
    kerno::TKernoModel& model = *db.Model();
    for (auto* c : model.ConditionalVars)
        if (c->Variable() && IsToxicUnitName(c->Variable()->Name())) t.ToxUnitCondVar = c;
    for (auto* s : model.SelectionVars)
        if (s->Variable() && db.VarTu() && s->Variable() == db.VarTu()) t.ToxUnitSelVar = s;
    if (!t.ToxUnitCondVar && !t.ToxUnitSelVar) throw kerno::EKernoError("No toxic unit found");
    if (t.ToxUnitCondVar && t.ToxUnitCondVar->FValue && !t.ToxUnitCondVar->FValue->Missing())
        t.OldTu = t.ToxUnitCondVar->FValue->AsFloat();
    if (t.ToxUnitSelVar) t.OldMean = t.ToxUnitSelVar->FMeanValue;
    return t;
}

TGradientRestore::TGradientRestore(kerno::TKernoModel& model, const TGradientTarget& target)
    : model_(model), target_(target) {
    oldTuMissing_ = !target.ToxUnitCondVar || !target.ToxUnitCondVar->FValue ||
                    target.ToxUnitCondVar->FValue->Missing();
}

void TGradientRestore::PutBack() {
    if (auto* c = target_.ToxUnitCondVar; c && c->FValue) {
        if (oldTuMissing_)
            c->FValue->SetMissing(true);
        else
            c->FValue->SetAsFloat(target_.OldTu);
    }
    if (target_.ToxUnitSelVar) target_.ToxUnitSelVar->FMeanValue = target_.OldMean;
    model_.SetChangedselection(true);
}

void TGradientRestore::Restore() {
    done_ = true;
    PutBack();
    model_.Wap();
}

TGradientRestore::~TGradientRestore() {
    if (done_) return;
    try {
        PutBack();
        model_.Wap();
    } catch (...) {
        // The targets are back; the next prediction selects again.
    }
}

namespace {
// A sweep's later steps differ from the one before in the toxic units only,
// so they flag and weigh the cases their first step read.
void SetToxicUnits(kerno::TKernoModel& model, const TGradientTarget& target, double tu, bool laterStep) {
    if (target.ToxUnitCondVar && target.ToxUnitCondVar->FValue) target.ToxUnitCondVar->FValue->SetAsFloat(tu);
    if (target.ToxUnitSelVar) target.ToxUnitSelVar->FMeanValue = tu;
    if (laterStep)
        model.SetChangedTargets();
    else
        model.SetChangedselection(true);
}
}  // namespace

std::vector<TGradientGroup> GradientGroups(const kerno::TKernoModel& model, bool limits) {
    const double missing = kerno::MissingFloat();
    std::vector<TGradientGroup> groups;
    for (auto* original : model.FOriginalRespVars) {
        const kerno::TVariable* v = original->Variable();
        if (!v) continue;
        TGradientGroup g;
        g.Variable = v->Name();
        g.FullName = v->FullName();
        g.Pred.fill(missing);
        g.Pred5.fill(missing);
        g.Pred95.fill(missing);
        // A group's responses are its class indicators: views of its
        // variable whose category is the class number.
        for (auto* rv : model.ResponseVars) {
            const kerno::TVariable* cv = rv->Variable();
            if (!cv || cv->Name() != g.Variable) continue;
            const auto c = kerno::ParseNumber(cv->CurrentCategory());
            if (!c || *c < 1 || *c > 5 || *c != std::floor(*c)) continue;
            const auto i = static_cast<size_t>(*c - 1);
            if (kerno::IsMissingFloat(rv->FPrediction)) continue;
            g.Pred[i] = rv->FPrediction;
            if (limits) {
                g.Pred5[i] = rv->FMinCL;
                g.Pred95[i] = rv->FMaxCL;
            }
            g.NCases = std::max(g.NCases, static_cast<int>(rv->FNCases));
        }
        groups.push_back(std::move(g));
    }
    return groups;
}

namespace {

// One step of a sweep with limits, between its selection and its results:
// the model has predicted plainly at the step's toxic units, and the
// bootstrap repetitions are drawn but perhaps not all predicted yet.
struct TPreparedStep {
    double TU = 0;
    std::unique_ptr<kerno::TBootstrap> Boot;
    std::vector<std::pair<double, std::int32_t>> Plain;  // per response: prediction, cases
};

// The first half of a prediction with limits at the step's toxic units.
// Reads the case table: one step at a time.
TPreparedStep PrepareStep(kerno::TKernoModel& model, const TGradientTarget& target, double tu, bool laterStep) {
    SetToxicUnits(model, target, tu, laterStep);
    TPreparedStep step;
    step.TU = tu;
    step.Boot = model.StartBootstrap();
    for (auto* rv : model.ResponseVars) step.Plain.emplace_back(rv->FPrediction, rv->FNCases);
    return step;
}

// The step's limits and its plain prediction back in the model, as
// WapWithBootstrap leaves them, read off as the step's groups.
TGradientStep FinishStep(kerno::TKernoModel& model, TPreparedStep& step) {
    // Before and after: the bias-corrected limits read the step's prediction.
    auto restore = [&] {
        for (int r = 0; r < model.ResponseVars.Count(); ++r)
            std::tie(model.ResponseVars[r]->FPrediction, model.ResponseVars[r]->FNCases) =
                step.Plain[static_cast<size_t>(r)];
    };
    restore();
    model.FinishBootstrap(*step.Boot);
    restore();
    return {step.TU, GradientGroups(model, true)};
}

// A sweep with limits as a pipeline. The calling thread selects and draws the
// steps in turn (it alone reads the case table and the generator, so the
// draws come in the order of a sweep step by step), up to a few steps ahead
// of the step it finishes, and finishes the steps in order; every thread,
// the calling one whenever it has nothing else to do, predicts the drawn
// repetitions of any step. Draws made ahead for steps that a stop or a
// failure leaves out are taken back.
class TSweepPipeline {
public:
    TSweepPipeline(kerno::TKernoModel& model, const TGradientTarget& target, const std::vector<double>& TU,
                   const TGradientProgress& progress)
        : model_(model), target_(target), TU_(TU), progress_(progress), slots_(TU.size()) {}

    std::vector<TGradientStep> Run() {
        const int lanes = kerno::WorkersFor(kerno::ThreadCount());
        // One thread draws each step just before predicting it, as always.
        ahead_ = lanes > 1 ? StepsAhead : 0;
        result_.reserve(TU_.size());
        std::vector<kerno::TBootstrapScratch> scratch(static_cast<size_t>(lanes));
        std::atomic<bool> led{false};
        kerno::ParallelFor(lanes, [&](int, int worker) {
            // The calling thread leads: progress is reported on it.
            if (worker == 0 && !led.exchange(true))
                Lead(scratch[0]);
            else
                Help(scratch[static_cast<size_t>(worker)]);
        });
        return std::move(result_);
    }

private:
    // Steps drawn ahead hold their samples; a few keep every thread busy.
    static constexpr int StepsAhead = 2;
    // Repetitions taken at a time.
    static constexpr int Batch = 4;

    struct TSlot {
        TPreparedStep Step;
        // The generator before the step drew, when it drew ahead.
        std::unique_ptr<kerno::TRandomCheckpoint> Before;
        std::exception_ptr PrepareError;
        int Waiting = 0, Claimed = 0, Done = 0;
        // The failure of the lowest repetition that failed.
        int ErrorIndex = 0;
        std::exception_ptr Error;
    };

    int Steps() const { return static_cast<int>(slots_.size()); }
    TSlot& Slot(int i) { return slots_[static_cast<size_t>(i)]; }

    void Lead(kerno::TBootstrapScratch& scratch) {
        const kerno::ScopeGuard over([this] {
            const std::lock_guard lock(lock_);
            over_ = true;
            changed_.notify_all();
        });
        for (int i = 0; i < Steps(); ++i) {
            std::unique_lock lock(lock_);
            for (;;) {
                const TSlot& s = Slot(i);
                if (prepared_ > i && s.Done == s.Waiting) break;
                if (prepared_ < Steps() && !prepareFailed_ && prepared_ <= i + ahead_) {
                    lock.unlock();
                    Prepare(i);
                    lock.lock();
                } else if (!PredictSome(lock, scratch)) {
                    changed_.wait(lock);
                }
            }
            lock.unlock();
            Finish(i);
        }
    }

    void Help(kerno::TBootstrapScratch& scratch) {
        std::unique_lock lock(lock_);
        while (!over_)
            if (!PredictSome(lock, scratch)) changed_.wait(lock);
    }

    // The next step, while step `finishing` is the oldest not finished.
    void Prepare(int finishing) {
        const int j = prepared_;
        TSlot& s = Slot(j);
        if (j > finishing) s.Before = std::make_unique<kerno::TRandomCheckpoint>();
        try {
            s.Step = PrepareStep(model_, target_, TU_[static_cast<size_t>(j)], j > 0);
            s.Waiting = s.Step.Boot->Waiting();
        } catch (...) {
            // It counts only where a sweep step by step meets it; nothing is
            // drawn after it.
            s.PrepareError = std::current_exception();
            prepareFailed_ = true;
        }
        const std::lock_guard lock(lock_);
        prepared_ = j + 1;
        changed_.notify_all();
    }

    // Predicts a run of repetitions of the oldest step that has some left to
    // take; false when no step has.
    bool PredictSome(std::unique_lock<std::mutex>& lock, kerno::TBootstrapScratch& scratch) {
        while (open_ < prepared_ && Slot(open_).Claimed == Slot(open_).Waiting) ++open_;
        if (open_ == prepared_) return false;
        TSlot& s = Slot(open_);
        const int first = s.Claimed;
        const int count = std::min(Batch, s.Waiting - first);
        s.Claimed += count;
        lock.unlock();
        std::exception_ptr error;
        int errorIndex = 0;
        for (int k = first; k < first + count && !error; ++k) {
            try {
                s.Step.Boot->PredictWaiting(k, scratch);
            } catch (...) {
                error = std::current_exception();
                errorIndex = k;
            }
        }
        lock.lock();
        if (error && (!s.Error || errorIndex < s.ErrorIndex)) {
            s.Error = error;
            s.ErrorIndex = errorIndex;
        }
        s.Done += count;
        if (s.Done == s.Waiting) changed_.notify_all();
        return true;
    }

    void Finish(int i) {
        TSlot& s = Slot(i);
        if (s.PrepareError) std::rethrow_exception(s.PrepareError);
        try {
            if (s.Error) std::rethrow_exception(s.Error);
            s.Step.Boot->Predicted();
            result_.push_back(FinishStep(model_, s.Step));
            s.Step = {};
            if (progress_ && !progress_(i + 1, Steps())) throw EGradientStopped();
        } catch (...) {
            if (i + 1 < prepared_ && Slot(i + 1).Before) Slot(i + 1).Before->Restore();
            throw;
        }
    }

    kerno::TKernoModel& model_;
    const TGradientTarget& target_;
    const std::vector<double>& TU_;
    const TGradientProgress& progress_;
    std::vector<TSlot> slots_;
    std::vector<TGradientStep> result_;
    int ahead_ = 0;
    // The leader alone writes the model, the generator and prepareFailed_;
    // the rest is shared under the lock.
    bool prepareFailed_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
    int prepared_ = 0;  // steps selected and drawn
    int open_ = 0;      // no step before it has repetitions left to take
    bool over_ = false;
};

std::vector<TGradientStep> SweepWithLimits(kerno::TKernoModel& model, const TGradientTarget& target,
                                           const std::vector<double>& TU, const TGradientProgress& progress) {
    if (TU.empty()) return {};
    return TSweepPipeline(model, target, TU, progress).Run();
}

}  // namespace

std::vector<TGradientStep> GradientSweep(TAquarix& db, const std::vector<double>& TU, bool limits,
                                         const TGradientProgress& progress) {
    const TGradientTarget target = FindGradientTarget(db);
    kerno::TKernoModel& model = *db.Model();
    TGradientRestore restore(model, target);
    std::vector<TGradientStep> result;
    if (limits) {
        result = SweepWithLimits(model, target, TU, progress);
    } else {
        const int n = static_cast<int>(TU.size());
        for (int i = 0; i < n; ++i) {
            const double tu = TU[static_cast<size_t>(i)];
            SetToxicUnits(model, target, tu, i > 0);
            model.Wap();
            result.push_back({tu, GradientGroups(model, false)});
            if (progress && !progress(i + 1, n)) throw EGradientStopped();
        }
    }
    restore.Restore();
    return result;
}

}  // namespace aquarix

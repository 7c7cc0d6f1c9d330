#include "domain/AquGradient.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "cbr/KerBootstrap.h"
#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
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
    model.FinishBootstrap(*step.Boot);
    for (int r = 0; r < model.ResponseVars.Count(); ++r)
        std::tie(model.ResponseVars[r]->FPrediction, model.ResponseVars[r]->FNCases) =
            step.Plain[static_cast<size_t>(r)];
    return {step.TU, GradientGroups(model, true)};
}

// Each step's repetitions are predicted on all cores while the next step
// selects and draws (on one thread: it reads the case table), so that the
// draws come in the order of a sweep step by step. Draws made ahead for a
// step that a stop or a failure of this one leaves out are taken back.
std::vector<TGradientStep> SweepWithLimits(kerno::TKernoModel& model, const TGradientTarget& target,
                                           const std::vector<double>& TU, const TGradientProgress& progress) {
    const int n = static_cast<int>(TU.size());
    std::vector<TGradientStep> result;
    result.reserve(TU.size());
    if (n == 0) return result;
    TPreparedStep current = PrepareStep(model, target, TU[0], false);
    std::vector<kerno::TBootstrapScratch> scratch;
    for (int i = 0; i < n; ++i) {
        const bool ahead = i + 1 < n && kerno::ThreadCount() > 1;
        std::optional<kerno::TRandomCheckpoint> beforeNext;
        if (ahead) beforeNext.emplace();
        TPreparedStep next;
        std::exception_ptr nextError;
        const int waiting = current.Boot->Waiting();
        scratch.resize(static_cast<size_t>(kerno::WorkersFor(waiting + 1)));
        try {
            kerno::ParallelFor(waiting + (ahead ? 1 : 0), [&](int index, int worker) {
                if (ahead && index == 0) {
                    // Its error counts only where a sweep step by step meets it.
                    try {
                        next = PrepareStep(model, target, TU[static_cast<size_t>(i + 1)], true);
                    } catch (...) {
                        nextError = std::current_exception();
                    }
                    return;
                }
                current.Boot->PredictWaiting(index - (ahead ? 1 : 0), scratch[static_cast<size_t>(worker)]);
            });
        } catch (...) {
            if (beforeNext) beforeNext->Restore();
            throw;
        }
        current.Boot->Predicted();
        result.push_back(FinishStep(model, current));
        bool goOn = true;
        try {
            goOn = !progress || progress(i + 1, n);
        } catch (...) {
            if (beforeNext) beforeNext->Restore();
            throw;
        }
        if (!goOn) {
            if (beforeNext) beforeNext->Restore();
            throw EGradientStopped();
        }
        if (i + 1 == n) break;
        // The next step failed as it would have failed now, from the same state.
        if (nextError) std::rethrow_exception(nextError);
        if (!ahead) next = PrepareStep(model, target, TU[static_cast<size_t>(i + 1)], true);
        current = std::move(next);
    }
    return result;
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

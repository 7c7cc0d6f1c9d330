#include "domain/AquGradient.h"

#include <algorithm>
#include <cmath>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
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

void PredictAtToxicUnits(kerno::TKernoModel& model, const TGradientTarget& target, double tu, bool limits) {
    if (target.ToxUnitCondVar && target.ToxUnitCondVar->FValue) target.ToxUnitCondVar->FValue->SetAsFloat(tu);
    if (target.ToxUnitSelVar) target.ToxUnitSelVar->FMeanValue = tu;
    model.SetChangedselection(true);
    if (limits)
        model.WapWithBootstrap();
    else
        model.Wap();
}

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

std::vector<TGradientStep> GradientSweep(TAquarix& db, const std::vector<double>& TU, bool limits,
                                         const TGradientProgress& progress) {
    const TGradientTarget target = FindGradientTarget(db);
    kerno::TKernoModel& model = *db.Model();
    TGradientRestore restore(model, target);
    std::vector<TGradientStep> result;
    result.reserve(TU.size());
    const int n = static_cast<int>(TU.size());
    for (int i = 0; i < n; ++i) {
        const double tu = TU[static_cast<size_t>(i)];
        PredictAtToxicUnits(model, target, tu, limits);
        result.push_back({tu, GradientGroups(model, limits)});
        if (progress && !progress(i + 1, n)) throw EGradientStopped();
    }
    restore.Restore();
    return result;
}

}  // namespace aquarix

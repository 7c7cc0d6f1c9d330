/*
 * Runs a stepwise forward selection as a sequence of candidate models. AssignNextmodel hands out
 * one candidate at a time and SaveModel stores the fitted result back with it. When a step is used
 * up, its best model is judged against the previous best, and the next step adds one more
 * condition on top of it. A condition's FSelected flag holds the state: true while it is still a
 * candidate, false once it has been chosen. The reports read the stored candidates back as text.
 */
#include "optim/KerStep.h"

#include <cstdio>

#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

std::string StepHeader(const char* format, int step) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, step);
    return buf;
}

// What makes two conditions the same: the variable's name, or for a free
// condition its text.
std::string ConditionKey(const TSelectedVar& v) {
    // A condition with a variable is keyed by the variable's name; a free criterion is keyed by
    // its text behind a prefix that sets it apart from the variable names.
    if (v.FVariable) return v.FVariable->Name();
    if (auto* sv = dynamic_cast<const TSelectionVar*>(&v)) return "\x01" + sv->FCondition;
    return {};
}

bool SameKey(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

void AddCondition(TKernoModel& m, const TSelectedVar& condition) {
    // Adds a fresh copy of the condition to m, as a conditional variable or as a criterion
    // depending on its dynamic type; any other kind is skipped.
    if (auto* cv = dynamic_cast<const TConditionalVar*>(&condition))
        m.AddConditionalVar(TConditionalVar::CreateLike(*cv));
    else if (auto* sv = dynamic_cast<const TSelectionVar*>(&condition))
        m.AddSelectionVar(TSelectionVar::CreateLike(*sv));
}

}  // namespace

void DescribeModel(std::vector<std::string>& Lines, TKernoModel& aModel, bool details) {
    for (auto* cv : aModel.ConditionalVars) {
        std::string text = "Conditional Var. " + (cv->FVariable ? cv->FVariable->Name() : std::string());
        if (details) text += "  weight = " + FormatGeneral(5, cv->FWeight);
        Lines.push_back(std::move(text));
    }
    for (auto* sv : aModel.SelectionVars) {
        std::string text = "Condition: " + sv->Condition();
        if (details && !IsMissingFloat(sv->FRelRange)) text += "  range factor = " + FormatGeneral(5, sv->FRelRange);
        Lines.push_back(std::move(text));
    }
    if (details) Lines.push_back("Goodness-of-fit: " + FormatGeneral(5, aModel.GoodnessOfFit()));
    Lines.emplace_back();
}

TStepForward::TStepForward(const TKernoModel& aModel)
    : FBaseModel(std::make_unique<TKernoModel>(aModel.Host())) {
    // FConditions points into FBaseModel's own lists, conditional variables first, so the flags
    // the selection sets live on those objects and the pointers stay valid only as long as
    // FBaseModel.
    FBaseModel->Assign(aModel);
    for (auto* cv : FBaseModel->ConditionalVars) FConditions.push_back(cv);
    for (auto* sv : FBaseModel->SelectionVars) FConditions.push_back(sv);
}

double TStepForward::GofInc() const { return FBaseModel->Opt().GofInc; }

int TStepForward::GetNSubSteps(int Step) const {
    if (Step < 0 || Step >= NSteps()) return 0;
    return static_cast<int>(FModelCollection[static_cast<size_t>(Step)].size());
}

TKernoModel* TStepForward::GetModel(int Step, int substep) const {
    if (substep < 0 || substep >= GetNSubSteps(Step)) return nullptr;
    return FModelCollection[static_cast<size_t>(Step)][static_cast<size_t>(substep)].get();
}

TKernoModel* TStepForward::CurrentModel() {
    // Once the selection has run past its last step, clamps the position to the last step's last
    // candidate (with 3 steps and FStep 3 it becomes step 2); FStep and FSubstep stay changed.
    if (FStep >= NSteps() && NSteps() > 0) {
        FStep = NSteps() - 1;
        FSubstep = GetNSubSteps(FStep) - 1;
    }
    return GetModel(FStep, FSubstep);
}

TKernoModel* TStepForward::BestOfStep(int step) const {
    TKernoModel* best = nullptr;
    for (int i = 0; i < GetNSubSteps(step); ++i) {
        TKernoModel* m = GetModel(step, i);
        if (!best || m->GoodnessOfFit() > best->GoodnessOfFit()) best = m;
    }
    return best;
}

void TStepForward::MakeCandidates() {
    const TKernoModel& base = *FBaseModel;
    std::vector<std::unique_ptr<TKernoModel>> step;
    // Only conditions still flagged as candidates get a model. Each model carries the base's
    // options, title, responses and copied cases (owned through FCaseStore), then every chosen
    // condition, then the candidate last.
    for (TSelectedVar* candidate : FConditions) {
        if (!candidate->FSelected) continue;
        auto m = std::make_unique<TKernoModel>(base.Host());
        m->AssignOptions(base);
        m->SetTitle(base.Title());
        for (auto* rv : base.ResponseVars) m->ResponseVars.Add(TResponseVar::CreateLike(*rv));
        for (auto* rv : base.FOriginalRespVars) m->FOriginalRespVars.Add(TResponseVar::CreateLike(*rv));
        for (const auto* c : base.SelectedCases) {
            auto copy = std::make_unique<TSelectedCase>();
            copy->Assign(*c);
            m->SelectedCases.push_back(copy.get());
            m->FCaseStore.push_back(std::move(copy));
        }
        for (TSelectedVar* chosen : FConditions)
            if (!chosen->FSelected) AddCondition(*m, *chosen);
        AddCondition(*m, *candidate);
        // A model without any conditional variable is dropped, as in step 0 for a selection
        // criterion on its own.
        if (m->ConditionalVars.Count() == 0) continue;
        m->UpdateSelection();
        m->SetChangedselection(true);
        step.push_back(std::move(m));
    }
    // An empty step is never stored, so an unchanged NSteps tells AssignNextmodel that nothing was
    // left to try.
    if (!step.empty()) FModelCollection.push_back(std::move(step));
}

bool TStepForward::AssignNextmodel(TKernoModel& aModel) {
    ++FSubstep;
    if (FStep < 0 || FSubstep >= GetNSubSteps(FStep)) {
        if (FStep >= 0) {
            TKernoModel* best = BestOfStep(FStep);
            // An empty step ended the selection before; nothing follows it.
            if (!best) return false;
            // SaveModel must have stored the best candidate's fit before this point. With a
            // previous best of 0.60, GofInc 0.01 and a best of 0.605, 0.605 < 0.61, so the
            // selection ends with FStopped set. Because FBestGof starts at -999999, step 0
            // effectively always passes.
            if (best->GoodnessOfFit() < FBestGof + GofInc()) {
                FStopped = true;
                return false;
            }
            FBestGof = best->GoodnessOfFit();
            std::vector<std::string> keys;
            for (auto* cv : best->ConditionalVars) keys.push_back(ConditionKey(*cv));
            for (auto* sv : best->SelectionVars) keys.push_back(ConditionKey(*sv));
            // Every condition of the winning model, matched by key, is marked as chosen, so all
            // later candidates carry it and it is not tried again.
            for (TSelectedVar* c : FConditions)
                for (const auto& k : keys)
                    if (SameKey(ConditionKey(*c), k)) c->FSelected = false;
        }
        ++FStep;
        const int before = NSteps();
        if (FStep < static_cast<int>(FConditions.size())) MakeCandidates();
        if (NSteps() == before) {
            // Nothing left to add: every condition is a candidate again.
            for (TSelectedVar* c : FConditions) c->FSelected = true;
            return false;
        }
        FSubstep = 0;
    }
    aModel.Assign(*GetModel(FStep, FSubstep));
    return true;
}

void TStepForward::SaveModel(const TKernoModel& aModel) {
    // Writes to the candidate last handed out and does nothing when there is none. Weights and
    // range factors are matched by position, so aModel must keep the order of conditions it
    // received.
    TKernoModel* current = GetModel(FStep, FSubstep);
    if (!current) return;
    current->FMeanAdjR2 = aModel.FMeanAdjR2;
    current->FMinAdjR2 = aModel.FMinAdjR2;
    current->FNCorrect = aModel.FNCorrect;
    current->FFractionCorrect = aModel.FFractionCorrect;
    current->FLogLikelihood = aModel.FLogLikelihood;
    for (int i = 0; i < current->ConditionalVars.Count() && i < aModel.ConditionalVars.Count(); ++i) {
        current->ConditionalVars[i]->FWeight = aModel.ConditionalVars[i]->FWeight;
        if (i < current->FOriginalCondVars.Count())
            current->FOriginalCondVars[i]->FWeight = aModel.ConditionalVars[i]->FWeight;
    }
    for (int i = 0; i < current->SelectionVars.Count() && i < aModel.SelectionVars.Count(); ++i) {
        current->SelectionVars[i]->FRelRange = aModel.SelectionVars[i]->FRelRange;
        if (i < current->FOriginalSelVars.Count())
            current->FOriginalSelVars[i]->FRelRange = aModel.SelectionVars[i]->FRelRange;
    }
    current->UpdateSelection();
}

void TStepForward::StepReport(std::vector<std::string>& Lines, int step, bool withPrediction) {
    TKernoModel* best;
    // A stop at this step means the step did not improve the fit, so the report shows the previous
    // step's best. For step 0 no such model exists, and only the notice is written.
    if (step == NSteps() - 1 && FStopped) {
        Lines.push_back("Stop criterion reached, not enough improvement in Gof");
        Lines.push_back("GOFInc (the minimal increment in goodness-of-fit = " + FormatGeneral(4, GofInc()));
        Lines.push_back("******** Best model ********");
        best = BestOfStep(step - 1);
    } else {
        Lines.push_back(StepHeader("******** Best model of step %d: ********", step));
        best = BestOfStep(step);
    }
    if (!best) return;
    DescribeModel(Lines, *best, true);
    if (!withPrediction) return;
    Lines.push_back("Best prediction:");
    best->Wap();
    for (auto* rv : best->ResponseVars)
        Lines.push_back((rv->FVariable ? rv->FVariable->Name() : std::string()) + " = " +
                        FormatGeneral(4, rv->FPrediction));
}

void TStepForward::WriteWAPResults(std::vector<std::string>& Lines) {
    Lines.clear();
    // FSubstep indexes the candidate last handed out. Interrupted at substep 2 of a 5-candidate
    // step, the report lists 3 models, gives no best model for that step and says "after 3 of 5
    // candidates of step 2".
    const int judged = FSubstep + 1;
    const bool partial = FInterrupted && FStep >= 0 && FStep < NSteps() && judged < GetNSubSteps(FStep);
    for (int step = 0; step < NSteps(); ++step) {
        Lines.push_back(StepHeader("*********** STEP %d ***********", step));
        Lines.emplace_back();
        const int n = partial && step == FStep ? judged : GetNSubSteps(step);
        for (int i = 0; i < n; ++i) DescribeModel(Lines, *GetModel(step, i), true);
        if (n == GetNSubSteps(step)) StepReport(Lines, step, true);
    }
    if (partial)
        Lines.push_back("Stopped by the user after " + std::to_string(judged) + " of " +
                        std::to_string(GetNSubSteps(FStep)) + " candidates of step " + std::to_string(FStep));
    else if (FInterrupted)
        Lines.push_back("Stopped by the user after step " + std::to_string(FStep));
}

}  // namespace kerno

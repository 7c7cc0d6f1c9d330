#include <cmath>

#include "cbr/KerModel.h"
#include "core/KerRandom.h"
#include "core/KerTable.h"

namespace kerno {

void TKernoModel::Wap() {
    if (FHasPrediction) return;
    if (FChangedSelection) {
        FHost.UseModel(*this);
        SelectCases();
    }
    CalcDistances();
    SortCases();
    PredictResponses();
    FHasPrediction = true;
}

void TKernoModel::PredictResponses() {
    if (PredictionMethod == LocalRegression || PredictionMethod == GlobalRegression)
        PredictByRegression();
    else
        PredictWeightedAverage();
}

void TKernoModel::PredictWeightedAverage() {
    const TDistanceScale scale(SelectedCases, MinDistance, MaxDistance);
    const int L = NumberOfNearestCases(NNearestPoints);
    for (int r = 0; r < NResponses(); ++r) {
        TResponseVar* rv = ResponseVars[r];
        const auto p = kerno::PredictWeightedAverage(SelectedCases, r, rv->FTransformation, L, DistPower, scale,
                                                     PredictionMethod == MovingAverage);
        rv->FPrediction = p.Prediction;
        rv->FNCases = p.NCases;
    }
}

void TKernoModel::PredictByRegression() {
    TRegressionCore& reg = FHost.RegressionCore();
    const int nResp = NResponses();
    const int k = ConditionalVars.Count();
    const int L = PredictionMethod == LocalRegression
                      ? NumberOfNearestCases(NNearestPoints)
                      : NumberOfNearestCases(static_cast<int>(SelectedCases.size()) - 1);
    if (k > TRegressionCore::MaxColumns - 1) reg.SetX(0, k, 0);  // raises the range error
    FRegY.resize(TRegressionCore::MaxRows);
    FTargets.resize(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
        const TConditionalVar* cv = ConditionalVars[j];
        const TValue* v = cv->FValue.get();
        FTargets[static_cast<size_t>(j)] = cv->Trans(v && !v->Missing() ? v->AsFloat() : MissingFloat());
    }
    for (int r = 0; r < nResp; ++r) {
        TResponseVar* rv = ResponseVars[r];
        reg.MVPrepare();
        int i = 0;
        for (size_t c = 0; c < SelectedCases.size() && i <= L; ++c) {
            const TSelectedCase* sc = SelectedCases[c];
            if (!sc->FSelected) continue;
            double y = 0;
            if (!GetResponse(*sc, r, y)) continue;
            // A response without transform (0 under Log) cannot be a row.
            const double ty = rv->Trans(y);
            if (IsMissingFloat(ty)) continue;
            if (i >= TRegressionCore::MaxRows) reg.SetX(i, 0, 0);  // raises the range error
            FRegY[static_cast<size_t>(i)] = ty;
            for (int j = 0; j < k; ++j)
                reg.SetX(i, j + 1, ConditionalVars[j]->Trans(sc->FVarArray[static_cast<size_t>(nResp + j)]));
            ++i;
        }
        TMultStatRec stat;
        reg.MVRegression(FRegY.data(), stat, i, k);
        rv->FMultStatRec = stat;
        if (i == 0) {
            rv->FPrediction = MissingFloat();
            continue;
        }
        long double sum = stat.Beta[0];
        bool present = true;
        for (int j = 0; j < k && present; ++j) {
            const double t = FTargets[static_cast<size_t>(j)];
            if (IsMissingFloat(t))
                present = false;
            else
                sum += stat.Beta[static_cast<size_t>(j + 1)] * t;
        }
        rv->FPrediction = present ? rv->InvTrans(static_cast<double>(sum)) : MissingFloat();
    }
}

void TKernoModel::WapWithBootstrap() {
    if (FHasBootstrapped) return;
    if (!FHasPrediction) {
        if (FChangedSelection) {
            FHost.UseModel(*this);
            SelectCases();
        }
        CalcDistances();
        SortCases();
    }
    const TAdvancedOptions& opt = Opt();
    TCaseList setAside = std::move(SelectedCases);
    SelectedCases.clear();
    const int nSel = CountSelected(setAside);
    const int m = nSel > 0 ? static_cast<int>(std::nearbyint(FNSelectedCases * opt.BootFract)) : 0;
    FNSelectedCases = m;
    const int count = static_cast<int>(setAside.size());
    try {
        for (std::uint32_t r = 0; r < opt.NBootstrap; ++r) {
            SelectedCases.clear();
            for (int i = 0; i < m; ++i) {
                TSelectedCase* drawn = nullptr;
                do drawn = setAside[static_cast<size_t>(RandomInt(count))];
                while (!drawn->FSelected);
                SelectedCases.push_back(drawn);
            }
            SortCases();
            PredictResponses();
            for (auto* rv : ResponseVars) rv->AddToBootstrap(static_cast<int>(r), opt.NBootstrap);
        }
        for (auto* rv : ResponseVars) rv->MakeCL(opt.CL_p);
    } catch (...) {
        SelectedCases = std::move(setAside);
        SetChangedselection(true);
        throw;
    }
    SelectedCases = std::move(setAside);
    SetChangedselection(true);
    Wap();
    FHasBootstrapped = true;
}

double TKernoModel::CrossValidation() {
    if (!FHasPrediction) Wap();
    for (auto* rv : ResponseVars) rv->CreatePredObs(*this);
    double result = 0;
    try {
        FHost.UseModel(*this);
        MakeSelectCases();
        LeaveOneOut();
        result = GoodnessOfFit();
    } catch (...) {
        // The user's targets and criteria come back also after a failure.
        try {
            ResetConditions();
        } catch (...) {
        }
        throw;
    }
    ResetConditions();
    return result;
}

void TKernoModel::SetCrossValCase(const TSelectedCase& aCase, bool& criteriaChanged) {
    TKernoTable& table = Table();
    const bool wasFiltered = table.Filtered();
    table.SetFiltered(false);
    for (auto* cv : ConditionalVars) {
        std::string text;
        if (!cv->FVariable || !cv->FValue) continue;
        if (!table.GetAsString(aCase.GetID(), cv->FVariable, text, true)) text.clear();
        cv->FValue->SetAsString(text);
    }
    criteriaChanged = false;
    for (auto* sv : SelectionVars)
        if (sv->SetCrossVal(aCase.GetID(), table)) criteriaChanged = true;
    table.SetFiltered(wasFiltered);
}

void TKernoModel::LeaveOneOut() {
    FNCorrect = TConfusion{};
    TKernoTable& table = Table();
    // Neighbours must satisfy the criteria too: the flags start from the
    // filter rather than from "all selected".
    for (auto* c : SelCases) c->FSelected = true;
    ApplyFilterToCases();
    for (size_t idx = 0; idx < SelCases.size(); ++idx) {
        TSelectedCase* leftOut = SelCases[idx];
        bool changed = false;
        SetCrossValCase(*leftOut, changed);
        bool goOn;
        if (changed) {
            table.SetFiltered(true);
            for (auto* c : SelCases) c->FSelected = PassesFilter(c->GetID());
            table.SetFiltered(false);
            goOn = leftOut->FSelected;
        } else {
            table.SetFiltered(true);
            goOn = PassesFilter(leftOut->GetID());
            table.SetFiltered(false);
        }
        if (!goOn) continue;
        leftOut->FSelected = false;
        FNSelectedCases = CountSelected(SelectedCases);
        CalcDistances();
        SortCases();
        PredictResponses();
        for (auto* rv : ResponseVars) rv->AddPrediction(SelCases, static_cast<int>(idx), table);
        leftOut->FSelected = true;
    }
    FMinAdjR2 = 99999;
    FLogLikelihood = 0;
    double sum = 0;
    int present = 0;
    for (auto* rv : ResponseVars) {
        rv->CalcAdjR2(*this);
        FLogLikelihood += rv->FLogLikelihood;
        if (IsMissingFloat(rv->FAdjR2)) continue;
        sum += rv->FAdjR2;
        ++present;
        if (rv->FAdjR2 < FMinAdjR2) FMinAdjR2 = rv->FAdjR2;
    }
    FMeanAdjR2 = present > 0 ? sum / present : MissingFloat();
    FFractionCorrect = FractionCorrect(FNCorrect, 0);
}

void TKernoModel::ResetConditions() {
    for (int i = 0; i < ConditionalVars.Count() && i < FOriginalCondVars.Count(); ++i) {
        TConditionalVar* cv = ConditionalVars[i];
        const TConditionalVar* orig = FOriginalCondVars[i];
        if (cv->FValue) cv->FValue->SetAsString(orig->FValue ? orig->FValue->AsString() : std::string());
        cv->FWeight = orig->FWeight;
    }
    for (int i = 0; i < SelectionVars.Count() && i < FOriginalSelVars.Count(); ++i) {
        TSelectionVar* sv = SelectionVars[i];
        const TSelectionVar* orig = FOriginalSelVars[i];
        sv->FMeanValue = orig->FMeanValue;
        sv->FRelRange = orig->FRelRange;
        if (sv->FClasses && orig->FClasses) *sv->FClasses = *orig->FClasses;
    }
    SetChangedselection(true);
    Wap();
}

void TKernoModel::MultRegression() {
    SelectCases();
    TRegressionCore& reg = FHost.RegressionCore();
    reg.MVPrepare();
    const int k = ConditionalVars.Count();
    FRegY.resize(TRegressionCore::MaxRows);
    for (int r = 0; r < NResponses(); ++r) {
        int n = 0;
        for (const auto* c : SelectedCases) {
            double y = 0;
            if (!GetResponse(*c, r, y)) continue;
            if (n >= TRegressionCore::MaxRows) reg.SetX(n, 0, 0);  // raises the range error
            FRegY[static_cast<size_t>(n)] = y;
            for (int j = 0; j < k; ++j) {
                double x = 0;
                GetCondition(*c, j, x);
                reg.SetX(n, j + 1, x);
            }
            ++n;
        }
        TMultStatRec stat;
        reg.MVRegression(FRegY.data(), stat, n, k);
        ResponseVars[r]->FMultStatRec = stat;
    }
}

}  // namespace kerno

#include <algorithm>
#include <array>
#include <cmath>

#include "cbr/KerBootstrap.h"
#include "cbr/KerModel.h"
#include "core/KerParallel.h"
#include "core/ScopeGuard.h"
#include "core/KerTable.h"

namespace kerno {

namespace {
// The model counts its cases and variables with ints.
size_t At(int i) { return static_cast<size_t>(i); }
int Count(const TCaseList& cases) { return static_cast<int>(cases.size()); }
}  // namespace

void TKernoModel::Wap() {
    if (FHasPrediction) return;
    PrepareCases();
    PredictResponses();
    FHasPrediction = true;
}

void TKernoModel::PrepareCases() {
    if (FChangedSelection) {
        FHost.UseModel(*this);
        SelectCases();
    } else if (FChangedTargets) {
        // A criterion's text may hold its values: installed again.
        FHost.UseModel(*this);
        SelectCasesAgain();
    }
    FChangedTargets = false;
    CalcDistances();
    SortCases();
}

void TKernoModel::PredictResponses() {
    if (PredictionMethod == LocalRegression || PredictionMethod == GlobalRegression)
        PredictByRegression();
    else
        PredictWeightedAverage();
}

void TKernoModel::PredictWeightedAverage() {
    const TDistanceScale scale(SelectedCases, MinDistance, MaxDistance);
    const int nResp = NResponses();
    FMeans.Start(nResp, NumberOfNearestCases(NNearestPoints));
    FUsable.resize(At(nResp));
    for (size_t i = 0; i < SelectedCases.size() && FMeans.Open(); ++i) {
        const TSelectedCase& c = *SelectedCases[i];
        if (!c.FSelected) continue;
        for (int r = 0; r < nResp; ++r) FUsable[At(r)] = UsableResponse(c, r, ResponseVars[r]->FTransformation);
        FMeans.Add(CaseWeight(scale.Scale(c.FDistance), DistPower), FUsable.data());
    }
    for (int r = 0; r < nResp; ++r) {
        TResponseVar* rv = ResponseVars[r];
        const TWeightedPrediction p = FMeans.Result(r, rv->FTransformation, PredictionMethod == MovingAverage);
        rv->FPrediction = p.Prediction;
        rv->FNCases = p.NCases;
    }
}

void TKernoModel::PredictByRegression() {
    TRegressionCore& reg = FHost.RegressionCore();
    const int k = ConditionalVars.Count();
    const int L = PredictionMethod == LocalRegression
                      ? NumberOfNearestCases(NNearestPoints)
                      : NumberOfNearestCases(Count(SelectedCases) - 1);
    if (k > TRegressionCore::MaxColumns - 1) reg.SetX(0, k, 0);  // raises the range error
    FRegY.resize(TRegressionCore::MaxRows);
    FTargets.resize(k);
    std::array<TKerTransform, TRegressionCore::MaxColumns> condTransforms{};
    for (int j = 0; j < k; ++j) {
        condTransforms[At(j)] = ConditionalVars[j]->FTransformation;
        FTargets[j] = ConditionalVars[j]->Trans(TargetRaw(j));
    }
    for (int r = 0; r < NResponses(); ++r) {
        TResponseVar* rv = ResponseVars[r];
        TMultStatRec stat;
        const double p = kerno::PredictByRegression(SelectedCases, r, NResponses(), rv->FTransformation,
                                                    condTransforms.data(), FTargets.data(), k, L, reg,
                                                    FRegY.data(), stat);
        rv->FMultStatRec = stat;
        rv->FPrediction = p;
    }
}

void TKernoModel::WapWithBootstrap() {
    if (FHasBootstrapped) return;
    const std::unique_ptr<TBootstrap> boot = StartBootstrap();
    TBootstrap::Predict({boot.get()});
    FinishBootstrap(*boot);
}

std::unique_ptr<TBootstrap> TKernoModel::StartBootstrap() {
    if (!FHasPrediction) PrepareCases();
    const std::int32_t nSelected = FNSelectedCases;
    auto boot = std::make_unique<TBootstrap>(*this);
    FNSelectedCases = boot->SampleSize();
    // After an error the next prediction starts afresh.
    SetChangedselection(true);
    for (;;) {
        boot->Draw(TBootstrap::DrawBudget);
        if (boot->AllDrawn()) break;
        TBootstrap::Predict({boot.get()});
    }
    // The repetitions work on copies: the cases still stand for it.
    PredictAfterBootstrap(nSelected);
    return boot;
}

void TKernoModel::FinishBootstrap(TBootstrap& boot) {
    boot.Store(*this);
    for (auto* rv : ResponseVars) rv->MakeCL(Opt().CL_p, Opt().LimitsRule);
    FHasBootstrapped = true;
}

void TKernoModel::PredictAfterBootstrap(std::int32_t nSelected) {
    FChangedSelection = false;
    FNSelectedCases = nSelected;
    PredictResponses();
    FHasPrediction = true;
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

void TKernoModel::SetCrossValCriteria(const TSelectedCase& aCase) {
    TKernoTable& table = Table();
    const bool wasFiltered = table.Filtered();
    table.SetFiltered(false);
    for (auto* sv : SelectionVars) sv->SetCrossVal(aCase.GetID(), table);
    table.SetFiltered(wasFiltered);
}

void TKernoModel::PrepareLeaveOneOut() {
    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    const int n = Count(SelCases);
    // Statistics and weights stay as they are for the whole run, and so do
    // the cases' positions and transformed responses.
    FCoords.resize(n * nCond);
    FTransResp.resize(n * nResp);
    FRespComplete.resize(n);
    for (int i = 0; i < n; ++i) {
        const double* values = SelCases[At(i)]->FVarArray.data();
        double* coords = FCoords.Row(i, nCond);
        double* responses = FTransResp.Row(i, nResp);
        for (int j = 0; j < nCond; ++j) coords[j] = ConditionalVars[j]->GetWeightedValue(*this, values[nResp + j]);
        for (int r = 0; r < nResp; ++r) responses[r] = TransformedResponse(values[r], ResponseVars[r]->FTransformation);
        FRespComplete[i] = std::none_of(responses, responses + nResp, [](double t) { return IsMissingFloat(t); });
    }
    FSearch.Build(SelCases, FCoords, nCond, DissimilMethod);
}

// Asks for a few more than the nearest K: the cases past them count only
// through distance ties and missing responses, and when they decide the
// prediction the request widens until the answer is the full list's. A wider
// answer starts with the cases of the narrower one unless ties at its end
// fell otherwise, so the sums go on from where they stopped, and are made
// again only then.
void TKernoModel::PredictLeftOut(const double* target, int nSel, const TCaseSelection& selection,
                                 TLeftOutScratch& s, double* predictions, int* nCases) const {
    const int K = NNearestPoints;
    const int nResp = NResponses();
    const bool scaled = !IsMissingFloat(MinDistance) || !IsMissingFloat(MaxDistance);
    const std::vector<double>& distances = s.Query.Distances;
    const std::vector<int>& positions = s.Query.Positions;
    int wanted = K >= nSel ? nSel : std::min(nSel, K + 8);
    bool searched = false;
    // The means hold the first `summed` cases of the answer, for `summedL`.
    int summed = 0, summedL = 0;
    double farthest = 0;
    bool farthestKnown = false;
    auto search = [&](int count) {
        s.Summed.assign(positions.begin(), positions.begin() + summed);
        FSearch.Nearest(target, count, selection, s.Query);
        searched = true;
        if (positions.size() < s.Summed.size() || !std::equal(s.Summed.begin(), s.Summed.end(), positions.begin()))
            summed = 0;
    };
    for (;;) {
        // One search for as many cases as the last left-out case needed also
        // answers for fewer, so the answers do not depend on that number.
        if (!searched || !FSearch.Covers(s.Query, wanted)) search(std::max(wanted, std::min(nSel, s.Reach)));
        const int count = std::min(wanted, static_cast<int>(distances.size()));
        const bool complete = count >= nSel;
        const int L = kerno::NumberOfNearestCases(distances.data(), count, nSel, K);
        // The ties at the K-th distance must end inside what was found.
        if (!complete && L >= count) {
            wanted = std::min(nSel, 2 * wanted);
            continue;
        }
        const double dmin = count > 0 ? distances.front() : 0;
        if (scaled && count > 0 && !farthestKnown) {
            farthest = FSearch.Farthest(target, selection, s.Query);
            farthestKnown = true;
        }
        const double dmax = scaled && count > 0 ? farthest : dmin;
        const TDistanceScale scale(dmin, dmax, count > 0 ? MinDistance : MissingFloat(),
                                   count > 0 ? MaxDistance : MissingFloat());
        // Each response sums its own accepted cases in distance order, as the
        // predictor over the whole sorted list does.
        if (summed == 0 || L != summedL) {
            s.Means.Start(nResp, L);
            summed = 0;
            summedL = L;
        }
        // Past `settled` a wider answer may hold other cases of a tie at the
        // cut than the search for `wanted` cases: they matter only when they
        // could end the sums, and then that search picks them.
        const int settled = FSearch.Settled(s.Query, wanted);
        for (; summed < settled && s.Means.Open(); ++summed) {
            const int pos = positions[At(summed)];
            s.Means.Add(CaseWeight(scale.Scale(distances[At(summed)]), DistPower), FTransResp.Row(pos, nResp),
                        FRespComplete[pos]);
        }
        if (settled < count &&
            (summed > settled || complete || (s.Means.Open() && s.Means.CanFill(count - summed)))) {
            search(wanted);
            continue;
        }
        if (complete || !s.Means.Open()) break;
        wanted = std::min(nSel, 2 * wanted);
    }
    s.Reach = wanted;
    for (int r = 0; r < nResp; ++r) {
        const TWeightedPrediction p =
            s.Means.Result(r, ResponseVars[r]->FTransformation, PredictionMethod == MovingAverage);
        predictions[r] = p.Prediction;
        nCases[r] = p.NCases;
    }
}

void TKernoModel::RecordLeftOut(int idx, const double* predictions, const int* nCases) {
    const TSelectedCase* leftOut = SelCases[At(idx)];
    for (int r = 0; r < NResponses(); ++r) {
        TResponseVar* rv = ResponseVars[r];
        rv->FPrediction = predictions[r];
        rv->FNCases = nCases[r];
        rv->AddPrediction(idx, leftOut->GetID(), leftOut->FVarArray[At(r)]);
    }
}

void TKernoModel::LeaveOneOutAtOnce(const TCrossValSelection& selection) {
    const int n = Count(SelCases);
    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    std::vector<double> predictions(At(n) * At(nResp));
    std::vector<int> nCases(At(n) * At(nResp));
    std::vector<char> done(At(n), 0);
    FScratch.resize(At(WorkersFor(n)));
    ParallelFor(n, [&](int idx, int worker) {
        if (!selection.Passes(idx)) return;
        TCaseSelection s = selection.For(idx);
        s.Excluded = idx;
        PredictLeftOut(FCoords.Row(idx, nCond), selection.Count(idx) - 1, s, FScratch[At(worker)],
                       predictions.data() + At(idx) * At(nResp), nCases.data() + At(idx) * At(nResp));
        done[At(idx)] = 1;
    });
    for (int idx = 0; idx < n; ++idx) {
        if (!done[At(idx)]) continue;
        FNSelectedCases = selection.Count(idx) - 1;
        RecordLeftOut(idx, predictions.data() + At(idx) * At(nResp), nCases.data() + At(idx) * At(nResp));
    }
}

void TKernoModel::LeaveOneOutInTurn(const TCrossValSelection* selection, bool followsCrossVal, bool nearestOnly) {
    TKernoTable& table = Table();
    const int n = Count(SelCases);
    const int nResp = NResponses();
    const int nCond = ConditionalVars.Count();
    int nSelected = CountSelected(SelCases);
    // The criteria change with every case left out; the cases' values do not.
    TTableFilter::TValueCache filterValues(selection ? nullptr : table.TableFilter());
    ScopeGuard targetsBack([this] { FLeftOutRaw = nullptr; });
    FScratch.resize(1);
    std::vector<double> predictions(At(nResp));
    std::vector<int> nCases(At(nResp));
    for (int idx = 0; idx < n; ++idx) {
        TSelectedCase* leftOut = SelCases[At(idx)];
        if (followsCrossVal) {
            if (selection) {
                const TCaseSelection s = selection->For(idx);
                for (int p = 0; p < n; ++p) SelCases[At(p)]->FSelected = s.Selected(p);
                nSelected = selection->Count(idx);
            } else {
                SetCrossValCriteria(*leftOut);
                table.SetFiltered(true);
                for (auto* c : SelCases) c->FSelected = PassesFilter(c->GetID());
                table.SetFiltered(false);
                nSelected = CountSelected(SelCases);
            }
        }
        // Without such criteria the flags stay those of the table filter.
        if (!leftOut->FSelected) continue;
        leftOut->FSelected = false;
        FNSelectedCases = nSelected - 1;
        FLeftOutRaw = leftOut->FVarArray.data() + nResp;
        if (nearestOnly) {
            PredictLeftOut(FCoords.Row(idx, nCond), FNSelectedCases, TCaseSelection{}, FScratch[0],
                           predictions.data(), nCases.data());
        } else {
            CalcDistances();
            SortCases();
            PredictResponses();
            for (int r = 0; r < nResp; ++r) {
                predictions[At(r)] = ResponseVars[r]->FPrediction;
                nCases[At(r)] = ResponseVars[r]->FNCases;
            }
        }
        RecordLeftOut(idx, predictions.data(), nCases.data());
        leftOut->FSelected = true;
    }
    FLeftOutRaw = nullptr;
}

void TKernoModel::LeaveOneOut() {
    FNCorrect = TConfusion{};
    TKernoTable& table = Table();
    // Neighbours must satisfy the criteria too: the flags start from the
    // filter rather than from "all selected".
    for (auto* c : SelCases) c->FSelected = true;
    ApplyFilterToCases();
    // The regression predictors and a count of nearest cases below one
    // (whose ties count the cases left out) walk the whole sorted list.
    const bool nearestOnly =
        PredictionMethod != LocalRegression && PredictionMethod != GlobalRegression && NNearestPoints > 0;
    PrepareLeaveOneOut();
    const bool followsCrossVal =
        std::any_of(SelectionVars.begin(), SelectionVars.end(), [](auto* sv) { return sv->ChangeInCrossVal(); });
    bool indexed = true;
    if (!followsCrossVal) {
        FCrossValSelection.BuildFixed(SelCases);
    } else {
        // The filter must be the one installed from these criteria.
        TTableFilter* filter = table.TableFilter();
        const std::vector<TSelectionVar*> criteria(SelectionVars.begin(), SelectionVars.end());
        indexed = filter && filter == FInstalledFilter &&
                  FCrossValSelection.Build(SelCases, table, filter, criteria, FInstalledConditions,
                                           [this](int i) { SetCrossValCriteria(*SelCases[At(i)]); });
    }
    if (nearestOnly && indexed) {
        FSearch.IndexRanks(FCrossValSelection.Layout());
        LeaveOneOutAtOnce(FCrossValSelection);
    }
    else
        LeaveOneOutInTurn(indexed ? &FCrossValSelection : nullptr, followsCrossVal, nearestOnly);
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
    // The filter on the case table must still be this model's.
    const TKernoTable* table = FHost.CaseTable();
    const bool casesCurrent =
        !FChangedSelection && table &&
        (FInstalledFilter ? table->TableFilter() == FInstalledFilter : FSelection.empty() && !table->TableFilter());
    SetChangedselection(true);
    if (!casesCurrent) {
        Wap();
        return;
    }
    // Leaving cases out changed neither the data nor the cases' values, only
    // their flags, distances and order: the cases stay and are weighed again
    // with the user's criteria, from the order a new selection gives them.
    FChangedSelection = false;
    TakeStoredCases();
    ApplyFilterToCases();
    CalcDistances();
    SortCases();
    PredictResponses();
    FHasPrediction = true;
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
            FRegY[n] = y;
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

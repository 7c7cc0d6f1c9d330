/*
 * Builds and runs the search over a model's settings. PrepareOptimize predicts with the user's
 * model, copies it into a new model on the same host, picks the copy's goodness-of-fit field, and
 * turns the fields chosen in a TOptimizeRec into parameters (MakeOptimParams) for the search from
 * NewCRSFor. OptimizeStep then evaluates one member at a time: a leave-one-out fills the measure,
 * and the search records it and writes its next values through the parameters' pointers.
 * KeepOptimum writes the best member back, and FillProgress copies the search's state for a
 * display. The parameters point into the copy, so TOptimization keeps the copy and its search
 * together.
 */
#include "optim/KerOptim.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/KerTable.h"

namespace kerno {

namespace {

// TBytePar writes values 0..255 through one byte, so compilation stops if any of the four method
// enumerations is not exactly one byte wide.
static_assert(sizeof(TKerTransform) == 1 && sizeof(TStandardize) == 1 && sizeof(TPredictionMethod) == 1 &&
                  sizeof(TDissimilarity) == 1,
              "method fields are driven as single bytes");

// The method enumerations are one-byte fields; the search drives them
// through their bytes.
template <class E>
std::uint8_t* ByteOf(E& field) {
    // Requiring the underlying type to be exactly uint8_t means the byte written is the enum's
    // whole value; the ranges in MakeOptimParams (0..8, 0..2, 0..3) keep it to the values offered.
    static_assert(std::is_same_v<std::underlying_type_t<E>, std::uint8_t>);
    return reinterpret_cast<std::uint8_t*>(&field);
}

// A variable without FVariable gives an empty name, so its label is just the prefix, e.g. "Weight
// ".
std::string DisplayNameOf(const TSelectedVar& v) { return v.FVariable ? v.FVariable->DisplayName() : std::string(); }

// Parameter ranges are singles, so option values of type double are narrowed here.
float F(double x) { return static_cast<float>(x); }

}  // namespace

// Positions past 255 share bit 255: position 300 reports the same as position 255, and any
// negative position is never in the set.
bool InPositionSet(const TPositionSet& set, int position) {
    if (position < 0) return false;
    return position >= 255 ? set.test(255) : set.test(static_cast<std::size_t>(position));
}

// Parameters are appended in a fixed order: weights, transformations, ranges, the three method
// bytes, nearest points, distance power, then MinDistance and MaxDistance. PrepareOptimize relies
// on the distance pair coming last. Each constructor takes the maximum before the minimum.
TKernoParList MakeOptimParams(TKernoModel& copy, const TOptimizeRec& Optim) {
    const TAdvancedOptions& opt = copy.Opt();
    TKernoParList list;
    for (int i = 0; i < copy.ConditionalVars.Count(); ++i) {
        if (!InPositionSet(Optim.OptWeights, i)) continue;
        TConditionalVar* cv = copy.ConditionalVars[i];
        list.push_back(std::make_unique<TDoublePar>(&cv->FWeight, "Weight " + DisplayNameOf(*cv), F(opt.maxWeight),
                                                    F(opt.minWeight)));
    }
    if (Optim.OptTrans)
        for (int i = 1; i < copy.ConditionalVars.Count(); ++i) {
            TConditionalVar* cv = copy.ConditionalVars[i];
            list.push_back(
                std::make_unique<TBytePar>(ByteOf(cv->FTransformation), "Trans " + DisplayNameOf(*cv), 8.0f, 0.0f));
        }
    for (int i = 0; i < copy.SelectionVars.Count(); ++i) {
        TSelectionVar* sv = copy.SelectionVars[i];
        // A criterion is left out when its position is not selected, when ChangeInCrossVal is
        // false, or when its relative range is missing.
        if (!InPositionSet(Optim.OptRange, i) || !sv->ChangeInCrossVal() || IsMissingFloat(sv->FRelRange)) continue;
        list.push_back(std::make_unique<TDoublePar>(&sv->FRelRange, "Range " + DisplayNameOf(*sv), F(opt.maxRange),
                                                    F(opt.minRange)));
    }
    if (Optim.OptStandardize)
        list.push_back(std::make_unique<TBytePar>(ByteOf(copy.StandMethod), "StandMethod", 2.0f, 0.0f));
    if (Optim.OptPredMethod)
        list.push_back(std::make_unique<TBytePar>(ByteOf(copy.PredictionMethod), "PredictionMethod", 3.0f, 0.0f));
    if (Optim.OptDissimil)
        list.push_back(std::make_unique<TBytePar>(ByteOf(copy.DissimilMethod), "DistanceMethod", 3.0f, 0.0f));
    if (Optim.OptNNearestPoints) {
        const auto [low, high] = NearestPointsRange(opt, static_cast<int>(copy.SelectedCases.size()));
        list.push_back(std::make_unique<TIntegerPar>(&copy.NNearestPoints, "NNearestPoints", F(high), F(low)));
    }
    if (Optim.OptDistPower)
        list.push_back(
            std::make_unique<TDoublePar>(&copy.DistPower, "DistPower", F(opt.MaxDistPower), F(opt.MinDistPower)));
    // Distances are scaled onto [MinDistance, MaxDistance]; a crossed pair
    // would give the farthest case the largest weight. When both vary the
    // search orders them (PrepareOptimize); when one varies, its range stops
    // at the other.
    float minLow = 0, minHigh = 10, maxLow = 0, maxHigh = 10;
    // Only the minimum varies. With MaxDistance 4 the range becomes 0..4. With MaxDistance -2,
    // minHigh is -2 and minLow drops to -2, so the range shrinks to the single value -2.
    if (Optim.OptMin && !Optim.OptMax && !IsMissingFloat(copy.MaxDistance)) {
        minHigh = std::min(minHigh, F(copy.MaxDistance));
        minLow = std::min(minLow, minHigh);
    }
    // Only the maximum varies. With MinDistance 3 the range is 3..10. With MinDistance 12 both
    // bounds become 12.
    if (Optim.OptMax && !Optim.OptMin && !IsMissingFloat(copy.MinDistance)) {
        maxLow = std::max(maxLow, F(copy.MinDistance));
        maxHigh = std::max(maxHigh, maxLow);
    }
    if (Optim.OptMin)
        list.push_back(std::make_unique<TDoublePar>(&copy.MinDistance, "MinDistance", minHigh, minLow));
    if (Optim.OptMax)
        list.push_back(std::make_unique<TDoublePar>(&copy.MaxDistance, "MaxDistance", maxHigh, maxLow));
    return list;
}

// With options 5 and 50 and 20 cases, the range is (5, 20). With 3 cases, high is 3 and is raised
// back to 5, giving (5, 5). Options entered the wrong way round (50, 5) are reordered by the
// min/max.
std::pair<int, int> NearestPointsRange(const TAdvancedOptions& opt, int nCases) {
    const int low = std::min(opt.MinNearestPoints, opt.MaxNearestPoints);
    const int high = std::min(std::max(opt.MinNearestPoints, opt.MaxNearestPoints), nCases);
    // Fewer cases than the minimum: every case is used at the user's minimum.
    return {low, std::max(low, high)};
}

bool DistanceSettingsApply(const TKernoModel& M) { return M.PredictionMethod == InverseDistance; }

// One conditional variable and no criteria give a count of 1, so stepwise does not apply.
bool StepwiseApplies(const TKernoModel& M) { return M.ConditionalVars.Count() + M.SelectionVars.Count() > 1; }

// The returned pointer is read by the search after each leave-one-out. It stays valid only while
// the copy lives.
double* GofReference(TKernoModel& copy) {
    switch (copy.Opt().GofMethod) {
    case gof_MeanAdjR2: return &copy.FMeanAdjR2;
    case gof_MinAdjR2: return &copy.FMinAdjR2;
    case gof_LogLikelihood: return &copy.FLogLikelihood;
    case gof_FractionCorrect: return &copy.FFractionCorrect;
    default: return nullptr;
    }
}

// UseModel points the host at the copy before the copy's cases are selected and its prediction
// arrays are created, so a leave-one-out can run at once. An empty parameter list returns a run
// with no search.
TOptimization PrepareOptimize(TKernoModel& M, const TOptimizeRec& Optim, const std::string& logFileName) {
    M.Wap();
    TOptimization run;
    run.Model = std::make_unique<TKernoModel>(M.Host());
    TKernoModel& copy = *run.Model;
    copy.Assign(M);
    copy.Host().UseModel(copy);
    copy.MakeSelectCases();
    for (auto* rv : copy.ResponseVars) rv->CreatePredObs(copy);
    double* gof = GofReference(copy);
    // Without a measure there is nothing a search could compare.
    if (!gof) throw EKernoError("The goodness-of-fit method is unknown; choose one in the options");
    // Assign leaves the title; the optimised model is saved under it.
    copy.SetTitle(M.Title());
    TKernoParList params = MakeOptimParams(copy, Optim);
    if (params.empty()) return run;
    const int n = static_cast<int>(params.size());
    run.CRS = NewCRSFor(std::move(params), gof);
    // The minimum and maximum distance are the last two parameters.
    if (Optim.OptMin && Optim.OptMax) run.CRS->OrderPair(n - 2, n - 1);
    // This overrides the constructor's minimising default, so higher values of the measure count
    // as better.
    run.CRS->SetMinimize(false);
    if (!logFileName.empty()) run.CRS->SetFileName(logFileName);
    // VaseSize is capped at 30000 while still unsigned, so a large value cannot turn negative in
    // the cast to int.
    run.CRS->SetNVase(static_cast<int>(std::min<std::uint32_t>(copy.Opt().VaseSize, 30000)));
    return run;
}

// The host is pointed at the copy again because the controller may have used another model while
// paused. A missing convergence value counts as not converged.
bool OptimizeStep(TKernoModel& copy, TCustomCRSObj& crs) {
    copy.Host().UseModel(copy);
    copy.LeaveOneOut();
    const double c = crs.Convergence();
    return !IsMissingFloat(c) && c < copy.Opt().ConvCrit;
}

void KeepOptimum(TKernoModel& copy, TCustomCRSObj* crs, const TKernoModel& user) {
    // Without a search the copy keeps its current values; the as-set variables are still updated
    // below.
    if (crs) crs->SetBestPars();
    // Both counts bound each loop, so lists of different lengths are walked only as far as the
    // shorter one.
    for (int i = 0; i < copy.ConditionalVars.Count() && i < copy.FOriginalCondVars.Count(); ++i) {
        const TConditionalVar* cv = copy.ConditionalVars[i];
        TConditionalVar* asSet = copy.FOriginalCondVars[i];
        asSet->FWeight = cv->FWeight;
        asSet->FTransformation = cv->FTransformation;
        if (i < user.ConditionalVars.Count()) {
            const TValue* target = user.ConditionalVars[i]->FValue.get();
            // The target is passed through its string form and is copied only when both values
            // exist.
            if (asSet->FValue && target) asSet->FValue->SetAsString(target->AsString());
        }
    }
    for (int i = 0; i < copy.SelectionVars.Count() && i < copy.FOriginalSelVars.Count(); ++i) {
        TSelectionVar* asSet = copy.FOriginalSelVars[i];
        asSet->FRelRange = copy.SelectionVars[i]->FRelRange;
        if (i < user.SelectionVars.Count()) asSet->FMeanValue = user.SelectionVars[i]->FMeanValue;
    }
    // The as-set values now hold the optimum and the user's situation;
    // restoring from them selects again and predicts.
    copy.ResetConditions();
}

void FillProgress(TOptimProgress& progress, const TCustomCRSObj& crs) {
    // BestGof is shown as missing until the search has recorded an evaluation. A missing single
    // for the current value is shown as MissingFloat, so the display has one marker for a missing
    // value.
    progress.Iteration = crs.Iter();
    const double* gof = crs.GofRef();
    progress.Gof = gof ? *gof : MissingFloat();
    progress.Convergence = crs.GetLastConvergence();
    progress.BestGof = crs.Iter() > 0 ? crs.BestGof() : MissingFloat();
    const int n = crs.GetParCount();
    progress.Params.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TParamProgress& p = progress.Params[static_cast<std::size_t>(i)];
        p.Name = crs.GetParamName(i);
        p.Min = crs.GetCurrentMinParam(i);
        p.Max = crs.GetCurrentMaxParam(i);
        p.Best = crs.BestPar(i);
        const float current = crs.GetParamValue(i);
        p.Current = IsMissingSingle(current) ? MissingFloat() : current;
    }
}

}  // namespace kerno

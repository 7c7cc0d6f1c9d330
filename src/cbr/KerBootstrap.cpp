#include "cbr/KerBootstrap.h"

#include <algorithm>
#include <cmath>

#include "cbr/KerModel.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"

namespace kerno {

namespace {
size_t At(int i) { return static_cast<size_t>(i); }
}  // namespace

TBootstrap::TBootstrap(const TKernoModel& model)
    : FMethod(model.PredictionMethod),
      FNNearestPoints(model.NNearestPoints),
      FDistPower(model.DistPower),
      FMinDistance(model.MinDistance),
      FMaxDistance(model.MaxDistance) {
    const TAdvancedOptions& opt = model.Opt();
    FCases.reserve(model.SelectedCases.size());
    for (const auto* c : model.SelectedCases) FCases.push_back(*c);
    const int nSel = CountSelected(model.SelectedCases);
    FSampleSize = nSel > 0 ? static_cast<int>(std::nearbyint(model.FNSelectedCases * opt.BootFract)) : 0;
    FRepetitions = static_cast<int>(std::min<std::uint32_t>(opt.NBootstrap, 0x7fffffff));
    for (const auto* rv : model.ResponseVars) FRespTransforms.push_back(rv->FTransformation);
    if (FMethod == LocalRegression || FMethod == GlobalRegression) {
        const int k = model.ConditionalVars.Count();
        for (int j = 0; j < k; ++j) {
            const TConditionalVar* cv = model.ConditionalVars[j];
            FCondTransforms.push_back(cv->FTransformation);
            FTargets.push_back(cv->Trans(model.TargetRaw(j)));
        }
    }
    FStores.resize(FRespTransforms.size() * At(FRepetitions));
}

std::size_t TBootstrap::Draw(std::size_t budget) {
    const int count = static_cast<int>(FCases.size());
    const std::size_t m = At(FSampleSize);
    std::size_t taken = 0;
    TRandomDraws random;
    while (FDrawn < FRepetitions && (taken == 0 || taken + m <= budget)) {
        const std::size_t first = FDraws.size();
        FDraws.resize(first + m);
        std::int32_t* sample = FDraws.data() + first;
        // A case that is not selected is drawn again over: the loop has no
        // branch that chance decides, and it is the slow part of drawing.
        for (std::size_t i = 0; i < m;) {
            const int drawn = random.Int(count);
            sample[i] = drawn;
            i += FCases[At(drawn)].FSelected ? 1 : 0;
        }
        taken += m;
        ++FDrawn;
    }
    return taken;
}

void TBootstrap::PredictWaiting(int k, TBootstrapScratch& scratch) {
    const std::size_t m = At(FSampleSize);
    const int rep = FPredicted + k;
    TCaseList& sample = scratch.Sample;
    sample.clear();
    const std::int32_t* draws = FDraws.data() + At(k) * m;
    for (std::size_t i = 0; i < m; ++i) sample.push_back(&FCases[At(draws[i])]);
    SortCases(sample);
    const int nResp = static_cast<int>(FRespTransforms.size());
    auto store = [&](int r, double prediction) {
        FStores[At(r) * At(FRepetitions) + At(rep)] = TResponseVar::BootstrapValue(prediction);
    };
    if (FMethod == LocalRegression || FMethod == GlobalRegression) {
        const int k = static_cast<int>(FCondTransforms.size());
        if (!scratch.Regression) {
            scratch.Regression = std::make_unique<TRegressionCore>();
            scratch.Y.resize(TRegressionCore::MaxRows);
        }
        TRegressionCore& reg = *scratch.Regression;
        if (k > TRegressionCore::MaxColumns - 1) reg.SetX(0, k, 0);  // raises the range error
        const int L = NumberOfNearestCases(sample, FSampleSize,
                                           FMethod == LocalRegression ? FNNearestPoints
                                                                      : static_cast<int>(sample.size()) - 1);
        for (int r = 0; r < nResp; ++r) {
            TMultStatRec stat;
            store(r, PredictByRegression(sample, r, nResp, FRespTransforms[At(r)], FCondTransforms.data(),
                                         FTargets.data(), k, L, reg, scratch.Y.data(), stat));
        }
        return;
    }
    const TDistanceScale scale(sample, FMinDistance, FMaxDistance);
    const TCaseWeights weights(sample, FDistPower, scale);
    const int L = NumberOfNearestCases(sample, FSampleSize, FNNearestPoints);
    for (int r = 0; r < nResp; ++r)
        store(r, PredictWeightedAverage(sample, r, FRespTransforms[At(r)], L, weights, FMethod == MovingAverage)
                     .Prediction);
}

void TBootstrap::Predicted() {
    FDraws.clear();
    FPredicted = FDrawn;
}

void TBootstrap::Predict(const std::vector<TBootstrap*>& boots) {
    std::vector<std::pair<TBootstrap*, int>> work;
    for (TBootstrap* b : boots)
        for (int k = 0; k < b->Waiting(); ++k) work.emplace_back(b, k);
    const int n = static_cast<int>(work.size());
    std::vector<TBootstrapScratch> scratch(At(WorkersFor(n)));
    ParallelFor(n, [&](int index, int worker) {
        auto [b, k] = work[At(index)];
        b->PredictWaiting(k, scratch[At(worker)]);
    });
    for (TBootstrap* b : boots) b->Predicted();
}

void TBootstrap::Store(TKernoModel& model) {
    if (FRepetitions == 0) return;
    const int nResp = std::min(static_cast<int>(FRespTransforms.size()), model.ResponseVars.Count());
    for (int r = 0; r < nResp; ++r) {
        const auto first = FStores.begin() + static_cast<std::ptrdiff_t>(At(r) * At(FRepetitions));
        model.ResponseVars[r]->FBootstrapAr.assign(first, first + FRepetitions);
    }
}

}  // namespace kerno

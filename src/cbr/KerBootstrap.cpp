#include "cbr/KerBootstrap.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cbr/KerModel.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"

namespace kerno {

namespace {
size_t At(int i) { return static_cast<size_t>(i); }
}  // namespace

// What one worker reuses from repetition to repetition.
struct TBootstrapScratch {
    TCaseList Sample;
    std::unique_ptr<TRegressionCore> Regression;
    std::vector<double> Y;
};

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
}

std::size_t TBootstrap::Draw(std::size_t budget) {
    const int count = static_cast<int>(FCases.size());
    const std::size_t m = At(FSampleSize);
    // A repetition waiting for its prediction holds its sample and then an
    // outcome per response.
    const std::size_t cost = m + FRespTransforms.size() + 1;
    std::size_t taken = 0;
    while (FDrawn < FRepetitions && (taken == 0 || taken + cost <= budget)) {
        for (std::size_t i = 0; i < m; ++i) {
            int drawn;
            do drawn = RandomInt(count);
            while (!FCases[At(drawn)].FSelected);
            FDraws.push_back(drawn);
        }
        taken += cost;
        ++FDrawn;
    }
    return taken;
}

void TBootstrap::PredictOne(int pending, TCaseList& sample, TBootstrapScratch& scratch, TOutcome* out) {
    const std::size_t m = At(FSampleSize);
    sample.clear();
    const std::int32_t* draws = FDraws.data() + At(pending) * m;
    for (std::size_t i = 0; i < m; ++i) sample.push_back(&FCases[At(draws[i])]);
    SortCases(sample);
    const int nResp = static_cast<int>(FRespTransforms.size());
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
            out[r].Prediction = PredictByRegression(sample, r, nResp, FRespTransforms[At(r)], FCondTransforms.data(),
                                                    FTargets.data(), k, L, reg, scratch.Y.data(), stat);
            out[r].NCases = -1;  // the regression predictors leave the count alone
        }
        return;
    }
    const TDistanceScale scale(sample, FMinDistance, FMaxDistance);
    const TCaseWeights weights(sample, FDistPower, scale);
    const int L = NumberOfNearestCases(sample, FSampleSize, FNNearestPoints);
    for (int r = 0; r < nResp; ++r) {
        const auto p = PredictWeightedAverage(sample, r, FRespTransforms[At(r)], L, weights, FMethod == MovingAverage);
        out[r] = {p.Prediction, p.NCases};
    }
}

void TBootstrap::Predict(const std::vector<TBootstrap*>& boots) {
    // Every repetition waiting to be predicted, bootstrap by bootstrap.
    std::vector<std::pair<TBootstrap*, int>> work;
    for (TBootstrap* b : boots) {
        const int nResp = static_cast<int>(b->FRespTransforms.size());
        b->FOutcomes.resize(At(b->PendingCount()) * At(nResp));
        for (int p = b->FPredicted; p < b->PendingCount(); ++p) work.emplace_back(b, p);
    }
    const int n = static_cast<int>(work.size());
    std::vector<TBootstrapScratch> scratch(At(WorkersFor(n)));
    ParallelFor(n, [&](int index, int worker) {
        auto [b, p] = work[At(index)];
        TBootstrapScratch& s = scratch[At(worker)];
        b->PredictOne(p, s.Sample, s, b->FOutcomes.data() + At(p) * b->FRespTransforms.size());
    });
    for (TBootstrap* b : boots) b->FPredicted = b->PendingCount();
}

void TBootstrap::Store(TKernoModel& model) {
    const int nResp = static_cast<int>(FRespTransforms.size());
    const std::uint32_t n = static_cast<std::uint32_t>(FRepetitions);
    for (int p = 0; p < FPredicted; ++p)
        for (int r = 0; r < nResp && r < model.ResponseVars.Count(); ++r) {
            TResponseVar* rv = model.ResponseVars[r];
            const TOutcome& o = FOutcomes[At(p) * At(nResp) + At(r)];
            rv->FPrediction = o.Prediction;
            if (o.NCases >= 0) rv->FNCases = o.NCases;
            rv->AddToBootstrap(FFirstPending + p, n);
        }
    FDraws.erase(FDraws.begin(), FDraws.begin() + static_cast<std::ptrdiff_t>(At(FPredicted) * At(FSampleSize)));
    FOutcomes.clear();
    FFirstPending += FPredicted;
    FPredicted = 0;
}

}  // namespace kerno

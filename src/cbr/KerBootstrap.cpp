/*
 * Bootstraps one model's prediction with work split across threads. The constructor copies
 * everything a prediction reads from the model: its cases, whether each case may be drawn, the
 * rank of each distance, the transformed usable responses and the settings. Draw draws the samples
 * of several repetitions on the calling thread. With one lane the samples wait for Predict; with
 * more lanes the other threads predict each repetition as soon as it is drawn. PredictWaiting
 * turns a sample into rank-keyed values, partly sorts them and predicts by regression or by
 * weighted average into FStores. Draw and Predict repeat until AllDrawn, and then Store hands the
 * values to the model.
 */
#include "cbr/KerBootstrap.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "cbr/KerModel.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
#include "core/ScopeGuard.h"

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
    // The copies let the model move on while repetitions are still being predicted.
    FCases.reserve(model.SelectedCases.size());
    for (const auto* c : model.SelectedCases) {
        FCases.push_back(*c);
        // The 1 or 0 is added directly to the kept count in DrawSample.
        FSelectable.push_back(c->FSelected ? 1 : 0);
    }
    RankDistances();
    const int nSel = CountSelected(model.SelectedCases);
    // For example, 40 selected cases with BootFract 0.5 give samples of 20. With no selected case
    // the size is 0, so DrawSample never has to look for a selectable case.
    FSampleSize = nSel > 0 ? static_cast<int>(std::nearbyint(model.FNSelectedCases * opt.BootFract)) : 0;
    // The count is capped at the largest int, because the repetition counters are ints.
    FRepetitions = static_cast<int>(std::min<std::uint32_t>(opt.NBootstrap, 0x7fffffff));
    for (const auto* rv : model.ResponseVars) FRespTransforms.push_back(rv->FTransformation);
    const int nResp = static_cast<int>(FRespTransforms.size());
    FUsable.reserve(FCases.size() * At(nResp));
    for (const auto& c : FCases)
        for (int r = 0; r < nResp; ++r) FUsable.push_back(UsableResponse(c, r, FRespTransforms[At(r)]));
    // Only the regressions read the conditional transforms and the transformed targets.
    if (FMethod == LocalRegression || FMethod == GlobalRegression) {
        const int k = model.ConditionalVars.Count();
        for (int j = 0; j < k; ++j) {
            const TConditionalVar* cv = model.ConditionalVars[j];
            FCondTransforms.push_back(cv->FTransformation);
            FTargets.push_back(cv->Trans(model.TargetRaw(j)));
        }
    }
    // FStores is laid out response by response, with FRepetitions values for each response.
    FStores.resize(FRespTransforms.size() * At(FRepetitions));
}

void TBootstrap::RankDistances() {
    std::vector<double> keys;
    keys.reserve(FCases.size());
    for (const auto& c : FCases) keys.push_back(SortKey(c));
    std::vector<double> distinct = keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    FRank.resize(FCases.size());
    FRankDistance.assign(distinct.size(), 0.0);
    FRankExact.assign(distinct.size(), 2);  // 2: no case seen yet
    for (size_t i = 0; i < FCases.size(); ++i) {
        const auto rank = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), keys[i]) - distinct.begin());
        FRank[i] = static_cast<std::uint32_t>(rank);
        const double d = FCases[i].FDistance;
        if (FRankExact[rank] == 2) {
            FRankDistance[rank] = d;
            FRankExact[rank] = 1;
        } else if (std::bit_cast<std::uint64_t>(d) != std::bit_cast<std::uint64_t>(FRankDistance[rank])) {
            FRankExact[rank] = 0;
        }
    }
}

std::size_t TBootstrap::Draw(std::size_t budget) {
    const std::size_t m = At(FSampleSize);
    const auto left = At(FRepetitions - FDrawn);
    // The number of repetitions is how many samples of m cases fit in the budget: at least 1 and
    // no more than remain. For example, budget 4194304 with m = 1000 gives 4194. When m is 0, all
    // remaining repetitions are drawn at once.
    const int n = static_cast<int>(m == 0 ? left : std::min(left, std::max<std::size_t>(1, budget / m)));
    FDraws.resize(At(n) * m);
    const int lanes = WorkersFor(n);
    // With a single lane the samples are only drawn; they wait for Predict.
    if (lanes == 1) {
        TRandomDraws random;
        for (int k = 0; k < n; ++k) DrawSample(k, random);
    } else {
        DrawPredicting(n, lanes);
    }
    FDrawn += n;
    // After a failure FDraws is kept and FPredicted is left as it was, so Predict raises the kept
    // failure.
    if (lanes > 1 && !FFailure) Predicted();
    return At(n) * m;
}

void TBootstrap::DrawSample(int k, TRandomDraws& random) {
    const int count = static_cast<int>(FCases.size());
    const std::size_t m = At(FSampleSize);
    // Sample k occupies the m slots that start at k × m.
    std::int32_t* sample = FDraws.data() + At(k) * m;
    // A case that is not selected is drawn again over. Every place still
    // open takes at least one draw, so they are drawn at once, then the
    // cases not selected dropped (without a branch that chance decides)
    // and the places left open drawn again: the draws of one by one.
    for (std::size_t i = 0; i < m;) {
        random.Ints(count, {sample + i, m - i});
        std::size_t kept = i;
        for (std::size_t j = i; j < m; ++j) {
            sample[kept] = sample[j];
            // kept advances only past selectable cases, so each case that is not selected is
            // overwritten. For example, [3, 7, 5] with case 7 not selectable becomes [3, 5], and
            // one place is drawn again.
            kept += FSelectable[At(sample[j])];
        }
        i = kept;
    }
}

// Where the repetitions drawn stand, between the thread that draws and
// those that predict them.
struct TBootstrap::TAlong {
    // Drawn is the number of repetitions whose samples are complete, and Taken is the next one to
    // predict. FailedAt is the repetition whose failure is kept.
    std::mutex Lock;
    std::condition_variable Changed;
    int Drawn = 0, Taken = 0;
    bool DrawingOver = false;
    int FailedAt = 0;
    std::exception_ptr Failure;  // of the lowest repetition that failed
};

void TBootstrap::DrawPredicting(int n, int lanes) {
    TAlong along;
    std::vector<TBootstrapScratch> scratch(At(lanes));
    std::atomic<bool> drawing{false};
    ParallelFor(lanes, [&](int, int worker) {
        // The exchange lets only one call draw, even if worker 0 runs several items. After
        // drawing, that thread joins the predicting.
        if (worker == 0 && !drawing.exchange(true)) {  // the calling thread
            // DrawingOver is set even if drawing throws, so predictors waiting for a sample do not
            // wait forever.
            const ScopeGuard over([&] {
                const std::lock_guard lock(along.Lock);
                along.DrawingOver = true;
                along.Changed.notify_all();
            });
            TRandomDraws random;
            for (int k = 0; k < n; ++k) {
                DrawSample(k, random);
                // Publishing each repetition as soon as it is drawn wakes one waiting predictor.
                const std::lock_guard lock(along.Lock);
                along.Drawn = k + 1;
                along.Changed.notify_one();
            }
        }
        PredictAlong(along, scratch[At(worker)]);
    });
    FFailure = along.Failure;
}

// Takes the repetitions in order as they are drawn, until all are taken or
// one has failed; those taken before a failure are still predicted, so the
// failure kept is that of the lowest repetition that fails.
void TBootstrap::PredictAlong(TAlong& along, TBootstrapScratch& scratch) {
    std::unique_lock lock(along.Lock);
    while (!along.Failure) {
        if (along.Taken == along.Drawn) {
            if (along.DrawingOver) return;
            along.Changed.wait(lock);
            continue;
        }
        const int k = along.Taken++;
        // The lock is released during the prediction, so the drawing thread and the other
        // predictors can go on.
        lock.unlock();
        std::exception_ptr failure;
        try {
            PredictWaiting(k, scratch);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        // Only the failure of the lowest repetition is kept, whichever thread reports first.
        if (failure && (!along.Failure || k < along.FailedAt)) {
            along.Failure = failure;
            along.FailedAt = k;
        }
    }
}

void TBootstrap::PredictWaiting(int k, TBootstrapScratch& scratch) {
    const std::size_t m = At(FSampleSize);
    std::vector<std::uint64_t>& drawn = scratch.Drawn;
    drawn.resize(m);
    const std::int32_t* draws = FDraws.data() + At(k) * m;
    for (std::size_t i = 0; i < m; ++i)
        drawn[i] = std::uint64_t{FRank[At(draws[i])]} << 32 | static_cast<std::uint32_t>(draws[i]);
    scratch.Sorter.Reset(drawn.data(), drawn.data() + m);
    // The repetition's overall index is FPredicted + k, because k counts only among the waiting
    // repetitions.
    if (FMethod == LocalRegression || FMethod == GlobalRegression)
        PredictByRegression(FPredicted + k, scratch);
    else
        PredictWeightedAverage(FPredicted + k, scratch);
}

void TBootstrap::StorePrediction(int r, int rep, double prediction) {
    // For example, with 100 repetitions, response 1 and repetition 5 are stored at index 105.
    FStores[At(r) * At(FRepetitions) + At(rep)] = TResponseVar::BootstrapValue(prediction);
}

void TBootstrap::PredictByRegression(int rep, TBootstrapScratch& scratch) {
    // The regression reads the whole sample, so it is sorted in full. The low half of each value
    // points back to the copied case.
    scratch.Sorter.SortTo(At(FSampleSize));
    TCaseList& sample = scratch.Sample;
    sample.clear();
    for (std::uint64_t d : scratch.Drawn) sample.push_back(&FCases[d & 0xffffffffu]);
    const int nResp = static_cast<int>(FRespTransforms.size());
    const int k = static_cast<int>(FCondTransforms.size());
    if (!scratch.Regression) {
        scratch.Regression = std::make_unique<TRegressionCore>();
        // The regression core and Y are allocated once for each scratch and reused by later
        // repetitions.
        scratch.Y.resize(TRegressionCore::MaxRows);
    }
    TRegressionCore& reg = *scratch.Regression;
    if (k > TRegressionCore::MaxColumns - 1) reg.SetX(0, k, 0);  // raises the range error
    // Local regression uses NNearestPoints; global regression passes one less than the sample
    // size.
    const int L = NumberOfNearestCases(sample, FSampleSize,
                                       FMethod == LocalRegression ? FNNearestPoints
                                                                  : static_cast<int>(sample.size()) - 1);
    for (int r = 0; r < nResp; ++r) {
        TMultStatRec stat;
        StorePrediction(r, rep,
                        kerno::PredictByRegression(sample, r, nResp, FRespTransforms[At(r)], FCondTransforms.data(),
                                                   FTargets.data(), k, L, reg, scratch.Y.data(), stat));
    }
}

// The weights need the nearest and the farthest distance of the sample, the
// predictions its nearest cases: the sample is sorted only as far as they
// read, a front of twice the nearest cases at first, more when ties or
// missing responses reach its end. The farthest distance is that of the
// highest rank drawn.
void TBootstrap::PredictWeightedAverage(int rep, TBootstrapScratch& scratch) {
    const std::size_t m = At(FSampleSize);
    const int nResp = static_cast<int>(FRespTransforms.size());
    std::uint64_t highest = 0;
    // The highest rank drawn is the farthest distance in the sample.
    for (std::uint64_t d : scratch.Drawn) highest = std::max(highest, d >> 32);
    // The rank gives the farthest distance only if every case of that rank shares one distance;
    // otherwise the whole sample is sorted.
    const bool farthestKnown = m > 0 && FRankExact[highest] == 1;
    const int K = FNNearestPoints;
    // The front starts at 2K + 32 cases, capped at m. For example, K = 10 with m = 500 starts at
    // 52.
    std::size_t count = farthestKnown && K >= 0 && At(K) < m ? std::min(m, 2 * At(K) + 32) : m;
    std::vector<double>& distances = scratch.Distances;
    distances.clear();
    TWeightedMeans& means = scratch.Means;
    for (;;) {
        scratch.Sorter.SortTo(count);
        // The sorted front keeps its order as it grows, so only the new positions add distances.
        for (std::size_t i = distances.size(); i < count; ++i)
            distances.push_back(FCases[scratch.Drawn[i] & 0xffffffffu].FDistance);
        const int n = static_cast<int>(count);
        const bool whole = count == m;
        const int L = NumberOfNearestCases(distances.data(), n, FSampleSize, K);
        // When L reaches the end of a partial front, ties may run past it, so the front is
        // doubled. For example, 52 becomes 104.
        if (!whole && L >= n) {
            count = std::min(m, 2 * count);
            continue;
        }
        means.Start(nResp, L);
        if (m > 0) {
            // A partial front takes its farthest distance from the highest rank, which stands for
            // the end of the whole sorted sample.
            const TDistanceScale scale(distances.front(), whole ? distances.back() : FRankDistance[highest],
                                       FMinDistance, FMaxDistance);
            for (int i = 0; i < n && means.Open(); ++i) {
                const std::size_t drawn = scratch.Drawn[At(i)] & 0xffffffffu;
                means.Add(CaseWeight(scale.Scale(distances[At(i)]), FDistPower), &FUsable[drawn * At(nResp)]);
            }
        }
        // If some response has not reached its count when the front runs out, usually through
        // missing values, the front is doubled and the sums are taken again.
        if (whole || !means.Open()) break;
        count = std::min(m, 2 * count);
    }
    for (int r = 0; r < nResp; ++r)
        StorePrediction(r, rep, means.Result(r, FRespTransforms[At(r)], FMethod == MovingAverage).Prediction);
}

void TBootstrap::Predicted() {
    // Every repetition drawn is now counted as predicted, and the samples are freed.
    FDraws.clear();
    FPredicted = FDrawn;
}

void TBootstrap::Predict(const std::vector<TBootstrap*>& boots) {
    // A failure kept by Draw is raised before any further work.
    for (TBootstrap* b : boots)
        if (b->FFailure) std::rethrow_exception(b->FFailure);
    // The waiting repetitions of all the bootstraps form one list, so even small bootstraps share
    // the threads.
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
    // With no repetitions the response variables keep their values.
    if (FRepetitions == 0) return;
    // Only the responses that exist both here and in the model are stored.
    const int nResp = std::min(static_cast<int>(FRespTransforms.size()), model.ResponseVars.Count());
    for (int r = 0; r < nResp; ++r) {
        const auto first = FStores.begin() + static_cast<std::ptrdiff_t>(At(r) * At(FRepetitions));
        model.ResponseVars[r]->FBootstrapAr.assign(first, first + FRepetitions);
    }
}

}  // namespace kerno

// The bootstrap repetitions of one prediction, split so that they can run on
// every core and still give what one thread gives. The samples are drawn on
// the calling thread, from the process-wide generator, in the order the
// repetitions have always drawn them; each repetition is then sorted and
// predicted on its own from a copy of the model's cases and settings, so that
// the model is left alone meanwhile and can even move on to another
// prediction; the predictions reach the response variables in repetition
// order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/ModelTypes.h"

namespace kerno {

class TKernoModel;
struct TBootstrapScratch;

class TBootstrap {
public:
    // From the model's current cases, sorted by distance; the sample size is
    // the number of selected cases times BootFract.
    explicit TBootstrap(const TKernoModel& model);

    int SampleSize() const { return FSampleSize; }
    bool AllDrawn() const { return FDrawn == FRepetitions; }
    // Repetitions waiting for their prediction take memory, about a number
    // per drawn case and per response; a caller predicts before this much
    // is held.
    static constexpr std::size_t DrawBudget = std::size_t{1} << 22;
    // Draws the samples of the next repetitions, at least one and no more
    // than fit in `budget`; returns the part of the budget it took.
    std::size_t Draw(std::size_t budget);
    // Predicts the drawn repetitions of every bootstrap given, side by side.
    static void Predict(const std::vector<TBootstrap*>& boots);
    // Hands the predicted repetitions to the model's response variables in
    // repetition order (AddToBootstrap) and forgets them.
    void Store(TKernoModel& model);

private:
    struct TOutcome {
        double Prediction;
        int NCases;
    };
    int PendingCount() const { return FDrawn - FFirstPending; }
    // Sorts and predicts one repetition into `out` (one per response).
    void PredictOne(int pending, TCaseList& sample, TBootstrapScratch& scratch, TOutcome* out);

    std::vector<TSelectedCase> FCases;  // the model's cases, sorted by distance
    int FSampleSize = 0;
    int FRepetitions = 0;
    int FDrawn = 0;
    int FFirstPending = 0;  // the first repetition not yet stored
    int FPredicted = 0;     // repetitions from FFirstPending on that have outcomes
    std::vector<std::int32_t> FDraws;  // samples of the pending repetitions
    std::vector<TOutcome> FOutcomes;   // per pending repetition, one per response

    // The model's settings that a prediction reads.
    TPredictionMethod FMethod;
    std::int32_t FNNearestPoints;
    double FDistPower, FMinDistance, FMaxDistance;
    std::vector<TKerTransform> FRespTransforms, FCondTransforms;
    std::vector<double> FTargets;  // transformed, for the regression predictors
};

}  // namespace kerno

// The bootstrap repetitions of one prediction, split so that they can run on
// every core and still give what one thread gives. The samples are drawn on
// the calling thread, from the process-wide generator, in the order the
// repetitions have always drawn them; each repetition is sorted and predicted
// on its own from a copy of the model's cases and settings (on the other
// threads as soon as its sample is drawn, while the calling thread draws the
// next), so that the model is left alone meanwhile and may even move on to
// another prediction; at the end the response variables receive the
// predictions in repetition order. A repetition sorts its sample only as far
// as its prediction reads it, to the same order as a full sort.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "cbr/KerCases.h"
#include "cbr/KerFrontSort.h"
#include "cbr/ModelTypes.h"

namespace kerno {

class TKernoModel;
class TRandomDraws;

// A drawn case as the rank of its distance among the model's distances (the
// high half) and its position among the model's cases (the low half); the
// ranks compare as SortCases compares the distances.
struct TByDistanceRank {
    bool operator()(std::uint64_t a, std::uint64_t b) const { return (a >> 32) < (b >> 32); }
};

// What a thread reuses from one repetition to the next.
struct TBootstrapScratch {
    std::vector<std::uint64_t> Drawn;
    TFrontSort<std::uint64_t, TByDistanceRank> Sorter;
    TCaseList Sample;               // the sorted sample, for the regressions
    std::vector<double> Distances;  // of the sorted front
    TWeightedMeans Means;
    std::unique_ptr<TRegressionCore> Regression;
    std::vector<double> Y;
};

class TBootstrap {
public:
    // From the model's current cases, sorted by distance; the sample size is
    // the number of selected cases times BootFract.
    explicit TBootstrap(const TKernoModel& model);

    int SampleSize() const { return FSampleSize; }
    bool AllDrawn() const { return FDrawn == FRepetitions; }
    // Samples waiting for their prediction take memory; a caller predicts
    // before this many drawn cases are held.
    static constexpr std::size_t DrawBudget = std::size_t{1} << 22;
    // With no repetition waiting, draws the samples of the next repetitions,
    // at least one and no more than fit in `budget` drawn cases; returns the
    // drawn cases it took. When threads are free (not inside parallel work),
    // they predict the repetitions meanwhile, as their samples come, and the
    // calling thread joins them once it has drawn; a failure among them is
    // kept for Predict to raise.
    std::size_t Draw(std::size_t budget);

    // The repetitions drawn and not yet predicted; each can be predicted on
    // its own thread with its own scratch, then Predicted forgets them.
    int Waiting() const { return FDrawn - FPredicted; }
    void PredictWaiting(int k, TBootstrapScratch& scratch);
    void Predicted();
    // Predicts the waiting repetitions of every bootstrap given, side by
    // side; first raises a failure that Draw kept.
    static void Predict(const std::vector<TBootstrap*>& boots);

    // Once every repetition is predicted: the model's response variables
    // take the predictions in repetition order, as AddToBootstrap stores
    // them, and nothing when there were no repetitions.
    void Store(TKernoModel& model);

private:
    struct TAlong;
    void DrawSample(int k, TRandomDraws& random);
    void DrawPredicting(int n, int lanes);
    void PredictAlong(TAlong& along, TBootstrapScratch& scratch);
    void RankDistances();
    void PredictByRegression(int rep, TBootstrapScratch& scratch);
    void PredictWeightedAverage(int rep, TBootstrapScratch& scratch);
    void StorePrediction(int r, int rep, double prediction);

    std::vector<TSelectedCase> FCases;  // the model's cases, sorted by distance
    std::vector<std::uint8_t> FSelectable;  // per case, whether a draw may take it
    std::vector<std::uint32_t> FRank;       // per case, the rank of its distance
    // Per rank, the distance and whether every case of that rank has just
    // that distance (distances that are not numbers share the rank of
    // infinity).
    std::vector<double> FRankDistance;
    std::vector<std::uint8_t> FRankExact;
    std::vector<double> FUsable;  // per case, its usable transformed responses
    int FSampleSize = 0;
    int FRepetitions = 0;
    int FDrawn = 0;
    int FPredicted = 0;
    std::vector<std::int32_t> FDraws;  // samples of the waiting repetitions
    std::exception_ptr FFailure;       // of a repetition predicted while drawing
    std::vector<float> FStores;        // per response, a value per repetition

    // The model's settings that a prediction reads.
    TPredictionMethod FMethod;
    std::int32_t FNNearestPoints;
    double FDistPower, FMinDistance, FMaxDistance;
    std::vector<TKerTransform> FRespTransforms, FCondTransforms;
    std::vector<double> FTargets;  // transformed, for the regression predictors
};

}  // namespace kerno

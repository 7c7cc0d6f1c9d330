// Optimising a model: what a run varies, preparing the copy it works on, one
// evaluation step, keeping the optimum, and the progress a run publishes.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cbr/KerModel.h"
#include "core/KerTypes.h"
#include "optim/KerCrs.h"

namespace kerno {

// Positions 0..255 of conditional variables or criteria; position 255 also
// stands for every later one.
using TPositionSet = std::bitset<256>;
bool InPositionSet(const TPositionSet& set, int position);

// What an optimisation run varies.
struct TOptimizeRec {
    TPositionSet OptWeights;
    TPositionSet OptRange;
    bool OptStandardize = false;
    bool OptDissimil = false;
    bool OptNNearestPoints = false;
    bool OptDistPower = false;
    bool OptMin = false;
    bool OptMax = false;
    bool OptTrans = false;
    bool OptPredMethod = false;
};

// The parameters driving the fields of `copy` that Optim selects, in the
// order the search and its log list them. Every range is the one the user
// typed in the options; the number of nearest points is bounded by the
// number of cases as well.
TKernoParList MakeOptimParams(TKernoModel& copy, const TOptimizeRec& Optim);
// The range of the number of nearest points: the options' minimum and
// maximum, the maximum lowered to the number of cases but never below the
// minimum.
std::pair<int, int> NearestPointsRange(const TAdvancedOptions& opt, int nCases);
// The distance power and the distance interval are offered for optimising
// only with inverse-distance prediction, whose weights they shape.
bool DistanceSettingsApply(const TKernoModel& M);
// A stepwise optimisation needs more than one condition (conditional
// variables and criteria together); with one it is an ordinary run.
bool StepwiseApplies(const TKernoModel& M);
// The copy's field holding the measure chosen in the options, or null for an
// unknown method.
double* GofReference(TKernoModel& copy);

// A prepared run: the copy being optimised and the search over its fields
// (none when there is nothing to optimise).
struct TOptimization {
    std::unique_ptr<TKernoModel> Model;
    std::unique_ptr<TKerCRSObj> CRS;
};

// Predicts with M, copies it with its cases and result arrays, and builds the
// search (maximising, population VaseSize per parameter) logging to
// logFileName (empty: no log). Raises EKernoError for an unknown
// goodness-of-fit method.
TOptimization PrepareOptimize(TKernoModel& M, const TOptimizeRec& Optim, const std::string& logFileName);

// One evaluation of the values the search wrote into the copy: the selection
// follows the range factors, a leave-one-out gives the goodness of fit, the
// search records it and writes the next values. True once converged.
bool OptimizeStep(TKernoModel& copy, TCustomCRSObj& crs);

// Puts the best member into the copy and makes it the copy's own setting,
// then gives it the targets and criterion means of `user` (the model that was
// optimised) and predicts.
void KeepOptimum(TKernoModel& copy, TCustomCRSObj* crs, const TKernoModel& user);

// One parameter as a progress display shows it.
struct TParamProgress {
    std::string Name;
    double Min = 0;  // smallest and largest value in the population so far
    double Max = 0;
    double Best = 0;
    double Current = 0;  // the value to be evaluated next
};

// A copy of a run's state, taken by the worker between two evaluations.
struct TOptimProgress {
    bool Active = false;    // a worker exists and has not finished
    bool Paused = false;    // standing between two evaluations until resumed
    bool Finished = false;  // the last run has ended (its optimum is kept)
    bool Stepwise = false;
    bool Converged = false;
    int Iteration = 0;  // evaluations the search recorded
    double Gof = MissingFloat();  // the measure just evaluated
    double Convergence = MissingFloat();
    double BestGof = MissingFloat();
    std::vector<TParamProgress> Params;
    int Step = -1;  // candidate of a stepwise run
    int SubStep = -1;
    std::uint64_t Sequence = 0;  // grows with every update
    std::string Error;           // why the run ended early, if it did
};

// The search's part of a snapshot.
void FillProgress(TOptimProgress& progress, const TCustomCRSObj& crs);

}  // namespace kerno

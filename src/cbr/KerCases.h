// The usable cases of a model and what is computed over them in distance
// order: dissimilarities, ordering, nearest-case counts and the
// distance-weighted average. Works on cached values only, never on tables.
#pragma once
#include <cstdint>
#include <vector>

#include "cbr/ModelTypes.h"
#include "cbr/RegCore.h"
#include "core/KerTypes.h"

namespace kerno {

class TSelectedCase {
public:
    TSelectedCase() = default;
    TSelectedCase(std::int32_t recordID, std::vector<double> values)
        : FRecID(recordID), FVarArray(std::move(values)) {}

    std::int32_t GetID() const { return FRecID; }
    // Copies flag, ID, distance and values.
    void Assign(const TSelectedCase& other) { *this = other; }
    int NVars() const { return static_cast<int>(FVarArray.size()); }

    bool FSelected = true;
    std::int32_t FRecID = 0;
    double FDistance = -1;
    // Raw values: first one per response variable, then one per conditional
    // variable; MissingFloat where the record has none.
    std::vector<double> FVarArray;
};

using TCaseList = std::vector<TSelectedCase*>;

// Dissimilarity of a case to the target over weighted values; a variable
// enters only when both its values are present.
double Dissimilarity(TDissimilarity method, const double* caseValues, const double* targetValues, int count);

int CountSelected(const TCaseList& cases);
// What SortCases orders by: the distance, a distance that is not a number
// counting as infinite.
double SortKey(const TSelectedCase& aCase);
// Ascending distance; cases not selected (distance -1) come first.
void SortCases(TCaseList& cases);
// The count L of nearest cases a predictor may exceed by one (it accepts
// while the number accepted is at most L); ties at the K-th distance widen it.
int NumberOfNearestCases(const TCaseList& sorted, int nSelected, int K);
// The same over the ascending distances of selected cases only.
int NumberOfNearestCases(const double* distances, int count, int nSelected, int K);
// Missing without cases, 10000 without a selected case.
double CriticalDissimil(const TCaseList& sorted, int critDissimPerc);
int MaxCasesCount(const TCaseList& sorted, double dissim);

// Maps distances of the current sorted cases onto [MinDistance, MaxDistance]
// before they become weights; either bound may be missing.
class TDistanceScale {
public:
    TDistanceScale(const TCaseList& sorted, double minDistance, double maxDistance);
    // With the nearest and farthest selected distances already known.
    TDistanceScale(double dmin, double dmax, double minDistance, double maxDistance);
    double Scale(double d) const;

private:
    bool FActive = false;
    bool FFlat = false;
    double FMinDistance, FMaxDistance;
    double FDMin = 0, FDMax = 0;
};

struct TWeightedPrediction {
    double Prediction;  // on the data's scale; missing without usable case
    int NCases;
};

// A response value as the predictors take it: transformed, or missing when
// it is missing or the transformation cannot take it (0 under Log).
double TransformedResponse(double y, TKerTransform transform);
// The same for response `respIndex` of a case, missing also for a case that
// is not selected: the one rule by which a predictor accepts a case.
double UsableResponse(const TSelectedCase& aCase, int respIndex, TKerTransform transform);
// The weight of a case from its scaled distance: that distance to the power
// distPower, 0 for a distance of about 0.
double CaseWeight(double scaledDistance, double distPower);

// Distance-weighted means of several transformed responses over the same
// cases taken in distance order, each response over its first L + 1 cases
// with a usable value: what the weighted-average predictor sums, for all
// responses in one walk over the cases.
class TWeightedMeans {
public:
    void Start(int nResp, int L);
    // The next case: its weight and its usable transformed responses (nResp
    // values, missing where it does not count); `complete` when none is
    // missing, which spares the tests while every response takes the case.
    void Add(double weight, const double* usable, bool complete = false);
    // Some response still takes cases.
    bool Open() const { return FOpen > 0; }
    // Whether `more` further cases could give every response its last case.
    bool CanFill(int more) const;
    // Response r's prediction on the data's scale and its number of cases;
    // the moving average divides the same weighted sum by the count.
    TWeightedPrediction Result(int r, TKerTransform transform, bool movingAverage) const;

private:
    int FL = 0;
    int FOpen = 0;
    // While every response has taken every case: their common count and sum
    // of weights, FN and FSumW not kept; FTaken is -1 once they differ.
    int FTaken = 0;
    double FTakenSumW = 0;
    std::vector<double> FSumWT, FSumW;
    std::vector<int> FN;
};

// Least squares of the transformed response `respIndex` on the transformed
// conditional values (stored after the nResp responses) of the sorted
// selected cases with a usable response, up to L + 1 of them, evaluated at the
// transformed targets; k conditional variables. Fills `stat`; Y is working
// space of MaxRows. Missing without an accepted case or with a missing target.
double PredictByRegression(const TCaseList& sorted, int respIndex, int nResp, TKerTransform respTransform,
                           const TKerTransform* condTransforms, const double* targets, int k, int L,
                           TRegressionCore& reg, double* Y, TMultStatRec& stat);

// Correlation of the absolute prediction error with the distance over the
// selected cases with a value; -99 when it cannot be computed.
double ErrorDistanceCorrelation(const TCaseList& cases, int respIndex, double prediction);

}  // namespace kerno

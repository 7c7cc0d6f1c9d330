// What the model plots show, worked out on the model itself so that windows,
// the command line and tests draw the same numbers: the weighted-average
// prediction (WAP) along one conditional variable or over two, the ranges it
// spans, the cases behind a prediction with their distances, the
// cross-validation pairs, the headers' texts, and the hit tests that find
// the point under the mouse.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kerno {

class TKernoModel;
class TKernoTable;
class TResponseVar;
class TTableFilter;
class TVariable;

struct TValueRange {
    double Min = 0, Max = 0;
};

// Smallest and largest value of var over the records the filter accepts
// (null: all) that have a value for var, for other and (when given) for z;
// 0 to 0 when no record qualifies.
TValueRange RelationRange(TKernoTable& table, TTableFilter* filter, TVariable* var, TVariable* other,
                          TVariable* z);

// One grid point: (x, prediction, 0) along one variable, (x, y, prediction)
// over two. A missing prediction is MissingFloat.
struct TWapPoint {
    double X = 0, Y = 0, Z = 0;
};

struct TWapGrid {
    int NX = 0, NY = 0;  // 101 by 0 along one variable, 21 by 21 over two
    std::vector<TWapPoint> Points;  // over two variables point (i, j) is at i * NY + j
    bool Stopped = false;           // the caller asked to stop; the grid is incomplete
};

// What a relation asks: X is the conditional variable (with Z given, X and Y
// are), the response is Y (with Z given, Z); Filter narrows the cases that
// predict (empty: none), besides the model's own selection. The filter is
// compiled on its own: the table's filter may name numbers that only the
// model that installed it defines.
struct TRelationAxes {
    TVariable* X = nullptr;
    TVariable* Y = nullptr;
    TVariable* Z = nullptr;
    std::string Filter;
};

inline constexpr int WapPoints2D = 101;
inline constexpr int WapPoints3D = 21;

// The WAP over the ranges, predicted by a copy of the model that keeps only
// the relation's variables. The model's selection is installed on the case
// table (as a prediction of the model would) and stays; the model's
// variables, options and prediction and the table's filtered flag are as
// they were. `stop` is asked between predictions. Raises EKernoError for a
// filter that does not compile.
TWapGrid ComputeWapGrid(TKernoModel& model, const TRelationAxes& axes, TValueRange xRange,
                        TValueRange yRange, const std::function<bool()>& stop = {});

// A case behind a prediction: its distance to the predicted case (missing
// for a case the selection left out) and its observed response.
struct TCasePoint {
    std::int32_t ID = 0;
    double Distance = 0;
    double Observed = 0;
};

// The model's cases in their current order, after a prediction.
std::vector<TCasePoint> PredictionPoints(TKernoModel& model, const TResponseVar& response);

// "Predicted <name> = <prediction>  (r = <correlation>)"
std::string PredictionHeader(const TResponseVar& response);
// The dissimilarity method's name + " between Prediction - Case".
std::string PredictionDistanceTitle(const TKernoModel& model);

struct TCrossValHeaders {
    std::string Main, Sub;
};
// The fit of a cross-validated response: log likelihood, fraction correct
// and the counts for a 0/1 response, the adjusted R2 otherwise.
TCrossValHeaders CrossValHeaders(const TResponseVar& response);

// The diagonal of a cross-validation plot: from the larger of the two
// minima to the smaller of the two maxima; false when that is no line.
bool CrossValDiagonal(TValueRange xScale, TValueRange yScale, double& lo, double& hi);

// Hit tests. A point nearer than the limit wins; Index -1 when none is.
struct THit {
    int Index = -1;
    double Measure = 0;
};
struct TPixelXY {
    int X = 0, Y = 0;
    bool Inside = true;  // points outside the plot's box are never hit
};
inline constexpr int HitPixels = 15;
inline constexpr double HitFraction = 0.05;
// By pixel distance |dx| + |dy|.
THit NearestPixel(const std::vector<TPixelXY>& points, int x, int y, int limit = HitPixels);
// By |dx| / xRange + |dy| / yRange in data units; missing values are skipped.
struct TDataXY {
    double X = 0, Y = 0;
};
THit NearestByRange(const std::vector<TDataXY>& points, TDataXY at, double xRange, double yRange,
                    double limit = HitFraction);
// The prediction plot: a case, or the predicted case at (0, prediction)
// when that is nearer (Index PredictedCaseHit).
inline constexpr int PredictedCaseHit = -2;
THit PredictionHit(const std::vector<TCasePoint>& cases, double prediction, TDataXY at, double xRange,
                   double yRange);

}  // namespace kerno

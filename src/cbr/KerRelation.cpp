/*
 * Works out the numbers behind the model plots from a model and its case table: value ranges over
 * qualifying records, a weighted-average prediction grid computed on a trimmed copy of the model,
 * the cases behind a prediction, header texts and hit tests for the mouse. The grid path runs
 * CompileFilter, then a copy pruned by KeepConditions and KeepResponse, then SelectCases, then
 * PredictAt for each grid point. The table's filtered flag is shared state: TFilteredFlag sets it
 * around table reads and restores it when the scope ends, on a normal return or during exception
 * unwinding.
 */
#include "cbr/KerRelation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// The table's filtered flag set for the duration.
class TFilteredFlag {
public:
    // Saves the table's current flag before setting the new one, so the destructor puts back
    // exactly what was there. Copying is deleted, so each object restores the flag once.
    TFilteredFlag(TKernoTable& t, bool on) : t_(t), was_(t.Filtered()) { t.SetFiltered(on); }
    ~TFilteredFlag() { t_.SetFiltered(was_); }
    TFilteredFlag(const TFilteredFlag&) = delete;
    TFilteredFlag& operator=(const TFilteredFlag&) = delete;

private:
    TKernoTable& t_;
    bool was_;
};

// A null variable, a read that fails, the missing marker, NaN or an infinity all count as no
// value, so callers can skip the record with one test.
bool HasValue(TKernoTable& table, std::int32_t id, TVariable* var, double& x) {
    return var && table.GetAsDouble(id, var, x) && !IsMissingFloat(x) && std::isfinite(x);
}

// An empty text yields null, which callers read as no narrowing. A text that does not parse, or
// that names something other than a variable, throws before any model state changes.
std::unique_ptr<TTableFilter> CompileFilter(TKernoTable& table, const std::string& text) {
    if (text.empty()) return nullptr;
    auto f = std::make_unique<TTableFilter>(text, &table);
    if (!f->Compiled()) throw EKernoError("The filter \"" + text + "\": " + f->ParseError());
    if (!f->Bound()) throw EKernoError("The filter \"" + text + "\" uses a name that is not a variable");
    f->CheckCondition();
    return f;
}

// The copy keeps exactly `wanted` among its conditional variables, in that
// order, adding what is missing.
void KeepConditions(TKernoModel& m, const std::vector<TVariable*>& wanted) {
    // Walks backwards so that AtFree does not shift the indices still to be visited. Example:
    // conditionals A, B, C with wanted {C, X} drop A and B, keep C, then append X, giving C, X.
    for (int i = m.ConditionalVars.Count() - 1; i >= 0; --i)
        if (std::find(wanted.begin(), wanted.end(), m.ConditionalVars[i]->FVariable) == wanted.end())
            m.ConditionalVars.AtFree(i);
    for (TVariable* v : wanted) {
        bool present = false;
        for (auto* cv : m.ConditionalVars) present = present || cv->FVariable == v;
        if (!present) m.AddConditionalVar(std::make_unique<TConditionalVar>(v));
    }
}

// Removes every response except the wanted one and adds it only when none is left, so PredictAt
// can read the prediction from index 0.
void KeepResponse(TKernoModel& m, TVariable* wanted) {
    for (int i = m.ResponseVars.Count() - 1; i >= 0; --i)
        if (m.ResponseVars[i]->FVariable != wanted) m.ResponseVars.AtFree(i);
    if (m.ResponseVars.Count() == 0) m.AddResponseVar(std::make_unique<TResponseVar>(wanted));
}

// Returns the first conditional entry on v, or null when the copy has none.
TConditionalVar* ConditionOf(TKernoModel& m, TVariable* v) {
    for (auto* cv : m.ConditionalVars)
        if (cv->FVariable == v) return cv;
    return nullptr;
}

// Distances must exist before cases are sorted by them, and the prediction uses the sorted cases,
// so the three calls keep this order. A model without a response gives MissingFloat.
double PredictAt(TKernoModel& m) {
    m.CalcDistances();
    m.SortCases();
    m.PredictResponses();
    return m.ResponseVars.Count() > 0 ? m.ResponseVars[0]->FPrediction : MissingFloat();
}

}  // namespace

// Only x, the value of var, feeds the range; other and z just decide whether the record counts.
// The filtered flag is true for the scan and restored on return.
TValueRange RelationRange(TKernoTable& table, TTableFilter* filter, TVariable* var, TVariable* other,
                          TVariable* z) {
    TFilteredFlag on(table, true);
    bool any = false;
    TValueRange r;
    for (const auto* rec : table.UniqueRecords()) {
        const std::int32_t id = rec->ID();
        double x = 0, y = 0, w = 0;
        if (filter && !filter->HasID(id)) continue;
        if (!HasValue(table, id, var, x) || !HasValue(table, id, other, y)) continue;
        if (z && !HasValue(table, id, z, w)) continue;
        // The first qualifying record seeds both ends, so the 0-to-0 default never mixes into a
        // real range.
        if (!any) r.Min = r.Max = x;
        r.Min = std::min(r.Min, x);
        r.Max = std::max(r.Max, x);
        any = true;
    }
    return r;
}

// Checks the table and both axes before any model state is touched, so an error leaves the model
// as it was. Each grid point is predicted by setting the conditional values on the copy and
// calling PredictAt.
TWapGrid ComputeWapGrid(TKernoModel& model, const TRelationAxes& axes, TValueRange xRange,
                        TValueRange yRange, const std::function<bool()>& stop) {
    TWapGrid grid;
    const bool surface = axes.Z != nullptr;
    grid.NX = surface ? WapPoints3D : WapPoints2D;
    grid.NY = surface ? WapPoints3D : 0;
    TKernoTable* table = model.Host().CaseTable();
    if (!table) throw EKernoError("The database has no case table");
    if (!axes.X || !axes.Y) throw EKernoError("A relation needs a variable on each axis");

    auto seriesFilter = CompileFilter(*table, axes.Filter);
    // The copy selects through the model's own filter on the table, which
    // stays there for the model; the copy never installs one of its own.
    const TFilteredFlag keepFlag(*table, table->Filtered());
    // Installs the model's own selection on the table before the copy is built, so the copy
    // selects through it.
    model.Host().UseModel(model);
    TKernoModel copy(model.Host());
    copy.Assign(model);
    if (surface) {
        KeepConditions(copy, {axes.X, axes.Y});
        KeepResponse(copy, axes.Z);
    } else {
        KeepConditions(copy, {axes.X});
        KeepResponse(copy, axes.Y);
    }
    // Marks the selection changed so that SelectCases recomputes it for the pruned copy rather
    // than reusing an earlier one.
    copy.SetChangedselection(true);
    copy.SelectCases();
    if (seriesFilter) {
        // The series filter is tested with the table's filtered flag off and only ever deselects
        // cases, so it narrows the model's selection and cannot widen it.
        TFilteredFlag off(*table, false);
        for (auto* c : copy.SelectedCases)
            if (c->FSelected && !seriesFilter->HasID(c->GetID())) c->FSelected = false;
    }
    TConditionalVar* cx = ConditionOf(copy, axes.X);
    TConditionalVar* cy = surface ? ConditionOf(copy, axes.Y) : nullptr;

    grid.Points.reserve(static_cast<size_t>(surface ? grid.NX * grid.NY : grid.NX));
    if (!surface) {
        for (int i = 0; i < grid.NX; ++i) {
            // A stop returns the points finished so far with Stopped set.
            if (stop && stop()) return grid.Stopped = true, grid;
            // Spaces points evenly with both ends included: over 0 to 10 with 101 points, i = 50
            // gives 5 and the step is 0.1.
            const double x = xRange.Min + (xRange.Max - xRange.Min) * i / (grid.NX - 1);
            cx->FValue->SetAsFloat(x);
            grid.Points.push_back({x, PredictAt(copy), 0});
        }
        return grid;
    }
    // The outer loop over x and the inner loop over y put point (i, j) at i * NY + j. The stop
    // test runs once per row of 21 predictions.
    for (int i = 0; i < grid.NX; ++i) {
        if (stop && stop()) return grid.Stopped = true, grid;
        const double x = xRange.Min + (xRange.Max - xRange.Min) * i / (grid.NX - 1);
        cx->FValue->SetAsFloat(x);
        for (int j = 0; j < grid.NY; ++j) {
            const double y = yRange.Min + (yRange.Max - yRange.Min) * j / (grid.NY - 1);
            cy->FValue->SetAsFloat(y);
            grid.Points.push_back({x, y, PredictAt(copy)});
        }
    }
    return grid;
}

// The filtered flag is true while observed values are read. Points follow the current order of
// SelectedCases.
std::vector<TCasePoint> PredictionPoints(TKernoModel& model, const TResponseVar& response) {
    std::vector<TCasePoint> points;
    TKernoTable* table = model.Host().CaseTable();
    if (!table) return points;
    TFilteredFlag on(*table, true);
    points.reserve(model.SelectedCases.size());
    for (const auto* c : model.SelectedCases) {
        double observed = 0;
        if (!response.FVariable || !table->GetAsDouble(c->GetID(), response.FVariable, observed) ||
            !std::isfinite(observed))
            observed = MissingFloat();
        // A deselected case, or one whose distance is negative, is given MissingFloat instead of
        // its distance.
        points.push_back({c->GetID(), c->FSelected && c->FDistance >= 0 ? c->FDistance : MissingFloat(), observed});
    }
    return points;
}

// An unset response variable leaves the name empty and the rest of the text unchanged.
std::string PredictionHeader(const TResponseVar& response) {
    const std::string name = response.FVariable ? response.FVariable->DisplayName() : std::string();
    return "Predicted " + name + " = " + FormatGeneral(4, response.FPrediction) +
           "  (r = " + FormatGeneral(2, response.FCorrelation) + ")";
}

std::string PredictionDistanceTitle(const TKernoModel& model) {
    return DissimilarityName(model.DissimilMethod) + " between Prediction - Case";
}

TCrossValHeaders CrossValHeaders(const TResponseVar& response) {
    TCrossValHeaders h;
    const std::string name = response.FVariable ? response.FVariable->DisplayName() : std::string();
    h.Main = "Cross-validation of " + name;
    const double fraction = response.FractionCorrect();
    // A fraction at or above -0.5 selects the counting branch; anything below it selects the
    // adjusted R2 branch.
    if (fraction >= -0.5) {
        h.Main += "; Log likelihood = " + FormatGeneral(3, response.FLogLikelihood) +
                  ";  Fraction correct = " + FormatGeneral(4, fraction);
        const TConfusion& n = response.FNCorrect;
        // With n = {{8, 2}, {1, 9}} the sub header reads "Correct 1 = 9/10  Correct 0 = 8/10",
        // taking row 1 and row 0 of the table.
        const std::int32_t c0 = n[0][0], c1 = n[0][1], c2 = n[1][0], c3 = n[1][1];
        h.Sub = "Correct 1 = " + std::to_string(c3) + "/" + std::to_string(c3 + c2) +
                "  Correct 0 = " + std::to_string(c0) + "/" + std::to_string(c0 + c1);
    } else {
        h.Main += ";  Adj R<SUP>2</SUP> = " + FormatGeneral(3, response.FAdjR2);
    }
    return h;
}

// Example: x from 0 to 10 and y from 2 to 12 give lo 2 and hi 10, which is true. Disjoint scales,
// x 0 to 1 and y 2 to 3, give lo 2 and hi 1, which is false.
bool CrossValDiagonal(TValueRange xScale, TValueRange yScale, double& lo, double& hi) {
    lo = std::max(xScale.Min, yScale.Min);
    hi = std::min(xScale.Max, yScale.Max);
    return std::isfinite(lo) && std::isfinite(hi) && lo < hi;
}

// Uses city-block pixel distance. The strict comparison keeps the earlier point on a tie. A point
// 10 pixels across and 4 down gives 14, which is under the limit of 15.
THit NearestPixel(const std::vector<TPixelXY>& points, int x, int y, int limit) {
    THit best;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].Inside) continue;
        const double d = std::abs(points[i].X - x) + std::abs(points[i].Y - y);
        if (d < limit && (best.Index < 0 || d < best.Measure)) best = {static_cast<int>(i), d};
    }
    return best;
}

THit NearestByRange(const std::vector<TDataXY>& points, TDataXY at, double xRange, double yRange, double limit) {
    THit best;
    // A zero, negative or NaN range would make the scaled distance meaningless, so it yields no
    // hit.
    if (!(xRange > 0) || !(yRange > 0)) return best;
    for (size_t i = 0; i < points.size(); ++i) {
        const TDataXY p = points[i];
        if (IsMissingFloat(p.X) || IsMissingFloat(p.Y) || !std::isfinite(p.X) || !std::isfinite(p.Y)) continue;
        // Each axis is scaled by its range. With ranges 10 and 100 at (5, 50), the point (5.2, 51)
        // scores 0.02 + 0.01 = 0.03 and is a hit, but (6, 52) scores 0.12 and is not.
        const double d = std::abs(p.X - at.X) / xRange + std::abs(p.Y - at.Y) / yRange;
        if (d < limit && (best.Index < 0 || d < best.Measure)) best = {static_cast<int>(i), d};
    }
    return best;
}

THit PredictionHit(const std::vector<TCasePoint>& cases, double prediction, TDataXY at, double xRange,
                   double yRange) {
    std::vector<TDataXY> points;
    points.reserve(cases.size());
    for (const auto& c : cases) points.push_back({c.Distance, c.Observed});
    THit hit = NearestByRange(points, at, xRange, yRange);
    // The predicted case is tested as a single point at distance 0. Its index 0 in that one-point
    // list is turned into PredictedCaseHit.
    const THit predicted = NearestByRange({{0, prediction}}, at, xRange, yRange);
    // The predicted point wins only when it is strictly nearer than the best case, so on a tie the
    // case wins.
    if (predicted.Index == 0 && (hit.Index < 0 || predicted.Measure < hit.Measure))
        hit = {PredictedCaseHit, predicted.Measure};
    return hit;
}

}  // namespace kerno

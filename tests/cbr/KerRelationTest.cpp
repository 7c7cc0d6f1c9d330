/*
 * Tests the relation grids computed by ComputeWapGrid, RelationRange, the points and headers of
 * the prediction plots, and hit-testing on plot points. Grid values are checked against Direct,
 * which builds a fresh model with the same options, sets its conditions to the grid coordinates
 * and predicts. Base attaches an expression parser, because filters and selection conditions are
 * evaluated from text. The grids must leave the model and the table's filter as they found them.
 */
#include "cbr/KerRelation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ModelFixture.h"
#include "cbr/KerModel.h"
#include "core/KerTable.h"
#include "expr/ParseExpr.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// y rises with x and z; "flag" is 1 for large y; "w" is present on two cases only.
std::unique_ptr<TTestBase> Base() {
    // Column w has values only on the rows with x = 1 and x = 3; empty strings leave it missing.
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x", "Float"}, {"z", "Float"}, {"y", "Float"}, {"flag", "Boolean"}, {"w", "Float"}});
    // Without a parser factory, neither the filter strings nor the free selection conditions could
    // be evaluated.
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    db->AddRows({{"0.5", "7", "-0.1", "0", ""},
                 {"1", "3", "3.6", "0", "2"},
                 {"1.5", "10", "1.8", "0", ""},
                 {"2", "6", "4.8", "0", ""},
                 {"2.5", "2", "8.5", "1", ""},
                 {"3", "9", "6.7", "0", "5"},
                 {"3.5", "5", "9.7", "1", ""},
                 {"4", "1", "13.4", "1", ""},
                 {"4.5", "8", "11.6", "1", ""},
                 {"5", "4", "15.3", "1", ""}});
    return db;
}

// Conditions x and z, response y, options away from the defaults so that a
// copy that lost them would show.
TKernoModel& Model(TTestBase& db) {
    TKernoModel& m = *db.Model();
    m.AddConditionalVar(Cond(db.Var("x"), "2", 1));
    m.AddConditionalVar(Cond(db.Var("z"), "5", 0.5));
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    m.NNearestPoints = 4;
    m.DistPower = -1;
    return m;
}

// The prediction of a fresh model with the given conditions at the targets.
double Direct(TTestBase& db, const TKernoModel& like, std::vector<std::pair<std::string, double>> conditions,
              const std::string& response, const std::string& selection = {}) {
    // Only the named conditions are added, each with the weight of the template's condition on the
    // same variable and its target set by SetAsFloat. A non-empty selection becomes one free
    // criterion.
    TKernoModel m(db);
    m.AssignOptions(like);
    for (auto& [name, value] : conditions) {
        auto c = Cond(db.Var(name), "");
        for (auto* cv : like.ConditionalVars)
            if (cv->FVariable == db.Var(name)) c->FWeight = cv->FWeight;
        c->FValue->SetAsFloat(value);
        m.AddConditionalVar(std::move(c));
    }
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var(response)));
    if (!selection.empty()) {
        auto s = TSelectionVar::CreateLike();
        s->FCondition = selection;
        m.AddSelectionVar(std::move(s));
    }
    m.Wap();
    // The prediction is read before the table is handed back, since UseModel can change what the
    // table holds.
    const double p = m.ResponseVars[0]->FPrediction;
    // The direct model leaves its filter on the table; the database's model
    // takes the table back for the next one.
    db.UseModel(*db.Model());
    return p;
}

}  // namespace

TEST(Relation, LineMatchesDirectPredictionsWithAndWithoutFilter) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    // Each filter string runs the whole check: none, then "z>4".
    for (const std::string filter : {"", "z>4"}) {
        SCOPED_TRACE("filter " + filter);
        // Horizontal axis x, response y, no second condition axis, then the filter text.
        TRelationAxes axes{db->Var("x"), db->Var("y"), nullptr, filter};
        const TValueRange xr{0.5, 5};
        const TWapGrid g = ComputeWapGrid(m, axes, xr, {});
        // A line gets 101 points, with X_i = 0.5 + 4.5*i/100 (i = 50 gives 2.75). NY is 0 and Z
        // stays 0.
        ASSERT_EQ(g.NX, 101);
        ASSERT_EQ(g.NY, 0);
        ASSERT_EQ(g.Points.size(), 101u);
        for (int i : {0, 13, 50, 77, 100}) {
            const TWapPoint p = g.Points[static_cast<size_t>(i)];
            EXPECT_DOUBLE_EQ(p.X, 0.5 + 4.5 * i / 100);
            EXPECT_EQ(p.Z, 0);
            EXPECT_NEAR(p.Y, Direct(*db, m, {{"x", p.X}}, "y", filter), 1e-12) << "point " << i;
        }
    }
}

// A surface is 21 by 21, stored with x as the outer index (point i*21+j), and the prediction goes
// into Z. For (3, 17), X = 0.5 + 4.5*3/20 = 1.175 and Y = 1 + 9*17/20 = 8.65.
TEST(Relation, SurfaceMatchesDirectPredictions) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    TRelationAxes axes{db->Var("x"), db->Var("z"), db->Var("y"), ""};
    const TWapGrid g = ComputeWapGrid(m, axes, {0.5, 5}, {1, 10});
    ASSERT_EQ(g.NX, 21);
    ASSERT_EQ(g.NY, 21);
    ASSERT_EQ(g.Points.size(), 441u);
    for (auto [i, j] : {std::pair{0, 0}, {3, 17}, {10, 10}, {20, 20}, {20, 0}}) {
        const TWapPoint p = g.Points[static_cast<size_t>(i * 21 + j)];
        EXPECT_DOUBLE_EQ(p.X, 0.5 + 4.5 * i / 20);
        EXPECT_DOUBLE_EQ(p.Y, 1 + 9.0 * j / 20);
        EXPECT_NEAR(p.Z, Direct(*db, m, {{"x", p.X}, {"z", p.Y}}, "y"), 1e-12) << i << "," << j;
    }
}

// The model already predicted under the selection "x<4.5", which put a filter on the table. A grid
// with its own filter "z>2" must restore the filter text and the Filtered flag, keep both
// conditions and leave the prediction unchanged.
TEST(Relation, LeavesModelAndTableAsTheyWere) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    auto s = TSelectionVar::CreateLike();
    s->FCondition = "x<4.5";
    m.AddSelectionVar(std::move(s));
    m.Wap();
    const double before = m.ResponseVars[0]->FPrediction;
    TKernoTable& table = *db->Records();
    ASSERT_NE(table.TableFilter(), nullptr);
    const std::string filter = table.Filter();
    table.SetFiltered(true);
    ComputeWapGrid(m, {db->Var("x"), db->Var("y"), nullptr, "z>2"}, {0.5, 5}, {});
    EXPECT_EQ(table.Filter(), filter);
    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(m.ConditionalVars.Count(), 2);
    EXPECT_TRUE(m.HasPrediction());
    EXPECT_EQ(m.ResponseVars[0]->FPrediction, before);
}

TEST(Relation, StopEndsTheGridEarly) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    int asked = 0;
    // The stop callback returns true from its fourth call onward. The grid ends flagged Stopped
    // with three points.
    const TWapGrid g = ComputeWapGrid(m, {db->Var("x"), db->Var("y"), nullptr, ""}, {0, 1}, {},
                                      [&] { return ++asked > 3; });
    EXPECT_TRUE(g.Stopped);
    EXPECT_EQ(g.Points.size(), 3u);
}

// An unknown name in the filter raises EKernoError, and its message must quote the whole filter
// text.
TEST(Relation, BadFilterIsNamed) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    try {
        ComputeWapGrid(m, {db->Var("x"), db->Var("y"), nullptr, "nosuch>1"}, {0, 1}, {});
        FAIL() << "no error";
    } catch (const EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("nosuch>1"), std::string::npos) << e.what();
    }
}

// The range covers records passing the filter where both variables have values. With z>4, x ranges
// 0.5..4.5. With other = w, only x = 1 and x = 3 remain. With z>9 only x = 1.5 passes, and its w
// is empty, so no record is left and the range is {0, 0}.
TEST(Relation, Ranges) {
    auto db = Base();
    TKernoTable& table = *db->Records();
    struct {
        const char* Name;
        const char* Var;
        const char* Other;
        const char* Filter;
        TValueRange Expected;
    } cases[] = {
        {"all records", "x", "y", "", {0.5, 5}},
        {"filtered", "x", "y", "z>4", {0.5, 4.5}},
        {"only where the other has values", "x", "w", "", {1, 3}},
        {"no record with a value", "w", "y", "z>9", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TTableFilter> f;
        if (*c.Filter) f = std::make_unique<TTableFilter>(c.Filter, &table);
        const TValueRange r = RelationRange(table, f.get(), db->Var(c.Var), db->Var(c.Other), nullptr);
        EXPECT_EQ(r.Min, c.Expected.Min);
        EXPECT_EQ(r.Max, c.Expected.Max);
    }
}

// One point per entry of SelectedCases, in order and with the case's ID. Selected cases carry
// distance and observed value; unselected ones get a missing distance. "x>1" leaves out the two
// rows x = 0.5 and x = 1.
TEST(PredictionPlot, PointsAreTheModelsCasesAndDistances) {
    auto db = Base();
    TKernoModel& m = Model(*db);
    auto s = TSelectionVar::CreateLike();
    s->FCondition = "x>1";
    m.AddSelectionVar(std::move(s));
    m.Wap();
    const auto points = PredictionPoints(m, *m.ResponseVars[0]);
    ASSERT_EQ(points.size(), m.SelectedCases.size());
    int unselected = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TSelectedCase& c = *m.SelectedCases[i];
        EXPECT_EQ(points[i].ID, c.GetID());
        if (c.FSelected) {
            EXPECT_EQ(points[i].Distance, c.FDistance);
            EXPECT_EQ(points[i].Observed, c.FVarArray[0]);
        } else {
            ++unselected;
            EXPECT_TRUE(IsMissingFloat(points[i].Distance));
        }
    }
    EXPECT_EQ(unselected, 2);
}

// The prediction is shown to 4 decimals and r to 2. With FNCorrect {{5,1},{2,7}}, class 1 is
// correct 7 of 7+2 = 9 times and class 0 correct 5 of 5+1 = 6 times. The fraction correct is
// (5+7)/15 = 0.8. A numeric response shows Adj R² to 3 decimals and has no sub header.
TEST(PlotHeaders, PredictionAndCrossValidation) {
    auto db = Base();
    TResponseVar binary(db->Var("flag"));
    binary.FPrediction = 0.123456;
    binary.FCorrelation = -0.4567;
    binary.FNCorrect = {{{5, 1}, {2, 7}}};
    binary.FLogLikelihood = -3.14159;
    TResponseVar numeric(db->Var("y"));
    numeric.FAdjR2 = 0.87654;
    EXPECT_EQ(PredictionHeader(binary), "Predicted flag = 0.1235  (r = -0.46)");
    const TCrossValHeaders b = CrossValHeaders(binary);
    EXPECT_EQ(b.Main, "Cross-validation of flag; Log likelihood = -3.14;  Fraction correct = 0.8");
    EXPECT_EQ(b.Sub, "Correct 1 = 7/9  Correct 0 = 5/6");
    const TCrossValHeaders n = CrossValHeaders(numeric);
    EXPECT_EQ(n.Main, "Cross-validation of y;  Adj R<SUP>2</SUP> = 0.877");
    EXPECT_EQ(n.Sub, "");
    TKernoModel m(*db);
    EXPECT_EQ(PredictionDistanceTitle(m), DissimilarityName(m.DissimilMethod) + " between Prediction - Case");
}

// After cross-validation the confusion counts sum to the 10 rows, and the sub header is rebuilt
// from those same counts.
TEST(PlotHeaders, CrossValidationNumbersComeFromTheModel) {
    auto db = Base();
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "2"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("flag")));
    m.CrossValidation();
    const TResponseVar& rv = *m.ResponseVars[0];
    ASSERT_GE(rv.FractionCorrect(), 0);
    const TConfusion& c = rv.FNCorrect;
    EXPECT_EQ(CrossValHeaders(rv).Sub, "Correct 1 = " + std::to_string(c[1][1]) + "/" +
                                           std::to_string(c[1][1] + c[1][0]) + "  Correct 0 = " +
                                           std::to_string(c[0][0]) + "/" + std::to_string(c[0][0] + c[0][1]));
    EXPECT_EQ(c[0][0] + c[0][1] + c[1][0] + c[1][1], 10);
}

TEST(PlotHits, Table) {
    // The third field of a pixel decides whether it can be hit at all. The cases place the reach
    // of a hit between the two named distances, 14 and 15.
    const std::vector<TPixelXY> pixels = {{100, 100, true}, {110, 104, true}, {50, 50, false}};
    struct {
        const char* Name;
        int X, Y, Expected;
    } pixelCases[] = {
        {"on a point", 100, 100, 0},
        {"nearer the second", 108, 103, 1},
        {"14 pixels away", 93, 107, 0},
        {"15 pixels away is too far", 85, 100, -1},
        {"a point outside the box is never hit", 50, 50, -1},
    };
    for (const auto& c : pixelCases) EXPECT_EQ(NearestPixel(pixels, c.X, c.Y).Index, c.Expected) << c.Name;

    const double M = MissingFloat();
    // The third case has a missing distance and can never be hit. PredictionHit also reports a hit
    // on the predicted case itself with the distinct value PredictedCaseHit.
    const std::vector<TCasePoint> cases = {{1, 2, 10}, {2, 5, 20}, {3, M, 12}};
    struct {
        const char* Name;
        TDataXY At;
        int Expected;
    } dataCases[] = {
        {"a case", {2.1, 10.2}, 0},
        {"the other case", {4.9, 19.6}, 1},
        {"the predicted case", {0.1, 15}, PredictedCaseHit},
        {"a case without distance is never hit", {0.1, 12}, -1},
        {"nothing near", {3.5, 15}, -1},
    };
    for (const auto& c : dataCases)
        EXPECT_EQ(PredictionHit(cases, 15.5, c.At, 10, 20).Index, c.Expected) << c.Name;
    EXPECT_EQ(NearestByRange({{1, 1}}, {1, 1}, 0, 1).Index, -1) << "no range, no hit";
}

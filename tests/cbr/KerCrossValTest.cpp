// Cross-validation against the plain way of doing it: for every case, its
// values as the target, the case left out, all distances, a full sort and
// the predictors over the whole list.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ModelFixture.h"
#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "expr/ParseExpr.h"

using namespace kerno;
using namespace kerno::testing;

namespace {
const double M = MissingFloat();

// 15 significant digits, enough for the six-decimal values to be read back unchanged.
std::string Num(double x) { return FormatGeneral(15, x); }

// Three conditional values with six decimals (exact distance ties, which
// may come in any order, are unlikely), a few cases a hair (3e-5)
// away from another in every variable so that distances tie within 1e-4, a response with
// gaps and a binary one.
std::unique_ptr<TTestBase> RandomBase() {
    // Six columns: three conditional values, responses y1 and y2, and a boolean response b.
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x1", "Float"}, {"x2", "Float"}, {"x3", "Float"}, {"y1", "Float"}, {"y2", "Float"}, {"b", "Boolean"}});
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    // The fixed seed gives every call the same 160 cases, so each setting runs on identical data.
    std::mt19937 gen(11);
    // Divided by 1e6, these give values from 0 to 10 with six decimals.
    std::uniform_int_distribution<int> milli(0, 10000000);
    std::vector<std::array<double, 3>> xs;
    for (int i = 0; i < 160; ++i) {
        std::array<double, 3> x{milli(gen) / 1e6, milli(gen) / 1e6, milli(gen) / 1e6};
        // Every tenth case (i = 9, 19, ...) copies the one before it, shifted by 3e-5, 2e-5 and
        // -1e-5, so distances nearly tie.
        if (i % 10 == 9) x = {xs[i - 1][0] + 3e-5, xs[i - 1][1] + 2e-5, xs[i - 1][2] - 1e-5};
        xs.push_back(x);
        // y1 is at least 1, so its logarithmic transform is always defined.
        const double y1 = 1 + x[0] + milli(gen) / 2e6;
        // Left empty when the draw is divisible by 3, which gives y2 its gaps.
        const std::string y2 = milli(gen) % 3 == 0 ? "" : Num(x[1] * x[2] / 10);
        // b is 1 only when x1 + x2 exceeds 10.
        const std::string b = x[0] + x[1] > 10 ? "1" : "0";
        db->AddRows({{Num(x[0]), Num(x[1]), Num(x[2]), Num(y1), y2, b}});
    }
    return db;
}

struct Setting {
    TDissimilarity dissim;
    TPredictionMethod method;
    TStandardize stand;
    int nearest;
    double minD, maxD, power;
};

using Predictions = std::map<int, std::vector<double>>;

// Reads the predictions for each case ID in response order, using the position from the first
// response's list to index every response's list.
Predictions FromCrossValidation(TKernoModel& m) {
    m.CrossValidation();
    Predictions out;
    const auto& first = m.ResponseVars[0]->FPredObs;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i].ID == 0) continue;  // a case the filter kept out
        for (auto* rv : m.ResponseVars) out[first[i].ID].push_back(rv->FPredObs[i].Prediction);
    }
    return out;
}

// Leaves each selected case out by hand: its conditional values become the target, then distances,
// a full sort and prediction follow.
Predictions Reference(TKernoModel& m) {
    m.SetChangedselection(true);
    m.Wap();
    m.MakeSelectCases();
    Predictions out;
    for (auto* c : m.SelCases) {
        if (!c->FSelected) continue;
        for (int j = 0; j < m.ConditionalVars.Count(); ++j) {
            double x = 0;
            m.GetCondition(*c, j, x);
            m.ConditionalVars[j]->FValue->SetAsString(Num(x));
        }
        c->FSelected = false;
        m.CalcDistances();
        m.SortCases();
        m.PredictResponses();
        for (auto* rv : m.ResponseVars) out[c->GetID()].push_back(rv->FPrediction);
        // Selected again, so later cases can use it as a neighbour.
        c->FSelected = true;
    }
    m.ResetConditions();
    return out;
}
}  // namespace

TEST(CrossValidation, SameAsLeavingEachCaseOutOfTheFullList) {
    // Includes a nearest count of 500, which exceeds the 160 cases, and a count of 0, alongside
    // each dissimilarity and prediction method.
    const Setting settings[] = {
        {EuclideanDistance, InverseDistance, Normalize, 5, M, M, -2},
        {EuclideanDistance, InverseDistance, Normalize, 5, 5, 10, -2},
        {CityBlock, InverseDistance, MinMax, 10, M, 10, -1},
        {Chebychev, MovingAverage, NoStandardization, 3, 5, M, -2},
        {CordDistance, InverseDistance, Normalize, 8, 5, 10, -2},
        {EuclideanDistance, InverseDistance, Normalize, 500, 5, 10, -2},  // more than there are cases
        {EuclideanDistance, InverseDistance, Normalize, 0, M, M, -2},
        {EuclideanDistance, LocalRegression, Normalize, 20, 5, 10, -2},
    };
    // With a response with gaps, and without one (every case then counts for
    // every response).
    const std::pair<bool, bool> variants[] = {{false, true}, {true, true}, {false, false}};
    // Each pair is (filtered, gaps): a filter on x3 applied or not, and the gapped response y2
    // included or not.
    for (const auto& [filtered, gaps] : variants) {
        for (const auto& s : settings) {
            auto db = RandomBase();
            TKernoModel& m = *db->Model();
            m.AddConditionalVar(Cond(db->Var("x1"), "5"));
            m.AddConditionalVar(Cond(db->Var("x2"), "5", 2));
            m.AddConditionalVar(Cond(db->Var("x3"), "5", 0.5));
            auto y1 = std::make_unique<TResponseVar>(db->Var("y1"));
            y1->FTransformation = TrLogarithmic;
            m.AddResponseVar(std::move(y1));
            if (gaps) m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y2")));
            m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("b")));
            if (filtered) {
                auto crit = std::make_unique<TSelectionVar>(db->Var("x3"), loAnd);
                // Keeps only cases with x3 at most 7, which is why fewer than the full 150 are
                // required when filtered.
                crit->FMax = 7;
                m.AddSelectionVar(std::move(crit));
            }
            m.DissimilMethod = s.dissim;
            m.PredictionMethod = s.method;
            m.StandMethod = s.stand;
            m.NNearestPoints = s.nearest;
            m.MinDistance = s.minD;
            m.MaxDistance = s.maxD;
            m.DistPower = s.power;
            // Cross-validation runs first; Reference then forces its own fresh selection.
            const Predictions got = FromCrossValidation(m);
            const Predictions want = Reference(m);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_GT(got.size(), filtered ? 90u : 150u);
            for (const auto& [id, preds] : want)
                for (size_t r = 0; r < preds.size(); ++r) {
                    const double g = got.at(id)[r];
                    if (IsMissingFloat(preds[r]))
                        EXPECT_TRUE(IsMissingFloat(g)) << id;
                    else
                        EXPECT_DOUBLE_EQ(g, preds[r]) << "case " << id << " response " << r << " setting "
                                                      << s.dissim << "/" << s.method << "/" << s.nearest;
                }
        }
    }
}

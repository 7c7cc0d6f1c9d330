/*
 * Tests how a model's selection criteria pick the cases for a prediction and for leave-one-out
 * cross-validation, and how a bad criterion fails. Each test builds a fresh six-row database where
 * y equals x, so a prediction can be checked against a weighted mean worked out by hand.
 * PlainModel turns off standardisation and distance scaling, so each weight is one over the raw
 * distance from the target. The later tests check error reports, the expressions built from the
 * criteria, a table filter's value cache, and that re-weighing after changed targets matches a
 * full new selection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ModelFixture.h"
#include "cbr/KerModel.h"
#include "core/KerTable.h"
#include "expr/ParseExpr.h"

using namespace kerno;
using namespace kerno::testing;

namespace {
const double M = MissingFloat();

// y = x, so every prediction is a weighted mean of neighbouring x values.
std::unique_ptr<TTestBase> Base() {
    auto db = MakeDatabase<TTestBase>(
        std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"y", "Float"}, {"colour", "String"}});
    // Text criteria and table filters are parsed through this factory. Without it, CreateLike
    // conditions and SetFilter could not be read.
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    db->AddRows({{"1", "1", "red"}, {"2", "2", "blue"}, {"3", "3", "red"}, {"4", "4", "blue"}, {"10", "10", "red"},
                 {"20", "20", "blue"}});
    return db;
}

// Raw distances, weights 1/d.
TKernoModel& PlainModel(TTestBase& db, const std::string& target) {
    TKernoModel& m = *db.Model();
    m.AddConditionalVar(Cond(db.Var("x"), target));
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    // With no standardisation and both distance bounds missing, a case's distance is |x - target|,
    // and power -1 makes its weight 1/d. For example, target 3 and case x = 1 give weight 0.5.
    m.StandMethod = NoStandardization;
    m.MinDistance = M;
    m.MaxDistance = M;
    m.DistPower = -1;
    return m;
}

// Observed y equals x here, so the map reads as left-out x to its prediction. Records with a
// missing observation are skipped.
std::map<double, double> PredictionByObserved(const TResponseVar& rv) {
    std::map<double, double> out;
    for (const auto& po : rv.FPredObs)
        if (!IsMissingFloat(po.Observed)) out[po.Observed] = po.Prediction;
    return out;
}
}  // namespace

TEST(ModelFilter, CriteriaSelectCasesAndUnselectedComeFirst) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3.5");
    // A relative criterion with mean 3 and factor 2 bounds x to 3/2 .. 3*2, which gives the
    // "(x>1.5) and (x<6)" checked below.
    auto crit = TSelectionVar::CreateRelative(db->Var("x"), loAnd, 3, 2);
    crit->FChangeInCrossVal = false;
    m.AddSelectionVar(std::move(crit));
    m.AddSelectionVar(TSelectionVar::CreateClass(db->Var("colour"), loAnd, "red"));
    // Only x = 3 passes both criteria. The other red cases (1 and 10) fall outside the bounds, and
    // 2 and 4 are blue.
    m.Wap();
    EXPECT_EQ(m.Selection(), "(x>1.5) and (x<6) and (colour=1)");
    EXPECT_EQ(m.FNSelectedCases, 1);
    ASSERT_EQ(m.SelectedCases.size(), 6u);
    // Unselected cases stay in the list, ahead of the selected one, marked with distance -1.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(m.SelectedCases[i]->FDistance, -1);
    EXPECT_EQ(m.SelectedCases[5]->GetID(), 3);
    // With a single case the weighted mean is that case's y, whatever its weight of 1/0.5.
    EXPECT_EQ(m.ResponseVars[0]->FPrediction, 3);
}

TEST(ModelFilter, CriterionExcludingEveryCase) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3");
    auto crit = std::make_unique<TSelectionVar>(db->Var("x"), loAnd);
    crit->FMin = 100;
    m.AddSelectionVar(std::move(crit));
    m.Wap();
    EXPECT_EQ(m.FNSelectedCases, 0);
    for (auto* c : m.SelectedCases) EXPECT_EQ(c->FDistance, -1);
    EXPECT_TRUE(IsMissingFloat(m.ResponseVars[0]->FPrediction));
    EXPECT_EQ(m.ResponseVars[0]->FNCases, 0);
    // With no selected case the model reports 10000 as its critical dissimilarity.
    EXPECT_EQ(m.GetCriticalDissimil(), 10000);
}

TEST(ModelFilter, RelativeCriterionFollowsTheLeftOutCase) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3");
    // Factor 2.1 with no fixed flag. During cross-validation the mean follows each left-out case,
    // as the comment below the call says.
    m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("x"), loAnd, 3, 2.1));
    m.CrossValidation();
    // Each left-out x selects its neighbours within x/2.1 .. x*2.1.
    const auto p = PredictionByObserved(*m.ResponseVars[0]);
    // Worked case: left-out x = 2 keeps 1, 3 and 4 (bounds 0.95 .. 4.2) at distances 1, 1 and 2,
    // giving (1 + 3 + 0.5*4) / (1 + 1 + 0.5) = 6/2.5. Left-out 10 has bounds 4.76 .. 21 and keeps
    // only 20.
    const std::map<double, double> want = {{1, 2}, {2, 6 / 2.5}, {3, 3}, {4, 4 / 1.5}, {10, 20}, {20, 10}};
    for (auto [x, pred] : want) EXPECT_NEAR(p.at(x), pred, 1e-12) << x;
    // The user's criterion is back.
    EXPECT_EQ(m.SelectionVars[0]->FMeanValue, 3);
    // Back at mean 3, the bounds 1.43 .. 6.3 pass x = 2, 3 and 4.
    EXPECT_EQ(m.FNSelectedCases, 3);
}

TEST(ModelFilter, FixedCriterionAlsoBindsTheNeighbours) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3");
    auto crit = std::make_unique<TSelectionVar>(db->Var("x"), loAnd);
    crit->FMax = 5;
    m.AddSelectionVar(std::move(crit));
    m.CrossValidation();
    const auto p = PredictionByObserved(*m.ResponseVars[0]);
    EXPECT_EQ(p.count(10), 0u);  // never left out, never a neighbour
    // Left-out 4 has neighbours 1, 2 and 3 at distances 3, 2 and 1. Cases 10 and 20 are barred by
    // x < 5.
    EXPECT_NEAR(p.at(4), (1.0 / 3 * 1 + 0.5 * 2 + 1 * 3) / (1.0 / 3 + 0.5 + 1), 1e-12);
}

TEST(ModelFilter, UnusableSelectionIsReportedNotSilentlyEmpty) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3");
    auto bad = TSelectionVar::CreateLike();
    bad->FCondition = "nosuchvar > 2";
    m.AddSelectionVar(std::move(bad));
    try {
        m.Wap();
        FAIL() << "no error";
    } catch (const EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("nosuchvar > 2"), std::string::npos) << e.what();
    }
    // A selection that cannot be parsed leaves no filter on the table and no prediction behind.
    EXPECT_EQ(db->Records()->TableFilter(), nullptr);
    EXPECT_FALSE(m.HasPrediction());

    // An incomplete expression is an error too, not an empty selection.
    m.SelectionVars[0]->FCondition = "x >";
    EXPECT_THROW(m.Wap(), EKernoError);
}

TEST(ModelFilter, CriteriaPassingEveryClassOrNone) {
    auto nominal = [](TTestBase& db, std::vector<std::string> classes) {
        auto c = std::make_unique<TSelectionVar>(db.Var("colour"), loAnd);
        for (const auto& k : classes) c->AddClass(k);
        return c;
    };
    auto below = [](TTestBase& db, double max) {
        auto c = std::make_unique<TSelectionVar>(db.Var("x"), loAnd);
        c->FMax = max;
        return c;
    };
    struct Case {
        const char* name;
        std::function<void(TTestBase&, TKernoModel&)> criteria;
        std::string selection;
        int selected;
    } cases[] = {
        {"every class", [&](TTestBase& db, TKernoModel& m) { m.AddSelectionVar(nominal(db, {"red", "blue"})); },
         "True", 6},
        {"no bounds",
         [](TTestBase& db, TKernoModel& m) { m.AddSelectionVar(std::make_unique<TSelectionVar>(db.Var("x"), loAnd)); },
         "True", 6},
        {"no class", [&](TTestBase& db, TKernoModel& m) { m.AddSelectionVar(nominal(db, {})); }, "False", 0},
        {"every class and a bound",
         [&](TTestBase& db, TKernoModel& m) {
             // Listing every class makes the criterion read as "True". Only the bound below still
             // filters, passing x = 1 .. 4.
             m.AddSelectionVar(nominal(db, {"blue", "red"}));
             m.AddSelectionVar(below(db, 5));
         },
         "True and (x<5)", 4},
        {"a bound or no class",
         [&](TTestBase& db, TKernoModel& m) {
             m.AddSelectionVar(below(db, 3));
             auto none = nominal(db, {});
             // loOr joins this criterion to the one before, so "False" removes nothing and x < 3
             // alone passes 1 and 2.
             none->FOper = loOr;
             m.AddSelectionVar(std::move(none));
         },
         "(x<3) or False", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = Base();
        TKernoModel& m = PlainModel(*db, "3");
        c.criteria(*db, m);
        m.Wap();
        EXPECT_EQ(m.Selection(), c.selection);
        EXPECT_EQ(m.FNSelectedCases, c.selected);
        // NoCaseReason is empty when any case passes; otherwise it quotes the selection text.
        EXPECT_EQ(m.NoCaseReason(), c.selected ? "" : "No case passes the selection \"" + c.selection + "\"");
    }
}

TEST(ModelFilter, CriterionThatIsNoConditionIsReportedWhenUsed) {
    auto db = Base();
    TKernoModel& m = PlainModel(*db, "3");
    auto fixed = std::make_unique<TSelectionVar>(db->Var("x"), loAnd);
    fixed->FMin = 1;
    m.AddSelectionVar(std::move(fixed));
    auto free = TSelectionVar::CreateLike();
    free->FCondition = "x+1";
    m.AddSelectionVar(std::move(free));
    try {
        m.Wap();
        FAIL() << "no error";
    } catch (const ESelectionError& e) {
        // Criterion is the zero-based index of the failing criterion. The valid fixed one is 0, so
        // "x+1" is 1.
        EXPECT_EQ(e.Criterion, 1);
        EXPECT_STREQ(e.what(), "The selection \"x+1\": Error in math expression: Expression is not boolean");
    }
    EXPECT_FALSE(m.HasPrediction());
    EXPECT_EQ(db->Records()->TableFilter(), nullptr);
}

// A cross-validation tests the same records many times: their values are read
// once while a cache lives, and freshly again once it is gone.
TEST(ModelFilter, CachedFilterValuesLastAsLongAsTheirScope) {
    auto db = Base();
    TKernoTable& t = *db->Records();
    // The first unique record has x = 1 and fails x>2.
    t.SetFilter("x>2");
    ASSERT_NE(t.TableFilter(), nullptr);
    TTableFilter& f = *t.TableFilter();
    const std::int32_t id = (*t.UniqueRecords().begin())->ID();  // x = 1
    const std::string data[] = {"1", "x", "5"};
    {
        TTableFilter::TValueCache cache(&f);
        EXPECT_FALSE(f.HasID(id));
        // The record changes while the cache lives, yet the filter keeps answering from the value
        // it read first.
        t.AddFullRecord(data);
        EXPECT_FALSE(f.HasID(id));
    }
    // With the cache gone the value is read anew, and the record now passes.
    EXPECT_TRUE(f.HasID(id));
}

// When only targets or the criteria's values changed, the cases read last
// time are flagged and weighed again: all as after a new selection, also when
// a criterion's text holds its values or a nominal target changes the
// category that is read.
TEST(ModelFilter, ChangedTargetsGiveWhatANewSelectionGives) {
    const struct {
        const char* name;
        std::function<void(TKernoModel&)> change;
    } changes[] = {
        {"numeric target", [](TKernoModel& m) { m.ConditionalVars[0]->FValue->SetAsString("12"); }},
        {"fixed criterion's mean", [](TKernoModel& m) { m.SelectionVars[0]->FMeanValue = 15; }},
        {"following criterion's mean", [](TKernoModel& m) { m.SelectionVars[1]->FMeanValue = 1; }},
        {"nominal target", [](TKernoModel& m) { m.ConditionalVars[1]->FValue->SetAsString("blue"); }},
    };
    // Collects everything a re-weighing could alter: the prediction, the counts, each case's ID
    // and distance, and each conditional's mean and SD.
    auto numbers = [](const TKernoModel& m) {
        std::vector<double> out = {m.ResponseVars[0]->FPrediction, double(m.ResponseVars[0]->FNCases),
                                   double(m.FNSelectedCases)};
        for (const auto* c : m.SelectedCases) out.insert(out.end(), {double(c->GetID()), c->FDistance});
        for (const auto* cv : m.ConditionalVars) out.insert(out.end(), {cv->Mean(), cv->SD()});
        return out;
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> results;
        for (bool targetsOnly : {false, true}) {
            auto db = Base();
            TKernoModel& m = PlainModel(*db, "3");
            m.AddConditionalVar(Cond(db->Var("colour"), "red"));
            // The fixed criterion keeps x within 0.75 .. 12. The or'd one below starts at 10 ..
            // 40, and its mean set to 1 turns it into 0.5 .. 2.
            auto fixed = TSelectionVar::CreateRelative(db->Var("x"), loAnd, 3, 4);
            fixed->FChangeInCrossVal = false;
            m.AddSelectionVar(std::move(fixed));
            m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("x"), loOr, 20, 2));
            m.Wap();
            c.change(m);
            // One run flags only changed targets and the other forces a full new selection. The
            // two must give identical numbers.
            if (targetsOnly)
                m.SetChangedTargets();
            else
                m.SetChangedselection(true);
            m.Wap();
            results.push_back(numbers(m));
        }
        EXPECT_EQ(results[1], results[0]);
    }
}

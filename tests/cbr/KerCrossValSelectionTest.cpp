// The cases that pass a model's selection for each left-out case, worked out
// from ordered values, against the installed filter tested on every case
// after the criteria took the left-out case's values.
#include "cbr/KerCrossVal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "ModelFixture.h"
#include "cbr/KerModel.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "expr/ParseExpr.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// x lands exactly on the ends of intervals with factor 2 (powers of two), is
// absent for some cases, zero or negative for others, or so large that an
// interval's upper end overflows; z is a second measure, colour a class.
std::unique_ptr<TTestBase> Base() {
    // Columns x, z and colour come from the rows below; y and c are generated per row.
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x", "Float"}, {"z", "Float"}, {"colour", "String"}, {"y", "Float"}, {"c", "Float"}});
    db->SetParserFactory([] { return std::make_unique<TExpressionParser>(); });
    // An empty string leaves the value absent: the sixth row has no x and the seventh no z.
    const char* rows[][3] = {{"1", "1", "red"},   {"2", "3", "blue"},   {"4", "2", "red"},    {"8", "5", "red"},
                             {"16", "1.5", "blue"}, {"", "2", "red"},   {"4", "", "red"},     {"0", "1", "red"},
                             {"-3", "4", "blue"}, {"3", "2.25", "red"}, {"6", "3.375", "red"}, {"1e308", "1", "red"},
                             {"0.8", "2", "blue"}, {"5", "2", "red"},   {"2.5", "6", "red"},  {"3.3", "1", "red"},
                             {"11", "9", "blue"}, {"10", "2", "red"},   {"12", "7", "red"},   {"2", "2", "red"}};
    // c, the conditional variable, has no distance ties to speak of.
    int i = 0;
    for (const auto& row : rows) {
        ++i;
        // y is the row number i, from 1 to 20. c is sqrt(7.3 i) to 8 significant digits, for
        // example i = 4 gives about 5.4037; it grows with i.
        db->AddRows({{row[0], row[1], row[2], std::to_string(i), FormatGeneral(8, std::sqrt(i * 7.3))}});
    }
    return db;
}

using Criteria = std::function<void(TTestBase&, TKernoModel&)>;

// Configures the database's own model, so the returned reference lives as long as db. Conditional
// c, response y, no standardization and 3 nearest points are set before the scenario adds its
// criteria.
TKernoModel& Model(TTestBase& db, const Criteria& criteria) {
    TKernoModel& m = *db.Model();
    m.AddConditionalVar(Cond(db.Var("c"), "2"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db.Var("y")));
    m.StandMethod = NoStandardization;
    m.NNearestPoints = 3;
    criteria(db, m);
    return m;
}

// Adds a relative criterion on var with the given mean and factor; criteria are joined by and
// unless oper says otherwise.
void Relative(TTestBase& db, TKernoModel& m, const char* var, double mean, double factor, int oper = loAnd) {
    m.AddSelectionVar(TSelectionVar::CreateRelative(db.Var(var), oper, mean, factor));
}

// Every criterion takes the values of case i, as cross-validation does.
void FollowCase(TKernoModel& m, int i) {
    TKernoTable& table = *m.Host().CaseTable();
    TFilterOff off(&table);
    // With the table's filter off, each criterion takes its values from the case whose ID is that
    // of the i-th selected case.
    for (auto* sv : m.SelectionVars) sv->SetCrossVal(m.SelCases[static_cast<size_t>(i)]->GetID(), table);
}

struct Scenario {
    const char* name;
    Criteria criteria;
    // Whether Build is expected to return true; only the scenario joined by or is expected to
    // return false.
    bool indexed;
};

const Scenario Scenarios[] = {
    {"factor 2, ends on cases", [](TTestBase& db, TKernoModel& m) { Relative(db, m, "x", 4, 2); }, true},
    {"factor read back from 15 digits",
     [](TTestBase& db, TKernoModel& m) { Relative(db, m, "x", 3, 10.0 / 3); }, true},
    {"with a class and fixed bounds",
     [](TTestBase& db, TKernoModel& m) {
         m.AddSelectionVar(TSelectionVar::CreateClass(db.Var("colour"), loAnd, "red"));
         Relative(db, m, "x", 4, 2.5);
         auto bound = std::make_unique<TSelectionVar>(db.Var("z"), loAnd);
         bound->FMin = 1;
         m.AddSelectionVar(std::move(bound));
     },
     true},
    {"two intervals",
     [](TTestBase& db, TKernoModel& m) {
         Relative(db, m, "x", 4, 2);
         Relative(db, m, "z", 2, 1.5);
     },
     true},
    {"class alone", [](TTestBase& db, TKernoModel& m) {
         m.AddSelectionVar(TSelectionVar::CreateClass(db.Var("colour"), loAnd, "blue"));
     }, true},
    {"joined by or",
     [](TTestBase& db, TKernoModel& m) {
         Relative(db, m, "x", 4, 2);
         Relative(db, m, "z", 2, 1.5, loOr);
     },
     false},
};

}  // namespace

TEST(CrossValSelection, SameCasesAsTheFilterForEveryLeftOutCase) {
    for (const Scenario& sc : Scenarios) {
        auto db = Base();
        TKernoModel& m = Model(*db, sc.criteria);
        m.Wap();
        m.MakeSelectCases();
        TKernoTable& table = *db->Records();
        TTableFilter* filter = table.TableFilter();
        ASSERT_NE(filter, nullptr) << sc.name;
        std::vector<std::string> conditions;
        for (auto* sv : m.SelectionVars) conditions.push_back(sv->CleanCondition());
        const std::vector<TSelectionVar*> criteria(m.SelectionVars.begin(), m.SelectionVars.end());
        std::vector<double> means;
        for (auto* sv : m.SelectionVars) means.push_back(sv->FMeanValue);

        TCrossValSelection selection;
        const bool indexed =
            selection.Build(m.SelCases, table, filter, criteria, conditions, [&](int i) { FollowCase(m, i); });
        ASSERT_EQ(indexed, sc.indexed) << sc.name;
        if (!indexed) continue;
        // Build's callbacks left the criteria on other cases' values, so the means saved before
        // Build are put back.
        for (size_t k = 0; k < means.size(); ++k) m.SelectionVars[static_cast<int>(k)]->FMeanValue = means[k];
        const int n = static_cast<int>(m.SelCases.size());
        int passing = 0;
        for (int i = 0; i < n; ++i) {
            FollowCase(m, i);
            const TCaseSelection s = selection.For(i);
            int count = 0;
            for (int p = 0; p < n; ++p) {
                // The installed filter, tested after the criteria took case i's values, gives the
                // expected membership of case p.
                const bool want = filter->HasID(m.SelCases[static_cast<size_t>(p)]->GetID());
                count += want;
                EXPECT_EQ(s.Selected(p), want) << sc.name << ": case " << p << " with case " << i << " left out";
            }
            EXPECT_EQ(selection.Count(i), count) << sc.name << ": case " << i;
            passing += count;
        }
        // Guards against every check passing only because no case was ever selected.
        EXPECT_GT(passing, 0) << sc.name;
    }
}

// The whole cross-validation against leaving each case out by hand: the
// criteria take its values, the filter is tested on every case, and the
// prediction comes from all distances and a full sort.
TEST(CrossValSelection, CrossValidationAsWithTheFilterTestedCaseByCase) {
    for (const Scenario& sc : Scenarios) {
        auto db = Base();
        TKernoModel& m = Model(*db, sc.criteria);
        m.CrossValidation();
        std::map<int, double> got;
        // Entries with ID 0 are skipped, so only cases that received a prediction are compared.
        for (const auto& po : m.ResponseVars[0]->FPredObs)
            if (po.ID != 0) got[po.ID] = po.Prediction;

        // Forces a fresh selection, so the hand-made pass starts from the same state as
        // cross-validation.
        m.SetChangedselection(true);
        m.Wap();
        m.MakeSelectCases();
        TTableFilter* filter = db->Records()->TableFilter();
        std::map<int, double> want;
        for (int i = 0; i < static_cast<int>(m.SelCases.size()); ++i) {
            FollowCase(m, i);
            // The filter, now following case i, decides which cases are selected.
            for (auto* c : m.SelCases) c->FSelected = filter->HasID(c->GetID());
            TSelectedCase* leftOut = m.SelCases[static_cast<size_t>(i)];
            // A left-out case that fails its own criteria gets no prediction, matching its absence
            // from got.
            if (!leftOut->FSelected) continue;
            double c = 0;
            m.GetCondition(*leftOut, 0, c);
            // The target is the left-out case's conditional value, written with 15 significant
            // digits.
            m.ConditionalVars[0]->FValue->SetAsString(FormatGeneral(15, c));
            // Excluded before distances are computed, so the case never predicts itself.
            leftOut->FSelected = false;
            m.CalcDistances();
            m.SortCases();
            m.PredictResponses();
            want[leftOut->GetID()] = m.ResponseVars[0]->FPrediction;
        }
        // Restores the conditional values that this loop overwrote.
        m.ResetConditions();
        ASSERT_EQ(got.size(), want.size()) << sc.name;
        for (const auto& [id, p] : want) {
            // Missing predictions need only be missing on both sides; all others must match to
            // within a few units in the last place.
            if (IsMissingFloat(p))
                EXPECT_TRUE(IsMissingFloat(got.at(id))) << sc.name << ": case " << id;
            else
                EXPECT_DOUBLE_EQ(got.at(id), p) << sc.name << ": case " << id;
        }
    }
}

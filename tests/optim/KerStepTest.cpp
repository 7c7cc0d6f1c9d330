/*
 * Tests forward selection of conditions. TStepForward copies the model, then hands out candidates
 * one at a time: AssignNextmodel fills the working model and returns false when done, the caller
 * sets the fit, and SaveModel stores it with that candidate. Step 0 tries each condition alone,
 * and each later step adds one remaining condition to the best model so far. The selection stops
 * when a step's best fit rises less than GofInc over the step before. RunWithGofs scripts the
 * fits, and later tests run real cross-validation through WAPStepforward and check its report and
 * the caller's way to end it.
 */
#include "optim/KerStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "OptimFixture.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// y follows "info"; "n1" and "n2" are scrambled orders of the same values.
std::unique_ptr<TOptimTestBase> InformativeBase() {
    // 24 cases: y = 3i + i % 2 follows info = i, while n1 = 7i mod 25 and n2 = 11i mod 25 each run
    // through 1..24 in another order. For i = 4 that gives n1 3, n2 19 and y 12.
    auto db = MakeDatabase<TOptimTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"n1", "Float"}, {"info", "Float"}, {"n2", "Float"}, {"y", "Float"}});
    for (int i = 1; i <= 24; ++i) {
        const int n1 = (i * 7) % 25, n2 = (i * 11) % 25;
        db->AddRow({std::to_string(n1), std::to_string(i), std::to_string(n2), std::to_string(3 * i + i % 2)});
    }
    db->SetDataChanged(true);
    TKernoModel& m = *db->Model();
    for (const char* name : {"n1", "info", "n2"}) m.AddConditionalVar(Cond(db->Var(name), "12"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    // Three nearest points and no distance limits.
    m.NNearestPoints = 3;
    m.MinDistance = MissingFloat();
    m.MaxDistance = MissingFloat();
    return db;
}

// Conditions are listed with a comma after each and selection criteria in brackets, for example
// info,[n1],.
std::string Names(const TKernoModel& m) {
    std::string s;
    for (auto* cv : m.ConditionalVars) s += cv->FVariable->Name() + ",";
    for (auto* sv : m.SelectionVars) s += "[" + sv->FVariable->Name() + "],";
    return s;
}

// Runs the selection with the goodness of fit each candidate gets by its
// conditions' names; returns the names of the candidates in order.
std::vector<std::string> RunWithGofs(TStepForward& sf, TKernoModel& work, const std::map<std::string, double>& gof) {
    std::vector<std::string> seen;
    while (sf.AssignNextmodel(work)) {
        const std::string names = Names(work);
        seen.push_back(names);
        auto it = gof.find(names);
        // A candidate absent from the map gets a fit of 0.
        work.FMeanAdjR2 = it == gof.end() ? 0 : it->second;
        sf.SaveModel(work);
    }
    return seen;
}

}  // namespace

// Step 0's best is info at 0.4, and GofInc is 0.05. With 0.449 at step 1 the rise is 0.049, too
// small, so the selection stops after two steps. With 0.46 the rise is 0.06, and step 2 tries all
// three conditions at 0.6.
TEST(StepForward, StopRuleNeedsGofIncOverTheBestOfTheStepBefore) {
    struct TCase {
        const char* name;
        double bestStep1;
        bool stopped;
        int steps;
    } cases[] = {
        {"just below the increment", 0.449, true, 2},
        {"above the increment", 0.46, false, 3},
    };
    for (const auto& c : cases) {
        auto db = InformativeBase();
        db->AdvancedOptions().GofInc = 0.05;
        TKernoModel work(*db);
        TStepForward sf(*db->Model());
        const auto seen = RunWithGofs(sf, work,
                                      {{"n1,", 0.1},
                                       {"info,", 0.4},
                                       {"n2,", 0.2},
                                       {"info,n1,", c.bestStep1},
                                       {"info,n2,", 0.3},
                                       {"n1,info,n2,", 0.6}});
        EXPECT_EQ(sf.Stopped(), c.stopped) << c.name;
        EXPECT_EQ(sf.NSteps(), c.steps) << c.name;
        ASSERT_GE(seen.size(), 5u);
        // Step 0 tries each condition alone; step 1 adds to the chosen one.
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
                  (std::vector<std::string>{"n1,", "info,", "n2,", "info,n1,", "info,n2,"}))
            << c.name;
        // Step 0 has one candidate per condition. A step out of range gives no model, and a
        // negative step gives no substeps.
        EXPECT_EQ(sf.GetNSubSteps(0), 3);
        EXPECT_EQ(sf.GetModel(5, 0), nullptr);
        EXPECT_EQ(sf.GetNSubSteps(-1), 0);
        if (c.stopped) {
            // The chosen condition stays chosen.
            EXPECT_FALSE(sf.Conditions()[1]->FSelected);
            EXPECT_TRUE(sf.Conditions()[0]->FSelected);
        } else {
            // Everything was added: every condition is a candidate again.
            for (auto* cond : sf.Conditions()) EXPECT_TRUE(cond->FSelected) << c.name;
        }
        // Past the last candidate of the last step made.
        if (c.stopped)
            EXPECT_EQ(sf.CurrentModel(), nullptr);
        else
            EXPECT_EQ(sf.CurrentModel(), sf.GetModel(2, 0));
    }
}

// With a single condition and a selection criterion, step 0 has only info as a candidate, and the
// criterion is added in step 1. With GofInc 0, a rise from 0.5 to 0.6 is enough, so the selection
// ends by running out of candidates, not by the stop rule.
TEST(StepForward, CriterionAloneMakesNoCandidateButJoinsLater) {
    auto db = InformativeBase();
    db->AdvancedOptions().GofInc = 0;
    TKernoModel& m = *db->Model();
    // Both condition lists are cleared so that info is the only condition.
    m.ConditionalVars.FreeAll();
    m.FOriginalCondVars.FreeAll();
    m.AddConditionalVar(Cond(db->Var("info"), "12"));
    m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("n1"), loAnd, 12, 2));
    TKernoModel work(*db);
    TStepForward sf(m);
    const auto seen = RunWithGofs(sf, work, {{"info,", 0.5}, {"info,[n1],", 0.6}});
    EXPECT_EQ(seen, (std::vector<std::string>{"info,", "info,[n1],"}));
    EXPECT_FALSE(sf.Stopped());
}

// SaveModel copies the working model's weights and fit into the stored candidate.
TEST(StepForward, SavedResultsStayWithTheCandidate) {
    auto db = InformativeBase();
    TKernoModel work(*db);
    TStepForward sf(*db->Model());
    ASSERT_TRUE(sf.AssignNextmodel(work));
    work.ConditionalVars[0]->FWeight = 4.25;
    work.FMeanAdjR2 = 0.7;
    sf.SaveModel(work);
    EXPECT_EQ(sf.GetModel(0, 0)->ConditionalVars[0]->FWeight, 4.25);
    EXPECT_EQ(sf.GetModel(0, 0)->FMeanAdjR2, 0.7);
    // The base model is a copy: the user's model is not touched.
    EXPECT_EQ(db->Model()->ConditionalVars[0]->FWeight, 1);
    // The base model keeps all three conditions.
    EXPECT_EQ(sf.BaseModel().ConditionalVars.Count(), 3);
}

// Runs the real selection with cross-validated fits, then checks the candidates' fits and the
// report text.
TEST(StepForward, CrossValidationPicksTheInformativeVariableAndReports) {
    auto db = InformativeBase();
    db->AdvancedOptions().GofInc = 0.05;
    db->WAPStepforward();
    TStepForward* sf = db->Stepforward();
    ASSERT_NE(sf, nullptr);
    ASSERT_GE(sf->NSteps(), 1);
    // Alone, the informative variable predicts best by far.
    const TKernoModel* n1 = sf->GetModel(0, 0);
    const TKernoModel* info = sf->GetModel(0, 1);
    const TKernoModel* n2 = sf->GetModel(0, 2);
    EXPECT_GT(info->FMeanAdjR2, 0.9);
    EXPECT_GT(info->FMeanAdjR2, n1->FMeanAdjR2 + 0.5);
    EXPECT_GT(info->FMeanAdjR2, n2->FMeanAdjR2 + 0.5);
    // Adding noise does not help, so the selection stops after step 1.
    EXPECT_TRUE(sf->Stopped());
    // Two steps were made: step 0, and step 1, whose rise was too small.
    EXPECT_EQ(sf->NSteps(), 2);
    // The user's model is back as it was.
    EXPECT_EQ(Names(*db->Model()), "n1,info,n2,");

    std::vector<std::string> lines;
    sf->WriteWAPResults(lines);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0], "*********** STEP 0 ***********");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Conditional Var. n1  weight = 1");
    EXPECT_EQ(lines[3].rfind("Goodness-of-fit: ", 0), 0u);
    EXPECT_EQ(lines[4], "");
    // Gives the index of the first line equal to s, or lines.size() when there is none; the
    // ASSERT_LT checks keep the offsets below within the vector.
    const auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
    const auto best0 = at("******** Best model of step 0: ********");
    ASSERT_LT(best0, static_cast<long>(lines.size()) - 4);
    EXPECT_EQ(lines[static_cast<size_t>(best0 + 1)], "Conditional Var. info  weight = 1");
    // The fit is printed by FormatGeneral with 5 as its first argument.
    EXPECT_EQ(lines[static_cast<size_t>(best0 + 2)], "Goodness-of-fit: " + FormatGeneral(5, info->FMeanAdjR2));
    EXPECT_EQ(lines[static_cast<size_t>(best0 + 4)], "Best prediction:");
    // Next comes the best prediction, a formula for y.
    EXPECT_EQ(lines[static_cast<size_t>(best0 + 5)].rfind("y = ", 0), 0u);
    const auto stop = at("Stop criterion reached, not enough improvement in Gof");
    ASSERT_LT(stop, static_cast<long>(lines.size()) - 3);
    EXPECT_EQ(lines[static_cast<size_t>(stop + 1)], "GOFInc (the minimal increment in goodness-of-fit = 0.05");
    EXPECT_EQ(lines[static_cast<size_t>(stop + 2)], "******** Best model ********");
    EXPECT_EQ(lines[static_cast<size_t>(stop + 3)], "Conditional Var. info  weight = 1");
    // Step 1 is reported before the stop message.
    EXPECT_LT(at("*********** STEP 1 ***********"), stop);
}

// The callback runs after each judged candidate and ends the selection by returning false. Here
// the first call returns true and the second false, so two of step 0's three candidates are
// judged.
TEST(StepForward, CallerEndsTheSelectionAfterACandidate) {
    auto db = InformativeBase();
    db->AdvancedOptions().GofInc = 0.05;
    int judged = 0;
    // WAPStepforward returns false when the caller ended it.
    EXPECT_FALSE(db->WAPStepforward([&](const TStepForward& step) {
        EXPECT_EQ(step.Step(), 0);
        EXPECT_EQ(step.Substep(), judged);
        return ++judged < 2;
    }));
    EXPECT_EQ(judged, 2);
    TStepForward* sf = db->Stepforward();
    EXPECT_TRUE(sf->Interrupted());
    EXPECT_FALSE(sf->Stopped());
    // The user's model is restored after an interrupted run too.
    EXPECT_EQ(Names(*db->Model()), "n1,info,n2,");
    // Only the candidates judged are reported; the third has no measure yet.
    std::vector<std::string> lines;
    sf->WriteWAPResults(lines);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Goodness-of-fit: ", 0) == 0; }),
              2);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Conditional Var. n2  weight = 1"), lines.end());
    EXPECT_EQ(lines.back(), "Stopped by the user after 2 of 3 candidates of step 0");

    // Ending after a step's last candidate still reports that step's best.
    EXPECT_FALSE(db->WAPStepforward([](const TStepForward& step) { return step.Substep() < 2; }));
    db->Stepforward()->WriteWAPResults(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "******** Best model of step 0: ********"), lines.end());
    EXPECT_EQ(lines.back(), "Stopped by the user after step 0");
    // A callback that always returns true lets the selection end on its own, and then
    // WAPStepforward returns true.
    EXPECT_TRUE(db->WAPStepforward([](const TStepForward&) { return true; }));
}

// Adds a relative criterion with factor 2.5 and describes the model with and without its fit. The
// flag adds one line, the Goodness-of-fit line after the criterion.
TEST(StepForward, DescriptionOfCriteria) {
    auto db = InformativeBase();
    TKernoModel& m = *db->Model();
    m.AddSelectionVar(TSelectionVar::CreateRelative(db->Var("n1"), loAnd, 12, 2.5));
    std::vector<std::string> lines;
    DescribeModel(lines, m, false);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].rfind("Condition: ", 0), 0u);
    EXPECT_EQ(lines[4], "");
    lines.clear();
    DescribeModel(lines, m, true);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[3].find("  range factor = 2.5"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4].rfind("Goodness-of-fit: ", 0), 0u);
}

/*
 * Tests the threaded optimisation run of TKernoOptimBase. OptimizeInThread starts a worker and
 * WaitOptimize waits for it to end, while Progress reports iteration, fit, pause and error state,
 * and a progress observer is called from the worker. Seeded runs must repeat exactly, and every
 * logged trial and the kept model must stay in the typed ranges. Pause, resume and stop work from
 * the test thread, while the worker's objects are refused during the run. Limits, empty requests,
 * failures and stepwise runs must finish as reported. NoisyBase supplies the data, and TGate holds
 * the worker at a known point.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "OptimFixture.h"
#include "core/KerRandom.h"
#include "optim/KerOptimBase.h"

using namespace kerno;
using namespace kerno::testing;

namespace {

// y follows x; "noise" is a scrambled order of the same values, so weighing
// it less improves the leave-one-out fit.
std::unique_ptr<TOptimTestBase> NoisyBase(int nCases = 30) {
    // x = i and y = 3i + i % 2, while noise = 13i mod 31, which for up to 30 cases is 1..30 in
    // another order. For i = 2 that gives noise 26 and y 6.
    auto db = MakeDatabase<TOptimTestBase>(
        std::vector<std::pair<std::string, std::string>>{{"x", "Float"}, {"noise", "Float"}, {"y", "Float"}});
    for (int i = 1; i <= nCases; ++i)
        db->AddRow({std::to_string(i), std::to_string((i * 13) % 31), std::to_string(3 * i + i % 2)});
    db->SetDataChanged(true);
    TKernoModel& m = *db->Model();
    m.AddConditionalVar(Cond(db->Var("x"), "15"));
    m.AddConditionalVar(Cond(db->Var("noise"), "15"));
    m.AddResponseVar(std::make_unique<TResponseVar>(db->Var("y")));
    m.NNearestPoints = 3;
    m.MinDistance = MissingFloat();
    m.MaxDistance = MissingFloat();
    return db;
}

// Asks for the weight at position 1 only, which is the noise condition's.
TOptimizeRec NoiseWeight() {
    TOptimizeRec rec;
    rec.OptWeights.set(1);
    return rec;
}

// Holds the worker inside its progress report after a step, so that the
// controlling side can look at a run that is going on and not paused.
class TGate {
public:
    // Each call is counted. While the gate is closed, a report from an active, unpaused run blocks
    // the worker until Open. Paused or inactive reports pass straight through, so the gate never
    // holds a pause or the end of a run.
    TKernoOptimBase::TProgressObserver Observer() {
        return [this](const TOptimProgress& p) {
            std::unique_lock lock(FMutex);
            ++FCalls;
            if (!FClosed || !p.Active || p.Paused) return;
            FHolding = true;
            FCond.notify_all();
            // FHolding tells WaitHolding that the worker is now blocked here.
            FCond.wait(lock, [this] { return !FClosed; });
            FHolding = false;
        };
    }
    // Takes effect at the worker's next qualifying report, not at once.
    void Close() {
        std::lock_guard lock(FMutex);
        FClosed = true;
    }
    void WaitHolding() {
        std::unique_lock lock(FMutex);
        FCond.wait(lock, [this] { return FHolding; });
    }
    // The flag is cleared under the lock, and then every waiter is woken.
    void Open() {
        {
            std::lock_guard lock(FMutex);
            FClosed = false;
        }
        FCond.notify_all();
    }
    int Calls() {
        std::lock_guard lock(FMutex);
        return FCalls;
    }

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FClosed = false, FHolding = false;
    int FCalls = 0;
};

}  // namespace

// Runs the same seeded optimisation of the noise weight twice on fresh data. Each run must
// converge, improve the fit by more than 0.05 and write the save and log files, and the two runs
// must match bit for bit.
TEST(OptimizeRun, SeededRunImprovesTheFitAndRepeatsExactly) {
    TTempDir dir;
    double bestWeight[2], bestGof[2];
    for (int run = 0; run < 2; ++run) {
        auto db = NoisyBase();
        db->SetOptimLogFileName(dir.File("KernoCRS.txt"));
        db->SetSaveFileName(dir.File("optimized.ker"));
        const double before = db->Model()->CrossValidation();
        SetRandomSeed(42);
        db->OptimizeInThread(NoiseWeight());
        db->WaitOptimize();
        const TOptimProgress p = db->Progress();
        EXPECT_TRUE(p.Finished);
        EXPECT_FALSE(p.Active);
        EXPECT_EQ(p.Error, "");
        EXPECT_TRUE(p.Converged);
        EXPECT_GT(p.Iteration, 10);
        EXPECT_LT(p.Iteration, TKernoOptimBase::MaxEvaluations);
        TKernoModel* opt = db->OptimizedModel();
        ASSERT_NE(opt, nullptr);
        EXPECT_GT(opt->FMeanAdjR2, before + 0.05) << before;
        EXPECT_EQ(opt->FMeanAdjR2, p.BestGof);
        bestGof[run] = opt->FMeanAdjR2;
        bestWeight[run] = opt->ConditionalVars[1]->FWeight;
        // The noise weight starts at 1, and the optimum weighs it less.
        EXPECT_LT(bestWeight[run], 1);
        // The search is gone with the run; the user's model is untouched.
        EXPECT_EQ(db->CRS(), nullptr);
        EXPECT_EQ(db->Model()->ConditionalVars[1]->FWeight, 1);
        // The optimum was saved.
        EXPECT_EQ(db->Saves(), 1);
        const auto saved = ReadLines(dir.File("optimized.ker"));
        // The saved file has one line per condition, x first, then noise.
        ASSERT_EQ(saved.size(), 2u);
        EXPECT_EQ(saved[1].rfind("noise\t", 0), 0u);
        // One log line per evaluation after the header.
        const auto log = ReadLines(dir.File("KernoCRS.txt"));
        // The log has the header plus one line per evaluation, with iterations counted from 0, so
        // the last line starts with Iteration - 1.
        ASSERT_EQ(log.size(), static_cast<size_t>(p.Iteration) + 1);
        EXPECT_EQ(log[0], "iter\tWeight noise\tgoodness-of-fit");
        EXPECT_EQ(log[1].rfind("0\t", 0), 0u);
        EXPECT_EQ(log.back().rfind(std::to_string(p.Iteration - 1) + "\t", 0), 0u);
    }
    // Exact equality holds because both runs start from seed 42 on the same data.
    EXPECT_EQ(bestGof[0], bestGof[1]);
    EXPECT_EQ(bestWeight[0], bestWeight[1]);
}

namespace {

// Splits a log line at tabs.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    return cells;
}

// The options' ranges as a user typed them; every case varies the number of
// nearest points and the distance power besides its distances.
struct TRangeCase {
    const char* Name;
    // The nearest-point bounds as typed.
    int MinNearest, MaxNearest;
    bool OptMin, OptMax;
    double ModelMin, ModelMax;  // the model's own distances (missing: none)
    double MinLow, MinHigh, MaxLow, MaxHigh;  // where the distances may go
};

}  // namespace

// For each case, runs a search over the noise weight, the number of nearest points, the distance
// power and the chosen distances, and ends it at 400 iterations. Every logged trial, the
// population and the kept model are then checked against the typed ranges.
TEST(OptimizeRun, EveryTrialAndTheChosenModelStayWithinTheTypedRanges) {
    const double none = MissingFloat();
    const TRangeCase cases[] = {
        {"both distances vary", 5, 12, true, true, none, none, 0, 10, 0, 10},
        {"the minimum stays below a fixed maximum", 5, 12, true, false, none, 4, 0, 4, 4, 4},
        {"the maximum stays above a fixed minimum", 5, 12, false, true, 6, none, 6, 6, 6, 10},
        {"more nearest points typed than there are cases", 30, 100, true, true, none, none, 0, 10, 0, 10},
    };
    const int nCases = 40;
    TTempDir dir;
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto db = NoisyBase(nCases);
        TAdvancedOptions& opt = db->AdvancedOptions();
        opt.MinNearestPoints = c.MinNearest;
        opt.MaxNearestPoints = c.MaxNearest;
        opt.MinDistPower = -3;
        opt.MaxDistPower = -1;
        opt.minWeight = 0.5;
        opt.maxWeight = 4;
        db->Model()->MinDistance = c.ModelMin;
        db->Model()->MaxDistance = c.ModelMax;
        const std::string log = dir.File(std::string(c.Name) + ".txt");
        db->SetOptimLogFileName(log);
        // The search is kept after the run so its population can be checked.
        db->SetKeepCRS(true);
        db->SetProgressObserver([&db = *db](const TOptimProgress& p) {
            // Runs on the worker; once 400 iterations are reported, it asks the run to stop.
            if (p.Iteration >= 400) db.TerminateOptimize();
        });
        TOptimizeRec rec = NoiseWeight();
        rec.OptNNearestPoints = rec.OptDistPower = true;
        rec.OptMin = c.OptMin;
        rec.OptMax = c.OptMax;
        SetRandomSeed(11);
        db->OptimizeInThread(rec);
        db->WaitOptimize();
        ASSERT_EQ(db->Progress().Error, "");
        // The nearest-point maximum is cut to the case count: 100 typed with 40 cases gives 40.
        const int nearestHigh = std::min(c.MaxNearest, nCases);

        // Every value is checked as the log shows it: as it was evaluated.
        const auto lines = ReadLines(log);
        ASSERT_GT(lines.size(), 100u);
        const std::vector<std::string> names = Cells(lines[0]);
        auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        for (std::size_t l = 1; l < lines.size(); ++l) {
            std::vector<double> v;
            // Each log cell is read back as a number, and the header gives the column order.
            for (const std::string& cell : Cells(lines[l])) v.push_back(std::stod(cell));
            ASSERT_EQ(v.size(), names.size()) << lines[l];
            const double weight = v[column("Weight noise")], nearest = v[column("NNearestPoints")],
                         power = v[column("DistPower")];
            EXPECT_TRUE(weight >= 0.5 && weight <= 4) << lines[l];
            EXPECT_TRUE(nearest >= c.MinNearest && nearest <= nearestHigh && nearest == std::round(nearest))
                << lines[l];
            EXPECT_TRUE(power >= -3 && power <= -1) << lines[l];
            // A distance that is not optimised keeps the model's own value, which may be missing;
            // the order check below applies only when both ends are set.
            const double lo = c.OptMin ? v[column("MinDistance")] : c.ModelMin;
            const double hi = c.OptMax ? v[column("MaxDistance")] : c.ModelMax;
            if (c.OptMin) {
                EXPECT_TRUE(lo >= c.MinLow && lo <= c.MinHigh) << lines[l];
            }
            if (c.OptMax) {
                EXPECT_TRUE(hi >= c.MaxLow && hi <= c.MaxHigh) << lines[l];
            }
            if (!IsMissingFloat(lo) && !IsMissingFloat(hi)) {
                EXPECT_LE(lo, hi) << lines[l];
            }
        }

        // So does every member of the population and the model kept.
        const TKerCRSObj* crs = db->CRS();
        ASSERT_NE(crs, nullptr);
        if (c.OptMin && c.OptMax) {
            const int k = crs->GetParCount();
            // When both distances vary they are the last two parameters, MinDistance before
            // MaxDistance, and each member must keep them in order.
            for (int m = 0; m < crs->VaseSize(); ++m) EXPECT_LE(crs->VasePar(m, k - 2), crs->VasePar(m, k - 1));
        }
        const TKernoModel& best = *db->OptimizedModel();
        EXPECT_GE(best.NNearestPoints, c.MinNearest);
        EXPECT_LE(best.NNearestPoints, nearestHigh);
        EXPECT_GE(best.DistPower, -3);
        EXPECT_LE(best.DistPower, -1);
        EXPECT_GE(best.ConditionalVars[1]->FWeight, 0.5);
        EXPECT_LE(best.ConditionalVars[1]->FWeight, 4);
        EXPECT_LE(best.MinDistance, best.MaxDistance);
        // Clears the observer, which refers to this db, and drops the kept search before the next
        // case.
        db->SetProgressObserver({});
        db->SetCRS(nullptr);
    }
}

// Drives a run that never converges through running, paused, resumed and stopped states, checking
// which calls are refused in each.
TEST(OptimizeRun, PauseResumeAndStopFromTheControllingThread) {
    auto db = NoisyBase();
    db->SetOptimLogFileName("");
    db->AdvancedOptions().ConvCrit = 0;  // never converges: only a stop ends it
    TGate gate;
    db->SetProgressObserver(gate.Observer());
    // Counts the records before the run, to show later that refused changes left the data as it
    // was.
    const int records = db->Records()->UniqueRecords().Count();
    db->OptimizeInThread(NoiseWeight());

    // Running and not paused: the worker's objects are out of reach.
    gate.Close();
    // Close, then wait: the worker is now blocked inside a report of an active, unpaused run.
    gate.WaitHolding();
    EXPECT_TRUE(db->OptimizeRunning());
    EXPECT_FALSE(db->OptimizeSuspended());
    EXPECT_THROW(db->CRS(), EKernoError);
    EXPECT_THROW(db->OptimizedModel(), EKernoError);
    EXPECT_THROW(db->UseModel(*db->Model()), EKernoError);
    // A second start throws with this exact message.
    try {
        db->OptimizeInThread(NoiseWeight());
        ADD_FAILURE() << "a second run started";
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "An optimisation is already running");
    }
    EXPECT_THROW(db->OptimStepForward(NoiseWeight()), EKernoError);
    EXPECT_THROW(db->WAPStepforward(), EKernoError);
    EXPECT_THROW(db->SetCRS(nullptr), EKernoError);
    // Releases the worker.
    gate.Open();

    // Pause: the worker stands between two evaluations.
    EXPECT_TRUE(db->WaitForSuspend());
    EXPECT_TRUE(db->OptimizeSuspended());
    // Waits until the published progress shows the pause too.
    TOptimProgress p = db->WaitForProgress([](const TOptimProgress& s) { return s.Paused; });
    EXPECT_TRUE(p.Paused);
    ASSERT_NE(db->CRS(), nullptr);
    const int k = db->CRS()->Iter();
    EXPECT_GT(k, 0);
    EXPECT_EQ(p.Iteration, k);
    ASSERT_EQ(p.Params.size(), 1u);
    EXPECT_EQ(p.Params[0].Name, "Weight noise");
    // The progress copy agrees with the search on the best parameter and the best fit.
    EXPECT_EQ(p.Params[0].Best, db->CRS()->BestPar(0));
    EXPECT_EQ(p.BestGof, db->CRS()->BestGof());
    // The results can be looked at while paused.
    EXPECT_EQ(db->CRS()->NthBestGOF(0), db->CRS()->BestGof());
    EXPECT_NO_THROW(db->OptimizedModel());

    // Data changes are refused for the whole run, paused or not.
    try {
        db->ClearTables();
        ADD_FAILURE() << "the data changed";
    } catch (const EKernoError& e) {
        EXPECT_STREQ(e.what(), "The data cannot be changed while an optimisation is running");
    }
    EXPECT_THROW(db->SetDataChanged(true), EKernoError);
    EXPECT_THROW(db->DeleteVariable(db->Var("noise")), EKernoError);
    // The refused calls left the records and the noise variable in place.
    EXPECT_EQ(db->Records()->UniqueRecords().Count(), records);
    EXPECT_NE(db->Var("noise"), nullptr);

    // Resume: evaluations go on from where they stood.
    db->ResumeOptimize();
    // Waits until more than three further evaluations are reported.
    p = db->WaitForProgress([k](const TOptimProgress& s) { return s.Iteration > k + 3; });
    EXPECT_GT(p.Iteration, k + 3);
    EXPECT_TRUE(p.Active);

    // Pause again and stop while paused: the worker is resumed to end.
    EXPECT_TRUE(db->WaitForSuspend());
    // The stop is requested while paused, yet the run still finishes without error and leaves the
    // paused flag clear.
    db->TerminateOptimize();
    db->WaitOptimize();
    p = db->Progress();
    EXPECT_TRUE(p.Finished);
    EXPECT_FALSE(p.Paused);
    EXPECT_EQ(p.Error, "");
    EXPECT_FALSE(db->OptimizeRunning());
    EXPECT_FALSE(db->OptimizeSuspended());
    // The observer was called more times than the k evaluations before the first pause.
    EXPECT_GT(gate.Calls(), k);
    // The optimum is kept.
    ASSERT_NE(db->OptimizedModel(), nullptr);
    EXPECT_EQ(db->OptimizedModel()->FMeanAdjR2, p.BestGof);

    // A new run may start once the last one is over.
    db->SetKeepCRS(true);
    db->AdvancedOptions().ConvCrit = 0.01;
    db->OptimizeInThread(NoiseWeight());
    db->WaitOptimize();
    EXPECT_EQ(db->Progress().Error, "");
    EXPECT_NE(db->CRS(), nullptr);
    db->SetCRS(nullptr);
    EXPECT_EQ(db->CRS(), nullptr);
    // The data may change again.
    EXPECT_NO_THROW(db->SetDataChanged(true));
}

// With ConvCrit 0 on 8 cases, only the evaluation limit ends the run, exactly at MaxEvaluations
// and without convergence.
TEST(OptimizeRun, StopsAfterTheEvaluationLimit) {
    auto db = NoisyBase(8);
    db->SetOptimLogFileName("");
    db->AdvancedOptions().ConvCrit = 0;
    db->OptimizeInThread(NoiseWeight());
    db->WaitOptimize();
    EXPECT_EQ(db->Progress().Iteration, TKernoOptimBase::MaxEvaluations);
    EXPECT_FALSE(db->Progress().Converged);
}

// An empty request makes no search. The run finishes at iteration 0 with a copy of both conditions
// as the optimum and writes no save file.
TEST(OptimizeRun, NothingToOptimiseFinishesWithACopy) {
    auto db = NoisyBase();
    TTempDir dir;
    db->SetSaveFileName(dir.File("optimized.ker"));
    db->OptimizeInThread(TOptimizeRec{});
    db->WaitOptimize();
    EXPECT_TRUE(db->Progress().Finished);
    EXPECT_EQ(db->Progress().Iteration, 0);
    ASSERT_NE(db->OptimizedModel(), nullptr);
    EXPECT_EQ(db->OptimizedModel()->ConditionalVars.Count(), 2);
    EXPECT_EQ(db->Saves(), 0);
}

// Checks both kinds of failure: one that OptimizeInThread reports by throwing before a worker
// starts, and one that the run records in Progress().Error.
TEST(OptimizeRun, FailuresAreReported) {
    auto db = NoisyBase();
    db->SetOptimLogFileName("");
    // Unknown measure: nothing starts.
    db->AdvancedOptions().GofMethod = static_cast<TGofMethod>(9);
    // The throw comes from OptimizeInThread itself, and no run is left going.
    EXPECT_THROW(db->OptimizeInThread(NoiseWeight()), EKernoError);
    EXPECT_FALSE(db->OptimizeRunning());
    db->AdvancedOptions().GofMethod = gof_MeanAdjR2;

    // A save that fails ends the run with its message; the optimum is kept.
    TTempDir dir;
    // The folder does not exist, so writing the save file fails.
    db->SetSaveFileName(dir.File("missing-folder/optimized.ker"));
    db->OptimizeInThread(NoiseWeight());
    db->WaitOptimize();
    const TOptimProgress p = db->Progress();
    EXPECT_TRUE(p.Finished);
    // The message names the file.
    EXPECT_NE(p.Error.find("optimized.ker"), std::string::npos) << p.Error;
    ASSERT_NE(db->OptimizedModel(), nullptr);
    EXPECT_EQ(db->OptimizedModel()->FMeanAdjR2, p.BestGof);
}

// Stepwise selection with every weight optimised: each candidate model gets its own optimisation,
// and StepLines reports each candidate with its optimised weights.
TEST(OptimizeRun, StepwiseOptimisationReportsEveryCandidate) {
    auto db = NoisyBase(16);
    db->SetOptimLogFileName("");
    db->AdvancedOptions().GofInc = 0.05;
    TOptimizeRec rec;
    // set() with no argument marks every position.
    rec.OptWeights.set();
    SetRandomSeed(3);
    db->OptimStepForward(rec);
    db->WaitOptimize();
    const TOptimProgress p = db->Progress();
    EXPECT_TRUE(p.Stepwise);
    EXPECT_EQ(p.Error, "");
    const auto lines = db->StepLines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    // Candidate 0 of step 0 is x alone.
    EXPECT_EQ(lines[2], "Model 0.0");
    EXPECT_EQ(lines[3], "Conditional Var. x");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Optimized model:");
    EXPECT_EQ(lines[6].rfind("Conditional Var. x  weight = ", 0), 0u);
    TStepForward* sf = db->Stepforward();
    ASSERT_NE(sf, nullptr);
    // Step 0 has one candidate per condition, two here.
    EXPECT_EQ(sf->GetNSubSteps(0), 2);
    // Each candidate keeps the fit its optimisation reached.
    EXPECT_GT(sf->GetModel(0, 0)->FMeanAdjR2, sf->GetModel(0, 1)->FMeanAdjR2);
    // The user's model keeps both conditions.
    EXPECT_EQ(db->Model()->ConditionalVars.Count(), 2);
}

// The computations that spread over the cores give the same numbers, to the
// last bit, with one thread, two or more threads than cores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquGradient.h"
#include "domain/AquModel.h"
#include "platform/Platform.h"

#include "AquBundledCases.h"

using namespace aquarix;

namespace {

// Every number of a run, as bits, with a name for the first that differs.
struct TNumbers {
    std::vector<std::string> Names;
    std::vector<std::uint64_t> Bits;
    void Add(const std::string& name, double x) {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        Names.push_back(name);
        Bits.push_back(b);
    }
};

void ExpectSameBits(const TNumbers& a, const TNumbers& b, const std::string& what) {
    ASSERT_EQ(a.Bits.size(), b.Bits.size()) << what;
    for (size_t i = 0; i < a.Bits.size(); ++i)
        ASSERT_EQ(a.Bits[i], b.Bits[i]) << what << ": " << a.Names[i];
}

class ThreadCountTest : public test::BundledCaseBase {
protected:
    void SetUp() override {
        BundledCaseBase::SetUp();
        db->AdvancedOptions().NBootstrap = 40;
        db->SetOptimLogFileName("");
    }
    void TearDown() override { kerno::SetThreadCount(0); }

    // An insecticide at 0.8 toxic units, weighed by toxic units and mode of
    // action, with the nearby toxic units as criterion.
    void Build() { BuildModel(*db, NearbyToxicUnits(0.8)); }

    void AddResponses(TNumbers& n, const kerno::TKernoModel& m, const std::string& at) {
        for (int r = 0; r < m.ResponseVars.Count(); ++r) {
            const kerno::TResponseVar* rv = m.ResponseVars[r];
            const std::string name = at + " response " + std::to_string(r);
            n.Add(name + " prediction", rv->FPrediction);
            n.Add(name + " cases", rv->FNCases);
            n.Add(name + " lower limit", rv->FMinCL);
            n.Add(name + " upper limit", rv->FMaxCL);
            n.Add(name + " adjusted R2", rv->FAdjR2);
            for (size_t i = 0; i < rv->FBootstrapAr.size(); ++i)
                n.Add(name + " repetition " + std::to_string(i), rv->FBootstrapAr[i]);
            for (size_t i = 0; i < rv->FPredObs.size(); ++i)
                n.Add(name + " left out " + std::to_string(i), rv->FPredObs[i].Prediction);
        }
    }

    TNumbers Run(int threads) {
        kerno::SetThreadCount(threads);
        kerno::SetRandomSeed(11);
        TNumbers n;
        Build();
        kerno::TKernoModel& m = *db->Model();
        n.Add("cross-validation", m.CrossValidation());
        m.WapWithBootstrap();
        AddResponses(n, m, "bootstrap");

        const auto sweep = GradientSweep(*db, DefaultGradientSteps(), true);
        for (size_t s = 0; s < sweep.size(); ++s)
            for (size_t g = 0; g < sweep[s].Groups.size(); ++g) {
                const TGradientGroup& group = sweep[s].Groups[g];
                const std::string name = "step " + std::to_string(s) + " " + group.Variable;
                n.Add(name + " cases", group.NCases);
                for (size_t c = 0; c < 5; ++c) {
                    n.Add(name + " class " + std::to_string(c), group.Pred[c]);
                    n.Add(name + " lower " + std::to_string(c), group.Pred5[c]);
                    n.Add(name + " upper " + std::to_string(c), group.Pred95[c]);
                }
            }
        AddResponses(n, m, "after the sweep");

        // A short run: the weights of every conditional variable, ended after
        // a fixed number of evaluations, some past the population's filling.
        kerno::TOptimizeRec rec;
        rec.OptWeights.set(255);
        const int evaluations = 3 * static_cast<int>(db->AdvancedOptions().VaseSize) * m.ConditionalVars.Count();
        db->SetProgressObserver([this, evaluations](const kerno::TOptimProgress& p) {
            if (p.Iteration >= evaluations) db->TerminateOptimize();
        });
        db->OptimizeInThread(rec);
        db->WaitOptimize();
        db->SetProgressObserver({});
        const kerno::TOptimProgress last = db->Progress();
        EXPECT_EQ(last.Error, "");
        n.Add("evaluations", last.Iteration);
        n.Add("best goodness of fit", last.BestGof);
        const kerno::TKernoModel* best = db->OptimizedModel();
        for (int j = 0; j < best->ConditionalVars.Count(); ++j)
            n.Add("optimised weight " + std::to_string(j), best->ConditionalVars[j]->FWeight);
        n.Add("optimised log likelihood", best->FLogLikelihood);
        AddResponses(n, *best, "optimised");
        return n;
    }
};

TEST_F(ThreadCountTest, EveryNumberIsTheSameWithOneTwoAndSevenThreads) {
    const TNumbers one = Run(1);
    ASSERT_GT(one.Bits.size(), 1000u);
    for (int threads : {2, 7}) {
        SCOPED_TRACE(threads);
        ExpectSameBits(one, Run(threads), std::to_string(threads) + " threads");
    }
}

}  // namespace

namespace {

// Steps drawn ahead of a stop are taken back: what is drawn next does not
// depend on the number of threads either.
TEST_F(ThreadCountTest, AStoppedSweepLeavesTheGeneratorAsOneThreadDoes) {
    std::vector<double> next;
    for (int threads : {1, 2, 7}) {
        kerno::SetThreadCount(threads);
        kerno::SetRandomSeed(5);
        Build();
        EXPECT_THROW(GradientSweep(*db, DefaultGradientSteps(), true, [](int done, int) { return done < 3; }),
                     EGradientStopped);
        next.push_back(kerno::RandomUniform());
    }
    EXPECT_EQ(next[1], next[0]);
    EXPECT_EQ(next[2], next[0]);
}

}  // namespace

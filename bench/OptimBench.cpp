// An optimisation of the weights of a 4-variable model on a generated case
// base of 1000 cases, 2000 evaluations on the worker thread, beside one
// leave-one-out cross-validation of the same model: every evaluation is one,
// so the cross-validation time bounds the evaluations per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "expr/ParseExpr.h"
#include "optim/KerOptimBase.h"

namespace {

constexpr int NCases = 1000;
constexpr int NEvaluations = 2000;

class TBenchDatabase : public kerno::TKernoOptimBase {
public:
    // The parser factory is installed as the database is constructed, before any model uses it.
    TBenchDatabase() {
        SetParserFactory([] { return kerno::NewExpressionParser(); });
    }
    void CreateTables() override {
        auto* cases = AddTable(std::make_unique<kerno::TKernoTable>("Cases"));
        cases->AddUniqueField("Case", "", "Integer");
        Records()->AddUniqueField("Case", "", "Integer", cases);
        // Besides the key, each case holds the variables a, b, c, d and y as Float fields.
        for (const char* name : {"a", "b", "c", "d", "y"}) Records()->AddAdditionalField(name, "", "Float");
    }
};

// y depends on a, b and c; d is noise.
std::unique_ptr<TBenchDatabase> MakeBase() {
    // The fixed seed makes every call build the same case base.
    kerno::SetRandomSeed(2024);
    auto db = kerno::MakeDatabase<TBenchDatabase>();
    for (int i = 1; i <= NCases; ++i) {
        double v[4];
        for (double& x : v) x = kerno::RandomUniform();
        // For example, a=0.5, b=0.2, c=0.1 gives y = 1.5 + 0.2 − 0.2 = 1.5, plus noise in [0,
        // 0.2).
        const double y = 3 * v[0] + v[1] - 2 * v[2] + 0.2 * kerno::RandomUniform();
        const std::string id = std::to_string(i);
        const char* names[] = {"a", "b", "c", "d"};
        // Each variable goes in as its own row of case ID, variable name and value, formatted with
        // 10 digits.
        for (int j = 0; j < 4; ++j) {
            const std::string row[] = {id, names[j], kerno::FormatGeneral(10, v[j])};
            db->Records()->AddFullRecord(row);
        }
        const std::string row[] = {id, "y", kerno::FormatGeneral(10, y)};
        db->Records()->AddFullRecord(row);
    }
    db->SetDataChanged(true);
    kerno::TKernoModel& m = *db->Model();
    for (const char* name : {"a", "b", "c", "d"}) {
        auto cv = std::make_unique<kerno::TConditionalVar>(db->GetVariable(name));
        // The value 0.5 lies in the middle of the range that RandomUniform fills.
        cv->FValue->SetAsString("0.5");
        m.AddConditionalVar(std::move(cv));
    }
    m.AddResponseVar(std::make_unique<kerno::TResponseVar>(db->GetVariable("y")));
    return db;
}

// Every weight but the first, as the optimisation dialog proposes.
kerno::TOptimizeRec Weights() {
    kerno::TOptimizeRec rec;
    // Bits 1 to 3 are set and bit 0 is left clear, so the weight of a is not optimised.
    for (int i = 1; i < 4; ++i) rec.OptWeights.set(static_cast<size_t>(i));
    return rec;
}

void BM_CrossValidation(benchmark::State& state) {
    auto db = MakeBase();
    kerno::TOptimization run = kerno::PrepareOptimize(*db->Model(), Weights(), "");
    kerno::TKernoModel& copy = *run.Model;
    for (auto _ : state) {
        // The prepared copy is made the database's model again before each leave-one-out run.
        db->UseModel(copy);
        copy.LeaveOneOut();
        benchmark::DoNotOptimize(copy.FMeanAdjR2);
    }
    // With a count of 1 per iteration as a rate, this counter is the number of cross-validations
    // per second.
    state.counters["evaluations/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CrossValidation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Optimize2000(benchmark::State& state) {
    auto db = MakeBase();
    db->SetOptimLogFileName("");
    db->AdvancedOptions().ConvCrit = 0;  // run the whole budget
    kerno::TKernoOptimBase* self = db.get();
    // Because ConvCrit is 0, this observer is the only thing that stops the run. It uses a raw
    // pointer, which is valid because db lives until the benchmark ends.
    db->SetProgressObserver([self](const kerno::TOptimProgress& p) {
        if (p.Active && p.Iteration >= NEvaluations) self->TerminateOptimize();
    });
    int evaluations = 0;
    double best = 0;
    for (auto _ : state) {
        // Reseeding gives every iteration the same random search.
        kerno::SetRandomSeed(7);
        db->OptimizeInThread(Weights());
        // Progress is read only after the worker thread has finished.
        db->WaitOptimize();
        evaluations = db->Progress().Iteration;
        best = db->Progress().BestGof;
    }
    state.counters["evaluations"] = evaluations;
    state.counters["best gof"] = best;
    state.counters["evaluations/s"] =
        benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsIterationInvariantRate);
}
// The work runs on a worker thread, so the wall time is reported instead of this thread's CPU
// time.
BENCHMARK(BM_Optimize2000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

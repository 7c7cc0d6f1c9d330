// Leave-one-out cross-validation of an inverse-distance model (four
// conditional variables, 24 binary responses, 50 nearest cases) on a case
// base from bench/gen_cbr.py. Prints the median CPU and wall times of the
// repeated runs and writes the predictions for the comparison in
// bench/cbr.sh. Threads: how many the cross-validation may use (default 1).
//   bench_cbr <data file> <predictions out> <repetitions> [threads]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cbr/KerModelBase.h"
#include "core/KerFile.h"
#include "core/KerParallel.h"
#include "core/KerTable.h"

namespace {

// Each record in the data file belongs to a case with an Integer key: a single "Cases" table holds
// the keys, and the Records table's "Case" field refers to it.
class TBenchBase : public kerno::TKernoModelBase {
public:
    void CreateTables() override {
        auto cases = std::make_unique<kerno::TKernoTable>("Cases");
        cases->AddUniqueField("Case", "", "Integer");
        kerno::TKernoTable* t = AddTable(std::move(cases));
        Records()->AddUniqueField("Case", "", "Integer", t);
    }
};

// Measures CPU time for the whole process, so with several threads the time from every thread is
// added together. The wall time is timed separately.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The steady clock's epoch has no fixed meaning, so only differences between two readings count.
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns the upper middle value for an even count: {3,1,4,2} sorts to {1,2,3,4}, and index 2
// gives 3. main forces at least one repetition, so v is never empty here.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int Run(const std::string& data, const std::string& out, int repetitions, int threads) {
    kerno::SetThreadCount(threads);
    auto db = kerno::MakeDatabase<TBenchBase>();
    db->ReadData(data, 1);
    kerno::TKernoModel& m = *db->Model();
    // The data file must hold variables named x1 to x4 and r1 to r24. Each conditional variable
    // gets the value "1".
    for (int j = 1; j <= 4; ++j) {
        auto cv = std::make_unique<kerno::TConditionalVar>(db->GetVariable("x" + std::to_string(j)));
        cv->FValue->SetAsString("1");
        m.AddConditionalVar(std::move(cv));
    }
    for (int k = 1; k <= 24; ++k)
        m.AddResponseVar(std::make_unique<kerno::TResponseVar>(db->GetVariable("r" + std::to_string(k))));
    m.StandMethod = kerno::Normalize;
    m.DissimilMethod = kerno::EuclideanDistance;
    m.PredictionMethod = kerno::InverseDistance;
    m.NNearestPoints = 50;
    m.DistPower = -2;
    m.MinDistance = kerno::MissingFloat();
    m.MaxDistance = kerno::MissingFloat();

    std::vector<double> times, walls;
    for (int r = 0; r < repetitions; ++r) {
        // Each run starts from a fresh selection, as after a change of settings.
        m.SetChangedselection(true);
        const double t0 = CpuSeconds(), w0 = WallSeconds();
        m.CrossValidation();
        times.push_back(CpuSeconds() - t0);
        walls.push_back(WallSeconds() - w0);
    }
    // Only CrossValidation is timed, so building the CSV text and saving it add nothing to the
    // times.
    const double median = Median(times);
    std::string text = "ID";
    for (int k = 1; k <= 24; ++k) text += ",r" + std::to_string(k);
    text += "\n";
    // The row count and the IDs come from the first response variable. Each response's FPredObs is
    // read at the same index i.
    const size_t n = m.ResponseVars[0]->FPredObs.size();
    char buf[32];
    for (size_t i = 0; i < n; ++i) {
        text += std::to_string(m.ResponseVars[0]->FPredObs[i].ID);
        for (auto* rv : m.ResponseVars) {
            // %.17g gives enough digits to read back the same double, so bench/cbr.sh can compare
            // predictions exactly.
            std::snprintf(buf, sizeof buf, ",%.17g", rv->FPredObs[i].Prediction);
            text += buf;
        }
        text += "\n";
    }
    kerno::SaveTextSafely(out, text);
    // The thread count is read back through ThreadCount() instead of echoing the requested value.
    std::printf("{\"cases\": %zu, \"threads\": %d, \"median_cpu_s\": %.6f, \"median_wall_s\": %.6f, \"runs\": [", n,
                kerno::ThreadCount(), median, Median(walls));
    for (size_t i = 0; i < times.size(); ++i) std::printf("%s%.6f", i ? ", " : "", times[i]);
    std::printf("]}\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_cbr <data file> <predictions out> <repetitions> [threads]\n");
        return 2;
    }
    try {
        // atoi returns 0 for non-numeric text, and std::max then raises it to 1: "abc" as
        // repetitions runs once.
        return Run(argv[1], argv[2], std::max(1, std::atoi(argv[3])), argc > 4 ? std::max(1, std::atoi(argv[4])) : 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cbr: %s\n", e.what());
        return 1;
    }
}

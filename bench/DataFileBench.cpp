// Reading and writing a large data file. The file comes from
// bench/gen_datafile.py (see bench/datafile.sh, which also times a CSV reader
// on the same cases); its path is given in AQUARIX_BENCH_DAT.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/KerBase.h"

namespace {

class TBenchDatabase : public kerno::TKerno {
public:
    void CreateTables() override {
        auto* substances = AddTable(std::make_unique<kerno::TKernoTable>("Substances"));
        substances->AddUniqueField("CAS", "CAS number", "String");
        auto* experiments = AddTable(std::make_unique<kerno::TKernoTable>("Experiments"));
        experiments->AddUniqueField("Numrec", "Experiment number", "Integer");
        Records()->AddUniqueField("ID1", "Substance", "Integer", substances);
        Records()->AddUniqueField("ID2", "Experiment", "Integer", experiments);
    }
};

std::string DataPath() {
    const char* p = std::getenv("AQUARIX_BENCH_DAT");
    return p ? p : "bench.dat";
}

void BM_ReadDataFile(benchmark::State& state) {
    const std::string path = DataPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no data file " + path + "; run bench/datafile.sh").c_str());
        return;
    }
    std::int64_t records = 0;
    for (auto _ : state) {
        auto db = kerno::MakeDatabase<TBenchDatabase>();
        db->ReadData(path, 1);
        records = db->Records()->UniqueRecords().Count();
        benchmark::DoNotOptimize(records);
        state.PauseTiming();  // freeing the data is not part of reading
        db.reset();
        state.ResumeTiming();
    }
    state.counters["cases"] = static_cast<double>(records);
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteDataFile(benchmark::State& state) {
    const std::string path = DataPath();
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no data file " + path + "; run bench/datafile.sh").c_str());
        return;
    }
    auto db = kerno::MakeDatabase<TBenchDatabase>();
    db->ReadData(path, 1);
    const std::string out = path + ".out.dat";
    for (auto _ : state) db->SaveData(out, true);
    std::filesystem::remove(out);
}
BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

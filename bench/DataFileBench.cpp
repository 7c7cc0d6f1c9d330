// Reading and writing a large data file, in the case base's layout and in the
// generic one. The files come from bench/gen_datafile.py (see
// bench/datafile.sh, which also times a CSV reader on the same cases); their
// paths are given in AQUARIX_BENCH_DAT and AQUARIX_BENCH_GENERIC_DAT.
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

// A data set as the command line reads one: a String key per case.
class TGenericDatabase : public kerno::TKerno {
public:
    void CreateTables() override {
        auto* cases = AddTable(std::make_unique<kerno::TKernoTable>("Cases"));
        cases->AddUniqueField("Case", "Case", "String");
        Records()->AddUniqueField("Case", "Case", "String", cases);
    }
};

std::string DataPath() {
    const char* p = std::getenv("AQUARIX_BENCH_DAT");
    return p ? p : "bench.dat";
}

std::string GenericPath() {
    const char* p = std::getenv("AQUARIX_BENCH_GENERIC_DAT");
    return p ? p : "bench-generic.dat";
}

template <class Database>
void ReadDataFile(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no data file " + path + "; run bench/datafile.sh").c_str());
        return;
    }
    std::int64_t records = 0;
    for (auto _ : state) {
        auto db = kerno::MakeDatabase<Database>();
        db->ReadData(path, 1);
        records = db->Records()->UniqueRecords().Count();
        benchmark::DoNotOptimize(records);
        state.PauseTiming();  // freeing the data is not part of reading
        db.reset();
        state.ResumeTiming();
    }
    state.counters["cases"] = static_cast<double>(records);
}

template <class Database>
void WriteDataFile(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no data file " + path + "; run bench/datafile.sh").c_str());
        return;
    }
    auto db = kerno::MakeDatabase<Database>();
    db->ReadData(path, 1);
    const std::string out = path + ".out.dat";
    for (auto _ : state) db->SaveData(out, true);
    std::filesystem::remove(out);
}

void BM_ReadDataFile(benchmark::State& state) { ReadDataFile<TBenchDatabase>(state, DataPath()); }
void BM_WriteDataFile(benchmark::State& state) { WriteDataFile<TBenchDatabase>(state, DataPath()); }
void BM_ReadGenericFile(benchmark::State& state) { ReadDataFile<TGenericDatabase>(state, GenericPath()); }
void BM_WriteGenericFile(benchmark::State& state) { WriteDataFile<TGenericDatabase>(state, GenericPath()); }
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadGenericFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteGenericFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

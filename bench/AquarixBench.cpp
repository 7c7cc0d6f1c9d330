// The bundled case base: loading it (the calculated toxic units and effect
// classes included) and one prediction a user waits for, with 500 bootstrap
// repetitions.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cbr/KerModel.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquGradient.h"
#include "domain/AquModel.h"

namespace {

const std::string kCaseBase = AQUARIX_CASEBASE;

std::unique_ptr<aquarix::TAquarix> Load() {
    auto db = kerno::MakeDatabase<aquarix::TAquarix>();
    db->ReadData(kCaseBase, 1);
    db->FindVars();
    return db;
}

void BM_LoadCaseBase(benchmark::State& state) {
    for (auto _ : state) {
        auto db = Load();
        benchmark::DoNotOptimize(db->Records()->UniqueRecords().Count());
    }
}
BENCHMARK(BM_LoadCaseBase)->Unit(benchmark::kMillisecond);

// An insecticide at 1 toxic unit with the dialog's usual choices: weighed by
// toxic units and mode of action, among the cases within a factor 10.
aquarix::TSubstanceChoice UsualChoice(aquarix::TAquarix& db) {
    aquarix::TSubstanceChoice c;
    for (const auto* record : db.CaseVars1()->UniqueRecIDs()) {
        std::string type;
        if (db.CaseVars1()->GetAsString(record->ID(), db.varTypeSub, type, false) &&
            type == "Insecticide") {
            c.SubstanceID = record->ID();
            break;
        }
    }
    c.ToxicUnits = 1;
    c.ConcentrationText = "1";
    c.Weight[aquarix::wh_Toxic_unit] = true;
    c.Weight[aquarix::wh_Mode_of_action] = true;
    c.Select[aquarix::sel_Nearby_toxic_unit] = true;
    return c;
}

void BM_PredictWithBootstrap(benchmark::State& state) {
    auto db = Load();
    aquarix::BuildModel(*db, UsualChoice(*db));
    db->AdvancedOptions().NBootstrap = 500;
    for (auto _ : state) {
        db->Model()->SetChangedselection(true);
        db->Model()->WapWithBootstrap();
        benchmark::DoNotOptimize(db->Model()->ResponseVars[0]->FMaxCL);
    }
}
BENCHMARK(BM_PredictWithBootstrap)->Unit(benchmark::kMillisecond);

// What the gradient window computes when it opens: the default 10 steps, each
// with 500 bootstrap repetitions, and the plain prediction afterwards.
void BM_GradientSweep(benchmark::State& state) {
    auto db = Load();
    aquarix::BuildModel(*db, UsualChoice(*db));
    db->AdvancedOptions().NBootstrap = 500;
    db->Model()->Wap();
    const auto steps = aquarix::DefaultGradientSteps();
    for (auto _ : state) {
        auto sweep = aquarix::GradientSweep(*db, steps, true);
        benchmark::DoNotOptimize(sweep.back().Groups[0].Pred95[0]);
    }
}
BENCHMARK(BM_GradientSweep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

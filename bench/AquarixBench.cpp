// The bundled case base: loading it (the calculated toxic units and effect
// classes included) and one prediction a user waits for, with 500 bootstrap
// repetitions; and the toxic units of a year's hourly concentration profile.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cbr/KerModel.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquExposure.h"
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
        if (db.CaseVars1()->GetAsString(record->ID(), db.VarTypeSub(), type, false) &&
            type == "Insecticide") {
            c.SubstanceID = record->ID();
            break;
        }
    }
    c.ToxicUnits = 1;
    c.ConcentrationText.push_back('1');  // GCC 12 misreads the assignment of a literal here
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

// A year of hourly concentrations as a fate model gives them for a ditch:
// six spray events that dissipate over days, on a drainage background.
aquarix::TExposureScheme HourlyYear() {
    aquarix::TExposureScheme scheme;
    scheme.Kind = aquarix::TExposureKind::Profile;
    const double sprays[] = {95, 110, 130, 160, 200, 240};
    for (int h = 0; h < 8760; ++h) {
        const double day = h / 24.0;
        double c = 0.02 + 0.01 * std::sin(day / 58);
        for (double s : sprays)
            if (day >= s) c += 3.0 * std::exp(-std::log(2.0) / 4 * (day - s));
        scheme.Profile.Days.push_back(day);
        scheme.Profile.Conc.push_back(c);
    }
    return scheme;
}

void BM_ProfileToxicUnits(benchmark::State& state) {
    const aquarix::TExposureScheme scheme = HourlyYear();
    for (auto _ : state) {
        const aquarix::TToxicUnits tu = aquarix::ComputeToxicUnits(scheme, 0.5, 5);
        benchmark::DoNotOptimize(tu.TWA21);
    }
}
BENCHMARK(BM_ProfileToxicUnits)->Unit(benchmark::kMillisecond);

// The same from its file, as the command line and the substance window read it.
void BM_ProfileFileToxicUnits(benchmark::State& state) {
    const aquarix::TExposureScheme year = HourlyYear();
    const std::string path = (std::filesystem::temp_directory_path() / "aquarix_bench_profile.txt").string();
    {
        std::ofstream out(path);
        out << "hour\tug/l\n";
        char line[64];
        for (std::size_t i = 0; i < year.Profile.Days.size(); ++i) {
            std::snprintf(line, sizeof line, "%d\t%.6g\n", static_cast<int>(i), year.Profile.Conc[i]);
            out << line;
        }
    }
    for (auto _ : state) {
        aquarix::TExposureScheme scheme;
        scheme.Kind = aquarix::TExposureKind::Profile;
        scheme.Profile = aquarix::ReadProfileFile({path, true, false});
        const aquarix::TToxicUnits tu = aquarix::ComputeToxicUnits(scheme, 0.5, 5);
        benchmark::DoNotOptimize(tu.TWA21);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ProfileFileToxicUnits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

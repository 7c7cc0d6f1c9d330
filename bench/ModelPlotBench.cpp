// The relation surface a user waits for on the bundled case base: a model
// for an insecticide, then the 3-D relation plot of the insects' effect
// class against the toxic units and the substance's half-life, 21 x 21
// predictions on a copy of the model, from the command to the painted
// picture; and the surface's predictions alone. Run with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>

#include "cbr/KerModel.h"
#include "cbr/KerRelation.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "plot/KerPlot.h"
#include "plot/QtCanvas.h"

namespace {

struct TFixture {
    std::unique_ptr<aquarix::TAquarix> db = kerno::MakeDatabase<aquarix::TAquarix>();
    kerno::TVariable *x = nullptr, *y = nullptr, *z = nullptr;
    TFixture() {
        db->ReadData(AQUARIX_CASEBASE, 1);
        db->FindVars();
        aquarix::TSubstanceChoice c;
        for (const auto* record : db->CaseVars1()->UniqueRecIDs()) {
            std::string type;
            if (db->CaseVars1()->GetAsString(record->ID(), db->VarTypeSub(), type, false) && type == "Insecticide") {
                c.SubstanceID = record->ID();
                break;
            }
        }
        c.ToxicUnits = 1;
        c.ConcentrationText = std::to_string(1);
        c.Weight[aquarix::wh_Toxic_unit] = true;
        c.Weight[aquarix::wh_Mode_of_action] = true;
        aquarix::BuildModel(*db, c);
        x = db->GetVariable("Peak ToxUnit");
        y = db->GetVariable("DT50");
        z = db->GetVariable("(Is) Insects");
    }
};

TFixture& Fixture() {
    static TFixture f;
    return f;
}

void BM_RelationSurfacePredictions(benchmark::State& state) {
    TFixture& f = Fixture();
    if (!f.x || !f.y || !f.z) return state.SkipWithError("the case base lacks a variable");
    kerno::TKernoTable& table = *f.db->Records();
    const auto xr = kerno::RelationRange(table, nullptr, f.x, f.y, f.z);
    const auto yr = kerno::RelationRange(table, nullptr, f.y, f.x, f.z);
    for (auto _ : state) {
        auto grid = kerno::ComputeWapGrid(*f.db->Model(), {f.x, f.y, f.z, ""}, xr, yr);
        benchmark::DoNotOptimize(grid.Points.data());
    }
    state.SetItemsProcessed(state.iterations() * 441);
}
BENCHMARK(BM_RelationSurfacePredictions)->Unit(benchmark::kMillisecond);

void BM_RelationSurfacePlotPainted(benchmark::State& state) {
    TFixture& f = Fixture();
    if (!f.x || !f.y || !f.z) return state.SkipWithError("the case base lacks a variable");
    QImage image(800, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        auto plot = kerno::MakeRelationPlot(*f.db, f.x, f.y, f.z, "", true);
        plot->SetClientRect({0, 0, 800, 600});
        image.fill(Qt::white);
        QPainter painter(&image);
        kerno::TQtCanvas canvas(painter);
        plot->Paint(&canvas);
    }
}
BENCHMARK(BM_RelationSurfacePlotPainted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

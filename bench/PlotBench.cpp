// Painting speed of the plot engine on an offscreen image of 1200 x 800: a
// 100 000-point series (line and markers), a 21 x 21 surface with 1 000
// scattered points, and one step of the rotation tool on that surface; and,
// as the yardstick, QCustomPlot painting the same 100 000 points on the same
// image. Run with QT_QPA_PLATFORM=offscreen (bench/plot.sh does).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <qcustomplot.h>

#include "../tests/plot/DemoPlots.h"
#include "plot/QtCanvas.h"

using namespace kerno;

namespace {

constexpr int Width = 1200, Height = 800, Points = 100000;

// The series of demo::BigPlot, for the peer.
QVector<double> Xs() {
    QVector<double> v(Points);
    for (int r = 0; r < Points; ++r) v[r] = r * 0.01f;
    return v;
}
QVector<double> Ys() {
    QVector<double> v(Points);
    for (int r = 0; r < Points; ++r)
        v[r] = static_cast<float>(std::sin(r * 12.0 / Points) * 50 + std::sin(r * 0.37) * 5);
    return v;
}

// A plot painted once to settle its ranges; each iteration is a plain paint.
struct TPainted {
    std::unique_ptr<TPlot> plot;
    QImage image{Width, Height, QImage::Format_RGB32};
    explicit TPainted(std::unique_ptr<TPlot> p) : plot(std::move(p)) {
        plot->SetClientRect({0, 0, Width, Height});
        Paint();
    }
    void Paint() {
        image.fill(Qt::white);
        QPainter painter(&image);
        TQtCanvas canvas(painter);
        plot->Paint(&canvas);
    }
};

void BM_OursLineAndMarkers(benchmark::State& state) {
    TPainted p(demo::BigPlot(Points));
    for (auto _ : state) p.Paint();
    state.SetItemsProcessed(state.iterations() * Points);
}

void BM_PeerLineAndMarkers(benchmark::State& state) {
    QCustomPlot plot;
    plot.resize(Width, Height);
    QCPGraph* graph = plot.addGraph();
    graph->setData(Xs(), Ys(), true);
    graph->setPen(QPen(Qt::blue, 1));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::blue, Qt::red, 4));
    plot.xAxis->setLabel("Time (h)");
    plot.yAxis->setLabel("Signal");
    plot.rescaleAxes();
    QImage image(Width, Height, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, Width, Height);
    }
    state.SetItemsProcessed(state.iterations() * Points);
}

void BM_OursSurface(benchmark::State& state) {
    TPainted p(demo::SurfacePlot(1000));
    for (auto _ : state) p.Paint();
}

void BM_OursRotationStep(benchmark::State& state) {
    TPainted p(demo::SurfacePlot(1000));
    int step = 0;
    for (auto _ : state) {
        // What the tool does for one mouse move: turn, lay out, paint.
        ++step;
        p.plot->RotateBy(step % 2 ? 3 : -2, step % 3 ? 1 : -1);
        p.Paint();
    }
}

}  // namespace

BENCHMARK(BM_OursLineAndMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerLineAndMarkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursSurface)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OursRotationStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

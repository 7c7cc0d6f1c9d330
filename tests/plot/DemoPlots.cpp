/*
 * Builds demonstration plots from computed data. TFuncValSeries takes each value from a function
 * of row and index, and TGridSeries draws a function of x and y as a mesh of lines over the unit
 * square. LinePlot pairs noisy measurements with the exponential curve they scatter around.
 * SurfacePlot sets noisy scattered cases against a 21 by 21 grid of a sigmoid-times-cosine
 * surface, and BigPlot gives one long series for many points. Random values come from fixed-seed
 * generators and are drawn once into shared vectors, so every paint reads the same numbers.
 */
#include "DemoPlots.h"

#include <cmath>
#include <random>

#include "core/KerTypes.h"

using namespace kerno;

namespace demo {

bool TFuncValSeries::NoTransform(float& Value, int aRow, std::uint16_t Index) {
    Value = f_(aRow, Index);
    // The result is true only when the function gave a non-missing value.
    return !IsMissingSingle(Value);
}

TGridSeries::TGridSeries(TPlot* plot, int n, std::function<float(float, float)> f, int number)
    : TSeries(plot, nullptr, nullptr, nullptr, number, stPresentation), n_(n) {
    // Rows 0..n−1 are lines of fixed x, and rows n..2n−1 are lines of fixed y; the fixed
    // coordinate is (row mod n)/(n−1), and the index gives the other. With n = 21, row 25 is the
    // line y = 0.2, and index 10 puts x at 0.5. n must be at least 2 for the division.
    const auto at = [n](int row, int index, bool wantX) {
        if (row >= 2 * n) return MissingSingle();
        const float fixed = static_cast<float>(row % n) / (n - 1), along = static_cast<float>(index) / (n - 1);
        const bool fixedIsX = row < n;
        return wantX == fixedIsX ? fixed : along;
    };
    TScale* z = plot->FindScale(ZAxis);
    SetValSeries(std::make_unique<TFuncValSeries>(plot, plot->XScale(), XAxis,
                                                  [at](int r, int i) { return at(r, i, true); }),
                 std::make_unique<TFuncValSeries>(plot, plot->YScale(), YAxis,
                                                  [at](int r, int i) { return at(r, i, false); }),
                 std::make_unique<TFuncValSeries>(plot, z, ZAxis, [at, f](int r, int i) {
                     // Z is missing wherever x is, so rows from 2n on give no value on any axis.
                     const float x = at(r, i, true), y = at(r, i, false);
                     return IsMissingSingle(x) ? MissingSingle() : f(x, y);
                 }));
    ThePen->Pen.SetAttributes(0, 1, 9);  // thin navy lines
}

int TGridSeries::PaintPoint(TCanvas* PaintDC, int aRow) {
    // Every grid line is a line of its own.
    Lastpnt = MissingPoint;
    return TSeries::PaintPoint(PaintDC, aRow);
}

std::unique_ptr<TPlot> LinePlot(int points) {
    auto plot = std::make_unique<TPlot>();
    TScale* x = plot->AddScale(std::make_unique<TNumScale>("Time (d)", plot.get(), XAxis));
    TScale* y = plot->AddScale(std::make_unique<TNumScale>("Concentration (µg/l)", plot.get(), YAxis));
    // Rows spread evenly over 28 days, so with 29 points row r is day r; points must exceed 1.
    const auto day = [points](int r) { return 28.0f * r / (points - 1); };
    // The curve starts at 45 and falls towards 3. The decaying part halves every 9·ln 2 ≈ 6.2
    // days, the value quoted in the model title.
    const auto curve = [](float t) { return 42 * std::exp(-t / 9) + 3; };
    // The noise is drawn once per row with seed 7 and kept in a shared vector captured by the
    // measured series, so repaints show the same scatter.
    auto noise = std::make_shared<std::vector<float>>();
    std::mt19937 gen(7);
    std::normal_distribution<float> n(0, 2.5f);
    for (int r = 0; r < points; ++r) noise->push_back(n(gen));
    auto measured = std::make_unique<TSeries>(
        plot.get(), std::make_unique<TFuncValSeries>(plot.get(), x, XAxis, [day](int r, int) { return day(r); }),
        std::make_unique<TFuncValSeries>(plot.get(), y, YAxis,
                                         [=](int r, int) { return curve(day(r)) + (*noise)[r]; }),
        nullptr, 0, stNoLines);
    measured->SetTitle("Measured");
    auto model = std::make_unique<TSeries>(
        plot.get(), std::make_unique<TFuncValSeries>(plot.get(), x, XAxis, [day](int r, int) { return day(r); }),
        std::make_unique<TFuncValSeries>(plot.get(), y, YAxis, [=](int r, int) { return curve(day(r)); }), nullptr,
        1, stPresentation);
    model->SetTitle("First-order decay, DT<SUB>50</SUB> = 6.2 d");
    plot->NewSeries(std::move(measured));
    plot->NewSeries(std::move(model));
    plot->TheRow = points - 1;
    plot->SetMainHeader("Dissipation in the water phase");
    return plot;
}

std::unique_ptr<TPlot> SurfacePlot(int scattered) {
    auto plot = std::make_unique<TPlot>();
    plot->AddScale(std::make_unique<TNumScale>("log TU", plot.get(), XAxis));
    plot->AddScale(std::make_unique<TNumScale>("Recovery (weeks)", plot.get(), YAxis));
    plot->AddScale(std::make_unique<TNumScale>("Effect class", plot.get(), ZAxis));
    const auto f = [](float x, float y) {
        // At x = 0.5 the sigmoid factor is 2, so z = 1 + 2·(0.6 + 0.4·cos 3y), which is 3 at y =
        // 0.
        return static_cast<float>(1 + 4 / (1 + std::exp(-8 * (x - 0.5))) * (0.6 + 0.4 * std::cos(3 * y)));
    };
    auto grid = std::make_unique<TGridSeries>(plot.get(), 21, f, 1);
    grid->SetTitle("Prediction");
    auto pts = std::make_shared<std::vector<float>>();
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(0, 1);
    std::normal_distribution<float> n(0, 0.3f);
    for (int i = 0; i < scattered; ++i) {
        const float x = u(gen), y = u(gen);
        // Each case appends x, y and a noisy z, so column c of case r sits at 3r + c, and rows
        // from scattered on are missing.
        pts->insert(pts->end(), {x, y, f(x, y) + n(gen)});
    }
    const auto col = [pts, scattered](int c) {
        return [pts, scattered, c](int r, int) { return r < scattered ? (*pts)[3 * r + c] : MissingSingle(); };
    };
    auto cases = std::make_unique<TSeries>(
        plot.get(), std::make_unique<TFuncValSeries>(plot.get(), plot->XScale(), XAxis, col(0)),
        std::make_unique<TFuncValSeries>(plot.get(), plot->YScale(), YAxis, col(1)),
        std::make_unique<TFuncValSeries>(plot.get(), plot->ZScale(), ZAxis, col(2)), 0, stNoLines);
    cases->ThePen->MarkerSize = 4;
    cases->SetTitle("Cases");
    plot->NewSeries(std::move(cases));
    plot->NewSeries(std::move(grid));
    // The grid has 2·21 = 42 rows, so TheRow covers whichever of the cases or the grid lines is
    // longer.
    plot->TheRow = std::max(scattered, 42) - 1;
    plot->SetRotation(MissingSingle(), 0);
    return plot;
}

std::unique_ptr<TPlot> BigPlot(int points) {
    auto plot = std::make_unique<TPlot>();
    TScale* x = plot->AddScale(std::make_unique<TNumScale>("Time (h)", plot.get(), XAxis));
    TScale* y = plot->AddScale(std::make_unique<TNumScale>("Signal", plot.get(), YAxis));
    auto s = std::make_unique<TSeries>(
        plot.get(), std::make_unique<TFuncValSeries>(plot.get(), x, XAxis, [](int r, int) { return r * 0.01f; }),
        std::make_unique<TFuncValSeries>(plot.get(), y, YAxis,
                                         [points](int r, int) {
                                             // A slow sine of amplitude 50 spans 12 radians, about
                                             // 1.9 periods, over all rows. A faster sine of
                                             // amplitude 5 is added, and x advances 0.01 per row.
                                             return static_cast<float>(std::sin(r * 12.0 / points) * 50 +
                                                                       std::sin(r * 0.37) * 5);
                                         }),
        nullptr, 0, stPresentation);
    s->ThePen->Pen.SetAttributes(0, 1, 1);
    s->ThePen->Marker = 2;
    s->ThePen->MarkerSize = 4;
    plot->NewSeries(std::move(s));
    plot->TheRow = points - 1;
    return plot;
}

}  // namespace demo

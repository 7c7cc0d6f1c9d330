// Plots for tests, screenshots and the benchmark: a noisy scatter with a
// smooth line through it, and a surface over a 21 x 21 grid with scattered
// measurements around it.
#pragma once
#include <functional>
#include <memory>

#include "plot/Plotform.h"

namespace demo {

// Values computed from the row and the point's index within the row.
class TFuncValSeries : public kerno::TValSeries {
public:
    using TFunc = std::function<float(int row, int index)>;
    TFuncValSeries(kerno::TPlot* plot, kerno::TScale* scale, kerno::TScaleStatus status, TFunc f)
        : TValSeries(plot, scale, status), f_(std::move(f)) {}
    bool NoTransform(float& Value, int aRow, std::uint16_t Index) override;

private:
    TFunc f_;
};

// A grid drawn as lines of fixed x (rows 0..n-1) and of fixed y (rows n..2n-1),
// each row n points; later rows hold no point.
class TGridSeries : public kerno::TSeries {
public:
    TGridSeries(kerno::TPlot* plot, int n, std::function<float(float, float)> f, int number);
    std::uint16_t NPoints(int aRow) const override { return aRow < 2 * n_ ? n_ : 1; }
    int PaintPoint(kerno::TCanvas* PaintDC, int aRow) override;

private:
    int n_;
};

// X and Y scales titled, with `points` noisy measurements of a decay curve
// (markers) and the curve itself (a line); rows = points.
std::unique_ptr<kerno::TPlot> LinePlot(int points = 60);
// The default 3-D view of a 21 x 21 surface with `scattered` measurements.
std::unique_ptr<kerno::TPlot> SurfacePlot(int scattered = 1000);
// One series of `points` points spread over a few periods of a wave.
std::unique_ptr<kerno::TPlot> BigPlot(int points);

}  // namespace demo

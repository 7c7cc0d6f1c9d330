/*
 * Turns histogram bins or category counts into bar-chart plots. Each factory makes the bars and an
 * x scale, then AddBars adds a "Cases" y scale, the bar series, the row count and the header.
 * TBarSeries keeps its bars for painting and also feeds their middles and heights to value series,
 * so the rest of the plot sees ordinary data points. TCategoryScale places category i at x = i
 * with its label and fixes the range to the number of labels.
 */
#include "plot/BarPlot.h"

#include <algorithm>

#include "core/KerTypes.h"

namespace kerno {

namespace {

std::vector<float> Middles(const std::vector<TBarSeries::TBar>& bars) {
    std::vector<float> v;
    // The middle of each bar stands for it in the data table; a bar from 2 to 4 gives 3.
    for (const auto& b : bars) v.push_back((b.Left + b.Right) / 2);
    return v;
}

std::vector<float> Heights(const std::vector<TBarSeries::TBar>& bars) {
    std::vector<float> v;
    for (const auto& b : bars) v.push_back(b.Height);
    return v;
}

// The plot owns x already; the bars join it with a count axis.
void AddBars(TPlot& plot, TScale* x, const std::string& header, std::vector<TBarSeries::TBar> bars) {
    // Each call adds a new y scale, so a plot built by AddBars twice would get two of them.
    TScale* y = plot.AddScale(std::make_unique<TNumScale>("Cases", &plot, YAxis));
    const int n = static_cast<int>(bars.size());
    auto series = std::make_unique<TBarSeries>(&plot, x, y, std::move(bars));
    series->SetTitle("Cases");
    plot.NewSeries(std::move(series));
    // TheRow is the last row index, so it is -1 when there are no bars.
    plot.TheRow = n - 1;
    plot.SetMainHeader(header);
}

}  // namespace

TBarSeries::TBarSeries(TPlot* aParent, TScale* x, TScale* y, std::vector<TBar> bars)
    : TSeries(aParent, nullptr, nullptr, nullptr, 0, stNoLines), bars_(std::move(bars)) {
    SetValSeries(std::make_unique<TDataValSeries>(aParent, x, XAxis, Middles(bars_)),
                 std::make_unique<TDataValSeries>(aParent, y, YAxis, Heights(bars_)), nullptr);
}

int TBarSeries::PaintPoint(TCanvas* PaintDC, int aRow) {
    // A row outside the bars draws nothing and reports no corners outside.
    if (aRow < 0 || aRow >= static_cast<int>(bars_.size())) return 0;
    const TBar& b = bars_[static_cast<size_t>(aRow)];
    TPoint lowLeft, highRight;
    int outside = 0;
    // The lower corner sits at height 0 and the upper one at the bar's height, and each corner
    // that fails to translate counts once.
    if (!TranslatePoint(lowLeft, b.Left, 0, 0)) ++outside;
    if (!TranslatePoint(highRight, b.Right, b.Height, 0)) ++outside;
    // When a corner has no pixel at all the bar is skipped, but the count is still returned.
    if (IsMissingPoint(lowLeft) || IsMissingPoint(highRight)) return outside;
    TBrushSpec brush;
    brush.Color = Fill;
    PaintDC->SetBrush(brush);
    PaintDC->SetPen(TPenSpec{});
    // min and max order the corners, so a bar still draws when the axis runs downwards or the
    // height is negative.
    PaintDC->Rectangle({std::min(lowLeft.X, highRight.X), std::min(lowLeft.Y, highRight.Y)},
                       {std::max(lowLeft.X, highRight.X) + 1, std::max(lowLeft.Y, highRight.Y) + 1});
    return outside;
}

TCategoryScale::TCategoryScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus,
                               std::vector<std::string> labels)
    : TNumScale(std::move(aTitle), aParent, aStatus), labels_(std::move(labels)) {
    Rescale();
}

void TCategoryScale::Rescale() {
    // With 3 labels the axis runs from -0.5 to 2.5. With no labels it still spans one slot, -0.5
    // to 0.5.
    SetMinimum(-0.5f);
    SetMaximum(static_cast<float>(std::max<size_t>(labels_.size(), 1)) - 0.5f);
    // There are n - 1 tic intervals with at least one, so 3 labels give 2. GetTicLocation drops
    // any tic beyond the labels.
    NTics = std::max(static_cast<int>(labels_.size()) - 1, 1);
    NSubTics = 0;
}

float TCategoryScale::GetTicLocation(int Tic) const {
    // Missing for a tic with no label, and for a reset scale.
    if (Tic < 0 || Tic >= static_cast<int>(labels_.size()) || IsReset()) return MissingSingle();
    return NoDataTranslate(static_cast<float>(Tic));
}

// A category axis has no sub-tics.
float TCategoryScale::GetSubTicLocation(int, int) const { return MissingSingle(); }

std::string TCategoryScale::GetTicText(int N) const {
    return N >= 0 && N < static_cast<int>(labels_.size()) ? labels_[static_cast<size_t>(N)] : std::string();
}

std::unique_ptr<TPlot> MakeHistogramPlot(const std::string& variable, const THistogram& h) {
    std::vector<TBarSeries::TBar> bars;
    // Bin i runs from Edges[i] to Edges[i + 1], so Edges must hold one more entry than Counts.
    for (size_t i = 0; i < h.Counts.size(); ++i)
        bars.push_back({static_cast<float>(h.Edges[i]), static_cast<float>(h.Edges[i + 1]),
                        static_cast<float>(h.Counts[i])});
    auto plot = std::make_unique<TPlot>();
    TScale* x = plot->AddScale(std::make_unique<TNumScale>(variable, plot.get(), XAxis));
    AddBars(*plot, x, "Histogram of " + variable, std::move(bars));
    return plot;
}

std::unique_ptr<TPlot> MakeCategoryPlot(const std::string& variable, const std::vector<TCategoryCount>& counts) {
    std::vector<TBarSeries::TBar> bars;
    std::vector<std::string> labels;
    for (size_t i = 0; i < counts.size(); ++i) {
        const auto at = static_cast<float>(i);
        // Each bar is 0.8 wide and centred on its category's index, so category 2 spans 1.6 to 2.4
        // and neighbours leave a 0.2 gap.
        bars.push_back({at - 0.4f, at + 0.4f, static_cast<float>(counts[i].Count)});
        labels.push_back(counts[i].Category);
    }
    auto plot = std::make_unique<TPlot>();
    TScale* x = plot->AddScale(std::make_unique<TCategoryScale>(variable, plot.get(), XAxis, std::move(labels)));
    AddBars(*plot, x, "Cases per category of " + variable, std::move(bars));
    return plot;
}

}  // namespace kerno

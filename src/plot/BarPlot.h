// Bar charts on the plot engine: the bins of a histogram and the counts of
// the categories of a variable, as the Statistics window shows them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/KerDescribe.h"
#include "plot/Plotform.h"

namespace kerno {

// One bar per row, from 0 up to its height between its left and right
// ends; the plot's data table gives each bar's middle and height.
class TBarSeries : public TSeries {
public:
    struct TBar {
        float Left, Right, Height;
    };
    TBarSeries(TPlot* aParent, TScale* x, TScale* y, std::vector<TBar> bars);
    const std::vector<TBar>& Bars() const { return bars_; }
    TColorRef Fill = RGBColor(112, 146, 190);
    // Draws bar aRow; the number of its corners outside the box.
    int PaintPoint(TCanvas* PaintDC, int aRow) override;

private:
    std::vector<TBar> bars_;
};

// An axis of categories: category i sits at i, labelled with its text, and
// the axis runs from -0.5 to n - 0.5 whatever the data.
class TCategoryScale : public TNumScale {
public:
    TCategoryScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus, std::vector<std::string> labels);
    float GetTicLocation(int Tic) const override;
    float GetSubTicLocation(int, int) const override;
    std::string GetTicText(int N) const override;
    std::string GetText(bool) const override { return Title; }
    void AutoRescale() override { Rescale(); }
    void Rescale() override;

private:
    std::vector<std::string> labels_;
};

// The histogram of a variable's numbers: bins on a number axis, counts up.
std::unique_ptr<TPlot> MakeHistogramPlot(const std::string& variable, const THistogram& h);
// The cases per category of a variable, one bar each.
std::unique_ptr<TPlot> MakeCategoryPlot(const std::string& variable, const std::vector<TCategoryCount>& counts);

}  // namespace kerno

// Bar charts on the plot engine: a histogram's bins stand side by side on a
// common base with heights in proportion to their counts; categories stand
// apart under their labels.
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <algorithm>

#include "RecCanvas.h"
#include "core/KerDescribe.h"
#include "plot/BarPlot.h"
#include "plot/QtCanvas.h"

using namespace kerno;

namespace {

// Records the rectangles drawn, in drawing order.
class TBarCanvas : public testing_gui::TRecCanvas {
public:
    std::vector<TRect> Boxes;
    // Only Rectangle is recorded here. Text still goes to the inherited Texts list, which the
    // tests also read.
    void Rectangle(TPoint a, TPoint b) override { Boxes.push_back({a.X, a.Y, b.X, b.Y}); }
};

// Paints until the plot has settled on its ranges; the bars of the last paint.
std::vector<TRect> Bars(TPlot& plot, TBarCanvas& canvas) {
    plot.SetClientRect({0, 0, 600, 400});
    for (int i = 0; i < 3; ++i) {
        // Both lists are cleared before each paint, so earlier passes leave nothing behind.
        canvas.Boxes.clear();
        canvas.Texts.clear();
        plot.Paint(&canvas);
    }
    return canvas.Boxes;
}

bool HasText(const TBarCanvas& canvas, const std::string& text) {
    return std::any_of(canvas.Texts.begin(), canvas.Texts.end(), [&](const auto& t) { return t.Text == text; });
}

}  // namespace

class BarPlotTest : public QObject {
    Q_OBJECT
private slots:
    void histogramBarsTouchOnACommonBase() {
        const THistogram h = Histogram({1, 2, 3, 4, 10, 7});
        auto plot = MakeHistogramPlot("conc", h);
        TBarCanvas canvas;
        const std::vector<TRect> bars = Bars(*plot, canvas);
        QCOMPARE(bars.size(), size_t(4));
        // The pixels per case are taken from bar 1. Each bar must match its count times that unit
        // within 3 pixels and touch its neighbour within 2.
        const int unit = bars[1].Height();  // one case
        QVERIFY(unit > 5);
        for (size_t i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars[i].Bottom, bars[0].Bottom);
            QVERIFY(std::abs(bars[i].Height() - h.Counts[i] * unit) <= 3);
            if (i > 0) QVERIFY(std::abs(bars[i].Left - bars[i - 1].Right) <= 2);
        }
        QVERIFY(HasText(canvas, "Histogram of conc"));
        // The data table gives each bin's middle and count.
        const std::string table = plot->SaveAscii();
        QVERIFY2(table.find("2.125") != std::string::npos && table.find("8.875") != std::string::npos, table.c_str());
    }

    void categoriesStandApartUnderTheirLabels() {
        // The counts are 1, 3, 0, 2. Stream, with zero cases, still draws a rectangle, since there
        // must be one per category, and the unit comes from ditch's single case.
        const std::vector<TCategoryCount> counts{{"ditch", 1}, {"pond", 3}, {"stream", 0}, {"lake", 2}};
        auto plot = MakeCategoryPlot("kind", counts);
        TBarCanvas canvas;
        const std::vector<TRect> bars = Bars(*plot, canvas);
        QCOMPARE(bars.size(), counts.size());
        const int unit = bars[0].Height();
        QVERIFY(unit > 5);
        for (size_t i = 0; i < bars.size(); ++i) {
            QVERIFY(std::abs(bars[i].Height() - counts[i].Count * unit) <= 3);
            QVERIFY(std::abs(bars[i].Width() - bars[0].Width()) <= 1);
            // Categories must be more than 5 pixels apart, unlike histogram bins, and all bars
            // must match in width within 1 pixel.
            if (i > 0) QVERIFY(bars[i].Left > bars[i - 1].Right + 5);
        }
        // Labels must appear from left to right in the order given.
        int lastX = -1;
        for (const auto& c : counts) {
            auto it = std::find_if(canvas.Texts.begin(), canvas.Texts.end(),
                                   [&](const auto& t) { return t.Text == c.Category; });
            QVERIFY2(it != canvas.Texts.end(), c.Category.c_str());
            QVERIFY(it->X > lastX);
            lastX = it->X;
        }
        QVERIFY(HasText(canvas, "Cases per category of kind"));
    }

    void noValuesNoBars() {
        // Empty input must draw no rectangle for either kind of plot.
        std::unique_ptr<TPlot> plots[] = {MakeHistogramPlot("none", Histogram({})), MakeCategoryPlot("none", {})};
        for (auto& plot : plots) {
            TBarCanvas canvas;
            QVERIFY(Bars(*plot, canvas).empty());
        }
    }

    void aConstantGetsOneBar() {
        // Three equal values give a zero range, yet the single bar must still exceed 50 pixels in
        // both directions.
        auto plot = MakeHistogramPlot("depth", Histogram({5, 5, 5}));
        TBarCanvas canvas;
        const std::vector<TRect> bars = Bars(*plot, canvas);
        QCOMPARE(bars.size(), size_t(1));
        QVERIFY(bars[0].Height() > 50);
        QVERIFY(bars[0].Width() > 50);
    }
};

QTEST_MAIN(BarPlotTest)
#include "BarPlotTest.moc"

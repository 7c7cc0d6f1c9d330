/*
 * Qt Test cases that drive the plot engine through its public calls and check the results in
 * rendered pixels or in the calls a recording canvas captured. Each case builds a plot with the
 * demo builders or with DataPlot and AddSeries, and often attaches a THost to count or steer the
 * host callbacks. It then paints either through Render, which draws into a white image, or through
 * FullPaint1 on a recording canvas. Pixel checks compare exact colours against the white
 * background. init resets the colour-id table before every case, so ids handed out in one case
 * cannot change the colours of the next.
 */
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <limits>

#include "DemoPlots.h"
#include "RecCanvas.h"
#include "core/KerTypes.h"
#include "plot/Plotform.h"
#include "plot/QtCanvas.h"

using namespace kerno;
using demo::TFuncValSeries;

namespace {

// Host stub that counts invalidations and legend-window opens and frees. Open mirrors the window's
// state, so LegendWindowOpen always agrees with the last open or free call. Escape lets a case
// make EscapeRequested answer true.
class THost : public TPlotHost {
public:
    // These counters only grow; the legend test reads LegendOpened to tell whether a new window
    // was made.
    int LegendOpened = 0, LegendFreed = 0, Invalidated = 0;
    // Cases also set Open directly, which stands for the user closing the window outside the
    // plot's control.
    bool Open = false, Escape = false;
    void Invalidate() override { ++Invalidated; }
    bool LegendWindowOpen() const override { return Open; }
    void OpenLegendWindow() override {
        ++LegendOpened;
        Open = true;
    }
    void FreeLegendWindow() override {
        ++LegendFreed;
        Open = false;
    }
    bool EscapeRequested() override { return Escape; }
};

// The client rect is set before Paint so that the plot lays itself out to the image size. The
// white fill means any non-white pixel afterwards is ink from the plot.
QImage Render(TPlot& plot, int w = 600, int h = 400) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TQtCanvas canvas(p);
    plot.SetClientRect({0, 0, w, h});
    plot.Paint(&canvas);
    return img;
}

void Save(const QImage& img, const QString& name) {
    // mkpath runs on every call, so the directory exists even for the first picture saved in a
    // run.
    QDir().mkpath(AQUARIX_SCREENSHOTS);
    img.save(QString(AQUARIX_SCREENSHOTS) + "/" + name + ".png");
}

// Pixels of a colour inside and outside a rectangle (edges count as inside),
// leaving out those in `except` (the legend).
std::pair<int, int> CountColour(const QImage& img, QColor c, const TRect& r, const TRect& except = {}) {
    // Each pixel is counted at most once: first it is tested for the colour and for lying in
    // `except`, and only then is it sorted into in or out.
    int in = 0, out = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) != c || except.Contains({x, y})) continue;
            // The bounds are inclusive on all four sides. For example, with Left 10 and Right 20,
            // a pixel at x 20 counts as inside.
            ++(x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom ? in : out);
        }
    return {in, out};
}

// Counts the non-white pixels strictly inside r, skipping the border row and column on each side
// so that the box's own frame is not counted. For Left 10 and Right 20, only x 11 to 19 are read.
int CountInk(const QImage& img, const TRect& r) {
    int n = 0;
    for (int y = r.Top + 1; y < r.Bottom; ++y)
        for (int x = r.Left + 1; x < r.Right; ++x) n += img.pixelColor(x, y) != Qt::white;
    return n;
}

// A plot of one series from lists of values (rows = list length).
std::unique_ptr<TPlot> DataPlot(std::vector<float> xs, std::vector<float> ys, int number = 0,
                                TMarkedPenStyles style = stPresentation) {
    // Both scales are added before the series, so the two TDataValSeries can be bound to them.
    auto plot = std::make_unique<TPlot>();
    TScale* x = plot->AddScale(std::make_unique<TNumScale>("X", plot.get(), XAxis));
    TScale* y = plot->AddScale(std::make_unique<TNumScale>("Y", plot.get(), YAxis));
    // TheRow is the last row index, so every listed value becomes a row; for empty lists it is -1.
    plot->TheRow = static_cast<int>(xs.size()) - 1;
    plot->NewSeries(std::make_unique<TSeries>(plot.get(), std::make_unique<TDataValSeries>(plot.get(), x, XAxis, xs),
                                              std::make_unique<TDataValSeries>(plot.get(), y, YAxis, ys), nullptr,
                                              number, style));
    return plot;
}

TSeries* AddSeries(TPlot& plot, std::vector<float> xs, std::vector<float> ys, TMarkedPenStyles style = stPresentation) {
    // The new series gets the current series count as its number, so after DataPlot's series 0 the
    // next calls give 1, 2, 3 and so on. Both value series bind to the plot's present X and Y
    // scales.
    const int n = static_cast<int>(plot.Series.size());
    plot.NewSeries(std::make_unique<TSeries>(
        &plot, std::make_unique<TDataValSeries>(&plot, plot.XScale(), XAxis, std::move(xs)),
        std::make_unique<TDataValSeries>(&plot, plot.YScale(), YAxis, std::move(ys)), nullptr, n, style));
    // Series.back() is taken to be the series that NewSeries has just added.
    return plot.Series.back().get();
}

}  // namespace

class PlotEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Colour ids are shared state, and SetColor claims spare slots from it, so every case starts
    // from a fresh table.
    void init() { ResetColorIdTable(); }

    void firstPaintRescalesAndDrawsInside() {
        auto plot = demo::LinePlot();
        // Before any paint, the demo plot reports 15 points outside. The first paint must rescale
        // to take them in.
        QCOMPARE(plot->NumberOutside, 15);
        const QImage img = Render(*plot);
        Save(img, "plot_straight_on");
        QCOMPARE(plot->NumberOutside, 0);
        auto* x = static_cast<TNumScale*>(plot->XScale());
        QCOMPARE(x->Minimum(), 0.0f);
        QCOMPARE(x->Maximum(), 30.0f);
        // Red markers of the measurements, all of them in the box (a marker
        // on its edge may stand out by its half).
        const TRect& b = plot->PlotRect;
        // The box is grown by 3 pixels on each side so that markers centred on an edge still count
        // as inside. The legend rect is left out of the count.
        const auto [in, out] = CountColour(img, Qt::red, {b.Left - 3, b.Top - 3, b.Right + 3, b.Bottom + 3}, plot->LegendRect);
        QVERIFY(in > 60);
        QCOMPARE(out, 0);
    }

    void projectionPutsTheCornersOnTheBox() {
        struct Case {
            const char* name;
            float rotation, tilt;
        } cases[] = {{"straight on", 0, static_cast<float>(M_PI / 2)}, {"default 3-D", MissingSingle(), 0}};
        for (const auto& c : cases) {
            auto plot = demo::LinePlot();
            plot->SetRotation(c.rotation, c.tilt);
            Render(*plot);
            const TRect& box = plot->PlotRect;
            int x, y;
            // GetAxisPos writes the box coordinates of the named corner into the shared x and y,
            // and GetPixel then projects them at height z. Box coordinates run from 0 to 1.
            const auto corner = [&](TAxisPos pos, float z) {
                plot->GetAxisPos(pos, x, y);
                return plot->GetPixel(static_cast<float>(x), static_cast<float>(y), z);
            };
            // The inset that leaves the Z axis its height is at most a few
            // pixels straight on.
            const int inset = c.rotation == 0 ? 2 : box.Width() / 2;
            QVERIFY2(corner(AxLeft, 0).X >= box.Left && corner(AxLeft, 0).X <= box.Left + inset, c.name);
            QVERIFY2(std::abs(corner(AxRight, 0).X - box.Right) <= inset, c.name);
            QVERIFY2(std::abs(corner(axBottom, 0).Y - box.Bottom) <= 1, c.name);
            // The top corner is taken at z 1, because the top of the drawn box is the full height
            // of the Z axis.
            QVERIFY2(std::abs(corner(AxTop, 1).Y - box.Top) <= 2, c.name);
            // Left and right corners lie symmetrically in the box.
            QVERIFY2(std::abs((corner(AxLeft, 0).X - box.Left) - (box.Right - corner(AxRight, 0).X)) <= 2, c.name);
        }
        // Straight on, X runs to the right and Y upwards.
        auto plot = demo::LinePlot();
        Render(*plot);
        // Straight on, a step in box x moves only the pixel X and a step in box y moves only the
        // pixel Y. Screen Y grows downwards, so Y pointing up gives a smaller pixel Y.
        QVERIFY(plot->GetPixel(1, 0, 0).X > plot->GetPixel(0, 0, 0).X);
        QVERIFY(plot->GetPixel(0, 1, 0).Y < plot->GetPixel(0, 0, 0).Y);
        QCOMPARE(plot->GetPixel(0, 1, 0).X, plot->GetPixel(0, 0, 0).X);
    }

    void inversePixelMapping() {
        // For each rotation at tilt 0.7, the check projects three box points at z 0 and maps them
        // back. The 0.02 tolerance absorbs the rounding to whole pixels.
        auto plot = demo::SurfacePlot(10);
        for (float rotation : {0.0f, 0.5f, 2.0f, 4.0f}) {
            plot->SetRotation(rotation, 0.7f);
            Render(*plot);
            for (auto [x, y] : {std::pair{0.0f, 0.0f}, {0.3f, 0.8f}, {1.0f, 0.5f}}) {
                float bx, by;
                QVERIFY(plot->InverseGetPixel(plot->GetPixel(x, y, 0), bx, by));
                QVERIFY(std::fabs(bx - x) < 0.02f);
                QVERIFY(std::fabs(by - y) < 0.02f);
            }
        }
        float bx, by;
        // MissingPoint has no box coordinates, so the inverse must report failure instead of
        // returning numbers.
        QVERIFY(!plot->InverseGetPixel(MissingPoint, bx, by));
    }

    void rotationToolSteps() {
        TPlot plot;
        // Tilt is held between 0 and a quarter turn. A drag upwards (negative dy) from 0.1 clamps
        // it at 0, and a large drag downwards clamps it at the top.
        plot.SetRotation(0, 0.1f);
        plot.RotateBy(0, -10);  // upwards: the tilt drops to 0 and stays there
        QCOMPARE(plot.Tilt, 0.0f);
        plot.RotateBy(0, -10);
        QCOMPARE(plot.Tilt, 0.0f);
        plot.RotateBy(100, 0);
        // Horizontal drags turn the rotation by RadiansPerPixel per pixel, so 100 pixels give 100
        // times that constant.
        QVERIFY(std::fabs(plot.GetRotation() - 100 * TPlot::RadiansPerPixel) < 1e-5);
        plot.RotateBy(0, 1000);
        QCOMPARE(plot.Tilt, static_cast<float>(M_PI / 2));
    }

    void legendChoiceBySeriesCount() {
        struct Case {
            int series, type;
            bool window;
        } cases[] = {{2, ltTop, false}, {9, ltTop, false}, {10, ltRight, false}, {31, ltRight, false}, {32, ltWindow, true}};
        for (const auto& c : cases) {
            THost host;
            auto plot = DataPlot({0, 1, 2}, {1, 2, 3});
            plot->Host = &host;
            // DataPlot already made one series, so the loop adds the remaining c.series - 1. Each
            // one differs in its first Y value.
            for (int i = 1; i < c.series; ++i) AddSeries(*plot, {0, 1, 2}, {1.0f * i, 2, 3});
            QVERIFY(plot->HasLegend());
            QCOMPARE(plot->TypeOfLegend(), c.type);
            QCOMPARE(host.Open, c.window);
            Render(*plot);
            const TRect& l = plot->LegendRect;
            if (c.type == ltTop) QVERIFY(l.Bottom <= plot->PlotRect.Top);
            if (c.type == ltRight) QVERIFY(l.Left > plot->PlotRect.Right);
        }
        // With a legend window the box keeps a column below it as well.
        THost host2;
        auto two = DataPlot({0, 1}, {0, 1});
        AddSeries(*two, {0, 1}, {1, 0});
        two->Host = &host2;
        two->SetLegend(true, ltWindow);
        Render(*two);
        QVERIFY(two->LegendRect.Top > two->PlotRect.Bottom);
        QVERIFY(two->LegendRect.Height() > 2 * 13);  // one column of two rows
        // A closed legend window is forgotten; opening it again makes a new one.
        THost host;
        auto plot = DataPlot({0, 1}, {0, 1});
        plot->Host = &host;
        plot->SetLegend(true, ltWindow);
        QCOMPARE(host.LegendOpened, 1);
        // Setting Open to false stands for the user closing the window. The later ltWindow request
        // must then open a new one instead of reusing it.
        host.Open = false;
        plot->SetLegend(true, ltWindowClosed);
        plot->SetLegend(true, ltWindow);
        QCOMPARE(host.LegendOpened, 2);
        // Turning the legend off also frees the window through the host.
        plot->SetLegend(false, ltBottom);
        QVERIFY(!host.Open);
        QVERIFY(!plot->HasLegend());
    }

    void polarQuarterTurn() {
        // X values are fractions of a full turn and all radii are 1. Row 1 (0.25) should therefore
        // land straight above the origin, and row 2 (0.5) straight to its left.
        auto plot = DataPlot({0, 0.25f, 0.5f, 0.75f}, {1, 1, 1, 1});
        plot->SetPolarProjection(true);
        // Polar projection puts the X scale to sleep, and switching it off gives back the XAxis
        // status.
        QCOMPARE(plot->XScale()->Status, SleepingX);
        QVERIFY(plot->IncludeOrigin());
        const QImage img = Render(*plot);
        TSeries& s = *plot->Series[0];
        // The origin is found by projecting the data point (0, 0) through both scales' Translate.
        TPoint quarter, origin = plot->GetPixel(plot->XScale()->Translate(0), plot->YScale()->Translate(0), 0);
        QVERIFY(s.GetPoint(quarter, 1, 0));
        QVERIFY(std::abs(quarter.X - origin.X) <= 1);
        QVERIFY(quarter.Y < origin.Y - 20);
        TPoint half;
        s.GetPoint(half, 2, 0);
        QVERIFY(half.X < origin.X - 20);
        QVERIFY(std::abs(half.Y - origin.Y) <= 1);
        plot->SetPolarProjection(false);
        QCOMPARE(plot->XScale()->Status, XAxis);
    }

    void arrowsEverySkipCountRows() {
        std::vector<float> xs, ys;
        // Y cycles through 0 to 6 so that the line has corners; 60 rows in all.
        for (int r = 0; r < 60; ++r) {
            xs.push_back(static_cast<float>(r));
            ys.push_back(static_cast<float>(r % 7));
        }
        auto plot = DataPlot(xs, ys);
        Render(*plot);  // tidy ranges first
        TSeries& s = *plot->Series[0];
        s.Arrows = 10;
        // Setting Arrows updates SkipArrowCount at once: 10 arrows over these 60 rows give one
        // arrow every 25 rows.
        QCOMPARE(s.SkipArrowCount, 25);
        testing_gui::TRecCanvas dc;
        plot->FullPaint1(&dc);
        // Thick arrows are the only polygons; their tips are rows 25 and 50.
        QCOMPARE(dc.Polygons.size(), size_t(2));
        for (int k = 0; k < 2; ++k) {
            TPoint p;
            s.GetPoint(p, 25 * (k + 1), 0);
            // Point 1 of each arrow polygon is its tip, which must sit on the pixel of row 25 or
            // row 50.
            QCOMPARE(dc.Polygons[k][1], p);
        }
    }

    void missingValuesBreakTheLine() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Row 2 is NaN and row 4 is infinite. Both rows must be skipped and must not be counted as
        // outside.
        auto plot = DataPlot({0, 1, 2, 3, 4, 5}, {0, 1, nan, 3, std::numeric_limits<float>::infinity(), 5});
        Render(*plot);
        QCOMPARE(plot->NumberOutside, 0);
        testing_gui::TRecCanvas dc;
        plot->FullPaint1(&dc);
        QCOMPARE(plot->NumberOutside, 0);  // skipped values are not outside
        // Rows 0-1 join; 3 and 5 stand alone (a one-point dash each).
        int dashes = 0, joined = 0;
        for (const auto& line : dc.Polylines) {
            // A dash is a two-point polyline one pixel long, running horizontally.
            if (line.size() == 2 && line[1].X == line[0].X + 1 && line[1].Y == line[0].Y) ++dashes;
        }
        // A joined segment spans more than 20 pixels, as the line from row 0 to row 1 does.
        for (const auto& line : dc.Polylines) joined += line.size() == 2 && line[1].X - line[0].X > 20;
        QVERIFY(joined >= 1);
        QCOMPARE(dashes, 2);
    }

    void rowWithoutPointsCountsOutside() {
        class TEmpty : public TSeries {
        public:
            using TSeries::TSeries;
            // Every row reports zero points, so PaintPoint has nothing to draw.
            std::uint16_t NPoints(int) const override { return 0; }
        };
        TPlot plot;
        plot.AddScale(std::make_unique<TNumScale>("", &plot, XAxis));
        plot.AddScale(std::make_unique<TNumScale>("", &plot, YAxis));
        // The value series are null, and the test counts on PaintPoint returning before it reads
        // them.
        TEmpty s(&plot, nullptr, nullptr, nullptr, 0, StLines);
        testing_gui::TRecCanvas dc;
        // A row without points counts as one point outside.
        QCOMPARE(s.PaintPoint(&dc, 3), 1);
    }

    void seriesTitleFollowsTheAxisTitle() {
        auto plot = DataPlot({0, 1}, {0, 1});
        TSeries& s = *plot->Series[0];
        // A title equal to the axis title is not stored, so the series keeps following whatever
        // the axis is called later.
        s.SetTitle("Y");
        QVERIFY(!s.Title);
        plot->YScale()->SetTitle("Biomass");
        QCOMPARE(s.GetTitle(), std::string("Biomass"));
        // Once the series has its own title, renaming the axis no longer changes it.
        s.SetTitle("Control");
        plot->YScale()->SetTitle("Other");
        QCOMPARE(s.GetTitle(), std::string("Control"));
    }

    // Axis titles and tick labels of a 3-D box never overlap, whichever
    // corner the axes meet at.
    void labelsOfA3DBoxKeepApart() {
        const float tilts[] = {0.26f, 0.9f};
        for (float tilt : tilts)
            for (int degrees = 0; degrees < 360; degrees += 15) {
                auto plot = demo::SurfacePlot(50);
                plot->SetRotation(static_cast<float>(degrees * M_PI / 180), tilt);
                testing_gui::TRecCanvas dc;
                plot->SetClientRect({0, 0, 600, 400});
                // The first paint rescales and may draw several pictures, so its texts are cleared
                // and only the second, settled paint is checked.
                plot->Paint(&dc);  // rescales: several pictures
                dc.Texts.clear();
                plot->Paint(&dc);
                std::vector<std::pair<TRect, std::string>> boxes;
                for (const auto& t : dc.Texts) {
                    // Text boxes are estimated at 7 pixels per character, which is how the
                    // recording canvas measures text, and at the font's height.
                    const TRect r{t.X, t.Y, t.X + 7 * static_cast<int>(t.Text.size()), t.Y + std::abs(t.Font.Height)};
                    if (t.Text.empty() || plot->LegendRect.Contains({t.X, t.Y})) continue;
                    boxes.push_back({r, t.Text});
                }
                // More than six labels must be found, so an empty or failed paint cannot pass the
                // test by default.
                QVERIFY(boxes.size() > 6);
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                        const TRect &a = boxes[i].first, &b = boxes[j].first;
                        // The comparisons are strict, so boxes that only touch at an edge do not
                        // count as overlapping.
                        const bool overlap = a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
                        if (overlap)
                            QFAIL(qPrintable(QString("rotation %1, tilt %2: \"%3\" runs into \"%4\"")
                                                 .arg(degrees).arg(tilt).arg(QString::fromStdString(boxes[i].second),
                                                                              QString::fromStdString(boxes[j].second))));
                    }
            }
    }

    // Zooming into a 3-D box narrows X and Y within their ranges, keeps Z,
    // and draws nothing beyond the box.
    void zoomIn3DStaysInTheBox() {
        // Rectangles a user drags: over the middle, and one that runs beyond
        // the box's left and lower edges.
        for (int k = 0; k < 2; ++k) {
            THost host;
            auto plot = demo::SurfacePlot(400);
            plot->Host = &host;
            Render(*plot);
            auto* x = static_cast<TNumScale*>(plot->XScale());
            auto* y = static_cast<TNumScale*>(plot->YScale());
            auto* z = static_cast<TNumScale*>(plot->ZScale());
            // These are the ranges before zooming. The zoomed X and Y ranges must lie within them,
            // and Z must stay exactly the same.
            const float x0 = x->Minimum(), x1 = x->Maximum(), y0 = y->Minimum(), y1 = y->Maximum();
            const float z0 = z->Minimum(), z1 = z->Maximum();
            const TRect b = plot->PlotRect;
            // The first drag covers the middle third across and from a third to three quarters
            // down. The second runs 40 pixels past the left edge and 30 past the bottom edge.
            const TRect drag = k == 0 ? TRect{b.Left + b.Width() / 3, b.Top + b.Height() / 3, b.Right - b.Width() / 3,
                                              b.Bottom - b.Height() / 4}
                                      : TRect{b.Left - 40, b.Top + b.Height() / 2, b.Left + b.Width() / 2, b.Bottom + 30};
            plot->ZoomIn(drag);
            // A 3-D zoom switches off automatic rescaling, so points now outside do not undo the
            // zoom.
            QVERIFY(!plot->AutoRescalable());
            QVERIFY2(x->Minimum() >= x0 && x->Maximum() <= x1 && x->Minimum() < x->Maximum(), "X within its range");
            QVERIFY2(y->Minimum() >= y0 && y->Maximum() <= y1 && y->Minimum() < y->Maximum(), "Y within its range");
            // Only the middle drag has to narrow at least one range; the edge drag may be clipped
            // back to the full range.
            if (k == 0) QVERIFY(x->Maximum() - x->Minimum() < x1 - x0 || y->Maximum() - y->Minimum() < y1 - y0);
            QCOMPARE(z->Minimum(), z0);
            QCOMPARE(z->Maximum(), z1);
            const QImage img = Render(*plot);
            if (k == 0) Save(img, "plot_3d_zoomed");
            // The box as drawn: its six faces, widened by a marker's size.
            QImage mask(img.size(), QImage::Format_RGB32);
            // The mask is black everywhere except the projected box. Each face is filled white and
            // drawn with a 12-pixel white pen, so a pixel counts as inside if it lies within 6
            // pixels of the box outline.
            mask.fill(Qt::black);
            {
                QPainter p(&mask);
                p.setPen(QPen(Qt::white, 12));
                p.setBrush(Qt::white);
                // The bits of c pick the corner: bit 0 is x, bit 1 is y and bit 2 is z. For
                // example, c 5 is the corner (1, 0, 1).
                const auto corner = [&](int c) {
                    const TPoint q = plot->GetPixel(static_cast<float>(c & 1), static_cast<float>((c >> 1) & 1),
                                                    static_cast<float>((c >> 2) & 1));
                    return QPoint(q.X, q.Y);
                };
                // The faces are, in order: z 0, z 1, y 0, y 1, x 0 and x 1. Each one lists its
                // corners around the edge so that the polygon does not cross itself.
                const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
                for (const auto& f : faces) {
                    const QPoint pts[4] = {corner(f[0]), corner(f[1]), corner(f[2]), corner(f[3])};
                    p.drawPolygon(pts, 4);
                }
            }
            int inside = 0, outside = 0;
            for (int py = 0; py < img.height(); ++py)
                for (int px = 0; px < img.width(); ++px) {
                    if (img.pixelColor(px, py) != QColor(Qt::red) || plot->LegendRect.Contains({px, py})) continue;
                    // Red pixels inside the legend are skipped; every other red pixel must fall on
                    // the white part of the mask.
                    ++(mask.pixelColor(px, py) == QColor(Qt::white) ? inside : outside);
                }
            QVERIFY(inside > 20);
            QCOMPARE(outside, 0);
        }
    }

    void zoomAndRescale() {
        THost host;
        auto plot = demo::LinePlot();
        plot->Host = &host;
        Render(*plot);
        const TRect box = plot->PlotRect;
        // A drag only 10 pixels wide does not zoom, so the plot stays rescalable.
        plot->ZoomIn({box.Left + 20, box.Top, box.Left + 30, box.Bottom});  // 10 pixels wide
        QVERIFY(plot->AutoRescalable());
        const int mid = (box.Left + box.Right) / 2;
        // This drag covers the left half and the lower half of the box. The full X range is 0 to
        // 30, so the new maximum should be about 15.
        plot->ZoomIn({box.Left, box.Top + box.Height() / 2, mid, box.Bottom});
        QVERIFY(!plot->AutoRescalable());
        QVERIFY(static_cast<TNumScale*>(plot->XScale())->Maximum() <= 16);
        QVERIFY(static_cast<TNumScale*>(plot->YScale())->Maximum() < 40);
        const QImage img = Render(*plot);
        Save(img, "plot_zoomed");
        QVERIFY(!plot->AutoRescalable());  // points outside no longer rescale
        // The curve runs beyond the zoomed box and is cut at its edges.
        const QColor green(0, 255, 0);
        // The green curve must show inside the zoomed box and nowhere outside it, apart from the
        // legend.
        const auto [in, out] = CountColour(img, green, plot->PlotRect, plot->LegendRect);
        QVERIFY(in > 50);
        QCOMPARE(out, 0);
        QImage again(600, 400, QImage::Format_RGB32);
        QPainter p(&again);
        TQtCanvas canvas(p);
        // The canvas here paints on an unfilled image, because only the scales are checked.
        // Rescaling restores automatic scaling and the full X range of 0 to 30.
        plot->FormRescale(&canvas);  // "Rescale"
        QVERIFY(plot->AutoRescalable());
        QCOMPARE(static_cast<TNumScale*>(plot->XScale())->Maximum(), 30.0f);
    }

    void stackedAreasAndHatch() {
        auto plot = DataPlot({0, 1, 2, 3}, {1, 1, 1, 1}, 0, StLines);
        AddSeries(*plot, {0, 1, 2, 3}, {0.5f, 0.5f, 0.5f, 0.5f}, StLines);
        // Each Y series gets a stack transformer, so series 1 is drawn on top of series 0 and
        // fills the band from 1 to 1.5.
        for (auto& s : plot->Series) s->YSeries->SetTransformer(std::make_unique<TStackTransformer>(plot.get()));
        plot->Series[0]->ThePen->SetAttributes(0, 1, 0, 0, 5, 0);   // solid red
        plot->Series[1]->ThePen->SetAttributes(0, 1, 0, 0, 11, 13);  // green diagonal cross
        plot->SetStackData(true);
        QVERIFY(plot->IncludeOrigin());
        const QImage img = Render(*plot);
        Save(img, "plot_stacked");
        // The lambda maps a data point through both scales to its pixel and returns the colour
        // found there.
        const auto at = [&](float x, float y) {
            const TPoint p = plot->GetPixel(plot->XScale()->Translate(x), plot->YScale()->Translate(y), 0);
            return img.pixelColor(p.X, p.Y);
        };
        // y 0.5 lies in the lower area, from 0 to 1, which is filled solid red.
        QCOMPARE(at(1.5f, 0.5f), QColor(Qt::red));
        // The hatched area shows its colour and the white between the lines.
        int green = 0, white = 0;
        // These samples span the hatched band from 1 to 1.5, kept 0.05 away from its edges. A
        // hatch has to show both the line colour and the white between the lines.
        for (float y = 1.05f; y < 1.45f; y += 0.01f)
            for (float x = 1.0f; x < 2.0f; x += 0.05f) {
                const QColor c = at(x, y);
                green += c == QColor(0, 128, 0);
                white += c == QColor(Qt::white);
            }
        QVERIFY(green > 20);
        QVERIFY(white > 20);
        QCOMPARE(at(1.5f, 1.55f), QColor(Qt::white));  // above the stack

        // Two rows are too few: nothing drawn, a rescale asked for.
        auto small = DataPlot({0, 1}, {1, 1});
        AddSeries(*small, {0, 1}, {2, 2});
        small->SetStackData(true);
        testing_gui::TRecCanvas dc;
        small->SetClientRect({0, 0, 300, 200});
        small->FullPaint1(&dc);
        QVERIFY(dc.Polygons.empty());
        QVERIFY(small->NumberOutside > 0);
    }

    // The data is 20 sweeps of x 0 to 10. Each sweep's y is 2x plus sweep mod 5, so at every x
    // there is a spread of values to take percentiles of.
    void percentilesOverRepeatedSweeps() {
        std::vector<float> xs, ys;
        for (int sweep = 0; sweep < 20; ++sweep)
            for (int i = 0; i <= 10; ++i) {
                xs.push_back(static_cast<float>(i));
                ys.push_back(static_cast<float>(i * 2 + sweep % 5));
            }
        auto plot = DataPlot(xs, ys);
        QVERIFY(plot->CanHavePercentiles());
        plot->SetPercentiles(true);
        // Turning percentiles on sets the sub-header to PercentileHeader, and turning them off
        // empties it again.
        QCOMPARE(plot->SubHeader(), std::string(TPlot::PercentileHeader()));
        const QImage img = Render(*plot);
        Save(img, "plot_percentiles");
        testing_gui::TRecCanvas dc;
        plot->FullPaint1(&dc);
        // Five lines (5, 25, 50, 75 and 95%) of 11 points each.
        int lines = 0;
        // A line of 11 points has one point for each x from 0 to 10.
        for (const auto& l : dc.Polylines) lines += l.size() == 11;
        QCOMPARE(lines, 5);
        plot->SetPercentiles(false);
        QVERIFY(plot->SubHeader().empty());
        // A single sweep with one y per x offers no spread, so percentiles are refused.
        QVERIFY(!DataPlot({0, 1, 2}, {0, 1, 2})->CanHavePercentiles());
    }

    void escapeLeavesThePlotBlank() {
        THost host;
        auto plot = demo::LinePlot();
        plot->Host = &host;
        // The first render must show red markers; otherwise the blank check below would prove
        // nothing.
        QVERIFY(CountColour(Render(*plot), Qt::red, plot->PlotRect).first > 0);
        host.Escape = true;
        const QImage blank = Render(*plot);
        // After an escape nothing is drawn and nothing is counted outside.
        QCOMPARE(plot->NumberOutside, 0);
        QCOMPARE(CountColour(blank, Qt::red, plot->PlotRect).first, 0);
    }

    void oneScaleForAllSeries() {
        auto plot = DataPlot({0, 1}, {0, 10});
        // This series' Y value series has no scale, so the plot adds a third scale for it.
        plot->NewSeries(std::make_unique<TSeries>(
            plot.get(), std::make_unique<TDataValSeries>(plot.get(), plot->XScale(), XAxis, std::vector<float>{0, 1}),
            std::make_unique<TDataValSeries>(plot.get(), nullptr, YAxis, std::vector<float>{0, 1000}), nullptr, 1,
            stPresentation));
        QCOMPARE(plot->Scales.size(), size_t(3));
        QVERIFY(!plot->HasOneScale());
        // With one scale, the extra scale is dropped and series 1 is bound to the plot's Y scale.
        // That scale must then cover 1000.
        plot->SetHasOneScale(true);
        QVERIFY(plot->HasOneScale());
        QCOMPARE(plot->Scales.size(), size_t(2));
        QCOMPARE(plot->Series[1]->YSeries->TheScale(), plot->YScale());
        Render(*plot);
        QVERIFY(static_cast<TNumScale*>(plot->YScale())->Maximum() >= 1000);
        plot->SetHasOneScale(false);
        QVERIFY(!plot->HasOneScale());
        // Splitting again puts the shared Y scale to sleep and gives each series its own scale.
        // Series 0 then rescales back to its own maximum of 10.
        QCOMPARE(plot->YScale()->Status, SleepingY);
        QVERIFY(plot->Series[1]->YSeries->TheScale() != plot->Series[0]->YSeries->TheScale());
        Render(*plot);
        QVERIFY(static_cast<TNumScale*>(plot->Series[0]->YSeries->TheScale())->Maximum() <= 10);
    }

    void awkwardDataNeverBreaksThePlot() {
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        struct Case {
            const char* name;
            std::vector<float> xs, ys;
            TTransformation t;
        } cases[] = {
            {"single point", {2}, {3}, Tr_None},
            {"all equal", {1, 1, 1}, {5, 5, 5}, Tr_None},
            {"nothing but NaN", {nan, nan}, {nan, inf}, Tr_None},
            {"non-positive on a log axis", {0, 1, 2, 3}, {-1, 0, 10, 100}, Tr_Logarithmic},
            {"non-positive on an inverse axis", {0, 1, 2}, {-1, 0, 4}, Tr_Inverse},
            {"huge values", {0, 1}, {3e38f, -3e38f}, Tr_None},
            {"no rows", {}, {}, Tr_None},
        };
        for (const auto& c : cases) {
            auto plot = DataPlot(c.xs, c.ys);
            static_cast<TNumScale*>(plot->YScale())->SetTransformation(c.t);
            // Each case is painted at shrinking sizes down to 1 by 1 pixel, then again in the
            // default 3-D view. A crash or a hang fails the test.
            for (auto [w, h] : {std::pair{600, 400}, {200, 160}, {30, 30}, {1, 1}}) Render(*plot, w, h);
            plot->SetRotation(MissingSingle(), 0);
            Render(*plot);
            QVERIFY2(plot->NumberOutside >= 0, c.name);
            // A log axis must end with a positive minimum even when the data holds 0 and negative
            // values.
            if (c.t == Tr_Logarithmic) QVERIFY2(static_cast<TNumScale*>(plot->YScale())->Minimum() > 0, c.name);
        }
        auto big = demo::BigPlot(1000000);
        // One million points on a 300 by 200 image must all fall inside and leave more than 1000
        // inked pixels.
        const QImage img = Render(*big, 300, 200);
        QCOMPARE(big->NumberOutside, 0);
        QVERIFY(CountInk(img, big->PlotRect) > 1000);
    }

    void dataAsTable() {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        auto plot = DataPlot({0, 1.5f}, {2, nan});
        AddSeries(*plot, {0, 1.5f}, {4, 5});
        plot->Series[0]->SetTitle("a");
        plot->Series[1]->SetTitle("b");
        // Columns are tab-separated and headed by the series title and the axis title. The NaN
        // becomes an empty field, and 1.5 is written as 1.5.
        QCOMPARE(plot->SaveAscii(), std::string("a: X\ta: Y\tb: X\tb: Y\n0\t2\t0\t4\n1.5\t\t1.5\t5\n"));
    }

    void demonstrationPictures() {
        auto surface = demo::SurfacePlot();
        Save(Render(*surface, 900, 600), "plot_surface_30_15");
        auto polar = DataPlot({}, {});
        std::vector<float> a, r;
        for (int i = 0; i <= 72; ++i) {
            a.push_back(i / 72.0f);
            // The radius runs from 3 at i 0 down to 1 at i 18, where the cosine is -1. Over the
            // full turn this gives four petals.
            r.push_back(static_cast<float>(2 + std::cos(i * 4 * M_PI / 72)));
        }
        auto rose = DataPlot(a, r);
        rose->SetPolarProjection(true);
        Save(Render(*rose, 600, 600), "plot_polar");
    }
};

QTEST_MAIN(PlotEngineTest)
#include "PlotEngineTest.moc"

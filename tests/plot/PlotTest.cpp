/*
 * Qt Test cases for the drawing helpers the plot builds on. They cover the font class that lays
 * out labels written in a small HTML-like markup, colour ids, marked pens and markers, brush
 * patterns, the memory bitmap, and SVG export. Text checks draw on a recording canvas and read
 * back each text call's position, font and colour. Pixel checks draw through a Qt canvas onto a
 * white image and count the non-white pixels. init resets the colour-id table before each case,
 * because colour ids are handed out from shared state.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "GuiTestTools.h"
#include "RecCanvas.h"
#include "core/KerTypes.h"
#include "plot/Pen.h"
#include "plot/QtCanvas.h"
#include "plot/WndTool.h"

using namespace kerno;
using testing_gui::TRecCanvas;

namespace {

TFontSpec Font20() {
    TFontSpec f;
    f.Height = -20;
    return f;
}

// Draws a label with a 20-pixel font on a recording canvas at (100, 50).
// The font must be back to normal afterwards.
std::vector<testing_gui::TTextCall> Draw(const std::string& label, bool* restored = nullptr) {
    // Draw selects a 20-pixel font, then draws the label at (100, 50). restored reports whether
    // both the font object and the canvas are back to that font once all the tags have been
    // undone.
    TRecCanvas dc;
    TMyFont font;
    font.Assign(Font20());
    font.Select(&dc);
    font.ExtTextOut(&dc, 100, 50, label);
    if (restored) *restored = font.FFont == Font20() && dc.Font() == Font20();
    return dc.Texts;
}

// Counts every non-white pixel in the whole image.
int CountInk(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != Qt::white) ++n;
    return n;
}

QImage White(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

}  // namespace

class PlotTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetColorIdTable(); }

    void superscriptAndSubscriptOffsets() {
        bool restored = false;
        // With a 20-pixel font, the superscript is raised 3 pixels and drawn 17 high, and the
        // subscript is lowered 6. The trailing <b><i> has no text after it, so there are five
        // calls: x, 2, y, i and z.
        auto t = Draw("x<sup>2</sup>y<sub>i</sub>z<b><i>", &restored);
        QVERIFY(restored);
        QCOMPARE(t.size(), size_t(5));
        QCOMPARE(t[0].Text, std::string("x"));
        QCOMPARE(t[0].Y, 50);
        QCOMPARE(t[1].Text, std::string("2"));
        // x is one character at 7 pixels, so the superscript starts at 107.
        QCOMPARE(t[1].X, 107);
        QCOMPARE(t[1].Y, 50 - 3);  // raised by round(0.15 * 20)
        QCOMPARE(t[1].Font.Height, -17);
        QCOMPARE(t[2].Text, std::string("y"));
        QCOMPARE(t[2].Y, 50);
        QCOMPARE(t[2].Font.Height, -20);
        QCOMPARE(t[3].Y, 50 + 6);  // lowered by twice as much
        QCOMPARE(t[4].Y, 50);
    }

    void tagRulesTable() {
        struct Case {
            const char* label;
            std::vector<std::string> texts;
        } cases[] = {
            {"a &lt; b &GT; c & d", {"a < b > c & d"}},
            {"a < 3 > <b>x</b>", {"a < 3 > <b>x</b>"}},  // a blank after "<": tags end
            {"a<3", {"a", "3"}},                          // no ">" after: "<" dropped
            {"a<bogus>b", {"a", "b"}},                    // unknown tag skipped
            {"<B>A</b>", {"A"}},
        };
        for (const auto& c : cases) {
            auto t = Draw(c.label);
            std::vector<std::string> texts;
            for (auto& call : t) texts.push_back(call.Text);
            // Only the drawn text pieces are compared, showing where the parser split the label or
            // let a tag stand as text.
            QVERIFY2(texts == c.texts, c.label);
        }
    }

    void twoBoldPassages() {
        auto t = Draw("<b>one</b> and <B>two</B>");
        QCOMPARE(t.size(), size_t(3));
        QVERIFY(t[0].Font.Bold);
        QVERIFY(!t[1].Font.Bold);
        QVERIFY(t[2].Font.Bold);
        // Characters advance 7 pixels each: "one" ends at 121, and " and " adds 35 more for 156.
        QCOMPARE(t[1].X, 100 + 7 * 3);
        QCOMPARE(t[2].X, 100 + 7 * 3 + 7 * 5);
    }

    void fontTagOneLevelOnly() {
        auto t = Draw("<font color=\"255\" size=\"30\">r<font color=\"65280\">g</font>n");
        QCOMPARE(t.size(), size_t(3));
        QCOMPARE(t[0].Color, TColorRef(255));
        // 30 points at 96 dpi is 30 * 96 / 72 = 40 pixels.
        QCOMPARE(t[0].Font.Height, -40);  // 30 points at 96 dpi
        QCOMPARE(t[1].Text, std::string("g"));
        // A font tag inside another font tag is not applied, and after the closing tag the colour
        // returns to black and the height to 20.
        QCOMPARE(t[1].Color, TColorRef(255));  // the inner tag is not applied
        QCOMPARE(t[2].Color, TColorRef(0));
        QCOMPARE(t[2].Font.Height, -20);
    }

    void fontFaceAndHexColour() {
        auto t = Draw("<font face=\"A very long face name beyond twenty\" color=\"$FF0000\">b</font>");
        QCOMPARE(t.size(), size_t(1));
        // The face name is cut to its first 20 characters, and a colour starting with $ is read as
        // hexadecimal.
        QCOMPARE(t[0].Font.Face, std::string("A very long face nam"));
        QCOMPARE(t[0].Color, TColorRef(0xFF0000));
    }

    void unmeasurableDeviceDrawsPlainText() {
        TRecCanvas dc;
        // When the canvas cannot measure text, the tags are dropped and the text is drawn in one
        // plain call, cut to 100 characters.
        dc.MeasureNothing = true;
        TMyFont font;
        font.Assign(Font20());
        font.Select(&dc);
        font.ExtTextOut(&dc, 0, 0, "<b>" + std::string(150, 'x') + "</b>");
        QCOMPARE(dc.Texts.size(), size_t(1));
        QCOMPARE(dc.Texts[0].Text, std::string(100, 'x'));
    }

    void longLabelsAreCut() {
        auto t = Draw(std::string(2500, 'a'));
        QCOMPARE(t.size(), size_t(1));
        // A 2500-character label is cut to 2000 characters.
        QCOMPARE(t[0].Text.size(), size_t(2000));
    }

    void extentsAndRemoveCode() {
        TMyFont font;
        font.FontSize = {80, 16};
        // The extent of a label is the extent of its text with the tags removed, and an empty
        // string still has the full line height.
        QCOMPARE(font.GetCodeExtent("<i>abc</i>"), font.GetExtent("abc"));
        QCOMPARE(font.GetExtent("abc"), (TPoint{24, 16}));
        QCOMPARE(font.GetExtent(""), (TPoint{0, 16}));
        QCOMPARE(RemoveCode("H<sub>2</sub>O &lt;x&gt;"), std::string("H2O <x>"));
        // RemoveCode decodes the entities and drops the tags, but a "<" with no ">" after it stays
        // as text.
        QCOMPARE(RemoveCode("a<b"), std::string("a<b"));
    }

    void shrinkOnceForSmallFont() {
        TRecCanvas dc;
        TMyFont font;
        font.Assign(Font20());
        font.SelectSmallFont(&dc);
        // A second SelectSmallFont does not shrink the font again, so the height stays at 17.
        font.SelectSmallFont(&dc);
        QCOMPARE(font.FFont.Height, -17);
    }

    void rotatedTextEscapement() {
        // The result is in tenths of a degree, counted from the positive x direction: (0, 1) gives
        // 900, and (1, -1) gives 3150, which is 315 degrees.
        QCOMPARE(EscapementOf(1, 0), 0);
        QCOMPARE(EscapementOf(0, 1), 900);
        QCOMPARE(EscapementOf(0, -1), 2700);
        QCOMPARE(EscapementOf(-1, 0), 1800);
        QCOMPARE(EscapementOf(1, -1), 3150);
    }

    void colourIdsFillSpareSlotsInRotation() {
        // Black matches only id 16, because id 0 is not searched.
        QCOMPARE(ColorToId(0x000000), std::uint8_t(16));  // id 0 is not searched
        QCOMPARE(ColorToId(0x0000FF), std::uint8_t(5));
        ResetColorIdTable();
        // New colours take the spare ids 16 to 19 and then wrap around to 16. The brush still
        // returns the exact colour that was set.
        const std::uint8_t expected[] = {16, 17, 18, 19, 16};
        for (int i = 0; i < 5; ++i) {
            TMyBrush brush;
            brush.SetColor(RGBColor(10 + i, 20, 30));
            QCOMPARE(brush.ColorID, expected[i]);
            QCOMPARE(brush.Color(), RGBColor(10 + i, 20, 30));
        }
        TMyBrush brush;
        // An id of 25 is refused, and the brush keeps the id it already had.
        brush.SetColorID(25);  // out of range: kept
        QCOMPARE(brush.ColorID, std::uint8_t(5));
    }

    void markersOnAnImage() {
        struct Case {
            int marker, size, minInk, maxInk;
        } cases[] = {
            {3, 1, 1, 1},    // size 1: a single pixel whatever the kind
            {1, 6, 1, 1},    // pixel marker
            {2, 0, 0, 0},    // size 0: nothing
            {0, 6, 0, 0},    // no marker
            {3, 6, 36, 36},  // filled square 6 x 6
            {6, 6, 11, 14},  // plus: two lines
            {7, 6, 20, 28},  // bold plus: twice as many
        };
        for (const auto& c : cases) {
            QImage img = White(40, 40);
            QPainter painter(&img);
            TQtCanvas dc(painter);
            TMarkedPen pen(0, 1, static_cast<std::uint8_t>(c.marker), 0);
            pen.MarkerSize = static_cast<std::uint8_t>(c.size);
            pen.SelectMarker(&dc);
            pen.PaintMarker(&dc, 20, 20);
            // The painter is ended before counting, so everything drawn has reached the image.
            painter.end();
            const int ink = CountInk(img);
            QVERIFY2(ink >= c.minInk && ink <= c.maxInk,
                     qPrintable(QString("marker %1 size %2: %3 pixels").arg(c.marker).arg(c.size).arg(ink)));
        }
    }

    void bufferedLinesBecomeOnePolyline() {
        TRecCanvas dc;
        TMarkedPen pen(0, 1, 3, 5);
        pen.DrawMarkedLine(&dc, {0, 0}, {10, 0});
        pen.DrawMarkedLine(&dc, {10, 0}, {20, 5});
        // The first two segments meet at (10, 0) and are buffered as one polyline of three points.
        // The gap to (30, 0) flushes that polyline, with a square marker at each of its points.
        pen.DrawMarkedLine(&dc, {30, 0}, {40, 0});  // not connected: flushes
        QCOMPARE(dc.Polylines.size(), size_t(1));
        QCOMPARE(dc.Polylines[0].size(), size_t(3));
        QCOMPARE(dc.Rectangles, 3);  // square markers at every buffered point
        // A missing end adds nothing to the buffer, so FlushBuffer emits only the segment from 30
        // to 40 and leaves the buffer empty.
        pen.DrawMarkedLine(&dc, {40, 0}, MissingPoint);
        pen.FlushBuffer(&dc);
        QCOMPARE(dc.Polylines.size(), size_t(2));
        QCOMPARE(pen.BufferCount(), 0);
        for (int i = 0; i < 150; ++i) pen.DrawMarkedLine(&dc, {i, 0}, {i + 1, 0});
        // 150 connected segments flush once when the buffer reaches 100 points; the rest stays
        // buffered.
        QCOMPARE(dc.Polylines.size(), size_t(3));  // flushed at 100 points
    }

    void singlePointIsATwoPixelDash() {
        QImage img = White(20, 20);
        QPainter painter(&img);
        TQtCanvas dc(painter);
        TMarkedPen pen(0, 0, 0, 0);
        // With a missing start only one real point is left, and it is drawn as a dash two pixels
        // long.
        pen.DrawMarkedLine(&dc, MissingPoint, {5, 5});
        pen.FlushBuffer(&dc);
        painter.end();
        QCOMPARE(CountInk(img), 2);
    }

    void missingPointsDrawNothing() {
        TRecCanvas dc;
        TMyPen pen;
        pen.DrawLine(&dc, MissingPoint, {1, 1});
        pen.DrawEllipse(&dc, {1, 1}, MissingPoint);
        TMarkedPen marked(0, 1, 0, 0);
        // An arrow of zero length is not drawn.
        marked.DrawAbsArrow(&dc, {5, 5}, {5, 5}, 10);
        QVERIFY(dc.Polylines.empty());
        QCOMPARE(dc.Ellipses, 0);
        QVERIFY(dc.Polygons.empty());
        marked.DrawAbsArrow(&dc, {0, 0}, {100, 0}, 10);
        QCOMPARE(dc.Polygons.size(), size_t(1));
        // An arrow of length 10 from (0, 0) to (100, 0) puts its tip at point 1, and a barb at
        // (90, 2), 10 pixels back from the tip.
        QCOMPARE(dc.Polygons[0][1], (TPoint{100, 0}));  // the tip
        QCOMPARE(dc.Polygons[0][0], (TPoint{90, 2}));   // a barb
        // The pen style is back to 0 after the arrow has been drawn.
        QCOMPARE(marked.Pen.Style, std::uint8_t(0));
    }

    void defaultPensFollowTheTables() {
        TMarkedPen pen(0, 0, 0, 0);
        // SetDefaultPen picks colour, line style and marker from the series number and the style
        // table.
        pen.SetDefaultPen(4, stPixel);  // yellow is skipped
        QCOMPARE(pen.Pen.ColorID, std::uint8_t(5));
        QCOMPARE(pen.Marker, std::uint8_t(1));
        QCOMPARE(pen.MarkerSize, std::uint8_t(3));
        pen.SetDefaultPen(7, stThinLines);
        QCOMPARE(pen.Pen.Style, std::uint8_t(2));
        QCOMPARE(pen.Pen.Width, std::uint8_t(1));
        QCOMPARE(pen.Pen.ColorID, std::uint8_t(3));
        pen.SetDefaultPen(2, StBlackWhite);
        QCOMPARE(pen.Brush.ColorID, std::uint8_t(7));
        QCOMPARE(pen.Brush.Style, std::uint8_t(7));
        QCOMPARE(pen.Marker, std::uint8_t(2));
        pen.SetDefaultPen(13, StLines);
        QCOMPARE(pen.Pen.ColorID, std::uint8_t(6 + 1));  // 13 mod 7, never yellow
        QCOMPARE(pen.Brush.Style, std::uint8_t(0));
        QCOMPARE(pen.Brush.ColorID, std::uint8_t(1));
        QCOMPARE(pen.Marker, std::uint8_t(2));
        pen.SetDefaultPen(11, stNoLines);  // beyond the table
        QCOMPARE(pen.Brush.Style, std::uint8_t(7));
        QCOMPARE(pen.Marker, std::uint8_t(4));
    }

    void patternBrushDensity() {
        const int expected[] = {48, 32, 16, 8, 4, 2};  // coloured pixels of 64
        for (int style = 1; style <= 6; ++style) {
            QImage img = White(8, 8);
            QPainter painter(&img);
            TQtCanvas dc(painter);
            TMyBrush brush;
            // Styles 1 to 6 ink 48, 32, 16, 8, 4 and 2 of the 64 pixels. The rect is filled with
            // the brush that Select installed on the painter.
            brush.SetAttributes(static_cast<std::uint8_t>(style), 0);
            brush.Select(&dc);
            dc.SetPen(TPenSpec{0, 5, 0});
            painter.fillRect(0, 0, 8, 8, painter.brush());
            painter.end();
            QCOMPARE(CountInk(img), expected[style - 1]);
        }
    }

    void memBitmapRefusesTooLargeRect() {
        QImage img = White(200, 200);
        QPainter painter(&img);
        TQtCanvas screen(painter);
        TMemBitmap mem(100, 100);
        mem.SetBlinkState(false);
        TCanvas* dc = &screen;
        // Select swaps dc for the bitmap's canvas, and Deselect copies the bitmap out and hands
        // the screen canvas back.
        mem.Select(QRect(0, 0, 50, 50), dc);
        QVERIFY(dc != &screen);
        dc->SetPen(TPenSpec{0, 0, 3});
        TPoint line[2] = {{0, 10}, {40, 10}};
        dc->Polyline(line, 2);
        mem.Deselect(QRect(10, 10, 50, 50), dc);
        QCOMPARE(dc, static_cast<TCanvas*>(&screen));
        // The line drawn at y 10 in the bitmap is copied with an offset of (10, 10), so it lands
        // at y 20 on the screen.
        QVERIFY(img.pixelColor(20, 20) != Qt::white);  // copied to the rectangle's corner
        mem.Select(QRect(0, 0, 150, 50), dc);
        bool raised = false;
        try {
            // A 150-pixel-wide rect does not fit the 100-pixel bitmap, so Deselect throws. Even
            // then dc must be the screen canvas again.
            mem.Deselect(QRect(0, 0, 150, 50), dc);
        } catch (const EKernoError& e) {
            raised = std::string(e.what()) == "Too large Rect";
        }
        QVERIFY(raised);
        QCOMPARE(dc, static_cast<TCanvas*>(&screen));
    }

    void labelsPicture() {
        QImage img = White(420, 200);
        QPainter painter(&img);
        TQtCanvas dc(painter);
        TMyFont font;
        TFontSpec f;
        f.Height = -16;
        font.Assign(f);
        font.Select(&dc);
        font.ExtTextOut(&dc, 10, 10, "Concentration (&lt;HC<sub>50</sub>) in m<sup>3</sup>");
        font.ExtTextOut(&dc, 10, 40, "<b>Bold</b>, <i>italic</i>, <u>underlined</u>, <strike>struck</strike>");
        font.ExtTextOut(&dc, 10, 70, "<font color=\"255\" size=\"14\">red 14 pt</font> and normal again");
        font.TextOutRotated(&dc, 20, 190, 0, 1, "rotated");
        for (int m = 2; m <= 9; ++m) {
            TMarkedPen pen(0, 1, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m));
            pen.MarkerSize = 10;
            pen.SelectMarker(&dc);
            pen.PaintMarker(&dc, 80 + 40 * (m - 2), 150);
        }
        painter.end();
        QImage copy = img;
        QLabel view;
        view.setPixmap(QPixmap::fromImage(copy));
        view.resize(img.size());
        // The picture is shown in a label and saved as a screenshot, to be looked at by eye.
        testing_gui::SaveScreenshot(&view, "plot_labels_and_markers");
        QVERIFY(CountInk(img) > 500);
    }

    void pictureAsSvgHasTheDrawing() {
        // The painter callback draws the picture. The output must be SVG and must carry the given
        // title.
        QByteArray svg = PictureAsSvg(QSize(100, 50), "Test", [](QPainter& p) { p.drawRect(10, 10, 20, 20); });
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("Test"));
    }
};

QTEST_MAIN(PlotTest)
#include "PlotTest.moc"

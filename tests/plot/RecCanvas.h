// A canvas that records what is drawn, with simple fixed metrics: every
// character is 7 pixels wide and a text is as high as its font.
#pragma once
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/Canvas.h"

namespace testing_gui {

// One recorded TextOut call, with the font and text color that were current when it was made, so
// tests can check how a text was written as well as where.
struct TTextCall {
    int X, Y;
    std::string Text;
    kerno::TFontSpec Font;
    kerno::TColorRef Color;
};

// Keeps a copy of every polyline and polygon point list, counts rectangles and ellipses without
// their corners, keeps pixel positions without colors, and drops brushes; tests read the public
// fields after drawing.
class TRecCanvas : public kerno::TCanvas {
public:
    std::vector<TTextCall> Texts;
    std::vector<std::vector<kerno::TPoint>> Polylines, Polygons;
    std::vector<kerno::TPoint> Pixels;
    int Rectangles = 0, Ellipses = 0;
    kerno::TPenSpec Pen;
    // When set, TextExtent reports a zero size for every text.
    bool MeasureNothing = false;

    void SetPen(const kerno::TPenSpec& pen) override { Pen = pen; }
    void SetBrush(const kerno::TBrushSpec&) override {}
    void SetFont(const kerno::TFontSpec& font) override { font_ = font; }
    const kerno::TFontSpec& Font() const override { return font_; }
    void SetTextColor(kerno::TColorRef c) override { color_ = c; }
    kerno::TColorRef TextColor() const override { return color_; }
    void Polyline(const kerno::TPoint* p, int n) override { Polylines.emplace_back(p, p + n); }
    void Polygon(const kerno::TPoint* p, int n) override { Polygons.emplace_back(p, p + n); }
    void Rectangle(kerno::TPoint, kerno::TPoint) override { ++Rectangles; }
    void Ellipse(kerno::TPoint, kerno::TPoint) override { ++Ellipses; }
    void SetPixel(kerno::TPoint p, kerno::TColorRef) override { Pixels.push_back(p); }
    void TextOut(int x, int y, std::string_view text) override {
        Texts.push_back({x, y, std::string(text), font_, color_});
    }
    kerno::TPoint TextExtent(std::string_view text) override {
        if (MeasureNothing) return {0, 0};
        // For example, "abc" in a font of Height -12 measures 21 by 12; the absolute value turns a
        // negative font height into a positive text height.
        return {7 * static_cast<int>(text.size()), std::abs(font_.Height)};
    }

private:
    kerno::TFontSpec font_;
    kerno::TColorRef color_ = 0;
};

}  // namespace testing_gui

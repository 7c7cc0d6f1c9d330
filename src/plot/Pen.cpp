/*
 * TMarkedPen bundles a line pen, a fill brush and a marker kind and size that a series draws with.
 * A series hands segments to DrawMarkedLine. Segments that join end to start gather in a fixed
 * buffer, and FlushBuffer draws the buffer as one polyline, then stamps a marker at each buffered
 * point through PaintMarker. The pen and brush are selected only around each drawing step and
 * deleted right after, also when drawing throws. SetDefaultPen picks a style by series number from
 * the tables here, or computes one when the number lies beyond a table.
 */
#include "plot/Pen.h"

#include <cmath>

namespace kerno {

namespace {

// Styles for stNoLines, one per series number 0 to 9; the fields follow TMarkedPenStyle's order.
constexpr TMarkedPenStyle NoLines[10] = {
    {5, 5, 2, 5, 0, 2, 6}, {3, 5, 2, 3, 0, 4, 6}, {1, 5, 2, 1, 0, 5, 6}, {2, 5, 2, 2, 0, 3, 6},
    {0, 5, 2, 0, 0, 6, 6}, {5, 5, 2, 5, 0, 2, 6}, {3, 5, 2, 3, 0, 4, 6}, {1, 5, 2, 1, 0, 5, 6},
    {2, 5, 2, 2, 0, 3, 6}, {0, 5, 2, 0, 0, 7, 6}};

// Six base styles that stThinLines and stPresentation share. Series 6 to 11 reuse them with their
// line size and style changed.
constexpr TMarkedPenStyle ThinLines[6] = {{5, 0, 2, 5, 0, 0, 0}, {3, 0, 2, 3, 0, 0, 0},
                                          {1, 0, 2, 1, 0, 0, 0}, {6, 0, 2, 6, 0, 0, 0},
                                          {2, 0, 2, 2, 0, 0, 0}, {0, 0, 2, 0, 0, 0, 0}};

// Styles for StBlackWhite, one per series number 0 to 11.
constexpr TMarkedPenStyle BlackWhite[12] = {
    {0, 0, 1, 0, 0, 0, 0}, {0, 2, 1, 8, 0, 0, 0}, {0, 0, 1, 7, 7, 2, 6}, {0, 0, 1, 0, 7, 4, 6},
    {0, 0, 1, 0, 7, 3, 6}, {0, 0, 1, 0, 0, 6, 6}, {0, 0, 1, 0, 7, 5, 8}, {0, 0, 1, 0, 0, 2, 6},
    {0, 0, 1, 0, 0, 4, 6}, {0, 0, 1, 0, 0, 3, 6}, {0, 2, 1, 0, 0, 8, 6}, {0, 0, 1, 0, 0, 5, 8}};

// Styles for stGrayTones, one per series number 0 to 5.
constexpr TMarkedPenStyle GrayTones[6] = {{0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 3, 5, 6},
                                          {0, 0, 1, 0, 4, 2, 6}, {0, 0, 1, 0, 5, 4, 6},
                                          {0, 0, 1, 0, 6, 3, 6}, {0, 0, 1, 0, 7, 8, 6}};

// Draws with whatever pen the canvas holds and does not check for missing coordinates.
void Line(TCanvas* dc, int x1, int y1, int x2, int y2) {
    TPoint pts[2] = {{x1, y1}, {x2, y2}};
    dc->Polyline(pts, 2);
}

}  // namespace

// The one colour serves as both line colour and fill colour, with fill style 0. The marker and
// colour arguments come in a different order than in SetAttributes.
TMarkedPen::TMarkedPen(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aMarker, std::uint8_t aColor) {
    SetAttributes(aStyle, aWidth, aColor, aMarker, aColor, 0);
}

// The copy's point buffer starts empty; only style, width, colours, fill style, marker and marker
// size carry over.
std::unique_ptr<TMarkedPen> TMarkedPen::CreateLike(const TMarkedPen& aPen) {
    auto p = std::make_unique<TMarkedPen>(aPen.Pen.Style, aPen.Pen.Width, aPen.Marker, aPen.Pen.ColorID);
    p->Brush.SetAttributes(aPen.Brush.Style, aPen.Brush.ColorID);
    p->MarkerSize = aPen.MarkerSize;
    return p;
}

void TMarkedPen::SetAttributes(std::uint8_t aStyle, std::uint8_t aWidth, std::uint8_t aColor, std::uint8_t aMarker,
                               std::uint8_t aFillColor, std::uint8_t aFillStyle) {
    Pen.SetAttributes(aStyle, aWidth, aColor);
    Brush.SetAttributes(aFillStyle, aFillColor);
    Marker = aMarker;
}

// Unlike SetAttributes, this also sets MarkerSize.
void TMarkedPen::SetStyle(const TMarkedPenStyle& s) {
    Pen.SetAttributes(s.LineStyle, s.LineSize, s.PenColorID);
    Brush.SetAttributes(s.BrushStyle, s.BrushColorID);
    Marker = s.MarkerStyle;
    MarkerSize = s.MarkerSize;
}

void TMarkedPen::Select(TCanvas* aDC) {
    Pen.Select(aDC);
    Brush.Select(aDC);
}

void TMarkedPen::Delete() {
    Pen.Delete();
    Brush.Delete();
}

// Markers fill with the brush and are outlined by a pen built from the line's colour, not by the
// line pen itself. The caller deletes the brush afterwards, as FlushBuffer and the legend do.
void TMarkedPen::SelectMarker(TCanvas* aDC) {
    Brush.Select(aDC);
    aDC->SetPen(TPenSpec{Pen.Color(), 0, 1});
}

// Size 1 or marker 1 gives a single pixel, and marker 0 or size 0 gives nothing. The box is split
// with half = size/2 and rest = size - half. For size 6 at x = 10 that is 7 to 13. For size 5 it
// is 8 to 13, so odd sizes reach one pixel further right and down.
void TMarkedPen::PaintMarker(TCanvas* dc, int x, int y) {
    if (MarkerSize == 1 || Marker == 1) {
        dc->SetPixel({x, y}, Pen.Color());
        return;
    }
    if (Marker == 0 || MarkerSize == 0) return;
    const int half = MarkerSize / 2;
    const int rest = MarkerSize - half;
    const int left = x - half, top = y - half, right = x + rest, bottom = y + rest;
    switch (Marker) {
    case 2:
        dc->Ellipse({left, top}, {right, bottom});
        break;
    case 3:
        dc->Rectangle({left, top}, {right, bottom});
        break;
    case 4: {
        TPoint pts[3] = {{x, top}, {left, bottom}, {right, bottom}};
        dc->Polygon(pts, 3);
        break;
    }
    case 5: {
        TPoint pts[4] = {{x, top}, {left, y}, {x, bottom}, {right, y}};
        dc->Polygon(pts, 4);
        break;
    }
    case 6:
    case 7:
        // The bold kinds, 7 and 9, repeat each stroke one pixel up or left, as off runs from -1 to
        // 0.
        for (int off = Marker == 7 ? -1 : 0; off <= 0; ++off) {
            Line(dc, left, y + off, right, y + off);
            Line(dc, x + off, top, x + off, bottom);
        }
        break;
    case 8:
    case 9:
        for (int off = Marker == 9 ? -1 : 0; off <= 0; ++off) {
            Line(dc, right + off, top, left + off, bottom);
            Line(dc, left + off, top, right + off, bottom);
        }
        break;
    default:
        break;
    }
}

// A series number inside the chosen table takes that entry. Any other number falls through to a
// colour computed from n % 7, keeping the current line style and width.
void TMarkedPen::SetDefaultPen(int SerieNo, TMarkedPenStyles aStyle) {
    const int n = SerieNo;
    switch (aStyle) {
    case stNoLines:
        if (n < 10) return SetStyle(NoLines[n]);
        break;
    case stThinLines:
    case stPresentation:
        // With stThinLines every line is 1 wide. Series 6 to 11 also get style 2, so they differ
        // from 0 to 5, which share their colours.
        if (n < 12) {
            TMarkedPenStyle s = ThinLines[n % 6];
            if (aStyle == stThinLines) s.LineSize = 1;
            if (n >= 6) {
                s.LineSize = 1;
                s.LineStyle = 2;
            }
            return SetStyle(s);
        }
        break;
    case StBlackWhite:
        if (n < 12) return SetStyle(BlackWhite[n]);
        break;
    case stGrayTones:
        if (n < 6) return SetStyle(GrayTones[n]);
        break;
    case stPixel:
        // The colour skips 4, so n = 3 gives 3, n = 4 gives 5 and n = 13 gives 14. Colours up to 7
        // use marker 1 and higher ones marker 2, always at size 3.
        if (n < 14) {
            const auto c = static_cast<std::uint8_t>(n >= 4 ? n + 1 : n);
            SetAttributes(5, 0, c, c <= 7 ? 1 : 2, c, 0);
            MarkerSize = 3;
            return;
        }
        break;
    case StLines:
        break;
    }
    // Worked cases: n = 4 gives pen colour 5. n = 10 gives colour 3, marker (1 % 4) + 2 = 3 and
    // brush style 7. n = 14 gives pen colour 0, marker 3, brush style 0 and brush colour (5 / 4) %
    // 8 = 1. Below 7 the marker stays as it was.
    auto penColor = static_cast<std::uint8_t>(n % 7);
    auto brushColor = penColor;
    std::uint8_t brushStyle = Brush.Style;
    if (n == 7) Marker = 6;
    if (n == 8) Marker = 8;
    if (n >= 9) {
        Marker = static_cast<std::uint8_t>((n - 9) % 4 + 2);
        brushStyle = n <= 12 ? 7 : 0;
        if (n >= 13) brushColor = static_cast<std::uint8_t>(((n - 9) / 4) % 8);
    }
    if (penColor >= 4) ++penColor;
    Pen.SetAttributes(Pen.Style, Pen.Width, penColor);
    Brush.SetAttributes(brushStyle, brushColor);
}

// A missing end draws nothing. When Pnt1 is not the buffer's last point, or the buffer is full,
// the buffer is flushed first and a new run starts at Pnt1, so the line stays joined across a
// full-buffer flush. A missing Pnt1 starts the run at Pnt2 alone.
void TMarkedPen::DrawMarkedLine(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2) {
    if (IsMissingPoint(Pnt2)) return;
    if (BufSize > 0 && (!(Pnt1 == Buff[BufSize - 1]) || BufSize >= BufferMax)) FlushBuffer(aDC);
    if (BufSize == 0 && !IsMissingPoint(Pnt1)) Buff[BufSize++] = Pnt1;
    Buff[BufSize++] = Pnt2;
}

// A lone point is drawn as a two-pixel segment so it shows. On an exception the buffer is still
// emptied, so the same points are never drawn twice. The stamp key packs the marker into the bits
// above the size: marker 2 at size 6 gives 0x206.
void TMarkedPen::FlushBuffer(TCanvas* aDC) {
    if (BufSize == 0) return;
    try {
        Pen.Select(aDC);
        if (BufSize == 1) {
            TPoint pts[2] = {Buff[0], {Buff[0].X + 1, Buff[0].Y}};
            aDC->Polyline(pts, 2);
        } else {
            aDC->Polyline(Buff.data(), BufSize);
        }
    } catch (...) {
        Pen.Delete();
        BufSize = 0;
        throw;
    }
    Pen.Delete();
    if (Marker != 0 && MarkerSize != 0) {
        try {
            SelectMarker(aDC);
            const int reach = MarkerSize / 2 + 3;
            aDC->Stamp(Buff.data(), BufSize, reach, static_cast<std::uint64_t>(Marker) << 8 | MarkerSize,
                       [this](TCanvas* dc, TPoint p) { PaintMarker(dc, p.X, p.Y); });
        } catch (...) {
            Brush.Delete();
            BufSize = 0;
            throw;
        }
        Brush.Delete();
    }
    BufSize = 0;
}

// The whole arrow is a slim triangle from Pnt1 toward Pnt2 scaled by Scale. For (0,0) to (10,0) at
// Scale 1 the tip is (10,0) and the barbs are (0,2) and (0,-2). A thick arrow closes the shape
// through a notch at 0.3 of the way and fills it; a thin one is an open polyline. The line style
// is forced to 0 and restored afterwards, even on exception.
void TMarkedPen::DrawArrow(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2, float Scale, bool Thick) {
    const double dx = Pnt2.X - Pnt1.X, dy = Pnt2.Y - Pnt1.Y;
    const int e = RoundInt(dx * Scale), f = RoundInt(dy * Scale);
    const int g = RoundInt(0.2 * e), h = RoundInt(0.2 * f);
    const TPoint tip{Pnt1.X + e, Pnt1.Y + f};
    const TPoint barb1{Pnt1.X - h, Pnt1.Y + g};
    const TPoint barb2{Pnt1.X + h, Pnt1.Y - g};
    const std::uint8_t oldStyle = Pen.Style;
    Pen.SetAttributes(0, Pen.Width, Pen.ColorID);
    try {
        Pen.Select(aDC);
        if (Thick) {
            Brush.Select(aDC);
            const TPoint notch{Pnt1.X + RoundInt(0.3 * Scale * dx), Pnt1.Y + RoundInt(0.3 * Scale * dy)};
            TPoint pts[5] = {barb1, tip, barb2, notch, barb1};
            aDC->Polygon(pts, 5);
        } else {
            TPoint pts[3] = {barb1, tip, barb2};
            aDC->Polyline(pts, 3);
        }
    } catch (...) {
        Delete();
        Pen.SetAttributes(oldStyle, Pen.Width, Pen.ColorID);
        throw;
    }
    Delete();
    Pen.SetAttributes(oldStyle, Pen.Width, Pen.ColorID);
}

// The head is Size pixels long and ends at Pnt2, whatever the segment's length. For (0,0) to
// (30,40) with Size 10 the length is 50 and the base lands at (24,32). Missing or zero-length
// segments draw nothing.
void TMarkedPen::DrawAbsArrow(TCanvas* aDC, TPoint Pnt1, TPoint Pnt2, int Size) {
    if (IsMissingPoint(Pnt1) || IsMissingPoint(Pnt2)) return;
    const double dx = Pnt2.X - Pnt1.X, dy = Pnt2.Y - Pnt1.Y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length <= 1e-30) return;
    const TPoint base{Pnt2.X - RoundInt(dx * Size / length), Pnt2.Y - RoundInt(dy * Size / length)};
    DrawArrow(aDC, base, Pnt2, 1, true);
}

}  // namespace kerno

// Painting a plot: the box with its axes, headers and legend, then the rows
// of every series (or stacked areas, or percentile lines), then what series
// add afterwards; and the automatic rescale around it.
#include <algorithm>
#include <cmath>

#include "core/KerTypes.h"
#include "core/ScopeGuard.h"
#include "plot/Plotform.h"

namespace kerno {

namespace {

// Both the missing-value marker and NaN or infinity count as missing.
bool Missing(float v) { return IsMissingSingle(v) || !std::isfinite(v); }

// Pen and brush share one colour so the rectangle erases the area; both stay selected afterwards.
void FillRect(TCanvas* dc, const TRect& r, TColorRef color) {
    dc->SetPen(TPenSpec{color, 5, 0});
    dc->SetBrush(TBrushSpec{TBrushKind::Solid, color, {}, 0});
    dc->Rectangle({r.Left, r.Top}, {r.Right, r.Bottom});
}

// Segments with any missing coordinate are skipped without drawing.
void Line(TCanvas* dc, TPoint a, TPoint b) {
    if (a.X == MissingCoord || a.Y == MissingCoord || b.X == MissingCoord || b.Y == MissingCoord) return;
    TPoint pts[2] = {a, b};
    dc->Polyline(pts, 2);
}

// Painting leaves the font selected nowhere: the canvas may go right after.
auto ReleaseAtEnd(TMyFont* font) {
    return kerno::ScopeGuard([font] { font->Deselect(); });
}

}  // namespace

// A pending rescale goes through the full rescale path; otherwise one paint with the current
// scales.
void TPlot::Paint(TCanvas* PaintDC) {
    if (NeedsRescale())
        FormRescale(PaintDC);
    else
        FullPaint1(PaintDC);
}

// Scales are reset and the rect is computed before the first paint. That paint counts
// NumberOutside, which AutoRescale then reads.
void TPlot::FormRescale(TCanvas* PaintDC) {
    SetAutoRescalable(true);
    ResetScales();
    ComputeTheRect();
    FullPaint1(PaintDC);
    AutoRescale(PaintDC);
}

// Each round drops pen buffers still holding lines in the old scales, then unites the polar
// extents and rescales every scale. It then zeroes the count, whites out the client area and
// repaints. There are at most two rounds, and the count is left at zero.
void TPlot::AutoRescale(TCanvas* PaintDC) {
    if (!AutoRescalable() || Scales.empty() || NumberOutside <= 0) return;
    const auto again = [&] {
        for (auto& s : Series) s->ThePen->ClearBuffer();
        if (PolarProjection()) UnitePolarExtents();
        for (auto& s : Scales) s->AutoRescale();
        NumberOutside = 0;
        FillRect(PaintDC, client_, clWhite);
        FullPaint1(PaintDC);
    };
    again();
    // A second round when the tidy ranges still left points outside.
    if (NumberOutside > 0) again();
    NumberOutside = 0;
}

// When the host asks to escape, the pending lines are dropped and TheRect is blanked, so no
// half-drawn plot remains. True tells the caller to stop.
bool TPlot::Escaped(TCanvas* PaintDC) {
    if (!Host || !Host->EscapeRequested()) return false;
    NumberOutside = 0;
    for (auto& s : Series) s->ThePen->ClearBuffer();
    FillRect(PaintDC, TheRect, PaintDC->BackgroundColor());
    return true;
}

// Switching off also turns antialiasing off; clipping and antialiasing always change together.
void TPlot::ClipToBox(TCanvas* PaintDC, bool on) {
    if (!on) {
        PaintDC->SetAntialiasing(false);
        PaintDC->SetClipRect(nullptr);
        return;
    }
    // After a zoom, what lies beyond the box must not run over the axes;
    // straight on the box is a rectangle to cut at. Ranges that follow the
    // data hold every point, and markers on the edge show whole.
    const bool cut = IsStraightOn() && !AutoRescalable();
    // The +1 keeps the box's own right and bottom edges inside the clip.
    const TRect clip = cut ? TRect{PlotRect.Left, PlotRect.Top, PlotRect.Right + 1, PlotRect.Bottom + 1} : TheRect;
    PaintDC->SetClipRect(&clip);
    PaintDC->SetAntialiasing(true);
}

void TPlot::PaintPoint(TCanvas* PaintDC, int aRow, int aSeries, bool Flush) {
    TSeries* s = Series[aSeries].get();
    NumberOutside += s->PaintPoint(PaintDC, aRow);
    // Lines wait for the rescale that points outside will bring; without
    // one coming they are drawn as they are.
    if (Flush && !NeedsRescale()) s->Flush(PaintDC);
}

// The box comes first, then rows 0 to TheRow, each across all series. Only the last row flushes
// the pens; earlier lines wait in the pen buffers, which flush when full or broken. Escape is
// checked every EscapeRows rows, e.g. rows 0, 100 and 200 for 100. An escape returns before
// Postpaint, and the guards still lift the clip and release the font.
void TPlot::FullPaint1(TCanvas* PaintDC) {
    const auto release = ReleaseAtEnd(GetFont());
    PaintBox(PaintDC);
    if (PlotRect.IsEmpty() || Series.empty()) return;
    ClipToBox(PaintDC, true);
    const kerno::ScopeGuard lift([this, PaintDC] { ClipToBox(PaintDC, false); });
    if (StackData()) {
        DrawStackPlot(PaintDC);
    } else if (Percentiles()) {
        DrawPercentiles(PaintDC);
    } else {
        const int n = static_cast<int>(Series.size());
        for (int row = 0; row <= TheRow; ++row) {
            SeriesSum = 0;
            for (int i = 0; i < n; ++i) PaintPoint(PaintDC, row, i, row == TheRow);
            if (row % EscapeRows == 0 && Escaped(PaintDC)) return;
        }
    }
    for (auto& s : Series) s->Postpaint(PaintDC);
}

// Only the newest row is painted. The outside count is not reset here, so it grows over successive
// updates until the next PaintBox, and past MaxNumOutside a plot that may rescale asks for a full
// repaint.
void TPlot::UpdatePlot(TCanvas* PaintDC) {
    if (TheRow < 0 || PlotRect.IsEmpty()) return;
    ClipToBox(PaintDC, true);
    SeriesSum = 0;
    for (int i = 0; i < static_cast<int>(Series.size()); ++i) PaintPoint(PaintDC, TheRow, i, true);
    ClipToBox(PaintDC, false);
    if (NumberOutside > MaxNumOutside && AutoRescalable()) Invalidate();
}

// The plot rect is set up on first use, when its right edge is still 0. The five points close the
// base frame at z = 0. The Z axis is drawn only in a projected view, and only when it is longer
// than 5 pixels.
void TPlot::PaintBox(TCanvas* PaintDC) {
    const auto release = ReleaseAtEnd(GetFont());
    PaintDC->SetPen(TPenSpec{});
    if (PlotRect.Right == 0) SetPlotRect(PaintDC);
    if (PlotRect.IsEmpty()) return;
    PaintDC->SetPen(TPenSpec{});
    TPoint base[5] = {GetPixel(0, 1, 0), GetPixel(1, 1, 0), GetPixel(1, 0, 0), GetPixel(0, 0, 0), GetPixel(0, 1, 0)};
    PaintDC->Polyline(base, 5);
    if (PixelZ < -1e-6) {
        int zx, zy;
        GetZAxisPos(zx, zy);
        const TPoint a = GetPixel(static_cast<float>(zx), static_cast<float>(zy), 0);
        const TPoint b = GetPixel(static_cast<float>(zx), static_cast<float>(zy), 1);
        if (std::hypot(a.X - b.X, a.Y - b.Y) > 5) Line(PaintDC, a, b);
    }
    if (!LegendRect.IsEmpty() && HasLegend()) PaintLegend(PaintDC);
    PaintHeaders(PaintDC);
    // Each series is reset and its pending lines dropped before any row paints, and the label
    // boxes are cleared for this paint.
    for (auto& s : Series) {
        s->Reset();
        s->ThePen->ClearBuffer();
    }
    LabelBoxes.clear();
    for (auto& s : Scales) s->PaintTitle(PaintDC);
    for (auto& s : Scales) s->Paint(PaintDC);
    GetFont()->SelectNormalFont(PaintDC);
    if (TScale* x = XScale(); x && AveragingDays() > 1 && !HideAveraging())
        PaintAveragingWindow(PaintDC, x, GetFont()->FontSize);

    if (IncludeOrigin()) {
        if (TScale* xs = XScale()) {
            // Translating 0 also puts it into the data's extent, so that the
            // next rescale takes the origin in.
            const float x0 = xs->CanHaveOrigin() ? xs->Translate(0) : 0.0f;
            TScale* ys = YScale();
            TScale* zs = ZScale();
            const float y0 = ys ? ys->Translate(0) : MissingSingle();
            const float z0 = zs ? zs->Translate(0) : 0.0f;
            // Zero lines on the frame itself would only blur it.
            const auto in = [](float v) { return !Missing(v) && v > 1e-6f && v < 1 - 1e-6f; };
            PaintDC->SetPen(TPenSpec{ColorOfId(8), 2, 0});
            const auto inZ = [&](float v) { return !zs || in(v) || v == 0; };
            if (in(x0) && inZ(z0)) Line(PaintDC, GetPixel(x0, 0, z0), GetPixel(x0, 1, z0));
            if (in(x0) && in(y0) && PixelZ < -5) Line(PaintDC, GetPixel(x0, y0, 0), GetPixel(x0, y0, 1));
            if (in(y0) && inZ(z0)) Line(PaintDC, GetPixel(1, y0, z0), GetPixel(0, y0, z0));
            PaintDC->SetPen(TPenSpec{});
        }
    }
    // The outside count starts from zero for the rows painted after the box.
    NumberOutside = 0;
}

// Headers are centred over PlotRect, ignoring the text's codes; the subheader sits one main-header
// height lower. Without a main header neither is drawn.
void TPlot::PaintHeaders(TCanvas* PaintDC) {
    if (FMainHeader.empty()) return;
    TMyFont* font = GetFont();
    font->SelectNormalFont(PaintDC);
    const auto centred = [&](const std::string& text) {
        const int w = font->GetExactExtent(PaintDC, RemoveCode(text)).X;
        return PlotRect.Left + (PlotRect.Width() - w) / 2;
    };
    const int h = font->GetExactExtent(PaintDC, RemoveCode(FMainHeader)).Y;
    font->ExtTextOut(PaintDC, centred(FMainHeader), TheRect.Top, FMainHeader);
    if (!FSubHeader.empty()) {
        font->SelectSmallFont(PaintDC);
        font->ExtTextOut(PaintDC, centred(FSubHeader), TheRect.Top + h, FSubHeader);
    }
    font->SelectNormalFont(PaintDC);
}

// For a "99" height of 15 pixels this gives lround(18) + 1 = 19.
int TPlot::LegendRowHeight(TCanvas* PaintDC) {
    return static_cast<int>(std::lround(1.2 * GetFont()->GetExactExtent(PaintDC, "99").Y)) + 1;
}

// Each entry is two rows wide for the sample, plus the title and half a row. There is one column
// when the legend is on the right, a legend window is open, or the width is 0. Otherwise as many
// columns fit as the width allows: 600 / 190 gives 3, and 7 series then take 3 rows. If no column
// fits, the rect stays empty and no legend paints.
void TPlot::SetLegendRect(TCanvas* PaintDC) {
    LegendRect = {};
    if (Series.empty()) return;
    TMyFont* font = GetFont();
    const auto release = ReleaseAtEnd(font);
    font->SelectSmallFont(PaintDC);
    const int r = LegendRowHeight(PaintDC);
    int entry = 0;
    for (const auto& s : Series)
        // Half a row of room after the title keeps it off the next entry.
        entry = std::max(entry, 2 * r + font->GetExactExtent(PaintDC, RemoveCode(s->GetTitle())).X + r / 2);
    const int n = static_cast<int>(Series.size());
    if (TypeOfLegend() == ltRight || (Host && Host->LegendWindowOpen()) || entry == 0) {
        LegendRect = {0, 0, entry, n * r};
    } else {
        const int columns = TheRect.Width() / entry;
        if (columns > 0) LegendRect = {0, 0, columns * entry, ((n + columns - 1) / columns) * r};
    }
    font->SelectNormalFont(PaintDC);
}

// Entries fill down a column, then move right. For 7 series in 3 rows the column width is the
// legend width / (7 / 3 + 1), that is a third. Each sample is 2r - 10 pixels long over a freshly
// filled background. A marker sits at its centre, and an arrow of Arrows pixels is drawn when
// Arrows > 3.
void TPlot::PaintLegend(TCanvas* PaintDC) {
    if (Series.empty() || LegendRect.IsEmpty()) return;
    TMyFont* font = GetFont();
    const auto release = ReleaseAtEnd(font);
    font->SelectSmallFont(PaintDC);
    const int r = LegendRowHeight(PaintDC);
    const int s = 2 * r;
    const int n = static_cast<int>(Series.size());
    const int rows = std::max(1, LegendRect.Height() / r);
    const int columnWidth = LegendRect.Width() / (n / rows + 1);
    int x = LegendRect.Left, y = LegendRect.Top, row = 0;
    const TColorRef window = PaintDC->BackgroundColor();
    for (auto& series : Series) {
        TMarkedPen& pen = *series->ThePen;
        FillRect(PaintDC, {x, y, x + s, y + r}, window);
        PaintDC->SetAntialiasing(true);
        if (StackData()) {
            // An area sample as wide as a line sample, so its fill shows.
            pen.Select(PaintDC);
            PaintDC->Rectangle({x, y + r / 6}, {x + s - 10, y + 5 * r / 6});
            pen.Delete();
        } else {
            pen.DrawLine(PaintDC, {x, y + r / 2}, {x + s - 10, y + r / 2});
        }
        if (pen.Marker != 0 && pen.MarkerSize != 0) {
            pen.SelectMarker(PaintDC);
            pen.PaintMarker(PaintDC, x + (s - 10) / 2, y + r / 2);
            pen.Brush.Delete();
        }
        if (series->Arrows > 3) pen.DrawAbsArrow(PaintDC, {x, y + r / 2}, {x + s - 10, y + r / 2}, series->Arrows);
        PaintDC->SetAntialiasing(false);
        font->ExtTextOut(PaintDC, x + s, y, series->GetTitle());
        y += r;
        if (++row == rows) {
            row = 0;
            y = LegendRect.Top;
            x += columnWidth;
        }
    }
    font->SelectNormalFont(PaintDC);
}

void TPlot::PaintAveragingWindow(TCanvas* DC, TScale* Scale, TPoint CharSize) {
    // A bar as long as the averaging window, in the box's top right corner;
    // X counts days, or years on a time scale.
    if (!IsStraightOn() || !Scale->Awake()) return;
    const auto* num = dynamic_cast<TSimpleNumScale*>(Scale);
    if (!num || num->IsReset()) return;
    // On a time scale a 30-day window spans 30 / 365.25, about 0.082 years. A start that is
    // missing or left of the box draws no bar.
    const double span = Scale->IsTimeScale() ? AveragingDays() / 365.25 : AveragingDays();
    const float right = 1, left = num->NoDataTranslate(static_cast<float>(num->Maximum() - span));
    if (Missing(left) || left < 0) return;
    const int y = PlotRect.Top + CharSize.Y;
    const TPoint a = GetPixel(left, 1, 0), b = GetPixel(right, 1, 0);
    DC->SetPen(TPenSpec{clBlack, 0, 2});
    Line(DC, {a.X, y}, {b.X - 2, y});
    DC->SetPen(TPenSpec{});
    GetFont()->SelectSmallFont(DC);
    const std::string text = std::to_string(AveragingDays()) + " days";
    const int w = GetFont()->GetExactExtent(DC, text).X;
    GetFont()->ExtTextOut(DC, a.X - w - 4, y - CharSize.Y / 2, text);
    GetFont()->SelectNormalFont(DC);
}

// Fewer than three rows paint nothing but count every row of every series as outside; TheRow 1
// with 3 series adds 6. Area i runs along its lower edge left to right in poly[0..TheRow], then
// back along its upper edge. For TheRow 3 the upper edge sits in indices 7 down to 4. The lower
// edge is series i - 1, or the X axis for i = 0.
void TPlot::DrawStackPlot(TCanvas* PaintDC) {
    const int n = static_cast<int>(Series.size());
    if (TheRow <= 1) {
        NumberOutside += std::max(0, TheRow) * n;
        return;
    }
    std::vector<TPoint> poly(2 * static_cast<std::size_t>(TheRow) + 2);
    for (int i = 0; i < n; ++i) {
        for (int row = 0; row <= TheRow; ++row) {
            SeriesSum = 0;
            TPoint upper = MissingPoint, lower = MissingPoint;
            for (int k = 0; k <= i; ++k) {
                float x, y, z;
                Series[k]->GetValues(row, 0, x, y, z);
                TPoint p;
                float nx, ny, nz;
                if (!Series[k]->TranslateNormalized(p, x, y, z, nx, ny, nz)) ++NumberOutside;
                if (k == i) upper = p;
                if (k == i - 1) lower = p;
                if (i == 0) {
                    // The lowest area stands on the X axis.
                    lower = Missing(nx) ? MissingPoint : GetPixel(nx, 0, Missing(nz) ? 0.0f : nz);
                }
            }
            poly[2 * TheRow - row + 1] = upper;
            poly[row] = lower;
        }
        std::vector<TPoint> kept;
        kept.reserve(poly.size());
        for (const TPoint& p : poly)
            if (p.X != MissingCoord && p.Y != MissingCoord) kept.push_back(p);
        // Missing points are dropped, and an area is filled only when more than four points
        // remain.
        if (kept.size() > 4) {
            TMarkedPen& pen = *Series[i]->ThePen;
            pen.Select(PaintDC);
            PaintDC->Polygon(kept.data(), static_cast<int>(kept.size()));
            pen.Delete();
        }
    }
}

// All points of each series are sorted by X, then Y, with missing values last. Each run of equal X
// with at least 3 points gives the point at lround((count - 1) * fraction). For count 5 that is
// index 0 for 5%, 2 for the median and lround(3.8) = 4 for 95%. Runs with fewer points are
// skipped, but the line still joins across them.
void TPlot::DrawPercentiles(TCanvas* PaintDC) {
    const int n = static_cast<int>(Series.size());
    if (TheRow <= 1) {
        NumberOutside += std::max(0, TheRow) * n;
        return;
    }
    struct TPair {
        float X, Y;
    };
    const auto before = [](const TPair& a, const TPair& b) {
        const bool ma = Missing(a.X), mb = Missing(b.X);
        if (ma || mb) return !ma && mb;
        if (a.X != b.X) return a.X < b.X;
        const bool ya = Missing(a.Y), yb = Missing(b.Y);
        if (ya || yb) return !ya && yb;
        return a.Y < b.Y;
    };
    struct TLine {
        double Fraction;
        std::uint8_t Style, Width;
    };
    static constexpr TLine lines[5] = {{0.05, 2, 0}, {0.25, 0, 0}, {0.5, 0, 2}, {0.75, 0, 0}, {0.95, 2, 0}};
    for (auto& series : Series) {
        std::vector<TPair> pairs;
        for (int row = 0; row <= TheRow; ++row) {
            if (row % EscapeRows == 0 && Escaped(PaintDC)) return;
            SeriesSum = 0;
            for (int j = 0; j < series->NPoints(row); ++j) {
                float x, y, z;
                series->GetValues(row, j, x, y, z);
                pairs.push_back({x, y});
            }
        }
        std::sort(pairs.begin(), pairs.end(), before);
        // A copy without markers, so the series' own pen and its buffer stay untouched.
        auto pen = TMarkedPen::CreateLike(*series->ThePen);
        pen->Marker = 0;
        for (const TLine& l : lines) {
            pen->Pen.SetAttributes(l.Style, l.Width, pen->Pen.ColorID);
            TPoint last = MissingPoint;
            for (std::size_t g = 0; g < pairs.size();) {
                std::size_t e = g;
                while (e < pairs.size() && !Missing(pairs[e].X) && pairs[e].X == pairs[g].X) ++e;
                if (e == g) break;  // only missing X values remain
                const std::size_t count = e - g;
                if (count >= 3) {
                    const TPair& q = pairs[g + static_cast<std::size_t>(std::lround((count - 1) * l.Fraction))];
                    TPoint p;
                    if (!series->TranslatePoint(p, q.X, q.Y, 0)) ++NumberOutside;
                    pen->DrawMarkedLine(PaintDC, last, p);
                    last = p;
                }
                g = e;
            }
            pen->FlushBuffer(PaintDC);
        }
    }
}

}  // namespace kerno

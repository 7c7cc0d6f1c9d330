// Drawing an axis on the projected box: ticks, sub-ticks, labels and title.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/KerTypes.h"
#include "plot/Plotform.h"
#include "plot/Scales.h"

namespace kerno {

namespace {

// Goes through Polyline, so a Qt canvas with no pen draws nothing here.
void Line(TCanvas* dc, int x1, int y1, int x2, int y2) {
    TPoint pts[2] = {{x1, y1}, {x2, y2}};
    dc->Polyline(pts, 2);
}

// Truncates to n bytes.
std::string Cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Boxes that only touch do not overlap: one ending at x 10 and another starting at 10 do not
// count.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

// X and Y ticks start on the axis at Lok with z at 0. They point toward a spot 0.2 box units
// outside the box in the other plane coordinate and below it in z; the side follows from whether
// yb or xb is 1. Z ticks run LenTic pixels straight left.
void TSimpleNumScale::TicCoord(float Lok, int& X1, int& Y1, int& X2, int& Y2, int LenTic) const {
    int xb, yb;
    Parent->GetAxisPos(axBottom, xb, yb);
    TPoint start, dir;
    switch (AxisOf(Status)) {
    case XAxis:
        start = Parent->GetPixel(Lok, static_cast<float>(yb), 0);
        dir = Parent->GetPixel(Lok, yb == 1 ? 1.2f : -0.2f, -0.2f);
        break;
    case YAxis:
        start = Parent->GetPixel(static_cast<float>(xb), Lok, 0);
        dir = Parent->GetPixel(xb == 1 ? 1.2f : -0.2f, Lok, -0.2f);
        break;
    default: {
        int zx, zy;
        Parent->GetZAxisPos(zx, zy);
        start = Parent->GetPixel(static_cast<float>(zx), static_cast<float>(zy), Lok);
        X1 = start.X;
        Y1 = start.Y;
        X2 = X1 - LenTic;
        Y2 = Y1;
        return;
    }
    }
    X1 = start.X;
    Y1 = start.Y;
    // c is the larger pixel distance to the direction point, so each step of n moves about one
    // pixel along the longer coordinate.
    const long dx = static_cast<long>(dir.X) - X1, dy = static_cast<long>(dir.Y) - Y1;
    const long c = std::max(std::labs(dx), std::labs(dy));
    X2 = dir.X;
    Y2 = dir.Y;
    // When the direction point projects onto the start, the tick has no length.
    if (c < 1) return;
    // Along the outward direction in steps of about a pixel, no longer than
    // LenTic and never beyond twice the direction point.
    for (long n = 2 * c; n >= 0; --n) {
        // Example: dx 10, dy 0 and LenTic 4 give c 10 and points at X1 + n. Counting down from n =
        // 20, the first fit is n = 4, a four-pixel tick.
        const long cx = X1 + n * dx / c, cy = Y1 + n * dy / c;
        const double dist = std::hypot(static_cast<double>(cx - X1), static_cast<double>(cy - Y1));
        if (std::lround(dist) <= LenTic) {
            X2 = static_cast<int>(cx);
            Y2 = static_cast<int>(cy);
            return;
        }
    }
}

// Puts a w x h box at the end of a tick of length S. A nearly vertical tick (x shift under S/2)
// centres the box horizontally; otherwise the box sits on the side the tick points to. A nearly
// horizontal tick centres it vertically; otherwise its top sits at the end. Example: S 20 with the
// end 15 right and 3 down puts the box right of the end, centred vertically.
TPoint TSimpleNumScale::PlaceLabel(float Lok, int S, int w, int h) const {
    int x1, y1, x2, y2;
    TicCoord(Lok, x1, y1, x2, y2, S);
    TPoint p;
    if (std::abs(x2 - x1) < S / 2)
        p.X = x2 - w / 2;
    else
        p.X = x2 < x1 ? x2 - w : x2;
    p.Y = std::abs(y2 - y1) < S / 2 ? y2 - h / 2 : y2;
    return p;
}

void TSimpleNumScale::PaintTitle(TCanvas* PaintDC) {
    if (!Awake() || !Parent) return;
    TMyFont* font = Parent->GetFont();
    font->SelectNormalFont(PaintDC);
    const TScaleStatus axis = AxisOf(Status);

    const std::string title = Cut(GetText(true), 200);
    const TPoint ext = font->GetCodeExtent(title);
    const int w = ext.X, h = ext.Y;
    int xB, yB, xT, yT;
    Parent->GetAxisPos(axBottom, xB, yB);
    Parent->GetAxisPos(AxTop, xT, yT);
    // True when exactly one bottom-axis coordinate is zero; this chooses the side of the corner
    // for the title.
    const bool oneZero = (xB == 0) != (yB == 0);
    TPoint at = MissingPoint;
    if (axis == XAxis) {
        // When the box is turned enough, the title sits at the middle of the axis; otherwise it
        // goes above the top corner.
        if (std::fabs(Parent->CosRotation) >= 0.2f) {
            at = PlaceLabel(0.5f, 2 * h, w, h);
        } else {
            const TPoint p = Parent->GetPixel(static_cast<float>(xT), static_cast<float>(yB), 0);
            at = {oneZero ? p.X : p.X - w, p.Y - h - 1};
        }
    } else if (axis == YAxis) {
        if (std::fabs(Parent->SinRotation) >= 0.2f) {
            at = PlaceLabel(0.5f, (3 * h) / 2, w, h);
        } else {
            const TPoint p = Parent->GetPixel(static_cast<float>(xB), static_cast<float>(yT), 0);
            at = {oneZero ? p.X - w : p.X, p.Y - h - 1};
        }
    } else {
        int zx, zy;
        Parent->GetZAxisPos(zx, zy);
        const TPoint bottom = Parent->GetPixel(static_cast<float>(zx), static_cast<float>(zy), 0);
        const TPoint top = Parent->GetPixel(static_cast<float>(zx), static_cast<float>(zy), 1);
        // A Z axis whose projection is two pixels tall or less gets no title.
        if (std::abs(bottom.Y - top.Y) <= 2) return;
        at = {top.X, top.Y - h - 1};
    }
    if (title.empty()) return;
    font->ExtTextOut(PaintDC, at.X, at.Y, title);
    const TPoint drawn = font->GetExactExtent(PaintDC, RemoveCode(title));
    // The box takes the larger of the two measured extents, so labels keep clear of all of the
    // title.
    Parent->LabelBoxes.push_back({at.X, at.Y, at.X + std::max(w, drawn.X), at.Y + std::max(h, drawn.Y)});
}

void TSimpleNumScale::Paint(TCanvas* PaintDC) {
    if (!Awake() || !Parent) return;
    TMyFont* font = Parent->GetFont();
    font->SelectNormalFont(PaintDC);
    PaintDC->SetPen(TPenSpec{});

    // Labels that would run into a title or a label drawn before (of this
    // axis or another, as at the box's corners) are left out, so that a
    // crowded axis stays legible.
    std::vector<TRect>& taken = Parent->LabelBoxes;
    // With TSimpleNumScale's GetTicLocation, the loop stops past index NTics, so NTics + 1 ticks
    // are drawn.
    for (int i = 0;; ++i) {
        const float loc = GetTicLocation(i);
        if (IsMissingSingle(loc)) break;
        const std::string label = Cut(GetTicText(i), 200);
        // An empty label is measured as "9", so its tick still gets a length from the font height.
        const TPoint lext = font->GetExactExtent(PaintDC, label.empty() ? std::string("9") : label);
        const int lh = lext.Y, lw = label.empty() ? 0 : lext.X;
        // Example: a label height of 15 gives 5-pixel ticks, or 3 pixels without a label, and
        // sub-ticks of 3 or 2 pixels.
        const int L = label.empty() ? lh / 4 : lh / 3;
        int x1, y1, x2, y2;
        TicCoord(loc, x1, y1, x2, y2, L);
        Line(PaintDC, x1, y1, x2, y2);
        if (!label.empty()) {
            const TPoint p = PlaceLabel(loc, (2 * lh) / 3, lw, lh);
            const TRect box{p.X, p.Y, p.X + lw, p.Y + lh};
            // A skipped label leaves no box, so later labels may still use that space.
            if (std::none_of(taken.begin(), taken.end(), [&](const TRect& t) { return Overlap(box, t); })) {
                font->ExtTextOut(PaintDC, p.X, p.Y, label);
                taken.push_back(box);
            }
        }
        // Sub-ticks fill the gap after every tick except the last, and missing sub-tick positions
        // are skipped.
        if (i < NTics) {
            for (int j = 1; j < NSubTics; ++j) {
                const float sub = GetSubTicLocation(i, j);
                if (IsMissingSingle(sub)) continue;
                TicCoord(sub, x1, y1, x2, y2, (2 * L) / 3);
                Line(PaintDC, x1, y1, x2, y2);
            }
        }
    }
}

}  // namespace kerno

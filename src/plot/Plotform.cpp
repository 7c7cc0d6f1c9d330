/*
 * Implements TPlot's state changes, layout, projection, zoom and table export. Setters change mode
 * flags, then mark the layout stale through InvalidateLayout (PlotRect.Right = 0) and ask the host
 * to repaint. The next layout runs SetPlotRect, which carves the drawing area into header, box and
 * legend space and fits the projection through CalcNormalizedScales and FitProjection. GetPixel
 * and InverseGetPixel then map between the normalized unit cube and pixels using Origin, PixelXY,
 * PixelZ and the rotation's sine and cosine. NumberOutside together with the auto-rescale flag
 * decides whether the next paint rescales, and value series store their scale's position in Scales
 * as ScaleID.
 */
#include "plot/Plotform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace kerno {

namespace {

constexpr double HalfPi = std::numbers::pi / 2;
// Pixels further off than this are pulled in: far enough that lines towards
// them keep their direction through the drawing area.
constexpr double PixelReach = 20000;

// The value is held within PixelReach of [lo, hi] before rounding, so huge projections cannot
// overflow the int; with hi = 799, 1e9 becomes 20799.
int ClampPixel(double v, int lo, int hi) {
    return static_cast<int>(std::lround(std::clamp(v, lo - PixelReach, hi + PixelReach)));
}

}  // namespace

// A new plot rescales on its first paint and starts straight on: rotation 0 and tilt pi/2, so
// SinTilt is 1.
TPlot::TPlot() {
    SetAutoRescalable(true);
    SetRotation(0, static_cast<float>(HalfPi));
}

TPlot::~TPlot() = default;

// An open legend window counts as a legend even when the flag is off.
bool TPlot::HasLegend() const { return Flag(pmHasLegend) || (Host && Host->LegendWindowOpen()); }

// Right wins over top; with neither flag the legend is in its window if that is open, else below
// the box.
int TPlot::TypeOfLegend() const {
    if (Flag(pmLegendRight)) return ltRight;
    if (Flag(pmLegendTop)) return ltTop;
    return Host && Host->LegendWindowOpen() ? ltWindow : ltBottom;
}

// Turning the origin on rescales every scale at once; turning it off only clears the flag.
void TPlot::SetIncludeOrigin(bool on) {
    SetFlag(pmIncludeOrigin, on);
    if (on) {
        for (auto& s : Scales) s->Rescale();
        Invalidate();
    }
}

// Stacking switches the origin flag along with it.
void TPlot::SetStackData(bool on) {
    SetFlag(pmStackData, on);
    SetIncludeOrigin(on);
}

// Polar mode puts the X scale to sleep and includes the origin; turning it off wakes the X scale.
// The layout is redone either way.
void TPlot::SetPolarProjection(bool on) {
    if (on) {
        SetIncludeOrigin(true);
        if (TScale* x = FindScale(XAxis)) x->Status = SleepingX;
    } else if (TScale* x = FindScale(XAxis)) {
        x->Status = XAxis;
    }
    SetFlag(pmPolarProjection, on);
    InvalidateLayout();
}

void TPlot::SetPercentiles(bool on) {
    SetFlag(pmPercentiles, on);
    // The percentile header is set only over an empty sub header and cleared only while the sub
    // header is still exactly that text, so other text is left alone.
    if (on && FSubHeader.empty()) SetSubHeader(PercentileHeader());
    if (!on && FSubHeader == PercentileHeader()) SetSubHeader("");
}

// Non-finite values are ignored, others clamp to 0.01..10, and an unchanged value does nothing.
void TPlot::SetZoomFactor(float value) {
    if (!std::isfinite(value)) return;
    value = std::clamp(value, 0.01f, 10.0f);
    if (value == FZoomFactor) return;
    FZoomFactor = value;
    // The next paint rescales on the new drawing area.
    SetAutoRescalable(true);
    // More than MaxNumOutside points outside makes the next paint rescale.
    NumberOutside = MaxNumOutside + 1;
    ComputeTheRect();
    InvalidateLayout();
    Invalidate();
}

void TPlot::SetMainHeader(const std::string& text) {
    // Only a change between empty and non-empty moves the box, so only that invalidates the
    // layout.
    if (text.empty() != FMainHeader.empty()) InvalidateLayout();
    FMainHeader = text;
}

void TPlot::SetSubHeader(const std::string& text) {
    if (text.empty() != FSubHeader.empty()) InvalidateLayout();
    FSubHeader = text;
}

TMyFont* TPlot::GetFont() {
    // A shared font takes precedence; the own font is made on first use with a default spec and
    // kept from then on.
    if (sharedFont_) return sharedFont_;
    if (!ownFont_) {
        ownFont_ = std::make_unique<TMyFont>();
        ownFont_->Assign(TFontSpec{});
    }
    return ownFont_.get();
}

TScale* TPlot::FindScale(TScaleStatus status) const {
    // Two passes: first a scale whose status is exactly the axis, then any scale whose status maps
    // to that axis through AxisOf.
    const TScaleStatus axis = AxisOf(status);
    for (const auto& s : Scales)
        if (s->Status == axis) return s.get();
    for (const auto& s : Scales)
        if (AxisOf(s->Status) == axis) return s.get();
    return nullptr;
}

int TPlot::IndexOfScale(const TScale* scale) const {
    for (std::size_t i = 0; i < Scales.size(); ++i)
        if (Scales[i].get() == scale) return static_cast<int>(i);
    // -1 when the scale is not in the list.
    return -1;
}

TScale* TPlot::AddScale(std::unique_ptr<TScale> scale) {
    Scales.push_back(std::move(scale));
    return Scales.back().get();
}

void TPlot::ResetScales() {
    for (auto& s : Scales) s->Reset();
}

void TPlot::NewSeries(std::unique_ptr<TSeries> aSeries) {
    TSeries* added = aSeries.get();
    // The plot takes ownership and becomes the series' parent. From the second series on, the
    // legend turns on with a type by count, and the Y title is cleared when the series show
    // different parameters.
    added->SetParent(this);
    Series.push_back(std::move(aSeries));
    if (Series.size() > 1) {
        SetLegend(true, ltAuto);
        const auto parOf = [](const TSeries* s) { return s->YSeries ? s->YSeries->GetParID() : UnknownID; };
        const bool samePar = std::all_of(Series.begin(), Series.end(),
                                         [&](const auto& s) { return parOf(s.get()) == parOf(Series[0].get()); });
        if (!samePar)
            if (TScale* y = YScale()) y->SetTitle("");
    }
    // With no main header, a series from another sampler than the first names the header after its
    // own Y parameter.
    if (FMainHeader.empty()) {
        const auto samplerOf = [](const TSeries* s) { return s->YSeries ? s->YSeries->GetSamplerID() : UnknownID; };
        const bool sameSampler = std::all_of(Series.begin(), Series.end(), [&](const auto& s) {
            return samplerOf(s.get()) == samplerOf(Series[0].get());
        });
        if (!sameSampler && added->YSeries) SetMainHeader(added->GetParTitle(added->YSeries.get()));
    }
    // With an untitled Y scale, the X scale takes the new series' X parameter title when that is
    // known; with a titled Y scale, a title shared by another scale moves to the main header and
    // the sub header is cleared.
    if (Scales.size() >= 2) {
        TScale* y = YScale();
        if (y && y->Title.empty()) {
            // Only a value series that knows what it shows names the axis.
            TScale* x = XScale();
            if (x && added->XSeries && added->XSeries->GetParID() != UnknownID)
                x->SetTitle(added->GetParTitle(added->XSeries.get()));
        } else if (y) {
            for (const auto& s : Scales)
                if (s.get() != y && s->Status != YAxis && !s->Title.empty() && s->Title == y->Title) {
                    SetMainHeader(y->Title);
                    SetSubHeader("");
                    break;
                }
        }
    }
    InvalidateLayout();
}

bool TPlot::HasOneScale() const {
    // One value scale means exactly one Z-role scale when any exists, else exactly one Y-role
    // scale, counting sleeping ones; fewer than two series give false.
    if (Series.size() < 2) return false;
    int ys = 0, zs = 0;
    for (const auto& s : Scales) {
        const TScaleStatus axis = AxisOf(s->Status);
        if (axis == YAxis) ++ys;
        if (axis == ZAxis) ++zs;
    }
    return (zs > 0 ? zs : ys) == 1;
}

void TPlot::SetHasOneScale(bool value) {
    // Switches between one value scale shared by all series and one per series. Z is the value
    // axis when any scale has a Z role, else Y.
    if (Series.size() < 2) return;
    bool anyZ = false;
    for (const auto& s : Scales) anyZ = anyZ || AxisOf(s->Status) == ZAxis;
    const TScaleStatus awake = anyZ ? ZAxis : YAxis;
    const TScaleStatus sleeping = anyZ ? SleepingZ : SleepingY;
    const auto valOf = [anyZ](TSeries* s) { return anyZ ? s->ZSeries.get() : s->YSeries.get(); };
    std::vector<TScale*> kind;
    // kind holds the value-axis scales, awake or sleeping.
    for (const auto& s : Scales)
        if (AxisOf(s->Status) == awake) kind.push_back(s.get());

    // Value series keep their scale by pointer while scales come and go.
    std::vector<std::pair<TValSeries*, TScale*>> bound;
    // Erasing scales destroys them and shifts positions, so each value series' scale is held by
    // pointer here and turned into an index only at the end.
    for (auto& s : Series)
        for (TValSeries* v : {s->XSeries.get(), s->YSeries.get(), s->ZSeries.get()})
            if (v) bound.emplace_back(v, v->TheScale());

    if (value && kind.size() > 1) {
        // The scale that was the one before keeps its title: the first
        // titled scale of the kind, else the first.
        TScale* chosen = kind.front();
        for (TScale* s : kind)
            if (!s->Title.empty()) {
                chosen = s;
                break;
            }
        chosen->Status = awake;
        // Only the value series of each parent, as valOf picks, moves to the chosen scale; X
        // series keep theirs.
        for (auto& [v, scale] : bound)
            if (v == valOf(v->Parent)) scale = chosen;
        // Every other scale of the kind, awake or asleep, has no series left.
        std::erase_if(Scales, [&](const std::unique_ptr<TScale>& s) {
            return s.get() != chosen && AxisOf(s->Status) == awake;
        });
    } else if (!value && kind.size() == 1) {
        // The single scale sleeps and stays with the first series; each later series with a value
        // series gets a new sleeping scale of its own.
        kind[0]->Status = sleeping;
        for (std::size_t i = 1; i < Series.size(); ++i) {
            TValSeries* v = valOf(Series[i].get());
            if (!v) continue;
            TScale* own = AddScale(std::make_unique<TNumScale>("", this, sleeping));
            for (auto& [bv, scale] : bound)
                if (bv == v) scale = own;
        }
    } else {
        // Already one scale, or already several: nothing changes.
        return;
    }
    // Indices are taken after all erasing and adding; a scale not found maps to 0.
    for (auto& [v, scale] : bound) v->ScaleID = std::max(0, IndexOfScale(scale));
    // The scales have changed, so they are reset and the next paint rescales.
    SetAutoRescalable(true);
    ResetScales();
    NumberOutside = MaxNumOutside + 1;
    InvalidateLayout();
    Invalidate();
}

void TPlot::SetLegend(bool LegShow, int LegType) {
    if (LegType == ltAuto) {
        const std::size_t n = Series.size();
        // ltAuto picks by series count: 1..9 above the box, 10..31 to its right, otherwise a
        // window; 12 series give ltRight.
        LegType = n >= 1 && n <= 9 ? ltTop : n >= 10 && n <= 31 ? ltRight : ltWindow;
    }
    // ltWindowClosed only reports that the window went away: it keeps the flags and frees nothing.
    if (LegType != ltWindowClosed) {
        SetFlag(pmLegendRight, LegType == ltRight);
        SetFlag(pmLegendTop, LegType == ltTop);
        SetFlag(pmHasLegend, LegShow);
    }
    if (LegShow && LegType == ltWindow) {
        if (Host) Host->OpenLegendWindow();
    } else if (LegType != ltWindowClosed) {
        if (Host) Host->FreeLegendWindow();
    }
    InvalidateLayout();
    Invalidate();
}

void TPlot::SetRotation(float aRotation, float aTilt) {
    if (IsMissingSingle(aRotation) || !std::isfinite(aRotation)) {
        aRotation = static_cast<float>(30 * std::numbers::pi / 180);
        aTilt = static_cast<float>(15 * std::numbers::pi / 180);
    }
    if (!std::isfinite(aTilt)) aTilt = 0;
    Tilt = std::clamp(aTilt, 0.0f, static_cast<float>(HalfPi));
    SinRotation = static_cast<float>(std::sin(aRotation));
    CosRotation = static_cast<float>(std::cos(aRotation));
    SinTilt = static_cast<float>(std::sin(Tilt));
    // LeftPnt is the rotation's quadrant, 0..3 counterclockwise from 0 degrees; GetAxisPos adds it
    // so the corners it returns turn with the box.
    if (SinRotation >= 0)
        LeftPnt = CosRotation >= 0 ? 0 : 1;
    else
        LeftPnt = CosRotation < 0 ? 2 : 3;
    InvalidateLayout();
}

// AngleOf rebuilds the angle from its sine and cosine.
float TPlot::GetRotation() const { return static_cast<float>(AngleOf(SinRotation, CosRotation)); }

void TPlot::RotateBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // Horizontal motion turns and vertical motion tilts, about 0.9 degrees per pixel: 100 pixels
    // make pi/2.
    SetRotation(GetRotation() + dx * RadiansPerPixel, Tilt + dy * RadiansPerPixel);
}

bool TPlot::IsStraightOn() const {
    // No rotation and full tilt within float tolerance: the ordinary 2-D graph.
    return std::fabs(SinRotation) < 1e-6f && CosRotation > 0 && SinTilt > 1 - 1e-6f;
}

// X and Y turn by the rotation into the horizontal pixel; their depth term is shortened by SinTilt
// and Z adds straight up through PixelZ. A missing X or Y gives MissingPoint, a missing Z keeps
// the X pixel with a missing Y.
TPoint TPlot::GetPixel(float X, float Y, float Z) const {
    const auto bad = [](float v) { return IsMissingSingle(v) || !std::isfinite(v); };
    if (bad(X) || bad(Y)) return MissingPoint;
    const double px = PixelXY.X * static_cast<double>(X) * CosRotation + Origin.X +
                      PixelXY.Y * static_cast<double>(Y) * SinRotation;
    TPoint p{ClampPixel(px, 0, TheRect.Right - 1), MissingCoord};
    if (bad(Z)) return p;
    const double py = Origin.Y + std::round((PixelXY.Y * static_cast<double>(Y) * CosRotation -
                                             PixelXY.X * static_cast<double>(X) * SinRotation) *
                                                SinTilt +
                                            PixelZ * static_cast<double>(Z));
    p.Y = ClampPixel(py, 0, TheRect.Bottom - 1);
    return p;
}

// Solves GetPixel's X and Y terms at Z = 0 as a 2x2 linear system by Cramer's rule; with SinTilt 0
// the determinant is 0 and there is no inverse.
bool TPlot::InverseGetPixel(TPoint Pnt, float& X, float& Y) const {
    if (IsMissingPoint(Pnt)) return false;
    const double a11 = PixelXY.X * static_cast<double>(CosRotation), a12 = PixelXY.Y * static_cast<double>(SinRotation);
    const double a21 = -PixelXY.X * static_cast<double>(SinRotation) * SinTilt;
    const double a22 = PixelXY.Y * static_cast<double>(CosRotation) * SinTilt;
    const double det = a11 * a22 - a12 * a21;
    if (std::fabs(det) < 1e-12) return false;
    const double bx = Pnt.X - Origin.X, by = Pnt.Y - Origin.Y;
    X = static_cast<float>((bx * a22 - a12 * by) / det);
    Y = static_cast<float>((a11 * by - a21 * bx) / det);
    return true;
}

void TPlot::GetAxisPos(TAxisPos Pos, int& X, int& Y) const {
    // Corners of the unit base square in order, turned by LeftPnt: AxTop with LeftPnt 2 gives
    // index 3, corner (0, 0).
    static constexpr int corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const int k = (Pos + LeftPnt) % 4;
    X = corners[k][0];
    Y = corners[k][1];
}

void TPlot::GetZAxisPos(int& X, int& Y) const {
    int xl, yl, xr, yr;
    GetAxisPos(AxLeft, xl, yl);
    GetAxisPos(AxRight, xr, yr);
    const TPoint left = GetPixel(static_cast<float>(xl), static_cast<float>(yl), 0);
    const TPoint right = GetPixel(static_cast<float>(xr), static_cast<float>(yr), 0);
    // The Z axis stands at the left corner unless that lies well below the right one, more than a
    // quarter of the height left after PixelZ; then it stands at the top corner.
    if (left.Y - right.Y > (PlotRect.Height() - std::abs(PixelZ)) / 4.0) {
        GetAxisPos(AxTop, X, Y);
    } else {
        X = xl;
        Y = yl;
    }
}

void TPlot::ComputeTheRect() {
    // Trims the client area equally on each side, or grows it past the client when zoom exceeds 1;
    // zoom 0.5 on an 800-wide client trims 200 pixels left and right.
    const int dx = static_cast<int>(std::lround((1 - FZoomFactor) * client_.Width() / 2.0));
    const int dy = static_cast<int>(std::lround((1 - FZoomFactor) * client_.Height() / 2.0));
    TheRect = {client_.Left + dx, client_.Top + dy, client_.Right - dx, client_.Bottom - dy};
}

void TPlot::SetClientRect(TRect client) {
    client_ = client;
    ComputeTheRect();
    InvalidateLayout();
}

void TPlot::SetPlotRect(TCanvas* PaintDC) {
    // Order matters: margins for headers and labels, then the legend's share, the polar square,
    // the projection, and last the legend's place against the final box.
    ComputeTheRect();
    TMyFont* font = GetFont();
    font->SelectNormalFont(PaintDC);
    // One tick label's extent sets the margins: its width on the left, half on the right, a line
    // per header plus one on top, three lines at the bottom.
    const TPoint ext = font->GetExactExtent(PaintDC, "9.9999 ");
    font->Deselect();
    const int w = ext.X, h = ext.Y;
    TRect box;
    box.Top = TheRect.Top + h + (FMainHeader.empty() ? 0 : h) + (FSubHeader.empty() ? 0 : h);
    box.Left = TheRect.Left + w;
    box.Bottom = TheRect.Bottom - 3 * h;
    box.Right = TheRect.Right - w / 2;
    LegendRect = {};
    int type = ltBottom;
    if (HasLegend() && !Series.empty()) {
        SetLegendRect(PaintDC);
        type = TypeOfLegend();
        const int lw = LegendRect.Width(), lh = LegendRect.Height();
        if (type == ltRight) {
            const int right = TheRect.Right - lw - 3;
            // A legend that would take more than two thirds of the room is dropped, so the box
            // keeps at least a third.
            if ((right - box.Left) * 2 < lw)
                LegendRect = {};
            else
                box.Right = right;
        } else if ((box.Height() - lh) * 2 < lh) {
            LegendRect = {};
        } else if (type == ltTop) {
            box.Top += lh;
        } else {
            box.Bottom -= lh;
        }
    }
    if (PolarProjection() && IsStraightOn() && !box.IsEmpty()) {
        // Equal units across and up: a circle stays a circle.
        const int side = std::min(box.Width(), box.Height());
        box.Left += (box.Width() - side) / 2;
        box.Right = box.Left + side;
        box.Top += (box.Height() - side) / 2;
        box.Bottom = box.Top + side;
    }
    PlotRect = box;
    if (PlotRect.Right == 0) PlotRect.Right = -1;  // 0 would ask for the layout again
    // The projection is fitted only to a box with room.
    if (!box.IsEmpty()) CalcNormalizedScales(PaintDC, 0);
    if (!LegendRect.IsEmpty()) {
        const int lw = LegendRect.Width(), lh = LegendRect.Height();
        TPoint at;
        // Right of the box at the area's edge, above it past a line of spacing, or below the three
        // lines of labels.
        if (type == ltRight)
            at = {TheRect.Right - lw, box.Top + 2};
        else if (type == ltTop)
            at = {box.Left, box.Top - lh - h};
        else
            at = {box.Left, box.Bottom + 3 * h};
        LegendRect = {at.X, at.Y, at.X + lw, at.Y + lh};
    }
}

// Puts the base's left and right corners on the box's left and right edges, its bottom corner on
// the bottom edge, and the top corner at Z = 1 on the top edge. r is the base's width in units of
// PixelXY.X; near zero it is edge-on and nothing fits.
bool TPlot::FitProjection(const TRect& box, double d) {
    int xL, yL, xR, yR, xB, yB, xT, yT;
    GetAxisPos(AxLeft, xL, yL);
    GetAxisPos(AxRight, xR, yR);
    GetAxisPos(axBottom, xB, yB);
    GetAxisPos(AxTop, xT, yT);
    const double c = CosRotation, s = SinRotation, st = SinTilt;
    const double r = (xR - xL) * c + d * (yR - yL) * s;
    if (std::fabs(r) < 1e-6) return false;
    // A nearly edge-on base square must not blow the scale beyond any pixel.
    const double p = std::clamp((box.Right - box.Left) / r, -1e7, 1e7);
    PixelXY.X = static_cast<int>(std::lround(p));
    PixelXY.Y = static_cast<int>(std::lround(d * PixelXY.X));
    Origin.X = static_cast<int>(std::lround(box.Left - p * (xL * c + d * yL * s)));
    Origin.Y = static_cast<int>(std::lround(box.Bottom - p * st * (d * yB * c - xB * s)));
    PixelZ = static_cast<int>(std::lround((box.Top - box.Bottom) - p * st * (d * (yT - yB) * c - (xT - xB) * s)));
    return true;
}

void TPlot::CalcNormalizedScales(TCanvas* PaintDC, int depth) {
    const TRect box = PlotRect;
    const double bw = box.Width(), bh = box.Height();
    // The box's aspect, negative because pixel Y grows downwards, inverted when |sin| exceeds
    // |cos|. A 600x400 straight-on box gives d = a = -2/3, so PixelXY becomes (600, -400).
    double a = -bh / bw;
    if (std::fabs(SinRotation) > std::fabs(CosRotation)) a = 1 / a;
    // Ratio of the Y to the X pixel scale: a in the straight-on view, -1 at 45 degrees.
    const double d = std::fabs(std::fabs(SinRotation) - std::fabs(CosRotation)) * (a + 1) - 1;
    // A degenerate view falls back to the default 3-D rotation and redoes the whole layout.
    if (!FitProjection(box, d)) {
        if (depth > 0) return;
        SetRotation(MissingSingle(), 0);
        SetPlotRect(PaintDC);
        return;
    }
    // Give the Z axis its share of the height: narrow the base square until
    // the box's top corner at Z = 1 leaves about that much.
    const int f = static_cast<int>(std::lround(std::cos(Tilt) * 0.15 * (box.Top - box.Bottom)));
    if (PixelZ > f - 2) {
        // Bisection on the horizontal inset: a larger inset shrinks the base and leaves more
        // height to Z, making PixelZ more negative. The last fit tried stays.
        int low = 0, high = box.Width() / 2;
        while (high - low > 2) {
            const int m = low + (high - low) / 2;
            FitProjection({box.Left + m, box.Top, box.Right - m, box.Bottom}, d);
            if (std::abs(PixelZ - f) <= 1) break;
            if (PixelZ > f)
                low = m;
            else
                high = m;
        }
    } else if (PixelZ < 10 * f) {
        // A Z axis taller than ten times f is capped there.
        PixelZ = 10 * f;
    }
}

void TPlot::UnitePolarExtents() {
    auto* x = dynamic_cast<TSimpleNumScale*>(XScale());
    auto* y = dynamic_cast<TSimpleNumScale*>(YScale());
    // Only two simple numeric scales with ranges are united; X -2..5 and Y -1..3 both become
    // -5..5.
    if (!x || !y || IsMissingSingle(x->RealMin) || IsMissingSingle(y->RealMin)) return;
    // Symmetric about the origin, which sits in the middle of the box.
    const float reach = std::max({std::fabs(x->RealMin), std::fabs(x->RealMax), std::fabs(y->RealMin),
                                  std::fabs(y->RealMax)});
    x->RealMin = y->RealMin = -reach;
    x->RealMax = y->RealMax = reach;
}

void TPlot::Reset() {
    ResetScales();
    WMInitReplay();
    SetAutoRescalable(true);
    SetSlowPlot(false);
}

void TPlot::WMInitReplay() {
    // TheRow -1 means no rows yet.
    TheRow = -1;
    WMCancelReplay();
}

void TPlot::WMCancelReplay() {
    NumberOutside = 0;
    for (auto& s : Series) s->Notify();
    Invalidate();
}

void TPlot::ZoomIn(TRect ZoomRect) {
    // 10 pixels or less on a side, as from a click without a drag, is no zoom.
    if (std::abs(ZoomRect.Right - ZoomRect.Left) <= 10 || std::abs(ZoomRect.Bottom - ZoomRect.Top) <= 10) return;
    // The base under the rectangle's corners; a rotated box turns the
    // rectangle into a four-sided figure on the base, so all four corners
    // count. What lies beyond the box stays beyond: the new ranges are
    // within the old ones, and Z keeps its range.
    const TPoint corners[4] = {{ZoomRect.Left, ZoomRect.Bottom},
                               {ZoomRect.Right, ZoomRect.Top},
                               {ZoomRect.Left, ZoomRect.Top},
                               {ZoomRect.Right, ZoomRect.Bottom}};
    // Bounds start inverted so the first corner sets them; each coordinate is clamped to the unit
    // square.
    float lowX = 1, highX = 0, lowY = 1, highY = 0;
    for (const TPoint& c : corners) {
        float x, y;
        // A corner without an inverse abandons the zoom with nothing changed.
        if (!InverseGetPixel(c, x, y) || !std::isfinite(x) || !std::isfinite(y)) return;
        lowX = std::min(lowX, std::clamp(x, 0.0f, 1.0f));
        highX = std::max(highX, std::clamp(x, 0.0f, 1.0f));
        lowY = std::min(lowY, std::clamp(y, 0.0f, 1.0f));
        highY = std::max(highY, std::clamp(y, 0.0f, 1.0f));
    }
    // A sliver of the box (or a rectangle beside it) is no view.
    constexpr float least = 0.01f;
    if (highX - lowX < least || highY - lowY < least) return;
    SetAutoRescalable(false);
    SetSlowPlot(true);
    // Tidy ends may round beyond the box; a zoom never shows more than it had.
    const auto narrow = [](TScale* s, float lo, float hi) {
        if (!s) return;
        auto* n = dynamic_cast<TSimpleNumScale*>(s);
        const float oldMin = n ? n->Minimum() : 0, oldMax = n ? n->Maximum() : 0;
        s->SetRange(lo, hi);
        // Non-numeric scales, or ones without a valid old range, keep what SetRange gave;
        // otherwise ends past the old ones are pulled back and TSimpleNumScale's own Rescale runs,
        // not an override.
        if (!n || !(oldMin < oldMax)) return;
        const bool low = n->Minimum() < oldMin, high = n->Maximum() > oldMax;
        if (low) n->SetMinimum(oldMin);
        if (high) n->SetMaximum(oldMax);
        if (low || high) n->TSimpleNumScale::Rescale();
    };
    narrow(XScale(), lowX, highX);
    narrow(YScale(), lowY, highY);
    NumberOutside = 0;
    Invalidate();
}

bool TPlot::CanHavePercentiles() {
    // True when X falls back at some row and that row's value comes again later: X 0,1,0,1,0 gives
    // true, X 0,1,2,0,1 false. Three rows at least.
    if (TheRow <= 1 || Series.empty() || !Series[0]->XSeries) return false;
    TValSeries* xs = Series[0]->XSeries.get();
    std::vector<float> x(static_cast<std::size_t>(TheRow) + 1);
    for (int r = 0; r <= TheRow; ++r) {
        // SeriesSum restarts at 0 before each read.
        SeriesSum = 0;
        x[r] = xs->GetVal(r, 0);
    }
    for (int r = 1; r <= TheRow; ++r) {
        if (!(x[r] < x[r - 1])) continue;
        for (int later = r + 1; later <= TheRow; ++later)
            if (x[later] == x[r]) return true;
    }
    return false;
}

std::string TPlot::SaveAscii() {
    std::string out;
    // Missing or non-finite values leave an empty cell.
    const auto cell = [](float v) { return IsMissingSingle(v) || !std::isfinite(v) ? std::string() : FormatGeneral(7, v); };
    const auto axisTitle = [](const TValSeries* v, const char* fallback) {
        const TScale* s = v ? v->TheScale() : nullptr;
        const std::string t = s ? RemoveCode(s->Title) : std::string();
        return t.empty() ? std::string(fallback) : t;
    };
    bool first = true;
    // Header columns are each series' present X, Y, Z, titled by its scale's title through
    // RemoveCode, or by the axis letter; several series prefix their own titles.
    for (const auto& s : Series) {
        const std::string prefix = Series.size() > 1 ? RemoveCode(s->GetTitle()) + ": " : "";
        for (auto [v, name] : {std::pair{s->XSeries.get(), "X"}, {s->YSeries.get(), "Y"}, {s->ZSeries.get(), "Z"}}) {
            if (!v) continue;
            out += (first ? "" : "\t") + prefix + axisTitle(v, name);
            first = false;
        }
    }
    out += "\n";
    for (int row = 0; row <= TheRow; ++row) {
        int points = 0;
        // A row gives as many lines as its longest series has points there; shorter series fill
        // with empty cells, so each line has the header's cell count.
        for (const auto& s : Series) points = std::max<int>(points, s->NPoints(row));
        for (int j = 0; j < points; ++j) {
            // SeriesSum, the running sum across series, restarts for each line.
            SeriesSum = 0;
            std::string line;
            bool firstCell = true;
            for (const auto& s : Series) {
                float x, y, z;
                if (j < s->NPoints(row))
                    s->GetValues(row, j, x, y, z);
                else
                    x = y = z = MissingSingle();
                for (auto [v, value] : {std::pair{s->XSeries.get(), x}, {s->YSeries.get(), y}, {s->ZSeries.get(), z}}) {
                    if (!v) continue;
                    line += (firstCell ? "" : "\t") + cell(value);
                    firstCell = false;
                }
            }
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace kerno

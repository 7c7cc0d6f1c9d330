/*
 * Value series turn a row and point index into a value: they read it raw through NoTransform, then
 * pass it to an optional transformer, and each is bound by index to one of the plot's scales. A
 * series reads its X, Y and Z value series for each row and maps the values to normalized
 * positions and a pixel, through polar coordinates when the plot asks. It then joins each point to
 * the previous one with its pen. Lastpnt carries that previous point across calls and rows, and
 * Reset starts a fresh line.
 */
#include "plot/Series.h"

#include <cmath>
#include <numbers>

#include "core/KerTypes.h"
#include "plot/Plotform.h"

namespace kerno {

namespace {
// A value counts as absent when it is the missing marker, an infinity or NaN, so such values never
// reach a scale.
bool Missing(float v) { return IsMissingSingle(v) || !std::isfinite(v); }
}  // namespace

void TStackTransformer::Transform(float& Value, int, std::uint16_t) {
    // Missing values pass through and leave the sum alone; otherwise the plot's running sum grows,
    // so values 2 then 3 are delivered as 2 and 5.
    if (Missing(Value)) return;
    plot_->SeriesSum += Value;
    Value = plot_->SeriesSum;
}

TValSeries::TValSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus) : plot_(aPlot) {
    // Without a scale, a new numeric scale with an empty title is handed to the plot, and the
    // series keeps only its index.
    if (!aScale) aScale = aPlot->AddScale(std::make_unique<TNumScale>("", aPlot, ScaleStatus));
    ScaleID = aPlot->IndexOfScale(aScale);
}

void TValSeries::SetTransformer(std::unique_ptr<TTransformer> aTransformer) { Transformer = std::move(aTransformer); }

float TValSeries::CurrentTime() const { return MissingSingle(); }

float TValSeries::GetVal(int aRow, std::uint16_t Index) {
    float value = MissingSingle();
    // The transformer sees the value even when it is missing, so each transformer must skip
    // missing values itself.
    NoTransform(value, aRow, Index);
    if (Transformer) Transformer->Transform(value, aRow, Index);
    return value;
}

bool TValSeries::NoTransform(float& Value, int, std::uint16_t) {
    Value = MissingSingle();
    return false;
}

TScale* TValSeries::TheScale() const {
    // An index outside the plot's list gives null, which callers treat as a point that cannot be
    // placed.
    return ScaleID >= 0 && static_cast<std::size_t>(ScaleID) < plot_->Scales.size() ? plot_->Scales[ScaleID].get() : nullptr;
}

TDataValSeries::TDataValSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus, std::vector<float> values)
    : TValSeries(aPlot, aScale, ScaleStatus), Values(std::move(values)) {}

bool TDataValSeries::NoTransform(float& Value, int aRow, std::uint16_t) {
    if (aRow < 0 || static_cast<std::size_t>(aRow) >= Values.size() || Missing(Values[aRow])) {
        Value = MissingSingle();
        return false;
    }
    Value = Values[aRow];
    return true;
}

TSeries::TSeries(TPlot* aParent, std::unique_ptr<TValSeries> aX, std::unique_ptr<TValSeries> aY,
                 std::unique_ptr<TValSeries> aZ, int aNumber, TMarkedPenStyles Style)
    : ThePen(std::make_unique<TMarkedPen>(0, 0, 0, 0)), Parent(aParent) {
    ThePen->SetDefaultPen(aNumber, Style);
    SetValSeries(std::move(aX), std::move(aY), std::move(aZ));
    TSeries::Reset();
}

void TSeries::SetValSeries(std::unique_ptr<TValSeries> aX, std::unique_ptr<TValSeries> aY,
                           std::unique_ptr<TValSeries> aZ) {
    // A missing X or Y becomes a base value series on the plot's first scale of that axis, which
    // reads only missing values; Z may stay null.
    XSeries = aX ? std::move(aX) : std::make_unique<TValSeries>(Parent, Parent->FindScale(XAxis), XAxis);
    YSeries = aY ? std::move(aY) : std::make_unique<TValSeries>(Parent, Parent->FindScale(YAxis), YAxis);
    ZSeries = std::move(aZ);
    for (TValSeries* v : {XSeries.get(), YSeries.get(), ZSeries.get()})
        if (v) v->SetParent(this);
}

void TSeries::SetTitle(const std::string& aTitle) {
    // Clearing first lets GetTitle give the default, so a title equal to it is not stored and the
    // series keeps following its Y scale's title.
    Title.reset();
    if (aTitle != GetTitle()) Title = aTitle;
}

std::string TSeries::GetTitle() const { return Title ? *Title : GetDefaultTitle(); }

std::string TSeries::GetParTitle(const TValSeries*) const { return "Par Series"; }

std::string TSeries::GetDefaultTitle() const {
    const TScale* scale = YSeries ? YSeries->TheScale() : nullptr;
    return scale ? scale->Title : "";
}

void TSeries::GetValues(int aRow, int Index, float& X, float& Y, float& Z) {
    const auto i = static_cast<std::uint16_t>(Index);
    X = XSeries ? XSeries->GetVal(aRow, i) : MissingSingle();
    Y = YSeries ? YSeries->GetVal(aRow, i) : MissingSingle();
    // Z is 0, not missing, when there is no Z series, so 2-D points pass the missing check.
    Z = ZSeries ? ZSeries->GetVal(aRow, i) : 0.0f;
}

bool TSeries::TranslatePoint(TPoint& Pnt, float ValueX, float ValueY, float ValueZ) {
    float x, y, z;
    return TranslateNormalized(Pnt, ValueX, ValueY, ValueZ, x, y, z);
}

bool TSeries::TranslateNormalized(TPoint& Pnt, float ValueX, float ValueY, float ValueZ, float& x, float& y,
                                  float& z) {
    Pnt = MissingPoint;
    x = y = z = MissingSingle();
    if (Missing(ValueX) || Missing(ValueY) || Missing(ValueZ)) return false;
    if (Parent->PolarProjection()) {
        // X is the angle (PolarPeriod a full turn), Y the radius.
        const double angle = ValueX * 2 * std::numbers::pi / Parent->PolarPeriod;
        const double radius = ValueY;
        ValueX = static_cast<float>(std::cos(angle) * radius);
        ValueY = static_cast<float>(std::sin(angle) * radius);
    }
    TScale* xs = XSeries ? XSeries->TheScale() : nullptr;
    TScale* ys = YSeries ? YSeries->TheScale() : nullptr;
    if (!xs || !ys) return false;
    TScale* zs = ZSeries ? ZSeries->TheScale() : nullptr;
    x = xs->Translate(ValueX);
    y = ys->Translate(ValueY);
    z = zs ? zs->Translate(ValueZ) : 0.0f;
    if (IsMissingSingle(z)) return false;
    Pnt = Parent->GetPixel(x, y, z);
    if (Pnt.X == MissingCoord || Pnt.Y == MissingCoord) {
        Pnt = MissingPoint;
        return false;
    }
    // A pixel exists here, yet the point is inside only if all normalized coordinates lie in [0,
    // 1]; x = 1.2 gives a pixel and false.
    const auto in = [](float v) { return v >= 0 && v <= 1; };
    return in(x) && in(y) && in(z);
}

bool TSeries::GetPoint(TPoint& Pnt, int aRow, int Index) {
    float x, y, z;
    GetValues(aRow, Index, x, y, z);
    return TranslatePoint(Pnt, x, y, z);
}

int TSeries::PaintPoint(TCanvas* PaintDC, int aRow) {
    const int n = NPoints(aRow);
    CheckTimeBreak();
    // With the default of 25, rows 0, 25, 50 and so on arm an arrow, which is spent on the next
    // segment of nonzero length; 0 or less arms none.
    if (SkipArrowCount > 0 && aRow % SkipArrowCount == 0) DrawArrow = true;
    if (n == 0) return 1;
    int outside = 0;
    for (int j = 0; j < n; ++j) {
        float x, y, z;
        GetValues(aRow, j, x, y, z);
        if (!DrawPoint(PaintDC, x, y, z)) ++outside;
    }
    return outside;
}

bool TSeries::DrawPoint(TCanvas* PaintDC, float ValueX, float ValueY, float ValueZ) {
    TPoint p;
    float x, y, z;
    const bool inside = TranslateNormalized(p, ValueX, ValueY, ValueZ, x, y, z);
    // A point above or below the box still joins the line when its foot on
    // the base lies inside.
    const auto in = [](float v) { return v >= 0 && v <= 1; };
    const bool footInside = !IsMissingSingle(x) && !IsMissingSingle(y) && in(x) && in(y);
    // A zoomed 3-D box cannot be cut at a rectangle: what lies beyond it is
    // left out, and a line breaks there.
    const bool zoomed3D = !Parent->AutoRescalable() && !Parent->IsStraightOn();
    if (zoomed3D && !inside) {
        Lastpnt = MissingPoint;
        // A point with a missing value is not counted outside; any other point beyond the zoomed
        // box is.
        return Missing(ValueX) || Missing(ValueY) || Missing(ValueZ);
    }
    // Otherwise no segment leads into this point, but it still starts the next one through
    // Lastpnt.
    if (inside || Missing(ValueZ) || ValueZ == 0 || footInside) {
        ThePen->DrawMarkedLine(PaintDC, Lastpnt, p);
        if (Arrows > 3 && DrawArrow && !(Lastpnt == p)) {
            ThePen->DrawAbsArrow(PaintDC, Lastpnt, p, Arrows);
            DrawArrow = false;
        }
    }
    Lastpnt = p;
    if (inside) return true;
    // A value that is missing, or that a scale with a range cannot place
    // (zero on a logarithmic axis), is skipped: it lies nowhere, so it is
    // not outside and asks for no rescale.
    if (Missing(ValueX) || Missing(ValueY) || Missing(ValueZ)) return true;
    const auto unplaceable = [](float v, const TValSeries* vs) {
        const TScale* s = vs ? vs->TheScale() : nullptr;
        // A coordinate left without a position is skipped only if its scale already has a range;
        // on a reset scale the point counts as outside.
        return IsMissingSingle(v) && s && !s->IsReset();
    };
    return unplaceable(x, XSeries.get()) || unplaceable(y, YSeries.get()) || unplaceable(z, ZSeries.get());
}

}  // namespace kerno

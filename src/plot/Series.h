// Plot series: value series deliver the X, Y and Z values of every data row
// through one of the plot's scales; a series joins them with its marked pen,
// with markers and arrowheads, and counts the points outside the box.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/Canvas.h"
#include "plot/Pen.h"
#include "plot/Scales.h"

namespace kerno {

class TPlot;
class TSeries;

// Post-processes every value a value series delivers.
class TTransformer {
public:
    virtual ~TTransformer() = default;
    virtual void Transform(float& Value, int aRow, std::uint16_t Index) { (void)Value, (void)aRow, (void)Index; }
};

// Stacks the series of a plot: every value is added to the plot's running
// sum of the row, and the sum is delivered.
class TStackTransformer : public TTransformer {
public:
    explicit TStackTransformer(TPlot* aPlot) : plot_(aPlot) {}
    void Transform(float& Value, int aRow, std::uint16_t Index) override;

private:
    TPlot* plot_;
};

inline constexpr std::uint16_t UnknownID = 65535;

class TValSeries {
public:
    int ScaleID = 0;  // index of its scale in the plot's Scales
    TSeries* Parent = nullptr;
    std::unique_ptr<TTransformer> Transformer;

    // Bound to aScale, or to a new numeric scale with the given status that
    // is added to the plot. The series becomes the parent when it takes it.
    TValSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus);
    virtual ~TValSeries() = default;
    TValSeries(const TValSeries&) = delete;
    TValSeries& operator=(const TValSeries&) = delete;

    virtual void SetTransformer(std::unique_ptr<TTransformer> aTransformer);
    virtual std::uint16_t GetSamplerID() const { return UnknownID; }
    virtual std::uint16_t GetParID() const { return UnknownID; }
    virtual bool IsDate() const { return false; }
    virtual float CurrentTime() const;
    // The value of row aRow, point Index, after the transformer.
    virtual float GetVal(int aRow, std::uint16_t Index);
    // The raw value; false (and missing) when there is none.
    virtual bool NoTransform(float& Value, int aRow, std::uint16_t Index);
    virtual void Reset() {}

    TScale* TheScale() const;
    TPlot* Plot() const { return plot_; }
    void SetParent(TSeries* aParent) { Parent = aParent; }

private:
    TPlot* plot_;
};

// Values held in memory, one per row (a missing value or NaN is no value).
class TDataValSeries : public TValSeries {
public:
    std::vector<float> Values;
    TDataValSeries(TPlot* aPlot, TScale* aScale, TScaleStatus ScaleStatus, std::vector<float> values = {});
    bool NoTransform(float& Value, int aRow, std::uint16_t Index) override;
};

class TSeries {
public:
    int Arrows = 0;  // arrowhead size in pixels; drawn when above 3
    int SkipArrowCount = 25;
    bool DrawArrow = false;
    std::unique_ptr<TMarkedPen> ThePen;
    TPoint Lastpnt = MissingPoint;
    TPlot* Parent;
    std::unique_ptr<TValSeries> XSeries, YSeries, ZSeries;
    std::optional<std::string> Title;  // none: the default title is shown

    // Missing aX or aY: a base value series on the plot's first X (Y) scale.
    TSeries(TPlot* aParent, std::unique_ptr<TValSeries> aX, std::unique_ptr<TValSeries> aY,
            std::unique_ptr<TValSeries> aZ, int aNumber, TMarkedPenStyles Style);
    virtual ~TSeries() = default;
    TSeries(const TSeries&) = delete;
    TSeries& operator=(const TSeries&) = delete;

    virtual void SetTitle(const std::string& aTitle);
    virtual void Postpaint(TCanvas* PaintDC) { (void)PaintDC; }
    virtual std::string GetTitle() const;
    virtual std::string GetParTitle(const TValSeries* ValSeries) const;
    virtual std::string GetDefaultTitle() const;
    virtual const void* GetSamplerCollection() const { return nullptr; }
    virtual void CheckTimeBreak() {}
    // The plot restarts its rows.
    virtual void Notify() { Reset(); }
    virtual std::uint16_t NPoints(int aRow) const { (void)aRow; return 1; }
    // Paints one row; the number of its points outside the box.
    virtual int PaintPoint(TCanvas* PaintDC, int aRow);
    // Draws one point; false when it lies outside the box or cannot be
    // placed yet (a scale without range). Missing values are skipped.
    virtual bool DrawPoint(TCanvas* PaintDC, float ValueX, float ValueY, float ValueZ);
    virtual void Reset() { Lastpnt = MissingPoint; }

    void SetValSeries(std::unique_ptr<TValSeries> aX, std::unique_ptr<TValSeries> aY,
                      std::unique_ptr<TValSeries> aZ);
    void Flush(TCanvas* PaintDC) { ThePen->FlushBuffer(PaintDC); }
    void SetParent(TPlot* aParent) { Parent = aParent; }
    // The pixel of a point; true when the point lies inside the box.
    bool TranslatePoint(TPoint& Pnt, float ValueX, float ValueY, float ValueZ);
    // The same, giving the normalized coordinates too (missing when none).
    bool TranslateNormalized(TPoint& Pnt, float ValueX, float ValueY, float ValueZ, float& x, float& y, float& z);
    bool GetPoint(TPoint& Pnt, int aRow, int Index);
    // X, Y and Z (0 without a Z series) of a row's point.
    void GetValues(int aRow, int Index, float& X, float& Y, float& Z);
};

}  // namespace kerno

// The plot: a list of scales and a list of series drawn in a box that is
// seen straight on (an ordinary graph) or rotated and tilted (a 3-D box),
// with headers, axes and a legend. It maps data through the scales into the
// unit cube and then into pixels, rescales itself from the data it drew,
// zooms, stacks series into areas, draws percentile bands over repeated
// sweeps and polar plots, and writes its data as a table. It paints on any
// canvas; a window (app/PlotChild.h) shows it on screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/Canvas.h"
#include "plot/Scales.h"
#include "plot/Series.h"
#include "plot/WndTool.h"

namespace kerno {

enum TAxisPos { AxLeft, AxTop, AxRight, axBottom };

// Plot mode flags.
enum : std::uint16_t {
    pmAutoRescalable = 0x0001,
    pmSlowPlot = 0x0002,
    pmHasLegend = 0x0004,
    pmLegendRight = 0x0008,
    pmLegendTop = 0x0010,
    pmIncludeOrigin = 0x0020,
    pmStackData = 0x0040,
    pmHideAveraging = 0x0080,
    pmPolarProjection = 0x0100,
    pmPercentiles = 0x0200,
    pmConnectTimeBreak = 0x0400,
};

// Legend types of SetLegend: 0 a window of its own (with a column below the
// box), 1 rows below the box, 2 chosen by the number of series, 3 the legend
// window has closed, 8 a column right of the box, 16 rows above the box.
enum : int { ltWindow = 0, ltBottom = 1, ltAuto = 2, ltWindowClosed = 3, ltRight = 8, ltTop = 16 };

// What the plot asks of the window that shows it.
class TPlotHost {
public:
    virtual ~TPlotHost() = default;
    virtual void Invalidate() = 0;
    virtual bool LegendWindowOpen() const { return false; }
    // Creates the legend window, or brings it to the front.
    virtual void OpenLegendWindow() {}
    virtual void FreeLegendWindow() {}
    // Polled during long paints: the user asked to stop.
    virtual bool EscapeRequested() { return false; }
};

class TPlot {
public:
    std::vector<std::unique_ptr<TScale>> Scales;
    std::vector<std::unique_ptr<TSeries>> Series;  // in drawing and legend order
    int TheRow = -1;                                // last data row
    float SeriesSum = 0;                            // running sum of one row, for stacking
    int NumberOutside = 15;                         // 15 at start, so that the first paint rescales
    int MaxNumOutside = 15;
    float PolarPeriod = 1;
    float SinTilt = 1, Tilt = 0, SinRotation = 0, CosRotation = 1;
    TRect PlotRect;  // the box; Right = 0 asks for a new layout
    TRect TheRect;   // the drawing area
    TPoint Origin, PixelXY;
    int PixelZ = 0;
    std::uint8_t LeftPnt = 0;
    TRect LegendRect;
    // Where axis titles and tick labels were written in this paint; a label
    // that would run into one of them is left out.
    std::vector<TRect> LabelBoxes;
    TPlotHost* Host = nullptr;
    // Rows between two looks at the Escape key in long paints.
    static constexpr int EscapeRows = 20;

    TPlot();
    virtual ~TPlot();
    TPlot(const TPlot&) = delete;
    TPlot& operator=(const TPlot&) = delete;

    // Mode flags.
    std::uint16_t PlotMode() const { return FPlotMode; }
    bool AutoRescalable() const { return Flag(pmAutoRescalable); }
    void SetAutoRescalable(bool on) { SetFlag(pmAutoRescalable, on); }
    bool SlowPlot() const { return Flag(pmSlowPlot); }
    void SetSlowPlot(bool on) { SetFlag(pmSlowPlot, on); }
    bool HasLegend() const;
    int TypeOfLegend() const;
    bool IncludeOrigin() const { return Flag(pmIncludeOrigin); }
    void SetIncludeOrigin(bool on);
    bool StackData() const { return Flag(pmStackData); }
    void SetStackData(bool on);
    bool HideAveraging() const { return Flag(pmHideAveraging); }
    void SetHideAveraging(bool on) { SetFlag(pmHideAveraging, on); }
    bool PolarProjection() const { return Flag(pmPolarProjection); }
    void SetPolarProjection(bool on);
    bool Percentiles() const { return Flag(pmPercentiles); }
    void SetPercentiles(bool on);
    bool ConnectTimeBreak() const { return Flag(pmConnectTimeBreak); }
    void SetConnectTimeBreak(bool on) { SetFlag(pmConnectTimeBreak, on); }

    float ZoomFactor() const { return FZoomFactor; }
    void SetZoomFactor(float value);
    bool HasOneScale() const;
    void SetHasOneScale(bool value);
    std::uint16_t AveragingDays() const { return FAveragingDays; }
    virtual void SetAveragingDays(std::uint16_t value) { FAveragingDays = value; }
    // Empty: no header.
    const std::string& MainHeader() const { return FMainHeader; }
    void SetMainHeader(const std::string& text);
    const std::string& SubHeader() const { return FSubHeader; }
    void SetSubHeader(const std::string& text);
    static const char* PercentileHeader() { return "95% (dotted), 75%, 50% (thick), 25%, 5%(dotted) percentiles"; }

    // The font labels are drawn in: the window's shared font when one was
    // given, else a font of the plot's own.
    virtual TMyFont* GetFont();
    void SetFont(TMyFont* font) { sharedFont_ = font; }
    TMyFont* TheFont() { return GetFont(); }

    virtual void PaintAveragingWindow(TCanvas* DC, TScale* Scale, TPoint CharSize);
    virtual void SetPlotRect(TCanvas* PaintDC);
    virtual void AutoRescale(TCanvas* PaintDC);
    virtual void OnPropChanged() {}
    virtual void ZoomIn(TRect ZoomRect);
    virtual void NewSeries(std::unique_ptr<TSeries> aSeries);
    virtual void PaintBox(TCanvas* PaintDC);
    // Paints the newest row on top of the picture (live updates); asks for a
    // rescale when too many points fell outside.
    virtual void UpdatePlot(TCanvas* PaintDC);
    virtual void PaintPoint(TCanvas* PaintDC, int aRow, int aSeries, bool Flush);

    // The whole picture, scales as they are.
    virtual void FullPaint1(TCanvas* PaintDC);
    // The picture, rescaling first when points fell outside and the plot
    // follows its data.
    void Paint(TCanvas* PaintDC);
    bool NeedsRescale() const { return NumberOutside > 0 && AutoRescalable(); }
    // The next paint rescales ("Rescale").
    void RequestRescale() {
        SetAutoRescalable(true);
        NumberOutside = MaxNumOutside + 1;
    }
    // Resets the scales, paints to collect the data's extent and paints
    // again on tidy ranges.
    void FormRescale(TCanvas* PaintDC);
    // The window's client area has a new size.
    void SetClientRect(TRect client);
    TRect ClientRect() const { return client_; }
    virtual void Reset();
    void WMInitReplay();
    void WMCancelReplay();

    // Legend types as above; LegShow false hides the legend.
    void SetLegend(bool LegShow, int LegType);
    void SetLegendRect(TCanvas* PaintDC);
    void PaintLegend(TCanvas* PaintDC);
    int LegendRowHeight(TCanvas* PaintDC);

    // Angles in radians; a missing rotation gives the default 3-D view
    // (30 degrees, tilted 15). The tilt stays within [0, pi/2].
    void SetRotation(float aRotation, float aTilt);
    float GetRotation() const;
    // One step of the rotation tool: dx and dy pixels of mouse movement.
    void RotateBy(int dx, int dy);
    static constexpr float RadiansPerPixel = 0.015707964f;

    // Pixel of a normalized point; missing coordinates for missing values.
    TPoint GetPixel(float X, float Y, float Z) const;
    // The normalized (X, Y) at Z = 0 of a pixel; false when there is none.
    bool InverseGetPixel(TPoint Pnt, float& X, float& Y) const;
    void GetAxisPos(TAxisPos Pos, int& X, int& Y) const;
    void GetZAxisPos(int& X, int& Y) const;
    bool IsStraightOn() const;

    // Scales by role: the first with the status, or with its sleeping form.
    TScale* FindScale(TScaleStatus status) const;
    TScale* XScale() const { return FindScale(XAxis); }
    TScale* YScale() const { return FindScale(YAxis); }
    TScale* ZScale() const { return FindScale(ZAxis); }
    int IndexOfScale(const TScale* scale) const;
    TScale* AddScale(std::unique_ptr<TScale> scale);
    void ResetScales();

    bool CanHavePercentiles();
    // The data as tab-separated text: a header line of titles, then one line
    // per row and point with every series' X, Y (and Z) values.
    std::string SaveAscii();
    void InvalidateLayout() { PlotRect.Right = 0; }

protected:
    void DrawStackPlot(TCanvas* PaintDC);
    void DrawPercentiles(TCanvas* PaintDC);
    void PaintHeaders(TCanvas* PaintDC);
    // Series painting stays inside the box of a straight-on plot.
    void ClipToBox(TCanvas* PaintDC, bool on);
    bool Escaped(TCanvas* PaintDC);
    void Invalidate() {
        if (Host) Host->Invalidate();
    }

private:
    bool Flag(std::uint16_t f) const { return (FPlotMode & f) != 0; }
    void SetFlag(std::uint16_t f, bool on) { FPlotMode = on ? (FPlotMode | f) : (FPlotMode & ~f); }
    void ComputeTheRect();
    void CalcNormalizedScales(TCanvas* PaintDC, int depth);
    // The projection that puts the box's corners on the edges of box;
    // false when the view is degenerate.
    bool FitProjection(const TRect& box, double d);
    // A polar plot shows X and Y in the same units.
    void UnitePolarExtents();

    float FZoomFactor = 1;
    std::uint16_t FPlotMode = 0;
    std::string FMainHeader, FSubHeader;
    std::uint16_t FAveragingDays = 0;
    TRect client_;
    TMyFont* sharedFont_ = nullptr;
    std::unique_ptr<TMyFont> ownFont_;
};

}  // namespace kerno

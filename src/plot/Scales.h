// Axis scales: map the values of one axis into [0, 1] along the box, choose a
// tidy range with a number of tick intervals, write tick labels with a common
// power of ten and common decimals, record the extent of the data that passes
// through (which drives automatic rescaling) and paint the axis.
#pragma once
#include <cstdint>
#include <string>

#include "core/WinFunc.h"
#include "plot/Canvas.h"

namespace kerno {

class TPlot;

// An awake scale (the first three) is drawn on its axis; a sleeping one
// still maps its values but is not drawn.
enum TScaleStatus { XAxis, YAxis, ZAxis, SleepingX, SleepingY, SleepingZ };

// The axis a status belongs to, awake or asleep (XAxis, YAxis or ZAxis).
TScaleStatus AxisOf(TScaleStatus status);
inline bool IsAwake(TScaleStatus status) { return status <= ZAxis; }
inline constexpr int UnsetTics = MissingCoord;

class TScale {
public:
    TPlot* Parent;
    std::string Title;  // markup allowed; empty when untitled
    int NTics = UnsetTics;
    int NSubTics = 0;
    TScaleStatus Status;

    TScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus);
    virtual ~TScale() = default;
    TScale(const TScale&) = delete;
    TScale& operator=(const TScale&) = delete;

    virtual void Reset();
    // Normalized positions of ticks and sub-ticks; missing when there are none.
    virtual float GetSubTicLocation(int Tic, int SubTic) const;
    virtual float GetTicLocation(int Tic) const;
    virtual std::string GetTicText(int N) const;
    virtual bool IsReset() const = 0;
    virtual bool CanHaveOrigin() const { return true; }
    // The normalized position of a value; missing when it has none.
    virtual float Translate(float S);
    virtual float TranslateBack(float S) const = 0;
    // The title is painted before any axis's labels, so that labels keep
    // off every title (the plot's LabelBoxes).
    virtual void PaintTitle(TCanvas* PaintDC);
    virtual void Paint(TCanvas* PaintDC);
    virtual void Rescale() = 0;
    virtual void AutoRescale() = 0;
    virtual void SetNTics(int aNTics) { NTics = aNTics; }
    // Min and Max are normalized positions of the new ends.
    virtual void SetRange(float Min, float Max) = 0;
    virtual bool IsTimeScale() const { return false; }

    void SetTitle(const std::string& aTitle) { Title = aTitle; }
    // The title as the axis shows it (with the factor of the labels).
    virtual std::string GetText(bool Before) const { (void)Before; return Title; }
    bool Awake() const { return IsAwake(Status); }
};

class TSimpleNumScale : public TScale {
public:
    int Comma = 0;  // decimals of the tick labels, 0..3
    float RealMin, RealMax;  // extent of the data translated since the last reset

    TSimpleNumScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus);

    int Exponent() const { return FExponent; }
    void SetExponent(int e);
    TTransformation Transformation() const { return FTransformation; }
    virtual void SetTransformation(TTransformation t);
    float Minimum() const { return FMinimum; }
    float Maximum() const { return FMaximum; }
    void SetMinimum(float v);
    void SetMaximum(float v);

    void PaintTitle(TCanvas* PaintDC) override;
    void Paint(TCanvas* PaintDC) override;
    // The tick at normalized position Lok: from the axis edge outwards, at
    // most LenTic pixels long.
    void TicCoord(float Lok, int& X1, int& Y1, int& X2, int& Y2, int LenTic) const;
    bool IsReset() const override;
    void Reset() override;
    float GetSubTicLocation(int Tic, int SubTic) const override;
    float GetTicLocation(int Tic) const override;
    std::string GetTicText(int N) const override;
    std::string GetText(bool Before) const override;
    float Transform(float S) const;
    float InvTransform(float S) const;
    // Translate without recording the extent of the data.
    float NoDataTranslate(float S) const;
    float Translate(float S) override;
    float TranslateBack(float S) const override;
    void SetRange(float Min, float Max) override;
    void AutoTics();
    void AutoRescale() override;
    void Rescale() override;
    void AutoExponent();
    void AutoComma();

protected:
    // The origin and tick-table steps of a tidy range, from the minimum on.
    void TidyFromMinimum(bool roundMinimum);
    // Top-left corner of a text of extent (w, h) placed at the end of the
    // tick of length S at Lok.
    TPoint PlaceLabel(float Lok, int S, int w, int h) const;
    // T(min) and T(max), or false when the range gives no positions.
    bool Ends(float& tMin, float& tMax) const;

private:
    TTransformation FTransformation = Tr_None;
    float FMinimum, FMaximum;
    double PowerExpon = 1;
    int FExponent = 0;
};

class TNumScale : public TSimpleNumScale {
public:
    using TSimpleNumScale::TSimpleNumScale;
    void Rescale() override;
    // Rounds to a tidy number: down towards -infinity, or up by one unit.
    static void MyRound(float& Value, bool RoundUp);
};

// A scale of dates given as decimal years since 1900: whole months, years or
// runs of years as ticks, labelled with month names and years.
class TTimeScale : public TSimpleNumScale {
public:
    TTimeScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus);
    void Rescale() override;
    std::string GetTicText(int N) const override;
    std::string GetText(bool Before) const override { (void)Before; return Title; }
    void SetTransformation(TTransformation) override {}
    bool IsTimeScale() const override { return true; }
    // Months per tick interval (12 for years, 60 for five years, ...).
    int MonthsPerTic() const { return FMonthsPerTic; }

private:
    int FMonthsPerTic = 12;
};

// Number of tick intervals for a range of u units (1..18).
int TicsForUnits(int u);

}  // namespace kerno

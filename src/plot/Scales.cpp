/*
 * Numeric and time axis scales map values to positions 0 to 1 along an axis, after an optional
 * transformation. Translate records the data range in RealMin and RealMax but maps against the set
 * bounds FMinimum and FMaximum. AutoRescale or SetRange move those bounds and call Rescale, which
 * tidies them and picks the tick count. SetMinimum and SetMaximum recompute the exponent and
 * decimals from the current tick count, so each Rescale reruns AutoExponent and AutoComma after
 * changing NTics. Tick places and labels split the bounds into NTics equal parts, with NSubTics
 * parts between ticks.
 */
#include "plot/Scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/KerTypes.h"
#include "plot/Plotform.h"
#include "plot/Windate.h"

namespace kerno {

namespace {

constexpr int TicTable[19] = {0, 5, 4, 3, 4, 5, 3, 7, 4, 3, 5, 5, 4, 5, 7, 3, 4, 5, 6};

bool Missing(float v) { return IsMissingSingle(v); }

// Whole units in a value given in single precision, forgiving its last bits
// (0.7 / 0.1 is 7, not 6.9999).
double WholeUnits(double q) { return std::trunc(q + (q >= 0 ? 1e-6 : -1e-6)); }

// The tidy unit of a span: a power of ten, or a tenth of it when the span
// holds fewer than 18 of those tenths.
double UnitOf(double s) {
    // Example: a span of 35 gives p 10, and 35 tenths is at least 18, so the unit is 10. A span of
    // 15 gives unit 1, and 0.5 gives 0.1.
    const double p = std::pow(10.0, std::trunc(std::log10(s)));
    return s / (p / 10) >= 18 ? p : p / 10;
}

std::string Fixed(int decimals, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%10.*f", decimals, value);
    std::string s = buf;
    s.erase(0, s.find_first_not_of(' '));
    // A tick at zero that single precision left a hair below it.
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
    return s;
}

}  // namespace

// Units outside 1 to 18 are clamped, so index 0 is never read.
int TicsForUnits(int u) { return TicTable[std::clamp(u, 1, 18)]; }

TScaleStatus AxisOf(TScaleStatus status) {
    // Statuses from SleepingX up map to an axis by subtracting SleepingX.
    return static_cast<TScaleStatus>(status >= SleepingX ? status - SleepingX : status);
}

TScale::TScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus)
    : Parent(aParent), Title(std::move(aTitle)), Status(aStatus) {}

void TScale::Reset() { NTics = UnsetTics; }

float TScale::GetSubTicLocation(int, int) const { return MissingSingle(); }

float TScale::GetTicLocation(int) const { return MissingSingle(); }

// A tick of the base class is empty while ticks are unset or past the last tick, and reads "error
// tic" otherwise.
std::string TScale::GetTicText(int N) const { return NTics == UnsetTics || N > NTics ? "" : "error tic"; }

float TScale::Translate(float) { return MissingSingle(); }

void TScale::PaintTitle(TCanvas*) {}

void TScale::Paint(TCanvas*) {}

TSimpleNumScale::TSimpleNumScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus)
    : TScale(std::move(aTitle), aParent, aStatus),
      RealMin(MissingSingle()),
      RealMax(MissingSingle()),
      FMinimum(MissingSingle()),
      FMaximum(MissingSingle()) {
    TSimpleNumScale::Reset();
}

void TSimpleNumScale::Reset() {
    TScale::Reset();
    FMinimum = FMaximum = RealMin = RealMax = MissingSingle();
    Comma = 0;
    SetExponent(0);
}

bool TSimpleNumScale::IsReset() const { return Missing(FMinimum) || Missing(FMaximum); }

void TSimpleNumScale::SetExponent(int e) {
    FExponent = std::clamp(e, -127, 127);
    // Example: exponent 3 gives 0.001, so 12500 is shown as 12.5.
    PowerExpon = FExponent == 0 ? 1.0 : std::pow(10.0, -FExponent);
}

void TSimpleNumScale::SetTransformation(TTransformation t) {
    FTransformation = t;
    // A non-identity transformation gets 10 sub-ticks unless some are already set.
    if (t != Tr_None && NSubTics == 0) NSubTics = 10;
}

void TSimpleNumScale::SetMinimum(float v) {
    // A non-finite bound is stored as missing, which leaves the scale reset until a valid bound
    // arrives.
    FMinimum = std::isfinite(v) ? v : MissingSingle();
    AutoExponent();
    AutoComma();
}

void TSimpleNumScale::SetMaximum(float v) {
    FMaximum = std::isfinite(v) ? v : MissingSingle();
    AutoExponent();
    AutoComma();
}

float TSimpleNumScale::Transform(float S) const {
    if (Missing(S) || !std::isfinite(S)) return MissingSingle();
    const float t = TransformSingle(FTransformation, S);
    return std::isfinite(t) ? t : MissingSingle();
}

float TSimpleNumScale::InvTransform(float S) const {
    if (Missing(S) || !std::isfinite(S)) return MissingSingle();
    const float t = UntransformSingle(FTransformation, S);
    return std::isfinite(t) ? t : MissingSingle();
}

bool TSimpleNumScale::Ends(float& tMin, float& tMax) const {
    if (IsReset()) return false;
    tMin = Transform(FMinimum);
    tMax = Transform(FMaximum);
    // Spans of 1e-5 or less count as no range, so the divisions in the callers never use a zero
    // span.
    return !Missing(tMin) && !Missing(tMax) && std::fabs(tMax - tMin) > 1e-5f;
}

float TSimpleNumScale::NoDataTranslate(float S) const {
    const float t = Transform(S);
    float tMin, tMax;
    if (Missing(t) || !Ends(tMin, tMax)) return MissingSingle();
    // Example: bounds 0 to 10 with no transformation map 2.5 to 0.25. Values outside the bounds
    // map below 0 or above 1.
    return static_cast<float>((static_cast<double>(t) - tMin) / (static_cast<double>(tMax) - tMin));
}

float TSimpleNumScale::Translate(float S) {
    if (Missing(Transform(S))) return MissingSingle();
    // A second distinct value after only equal ones: the range so far was no
    // range at all, so the plot must rescale.
    const auto collapsed = [this] { return std::fabs(RealMax - RealMin) < 1e-5f; };
    if (Missing(Transform(RealMax))) {
        RealMax = S;
    } else if (S > RealMax) {
        if (Parent && collapsed()) Parent->NumberOutside = Parent->MaxNumOutside + 1;
        RealMax = S;
    }
    if (Missing(Transform(RealMin))) {
        RealMin = S;
    } else if (S < RealMin) {
        if (Parent && collapsed()) Parent->NumberOutside = Parent->MaxNumOutside + 1;
        RealMin = S;
    }
    // The position is taken against the set bounds, not against the data range just widened.
    return NoDataTranslate(S);
}

float TSimpleNumScale::TranslateBack(float S) const {
    float tMin, tMax;
    if (Missing(S) || !Ends(tMin, tMax)) return MissingSingle();
    // Example: bounds 0 to 10 map position 0.25 back to 2.5.
    return InvTransform(static_cast<float>(tMin + (static_cast<double>(tMax) - tMin) * S));
}

void TSimpleNumScale::SetRange(float Min, float Max) {
    // Min and Max are axis positions: 0.2 and 0.8 on 0 to 10 give 2 and 8 before Rescale tidies
    // them. Nothing changes if either cannot be mapped back.
    const float lo = TranslateBack(Min), hi = TranslateBack(Max);
    if (Missing(lo) || Missing(hi)) return;
    SetMinimum(lo);
    SetMaximum(hi);
    Rescale();
}

void TSimpleNumScale::AutoRescale() {
    SetMinimum(RealMin);
    SetMaximum(RealMax);
    Rescale();
}

float TSimpleNumScale::GetTicLocation(int Tic) const {
    // Ticks run from 0 to NTics inclusive, and the missing value after them ends the paint loop.
    if (NTics < 1 || Tic > NTics || IsReset()) return MissingSingle();
    return NoDataTranslate(static_cast<float>(FMinimum + static_cast<double>(Tic) / NTics * (FMaximum - FMinimum)));
}

float TSimpleNumScale::GetSubTicLocation(int Tic, int SubTic) const {
    if (SubTic > NSubTics || NSubTics < 1 || NTics < 1 || IsReset()) return MissingSingle();
    // Example: NTics 5, NSubTics 10, Tic 2 and SubTic 3 give 23 / 50 = 0.46 of the span.
    const double share = static_cast<double>(Tic * NSubTics + SubTic) / (static_cast<double>(NSubTics) * NTics);
    return NoDataTranslate(static_cast<float>(FMinimum + share * (FMaximum - FMinimum)));
}

std::string TSimpleNumScale::GetTicText(int N) const {
    if (IsReset() || NTics == UnsetTics || NTics == 0) return "";
    const double v = FMinimum + static_cast<double>(N) / NTics * (static_cast<double>(FMaximum) - FMinimum);
    // Example: 12500 with exponent 3 and Comma 1 reads "12.5".
    return Fixed(Comma, v * PowerExpon);
}

std::string TSimpleNumScale::GetText(bool Before) const {
    if (FExponent == 0) return Title;
    const std::string factor = "x 10<SUP>" + std::to_string(FExponent) + "</SUP>";
    const auto open = Title.find('(');
    // Example: Title "Length (m)" with exponent 3 gives "Length (x 10<SUP>3</SUP> m)".
    if (open != std::string::npos) return Title.substr(0, open + 1) + factor + " " + Title.substr(open + 1);
    return Before ? "(" + factor + ")" + Title : Title + "(" + factor + ")";
}

void TSimpleNumScale::AutoTics() {
    if (IsReset()) return;
    double s = std::fabs(static_cast<double>(FMaximum) - FMinimum);
    if (s < 1e-6) s = 1;
    const double unit = UnitOf(s);
    // Example: a span of 35 gives unit 10 and three whole units, so (10 + 30) / 10 = 4 goes to
    // TicsForUnits.
    SetNTics(TicsForUnits(static_cast<int>(std::lround((unit + unit * std::trunc(s / unit)) / unit))));
}

void TSimpleNumScale::AutoExponent() {
    if (IsReset()) return;
    // Takes the bound with the larger magnitude. 25000 gives log10 2500 = 3.4, a third of which
    // truncates to 1, so the exponent is 3. 5000 gives 0.9 thirds, so the exponent is 0.
    const float x = -FMinimum > FMaximum ? FMinimum : FMaximum;
    if (std::fabs(x) <= 1e-6f) {
        SetExponent(0);
        return;
    }
    // An infinite or huge bound must not overflow the exponent's arithmetic.
    const double thirds = std::trunc(std::log10(std::fabs(static_cast<double>(x)) * 0.1) * 0.33333333);
    SetExponent(3 * static_cast<int>(std::clamp(thirds, -100.0, 100.0)));
}

void TSimpleNumScale::AutoComma() {
    Comma = 0;
    if (NTics < 1 || IsReset()) return;
    // Ticks 0 to NTics - 1 are printed with three decimals and their trailing zeros ignored. The
    // largest count wins, so Comma is at most 3: 0.25 prints "0.250", which counts as two
    // decimals.
    for (int i = 0; i < NTics; ++i) {
        const double v = FMinimum + static_cast<double>(i) / NTics * (static_cast<double>(FMaximum) - FMinimum);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.3f", v * PowerExpon);
        const std::string s = buf;
        const auto dot = s.find('.');
        if (dot == std::string::npos) continue;
        const auto last = s.find_last_not_of('0');
        const int decimals = last > dot ? static_cast<int>(last - dot) : 0;
        Comma = std::max(Comma, decimals);
    }
}

// Origin rules and tick count of a tidy range whose minimum is settled; the
// maximum follows from the tick count only when asked for.
void TSimpleNumScale::TidyFromMinimum(bool setMaximum) {
    double lo = FMinimum, hi = FMaximum;
    const double g = 0.2 * std::fabs(hi - lo);
    const bool includeOrigin = Parent && Parent->IncludeOrigin();
    // Example: lo 2 and hi 50 give g 9.6, which exceeds 2, so the range starts at 0 unless the
    // axis is logarithmic or inverse.
    if (lo > 0 && (includeOrigin || g > std::fabs(lo)) && FTransformation != Tr_Logarithmic &&
        FTransformation != Tr_Inverse)
        lo = 0;
    if (g > std::fabs(hi) && hi < 0) hi = 0;
    double s = std::fabs(hi - lo) - 1e-7;
    if (s < 1e-6) s = 1;
    const double unit = UnitOf(s);
    // The span lost 1e-7 above, so that a span of whole units gains none.
    double t = unit * (std::trunc(s / unit) + 1);
    // Example: a span of 50 gives unit 10, t 50 and u 5. A span of 70 gives u 7, raised to 8 with
    // t 80. A span of 10.5 gives unit 1 and u 11, raised to t 12.
    int u = static_cast<int>(std::lround(t / unit));
    if (u == 7 || u == 13 || u == 17) {
        t += unit;
        ++u;
    } else if ((u == 11 || u == 14) && t > 2 && t < 20) {
        t += 1;
        ++u;
    }
    NTics = TicsForUnits(u);
    // Written directly, without SetMinimum, so callers rerun AutoExponent and AutoComma.
    FMinimum = static_cast<float>(lo);
    FMaximum = static_cast<float>(setMaximum ? lo + t : hi);
}

void TSimpleNumScale::Rescale() {
    if (IsReset()) return;
    // The maximum stays as it is apart from the origin rules; only the tick count follows the tidy
    // range.
    TidyFromMinimum(false);
    AutoExponent();
    AutoComma();
}

void TNumScale::MyRound(float& Value, bool RoundUp) {
    // Cuts the magnitude to whole tidy units, then adds one unit when rounding a positive value up
    // or a negative value down; 1e-5 or less gives 0. Example: -3.7 rounded down becomes -4, and
    // 3.7 becomes 3.
    double a = std::fabs(static_cast<double>(Value));
    if (a <= 1e-5) {
        Value = 0;
        return;
    }
    const bool negative = Value < 0;
    const double unit = UnitOf(a);
    a = unit * WholeUnits(a / unit);
    if (RoundUp != negative) a += unit;
    Value = static_cast<float>(negative ? -a : a);
}

void TNumScale::Rescale() {
    if (IsReset()) return;
    float lo = Minimum(), hi = Maximum();
    // Both ends negative: tidy the mirrored range and mirror it back.
    const bool mirrored = lo < 0 && hi < 0;
    if (mirrored) {
        const float a = -hi, b = -lo;
        lo = a;
        hi = b;
    }
    // Example: a minimum of -4 becomes -3.96 and rounds to -4; unshrunk, it would round to -5.
    if (lo < 0) lo *= 0.99f;
    const float unrounded = lo;
    MyRound(lo, false);
    // Positions of a logarithmic or inverse axis exist only above zero.
    const bool positiveOnly = Transformation() == Tr_Logarithmic || Transformation() == Tr_Inverse;
    // A logarithmic or inverse minimum that rounding left at zero or below keeps its unrounded
    // value.
    if (positiveOnly && lo <= 0) lo = unrounded;
    SetMinimum(lo);
    SetMaximum(hi);
    // The maximum becomes the rounded minimum plus the tidy span.
    TidyFromMinimum(true);
    AutoExponent();
    if (mirrored) {
        // Mirroring back turns the negated maximum into the minimum.
        const float newLo = -Maximum(), newHi = -Minimum();
        SetMinimum(newLo);
        SetMaximum(newHi);
    }
    // Runs last, once NTics and the exponent are final.
    AutoComma();
}

TTimeScale::TTimeScale(std::string aTitle, TPlot* aParent, TScaleStatus aStatus)
    : TSimpleNumScale(std::move(aTitle), aParent, aStatus) {}

void TTimeScale::Rescale() {
    // Values are years, read by GetTicText as counted from 1900.
    if (IsReset()) return;
    double lo = std::min(Minimum(), Maximum()), hi = std::max(Minimum(), Maximum());
    const double eps = 1e-6;
    double first, span;  // in years
    if (hi - lo < 1.0) {
        // Under a year: whole months.
        const double m0 = std::floor(lo * 12 + eps);
        const double months = WholeUnits(hi * 12 - m0) + 1;
        first = m0 / 12;
        span = months / 12;
        NTics = static_cast<int>(months);
        FMonthsPerTic = 1;
    } else {
        first = std::floor(lo + eps);
        double years = WholeUnits(hi - first) + 1;
        if (years <= 3) {
            NTics = static_cast<int>(years * 12);
            FMonthsPerTic = 1;
        } else if (years <= 30) {
            NTics = static_cast<int>(years);
            FMonthsPerTic = 12;
        } else {
            // Runs of 2, 5, 10, 20, 50 ... years, at most 20 of them.
            double step = 1;
            for (int k = 0; years / step > 20; ++k) step *= k % 3 == 1 ? 2.5 : 2;
            // Example: 75 years raise the step to 2 and then 5, where 15 runs fit in 20. The first
            // year is floored to a multiple of 5.
            first = std::floor(first / step + eps) * step;
            years = std::max(1.0, std::ceil((hi - first) / step - eps)) * step;
            NTics = static_cast<int>(years / step);
            FMonthsPerTic = static_cast<int>(12 * step);
        }
        span = years;
    }
    NSubTics = 0;
    SetMinimum(static_cast<float>(first));
    SetMaximum(static_cast<float>(first + span));
    // Set after SetMinimum and SetMaximum, which recompute the exponent and Comma.
    SetExponent(0);
    Comma = 0;
}

std::string TTimeScale::GetTicText(int N) const {
    if (IsReset() || NTics == UnsetTics || NTics <= 0) return "";
    const double v = Minimum() + static_cast<double>(N) / NTics * (static_cast<double>(Maximum()) - Minimum());
    const long months = std::lround(v * 12);
    // Example: 85.5 gives month 1026, year 1985 and month 7, shown as its three-letter name. Month
    // -1 floors to year 1899, month 12.
    const long year = 1900 + (months >= 0 ? months / 12 : -((-months + 11) / 12));
    const int month = static_cast<int>(months - (year - 1900) * 12) + 1;
    if (FMonthsPerTic >= 12 || month == 1) return std::to_string(year);
    // Month names only while there is room for every month of a year.
    return NTics <= 13 ? MonthName(month).substr(0, 3) : "";
}

}  // namespace kerno

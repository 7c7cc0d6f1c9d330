/*
 * Turns an exposure scheme into toxic units (concentration divided by HC50): the peak and the
 * largest 7- and 21-day time-weighted averages, with first-order dissipation at rate ln 2 / DT50.
 * ComputeToxicUnits calls UncheckedToxicUnits, which turns each application into toxic units and
 * hands them to BuildScheme; PeakOf and WindowMaximum then read the concentrations, times and
 * areas it fills. Irregular schemes first pass CompleteApplications, which validates each row.
 * Without a known DT50 only the peak is set. The rest reads schemes typed in rows, describes them,
 * lists the menu's exposure items, and writes and reads schemes as settings lines.
 */
#include "domain/AquExposure.h"

#include <algorithm>
#include <cmath>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "expr/ParseClass.h"

namespace aquarix {

using kerno::EKernoError;

namespace {

// Concentration just after each application (C), time of each application
// (S) and area under the curve from time 0 to each application (A).
struct TScheme {
    // S[0] and A[0] stay 0 from resize, so the first application is at time 0; C[i] holds the
    // decayed remainder plus the new addition.
    std::vector<double> C, S, A;
};

void CheckCount(std::size_t n) {
    if (n == 0) throw EKernoError("No applications in the exposure scheme");
    if (n > static_cast<std::size_t>(MaxApplications))
        throw EKernoError("Too many applications in the exposure scheme: " + std::to_string(n));
}

template <class Conc, class Interval>
TScheme BuildScheme(std::size_t n, Conc conc, Interval interval, double k, bool withArea) {
    CheckCount(n);
    TScheme s;
    s.C.resize(n);
    s.S.resize(n);
    s.A.resize(n);
    s.C[0] = conc(0);
    for (std::size_t i = 1; i < n; ++i) {
        const double dt = interval(i - 1);
        const double e = std::exp(-k * dt);
        s.C[i] = s.C[i - 1] * e + conc(i);
        s.S[i] = s.S[i - 1] + dt;
        // The integral of C[i-1]·e^(-kt) over the gap; for C 1, a gap of 1 day and k = ln 2 it is
        // 0.5 / 0.693 ≈ 0.721.
        s.A[i] = withArea ? s.A[i - 1] + s.C[i - 1] * (1 - e) / k : 0;
    }
    return s;
}

// For k of at least 0 the concentration only falls between applications, so the largest C just
// after an application is the peak.
double PeakOf(const TScheme& s) {
    double peak = s.C[0];
    for (std::size_t i = 1; i < s.C.size(); ++i)
        if (s.C[i] > peak) peak = s.C[i];
    return peak;
}

// Tries one window of length T starting at each application i and keeps the largest average. j is
// the last application at or before the window's end h; the area up to h is A[j] plus the decay of
// C[j] from S[j] to h, less A[i]. Example: one application of 1, k = ln 2, T = 7: area (1 − 2^-7)
// / 0.693 ≈ 1.431, average ≈ 0.204.
double WindowMaximum(const TScheme& s, double T, double k) {
    const std::size_t n = s.C.size();
    const bool ordered = std::is_sorted(s.S.begin(), s.S.end());
    double best = 0;
    bool anyNumber = false;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double h = s.S[i] + T;
        // With times in order the last application inside the window only
        // moves forward; otherwise scan afresh from the window's start.
        if (!ordered || j < i) j = i;
        while (j + 1 < n && s.S[j + 1] <= h) ++j;
        const double area = s.A[j] + s.C[j] * (1 - std::exp(-k * (h - s.S[j]))) / k;
        const double average = (area - s.A[i]) / T;
        if (std::isnan(average)) continue;
        anyNumber = true;
        if (average > best) best = average;
    }
    // A window average that is never a number means the input was missing:
    // reporting 0 would claim that there was no exposure at all.
    return anyNumber ? best : kerno::ParserNaN();
}

void CheckRate(double k) {
    // With k = 0 the area terms would divide by zero.
    if (k == 0) throw kerno::EMathError(kerno::MsgZeroDivide);
}

// The count of applications from a parser argument; negative or missing
// counts are continuous exposure and handled by the callers.
std::size_t RoundedCount(double n) {
    // Rounds to the nearest whole count; the negated test also catches infinity and NaN, and a
    // count above 2147483647 raises before the conversion.
    const double r = std::nearbyint(n);
    if (!(r <= 2147483647.0)) throw kerno::EMathError(kerno::MsgRangeError);
    return static_cast<std::size_t>(r);
}

}  // namespace

double PeakOfScheme(std::span<const double> concentrations,
                    std::span<const double> intervals, double k) {
    if (intervals.size() + 1 < concentrations.size())
        throw EKernoError("Exposure scheme has fewer intervals than applications");
    const TScheme s = BuildScheme(
        concentrations.size(), [&](std::size_t i) { return concentrations[i]; },
        [&](std::size_t i) { return intervals[i]; }, k, false);
    return PeakOf(s);
}

double MaxWindowAverage(std::span<const double> concentrations,
                        std::span<const double> intervals, double T, double k) {
    if (T <= 0) return 0;
    if (intervals.size() + 1 < concentrations.size())
        throw EKernoError("Exposure scheme has fewer intervals than applications");
    CheckRate(k);
    const TScheme s = BuildScheme(
        concentrations.size(), [&](std::size_t i) { return concentrations[i]; },
        [&](std::size_t i) { return intervals[i]; }, k, true);
    return WindowMaximum(s, T, k);
}

// c is held for d days, then decays from c over the remaining W = T − d days, and the result is
// the time-weighted mix of both. Example: c 1, d 3, T 7, k = ln 2: F = (1 − 1/16) / (4 × 0.693) ≈
// 0.338, result (4 × 0.338 + 3) / 7 ≈ 0.622.
double ContinuousAverage(double T, double k, double d, double c) {
    // A window no longer than the holding time sees only c.
    if (T <= d) return c;
    const double W = T - d;
    const double one[1] = {c};
    const double gap[1] = {d};
    const double F = MaxWindowAverage(one, gap, W, k);
    return (W * F + d * c) / T;
}

double PeakOfApplications(double c, double n, double d, double k) {
    // A missing or negative count means continuous exposure, whose peak is c itself.
    if (std::isnan(n) || n < 0) return c;
    const TScheme s = BuildScheme(
        RoundedCount(n), [&](std::size_t) { return c; }, [&](std::size_t) { return d; }, k,
        false);
    return PeakOf(s);
}

double TwaOfApplications(double c, double n, double d, double k, double T) {
    // The count is checked before the window, so a bad count raises even when T is at most 0; a
    // zero rate raises only after that.
    if (std::isnan(n) || n < 0) return ContinuousAverage(T, k, d, c);
    const std::size_t count = RoundedCount(n);
    CheckCount(count);
    if (T <= 0) return 0;
    CheckRate(k);
    const TScheme s = BuildScheme(
        count, [&](std::size_t) { return c; }, [&](std::size_t) { return d; }, k, true);
    return WindowMaximum(s, T, k);
}

double MaxOfPresent(std::span<const double> values) {
    // -1e40 lies below any present value; when the largest present value is still below -1e39, or
    // none is present, the result is NaN.
    double best = -1e40;
    for (double v : values)
        if (!kerno::IsParserNaN(v) && v > best) best = v;
    return best < -1e39 ? kerno::ParserNaN() : best;
}

namespace {

double OrMissing(double v) { return std::isnan(v) ? kerno::MissingFloat() : v; }

std::string NumberText(double v) { return kerno::FormatGeneral(10, v); }

// What keeps one application from being honoured; `previous` is the time of
// the application above it (NaN for the first).
std::optional<TSchemeFault> ApplicationFault(int row, double time, double added, double previous) {
    // The checks run in a fixed order and the first that fails is reported. A first application
    // has NaN as previous, so the order test never fires for it; equal times pass, since only an
    // earlier time fails.
    if (!std::isfinite(time)) return TSchemeFault{row, TSchemeCell::Time, "the time is not a finite number"};
    if (!std::isfinite(added))
        return TSchemeFault{row, TSchemeCell::Added, "the concentration added is not a finite number"};
    if (time < 0)
        return TSchemeFault{row, TSchemeCell::Time,
                            "the time " + NumberText(time) + " is negative: times count from the start of the scheme"};
    if (time < previous)
        return TSchemeFault{row, TSchemeCell::Time,
                            "the time " + NumberText(time) + " comes before the time of the application above it (" +
                                NumberText(previous) + "): enter the applications in time order"};
    if (added < 0)
        return TSchemeFault{row, TSchemeCell::Added,
                            "the concentration added, " + NumberText(added) +
                                ", is negative: an application cannot take the substance away"};
    if (added > MaxConcentration)
        return TSchemeFault{row, TSchemeCell::Added, "the concentration added, " + *ConcentrationFault(added, true)};
    if (time > MaxExposureDays)
        return TSchemeFault{row, TSchemeCell::Time, *DaysFault(time, "the time " + NumberText(time))};
    return std::nullopt;
}

// The applications of an irregular scheme, pairs with a missing side left
// out; raises on one that cannot be honoured, naming its row in the lists.
void CompleteApplications(const TExposureScheme& scheme, std::vector<double>& times, std::vector<double>& added) {
    // Times and Added pair up by index up to the shorter list; a pair with a NaN side is left out
    // and does not become the previous time, though the reported row (from 1) still counts it. An
    // empty result returns without raising.
    const std::size_t n = std::min(scheme.Times.size(), scheme.Added.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(scheme.Times[i]) || std::isnan(scheme.Added[i])) continue;
        const double previous = times.empty() ? std::nan("") : times.back();
        if (auto fault = ApplicationFault(static_cast<int>(i + 1), scheme.Times[i], scheme.Added[i], previous))
            throw EKernoError("Row " + std::to_string(fault->Row) + " of the scheme: " + fault->Message);
        times.push_back(scheme.Times[i]);
        added.push_back(scheme.Added[i]);
    }
    if (!times.empty()) CheckCount(times.size());
}

}  // namespace

// Rows with a blank cell are skipped, and the first fault returns at once, leaving the rows before
// it appended. Rows go onto whatever Times and Added already hold, and the kind becomes Irregular
// even when a fault follows.
std::optional<TSchemeFault> ReadSchemeRows(std::span<const TSchemeRow> rows, TExposureScheme& scheme) {
    scheme.Kind = TExposureKind::Irregular;
    for (const TSchemeRow& r : rows) {
        const std::string time = kerno::TrimText(r.Time), added = kerno::TrimText(r.Added);
        if (time.empty() || added.empty()) continue;
        const auto t = kerno::ParseNumber(time);
        if (!t) return TSchemeFault{r.Row, TSchemeCell::Time, "the time \"" + time + "\" is not a number"};
        const auto c = kerno::ParseNumber(added);
        if (!c) return TSchemeFault{r.Row, TSchemeCell::Added, "the concentration added \"" + added + "\" is not a number"};
        const double previous = scheme.Times.empty() ? std::nan("") : scheme.Times.back();
        if (auto fault = ApplicationFault(r.Row, *t, *c, previous)) return fault;
        if (scheme.Times.size() >= static_cast<std::size_t>(MaxApplications))
            return TSchemeFault{r.Row, TSchemeCell::Time,
                                "more than " + std::to_string(MaxApplications) + " applications"};
        scheme.Times.push_back(*t);
        scheme.Added.push_back(*c);
    }
    return std::nullopt;
}

bool KnownDissipation(double DT50) { return !std::isnan(DT50) && DT50 > 0; }

// Without a known DT50 the scheme becomes a default scheme carrying one concentration: its own, or
// the largest addition of an irregular scheme. True when a continuous exposure or more than one
// application was collapsed; single pulses, profiles, irregular schemes without complete rows and
// schemes with a known DT50 stay as they are and give false.
bool TakeAsOnePulse(TExposureScheme& scheme, double DT50) {
    if (KnownDissipation(DT50)) return false;
    double concentration = scheme.Concentration;
    bool several = true;
    switch (scheme.Kind) {
        case TExposureKind::Pulses:
            if (scheme.NApplications <= 1) return false;
            break;
        case TExposureKind::Continuous:
            break;
        case TExposureKind::Profile:
            // The profile holds the substance's fate already.
            return false;
        case TExposureKind::Irregular: {
            std::vector<double> times, added;
            CompleteApplications(scheme, times, added);
            if (added.empty()) return false;
            concentration = *std::max_element(added.begin(), added.end());
            several = added.size() > 1;
            break;
        }
    }
    TExposureScheme one;
    one.Concentration = concentration;
    scheme = one;
    return several;
}

namespace {
TToxicUnits UncheckedToxicUnits(const TExposureScheme& scheme, double HC50, double DT50);
}

TToxicUnits ComputeToxicUnits(const TExposureScheme& scheme, double HC50, double DT50) {
    const TToxicUnits tu = UncheckedToxicUnits(scheme, HC50, DT50);
    // A result too large for a number tells the user nothing and would select
    // no case at all: refuse the exposure instead.
    for (double v : {tu.Peak, tu.TWA7, tu.TWA21})
        if (!kerno::IsMissingFloat(v) && !std::isfinite(v))
            throw EKernoError("The toxic units of this exposure are too large to compute (HC50 " +
                              NumberText(HC50) + " " + ConcentrationUnit() + "): check the concentrations and their unit");
    return tu;
}

namespace {
TToxicUnits UncheckedToxicUnits(const TExposureScheme& scheme, double HC50, double DT50) {
    const double missing = kerno::MissingFloat();
    TToxicUnits tu{missing, missing, missing, missing, 0};
    // A missing or non-positive HC50 leaves every value missing and the count 0.
    if (std::isnan(HC50) || !(HC50 > 0)) return tu;
    // DT50 plays no part for a profile.
    if (scheme.Kind == TExposureKind::Profile) {
        const TProfileSummary s = SummarizeProfile(scheme.Profile);
        tu.Peak = s.Peak / HC50;
        tu.TWA7 = s.TWA7.Average / HC50;
        tu.TWA21 = s.TWA21.Average / HC50;
        tu.NApplications = 1;
        return tu;
    }
    const bool decays = KnownDissipation(DT50);
    // Example: a DT50 of 2 days gives k = 0.693 / 2 ≈ 0.347 per day.
    const double k = decays ? std::log(2.0) / DT50 : 0;

    if (scheme.Kind == TExposureKind::Irregular) {
        // Times in hours become days: applications at 0 and 12 hours are 0.5 days apart.
        const double unit = scheme.TimeUnit == TTimeUnit::Hours ? 1.0 / 24 : 1.0;
        std::vector<double> times, added;
        CompleteApplications(scheme, times, added);
        if (times.empty()) return tu;
        std::vector<double> units(times.size()), intervals(times.size(), 0.0);
        double sum = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            units[i] = added[i] / HC50;
            sum += units[i];
            if (i + 1 < times.size()) intervals[i] = (times[i + 1] - times[i]) * unit;
        }
        tu.NApplications = static_cast<int>(times.size());
        // The sum of toxic units over the count, times HC50, is the mean concentration added; only
        // irregular schemes set it.
        tu.MeanConcentration = OrMissing(sum / static_cast<double>(times.size()) * HC50);
        if (!decays) {
            // All that is known is that the peak reaches the largest addition.
            tu.Peak = OrMissing(*std::max_element(units.begin(), units.end()));
            return tu;
        }
        tu.Peak = OrMissing(PeakOfScheme(units, intervals, k));
        tu.TWA7 = OrMissing(MaxWindowAverage(units, intervals, 7, k));
        tu.TWA21 = OrMissing(MaxWindowAverage(units, intervals, 21, k));
        return tu;
    }

    const double TU = scheme.Concentration / HC50;
    // A missing interval counts as 0 days; for continuous exposure the interval is the holding
    // time.
    const double d = std::isnan(scheme.Interval) ? 0 : scheme.Interval;
    tu.NApplications = scheme.Kind == TExposureKind::Continuous ? 1 : scheme.NApplications;
    // Without decay the peak is one application's toxic units, even for several pulses, and the
    // averages stay missing.
    if (!decays) {
        tu.Peak = OrMissing(TU);
        return tu;
    }
    if (scheme.Kind == TExposureKind::Continuous) {
        tu.Peak = OrMissing(TU);
        tu.TWA7 = OrMissing(ContinuousAverage(7, k, d, TU));
        tu.TWA21 = OrMissing(ContinuousAverage(21, k, d, TU));
        return tu;
    }
    // Negative counts raise here and 0 through CheckCount. Example: 3 pulses of 1 toxic unit a day
    // apart with a DT50 of 1 day give a peak of 1.75.
    if (scheme.NApplications < 0) throw EKernoError("No applications in the exposure scheme");
    const std::size_t count = static_cast<std::size_t>(scheme.NApplications);
    CheckCount(count);
    const std::vector<double> units(count, TU), intervals(count, d);
    tu.Peak = OrMissing(PeakOfScheme(units, intervals, k));
    tu.TWA7 = OrMissing(MaxWindowAverage(units, intervals, 7, k));
    tu.TWA21 = OrMissing(MaxWindowAverage(units, intervals, 21, k));
    return tu;
}
}  // namespace

std::vector<TExposureItem> ExposureItems(bool forMixture) {
    // The order is the menu's, and ExposureItemOf returns positions in it; irregular and profile
    // items are left out for a mixture.
    std::vector<TExposureItem> items{{"1 pulse", TExposureKind::Pulses, 1}};
    for (int n = 2; n <= 10; ++n) items.push_back({std::to_string(n) + " applications", TExposureKind::Pulses, n});
    if (!forMixture) items.push_back({"Irregular applications", TExposureKind::Irregular, 1});
    items.push_back({"Continuous exposure", TExposureKind::Continuous, 1});
    if (!forMixture) items.push_back({ProfileExposureText, TExposureKind::Profile, 1});
    return items;
}

int ExposureItemOf(std::span<const TExposureItem> items, const TExposureScheme& scheme) {
    // Pulses must match the count as well, other kinds match by kind alone; -1 when none fits, for
    // example 11 pulses, or an irregular scheme in the mixture list.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Kind == scheme.Kind &&
            (scheme.Kind != TExposureKind::Pulses || items[i].NApplications == scheme.NApplications))
            return static_cast<int>(i);
    return -1;
}

std::string ExposureRegimeOf(TExposureKind kind, int nApplications) {
    // Irregular schemes count as single/pulse whatever their count.
    const bool lasting = kind == TExposureKind::Continuous || kind == TExposureKind::Profile ||
                         (kind == TExposureKind::Pulses && nApplications >= 2);
    return lasting ? "multiple/constant" : "single/pulse";
}

int ApplicationsOfSchemeText(std::string_view text) {
    // Only the leading digits count: "3 applications" gives 3, and a text without them, like
    // "Continuous exposure", gives 1.
    std::size_t end = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == 0) return 1;
    const auto value = kerno::ParseDouble(text.substr(0, end));
    if (!value || *value > MaxApplications)
        throw EKernoError("Too many applications in the exposure scheme: " + std::string(text));
    return static_cast<int>(*value);
}

// Reads a number still being typed: spaces are trimmed, a blank gives emptyValue, and a trailing
// '-', 'E' or 'e' is completed with 1, so "2e" reads as 20 and "-" as −1.
double ReadTypedNumber(std::string_view text, double emptyValue) {
    std::string t(text);
    const auto first = t.find_first_not_of(' ');
    if (first == std::string::npos) return emptyValue;
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    const char last = t.back();
    if (last == '-' || last == 'E' || last == 'e') t += '1';
    const auto value = kerno::ParseDouble(t);
    if (!value) throw EKernoError(std::string(text) + " is not a correct number");
    return *value;
}

namespace {

const std::string Micrograms = " " + ConcentrationUnit();

std::string Shown(double v) { return kerno::FormatGeneral(10, v); }

const char* KindKey(TExposureKind kind) {
    switch (kind) {
    case TExposureKind::Continuous: return "continuous";
    case TExposureKind::Irregular: return "irregular";
    case TExposureKind::Profile: return "profile";
    default: return "pulses";
    }
}

// A settings value as a finite number: what a typed exposure always is.
double SettingsNumber(const std::string& key, const std::string& value) {
    const auto v = kerno::ParseNumber(kerno::TrimText(value));
    if (!v || !std::isfinite(*v)) throw EKernoError("the value of " + key + " is not a finite number");
    return *v;
}

}  // namespace

std::string ExposureText(const TExposureScheme& scheme) {
    switch (scheme.Kind) {
    case TExposureKind::Profile:
        return ProfileConcentrationText(scheme.Profile.Source);
    case TExposureKind::Continuous:
        // For continuous exposure Interval is the holding time.
        return Shown(scheme.Concentration) + Micrograms + " held for " + Shown(scheme.Interval) + " days";
    case TExposureKind::Irregular: {
        std::vector<double> times, added;
        CompleteApplications(scheme, times, added);
        if (times.empty()) return "an irregular scheme without applications";
        double sum = 0;
        for (double a : added) sum += a;
        // Example: times 0, 12 and 24 hours with additions 1, 2 and 3 read "3 irregular
        // applications over 1 days, mean 2", then the unit.
        const double span = (times.back() - times.front()) * (scheme.TimeUnit == TTimeUnit::Hours ? 1.0 / 24 : 1.0);
        if (times.size() == 1) return Shown(added.front()) + Micrograms + " (irregular scheme of 1 application)";
        return std::to_string(times.size()) + " irregular applications over " + kerno::FormatGeneral(5, span) +
               " days, mean " + kerno::FormatGeneral(5, sum / static_cast<double>(added.size())) + Micrograms;
    }
    case TExposureKind::Pulses:
        break;
    }
    // Fewer than 2 pulses show just the concentration; "day" is singular only for an interval of
    // exactly 1.
    if (scheme.NApplications < 2) return Shown(scheme.Concentration) + Micrograms;
    return std::to_string(scheme.NApplications) + " x " + Shown(scheme.Concentration) + Micrograms + " every " +
           Shown(scheme.Interval) + (scheme.Interval == 1 ? " day" : " days");
}

std::string ApproximateConcentrationText(double mean) { return "ca. " + kerno::FormatGeneral(5, mean); }

std::vector<std::pair<std::string, std::string>> ExposureSettingsLines(const TExposureScheme& scheme) {
    // cExp always comes first. Pulses add cCon, cApp and cInt, continuous exposure cCon and cDur,
    // irregular schemes cTun and one cAdd per complete pair; a profile writes only its kind.
    std::vector<std::pair<std::string, std::string>> lines{{"cExp", KindKey(scheme.Kind)}};
    switch (scheme.Kind) {
    case TExposureKind::Pulses:
        lines.push_back({"cCon", kerno::FormatExact(scheme.Concentration)});
        lines.push_back({"cApp", std::to_string(scheme.NApplications)});
        lines.push_back({"cInt", kerno::FormatExact(scheme.Interval)});
        break;
    case TExposureKind::Continuous:
        lines.push_back({"cCon", kerno::FormatExact(scheme.Concentration)});
        lines.push_back({"cDur", kerno::FormatExact(scheme.Interval)});
        break;
    case TExposureKind::Irregular: {
        lines.push_back({"cTun", scheme.TimeUnit == TTimeUnit::Hours ? "hours" : "days"});
        const std::size_t n = std::min(scheme.Times.size(), scheme.Added.size());
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isnan(scheme.Times[i]) && !std::isnan(scheme.Added[i]))
                lines.push_back({"cAdd", kerno::FormatExact(scheme.Times[i]) + " " + kerno::FormatExact(scheme.Added[i])});
        break;
    }
    case TExposureKind::Profile:
        break;
    }
    return lines;
}

bool ReadExposureSettingsLine(const std::string& key, const std::string& value, TExposureScheme& scheme) {
    const std::string v = kerno::TrimText(value);
    if (key == "cExp") {
        for (TExposureKind kind : {TExposureKind::Pulses, TExposureKind::Continuous, TExposureKind::Irregular,
                                   TExposureKind::Profile})
            if (v == KindKey(kind)) {
                scheme.Kind = kind;
                return true;
            }
        // An unknown kind raises instead of falling back to a default.
        throw EKernoError("unknown kind of exposure \"" + v + "\"");
    }
    if (key == "cCon") {
        scheme.Concentration = SettingsNumber(key, v);
    } else if (key == "cApp") {
        // The count must be whole and from 1 to MaxApplications, so 2.5 or 0 raise.
        const double n = SettingsNumber(key, v);
        if (n < 1 || n > MaxApplications || n != std::floor(n))
            throw EKernoError("the number of applications " + v + " is not a whole number from 1 to " +
                              std::to_string(MaxApplications));
        scheme.NApplications = static_cast<int>(n);
    } else if (key == "cInt" || key == "cDur") {
        scheme.Interval = SettingsNumber(key, v);
    } else if (key == "cTun") {
        // Any unit other than "hours", in any letter case, reads as days.
        scheme.TimeUnit = kerno::SameText(v, "hours") ? TTimeUnit::Hours : TTimeUnit::Days;
    } else if (key == "cAdd") {
        // Time and concentration are split at the first space and appended, so the lines must
        // arrive in order.
        const auto blank = v.find(' ');
        if (blank == std::string::npos) throw EKernoError("an application needs a time and a concentration");
        if (scheme.Times.size() >= static_cast<std::size_t>(MaxApplications))
            throw EKernoError("more than " + std::to_string(MaxApplications) + " applications");
        scheme.Times.push_back(SettingsNumber(key, v.substr(0, blank)));
        scheme.Added.push_back(SettingsNumber(key, v.substr(blank + 1)));
    } else {
        return false;
    }
    return true;
}

}  // namespace aquarix

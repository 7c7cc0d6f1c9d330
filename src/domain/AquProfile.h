// Concentration profiles: a time series of the concentration in the water, as
// a fate model computes it for a scenario or as monitoring measured it. The
// profile already holds the substance's fate, so no dissipation rate enters;
// between two given points the concentration is taken as linear, and nothing
// is assumed before the first point or after the last.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cbr/KerSettings.h"

namespace aquarix {

// A profile longer than this is refused: a century of hourly values fits.
inline constexpr int MaxProfilePoints = 1000000;

// The unit of concentrations wherever a person reads it: tables, titles,
// reports, dialogs. Files, settings and the case base keep their own
// spelling ("ug/l"); ReadableFullName turns that into this one.
inline std::string ConcentrationUnit() { return "\xC2\xB5g/l"; }

// No water holds more than a kilogram of a substance per litre, and no study
// lasts ten million days: an exposure value beyond these is a slip of the
// unit or of the exponent, and would make the toxic units overflow.
inline constexpr double MaxConcentration = 1e9;  // ug/l
inline constexpr double MaxExposureDays = 1e7;

// Why a concentration (micrograms per litre) entered for an exposure cannot be
// used, in the user's words ("The concentration 1e+308 µg/l is more than ..."); nullopt
// when it can. Zero passes only with `zeroAllowed`.
std::optional<std::string> ConcentrationFault(double ug, bool zeroAllowed);
// The same for a time or a span of days (an interval, a duration).
std::optional<std::string> DaysFault(double days, const std::string& what);

// Where a profile comes from and the units of its two columns: what a saved
// model keeps of the choice.
struct TProfileSource {
    std::string FileName;
    bool Hours = false;              // times in hours, else days
    bool MilligramsPerLitre = false; // concentrations in mg/l, else ug/l

    bool Empty() const { return FileName.empty(); }
    bool operator==(const TProfileSource&) const = default;
};

struct TConcentrationProfile {
    TProfileSource Source;
    std::vector<double> Days;  // strictly rising
    std::vector<double> Conc;  // ug/l, none negative
};

// The window of the largest moving average over a given number of days.
// When the profile is shorter than the window the average is taken over the
// whole profile and `Days` is its span.
struct TProfileWindow {
    double Start = 0;    // day the window begins
    double Days = 0;     // days averaged over
    double Average = 0;  // ug/l
    bool Shortened = false;
    double End() const { return Start + Days; }
};

struct TProfileSummary {
    int Points = 0;
    double First = 0, Last = 0;  // days of the first and the last point
    double Peak = 0;             // ug/l, the largest concentration
    double PeakDay = 0;          // where it is first reached
    TProfileWindow TWA7, TWA21;
    double Span() const { return Last - First; }
};

// Reads a profile from delimited text: a time and a concentration per line,
// separated by a tab, a semicolon, a comma or blanks; blank lines and lines
// starting with "#" are skipped, and a first row without any number is a
// header. Raises with `name` and the line at fault: a value that is no
// number, a negative concentration, a time that does not come after the one
// above, a line without exactly two columns, fewer than two points.
TConcentrationProfile ReadProfileText(std::string_view text, const std::string& name,
                                      const TProfileSource& units);
// The same for the source's file; also raises when it cannot be read.
TConcentrationProfile ReadProfileFile(const TProfileSource& source);

// The largest average of the piecewise-linear profile over a window of T
// days (T > 0) that lies within the profile, found exactly: the moving
// integral is quadratic between the points where the window's start or end
// meets a point of the profile, so its maximum lies on such a point or where
// its slope changes sign. Raises on a profile that is not well formed.
TProfileWindow MaxMovingAverage(const TConcentrationProfile& profile, double T);

// Points, span, peak and the windows of the largest 7- and 21-day averages.
TProfileSummary SummarizeProfile(const TConcentrationProfile& profile);

// What the user is to know about the windows: that an average is over a
// profile shorter than its window. Empty when both windows fit.
std::string ProfileWindowNote(const TProfileSummary& summary);

// How a model's title names the exposure: "profile " and the file's name,
// with the characters a settings line cannot carry (",", "{", "}") replaced.
std::string ProfileConcentrationText(const TProfileSource& source);

// A settings value holds one line between commas; these keep any file name
// intact through it.
using kerno::DecodeSettingsText;
using kerno::EncodeSettingsText;

}  // namespace aquarix

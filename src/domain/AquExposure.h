// Exposure schemes and toxic units: first-order dissipation of repeated or
// continuous additions of a substance, expressed as multiples of its HC50.
// The same routines back the parser functions of the case base's calculated
// toxic units and the toxic units of a situation the user describes.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/AquProfile.h"

namespace aquarix {

// A scheme longer than this is refused: the count comes from data files and
// dialogs, and real schemes have a few dozen applications at most.
inline constexpr int MaxApplications = 10000;

// Highest concentration just after any application. `intervals[i]` is the
// time from application i to i + 1 (the last entry is not used); k is the
// first-order rate per day. Raises on an empty or over-long scheme.
double PeakOfScheme(std::span<const double> concentrations,
                    std::span<const double> intervals, double k);

// Highest average concentration over a window of T days that starts at one
// of the applications; 0 when T <= 0. Missing when no window yields a number
// (a missing concentration or rate). Raises a math error on k = 0, and on an
// empty or over-long scheme.
double MaxWindowAverage(std::span<const double> concentrations,
                        std::span<const double> intervals, double T, double k);

// Average over T days of a concentration c held for d days and dissipating
// afterwards.
double ContinuousAverage(double T, double k, double d, double c);

// The parser's `peak(c, n, d, k)`: n applications of c every d days; a
// negative or missing n is continuous exposure (the result is c).
double PeakOfApplications(double c, double n, double d, double k);

// The parser's `twa(c, n, d, k, T)`, same arguments as `peak` plus the window.
double TwaOfApplications(double c, double n, double d, double k, double T);

// The parser's `max3` .. `max8`: the largest argument that is not the
// parser's missing value; missing when there is none above -1e39.
double MaxOfPresent(std::span<const double> values);

enum class TExposureKind { Pulses, Continuous, Irregular, Profile };
enum class TTimeUnit { Days, Hours };

// A situation the user describes. For pulses: `NApplications` of
// `Concentration` every `Interval` days; for continuous exposure
// `Concentration` held for `Interval` days; for an irregular scheme the
// pairs (Times[i], Added[i]) in `TimeUnit`, pairs with a missing side skipped;
// for a profile the concentrations of `Profile`, whatever the DT50.
struct TExposureScheme {
    TExposureKind Kind = TExposureKind::Pulses;
    double Concentration = 0;
    int NApplications = 1;
    double Interval = 0;
    TTimeUnit TimeUnit = TTimeUnit::Days;
    std::vector<double> Times;
    std::vector<double> Added;
    TConcentrationProfile Profile;
};

// Toxic units of a situation; a measure that cannot be computed is
// MissingFloat. `MeanConcentration` is the mean added concentration of an
// irregular scheme (missing for the other kinds), `NApplications` the number
// of applications used.
struct TToxicUnits {
    double Peak;
    double TWA7;
    double TWA21;
    double MeanConcentration;
    int NApplications;
};

// One row of an irregular scheme as the user typed it: the number the user
// knows it by (grid row or file line) and its two cells.
struct TSchemeRow {
    int Row;
    std::string Time;
    std::string Added;
};

enum class TSchemeCell { Time, Added };

// What keeps a row of a scheme from being honoured; `Message` does not name
// the row, the caller says where it is.
struct TSchemeFault {
    int Row;
    TSchemeCell Cell;
    std::string Message;
};

// Appends the applications of `rows` to an irregular `scheme`; a row with an
// empty cell is skipped. Returns the first row that cannot be honoured: a cell
// that is not a number, a negative time or concentration, a time before the
// application above it (the dissipation runs forward between applications;
// equal times are additions at the same moment), too many applications.
std::optional<TSchemeFault> ReadSchemeRows(std::span<const TSchemeRow> rows, TExposureScheme& scheme);

// Whether a DT50 (days) gives a dissipation rate; missing, zero or negative
// leave the dissipation unknown.
bool KnownDissipation(double DT50);

// Without a dissipation rate nothing tells how much of an application is left
// at the next one, or how a held concentration averages over a week, so a
// substance without DT50 is exposed to one pulse only: the largest
// concentration added (the concentration held, for continuous exposure). The
// peak of that pulse is the peak such a substance is given anyway. Returns
// true when `scheme` described more than one pulse and was replaced. A
// profile stays as it is: it holds the fate already.
bool TakeAsOnePulse(TExposureScheme& scheme, double DT50);

// Toxic units of `scheme` for a substance with the given HC50 and DT50 (days;
// unknown dissipation gives the peak only, for an irregular scheme that of
// its largest addition; a profile needs no DT50). Raises on an irregular scheme that cannot be
// honoured (as ReadSchemeRows, the row counted in the lists).
TToxicUnits ComputeToxicUnits(const TExposureScheme& scheme, double HC50, double DT50);

// One item of the exposure list a page offers: its text and the kind of
// scheme, with the number of applications, it stands for.
struct TExposureItem {
    std::string Text;
    TExposureKind Kind;
    int NApplications;
};
inline constexpr const char* ProfileExposureText = "Concentration profile (file)...";

// The exposure list: one pulse, 2 to 10 applications, irregular
// applications, a continuous exposure and a concentration profile. A mixture
// gives a concentration per substance, so its list lacks the irregular
// scheme and the profile.
std::vector<TExposureItem> ExposureItems(bool forMixture);
// The item of such a list that stands for the scheme (its kind and, for
// pulses, its number of applications); -1 when the list has none.
int ExposureItemOf(std::span<const TExposureItem> items, const TExposureScheme& scheme);

// The exposure regime the case base knows a scheme by: "multiple/constant"
// for repeated applications, a continuous exposure and a profile (an
// exposure that lasts, whatever its shape), else "single/pulse".
std::string ExposureRegimeOf(TExposureKind kind, int nApplications);

// The exposure as the user entered it, in words with its unit: "0.2 µg/l",
// "3 x 0.2 µg/l every 7 days", "0.2 µg/l held for 14 days", "3 irregular
// applications over 14 days, mean 0.2 µg/l", "profile scenario.csv".
std::string ExposureText(const TExposureScheme& scheme);
// An irregular scheme's concentration where one is asked for: about its mean
// per application, "ca. 0.2" (5 significant digits, no unit).
std::string ApproximateConcentrationText(double mean);

// The exposure's lines in a settings file, "key, value" each, and the reading
// of one such line into `scheme` (false for a key that is none of them). The
// keys are new to the format: older readers pass over them. A profile keeps
// only its kind here; its file and units have keys of their own.
std::vector<std::pair<std::string, std::string>> ExposureSettingsLines(const TExposureScheme& scheme);
bool ReadExposureSettingsLine(const std::string& key, const std::string& value, TExposureScheme& scheme);

// Number of applications in a scheme text of the exposure list: its leading
// number ("4 applications" gives 4), 1 when it does not start with a digit.
int ApplicationsOfSchemeText(std::string_view text);

// A number typed in a dialog: a text ending in "-", "E" or "e" reads with "1"
// appended; an empty text reads as `emptyValue`; raises when it is not a
// number.
double ReadTypedNumber(std::string_view text, double emptyValue);

}  // namespace aquarix

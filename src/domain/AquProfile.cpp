/*
 * Reads a time–concentration profile from text or a file and derives its exposure summary.
 * ReadProfileText splits each line into cells, converts hours and mg/L into days and µg/L, and
 * enforces bounds and rising times. SummarizeProfile then takes the peak and, through
 * MaxMovingAverage, the highest 7- and 21-day averages. Areas holds the trapezoid integral up to
 * each point, and TCursor evaluates the concentration and integral at any day by walking forward
 * through the segments. ConcentrationFault and DaysFault supply the messages shared by reading and
 * checking.
 */
#include "domain/AquProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace aquarix {

using kerno::EKernoError;

namespace {

std::string Number(double v) { return kerno::FormatGeneral(4, v); }

// The cells of one line: split at tabs, else semicolons, else commas, else
// runs of blanks. Empty cells at the end (a separator closing the line) do
// not count.
std::vector<std::string> SplitCells(std::string_view line) {
    std::vector<std::string> cells;
    char separator = 0;
    // Tab wins over semicolon and semicolon over comma: "1,5;2" splits at the semicolon into "1,5"
    // and "2", so the comma stays inside a cell and later earns the decimal-point hint.
    for (char c : {'\t', ';', ','})
        if (line.find(c) != std::string_view::npos) {
            separator = c;
            break;
        }
    if (separator) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = line.find(separator, start);
            cells.push_back(kerno::TrimText(line.substr(start, end == std::string_view::npos ? end : end - start)));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        while (!cells.empty() && cells.back().empty()) cells.pop_back();
        return cells;
    }
    // Without a separator, runs of blanks split the line, and leading or trailing blanks produce
    // no cell.
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) cells.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return cells;
}

// A cell as a number, or why it is none: "the time ... is not a number".
double CellNumber(const std::string& cell, const char* what, const std::string& where) {
    if (cell.empty()) throw EKernoError(where + "the " + what + " is missing");
    const auto v = kerno::ParseNumber(cell);
    if (!v) {
        // A comma in a cell that is no number points to a decimal comma, so the message says so.
        const bool comma = cell.find(',') != std::string::npos;
        throw EKernoError(where + "the " + what + " \"" + cell + "\" is not a number" +
                          (comma ? " (numbers take \".\" as the decimal point)" : ""));
    }
    return *v;
}

void CheckProfile(const TConcentrationProfile& p) {
    if (p.Days.size() != p.Conc.size())
        throw EKernoError("A concentration profile needs as many concentrations as times");
    if (p.Days.size() < 2) throw EKernoError("A concentration profile needs at least two points");
    for (std::size_t i = 0; i < p.Days.size(); ++i) {
        if (!std::isfinite(p.Days[i]) || !std::isfinite(p.Conc[i]) || p.Conc[i] < 0)
            throw EKernoError("A concentration profile holds finite times and concentrations, none negative");
        // The message gives the concentration's fault when there is one, else the time's.
        if (p.Conc[i] > MaxConcentration || std::abs(p.Days[i]) > MaxExposureDays)
            throw EKernoError("Point " + std::to_string(i + 1) + " of the concentration profile: " +
                              ConcentrationFault(p.Conc[i], true)
                                  .value_or(DaysFault(std::abs(p.Days[i]), "The time").value_or("")));
        // Times must rise strictly, because equal times would make a zero-length segment, which
        // ConcAt divides by.
        if (i > 0 && !(p.Days[i] > p.Days[i - 1]))
            throw EKernoError("The times of a concentration profile must rise");
    }
}

// The area under the profile from its first point to each point.
std::vector<double> Areas(const TConcentrationProfile& p) {
    std::vector<double> a(p.Days.size(), 0.0);
    for (std::size_t i = 1; i < a.size(); ++i)
        a[i] = a[i - 1] + (p.Days[i] - p.Days[i - 1]) * (p.Conc[i - 1] + p.Conc[i]) / 2;
    return a;
}

// Concentration and area up to a day, for days that never go back: the
// segment it lies in is found by walking on from the last one.
class TCursor {
public:
    TCursor(const TConcentrationProfile& p, const std::vector<double>& areas) : p_(p), areas_(areas) {}
    double Conc(double t) {
        Seek(t);
        return ConcAt(t);
    }
    double Area(double t) {
        Seek(t);
        // The area to the segment's start, plus the trapezoid from that start to t, whose far side
        // is the interpolated concentration.
        return areas_[j_] + (t - p_.Days[j_]) * (p_.Conc[j_] + ConcAt(t)) / 2;
    }

private:
    void Seek(double t) {
        while (j_ + 2 < p_.Days.size() && p_.Days[j_ + 1] <= t) ++j_;
    }
    double ConcAt(double t) const {
        const double t0 = p_.Days[j_], t1 = p_.Days[j_ + 1];
        // Clamping holds a day before the first point at the first concentration, and a day past
        // the last point at the last concentration.
        const double f = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0);
        return p_.Conc[j_] + (p_.Conc[j_ + 1] - p_.Conc[j_]) * f;
    }
    const TConcentrationProfile& p_;
    const std::vector<double>& areas_;
    std::size_t j_ = 0;
};

}  // namespace

std::optional<std::string> ConcentrationFault(double ug, bool zeroAllowed) {
    const std::string text = kerno::FormatGeneral(10, ug);
    if (!std::isfinite(ug)) return "The concentration is not a finite number";
    // Negatives always fail, while zero passes only where zeroAllowed, as for profile points.
    if (ug < 0 || (ug == 0 && !zeroAllowed))
        return "The concentration " + text + " " + ConcentrationUnit() + " is not above 0: enter a concentration above 0 " +
               ConcentrationUnit();
    if (ug > MaxConcentration)
        return "The concentration " + text + " " + ConcentrationUnit() + " is more than any water holds (at most " +
               kerno::FormatGeneral(10, MaxConcentration) + " " + ConcentrationUnit() +
               ", a kilogram per litre): check the number and its unit";
    return std::nullopt;
}

std::optional<std::string> DaysFault(double days, const std::string& what) {
    // Only the upper bound is checked, so callers pass the size of a signed time.
    if (!std::isfinite(days)) return what + " is not a finite number";
    if (days > MaxExposureDays)
        return what + " lies beyond " + kerno::FormatGeneral(10, MaxExposureDays) +
               " days: check the number and its unit";
    return std::nullopt;
}

TConcentrationProfile ReadProfileText(std::string_view text, const std::string& name, const TProfileSource& units) {
    TConcentrationProfile p;
    p.Source = units;
    // Hours become days by dividing by 24, and mg/L becomes µg/L by multiplying by 1000; 48 h at
    // 0.2 mg/L becomes day 2 at 200.
    const double dayPerUnit = units.Hours ? 1.0 / 24 : 1.0;
    const double ugPerUnit = units.MilligramsPerLitre ? 1000.0 : 1.0;
    int lineNo = 0;
    bool firstRow = true;
    std::string previousTime;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // lineNo counts every line, blank and comment lines included, so messages point at the
        // right line of the file.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string trimmed = kerno::TrimText(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const std::vector<std::string> cells = SplitCells(trimmed);
        // Only the first non-blank, non-comment row may be a header, and only if none of its cells
        // reads as a number, as with "time;conc"; later text rows fail as numbers.
        const bool header = firstRow && std::none_of(cells.begin(), cells.end(), [](const std::string& c) {
                                return kerno::ParseNumber(c).has_value();
                            });
        firstRow = false;
        if (header) continue;
        const std::string where = name + ", line " + std::to_string(lineNo) + ": ";
        if (cells.size() != 2)
            throw EKernoError(where + "expected two columns, time and concentration; found " +
                              std::to_string(cells.size()));
        const double time = CellNumber(cells[0], "time", where);
        const double conc = CellNumber(cells[1], "concentration", where);
        // The negative check comes before conversion so the message shows the number as typed.
        if (conc < 0) throw EKernoError(where + "the concentration " + cells[1] + " is negative");
        const double day = time * dayPerUnit, ug = conc * ugPerUnit;
        if (auto fault = ConcentrationFault(ug, true)) throw EKernoError(where + *fault);
        // A time may be negative; only its size is limited.
        if (auto fault = DaysFault(std::abs(day), "The time " + cells[0] + (units.Hours ? " h" : " d")))
            throw EKernoError(where + *fault);
        if (!p.Days.empty() && !(day > p.Days.back()))
            throw EKernoError(where + "the time " + cells[0] + " does not come after the time above it (" +
                              previousTime + "): times must rise");
        // The limit is tested before adding, so at most MaxProfilePoints points are kept.
        if (p.Days.size() >= static_cast<std::size_t>(MaxProfilePoints))
            throw EKernoError(where + "more than " + std::to_string(MaxProfilePoints) + " points");
        p.Days.push_back(day);
        p.Conc.push_back(ug);
        previousTime = cells[0];
    }
    // An empty or header-only text ends here, with the count found in the message.
    if (p.Days.size() < 2)
        throw EKernoError(name + ": a concentration profile needs at least two points (time and concentration); found " +
                          std::to_string(p.Days.size()));
    return p;
}

TConcentrationProfile ReadProfileFile(const TProfileSource& source) {
    std::error_code ec;
    // The error-code overloads do not throw, so a failed check reads as false and gives these
    // messages.
    if (!std::filesystem::exists(source.FileName, ec))
        throw EKernoError("The concentration profile \"" + source.FileName + "\" does not exist");
    if (!std::filesystem::is_regular_file(source.FileName, ec))
        throw EKernoError("The concentration profile \"" + source.FileName + "\" is not a file");
    return ReadProfileText(kerno::ReadTextFile(source.FileName), source.FileName, source);
}

TProfileWindow MaxMovingAverage(const TConcentrationProfile& p, double T) {
    // Checked first, so the steps below can rely on at least two strictly rising, finite points.
    CheckProfile(p);
    if (!(T > 0)) throw EKernoError("A moving average needs a window of more than 0 days");
    const std::vector<double> areas = Areas(p);
    const double first = p.Days.front(), span = p.Days.back() - first;
    // Nothing is known outside the profile: a longer window averages what
    // there is.
    if (T >= span) return {first, span, areas.back() / span, T > span};

    // Starts where the window's start or end meets a point; in between, the
    // slope of the moving integral, c(s + T) - c(s), is linear.
    const double lastStart = p.Days.back() - T;
    std::vector<double> atStart, atEnd;
    for (double d : p.Days) {
        if (d <= lastStart) atStart.push_back(d);
        if (d - T >= first) atEnd.push_back(d - T);
    }
    std::vector<double> starts(atStart.size() + atEnd.size());
    // Both lists are already sorted because days rise, so merging them and dropping duplicates
    // gives the sorted breakpoints.
    std::merge(atStart.begin(), atStart.end(), atEnd.begin(), atEnd.end(), starts.begin());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    // Four cursors are needed because each only walks forward. The roots lie between the previous
    // start and the current one, behind where fromS and toS have already moved, so they need their
    // own pair.
    TCursor fromS(p, areas), toS(p, areas), fromRoot(p, areas), toRoot(p, areas);
    TProfileWindow best{starts.front(), T, 0, false};
    best.Average = (toS.Area(starts.front() + T) - fromS.Area(starts.front())) / T;
    double previous = starts.front();
    double previousSlope = toS.Conc(previous + T) - fromS.Conc(previous);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const double s = starts[i];
        const double slope = toS.Conc(s + T) - fromS.Conc(s);
        // Where the slope turns from rising to falling inside a segment, the average peaks there,
        // and linear interpolation finds that zero: slopes 2 at start 0 and −1 at start 3 give a
        // root at 0 + 3 × 2 / 3 = 2.
        if (previousSlope > 0 && slope < 0) {
            const double root = previous + (s - previous) * previousSlope / (previousSlope - slope);
            const double average = (toRoot.Area(root + T) - fromRoot.Area(root)) / T;
            if (average > best.Average) best = {root, T, average, false};
        }
        const double average = (toS.Area(s + T) - fromS.Area(s)) / T;
        // Every breakpoint is also a candidate, which covers maxima at the ends and at kinks.
        if (average > best.Average) best = {s, T, average, false};
        previous = s;
        previousSlope = slope;
    }
    return best;
}

TProfileSummary SummarizeProfile(const TConcentrationProfile& p) {
    CheckProfile(p);
    TProfileSummary s;
    s.Points = static_cast<int>(p.Days.size());
    s.First = p.Days.front();
    s.Last = p.Days.back();
    // max_element returns the first of equal maxima, so PeakDay is the earliest day the peak is
    // reached.
    const auto peak = std::max_element(p.Conc.begin(), p.Conc.end());
    s.Peak = *peak;
    s.PeakDay = p.Days[static_cast<std::size_t>(peak - p.Conc.begin())];
    s.TWA7 = MaxMovingAverage(p, 7);
    s.TWA21 = MaxMovingAverage(p, 21);
    return s;
}

std::string ProfileWindowNote(const TProfileSummary& s) {
    // TWA21 is tested first: a profile shorter than 7 days is also shorter than 21, so TWA7 can
    // only be shortened when TWA21 is.
    if (!s.TWA21.Shortened) return {};
    const std::string days = Number(s.Span());
    if (s.TWA7.Shortened)
        return "The profile covers only " + days + " days: the TWA7 and TWA21 are averages over those " + days +
               " days, not over 7 and 21";
    return "The profile covers only " + days + " days: the TWA21 is the average over those " + days +
           " days, not over 21";
}

std::string ProfileConcentrationText(const TProfileSource& source) {
    std::string name = std::filesystem::path(source.FileName).filename().string();
    // The text goes into the model's title, which a settings line holds
    // whole only without these.
    for (char& c : name) {
        // Only the file name is shown, without its folder. Commas become semicolons, braces become
        // parentheses, and control characters become blanks.
        if (c == ',') c = ';';
        else if (c == '{') c = '(';
        else if (c == '}') c = ')';
        else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return "profile " + name;
}

}  // namespace aquarix

/*
 * Defines and checks the command line's exposure and model-choice options. Registration puts them
 * on a CLI11 app and keeps option pointers so later code can tell explicit options from defaults.
 * Scheme_ turns exposure options into a scheme from scratch, and Over lays them onto a scheme a
 * settings file kept. Both raise TUsageError for conflicting kinds or out-of-range values.
 * ItemNames, DefaultItems and ParseItems all walk the same Features table, so their lists share
 * its order, and CategoryOf checks a value against the case base's categories.
 */
#include "cli/CliDomainOptions.h"

#include <CLI/CLI.hpp>
#include <array>
#include <filesystem>

#include "cbr/ModelTypes.h"
#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

// Given means some exposure option differs from its default. An explicit --applications 1 equals
// the default and so does not count here.
bool TExposureOptions::Given() const {
    return Conc.Given() || !Scheme.empty() || !Profile.empty() || Continuous || Interval.Given() ||
           Duration.Given() || Applications != 1 || Hours || Mg;
}

// Precedence is profile, then scheme file, then continuous, then pulses; each kind rejects the
// options of the others rather than ignoring them.
TExposureScheme TExposureOptions::Scheme_() const {
    TExposureScheme s;
    if (!Profile.empty()) {
        if (!Scheme.empty() || Conc.Given() || Continuous || Interval.Given() || Duration.Given() ||
            Applications != 1)
            throw TUsageError("--profile describes the whole exposure; leave out --conc, --scheme, --applications, "
                              "--interval, --continuous and --duration");
        RequireFile(Profile);
        s.Kind = TExposureKind::Profile;
        s.Profile = ReadProfileFile({Profile, Hours, Mg});
        // Kept whole, so that a saved model finds it from anywhere.
        s.Profile.Source.FileName = std::filesystem::absolute(Profile).lexically_normal().string();
        return s;
    }
    // Reached only without --profile, so --mg alone is refused here.
    if (Mg) throw TUsageError("--mg applies to --profile only");
    if (!Scheme.empty()) {
        if (Conc.Given() || Continuous || Interval.Given() || Duration.Given() || Applications != 1)
            throw TUsageError("--scheme describes the whole exposure; leave out --conc, --applications, "
                              "--interval, --continuous and --duration");
        s.Kind = TExposureKind::Irregular;
        s.TimeUnit = Hours ? TTimeUnit::Hours : TTimeUnit::Days;
        ReadSchemeFile(Scheme, s);
        return s;
    }
    // Reached only without --profile and --scheme.
    if (Hours) throw TUsageError("--hours applies to --scheme and --profile only");
    if (!Conc.Given()) throw TUsageError("--conc is required (or --scheme or --profile)");
    s.Concentration = Conc.Value();
    if (auto fault = ConcentrationFault(s.Concentration, false)) throw TUsageError("--conc " + Conc.Text + ": " + *fault);
    if (Continuous) {
        if (Applications != 1 || Interval.Given())
            throw TUsageError("--continuous takes --duration, not --applications or --interval");
        if (!Duration.Given()) throw TUsageError("--continuous needs --duration");
        s.Kind = TExposureKind::Continuous;
        // A continuous scheme keeps its duration in the Interval field.
        s.Interval = Duration.Value();
        if (s.Interval < 0) throw TUsageError("--duration must not be negative");
        if (auto fault = DaysFault(s.Interval, "--duration " + Duration.Text)) throw TUsageError(*fault);
        return s;
    }
    if (Duration.Given()) throw TUsageError("--duration applies to --continuous only");
    if (Applications < 1 || Applications > MaxApplications)
        throw TUsageError("--applications must lie between 1 and " + std::to_string(MaxApplications));
    s.Kind = TExposureKind::Pulses;
    s.NApplications = Applications;
    // A single application needs no interval and gets 0.
    if (Applications >= 2 && !Interval.Given()) throw TUsageError("--applications above 1 needs --interval");
    s.Interval = Interval.Given() ? Interval.Value() : 0;
    if (s.Interval < 0) throw TUsageError("--interval must not be negative");
    if (auto fault = DaysFault(s.Interval, "--interval " + Interval.Text)) throw TUsageError(*fault);
    return s;
}

// When an option names a file, sets --hours or --mg, or the saved scheme is irregular or a
// profile, the saved scheme is dropped and the options alone decide. Otherwise the saved scheme is
// the start and only what the options name changes.
TExposureScheme TExposureOptions::Over(const TExposureScheme& saved) const {
    if (!Given()) return saved;
    if (!Profile.empty() || !Scheme.empty() || Hours || Mg || saved.Kind == TExposureKind::Irregular ||
        saved.Kind == TExposureKind::Profile)
        return Scheme_();
    // Counted from the parser, so unlike Given an explicit --applications 1 is seen here.
    const bool applicationsGiven = ApplicationsOption && ApplicationsOption->count() > 0;
    TExposureScheme s = saved;
    if (Conc.Given()) s.Concentration = Conc.Value();
    // Only negativity is checked here, on the concentration from the options or the saved one.
    if (s.Concentration < 0) throw TUsageError("--conc must not be negative");
    if (Continuous) {
        if (applicationsGiven || Interval.Given())
            throw TUsageError("--continuous takes --duration, not --applications or --interval");
        // Over a saved continuous scheme the saved duration may stay.
        if (!Duration.Given() && saved.Kind != TExposureKind::Continuous)
            throw TUsageError("--continuous needs --duration");
        s.Kind = TExposureKind::Continuous;
        // A continuous exposure is always one application.
        s.NApplications = 1;
        if (Duration.Given()) s.Interval = Duration.Value();
    } else if (s.Kind == TExposureKind::Continuous && (applicationsGiven || Interval.Given())) {
        // Applications replace the held concentration.
        if (Duration.Given()) throw TUsageError("--duration applies to --continuous only");
        // E.g. a saved continuous scheme with --applications 3 --interval 7 becomes 3 pulses 7
        // days apart.
        s.Kind = TExposureKind::Pulses;
        s.NApplications = Applications;
        s.Interval = Interval.Given() ? Interval.Value() : 0;
        if (Applications >= 2 && !Interval.Given()) throw TUsageError("--applications above 1 needs --interval");
    } else if (s.Kind == TExposureKind::Continuous) {
        // Still continuous: only the duration can change.
        if (Duration.Given()) s.Interval = Duration.Value();
    } else {
        if (Duration.Given()) throw TUsageError("--duration applies to --continuous only");
        if (applicationsGiven) s.NApplications = Applications;
        if (Interval.Given()) s.Interval = Interval.Value();
        // The interval is demanded only when the saved scheme had a single application. E.g. saved
        // 2 applications 7 days apart, then --applications 4, keeps the 7, but saved 1
        // application, then --applications 3, needs --interval.
        if (s.NApplications >= 2 && !Interval.Given() && saved.NApplications < 2)
            throw TUsageError("--applications above 1 needs --interval");
    }
    // These checks run after every branch, covering counts and intervals kept from the saved
    // scheme as well as new ones.
    if (s.NApplications < 1 || s.NApplications > MaxApplications)
        throw TUsageError("--applications must lie between 1 and " + std::to_string(MaxApplications));
    if (s.Interval < 0)
        throw TUsageError(s.Kind == TExposureKind::Continuous ? "--duration must not be negative"
                                                               : "--interval must not be negative");
    return s;
}

// The kind is picked with Scheme_'s precedence, but no file is read and nothing is checked, so an
// invalid combination still yields a regime.
std::string TExposureOptions::Regime() const {
    TExposureScheme s;
    s.Kind = !Profile.empty() ? TExposureKind::Profile
             : !Scheme.empty() ? TExposureKind::Irregular
             : Continuous      ? TExposureKind::Continuous
                               : TExposureKind::Pulses;
    s.NApplications = Applications;
    return RegimeOf(s);
}

std::string RegimeOf(const TExposureScheme& scheme) { return ExposureRegimeOf(scheme.Kind, scheme.NApplications); }

// Without a concentration only the count, interval, continuous and duration options are added. The
// --applications option pointer is kept so that Over can detect it.
void AddExposureOptions(CLI::App& app, TExposureOptions& o, bool withConcentration) {
    if (withConcentration) AddNumberOption(app, "--conc", o.Conc, "Concentration per application (" + ConcentrationUnit() + ")");
    o.ApplicationsOption = app.add_option("--applications", o.Applications, "Number of applications (default 1)");
    AddNumberOption(app, "--interval", o.Interval, "Days between applications");
    app.add_flag("--continuous", o.Continuous, "Continuous exposure (with --duration)");
    AddNumberOption(app, "--duration", o.Duration, "Days a continuous concentration is held");
    if (withConcentration) {
        app.add_option("--scheme", o.Scheme, "File of irregular applications: time and concentration added");
        app.add_option("--profile", o.Profile,
                       "File of a concentration time series: time and concentration (" + ConcentrationUnit() + ")");
        app.add_flag("--hours", o.Hours, "Times of --scheme or --profile are hours");
        app.add_flag("--mg", o.Mg, "Concentrations of --profile are mg/l");
    }
}

// Reads the file line by line, ending at each newline. The loop runs to the text's end so a last
// line without newline is read, and a trailing newline gives an empty row that is skipped. Text
// after '#' is dropped, and tab, comma, semicolon and carriage return act as spaces, so "0, 5 #
// first" gives cells "0" and "5". Only the first non-empty row may be a header, and only when both
// of its cells fail to parse as numbers. Every other row needs exactly two cells, and rows keep
// their line numbers for ReadSchemeRows' errors.
void ReadSchemeFile(const std::string& path, TExposureScheme& scheme) {
    RequireFile(path);
    const std::string text = kerno::ReadTextFile(path);
    std::vector<TSchemeRow> rows;
    int line = 0;
    size_t pos = 0;
    bool first = true;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (auto hash = row.find('#'); hash != std::string::npos) row.resize(hash);
        for (char& c : row)
            if (c == '\t' || c == ',' || c == ';' || c == '\r') c = ' ';
        std::vector<std::string> cells;
        size_t i = 0;
        while (i < row.size()) {
            while (i < row.size() && row[i] == ' ') ++i;
            size_t j = i;
            while (j < row.size() && row[j] != ' ') ++j;
            if (j > i) cells.push_back(row.substr(i, j - i));
            i = j;
        }
        if (cells.empty()) continue;
        if (first && cells.size() == 2 && !kerno::ParseNumber(cells[0]) && !kerno::ParseNumber(cells[1])) {
            first = false;  // a header row
            continue;
        }
        first = false;
        if (cells.size() != 2)
            throw kerno::EKernoError(path + ", line " + std::to_string(line) +
                                     ": expected two columns, time and concentration added");
        rows.push_back({line, cells[0], cells[1]});
    }
    if (auto fault = ReadSchemeRows(rows, scheme))
        throw kerno::EKernoError(path + ", line " + std::to_string(fault->Row) + ": " + fault->Message);
    if (scheme.Times.empty()) throw kerno::EKernoError(path + ": no applications in the scheme");
}

// Any text not naming twa7 or twa21 gives peak; the parser's check limits --kind to the three
// names.
TToxicUnitKind TModelChoiceOptions::TuKind() const {
    for (TToxicUnitKind kind : {tu_TWA7, tu_TWA21})
        if (Kind == ToxicUnitKindName(kind)) return kind;
    return tu_Peak;
}

// The option pointers kept here are what PrepareSubstanceModel counts to decide whether an option
// overrides a settings file.
void AddModelChoiceOptions(CLI::App& app, TModelChoiceOptions& o) {
    o.KindOption = app.add_option("--kind", o.Kind, "Kind of exposure concentration: peak, twa7 or twa21")
                       ->check(CLI::IsMember({"peak", "twa7", "twa21"}))
                       ->capture_default_str();
    o.ClassesOption = app.add_option("--classes", o.Classes, "Number of effect classes: 3 or 5")
                          ->check(CLI::IsMember({3, 5}))
                          ->capture_default_str();
    o.WeightOption = app.add_option("--weight-using", o.WeightUsing,
                                    "Features that weigh, comma-separated (default " + DefaultItems(false) + ")");
    o.SelectOption = app.add_option("--select-using", o.SelectUsing,
                                    "Features that select the cases, comma-separated or none (default " +
                                        DefaultItems(true) + ")");
    app.add_option("--hydrology", o.Hydrology, "Hydrology of the test system");
    app.add_option("--exposure", o.Exposure, "Exposure regime");
    app.add_option("--settings", o.Settings, "Start from a saved model (.ker)");
    app.add_option("--save", o.Save, "Save the model to a settings file (.ker)");
    AddLimitedOption(app, "--bootstrap", o.Bootstrap, kerno::OptionLimits::NBootstrap,
                     "Number of bootstrap samples for the confidence limits");
    AddLimitsOption(app, o.Limits);
    app.add_flag("--no-crossval", o.NoCrossval, "Skip the cross-validation (no goodness of fit)");
    app.footer("Confidence limits (CL): the " + kerno::LimitsDescription(0.05, kerno::cl_Percentile) +
               " of the bootstrap predictions with the default cl_p 0.05; the prediction itself may lie outside "
               "them (\"outside_limits\" in the JSON).\nn: the number of cases a prediction used. " +
               kerno::NearestCasesRule(50));
}

void TModelChoiceOptions::ApplyLimits(kerno::TAdvancedOptions& options) const {
    // Without --limits the rule already in the options stays.
    if (!Limits.empty()) options.LimitsRule = LimitsRuleOf(Limits);
}

// Four lists built once: bit 0 of the index picks select names over weight names, and bit 1 keeps
// only mixture features. E.g. select without mixture is list 1. Features without a name for a list
// are left out of it.
const std::vector<std::string>& ItemNames(bool select, bool mixture) {
    static const auto lists = [] {
        std::array<std::vector<std::string>, 4> all;
        for (int list = 0; list < 4; ++list)
            for (const TFeature& f : Features) {
                const char* name = list & 1 ? f.CliSelect : f.CliWeight;
                if (name && (list < 2 || f.InMixture)) all[list].push_back(name);
            }
        return all;
    }();
    return lists[(select ? 1 : 0) + (mixture ? 2 : 0)];
}

// The names of features whose default flag is set, joined by commas without spaces, in table
// order.
std::string DefaultItems(bool select) {
    std::string list;
    for (const TFeature& f : Features) {
        if (!(select ? f.Selects : f.Weighs)) continue;
        list += (list.empty() ? "" : ",") + std::string(select ? f.CliSelect : f.CliWeight);
    }
    return list;
}

// Empty text or "none" in any case leaves every flag off. Items are trimmed and lowercased, and
// empty items, as from a trailing comma, are skipped, so " A, ,b," gives two items. A repeated
// item just sets its flag again. An unknown item raises a usage error listing the accepted names.
std::vector<bool> ParseItems(const std::string& option, const std::string& text,
                             const std::vector<std::string>& names) {
    std::vector<bool> checked(names.size(), false);
    const std::string all = kerno::TrimText(text);
    if (all.empty() || kerno::SameText(all, "none")) return checked;
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        const std::string item = kerno::LowerCase(kerno::TrimText(all.substr(pos, comma - pos)));
        pos = comma + 1;
        if (item.empty()) continue;
        bool found = false;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == item) checked[i] = found = true;
        if (!found) {
            std::string list;
            for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
            throw TUsageError(option + ": unknown item \"" + item + "\" (" + list + ")");
        }
    }
    return checked;
}

// Without a variable or categories it raises; an empty value gives the first category. Matching
// ignores case and the value's surrounding spaces, and the case base's spelling is returned, so "
// wet " can come back as "Wet".
std::string CategoryOf(kerno::TVariable* v, const std::string& value, const std::string& option) {
    if (!v || !v->Categories() || v->Categories()->Count() == 0)
        throw kerno::EKernoError(option + ": the case base has no categories for " + (v ? v->Name() : option));
    kerno::TCategoryList& cats = *v->Categories();
    if (value.empty()) return cats.Text(0);
    for (int i = 0; i < cats.Count(); ++i)
        if (kerno::SameText(cats.Text(i), kerno::TrimText(value))) return cats.Text(i);
    std::string list;
    for (int i = 0; i < cats.Count(); ++i) list += (i ? ", " : "") + cats.Text(i);
    throw kerno::EKernoError(option + ": unknown value \"" + value + "\" (" + list + ")");
}

}  // namespace aquarix::cli

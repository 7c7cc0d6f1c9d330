/*
 * Builds the one-substance model from the command line's options and reports on it.
 * PrepareSubstanceModel opens the case base and, when --settings is given, starts from the model
 * the file holds. It then resolves the substance and derives the exposure scheme and its toxic
 * units through SituationScheme, ComputeSituation, SituationProfile and SituationUnits. After
 * that, ChooseConditions sets hydrology and exposure regime, and finally the model is built. The
 * returned TSubstanceModel owns the case base, and FillModelHeader, SaveIfAsked and GradientSweep
 * all read that built model afterwards, so they must come after PrepareSubstanceModel.
 */
#include "cli/CliDomainModel.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <tuple>

#include "cbr/KerModel.h"
#include "cbr/KerSettings.h"
#include "cli/CliCommands.h"
#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquGradient.h"
#include "domain/AquMixture.h"

namespace aquarix::cli {

namespace {

// The text kept with the model as its concentration. A profile gives its source's text, and an
// irregular scheme gives an approximate text of its mean concentration. Otherwise it is the --conc
// text as the user typed it, or, without --conc, the scheme's own concentration formatted as a
// number.
std::string ConcentrationText(const TExposureScheme& scheme, const TExposureOptions& exposure,
                              const TToxicUnits& tu) {
    if (scheme.Kind == TExposureKind::Profile) return ProfileConcentrationText(scheme.Profile.Source);
    if (scheme.Kind == TExposureKind::Irregular) return ApproximateConcentrationText(tu.MeanConcentration);
    // A scheme taken as one pulse has no concentration text of its own.
    if (!exposure.Conc.Given()) return kerno::FormatGeneral(10, scheme.Concentration);
    // Trimmed but not reparsed, so the kept text matches what was typed, e.g. "0.50" stays "0.50".
    return kerno::TrimText(exposure.Conc.Text);
}

// The profile a settings file names, read again: its toxic units are those
// of the file as it is now.
TExposureScheme SavedProfileScheme(const TProfileSource& source, const std::string& settings) {
    TExposureScheme scheme;
    scheme.Kind = TExposureKind::Profile;
    // A read failure is raised again prefixed with the settings file's name, since the user never
    // named the profile file on this command line.
    try {
        scheme.Profile = ReadProfileFile(source);
    } catch (const kerno::EKernoError& e) {
        throw kerno::EKernoError(settings + ": the model's concentration profile cannot be read: " + e.what());
    }
    return scheme;
}

// One averaging window as JSON; "shortened" marks a window that took the whole profile because the
// profile is shorter than the window.
Json WindowJson(const TProfileWindow& w) {
    return {{"start_day", JsonNumber(w.Start)},
            {"end_day", JsonNumber(w.End())},
            {"days", JsonNumber(w.Days)},
            {"conc", JsonNumber(w.Average)},
            {"shortened", w.Shortened}};
}

// E.g. an average with days 3 to 10, followed by "(the whole profile)" when the window was
// shortened.
std::string WindowText(const TProfileWindow& w) {
    return Cell(w.Average, 5) + " " + ConcentrationUnit() + ", days " + Cell(w.Start, 4) + " to " + Cell(w.End(), 4) +
           (w.Shortened ? " (the whole profile)" : "");
}

}  // namespace

// For any kind but a profile this returns nothing and leaves `note` untouched. Otherwise a note on
// the windows is appended, joined to an existing note by "; ".
std::optional<TProfileSummary> SituationProfile(const TExposureScheme& scheme, std::string& note) {
    if (scheme.Kind != TExposureKind::Profile) return std::nullopt;
    TProfileSummary summary = SummarizeProfile(scheme.Profile);
    const std::string windows = ProfileWindowNote(summary);
    if (!windows.empty()) note += (note.empty() ? "" : "; ") + windows;
    return summary;
}

// The unit labels come from the source's flags, so they describe the file as read, while every
// number here is in days.
Json ProfileJson(const std::optional<TProfileSummary>& summary, const TProfileSource& source) {
    if (!summary) return nullptr;
    const TProfileSummary& s = *summary;
    return {{"file", source.FileName},
            {"time_unit", source.Hours ? "hours" : "days"},
            {"conc_unit", source.MilligramsPerLitre ? "mg/l" : "ug/l"},
            {"points", s.Points},
            {"first_day", JsonNumber(s.First)},
            {"last_day", JsonNumber(s.Last)},
            {"span_days", JsonNumber(s.Span())},
            {"peak_conc", JsonNumber(s.Peak)},
            {"peak_day", JsonNumber(s.PeakDay)},
            {"twa7", WindowJson(s.TWA7)},
            {"twa21", WindowJson(s.TWA21)}};
}

// Same content as ProfileJson, as text rows with the concentration unit spelled out.
TTextTable ProfileTable(const TProfileSummary& s, const TProfileSource& source) {
    TTextTable t;
    t.Title = "Concentration profile " + source.FileName;
    t.Header = {"Profile", "Value"};
    t.Rows = {{"Points", std::to_string(s.Points)},
              {"Days", Cell(s.First, 6) + " to " + Cell(s.Last, 6) + " (" + Cell(s.Span(), 5) + " days)"},
              {"Peak", Cell(s.Peak, 5) + " " + ConcentrationUnit() + " on day " + Cell(s.PeakDay, 6)},
              {"Largest 7-day average", WindowText(s.TWA7)},
              {"Largest 21-day average", WindowText(s.TWA21)}};
    return t;
}


TToxicUnits ComputeSituation(const TSubstance& s, const TExposureScheme& scheme) {
    // Written as !(HC50 > 0) so that zero, negative values and NaN are all rejected along with the
    // missing marker.
    if (kerno::IsMissingFloat(s.HC50) || !(s.HC50 > 0))
        throw kerno::EKernoError("Substance " + s.CAS + " (" + s.Name +
                                 ") has no HC50, so its toxic units cannot be computed");
    return ComputeToxicUnits(scheme, s.HC50, s.DT50);
}

TExposureScheme SituationScheme(const TSubstance& s, const TExposureOptions& exposure, std::string& note,
                                const std::optional<TExposureScheme>& saved) {
    // With a saved scheme the options are laid over it (Over returns it unchanged when no exposure
    // option is given); without one the options alone describe the scheme.
    TExposureScheme scheme = saved ? exposure.Over(*saved) : exposure.Scheme_();
    // Cleared first, so a note from an earlier call never carries over; the note is set only when
    // TakeAsOnePulse reports it applied.
    note.clear();
    if (TakeAsOnePulse(scheme, s.DT50))
        note = s.Name + " (" + s.CAS + ") has no DT50, so the exposure is taken as one pulse of " +
               kerno::FormatGeneral(5, scheme.Concentration) +
               " " + ConcentrationUnit() + ": repeated, continuous and irregular exposure need the dissipation rate";
    return scheme;
}

double SituationUnits(const TSubstance& s, const TToxicUnits& tu, TToxicUnitKind kind) {
    // Time-weighted kinds come out missing without a DT50; the message points to peak, which needs
    // none.
    const double units = UnitsOfKind(tu, kind);
    if (kerno::IsMissingFloat(units))
        throw kerno::EKernoError(std::string(ToxicUnitKindName(kind)) + " toxic units of " + s.Name +
                                 " cannot be computed: it has no DT50 (use --kind peak)");
    return units;
}

void ChooseConditions(TCaseBase& db, const TModelChoiceOptions& o, const std::string& schemeRegime,
                      bool exposureGiven, bool hydrologyUsed, bool exposureUsed, std::string& hydrology,
                      std::string& regime) {
    // Without --hydrology, a kept value stays, and an empty one is filled only when a feature uses
    // hydrology. CategoryOf with an empty value gives the case base's first category.
    if (!o.Hydrology.empty() || (hydrologyUsed && hydrology.empty()))
        hydrology = CategoryOf(db.VarHydrology(), o.Hydrology, "--hydrology");
    // --exposure wins. Otherwise the scheme's regime replaces the kept one when exposure options
    // were given, or fills it when empty, and in both cases is checked against the case base's
    // categories.
    if (!o.Exposure.empty())
        regime = CategoryOf(db.VarExposure(), o.Exposure, "--exposure");
    else if (exposureUsed && (exposureGiven || regime.empty()))
        regime = CategoryOf(db.VarExposure(), schemeRegime, "--exposure");
    // Cleared after choosing so that a condition no feature reads is never stored in the model.
    if (!hydrologyUsed) hydrology.clear();
    if (!exposureUsed) regime.clear();
    // A condition no feature reads would change nothing; the user should not
    // take the prediction for one made under it.
    for (const auto& [option, value, used, feature] :
         {std::tuple{"--hydrology", o.Hydrology, hydrologyUsed, "hydrology"},
          std::tuple{"--exposure", o.Exposure, exposureUsed, "exposure"}})
        if (!value.empty() && !used)
            std::cerr << "aquarix: " << option << " " << value << " changes nothing: " << feature
                      << " is among neither --weight-using nor --select-using\n";
}

// Options override the file only where the user gave them, which the stored CLI option pointers
// tell apart from defaults. Without a file, every option's value, default or not, is applied. The
// exposure is taken from options, the saved scheme, or the saved profile, in that order. Failing
// all these, the file's stored toxic units are reused, but only for its own substance.
TSubstanceModel PrepareSubstanceModel(const TCommand& cmd, const std::string& cas, const TExposureOptions& exposure,
                                      const TModelChoiceOptions& o) {
    TSubstanceModel m;
    m.Db = OpenCaseBase(cmd.Common.CaseBaseFile());
    TCaseBase& db = *m.Db;
    TSubstanceChoice& choice = m.Choice;
    bool fromFile = false;
    if (!o.Settings.empty()) {
        RequireFile(o.Settings);
        // A settings file holding a multiple-substance model is refused before anything is read
        // into the case base.
        if (IsMultipleFile(o.Settings))
            throw kerno::EKernoError(o.Settings +
                                     ": Error: the file contains a model with a multiple substance, cannot read it here");
        ReadSettings(db, o.Settings, true);
        choice = ShowModelSettings(db);
        fromFile = true;
        // A substance the file names ("cCas") but the case base lacks.
        if (choice.SubstanceID == 0 && !db.CurrentCAS.empty()) choice.SubstanceID = FindSubstance(db, db.CurrentCAS).ID;
        m.Kind = choice.ToxicUnitKind;
    } else {
        // Without a file, weights and selections start from each feature's default flags, with 3
        // effect classes.
        choice.Weight.fill(false);
        choice.Select.fill(false);
        for (int i = 0; i < wh_Count; ++i) choice.Weight[i] = Features[i].Weighs;
        for (int i = 0; i < sel_Count; ++i) choice.Select[i] = Features[i].Selects;
        choice.NEffectClasses = 3;
    }
    // E.g. a file saved with twa7 and no --kind keeps twa7; --kind peak replaces it.
    if (!fromFile || o.KindOption->count() > 0) m.Kind = o.TuKind();
    if (!fromFile || o.ClassesOption->count() > 0) choice.NEffectClasses = o.Classes;
    m.Classes = choice.NEffectClasses;
    if (!fromFile || o.WeightOption->count() > 0) {
        // Item i of the parsed list sets Weight[i], in the order ItemNames gives; a file's flags
        // survive unless --weight-using is given.
        const auto items = ParseItems("--weight-using", o.WeightOption->count() > 0 ? o.WeightUsing : DefaultItems(false),
                                      ItemNames(false, false));
        for (size_t i = 0; i < items.size(); ++i) choice.Weight[i] = items[i];
    }
    if (!fromFile || o.SelectOption->count() > 0) {
        const auto items = ParseItems("--select-using", o.SelectOption->count() > 0 ? o.SelectUsing : DefaultItems(true),
                                      ItemNames(true, false));
        for (size_t i = 0; i < items.size(); ++i) choice.Select[i] = items[i];
    }

    const bool fileSubstance = fromFile && choice.SubstanceID != 0;
    // --cas always wins over the file's substance; without either the command cannot go on.
    if (!cas.empty())
        m.Substance = FindSubstance(db, cas);
    else if (fileSubstance) {
        bool found = false;
        for (auto& s : Substances(db))
            if (s.ID == choice.SubstanceID) {
                m.Substance = s;
                found = true;
            }
        if (!found) throw TUsageError("--cas is required");
    } else {
        throw TUsageError("--cas is required");
    }
    const TSubstance& s = m.Substance;
    // The case base is told the substance's HC50 before anything is built for it.
    db.SetCurrentHC50(s.HC50);

    const double missing = kerno::MissingFloat();
    std::string regime = exposure.Regime();
    // The exposure a settings file kept holds for any substance: it is given
    // in concentrations, and the options replace only what they name.
    const std::optional<TExposureScheme> saved = fromFile ? choice.Scheme : std::nullopt;
    // The saved profile is read again only when the substance is still the file's own; a different
    // --cas needs its own exposure.
    std::optional<TExposureScheme> scheme;
    if (exposure.Given())
        scheme = SituationScheme(s, exposure, m.Note, saved);
    else if (saved)
        scheme = SituationScheme(s, TExposureOptions{}, m.Note, saved);
    else if (fileSubstance && s.ID == choice.SubstanceID && !choice.Profile.Empty())
        scheme = SavedProfileScheme(choice.Profile, o.Settings);
    if (scheme) {
        // Units, profile summary, source, concentration text, application count and scheme are all
        // stored in the choice, so a saved model carries this exposure.
        m.Units = ComputeSituation(s, *scheme);
        m.Profile = SituationProfile(*scheme, m.Note);
        m.ProfileSource = scheme->Profile.Source;
        choice.ToxicUnits = SituationUnits(s, m.Units, m.Kind);
        choice.ConcentrationText = ConcentrationText(*scheme, exposure, m.Units);
        choice.NApplications = m.Units.NApplications;
        choice.Profile = m.Profile ? m.ProfileSource : TProfileSource{};
        choice.Scheme = *scheme;
        regime = RegimeOf(*scheme);
        if (!m.Note.empty()) std::cerr << "aquarix: " << m.Note << '\n';
    } else if (fileSubstance && s.ID == choice.SubstanceID && choice.ToxicUnits > 0) {
        m.Units = {missing, missing, missing, missing, choice.NApplications};
        if (m.Kind == tu_Peak) m.Units.Peak = choice.ToxicUnits;
        if (m.Kind == tu_TWA7) m.Units.TWA7 = choice.ToxicUnits;
        if (m.Kind == tu_TWA21) m.Units.TWA21 = choice.ToxicUnits;
    } else {
        throw TUsageError("--conc is required (or --scheme or --profile)");
    }
    // Set after the exposure is chosen, so the comparisons above still see the file's substance.
    choice.SubstanceID = s.ID;

    // A condition counts as used when its feature either weighs or selects.
    ChooseConditions(db, o, regime, exposure.Given(), choice.Weight[wh_Hydrology] || choice.Select[sel_Hydrology],
                     choice.Weight[wh_Exposure] || choice.Select[sel_Exposure], choice.Hydrology, choice.Exposure);

    // The kind must be set on the case base before CheckAndBuildModel reads it.
    db.UseToxicUnits(m.Kind);
    choice.ToxicUnitKind = m.Kind;
    try {
        const std::vector<std::string> warnings = CheckAndBuildModel(db, choice);
        for (const auto& w : warnings) std::cerr << "aquarix: " << w << '\n';
        m.Warning = JoinWarnings(warnings);
    } catch (const TCondVarException& e) {
        throw TUsageError(std::string(e.what()) + " (--weight-using needs at least one feature)");
    }
    // Bootstrap count and limits rule go into the case base's advanced options after the build.
    if (o.Bootstrap) db.AdvancedOptions().NBootstrap = *o.Bootstrap;
    o.ApplyLimits(db.AdvancedOptions());
    return m;
}

void FillHeader(const kerno::TKernoModel& model, int classes, TToxicUnitKind kind, const std::string& warning, TReport& r) {
    r.Data["title"] = model.Title();
    r.Data["classes"] = ClassLabels(classes);
    r.Data["kind"] = ToxicUnitKindName(kind);
    // An empty warning becomes JSON null rather than an empty string.
    r.Data["warning"] = warning.empty() ? Json(nullptr) : Json(warning);
}

void FillModelHeader(const TSubstanceModel& m, TReport& r) {
    // The model pointer is dereferenced, so PrepareSubstanceModel must have built it.
    FillHeader(*m.Db->Model(), m.Classes, m.Kind, m.Warning, r);
    r.Data["substance"] = {{"cas", m.Substance.CAS}, {"name", m.Substance.Name}, {"type", m.Substance.Type}};
    r.Data["toxic_units"] = {{"peak", JsonNumber(m.Units.Peak)},
                             {"twa7", JsonNumber(m.Units.TWA7)},
                             {"twa21", JsonNumber(m.Units.TWA21)}};
    r.Data["note"] = m.Note.empty() ? Json(nullptr) : Json(m.Note);
    // Null unless the exposure was a profile.
    r.Data["profile"] = ProfileJson(m.Profile, m.ProfileSource);
}

void SaveIfAsked(TCaseBase& db, const TModelChoiceOptions& options) {
    // Without --save nothing is written.
    if (options.Save.empty()) return;
    kerno::SaveModelFile(*db.Model(), options.Save, true);
}

// Each step's concentration is its toxic units times HC50, e.g. 0.5 TU with an HC50 of 20 gives
// 10, and it is missing when HC50 is. For each group, only the first Classes entries of Pred,
// Pred5 and Pred95 are kept, as P, Low and High. Every one of those vectors therefore needs at
// least that many entries.
std::vector<TGradientStep> GradientSweep(TSubstanceModel& m, int steps, double from, bool limits) {
    const auto sweep = aquarix::GradientSweep(*m.Db, DoublingSteps(steps, from), limits);
    const auto n = static_cast<size_t>(m.Classes);
    std::vector<TGradientStep> result;
    for (const auto& step : sweep) {
        const double conc =
            kerno::IsMissingFloat(m.Substance.HC50) ? kerno::MissingFloat() : step.TU * m.Substance.HC50;
        TGradientStep out{step.TU, conc, {}};
        for (const auto& g : step.Groups) {
            TGroupResult r;
            r.Variable = g.Variable;
            r.Name = GroupDisplayName(g.Variable, g.FullName);
            r.NCases = g.NCases;
            r.P.assign(g.Pred.begin(), g.Pred.begin() + static_cast<std::ptrdiff_t>(n));
            r.Low.assign(g.Pred5.begin(), g.Pred5.begin() + static_cast<std::ptrdiff_t>(n));
            r.High.assign(g.Pred95.begin(), g.Pred95.begin() + static_cast<std::ptrdiff_t>(n));
            out.Groups.push_back(std::move(r));
        }
        result.push_back(std::move(out));
    }
    return result;
}

}  // namespace aquarix::cli

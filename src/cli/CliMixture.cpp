// The mixture subcommand: several substances at once. Substances sharing a
// mode of action add up their toxic units in one sub-model each; the
// sub-models' predictions are combined into one per organism group.
#include <CLI/CLI.hpp>
#include <array>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include "cbr/KerModel.h"
#include "cli/CliCommands.h"
#include "cli/CliDomainModel.h"
#include "cli/CliEffects.h"
#include "cli/CliModelOut.h"
#include "cli/CliReport.h"
#include "core/KerStr.h"
#include "domain/AquCombine.h"
#include "domain/AquMixture.h"
#include "domain/AquModel.h"

namespace aquarix::cli {

namespace {

// An item of the one-substance lists that a mixture lacks is named as such,
// not as unknown.
std::vector<bool> ParseMixtureItems(const std::string& option, const std::string& text,
                                    const std::vector<std::string>& mixtureNames,
                                    const std::vector<std::string>& substanceNames) {
    // Items are first parsed against the one-substance list, so a name valid there but absent from
    // the mixture list gets the specific error below instead of "unknown". Only then are they
    // reparsed against the mixture list, whose checks are returned in that list's order.
    const std::vector<bool> single = ParseItems(option, text, substanceNames);
    for (size_t i = 0; i < single.size(); ++i) {
        if (!single[i]) continue;
        bool kept = false;
        // The match is exact string equality against the mixture names.
        for (const auto& n : mixtureNames) kept = kept || n == substanceNames[i];
        if (!kept) {
            std::string list;
            for (const auto& n : mixtureNames) list += (list.empty() ? "" : ", ") + n;
            throw TUsageError(option + ": \"" + substanceNames[i] + "\" does not apply to a mixture (" + list + ")");
        }
    }
    return ParseItems(option, text, mixtureNames);
}

// One list's checks: the option's items, else the defaults; a saved
// model's checks stay unless the option is given.
void ChooseItems(const std::string& option, const CLI::Option& given, const std::string& text,
                 const std::string& defaults, bool fromFile, const std::vector<std::string>& mixtureNames,
                 const std::vector<std::string>& substanceNames, const std::array<bool*, 4>& checks) {
    // With a saved model and the option not given, the flags read from the file stay untouched;
    // the defaults apply only to a model built anew.
    if (fromFile && given.count() == 0) return;
    const auto items = ParseMixtureItems(option, given.count() > 0 ? text : defaults, mixtureNames, substanceNames);
    // The four flags take the first four checks in list order, so the mixture name list must yield
    // at least four entries ordered as toxic units, mode of action, hydrology, exposure.
    for (size_t i = 0; i < checks.size(); ++i) *checks[i] = items[i];
}

struct TMixtureOptions {
    std::vector<std::string> Substances;  // CAS=CONC
    std::string Type;
    int Cases = 10;
    TExposureOptions Exposure;
    TModelChoiceOptions Model;
    TReportOptions Report;
    std::string Cas, Conc, Scheme;  // refused: a mixture names its substances otherwise
};

struct TGivenSubstance {
    std::string Cas, ConcText;
};

// Each item is split at its first '=' and both sides are trimmed. A missing '=' or an empty side
// is a usage error. The concentration text itself, not the parsed number, is kept for later steps.
std::vector<TGivenSubstance> ParseSubstances(const std::vector<std::string>& items) {
    std::vector<TGivenSubstance> list;
    for (const auto& item : items) {
        const auto eq = item.find('=');
        const std::string cas = kerno::TrimText(item.substr(0, eq));
        const std::string conc = eq == std::string::npos ? std::string() : kerno::TrimText(item.substr(eq + 1));
        if (cas.empty() || conc.empty())
            throw TUsageError("--substance \"" + item + "\": expected CAS=CONC, a CAS number and the concentration "
                              "in " + ConcentrationUnit() + " (e.g. 2921-88-2=0.1)");
        const auto value = kerno::ParseNumber(conc);
        if (!value) throw TUsageError("--substance " + item + ": " + NotANumber(conc));
        // !(*value > 0) rejects NaN as well as zero and negatives.
        if (!std::isfinite(*value) || !(*value > 0))
            throw TUsageError("--substance " + item + ": the concentration must be a number above 0");
        if (auto fault = ConcentrationFault(*value, false)) throw TUsageError("--substance " + item + ": " + *fault);
        // CAS numbers are compared ignoring case, so a second "2921-88-2=0.1" fails even when the
        // first item had a different concentration.
        for (const auto& earlier : list)
            if (kerno::SameText(earlier.Cas, cas))
                throw TUsageError("--substance: " + cas +
                                  " is given twice; give each substance once, with its whole concentration");
        list.push_back({cas, conc});
    }
    return list;
}

std::string CanonicalType(const std::string& text) {
    // Matching ignores case and surrounding spaces and returns the canonical spelling, so "
    // herbicide " gives "Herbicide". Any other text is a usage error listing the four choices.
    for (const char* type : {"Insecticide", "Herbicide", "Fungicide", CombinedType})
        if (kerno::SameText(kerno::TrimText(text), type)) return type;
    throw TUsageError("--type: unknown type \"" + text + "\" (insecticide, herbicide, fungicide or combined)");
}

// "an insecticide", "a herbicide"
std::string WithArticle(const std::string& type) {
    const std::string lower = kerno::LowerCase(type);
    // The article depends only on whether the lower-cased type starts with a vowel: "Insecticide"
    // gives "an insecticide".
    return (lower.find_first_of("aeiou") == 0 ? "an " : "a ") + lower;
}

// The type a saved mixture predicts for, read from its organism groups.
std::string TypeOfModel(const kerno::TKernoModel& model) {
    if (model.FOriginalRespVars.Empty() || !model.FOriginalRespVars.First()->Variable()) return {};
    const std::string& name = model.FOriginalRespVars.First()->Variable()->Name();
    // The type is read from the prefix of the first group's variable name. Any other prefix gives
    // an empty string, which leaves the caller to work the type out from the substances.
    if (name.rfind("(I", 0) == 0) return "Insecticide";
    if (name.rfind("(H", 0) == 0) return "Herbicide";
    if (name.rfind("(F", 0) == 0) return "Fungicide";
    if (name.rfind("(C", 0) == 0) return "Combined";
    return {};
}

struct TMixtureModel {
    std::unique_ptr<TCaseBase> Db;
    std::vector<TMixtureSubstance> Substances;
    TMixtureChoice Choice;
    TToxicUnitKind Kind = tu_Peak;
    double Total = kerno::MissingFloat();  // of the substances' toxic units
    std::string Warning;
};

// Whether an option would change a saved mixture's model.
bool ShapesModel(const TMixtureOptions& o) {
    // The option pointers must have been set by AddModelChoiceOptions before this is called.
    // Hydrology, exposure and type count as given when their text is non-empty.
    const TModelChoiceOptions& m = o.Model;
    return m.KindOption->count() > 0 || m.ClassesOption->count() > 0 || m.WeightOption->count() > 0 ||
           m.SelectOption->count() > 0 || !m.Hydrology.empty() || !m.Exposure.empty() || !o.Type.empty() ||
           o.Exposure.Given();
}

// Reads a saved mixture; without substances on the command line its model
// stays exactly as read. True when it does.
bool ReadSavedMixture(TMixtureModel& m, const TMixtureOptions& o, bool substancesGiven) {
    const std::string& file = o.Model.Settings;
    RequireFile(file);
    // A file holding a single-substance model is refused before any settings are read.
    if (!IsMultipleFile(file))
        throw kerno::EKernoError(file + ": Error: the file contains a model with a single substance, cannot read it here");
    TCaseBase& db = *m.Db;
    // ReadSettings loads the file into the case base's model, and ShowModelSettings returns its
    // choices. These are copied into the mixture choice even when substances are given, so a
    // rebuilt model starts from the file's choices.
    ReadSettings(db, file, true);
    const TSubstanceChoice saved = ShowModelSettings(db);
    TMixtureChoice& c = m.Choice;
    c.SetItems(saved.Weight, saved.Select);
    c.Hydrology = saved.Hydrology;
    c.Exposure = saved.Exposure;
    c.ToxicUnitKind = saved.ToxicUnitKind;
    c.NEffectClasses = saved.NEffectClasses;
    // Files of older programs do not name the type; their responses tell it.
    c.TypeSub = db.MultiModel()->TypeSub().empty() ? TypeOfModel(*db.Model()) : db.MultiModel()->TypeSub();
    m.Kind = saved.ToxicUnitKind;
    // With substances on the command line, false tells the caller to rebuild the model from them.
    // The saved model is not kept.
    if (substancesGiven) return false;
    // Without substances, any option that shapes the model is refused, because the saved
    // sub-models cannot be rebuilt without them.
    if (ShapesModel(o))
        throw TUsageError("these options change the saved mixture: give its substances with --substance to build "
                          "it anew");
    // Each saved line gives one substance. No lines, or no sub-models in the saved file, is an
    // error naming the file.
    for (const auto& line : db.MultiModel()->Lines()) m.Substances.push_back(ParseMixtureLine(line));
    if (m.Substances.empty() || db.MultiModel()->ModelCount() == 0)
        throw kerno::EKernoError(file + ": the saved mixture holds no substance");
    m.Total = TotalToxicUnits(m.Substances);
    return true;
}

TMixtureModel PrepareMixtureModel(const TCommand& cmd, const TMixtureOptions& o) {
    // --cas, --conc and --scheme are hidden options that exist only to give this refusal instead
    // of an unknown-option error.
    if (!o.Cas.empty() || !o.Conc.empty())
        throw TUsageError("give each substance of the mixture as --substance CAS=CONC (not --cas or --conc)");
    if (!o.Scheme.empty()) throw TUsageError("--scheme: irregular applications are not available for a mixture");
    // --substance text is checked before the case base is opened, so malformed items fail early.
    const std::vector<TGivenSubstance> given = ParseSubstances(o.Substances);
    const TModelChoiceOptions& mo = o.Model;

    TMixtureModel m;
    m.Db = OpenCaseBase(cmd.Common.CaseBaseFile());
    TCaseBase& db = *m.Db;
    TMixtureChoice& choice = m.Choice;
    const bool fromFile = !mo.Settings.empty();
    // A saved mixture kept as read still takes --bootstrap and --limits. These change how limits
    // are computed, not the model.
    if (fromFile && ReadSavedMixture(m, o, !given.empty())) {
        if (mo.Bootstrap) db.AdvancedOptions().NBootstrap = *mo.Bootstrap;
        mo.ApplyLimits(db.AdvancedOptions());
        return m;
    }
    if (given.empty())
        throw TUsageError("--substance is required: give each substance of the mixture as --substance CAS=CONC");

    // With a saved file, kind and class count change only when their option is given; without one,
    // the option values, including defaults, always apply.
    if (!fromFile || mo.KindOption->count() > 0) m.Kind = mo.TuKind();
    if (!fromFile || mo.ClassesOption->count() > 0) choice.NEffectClasses = mo.Classes;
    ChooseItems("--weight-using", *mo.WeightOption, mo.WeightUsing, "toxic-units,mode-of-action", fromFile,
                ItemNames(false, true), ItemNames(false, false),
                {&choice.WeightToxicUnits, &choice.WeightModeOfAction, &choice.WeightHydrology,
                 &choice.WeightExposure});
    ChooseItems("--select-using", *mo.SelectOption, mo.SelectUsing, "nearby-toxic-units", fromFile,
                ItemNames(true, true), ItemNames(true, false),
                {&choice.SelectNearbyToxicUnits, &choice.SelectModeOfAction, &choice.SelectHydrology,
                 &choice.SelectExposure});
    // At least one weighting feature is required, while the selection list may be empty ("none").
    if (!choice.WeightToxicUnits && !choice.WeightModeOfAction && !choice.WeightHydrology && !choice.WeightExposure)
        throw TUsageError("No conditional variables selected (--weight-using needs at least one feature)");

    std::vector<TSubstance> found;
    for (const auto& g : given) found.push_back(FindSubstance(db, g.Cas));
    // The type comes from --type, else the saved mixture's type, else the common type of the
    // substances found. That result goes through CanonicalType, so an unknown common type is a
    // usage error too.
    std::string type = !o.Type.empty() ? CanonicalType(o.Type) : choice.TypeSub;
    if (type.empty()) {
        std::vector<std::string> types;
        for (const auto& s : found) types.push_back(s.Type);
        type = CanonicalType(CommonSubstanceType(types));
    }
    choice.TypeSub = type;
    std::vector<TMixtureInput> inputs;
    TExposureScheme scheme;
    for (size_t i = 0; i < found.size(); ++i) {
        const TSubstance& s = found[i];
        // With any type but combined, every substance must have that type (ignoring case); the
        // error names the substance and both types.
        if (type != CombinedType && !kerno::SameText(s.Type, type))
            throw kerno::EKernoError(s.Name + " (" + s.CAS + ") is " + WithArticle(s.Type) + ", not " +
                                     WithArticle(type) +
                                     ": a type other than combined takes only substances of that type");
        // Each substance gets its own copy of the exposure options with its concentration text.
        // After the loop, scheme holds the last substance's scheme, and that is the one passed to
        // MixtureToxicUnits and stored in the case base.
        TExposureOptions exposure = o.Exposure;
        exposure.Conc.Text = given[i].ConcText;
        // A saved mixture's scheme holds unless the options name its parts.
        const std::optional<TExposureScheme> saved = fromFile ? db.CurrentExposure : std::nullopt;
        scheme = saved ? exposure.Over(*saved) : exposure.Scheme_();
        inputs.push_back({s.Name, s.CAS, s.Type, s.ModeOfAction, s.HC50, s.DT50, scheme.Concentration,
                          given[i].ConcText, kerno::MissingFloat()});
    }
    const TToxicUnitKind kind = m.Kind;
    TMixtureToxicUnits units = MixtureToxicUnits(inputs, scheme, kind);
    for (size_t i = 0; i < found.size(); ++i) {
        // For a substance whose toxic units are missing, SituationUnits is called to report the
        // reason. If it does not throw, the general error below follows.
        if (!kerno::IsMissingFloat(units.Substances[i].ToxicUnits)) continue;
        // Says why: no HC50, or averages without a DT50.
        SituationUnits(found[i], ComputeSituation(found[i], scheme), m.Kind);
        throw kerno::EKernoError("The toxic units of " + found[i].Name + " cannot be computed");
    }
    m.Substances = std::move(units.Substances);
    m.Total = units.Total;
    choice.Substances = m.Substances;
    // ChooseConditions is told whether hydrology and exposure are used in either list and writes
    // the chosen categories into the choice; it must run before the model is built.
    ChooseConditions(db, mo, o.Exposure.Regime(), o.Exposure.Given(), choice.WeightHydrology || choice.SelectHydrology,
                     choice.WeightExposure || choice.SelectExposure, choice.Hydrology, choice.Exposure);
    choice.ToxicUnitKind = kind;

    TAquCombineModel& model = *db.MultiModel();
    // The choice must be complete at this point: substances, items, type, kind, classes and
    // conditions are all read by the build.
    model.BuildMixtureModel(choice);
    // Kept with a saved model; each substance's concentration has its line.
    scheme.Concentration = 0;
    // The stored scheme is what SaveIfAsked keeps with the model and what MixtureReport shows for
    // a saved file.
    db.CurrentExposure = scheme;
    const std::vector<std::string> warnings = CheckMixtureRange(db, model);
    // Range warnings go to stderr at once and are also joined into m.Warning for the output header
    // and the report.
    for (const auto& w : warnings) std::cerr << "aquarix: " << w << '\n';
    m.Warning = JoinWarnings(warnings);
    if (mo.Bootstrap) db.AdvancedOptions().NBootstrap = *mo.Bootstrap;
    mo.ApplyLimits(db.AdvancedOptions());
    return m;
}

// What went in and what came out, before cross-validation reorders the
// cases; `subModels` are the sub-models' descriptions.
TPredictionReport MixtureReport(const TCommand& cmd, TMixtureModel& m, const TMixtureOptions& o,
                                std::vector<TReportModel> subModels) {
    TCaseBase& db = *m.Db;
    TAquCombineModel& model = *db.MultiModel();
    TPredictionReport r = NewReport(cmd, db, model, "Predicted effects of a mixture of " +
                                                        std::to_string(m.Substances.size()) + " substances");
    r.Mixture = true;
    r.SubstanceType = m.Choice.TypeSub;
    for (const auto& s : m.Substances) {
        // HC50 and DT50 start missing and are filled from the case base substance with the same
        // CAS, ignoring case; the last match wins.
        TReportSubstance rs{s.CAS, s.FullName, s.TypeSub, s.ModeOfAction, kerno::MissingFloat(),
                            kerno::MissingFloat(), s.Concentration, s.ToxicUnits};
        for (const auto& known : Substances(db))
            if (kerno::SameText(known.CAS, s.CAS)) {
                rs.HC50 = known.HC50;
                rs.DT50 = known.DT50;
            }
        r.Substances.push_back(std::move(rs));
    }
    TExposureOptions exposure = o.Exposure;
    // The concentration is set to 1 because Scheme_ refuses options without one, and mixtures give
    // their concentrations per substance.
    exposure.Conc.Text = "1";
    const TToxicUnitKind kind = m.Choice.ToxicUnitKind;
    // The options give the scheme text when they describe an exposure or no file was read.
    // Otherwise it comes from the saved exposure, and failing that the text refers to the file.
    const std::string schemeText = o.Exposure.Given() || o.Model.Settings.empty() ? SchemeText(exposure.Scheme_(), false)
                                   : db.CurrentExposure ? SchemeText(*db.CurrentExposure, false)
                                                        : "as in " + o.Model.Settings;
    r.Exposure = {{"Scheme", schemeText},
                  {"Toxic units used", ToxicUnitKindTitle(kind)},
                  {std::string("Total toxic units, ") + ToxicUnitKindTitle(kind), kerno::FormatGeneral(5, m.Total)},
                  {"Hydrology", m.Choice.Hydrology.empty() ? "not used" : m.Choice.Hydrology},
                  {"Exposure regime", m.Choice.Exposure.empty() ? "not used" : m.Choice.Exposure}};
    r.NClasses = m.Choice.NEffectClasses;
    r.Prediction = DescribeModel(db, model, o.Cases);
    // The combined model has no cases of its own; with one sub-model they
    // are that sub-model's.
    if (subModels.size() == 1) r.Prediction.Cases = subModels[0].Cases;
    r.SubModels = std::move(subModels);
    AddWarningLines(r, m.Warning);
    if (const auto warning = GofMethodWarning(model.Opt().GofMethod)) r.Warnings.push_back(*warning);
    return r;
}

TReport RunMixture(const TCommand& cmd, const TMixtureOptions& given) {
    CheckReportOptions(cmd, given.Report);
    TMixtureModel m = PrepareMixtureModel(cmd, given);
    TCaseBase& db = *m.Db;
    TMixtureOptions o = given;
    // Whether --cases was given is passed along with its value, so a saved model can keep its own
    // count when the option is absent.
    o.Cases = db.ListedCases(cmd.App->count("--cases") > 0, given.Cases);
    TAquCombineModel& model = *db.MultiModel();
    if (const auto warning = GofMethodWarning(model.Opt().GofMethod)) std::cerr << "aquarix: " << *warning << '\n';
    const int classes = m.Choice.NEffectClasses;
    // Limits exist only with a positive bootstrap count. The plain prediction runs first, and the
    // bootstrap pass then adds the limits.
    const bool limits = db.AdvancedOptions().NBootstrap > 0;
    model.Wap();
    if (limits) model.WapWithBootstrap();

    TReport r;
    FillHeader(model, classes, m.Kind, m.Warning, r);
    r.Data["type"] = m.Choice.TypeSub;
    r.Data["total_tu"] = JsonNumber(m.Total);
    Json substances = Json::array();
    TTextTable substancesTable{"Substances", {"CAS", "Substance", "Mode of action", "Conc (" + ConcentrationUnit() + ")", "Toxic units"}, {}};
    for (const auto& s : m.Substances) {
        const auto conc = kerno::ParseNumber(s.Concentration);
        substances.push_back({{"cas", s.CAS},
                              {"name", s.FullName},
                              {"type", s.TypeSub},
                              {"mode_of_action", s.ModeOfAction},
                              {"conc", conc ? JsonNumber(*conc) : Json(nullptr)},
                              {"tu", JsonNumber(s.ToxicUnits)}});
        substancesTable.Rows.push_back({s.CAS, s.FullName, s.ModeOfAction, s.Concentration, s.ToxicUnitsText});
    }
    r.Data["substances"] = std::move(substances);
    // These groups are the combined model's. Each sub-model gets its own group table inside the
    // loop below.
    const auto groups = GroupResults(model, classes, limits);
    r.Data["groups"] = GroupsJson(groups);
    TTextTable groupsTable = GroupsTable(groups, classes, limits);
    groupsTable.Title = model.Title();
    r.CsvTable = GroupsCsvTable(groups);
    r.Tables.push_back(std::move(substancesTable));
    r.Tables.push_back(std::move(groupsTable));

    // The sub-models follow the modes of action in sorted order.
    const std::vector<TModeGroup> modes = GroupByModeOfAction(m.Substances);
    Json submodels = Json::array();
    std::vector<TTextTable> subTables;
    std::vector<TReportModel> subReports;
    for (int i = 0; i < model.ModelCount(); ++i) {
        kerno::TKernoModel& sub = *model.Models(i);
        const bool named = modes.size() == static_cast<size_t>(model.ModelCount());
        // Each sub-model runs its own bootstrap so its group table carries its own limits.
        if (limits) sub.WapWithBootstrap();
        const auto subGroups = GroupResults(sub, classes, limits);
        Json cases;
        TTextTable casesTable;
        AnalogousCases(db, sub, o.Cases, cases, casesTable);
        casesTable.Title = "Most analogous cases of " + sub.Title();
        TTextTable t = GroupsTable(subGroups, classes, limits);
        t.Title = "Sub-model " + sub.Title();
        subTables.push_back(std::move(t));
        subTables.push_back(std::move(casesTable));
        // Sub-model descriptions are built only when a report file is wanted, since only
        // MixtureReport uses them.
        if (o.Report.Wanted()) {
            subReports.push_back(DescribeModel(db, sub, o.Cases));
            if (named) {
                subReports.back().ModeOfAction = modes[static_cast<size_t>(i)].ModeOfAction;
                subReports.back().ToxicUnits = modes[static_cast<size_t>(i)].ToxicUnits;
            }
        }
        // goodness_of_fit starts as null and is filled after cross-validation, which runs only
        // without --no-crossval.
        submodels.push_back({{"title", sub.Title()},
                             {"mode_of_action", named ? Json(modes[static_cast<size_t>(i)].ModeOfAction) : Json(nullptr)},
                             {"tu", named ? JsonNumber(modes[static_cast<size_t>(i)].ToxicUnits) : Json(nullptr)},
                             {"groups", GroupsJson(subGroups)},
                             {"goodness_of_fit", nullptr},
                             {"cases", std::move(cases)}});
    }
    // The combined model has no cases of its own; with one sub-model they
    // are that sub-model's.
    r.Data["cases"] = model.ModelCount() == 1 ? submodels[0]["cases"] : Json::array();
    std::optional<TPredictionReport> report;
    // The report is built here, before cross-validation runs below.
    if (o.Report.Wanted()) report = MixtureReport(cmd, m, o, std::move(subReports));

    Json gof = nullptr;
    if (!o.Model.NoCrossval) {
        // Cross-validation runs once on the combined model. The goodness of fit is then read from
        // it and from each sub-model, and added to the report, whose sub-model list may be
        // shorter.
        model.CrossValidation();
        gof = GoodnessOfFitJson(model);
        for (int i = 0; i < model.ModelCount(); ++i)
            submodels[static_cast<size_t>(i)]["goodness_of_fit"] = GoodnessOfFitJson(*model.Models(i));
        if (report) {
            AddGoodnessOfFit(report->Prediction, model);
            for (int i = 0; i < model.ModelCount() && i < static_cast<int>(report->SubModels.size()); ++i)
                AddGoodnessOfFit(report->SubModels[static_cast<size_t>(i)], *model.Models(i));
        }
        // The table row names the method that GoodnessOfFitJson recorded, next to the combined
        // model's value.
        r.Tables.push_back({"", {"Goodness of fit", "Value"},
                            {{gof["method"].get<std::string>() + " in cross validation",
                              Cell(model.GoodnessOfFit(), 4)}}});
    }
    r.Data["goodness_of_fit"] = gof;
    r.Data["submodels"] = std::move(submodels);
    for (auto& t : subTables) r.Tables.push_back(std::move(t));
    // The model is saved after prediction and cross-validation, with the exposure stored in the
    // case base earlier.
    SaveIfAsked(db, o.Model);
    if (report) {
        WritePredictionReport(cmd, db, *report, o.Report);
        r.Data["report"] = o.Report.File;
    }
    return r;
}

}  // namespace

void AddMixtureCommand(CLI::App& app, TCommandList& commands) {
    // The options live in a shared_ptr captured by the Run lambda, so parsing fills them before
    // RunMixture copies them.
    auto o = std::make_shared<TMixtureOptions>();
    TCommand& cmd = NewCommand(app, commands, "mixture",
                               "Predict the effect classes of each organism group for a mixture of substances");
    CLI::App& a = *cmd.App;
    a.add_option("--substance", o->Substances,
                 "A substance of the mixture and its concentration per application in " + ConcentrationUnit() +
                     ", as CAS=CONC (repeat for each substance)");
    a.add_option("--type", o->Type,
                 "Type of the substances: insecticide, herbicide, fungicide or combined. The type is the "
                 "substances' common type, combined when they differ; a type other than combined takes only "
                 "substances of that type");
    AddExposureOptions(a, o->Exposure, false);
    AddModelChoiceOptions(a, o->Model);
    // The descriptions are replaced because a mixture's item lists and defaults differ from the
    // one-substance ones that AddModelChoiceOptions describes.
    o->Model.WeightOption->description(
        "Features that weigh, comma-separated: toxic-units, mode-of-action, hydrology, exposure (default "
        "toxic-units,mode-of-action)");
    o->Model.SelectOption->description(
        "Features that select the cases, comma-separated or none: nearby-toxic-units, mode-of-action, hydrology, "
        "exposure (default nearby-toxic-units)");
    a.add_option("--cases", o->Cases, "Number of analogous cases to list per sub-model (default 10; a saved model keeps it)");
    AddReportOptions(cmd, o->Report);
    // These hidden options are accepted only so that PrepareMixtureModel can refuse them with a
    // message pointing to --substance.
    a.add_option("--cas", o->Cas)->group("");
    a.add_option("--conc", o->Conc)->group("");
    a.add_option("--scheme", o->Scheme)->group("");
    cmd.Run = [o](TCommand& c) { return RunMixture(c, *o); };
}

}  // namespace aquarix::cli

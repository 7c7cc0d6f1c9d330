// The pesticide subcommands: the substances of the case base, the toxic units
// of an exposure, the prediction for one substance and its gradient sweep.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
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
#include "core/KerTable.h"

namespace aquarix::cli {

namespace {

TReport RunSubstances(const TCommand& cmd) {
    auto db = OpenCaseBase(cmd.Common.CaseBaseFile());
    // Case counts are keyed by upper-case CAS, and each substance's CAS is upper-cased for the
    // lookup. A substance with no cases shows 0.
    const auto counts = CasesPerSubstance(*db);
    TReport r;
    Json list = Json::array();
    TTextTable t;
    t.Header = {"CAS", "Name", "Type", "Mode of action", "Molecule group", "HC50", "DT50", "Koc", "Henry", "Cases"};
    for (const auto& s : Substances(*db)) {
        auto it = counts.find(kerno::UpperCase(s.CAS));
        const int n = it == counts.end() ? 0 : it->second;
        list.push_back({{"cas", s.CAS},
                        {"name", s.Name},
                        {"type", s.Type},
                        {"mode_of_action", s.ModeOfAction},
                        {"molecule_group", s.MoleculeGroup},
                        {"hc50", JsonNumber(s.HC50)},
                        {"dt50", JsonNumber(s.DT50)},
                        {"koc", JsonNumber(s.Koc)},
                        {"henry", JsonNumber(s.Henry)},
                        {"n_cases", n}});
        t.Rows.push_back({s.CAS, s.Name, s.Type, s.ModeOfAction, s.MoleculeGroup, Cell(s.HC50, 4), Cell(s.DT50, 4),
                          Cell(s.Koc, 4), Cell(s.Henry, 4), std::to_string(n)});
    }
    r.Data["substances"] = std::move(list);
    r.Tables.push_back(std::move(t));
    return r;
}

struct TToxicUnitsOptions {
    std::string Cas;
    TExposureOptions Exposure;
};

TReport RunToxicUnits(const TCommand& cmd, const TToxicUnitsOptions& o) {
    auto db = OpenCaseBase(cmd.Common.CaseBaseFile());
    const TSubstance s = FindSubstance(*db, o.Cas);
    std::string note;
    // SituationScheme and SituationProfile may fill note. The note is printed once on standard
    // error and also kept in the JSON.
    const TExposureScheme scheme = SituationScheme(s, o.Exposure, note);
    const TToxicUnits tu = ComputeSituation(s, scheme);
    const std::optional<TProfileSummary> profile = SituationProfile(scheme, note);
    if (!note.empty()) std::cerr << "aquarix: " << note << '\n';
    TReport r;
    r.Data["cas"] = s.CAS;
    r.Data["name"] = s.Name;
    r.Data["hc50"] = JsonNumber(s.HC50);
    r.Data["dt50"] = JsonNumber(s.DT50);
    r.Data["peak"] = JsonNumber(tu.Peak);
    r.Data["twa7"] = JsonNumber(tu.TWA7);
    r.Data["twa21"] = JsonNumber(tu.TWA21);
    r.Data["n_applications"] = tu.NApplications;
    r.Data["mean_conc"] = JsonNumber(tu.MeanConcentration);
    r.Data["note"] = note.empty() ? Json(nullptr) : Json(note);
    r.Data["profile"] = ProfileJson(profile, scheme.Profile.Source);
    TTextTable t;
    // The DT50 part of the title depends on the exposure. With a profile it is marked unused.
    // Otherwise it shows the value in days when KnownDissipation accepts it, and else says that no
    // time-weighted averages can be given.
    t.Title = s.Name + " (CAS " + s.CAS + "), HC50 = " + Cell(s.HC50, 5) + " " + ConcentrationUnit() + ", DT50 = " +
              (profile                     ? std::string("not used with a profile")
               : KnownDissipation(s.DT50) ? Cell(s.DT50, 5) + " d"
                                          : std::string("unknown, so no TWA7 or TWA21"));
    t.Header = {"Measure", "Toxic units", "Concentration (" + ConcentrationUnit() + ")"};
    auto row = [&](const char* name, double v) {
        // The concentration is the toxic units times HC50, and it is missing if either value is
        // missing. For example, 0.5 TU with an HC50 of 20 gives 10.
        const double conc = kerno::IsMissingFloat(v) || kerno::IsMissingFloat(s.HC50) ? kerno::MissingFloat() : v * s.HC50;
        t.Rows.push_back({name, Cell(v, 5), Cell(conc, 5)});
    };
    row("Peak", tu.Peak);
    row("TWA7", tu.TWA7);
    row("TWA21", tu.TWA21);
    r.Tables.push_back(std::move(t));
    if (profile) r.Tables.push_back(ProfileTable(*profile, scheme.Profile.Source));
    return r;
}

struct TPredictOptions {
    std::string Cas;
    // Keeps the option CLI11 returns for --cas, so code that has the options can tell whether
    // --cas was given.
    CLI::Option* CasOption = nullptr;
    int Cases = 10;
    TExposureOptions Exposure;
    TModelChoiceOptions Model;
    TReportOptions Report;
};

// What went in and what came out, before cross-validation reorders the cases.
TPredictionReport SubstanceReport(const TCommand& cmd, TSubstanceModel& m, const TPredictOptions& o) {
    kerno::TKernoModel& model = *m.Db->Model();
    TPredictionReport r = NewReport(cmd, *m.Db, model, "Predicted effects of " + m.Substance.Name);
    const TSubstance& s = m.Substance;
    // The exposure the model was built from: the options', over what a
    // settings file kept.
    const std::optional<TExposureScheme>& scheme = m.Choice.Scheme;
    // A single concentration exists only for pulse or continuous exposure. For any other scheme,
    // or with no scheme, the substance's concentration cell stays empty.
    const bool oneConcentration =
        scheme && (scheme->Kind == TExposureKind::Pulses || scheme->Kind == TExposureKind::Continuous);
    r.SubstanceType = s.Type;
    r.Substances.push_back({s.CAS, s.Name, s.Type, s.ModeOfAction, s.HC50, s.DT50,
                            oneConcentration ? kerno::FormatGeneral(10, scheme->Concentration) : std::string(),
                            SituationUnits(s, m.Units, m.Kind)});
    const TToxicUnitKind kind = m.Kind;
    // Without a scheme, the report's exposure lines come from the toxic units saved with the
    // model.
    r.Exposure = scheme ? ReportExposureItems(*scheme, m.Units, s.HC50, kind)
                        : ReportSavedUnits(SituationUnits(s, m.Units, kind), kind);
    r.Exposure.push_back({"Hydrology", m.Choice.Hydrology.empty() ? "not used" : m.Choice.Hydrology});
    r.Exposure.push_back({"Exposure regime", m.Choice.Exposure.empty() ? "not used" : m.Choice.Exposure});
    r.NClasses = m.Classes;
    r.Prediction = DescribeModel(*m.Db, model, o.Cases);
    if (!m.Note.empty()) r.Warnings.push_back(m.Note);
    AddWarningLines(r, m.Warning);
    if (const auto warning = GofMethodWarning(model.Opt().GofMethod)) r.Warnings.push_back(*warning);
    return r;
}

// The order matters. The model is computed and checked for cases before any bootstrap, the report
// snapshot is taken before CrossValidation, and saving and writing the report come only after
// every result is in.
TReport RunPredict(const TCommand& cmd, const TPredictOptions& given) {
    CheckReportOptions(cmd, given.Report);
    TSubstanceModel m = PrepareSubstanceModel(cmd, given.Cas, given.Exposure, given.Model);
    TPredictOptions o = given;
    // Passes whether --cases was given, so a saved model's own count can stand when the option is
    // absent.
    o.Cases = m.Db->ListedCases(cmd.App->count("--cases") > 0, given.Cases);
    kerno::TKernoModel& model = *m.Db->Model();
    if (const auto warning = GofMethodWarning(model.Opt().GofMethod)) std::cerr << "aquarix: " << *warning << '\n';
    // Confidence limits are computed and shown only when the advanced options ask for at least one
    // bootstrap.
    const bool limits = m.Db->AdvancedOptions().NBootstrap > 0;
    model.Wap();
    // A prediction from no case is no prediction.
    if (const std::string why = model.NoCaseReason(); !why.empty()) throw kerno::EKernoError(why);
    if (limits) model.WapWithBootstrap();
    TReport r;
    FillModelHeader(m, r);
    const auto groups = GroupResults(model, m.Classes, limits);
    r.Data["groups"] = GroupsJson(groups);
    r.Data["limits"] = LimitsJson(model, limits);
    Json cases;
    TTextTable casesTable;
    AnalogousCases(*m.Db, model, o.Cases, cases, casesTable);
    std::optional<TPredictionReport> report;
    // Built here because CrossValidation below reorders the cases that SubstanceReport describes.
    if (o.Report.Wanted()) report = SubstanceReport(cmd, m, o);
    Json gof = nullptr;
    if (!o.Model.NoCrossval) {
        model.CrossValidation();
        gof = GoodnessOfFitJson(model);
        // The goodness of fit is added to the report only after it was built, since it exists only
        // once cross-validation has run.
        if (report) AddGoodnessOfFit(report->Prediction, model);
    }
    r.Data["goodness_of_fit"] = gof;
    r.Data["cases"] = std::move(cases);
    TTextTable groupsTable = GroupsTable(groups, m.Classes, limits);
    groupsTable.Title = model.Title();
    r.CsvTable = GroupsCsvTable(groups);
    r.Text = "";
    r.Tables.push_back(std::move(groupsTable));
    // The goodness-of-fit table appears only when cross-validation ran, that is, without
    // NoCrossval.
    if (!gof.is_null())
        r.Tables.push_back({"", {"Goodness of fit", "Value"},
                            {{gof["method"].get<std::string>() + " in cross validation",
                              Cell(model.GoodnessOfFit(), 4)}}});
    r.Tables.push_back(std::move(casesTable));
    SaveIfAsked(*m.Db, o.Model);
    if (report) {
        WritePredictionReport(cmd, *m.Db, *report, o.Report);
        r.Data["report"] = o.Report.File;
    }
    // The database is handed to KeepUntilExit instead of being destroyed when this function
    // returns.
    KeepUntilExit(std::move(m.Db));
    return r;
}

// Takes over every predict option and adds the number of steps and the toxic units of the first
// step.
struct TGradientOptions : TPredictOptions {
    int Steps = 10;
    TNumberOption From;
};

TReport RunGradient(const TCommand& cmd, const TGradientOptions& o) {
    // Steps outside 1 to 1000 are rejected before any model is built.
    if (o.Steps < 1 || o.Steps > 1000) throw TUsageError("--steps must lie between 1 and 1000");
    const double from = o.From.Given() ? o.From.Value() : 0.0125;
    // The negated comparison also rejects a NaN value as well as zero and negatives.
    if (!(from > 0)) throw TUsageError("--from must be above 0");
    TSubstanceModel m = PrepareSubstanceModel(cmd, o.Cas, o.Exposure, o.Model);
    const bool limits = m.Db->AdvancedOptions().NBootstrap > 0;
    const std::vector<TGradientStep> steps = GradientSweep(m, o.Steps, from, limits);

    TReport r;
    FillModelHeader(m, r);
    const auto labels = ClassLabels(m.Classes);
    Json groups = Json::array();
    // The organism groups come from the first step, so an empty sweep yields no group tables and a
    // CSV table with only its header.
    const size_t nGroups = steps.empty() ? 0 : steps[0].Groups.size();
    TTextTable csv;
    csv.Header = {"group", "step", "conc", "tu"};
    for (const auto& l : labels) csv.Header.push_back("p " + l);
    for (const auto& l : labels) csv.Header.push_back("cl_low " + l);
    for (const auto& l : labels) csv.Header.push_back("cl_high " + l);
    for (size_t g = 0; g < nGroups; ++g) {
        const TGroupResult& first = steps[0].Groups[g];
        Json rows = Json::array();
        TTextTable t;
        t.Title = "Effect on " + first.Name;
        t.Header = {"Step", "Conc. (" + ConcentrationUnit() + ")", "Tox.Unit"};
        for (const auto& l : labels) t.Header.push_back(l);
        const double clp = m.Db->Model()->Opt().CL_p;
        // The limit headers come from CL_p. For example, CL_p 0.05 gives "CL5%" headers for the
        // low limits and "CL95%" headers for the high ones.
        for (const auto& l : labels) t.Header.push_back("CL" + kerno::FormatGeneral(4, clp * 100) + "% " + l);
        for (const auto& l : labels) t.Header.push_back("CL" + kerno::FormatGeneral(4, (1 - clp) * 100) + "% " + l);
        for (size_t i = 0; i < steps.size(); ++i) {
            const TGroupResult& res = steps[i].Groups[g];
            Json p = Json::array(), lo = Json::array(), hi = Json::array(), outside = Json::array();
            std::vector<std::string> row = {std::to_string(i + 1), Cell(steps[i].Conc, 5), Cell(steps[i].TU, 5)};
            for (size_t c = 0; c < res.P.size(); ++c) {
                p.push_back(JsonNumber(res.P[c]));
                lo.push_back(JsonNumber(res.Low[c]));
                hi.push_back(JsonNumber(res.High[c]));
                // A value is flagged as outside its limits only when limits were computed.
                // Otherwise every flag is false.
                outside.push_back(limits && kerno::OutsideLimits(res.P[c], res.Low[c], res.High[c]));
            }
            for (double v : res.P) row.push_back(Cell(v, 5));
            for (double v : res.Low) row.push_back(Cell(v, 5));
            for (double v : res.High) row.push_back(Cell(v, 5));
            std::vector<std::string> csvRow = {first.Name, std::to_string(i + 1), CsvNumber(steps[i].Conc),
                                               CsvNumber(steps[i].TU)};
            // Low and High are padded with empty cells to the length of P, so each CSV row lines
            // up with the three label-based header blocks.
            for (const auto* values : {&res.P, &res.Low, &res.High})
                for (size_t c = 0; c < res.P.size(); ++c)
                    csvRow.push_back(c < values->size() ? CsvNumber((*values)[c]) : std::string());
            csv.Rows.push_back(std::move(csvRow));
            rows.push_back({{"step", i + 1},
                            {"conc", JsonNumber(steps[i].Conc)},
                            {"tu", JsonNumber(steps[i].TU)},
                            {"n_cases", res.NCases},
                            {"p", std::move(p)},
                            {"cl_low", std::move(lo)},
                            {"cl_high", std::move(hi)},
                            {"outside_limits", std::move(outside)}});
            t.Rows.push_back(std::move(row));
        }
        // Each group's variable and name come from its result in the first step.
        groups.push_back({{"variable", first.Variable}, {"name", first.Name}, {"rows", std::move(rows)}});
        r.Tables.push_back(std::move(t));
    }
    r.Data["groups"] = std::move(groups);
    r.Data["limits"] = LimitsJson(*m.Db->Model(), limits);
    r.CsvTable = std::move(csv);
    return r;
}

// Shared by predict and gradient, so both take the same substance, exposure and model options.
void AddPredictOptions(CLI::App& app, TPredictOptions& o) {
    o.CasOption = app.add_option("--cas", o.Cas, "CAS number of the substance");
    AddExposureOptions(app, o.Exposure, true);
    AddModelChoiceOptions(app, o.Model);
}

}  // namespace

// The options live in shared_ptr objects that each Run lambda captures, so they outlive this
// function and stay valid until the command runs.
void AddDomainCommands(CLI::App& app, TCommandList& commands) {
    {
        TCommand& cmd = NewCommand(app, commands, "substances", "The substances of the case base");
        cmd.Run = [](TCommand& c) { return RunSubstances(c); };
    }
    {
        auto o = std::make_shared<TToxicUnitsOptions>();
        TCommand& cmd = NewCommand(app, commands, "toxic-units",
                                   "Peak, TWA7 and TWA21 toxic units of an exposure to a substance");
        cmd.App->add_option("--cas", o->Cas, "CAS number of the substance")->required();
        AddExposureOptions(*cmd.App, o->Exposure, true);
        cmd.Run = [o](TCommand& c) { return RunToxicUnits(c, *o); };
    }
    {
        auto o = std::make_shared<TPredictOptions>();
        TCommand& cmd = NewCommand(app, commands, "predict",
                                   "Predict the effect classes of each organism group for one substance");
        AddPredictOptions(*cmd.App, *o);
        cmd.App->add_option("--cases", o->Cases, "Number of analogous cases to list (default 10; a saved model keeps it)");
        AddReportOptions(cmd, o->Report);
        cmd.Run = [o](TCommand& c) { return RunPredict(c, *o); };
    }
    AddMixtureCommand(app, commands);
    {
        auto o = std::make_shared<TGradientOptions>();
        TCommand& cmd = NewCommand(app, commands, "gradient",
                                   "Predicted effect classes over a doubling series of toxic units");
        AddPredictOptions(*cmd.App, *o);
        cmd.App->add_option("--steps", o->Steps, "Number of steps (default 10)");
        AddNumberOption(*cmd.App, "--from", o->From, "Toxic units of the first step (default 0.0125)");
        cmd.Run = [o](TCommand& c) { return RunGradient(c, *o); };
    }
}

}  // namespace aquarix::cli

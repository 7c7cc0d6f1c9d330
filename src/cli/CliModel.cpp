// The framework's model on any data set: prediction with bootstrap limits,
// leave-one-out cross-validation and multiple regression.
#include <CLI/CLI.hpp>
#include <cmath>
#include <memory>
#include <optional>

#include "cbr/ModelTypes.h"
#include "cli/CliCommands.h"
#include "cli/CliDataSet.h"
#include "cli/CliModelOut.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "optim/RegComp2.h"

namespace aquarix::cli {

namespace {

// Options shared by the model subcommands. Bootstrap stays empty unless --bootstrap is given, and
// an empty Limits means no limits rule was given, so RunPredict keeps whatever count and rule the
// loaded model already holds.
struct TModelOptions : TModelFileOptions {
    std::optional<std::uint32_t> Bootstrap;
    std::string Limits;
};

// Adds only the file options. The --bootstrap and limits options are added by predict and
// bootstrap alone, so crossval and regress never fill those fields.
void AddModelOptions(CLI::App& app, TModelFileOptions& o) { AddModelFileOptions(app, o); }

}  // namespace

// Only --settings is required. When --data is empty, LoadModel picks the data file itself, and
// --filetype is then not read.
void AddModelFileOptions(CLI::App& app, TModelFileOptions& o) {
    app.add_option("--data", o.Data, "Data file (default: the one the settings file names, else the case base)");
    app.add_option("--filetype", o.FileType, "Type of the data file: dat, tab, csv or folio");
    app.add_option("--settings", o.Settings, "Model settings file (.ker)")->required();
}

// Returns the opened data set, which holds the model reached through Model(). The data file is
// chosen in this order: --data, with its type from FileTypeOf; else the file the settings name,
// with the type SettingsDataFile sets; else the command's case base file. The settings file must
// exist and must give at least one response variable found in that data.
std::unique_ptr<kerno::TKernoModelBase> LoadModel(const TCommand& cmd, const TModelFileOptions& o) {
    RequireFile(o.Settings);
    std::string data = o.Data;
    TFileType type = ftData;
    bool keep = true;
    if (data.empty()) {
        data = SettingsDataFile(o.Settings, type);
        if (data.empty()) data = cmd.Common.CaseBaseFile();
    } else {
        type = FileTypeOf(data, o.FileType);
    }
    // The data file is opened before the settings are read, so the settings are applied to this
    // data set's model and the response check below sees the result.
    auto db = OpenDataFile(data, type);
    ReadSettings(*db, o.Settings, keep);
    kerno::TKernoModel* model = db->Model();
    if (model->ResponseVars.Count() == 0)
        throw kerno::EKernoError(o.Settings + ": the model has no response variable found in " + data);
    return db;
}

namespace {

// withSamples is false for predict and true for bootstrap. Command-line values replace the loaded
// bootstrap count and limits rule before anything is computed. Wap gives the point prediction, and
// NoCaseReason is checked right after it.
TReport RunPredict(const TCommand& cmd, const TModelOptions& o, bool withSamples) {
    auto db = LoadModel(cmd, o);
    if (o.Bootstrap) db->AdvancedOptions().NBootstrap = *o.Bootstrap;
    if (!o.Limits.empty()) db->AdvancedOptions().LimitsRule = LimitsRuleOf(o.Limits);
    kerno::TKernoModel& model = *db->Model();
    model.Wap();
    // A prediction from no case is no prediction.
    if (const std::string why = model.NoCaseReason(); !why.empty()) throw kerno::EKernoError(why);
    // Limits are decided from the count after any override. For example, --bootstrap 0 gives a
    // prediction with null limits even when the settings asked for samples.
    const bool limits = db->AdvancedOptions().NBootstrap > 0;
    if (limits) {
        // The progress object lives only while WapWithBootstrap runs.
        TProgress progress;
        progress.Show("bootstrap: " + std::to_string(db->AdvancedOptions().NBootstrap) + " samples ...");
        model.WapWithBootstrap();
    }
    return PredictionReport(model, limits, withSamples);
}

// Takes no options beyond the files. The inner block bounds the progress object to the
// leave-one-out run, which is over before the report is built from the model's cross-validation
// results.
TReport RunCrossVal(const TCommand& cmd, const TModelOptions& o) {
    auto db = LoadModel(cmd, o);
    kerno::TKernoModel& model = *db->Model();
    {
        TProgress progress;
        progress.Show("cross-validation: each of " + std::to_string(CaseCount(*db)) + " cases left out in turn ...");
        model.CrossValidation();
    }
    return CrossValidationReport(model);
}

// Line ends as the regression window's memo has them become plain line feeds
// on a terminal.
std::string PlainLines(std::string text) {
    // Drops every carriage return, so "\r\n" becomes "\n". A lone "\r" is removed rather than
    // turned into a line feed.
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

TReport RunRegress(const TCommand& cmd, const TModelOptions& o) {
    auto db = LoadModel(cmd, o);
    kerno::TKernoModel& model = *db->Model();
    // Regression needs at least one conditional variable, so an empty set stops here before
    // MultRegression is called.
    if (model.ConditionalVars.Count() == 0)
        throw kerno::EKernoError(o.Settings + ": the model has no conditional variable to regress on");
    // MultRegression fills each response's FMultStatRec, which the loop below reads.
    db->MultRegression();
    TReport r;
    r.Data["title"] = model.Title();
    Json list = Json::array();
    for (auto* rv : model.ResponseVars) {
        const kerno::TMultStatRec& s = rv->FMultStatRec;
        const std::string name = rv->Variable()->DisplayName();
        const std::string summary = kerno::TRegComp::MVRegressionMemo(s);
        const std::string equation = kerno::TRegComp::MVEquationString(s);
        Json beta = Json::array(), se = Json::array(), t = Json::array();
        // Writes k+1 entries per array; k = 3 gives indices 0 to 3. The loop never goes past index
        // 100, whatever k is.
        for (int j = 0; j <= s.k && j < 101; ++j) {
            beta.push_back(JsonNumber(static_cast<double>(s.Beta[j])));
            se.push_back(JsonNumber(static_cast<double>(s.SeBeta[j])));
            t.push_back(JsonNumber(static_cast<double>(s.TValue[j])));
        }
        list.push_back({{"variable", name},
                        {"n", s.n},
                        {"k", s.k},
                        {"r2", JsonNumber(static_cast<double>(s.R2))},
                        {"f", JsonNumber(static_cast<double>(s.FStat))},
                        {"rmse", JsonNumber(static_cast<double>(s.RMSE))},
                        {"beta", std::move(beta)},
                        {"se", std::move(se)},
                        {"t", std::move(t)},
                        {"summary", summary},
                        {"equation", equation}});
        // The header line, summary and equation are joined with no separator between the last two,
        // then carriage returns are stripped for the terminal.
        r.Text += PlainLines("Dependent variable = " + name + "\r\n" + summary + equation);
    }
    r.Data["responses"] = std::move(list);
    return r;
}

}  // namespace

// Each subcommand gets its own shared options object. The Run lambda holds the shared_ptr, so the
// options CLI11 fills during parsing still exist when Run is called later. require_subcommand(1)
// makes "model" take exactly one subcommand.
void AddModelCommands(CLI::App& app, TCommandList& commands) {
    CLI::App* model = app.add_subcommand("model", "The case-based-reasoning model on any data set");
    model->require_subcommand(1);
    {
        auto o = std::make_shared<TModelOptions>();
        TCommand& cmd = NewCommand(*model, commands, "predict",
                                   "Predict every response variable, with bootstrapped confidence limits");
        AddModelOptions(*cmd.App, *o);
        AddLimitedOption(*cmd.App, "--bootstrap", o->Bootstrap, kerno::OptionLimits::NBootstrap,
                         "Number of bootstrap samples (0: no limits)");
        AddLimitsOption(*cmd.App, o->Limits);
        cmd.Run = [o](TCommand& c) { return RunPredict(c, *o, false); };
    }
    {
        auto o = std::make_shared<TModelOptions>();
        TCommand& cmd = NewCommand(*model, commands, "bootstrap",
                                   "The prediction with its bootstrap samples and confidence limits");
        AddModelOptions(*cmd.App, *o);
        AddLimitedOption(*cmd.App, "--bootstrap", o->Bootstrap, kerno::OptionLimits::NBootstrap,
                         "Number of bootstrap samples");
        AddLimitsOption(*cmd.App, o->Limits);
        cmd.Run = [o](TCommand& c) { return RunPredict(c, *o, true); };
    }
    {
        auto o = std::make_shared<TModelOptions>();
        TCommand& cmd = NewCommand(*model, commands, "crossval", "Leave-one-out cross-validation");
        AddModelOptions(*cmd.App, *o);
        cmd.Run = [o](TCommand& c) { return RunCrossVal(c, *o); };
    }
    {
        auto o = std::make_shared<TModelOptions>();
        TCommand& cmd = NewCommand(*model, commands, "regress",
                                   "Multiple linear regression of every response on the conditional variables");
        AddModelOptions(*cmd.App, *o);
        cmd.Run = [o](TCommand& c) { return RunRegress(c, *o); };
    }
    // The optimize commands always join the same "model" group; the plot command joins it only in
    // builds with AQUARIX_PLOT defined.
    AddOptimizeCommands(*model, commands);
#ifdef AQUARIX_PLOT
    AddModelPlotCommand(*model, commands);
#endif
}

}  // namespace aquarix::cli

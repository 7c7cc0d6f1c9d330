// convert, append and eval: data files between formats, new data added to
// the case base, and an expression over the cases of a data set.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>

#include "cbr/CombineModel.h"
#include "cbr/KerSettings.h"
#include "cli/CliCaseBase.h"
#include "cli/CliCommands.h"
#include "cli/CliDataSet.h"
#include "core/FileContent.h"
#include "core/KerAppend.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

namespace {

struct TConvertOptions {
    std::string In, Out, From, To;
    std::vector<std::string> Missing;
};

// --missing, repeatable: the texts that mark a missing value in delimited
// files. Not given, the import's own default (an empty cell) holds.
void AddMissingOption(CLI::App& app, std::vector<std::string>& target) {
    app.add_option("--missing", target,
                   "Text that marks a missing value in a tab- or comma-delimited file, such as NA or nan "
                   "(repeatable; default: an empty cell)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

kerno::TImportOptions ImportOptions(const std::vector<std::string>& missing) {
    kerno::TImportOptions options;
    if (!missing.empty()) options.MissingValues = missing;
    return options;
}

// Lines of a settings file that set up a model's variables.
int VariableLines(const std::string& settingsFile) {
    const kerno::TFileContent content(settingsFile);
    int n = 0;
    for (int i = 0; i < content.Count(); ++i) {
        const std::string& line = content.Line(i);
        for (const char* key : {"RespVar,", "CondVar,", "SelVar"})
            if (line.rfind(key, 0) == 0) ++n;
    }
    return n;
}

int ModelVariables(const kerno::TKernoModel& m) {
    int n = m.FOriginalRespVars.Count() + m.FOriginalCondVars.Count() + m.FOriginalSelVars.Count();
    if (const auto* combined = dynamic_cast<const kerno::TCombineModel*>(&m))
        for (int i = 0; i < combined->ModelCount(); ++i) n += ModelVariables(*combined->Models(i));
    return n;
}

// An existing settings file keeps its model; only its data reference changes.
// Reading drops a variable the new data lack, so such a file is refused.
bool ReadExistingModel(kerno::TKernoModelBase& db, const std::string& in, const std::string& settingsFile) {
    std::error_code ec;
    if (!std::filesystem::exists(settingsFile, ec)) return false;
    ReadSettings(db, settingsFile, true);
    if (ModelVariables(*db.Model()) < VariableLines(settingsFile))
        throw kerno::EKernoError(settingsFile + ": its model uses variables that " + in +
                                 " lacks; the file is left as it was");
    return true;
}

TReport RunConvert(const TConvertOptions& o) {
    const TFileType from = FileTypeOf(o.In, o.From);
    const TFileType to = FileTypeOf(o.Out, o.To);
    auto db = OpenDataFile(o.In, from, ImportOptions(o.Missing));
    bool withModel = from == ftSettings;
    switch (to) {
        case ftData:
            db->SaveData(o.Out, true);
            break;
        case ftTab:
            db->SaveDelimited(o.Out, '\t', false);
            break;
        case ftCsv:
            db->SaveDelimited(o.Out, ',', false);
            break;
        case ftFolio:
            throw TUsageError("FOLIO files can be read but not written");
        case ftSettings:
            // A new settings file holds the options and the data reference, as
            // the configuration file keeps them; a model read from a settings
            // file goes along with its variables.
            if (ReadExistingModel(*db, o.In, o.Out)) withModel = true;
            kerno::SaveModelFile(*db->Model(), o.Out, withModel);
            break;
    }
    TReport r;
    const int cases = CaseCount(*db);
    const int variables = db->AllVariables().Count();
    r.Data["input"] = o.In;
    r.Data["output"] = o.Out;
    r.Data["cases"] = cases;
    r.Data["variables"] = variables;
    r.Data["model"] = to == ftSettings && withModel;
    r.Text = "Wrote " + o.Out + ": " + std::to_string(cases) + " cases, " + std::to_string(variables) +
             " variables\n";
    return r;
}

struct TAppendOptions {
    std::string In, Out, FileType;
    std::vector<std::string> Missing;
};

// The File menu's "Append new data..": the case base with the new data in its
// own layout (CAS and Numrec key the cases), written to OUT only.
TReport RunAppend(TCommand& cmd, const TAppendOptions& o) {
    const std::string base = cmd.Common.CaseBaseFile();
    const TFileType type = FileTypeOf(o.In, o.FileType);
    if (type == ftSettings) throw TUsageError("a settings file holds no data to append");
    if (FileTypeOf(o.Out, "") != ftData)
        throw TUsageError("OUT is written as a case base data file; give it the extension .dat");
    if (!IsCaseBaseFile(base)) {
        // A file that is no text at all is told so, not just that its mark is missing.
        if (std::filesystem::is_regular_file(base)) kerno::ReadTextFile(base);
        throw kerno::EKernoError(base + " is not a case base: its first line does not mark an AQUARIX data file");
    }
    auto db = OpenDataFile(base, ftData);
    RequireFile(o.In);
    const kerno::TDataSnapshot before(*db);
    ImportInto(*db, o.In, type, ImportOptions(o.Missing));
    const kerno::TAppendCount count = before.Compare(*db);
    db->SaveData(o.Out, true);

    TReport r;
    r.Data["casebase"] = base;
    r.Data["input"] = o.In;
    r.Data["output"] = o.Out;
    r.Data["cases"] = CaseCount(*db);
    r.Data["cases_added"] = count.CasesAdded;
    r.Data["cases_changed"] = count.CasesChanged;
    r.Data["variables_added"] = count.VariablesAdded;
    std::string added;
    for (const auto& name : count.VariablesAdded) added += (added.empty() ? " (" : ", ") + name;
    if (!added.empty()) added += ")";
    auto counted = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    r.Text = "Wrote " + o.Out + ": " + counted(static_cast<size_t>(count.CasesAdded), "case") + " added, " +
             std::to_string(count.CasesChanged) + " changed, " + counted(count.VariablesAdded.size(), "variable") +
             " added" + added + "; " + counted(static_cast<size_t>(CaseCount(*db)), "case") + " in all\n";
    return r;
}

struct TEvalOptions {
    std::string Data, FileType, Filter, Expression;
};

// The names of an expression that are no variable of the database.
std::string UnknownNames(kerno::TTableFilter& f) {
    std::vector<kerno::TParserVariable*> words;
    f.Parser()->GetGeneratedVars(words);
    std::string names;
    for (auto* w : words) {
        bool known = false;
        for (auto* v : kerno::KernoDatabase()->AllVariables())
            if (kerno::SameText(v->ValidName(), w->Name())) known = true;
        if (known) continue;
        if (!names.empty()) names += ", ";
        names += w->Name();
    }
    return names;
}

void CheckExpression(kerno::TTableFilter& f, const std::string& what) {
    if (!f.Compiled())
        throw kerno::EExpressionError(what + " \"" + f.Expression() + "\": " + f.ParseError(), f.ParseErrorPosition(),
                                      f.Expression());
    if (!f.Bound()) {
        const std::string names = UnknownNames(f);
        throw kerno::EKernoError(what + " \"" + f.Expression() + "\": unknown variable " +
                                 (names.empty() ? std::string("name") : names));
    }
}

TReport RunEval(TCommand& cmd, const TEvalOptions& o) {
    const std::string path = o.Data.empty() ? cmd.Common.CaseBaseFile() : o.Data;
    auto db = OpenDataFile(path, FileTypeOf(path, o.FileType));
    kerno::TKernoTable* records = db->Records();
    kerno::TCalculatedField expr(o.Expression, records);
    CheckExpression(expr, "Expression");
    std::unique_ptr<kerno::TTableFilter> filter;
    if (!o.Filter.empty()) {
        filter = std::make_unique<kerno::TTableFilter>(o.Filter, records);
        CheckExpression(*filter, "Filter");
        // A filter that is no condition would quietly hide every case.
        try {
            filter->CheckCondition();
        } catch (const kerno::EExpressionError& e) {
            throw kerno::EExpressionError("Filter \"" + o.Filter + "\": " + e.what(), e.Position(), o.Filter);
        } catch (const kerno::EKernoError& e) {
            throw kerno::EKernoError("Filter \"" + o.Filter + "\": " + e.what());
        }
    }
    TReport r;
    r.Data["expression"] = o.Expression;
    r.Data["filter"] = o.Filter.empty() ? Json(nullptr) : Json(o.Filter);
    Json cases = Json::array();
    TTextTable table;
    table.Header = {"case", "value"};
    for (auto* rec : records->UniqueRecIDs()) {
        const std::int32_t id = rec->ID();
        if (filter) {
            bool pass = false;
            try {
                pass = filter->HasID(id);
            } catch (const kerno::EKernoError& e) {
                throw kerno::EKernoError("Filter \"" + o.Filter + "\": " + e.what());
            }
            if (!pass) continue;
        }
        double value = kerno::MissingFloat();
        if (!expr.GetAsDouble(id, value)) value = kerno::MissingFloat();
        const std::string name = CaseName(*db, id);
        cases.push_back({{"id", name}, {"value", JsonNumber(value)}});
        table.Rows.push_back({name, Cell(value, 10)});
    }
    r.Data["cases"] = std::move(cases);
    r.Tables.push_back(std::move(table));
    return r;
}

}  // namespace

void AddDataCommands(CLI::App& app, TCommandList& commands) {
    {
        auto o = std::make_shared<TConvertOptions>();
        TCommand& cmd = NewCommand(app, commands, "convert",
                                   "Convert between the data file (.dat), tab- (.txt, .tab) and comma-delimited "
                                   "text (.csv) and a settings file's data reference (.ker; an existing one keeps its model)");
        cmd.App->add_option("IN", o->In, "File to read")->required();
        cmd.App->add_option("OUT", o->Out, "File to write")->required();
        cmd.App->add_option("--from", o->From, "Type of IN: dat, tab, csv, folio or ker");
        cmd.App->add_option("--to", o->To, "Type of OUT: dat, tab, csv or ker");
        AddMissingOption(*cmd.App, o->Missing);
        cmd.Run = [o](TCommand&) { return RunConvert(*o); };
    }
    {
        auto o = std::make_shared<TAppendOptions>();
        TCommand& cmd = NewCommand(app, commands, "append",
                                   "Add the cases of a data file to a copy of the case base (CAS and Numrec "
                                   "key the cases; new columns become variables) and write it to OUT");
        cmd.App->add_option("IN", o->In, "Data file with the new cases: dat, tab, csv or folio")->required();
        cmd.App->add_option("OUT", o->Out, "Case base file to write (.dat); the case base itself only when named here")
            ->required();
        cmd.App->add_option("--filetype", o->FileType, "Type of IN: dat, tab, csv or folio");
        AddMissingOption(*cmd.App, o->Missing);
        cmd.Run = [o](TCommand& c) { return RunAppend(c, *o); };
    }
    {
        auto o = std::make_shared<TEvalOptions>();
        TCommand& cmd = NewCommand(app, commands, "eval",
                                   "Evaluate an expression for every case of a data set");
        cmd.App->add_option("EXPR", o->Expression, "Expression")->required();
        cmd.App->add_option("--data", o->Data, "Data file (default: the case base)");
        cmd.App->add_option("--filetype", o->FileType, "Type of the data file: dat, tab, csv or folio");
        cmd.App->add_option("--filter", o->Filter, "Keep only the cases for which this condition holds");
        cmd.Run = [o](TCommand& c) { return RunEval(c, *o); };
    }
}

}  // namespace aquarix::cli

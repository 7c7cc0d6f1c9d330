// convert, append and eval: data files between formats, new data added to
// the case base, and an expression over the cases of a data set.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cbr/CombineModel.h"
#include "cbr/KerSettings.h"
#include "cli/CliCaseBase.h"
#include "cli/CliCommands.h"
#include "cli/CliDataSet.h"
#include "core/FileContent.h"
#include "core/KerAppend.h"
#include "core/KerDelim.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

namespace {

// How delimited input is read, and what to do with data that cannot come in.
struct TReadOptions {
    std::vector<std::string> Missing;
    std::string Separator, Encoding;
    bool DecimalComma = false;
    bool SkipBad = false;
};

struct TConvertOptions {
    std::string In, Out, From, To;
    TReadOptions Read;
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

void AddReadOptions(CLI::App& app, TReadOptions& o) {
    AddMissingOption(app, o.Missing);
    app.add_option("--separator", o.Separator,
                   "Cell separator of delimited input: comma, semicolon, tab or blank (default: found from the "
                   "file's first lines)");
    app.add_flag("--decimal-comma", o.DecimalComma,
                 "Numbers in delimited input are written with a decimal comma (default: found from the file)");
    app.add_option("--encoding", o.Encoding,
                   "Encoding of delimited input: utf-8, utf-16, utf-16le, utf-16be or latin-1 (default: found "
                   "from the file)");
    app.add_flag("--skip-bad", o.SkipBad,
                 "Write what could be read even when values, rows or data lines had to be left out (default: "
                 "write nothing and exit with an error)");
}

char SeparatorOf(const std::string& name) {
    const std::string n = kerno::LowerCase(name);
    if (n.empty()) return 0;
    if (n == "," || n == "comma") return ',';
    if (n == ";" || n == "semicolon") return ';';
    if (n == "\t" || n == "\\t" || n == "tab") return '\t';
    if (n == " " || n == "blank" || n == "blanks" || n == "space") return ' ';
    throw TUsageError("unknown separator \"" + name + "\" (comma, semicolon, tab or blank)");
}

kerno::TImportOptions ImportOptions(const TReadOptions& o) {
    kerno::TImportOptions options;
    if (!o.Missing.empty()) options.MissingValues = o.Missing;
    options.Separator = SeparatorOf(o.Separator);
    if (o.DecimalComma) {
        if (options.Separator == ',') throw TUsageError("--decimal-comma needs a separator other than the comma");
        options.DecimalComma = true;
    }
    options.Encoding = o.Encoding;
    return options;
}

// Stops before anything is written when the import left data out, unless
// the user said to go on; the reasons are the error's text.
void CheckNothingLost(const kerno::TImportResult& read, bool skipBad, const std::string& out) {
    if (read.Lost.empty()) return;
    if (skipBad) {
        for (const auto& lost : read.Lost) std::cerr << "aquarix: " << lost << '\n';
        return;
    }
    std::string text;
    for (const auto& lost : read.Lost) text += (text.empty() ? "" : "\n") + lost;
    throw kerno::EKernoError(text + "\nNothing was written to " + out +
                             " (--skip-bad writes what could be read)");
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

// The header of a delimited file: its first line split at whichever of the
// usual delimiters gives the most of the data set's variable names.
std::vector<std::string> DelimitedHeader(const kerno::TKerno& db, const std::string& path) {
    std::vector<std::string> lines;
    for (const std::string& line : kerno::ReadDelimFile(path)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        lines.push_back(line);
        break;
    }
    std::vector<std::string> best;
    size_t bestFound = 0;
    for (char delimiter : {',', '\t', ';', ' '}) {
        const auto rows = kerno::SplitDelimited(lines, delimiter);
        if (rows.empty()) continue;
        size_t found = 0;
        for (const std::string& cell : rows[0].Cells)
            if (db.GetVariable(kerno::TrimText(cell))) ++found;
        if (found > bestFound) {
            bestFound = found;
            best = rows[0].Cells;
        }
    }
    for (std::string& cell : best) cell = kerno::TrimText(cell);
    return best;
}

// A plain data set as delimited text for a script: the columns in the order
// of the file it came from (the rest after them, by name), and its key
// column only when the data set has one of its own: the file had it, or its
// keys are not just the row numbers the import gave.
void SaveDataSetDelimited(kerno::TKerno& db, const std::string& in, TFileType from, const std::string& out,
                          char delimiter) {
    kerno::TKernoTable* records = db.Records();
    const kerno::TVariable* key = records->NFullIDs() > 0 ? records->GetFullIDField(0) : nullptr;
    const std::vector<std::string> header =
        from == ftCsv || from == ftTab ? DelimitedHeader(db, in) : std::vector<std::string>();
    bool keyOfItsOwn = false;
    std::vector<kerno::TVariable*> vars;
    const auto add = [&](kerno::TVariable* v) {
        if (!v || std::find(vars.begin(), vars.end(), v) != vars.end()) return;
        if (v == key) keyOfItsOwn = true;
        vars.push_back(v);
    };
    for (const std::string& name : header) add(db.GetVariable(name));
    std::string value;
    if (key && !keyOfItsOwn)
        for (auto* rec : records->UniqueRecIDs())
            if (records->GetAsExactString(rec->ID(), key, value) && value != std::to_string(rec->ID())) {
                keyOfItsOwn = true;
                break;
            }
    std::vector<kerno::TVariable*> rest;
    for (auto* v : db.AllVariables())
        if (v != key || keyOfItsOwn) rest.push_back(v);
    // The key leads, as the data file keeps it, when the file did not place it.
    if (keyOfItsOwn && std::find(vars.begin(), vars.end(), key) == vars.end())
        vars.insert(vars.begin(), const_cast<kerno::TVariable*>(key));
    for (auto* v : rest) add(v);
    std::vector<std::unique_ptr<kerno::TFilterOff>> filtersOff;
    for (auto* t : db.Tables()) filtersOff.push_back(std::make_unique<kerno::TFilterOff>(t));
    kerno::SaveFileSafely(out, [&](std::ostream& file) {
        std::string line;
        for (size_t i = 0; i < vars.size(); ++i)
            line += (i ? std::string(1, delimiter) : std::string()) + kerno::DelimCell(vars[i]->Name(), delimiter);
        file << line << "\r\n";
        for (auto* rec : records->UniqueRecIDs()) {
            line.clear();
            for (size_t i = 0; i < vars.size(); ++i) {
                if (i) line += delimiter;
                if (records->GetAsExactString(rec->ID(), vars[i], value)) line += kerno::DelimCell(value, delimiter);
            }
            file << line << "\r\n";
        }
    });
}

TReport RunConvert(const TConvertOptions& o) {
    const TFileType from = FileTypeOf(o.In, o.From);
    const TFileType to = FileTypeOf(o.Out, o.To);
    kerno::TImportResult read;
    auto db = OpenDataFile(o.In, from, ImportOptions(o.Read), &read);
    CheckNothingLost(read, o.Read.SkipBad, o.Out);
    bool withModel = from == ftSettings;
    switch (to) {
        case ftData:
            db->SaveData(o.Out, true);
            break;
        case ftTab:
        case ftCsv: {
            const char delimiter = to == ftCsv ? ',' : '\t';
            // The case base keeps the layout its readers know, with its keys.
            if (dynamic_cast<TDataSet*>(db.get()))
                SaveDataSetDelimited(*db, o.In, from, o.Out, delimiter);
            else
                db->SaveDelimited(o.Out, delimiter, false);
            break;
        }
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
    std::string In, Out, FileType, Empty = "keeps";
    TReadOptions Read;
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
    kerno::TImportOptions options = ImportOptions(o.Read);
    if (o.Empty != "keeps" && o.Empty != "deletes")
        throw TUsageError("--empty takes keeps or deletes, not \"" + o.Empty + "\"");
    options.EmptyKeeps = o.Empty == "keeps";
    // Another append to the same file waits its turn, and one that changed
    // the file since it was read here is not overwritten.
    kerno::TFileLock lock(o.Out);
    const kerno::TFileStamp target(o.Out);
    auto db = OpenDataFile(base, ftData);
    RequireFile(o.In);
    const kerno::TDataSnapshot before(*db);
    const kerno::TImportResult read = ImportInto(*db, o.In, type, options, true);
    CheckNothingLost(read, o.Read.SkipBad, o.Out);
    const kerno::TAppendCount count = before.Compare(*db);
    if (!target.Unchanged())
        throw kerno::EKernoError(o.Out + " was changed by another program while the data were appended; it is "
                                 "left as that program wrote it: run append again");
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
    std::vector<std::string> Missing;
};

// The variable an expression names when it is nothing but a variable's name.
kerno::TVariable* NamedVariable(kerno::TKerno& db, const std::string& expression) {
    const std::string name = kerno::TrimText(expression);
    for (auto* v : db.AllVariables())
        if (kerno::SameText(v->Name(), name) || kerno::SameText(v->ValidName(), name)) return v;
    return nullptr;
}

bool IsTextType(kerno::TValType t) {
    return t == kerno::vt_string || t == kerno::vt_ordinal || t == kerno::vt_Memo || t == kerno::vt_CalcString ||
           t == kerno::vt_timeseries;
}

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

}  // namespace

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

void CheckFilter(kerno::TTableFilter& f, const std::string& text) {
    CheckExpression(f, "Filter");
    // A filter that is no condition would quietly hide every case.
    try {
        f.CheckCondition();
    } catch (const kerno::EExpressionError& e) {
        throw kerno::EExpressionError("Filter \"" + text + "\": " + e.what(), e.Position(), text);
    } catch (const kerno::EKernoError& e) {
        throw kerno::EKernoError("Filter \"" + text + "\": " + e.what());
    }
}

namespace {

TReport RunEval(TCommand& cmd, const TEvalOptions& o) {
    const std::string path = o.Data.empty() ? cmd.Common.CaseBaseFile() : o.Data;
    kerno::TImportOptions options;
    if (!o.Missing.empty()) options.MissingValues = o.Missing;
    auto db = OpenDataFile(path, FileTypeOf(path, o.FileType), options);
    kerno::TKernoTable* records = db->Records();
    // A text variable by itself is shown as its texts, not as category numbers.
    kerno::TVariable* textVariable = NamedVariable(*db, o.Expression);
    if (textVariable && (!IsTextType(textVariable->ValueType()) || textVariable->IsCategoryView()))
        textVariable = nullptr;
    kerno::TCalculatedField expr(o.Expression, records);
    CheckExpression(expr, "Expression");
    std::unique_ptr<kerno::TTableFilter> filter;
    if (!o.Filter.empty()) {
        filter = std::make_unique<kerno::TTableFilter>(o.Filter, records);
        CheckFilter(*filter, o.Filter);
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
        const std::string name = CaseName(*db, id);
        if (textVariable) {
            std::string text;
            const bool has = records->GetAsString(id, textVariable, text, false);
            cases.push_back({{"id", name}, {"value", has ? Json(text) : Json(nullptr)}});
            table.Rows.push_back({name, has ? text : std::string()});
            continue;
        }
        double value = kerno::MissingFloat();
        if (!expr.GetAsDouble(id, value)) value = kerno::MissingFloat();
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
        AddReadOptions(*cmd.App, o->Read);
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
        AddReadOptions(*cmd.App, o->Read);
        cmd.App->add_option("--empty", o->Empty,
                            "What an empty or missing cell does to a stored value: keeps (default) leaves it, "
                            "deletes removes it");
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
        AddMissingOption(*cmd.App, o->Missing);
        cmd.Run = [o](TCommand& c) { return RunEval(c, *o); };
    }
}

}  // namespace aquarix::cli

// aquarix describe: the descriptive statistics of a data set's variables,
// as the Statistics window shows them.
#include <CLI/CLI.hpp>
#include <memory>

#include "cli/CliCommands.h"
#include "cli/CliDataSet.h"
#include "core/FileContent.h"
#include "core/KerDescribe.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace aquarix::cli {

namespace {

// Filled by CLI11 when the command line is parsed and read by RunDescribe. The command's Run
// lambda shares ownership of these options.
struct TDescribeOptions {
    std::string Data, FileType, Filter;
    std::vector<std::string> Vars, Missing;
};

// Tries an exact GetVariable on the trimmed name first. It then takes the first variable whose
// Name, ValidName or DisplayName matches without regard to case, and returns nullptr when none
// matches.
kerno::TVariable* FindVariable(kerno::TKerno& db, const std::string& name) {
    const std::string n = kerno::TrimText(name);
    if (kerno::TVariable* v = db.GetVariable(n)) return v;
    for (auto* v : db.AllVariables())
        if (kerno::SameText(v->Name(), n) || kerno::SameText(v->ValidName(), n) ||
            kerno::SameText(v->DisplayName(), n))
            return v;
    return nullptr;
}

// The variables --vars names (each option split at its commas, unless the
// whole text is a name), else every variable but the case keys.
std::vector<const kerno::TVariable*> ChosenVariables(kerno::TKerno& db, const std::vector<std::string>& given,
                                                     const std::string& path) {
    std::vector<const kerno::TVariable*> vars;
    if (given.empty()) {
        for (auto* v : db.OrderedVariables())
            if (!kerno::IsKeyField(*v) && !v->IsCategoryView()) vars.push_back(v);
        return vars;
    }
    std::vector<std::string> names;
    for (const std::string& item : given) {
        // An item that names a variable as a whole is kept intact, so a name that contains a comma
        // still works.
        if (FindVariable(db, item)) {
            names.push_back(item);
            continue;
        }
        size_t from = 0;
        for (;;) {
            const size_t comma = item.find(',', from);
            // On the last piece comma is npos, so the count passed to substr exceeds what remains
            // and substr takes the rest of the item. For example, "a, b,,c" yields "a", "b" and
            // "c", and the empty piece is dropped.
            const std::string part = kerno::TrimText(item.substr(from, comma - from));
            if (!part.empty()) names.push_back(part);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    std::vector<std::string> known;
    for (auto* v : db.AllVariables()) known.push_back(v->Name());
    for (const std::string& name : names) {
        const kerno::TVariable* v = FindVariable(db, name);
        // Any unresolved name stops the command. The message names the data file and adds a
        // DidYouMean suggestion drawn from all variable names.
        if (!v) throw kerno::EKernoError(path + " has no variable \"" + name + "\"" + DidYouMean(name, known));
        vars.push_back(v);
    }
    return vars;
}

Json NumbersJson(const kerno::TVariableSummary& s, kerno::TKerno& db, const kerno::TVariable& v) {
    Json j = {{"name", s.Name}, {"kind", "numbers"}, {"n", s.N}, {"missing", s.Missing}, {"protected", s.Protected}};
    const std::pair<const char*, double> numbers[] = {{"mean", s.Mean}, {"sd", s.SD},         {"min", s.Min},
                                                      {"q1", s.Q1},     {"median", s.Median}, {"q3", s.Q3},
                                                      {"max", s.Max}};
    for (const auto& [key, value] : numbers) j[key] = JsonNumber(value);
    // The histogram is built from the variable's numbers in the cases, apart from the summary
    // statistics above.
    const kerno::THistogram h = kerno::Histogram(kerno::CaseNumbers(db, v));
    j["histogram"] = {{"edges", h.Edges}, {"counts", h.Counts}};
    return j;
}

TReport RunDescribe(TCommand& cmd, const TDescribeOptions& o) {
    // Without --data, the case base file is described.
    const std::string path = o.Data.empty() ? cmd.Common.CaseBaseFile() : o.Data;
    kerno::TImportOptions options;
    // Missing-value markers override the import's default only when at least one is given.
    if (!o.Missing.empty()) options.MissingValues = o.Missing;
    auto db = OpenDataFile(path, FileTypeOf(path, o.FileType), options);
    kerno::TKernoTable* records = db->Records();
    if (!o.Filter.empty()) {
        // As Select Cases does in the window.
        records->SetFilter(o.Filter);
        // The condition is checked before filtering is switched on, so a bad filter fails before
        // any statistics are computed.
        CheckFilter(*records->TableFilter(), o.Filter);
        records->SetFiltered(true);
    }
    // The loop below reads vars[i] next to all[i], so Describe must return one summary per chosen
    // variable in the same order.
    const std::vector<const kerno::TVariable*> vars = ChosenVariables(*db, o.Vars, path);
    const std::vector<kerno::TVariableSummary> all = kerno::Describe(*db, vars);
    // The heading's case count covers only the cases in force, that is, those left after any
    // filter.
    const int cases = static_cast<int>(kerno::CasesInForce(*db).size());

    TReport r;
    r.Data["data"] = path;
    r.Data["cases"] = cases;
    r.Data["filter"] = o.Filter.empty() ? Json(nullptr) : Json(o.Filter);
    r.Data["quantiles"] = "R type 7 (linear interpolation)";
    Json list = Json::array();
    TTextTable numbers, categories;
    numbers.Header = {"Variable"};
    for (const std::string& c : kerno::SummaryColumns()) numbers.Header.push_back(c);
    categories.Header = {"Variable", "n", "missing", "category", "count"};
    // For scripts: one table, numbers read back exactly, a row per category.
    TTextTable csv;
    csv.Header = {"variable"};
    for (const std::string& c : kerno::SummaryColumns()) csv.Header.push_back(c);
    csv.Header.insert(csv.Header.end(), {"category", "count"});
    for (size_t i = 0; i < all.size(); ++i) {
        const kerno::TVariableSummary& s = all[i];
        if (s.Kind == kerno::TSummaryKind::Numbers) {
            list.push_back(NumbersJson(s, *db, *vars[i]));
            numbers.Rows.push_back({s.Name});
            for (std::string& c : kerno::SummaryCells(s)) numbers.Rows.back().push_back(std::move(c));
            csv.Rows.push_back({s.Name, std::to_string(s.N), std::to_string(s.Missing)});
            // CsvNumber writes the statistics, so scripts read back the exact values instead of
            // the rounded table cells.
            for (double x : {s.Mean, s.SD, s.Min, s.Q1, s.Median, s.Q3, s.Max}) csv.Rows.back().push_back(CsvNumber(x));
            csv.Rows.back().insert(csv.Rows.back().end(), {"", ""});
            continue;
        }
        Json counts = Json::array();
        for (const auto& c : s.Categories) counts.push_back({{"category", c.Category}, {"count", c.Count}});
        list.push_back({{"name", s.Name}, {"kind", "categories"}, {"n", s.N}, {"missing", s.Missing},
                        {"protected", s.Protected}, {"categories", std::move(counts)}});
        // The name, n and missing lead the variable's first row only.
        const std::string n = std::to_string(s.N), missing = std::to_string(s.Missing);
        // A categorical variable with no categories still gets one line in the text table. It gets
        // no CSV row, because CSV rows come only from categories.
        if (s.Categories.empty()) categories.Rows.push_back({s.Name, n, missing, "", ""});
        for (const auto& c : s.Categories) {
            csv.Rows.push_back({s.Name, n, missing, "", "", "", "", "", "", ""});
            csv.Rows.back().insert(csv.Rows.back().end(), {c.Category, std::to_string(c.Count)});
        }
        for (size_t k = 0; k < s.Categories.size(); ++k)
            categories.Rows.push_back({k == 0 ? s.Name : "", k == 0 ? n : "", k == 0 ? missing : "",
                                       s.Categories[k].Category, std::to_string(s.Categories[k].Count)});
    }
    r.Data["variables"] = std::move(list);
    r.Text = kerno::SummaryHeading(cases, o.Filter, all) + "\n";
    // An empty text table is left out, but the CSV table is always set, even with only its header.
    if (!numbers.Rows.empty()) r.Tables.push_back(std::move(numbers));
    if (!categories.Rows.empty()) r.Tables.push_back(std::move(categories));
    r.CsvTable = std::move(csv);
    return r;
}

}  // namespace

void AddDescribeCommand(CLI::App& app, TCommandList& commands) {
    auto o = std::make_shared<TDescribeOptions>();
    TCommand& cmd = NewCommand(app, commands, "describe",
                               "Descriptive statistics of a data set's variables: n, missing, mean, sd, "
                               "quartiles (R's type 7) and range of numbers, counts per category of the others");
    cmd.App->add_option("--data", o->Data, "Data file (default: the case base)");
    cmd.App->add_option("--filetype", o->FileType, "Type of the data file: dat, tab, csv, folio or ker");
    cmd.App->add_option("--vars", o->Vars,
                        "Variables to describe, separated by commas (repeatable; default: every variable but "
                        "the keys that name the cases)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd.App->add_option("--filter", o->Filter, "Describe only the cases for which this condition holds");
    cmd.App->add_option("--missing", o->Missing,
                        "Text that marks a missing value in a tab- or comma-delimited file, such as NA "
                        "(repeatable; default: an empty cell)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd.Run = [o](TCommand& c) { return RunDescribe(c, *o); };
}

}  // namespace aquarix::cli

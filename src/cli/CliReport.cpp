/*
 * Adds, checks and fulfils the --report options of a prediction command. AddReportOptions
 * registers them while the command is set up, and CheckReportOptions validates them after parsing.
 * NewReport and AddWarningLines fill a TPredictionReport, and WritePredictionReport passes it to
 * the command's Report drawing hook.
 */
#include "cli/CliReport.h"

#include <CLI/CLI.hpp>

#include "cli/CliCaseBase.h"
#include "cli/CliCommands.h"

namespace aquarix::cli {

void AddReportOptions(TCommand& cmd, TReportOptions& o) {
    // Captures o by reference, so the options must outlive the command; drawing is wanted only
    // when a report file is requested.
    cmd.Draws = [&o] { return o.Wanted(); };
    CLI::App& app = *cmd.App;
    app.add_option("--report", o.File,
                   "Also write a report of the prediction for an assessment dossier: FILE.pdf or FILE.html");
    app.add_flag("--report-gradient", o.Gradient, "Add the gradient plots of every organism group to the report");
    // Upper case such as "A4" is also accepted, and the help shows the default paper.
    app.add_option("--report-paper", o.Paper, "Paper of a PDF report: a4 or letter")
        ->check(CLI::IsMember({"a4", "letter"}, CLI::ignore_case))
        ->capture_default_str();
}

void CheckReportOptions(const TCommand& cmd, const TReportOptions& o) {
    // Without --report, only --report-gradient is an error; the other report options are ignored.
    if (!o.Wanted()) {
        if (o.Gradient) throw TUsageError("--report-gradient needs --report FILE");
        return;
    }
    // Called only to validate the file's form; its error is repeated with the option name in
    // front.
    try {
        ReportFormOf(o.File);
    } catch (const kerno::EKernoError& e) {
        throw TUsageError(std::string("--report ") + e.what());
    }
    if (!cmd.Drawing.Report)
        throw kerno::EKernoError("--report: this build of the program has no user interface to lay out reports");
}

// The seed and the case base file come from the command's common options, and the command line is
// recorded as the report's author.
TPredictionReport NewReport(const TCommand& cmd, TCaseBase& db, kerno::TKernoModel& model, const std::string& title) {
    TPredictionReport r;
    r.Title = title;
    r.Date = ReportDate();
    r.Version = ProgramVersion;
    r.MadeBy = cmd.CommandLine;
    r.CaseBase = DescribeCaseBase(cmd.Common.CaseBaseFile(), db);
    r.Settings = ModelSettings(db, model, cmd.Common.Seed);
    return r;
}

// Each non-empty line becomes a separate warning, e.g. "a\n\nb\n" gives "a" and "b".
void AddWarningLines(TPredictionReport& r, const std::string& text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty()) r.Warnings.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
}

void WritePredictionReport(const TCommand& cmd, TCaseBase& db, TPredictionReport& r, const TReportOptions& o) {
    const TReportPaper paper = CLI::detail::to_lower(o.Paper) == "letter" ? TReportPaper::Letter : TReportPaper::A4;
    // Report is called without a check, so CheckReportOptions must have passed first.
    cmd.Drawing.Report(db, r, o.File, paper, o.Gradient);
}

}  // namespace aquarix::cli

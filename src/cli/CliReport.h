// The prediction report of predict and mixture: options, the parts every
// report shares, and handing it to the writer the program was started with.
#pragma once
#include <string>

#include "domain/AquReport.h"

namespace CLI {
class App;
}
namespace kerno {
class TKernoModel;
}

namespace aquarix::cli {

struct TCommand;
class TCaseBase;

struct TReportOptions {
    std::string File;
    std::string Paper = "a4";
    bool Gradient = false;
    bool Wanted() const { return !File.empty(); }
};

// --report, --report-gradient and --report-paper; a run with a report draws.
// `o` lives as long as the command.
void AddReportOptions(TCommand& cmd, TReportOptions& o);
// Refuses, before any work, a report that cannot be made: a name that is
// neither .pdf nor .html, or a program built without its user interface.
void CheckReportOptions(const TCommand& cmd, const TReportOptions& o);
// The head of a report: title, date, version, the command line, the case
// base and the model's settings.
TPredictionReport NewReport(const TCommand& cmd, TCaseBase& db, kerno::TKernoModel& model, const std::string& title);
// Each line of a joined warning text as a warning of the report.
void AddWarningLines(TPredictionReport& r, const std::string& text);
// Writes the report (drawing the gradient plots of the current model when
// asked for).
void WritePredictionReport(const TCommand& cmd, TCaseBase& db, TPredictionReport& r, const TReportOptions& o);

}  // namespace aquarix::cli

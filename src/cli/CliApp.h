// The command line of the program: `aquarix SUBCOMMAND [options]`, headless.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "domain/AquReport.h"

namespace aquarix::cli {

// Lays out and writes a prediction report (with the gradient plots of the
// database's current model when asked); the user interface provides it.
using TReportWriter =
    std::function<void(TAquarix& db, TPredictionReport& r, const std::string& fileName, TReportPaper paper, bool gradient)>;

struct TCommand;
struct TModelPlotOptions;
struct TReport;
// Draws `aquarix model plot`'s picture.
using TModelPlotWriter = std::function<TReport(const TCommand& cmd, const TModelPlotOptions& o)>;

// What only the windows can do; their module provides it.
struct TDrawing {
    TReportWriter Report;
    TModelPlotWriter ModelPlot;
};

// Runs one subcommand and returns the exit status: 0 on success, 2 for a
// usage error (with the usage on standard error), 1 for any other error
// (one message on standard error). A run that draws (a report, a plot) and
// has no `drawing` goes to `handOver`, which runs the same arguments where
// there is; without either, reports are refused.
int Run(int argc, char** argv, const TDrawing& drawing = {}, const std::function<int()>& handOver = {});

// Every subcommand as it is typed after the program's name, parents before
// their children: "convert", ..., "model", "model predict", ...
std::vector<std::string> SubcommandPaths();

}  // namespace aquarix::cli

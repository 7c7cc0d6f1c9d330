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

// Runs one subcommand and returns the exit status: 0 on success, 2 for a
// usage error (with the usage on standard error), 1 for any other error
// (one message on standard error). Without a writer, reports are refused.
int Run(int argc, char** argv, const TReportWriter& writer = {});

// Every subcommand as it is typed after the program's name, parents before
// their children: "convert", ..., "model", "model predict", ...
std::vector<std::string> SubcommandPaths();

}  // namespace aquarix::cli

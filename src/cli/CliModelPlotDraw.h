// The drawing of `aquarix model plot`, which needs Qt: the windows module
// gives it to the command line.
#pragma once
#include "cli/CliCommands.h"

namespace aquarix::cli {

TReport DrawModelPlot(const TCommand& cmd, const TModelPlotOptions& o);

}  // namespace aquarix::cli

// The subcommands: each family adds its own to the program's parser.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "cli/CliCommon.h"
#include "cli/CliOutput.h"

namespace CLI {
class App;
}
namespace kerno {
class TKernoModelBase;
}

namespace aquarix::cli {

struct TCommand {
    CLI::App* App = nullptr;
    TCommonOptions Common;
    std::function<TReport(TCommand&)> Run;
    // As typed, for the reports to state.
    std::string CommandLine;
    TDrawing Drawing;
    // True when this run draws (a report, a plot): the program's own command
    // line has nothing to draw with and hands such a run over to the windows.
    std::function<bool()> Draws;
};

using TCommandList = std::vector<std::unique_ptr<TCommand>>;

// A new subcommand of `parent` with the common options.
TCommand& NewCommand(CLI::App& parent, TCommandList& commands, const std::string& name,
                     const std::string& description);

// The data set and model file of the model subcommands.
struct TModelFileOptions {
    std::string Data, FileType, Settings;
};
void AddModelFileOptions(CLI::App& app, TModelFileOptions& o);

// `aquarix model plot`'s options.
struct TModelPlotOptions : TModelFileOptions {
    std::string Kind, X, Y, Z, Filter, Out, Size = "640x480";
    TNumberOption Rotation, Tilt;
};
// The data set (--data, else the settings file's data, else the case base)
// with the settings file's model as its current model.
std::unique_ptr<kerno::TKernoModelBase> LoadModel(const TCommand& cmd, const TModelFileOptions& o);

// convert, append, eval
void AddDataCommands(CLI::App& app, TCommandList& commands);
// describe: descriptive statistics of a data set's variables
void AddDescribeCommand(CLI::App& app, TCommandList& commands);
// substances, toxic-units, predict, mixture, gradient
void AddDomainCommands(CLI::App& app, TCommandList& commands);
void AddMixtureCommand(CLI::App& app, TCommandList& commands);
// model predict|crossval|bootstrap|regress|optimize|stepwise
void AddModelCommands(CLI::App& app, TCommandList& commands);
// model optimize|stepwise
void AddOptimizeCommands(CLI::App& model, TCommandList& commands);
// model plot (with the plot engine only)
void AddModelPlotCommand(CLI::App& model, TCommandList& commands);
// help: where the user guide is installed
void AddGuideCommand(CLI::App& app, TCommandList& commands);
// info: the files in use (case base, configuration, user guide)
void AddInfoCommand(CLI::App& app, TCommandList& commands);

}  // namespace aquarix::cli

// The subcommands: each family adds its own to the program's parser.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/CliOutput.h"

namespace CLI {
class App;
}

namespace aquarix::cli {

struct TCommand {
    CLI::App* App = nullptr;
    TCommonOptions Common;
    std::function<TReport(TCommand&)> Run;
};

using TCommandList = std::vector<std::unique_ptr<TCommand>>;

// A new subcommand of `parent` with the common options.
TCommand& NewCommand(CLI::App& parent, TCommandList& commands, const std::string& name,
                     const std::string& description);

// convert, eval
void AddDataCommands(CLI::App& app, TCommandList& commands);
// substances, toxic-units, predict, gradient
void AddDomainCommands(CLI::App& app, TCommandList& commands);
// model predict|crossval|bootstrap|regress|optimize|stepwise
void AddModelCommands(CLI::App& app, TCommandList& commands);

}  // namespace aquarix::cli

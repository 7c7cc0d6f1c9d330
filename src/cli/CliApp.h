// The command line of the program: `aquarix SUBCOMMAND [options]`, headless.
#pragma once
#include <string>
#include <vector>

namespace aquarix::cli {

// Runs one subcommand and returns the exit status: 0 on success, 2 for a
// usage error (with the usage on standard error), 1 for any other error
// (one message on standard error).
int Run(int argc, char** argv);

// Every subcommand as it is typed after the program's name, parents before
// their children: "convert", ..., "model", "model predict", ...
std::vector<std::string> SubcommandPaths();

}  // namespace aquarix::cli

#include <cstdio>

#include "cli/CliApp.h"

#ifdef AQUARIX_GUI
#include "WindowsModule.h"
#endif

// The command line runs without Qt: loading the windows' libraries would take
// longer than many a command. The windows, and the commands that draw (a
// report, a model plot), go to the windows module, loaded only for them.
int main(int argc, char** argv) {
#ifdef AQUARIX_GUI
    if (argc <= 1) return aquarix::RunWithWindows(argc, argv);
    return aquarix::cli::Run(argc, argv, {}, [&] { return aquarix::RunWithWindows(argc, argv); });
#else
    if (argc > 1) return aquarix::cli::Run(argc, argv);
    std::printf("aquarix " AQUARIX_VERSION "\nusage: aquarix SUBCOMMAND [OPTIONS]; aquarix --help lists the subcommands\n");
    return 0;
#endif
}

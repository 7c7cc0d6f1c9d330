#include <cstdio>

#include "cli/CliApp.h"

int main(int argc, char** argv) {
    if (argc > 1) return aquarix::cli::Run(argc, argv);
    std::printf("aquarix 0.1.0\nusage: aquarix SUBCOMMAND [OPTIONS]; aquarix --help lists the subcommands\n");
    return 0;
}

#include <cstdio>

#include "cli/CliApp.h"

#ifdef AQUARIX_GUI
#include "domain_app/AquForm.h"
#include "domain_app/ReportWriter.h"
#endif

int main(int argc, char** argv) {
#ifdef AQUARIX_GUI
    if (argc > 1) return aquarix::cli::Run(argc, argv, aquarix::WriteReportOffscreen);
#else
    if (argc > 1) return aquarix::cli::Run(argc, argv);
#endif
#ifdef AQUARIX_GUI
    return aquarix::RunAquarixGui(argc, argv);
#else
    std::printf("aquarix 0.1.0\nusage: aquarix SUBCOMMAND [OPTIONS]; aquarix --help lists the subcommands\n");
    return 0;
#endif
}

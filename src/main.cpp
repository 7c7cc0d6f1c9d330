#include <cstdio>

#include "cli/CliApp.h"

#ifdef AQUARIX_GUI
#include <cstdlib>

#include "domain_app/AquForm.h"
#include "domain_app/ReportWriter.h"

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts when it finds no display; a server reached over SSH should
// instead hear what to do. A platform named by the user is left to Qt.
bool NoDisplay() { return !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM"); }

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef AQUARIX_GUI
    if (argc > 1) return aquarix::cli::Run(argc, argv, aquarix::WriteReportOffscreen);
#else
    if (argc > 1) return aquarix::cli::Run(argc, argv);
#endif
#ifdef AQUARIX_GUI
    if (NoDisplay()) {
        std::fprintf(stderr,
                     "aquarix: the windows need a display: start it in a desktop session, over ssh -X or with "
                     "xvfb-run; aquarix --help lists the commands that run without one\n");
        return 2;
    }
    return aquarix::RunAquarixGui(argc, argv);
#else
    std::printf("aquarix 0.1.0\nusage: aquarix SUBCOMMAND [OPTIONS]; aquarix --help lists the subcommands\n");
    return 0;
#endif
}

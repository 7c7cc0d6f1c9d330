#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "WindowsModule.h"
#include "cli/CliApp.h"
#include "cli/CliModelPlotDraw.h"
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

// The windows module's entry point, which the program looks up by name.
extern "C" __attribute__((visibility("default"))) int AquarixWindowsMain(int argc, char** argv) {
    if (argc > 1) return aquarix::cli::Run(argc, argv, {aquarix::WriteReportOffscreen, aquarix::cli::DrawModelPlot});
    if (NoDisplay()) {
        std::fprintf(stderr,
                     "aquarix: the windows need a display: start it in a desktop session, over ssh -X or with "
                     "xvfb-run; aquarix --help lists the commands that run without one\n");
        return 2;
    }
    return aquarix::RunAquarixGui(argc, argv);
}

static_assert(std::is_same_v<decltype(&AquarixWindowsMain), aquarix::TWindowsEntry>);

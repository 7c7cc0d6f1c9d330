// aquarix info: which files the program uses, so that a user can tell the
// installed case base from their own copy.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "cli/CliCommands.h"
#include "core/KerHelp.h"
#include "domain/AquFiles.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

namespace aquarix::cli {

namespace {

constexpr const char* ConfigurationName = "aquarix.cfg";

// The error_code overload keeps a path that cannot be checked from throwing; any such failure
// reports "not present".
std::string State(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? "present" : "not present";
}

TReport RunInfo(const TCommand& cmd) {
    const std::string caseBase = cmd.Common.CaseBaseFile();
    // The folder string is joined directly with the file name, so UserConfigFolder's result must
    // end with a separator.
    const std::string configuration = kerno::UserConfigFolder() + ConfigurationName;
    const std::string guide = kerno::HelpFolder();
    TReport r;
    r.Data["version"] = AQUARIX_VERSION;
    r.Data["program"] = kerno::Platform().ProgramPath();
    r.Data["casebase"] = caseBase;
    r.Data["installed_casebase"] = InstalledCaseBase();
    r.Data["user_casebase"] = UserCaseBase();
    r.Data["configuration"] = configuration;
    r.Data["help"] = guide;
    r.Text = std::string("aquarix ") + AQUARIX_VERSION + "\n";
    TTextTable t;
    t.Header = {"Item", "File", "State"};
    // The guide counts as present only when its contents page exists, not merely its folder. The
    // other rows test the named file itself.
    t.Rows = {{"Program", kerno::Platform().ProgramPath(), State(kerno::Platform().ProgramPath())},
              {"Case base in use", caseBase, State(caseBase)},
              {"Installed case base", InstalledCaseBase(), State(InstalledCaseBase())},
              {"Your copy of the case base", UserCaseBase(), State(UserCaseBase())},
              {"Configuration", configuration, State(configuration)},
              {"User guide", guide, State(guide + kerno::HelpContentsPage)}};
    r.Tables.push_back(std::move(t));
    return r;
}

}  // namespace

void AddInfoCommand(CLI::App& app, TCommandList& commands) {
    // info has no options of its own; RunInfo reads only the common case-base option to tell which
    // case base is in use.
    TCommand& cmd = NewCommand(app, commands, "info",
                               "Which case base, configuration and user guide the program uses");
    cmd.Run = [](TCommand& c) { return RunInfo(c); };
}

}  // namespace aquarix::cli

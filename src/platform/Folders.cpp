#include "platform/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace kerno {

std::string DataFolder() {
    const std::string program = Platform().ProgramFolder();
    const std::string installed = program + "../share/aquarix/";
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec))
        return std::filesystem::path(installed).lexically_normal().string();
    return program;
}

namespace {
// An XDG base folder: the variable when it holds an absolute path (a relative
// one is to be ignored), else the fallback under $HOME.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return std::string(value) + "/aquarix/";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/" + fallback + "/aquarix/";
}
}  // namespace

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace kerno

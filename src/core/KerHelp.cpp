#include "core/KerHelp.h"

#include <filesystem>
#include <system_error>

#include "platform/Folders.h"

namespace kerno {

std::string HelpPageName(std::string_view aKey) {
    std::string name = "dlg_";
    for (char c : aKey) {
        // Only ASCII letters change case: the key is UTF-8 and a locale's
        // tolower would depend on the user's settings.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A separator would put the page in a folder of its own
        // ("Weight/Select using tab").
        if (c == ' ' || c == '/' || c == '\\') c = '_';
        name += c;
    }
    return name + ".html";
}

std::string HelpFolder() { return DataFolder() + HelpFolderName + "/"; }

std::string HelpFileOf(const std::string& folder, std::string_view aPage) {
    std::error_code ec;
    for (std::string_view page : {aPage, std::string_view(HelpContentsPage)}) {
        std::string path = folder + std::string(page);
        if (!page.empty() && std::filesystem::is_regular_file(path, ec)) return path;
    }
    return {};
}

std::string HelpFileFor(const std::string& folder, std::string_view aKey) {
    return HelpFileOf(folder, HelpPageName(aKey));
}

}  // namespace kerno

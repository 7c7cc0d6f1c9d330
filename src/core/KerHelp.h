// The user guide: HTML pages in the folder "html" of the data folder. A
// dialog's page is named after its help key (the dialog's caption, or the key
// the dialog gives instead), so that the windows and the command line find
// the same page.
#pragma once
#include <string>
#include <string_view>

namespace kerno {

inline constexpr const char* HelpFolderName = "html";
inline constexpr const char* HelpContentsPage = "index.html";
inline constexpr const char* HelpKeywordsPage = "keywords.html";

// "dlg_" + the key in lower case, blanks and path separators as "_", + ".html":
// "Select variables" gives "dlg_select_variables.html".
std::string HelpPageName(std::string_view aKey);

// The guide's folder in the program's data folder, with a trailing '/'.
std::string HelpFolder();

// The file that answers a help key in the guide's folder: the key's own
// page, else the contents page; empty when the guide has no contents page
// either (the guide is not installed).
std::string HelpFileFor(const std::string& folder, std::string_view aKey);
// The same for a page of the guide named by its file name.
std::string HelpFileOf(const std::string& folder, std::string_view aPage);

}  // namespace kerno

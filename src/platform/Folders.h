// The folders the program reads its data from and keeps the user's files in,
// found the same way by the windows and the command line.
#pragma once
#include <string>

namespace kerno {

// Folder of the bundled case base and the user guide, with a trailing '/':
// share/aquarix beside the program's bin folder when installed, else the
// program's own folder (the build tree).
std::string DataFolder();
// The user's data folder for this program, with a trailing '/':
// $XDG_DATA_HOME/aquarix, else ~/.local/share/aquarix (where Qt's application
// data folder of "aquarix" is). It may not exist yet.
std::string UserDataFolder();
// The user's configuration folder, $XDG_CONFIG_HOME/aquarix or ~/.config/aquarix.
std::string UserConfigFolder();

}  // namespace kerno

#pragma once

namespace aquarix {

// The entry point of the windows module: the windows without arguments, else
// the command line with everything that draws.
inline constexpr const char* WindowsEntryName = "AquarixWindowsMain";
using TWindowsEntry = int (*)(int argc, char** argv);

// Loads the module, from beside the program (the build tree) or from the
// installed layout's library folder, and runs the arguments in it; 2 with a
// message when it cannot be loaded.
int RunWithWindows(int argc, char** argv);

}  // namespace aquarix

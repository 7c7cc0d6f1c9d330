/*
 * Loads the windows module with dlopen and hands the command line to its entry point, trying the
 * build-tree path before the installed one.
 */
#include "WindowsModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/Platform.h"

namespace aquarix {

int RunWithWindows(int argc, char** argv) {
    const std::string folder = kerno::Platform().ProgramFolder();
    std::string errors;
    for (const std::string& path : {folder + AQUARIX_WINDOWS_MODULE, folder + AQUARIX_WINDOWS_MODULE_INSTALLED}) {
        // RTLD_NOW makes a missing symbol fail here, where its message is collected, rather than
        // at its first call.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            errors += std::string("\n  ") + dlerror();
            continue;
        }
        auto entry = reinterpret_cast<TWindowsEntry>(dlsym(module, WindowsEntryName));
        // A module that loads but lacks the entry point stops the search with 2.
        if (!entry) {
            std::fprintf(stderr, "aquarix: %s has no entry point %s\n", path.c_str(), WindowsEntryName);
            return 2;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr,
                 "aquarix: the windows could not be loaded:%s\naquarix --help lists the commands that run without "
                 "them\n",
                 errors.c_str());
    return 2;
}

}  // namespace aquarix

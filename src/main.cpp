#include <cstdio>
#include <cstring>

#ifdef AQUARIX_GUI
#include "domain_app/AquForm.h"
#endif

int main(int argc, char** argv) {
#ifdef AQUARIX_GUI
    if (argc < 2) return aquarix::RunAquarixGui(argc, argv);
#endif
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0) {
        std::printf("aquarix 0.1.0\nusage: aquarix convert IN.dat OUT.dat\n");
        return 0;
    }
    std::fprintf(stderr, "aquarix: unknown command \"%s\"\n", argv[1]);
    return 2;
}

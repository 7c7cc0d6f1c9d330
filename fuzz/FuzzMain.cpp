// libFuzzer entry point; AQUARIX_FUZZ_ENTRY names the target body.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return aquarix::fuzz::AQUARIX_FUZZ_ENTRY(data, size);
}

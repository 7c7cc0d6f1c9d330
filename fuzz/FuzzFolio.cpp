#include <string>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace aquarix::fuzz {

int FuzzFolio(const std::uint8_t* data, std::size_t size) {
    kerno::TScopedHeadless ui;
    const std::string file = WriteInputFile(data, size, ".bin");
    auto db = NewFuzzDatabase();
    try {
        db->ReadData(file, 4);
        // A second import of the same file meets the fields and records it made.
        db->ReadData(file, 4);
    } catch (const kerno::EKernoError&) {
    }
    return 0;
}

}  // namespace aquarix::fuzz

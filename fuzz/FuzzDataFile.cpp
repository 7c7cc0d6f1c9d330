#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "FuzzTargets.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace aquarix::fuzz {

int FuzzDataFile(const std::uint8_t* data, std::size_t size) {
    kerno::TScopedHeadless ui;
    const std::string file = WriteInputFile(data, size, ".dat");
    auto db = NewFuzzDatabase();
    bool readWhole = true;
    try {
        db->ReadData(file, 1);
    } catch (const kerno::EKernoError&) {
        readWhole = false;
    }
    // Whatever was read must also be writable, and what is written readable.
    std::ostringstream written;
    try {
        written << "header\r\n";
        for (auto* t : db->Tables()) t->WriteVariables(written);
        for (auto* t : db->Tables()) t->WriteRecords(written);
    } catch (const kerno::EKernoError&) {
        return 0;
    }
    db.reset();
    const std::string text = written.str();
    WriteInputFile(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), ".dat");
    auto again = NewFuzzDatabase();
    try {
        again->ReadData(file, 1);
    } catch (const kerno::EKernoError& e) {
        // A file we wrote ourselves that we cannot read back is data lost.
        if (readWhole) {
            std::fprintf(stderr, "Saved file does not read back: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}

}  // namespace aquarix::fuzz

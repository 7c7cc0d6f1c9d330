#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzTargets.h"
#include "TestDatabase.h"
#include "core/KerTypes.h"
#include "expr/ParseExpr.h"
#include "platform/Platform.h"

namespace aquarix::fuzz {

namespace {

// The reader takes a file name; one file per process keeps parallel runs apart.
std::string InputFile() {
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("aquarix-fuzz-" + std::to_string(::getpid()) + ".dat")).string();
    return name;
}

std::unique_ptr<kerno::test::TTestDatabase> NewDatabase() {
    auto db = kerno::MakeDatabase<kerno::test::TTestDatabase>();
    db->SetParserFactory([] { return kerno::NewExpressionParser(); });
    return db;
}

}  // namespace

int FuzzDataFile(const std::uint8_t* data, std::size_t size) {
    kerno::TScopedHeadless ui;
    const std::string file = InputFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto db = NewDatabase();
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
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << written.str();
    }
    auto again = NewDatabase();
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

/*
 * Turns fuzz input into what the file readers expect: the bytes written to a temporary file for
 * this process, and a fresh test database.
 */
#include "FuzzInput.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "expr/ParseExpr.h"

namespace aquarix::fuzz {

// Each call with the same extension truncates and reuses the same file, so a later write replaces
// the input an earlier one made.
std::string WriteInputFile(const std::uint8_t* data, std::size_t size, const std::string& extension) {
    // One file per process keeps parallel runs apart.
    std::string file = (std::filesystem::temp_directory_path() /
                        ("aquarix-fuzz-" + std::to_string(::getpid()) + extension))
                           .string();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

std::unique_ptr<kerno::test::TTestDatabase> NewFuzzDatabase() {
    auto db = kerno::MakeDatabase<kerno::test::TTestDatabase>();
    db->SetParserFactory([] { return kerno::NewExpressionParser(); });
    return db;
}

}  // namespace aquarix::fuzz

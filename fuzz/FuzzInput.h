// What the file-reading targets share: the input as a file the reader opens,
// and a fresh small case base with the real expression parser.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "TestDatabase.h"

namespace aquarix::fuzz {

// Writes the bytes to this process's input file (in TMPDIR) under the given
// extension and returns its name.
std::string WriteInputFile(const std::uint8_t* data, std::size_t size, const std::string& extension);
std::unique_ptr<kerno::test::TTestDatabase> NewFuzzDatabase();

}  // namespace aquarix::fuzz

// The fuzz targets' bodies, one per reader. The libFuzzer entry points and the
// replay test both call these, so every input the fuzzer found stays a test.
#pragma once
#include <cstddef>
#include <cstdint>

namespace aquarix::fuzz {

// A data file read into a small case base whose calculated variables and
// filters use the real expression parser; then written out again.
int FuzzDataFile(const std::uint8_t* data, std::size_t size);
// One expression compiled, its unknown names bound, and evaluated as number,
// truth value and text.
int FuzzExpression(const std::uint8_t* data, std::size_t size);
// Delimited text imported into the case base (the first byte chooses tab or
// comma, the missing-value text and the answers about unknown columns), then
// exported again.
int FuzzDelimited(const std::uint8_t* data, std::size_t size);
// A model settings file read into a single model (first byte even) or a
// combined one (odd), saved and read back.
int FuzzSettings(const std::uint8_t* data, std::size_t size);
// A FOLIO file imported into the case base, twice.
int FuzzFolio(const std::uint8_t* data, std::size_t size);

}  // namespace aquarix::fuzz

// Checksums of file contents, so that a report can name exactly which bytes
// it was computed from.
#pragma once
#include <string>
#include <string_view>

namespace kerno {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace kerno

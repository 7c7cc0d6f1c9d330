// Looking at text eight bytes at a time.
#pragma once
#include <cstdint>

namespace kerno {

// The high bit of each byte of w that equals c, and no other bit.
inline std::uint64_t BytesEqual(std::uint64_t w, unsigned char c) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, lows = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t v = w ^ (ones * c);
    return ~(((v & lows) + lows) | v) & ~lows;
}

}  // namespace kerno

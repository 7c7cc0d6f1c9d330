/*
 * Checks kerno::Sha256Hex against known SHA-256 digests, written as lowercase hex, one table case
 * at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/KerHash.h"

namespace {

struct THashCase {
    const char* Name;
    std::string Input;
    const char* Hex;
};

// The published test vectors, and lengths around the block boundaries where
// the padding spills into a second block.
TEST(KerHash, Sha256MatchesKnownDigests) {
    // 55 bytes is the longest input whose padding and 8-byte length still fit in one 64-byte
    // block. 64 bytes needs a second block, and a million bytes runs through many.
    const THashCase cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"a million", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(kerno::Sha256Hex(c.Input), c.Hex) << c.Name;
}

}  // namespace

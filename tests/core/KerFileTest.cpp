/*
 * Tests the text-file helpers: decoding bytes as UTF-8 or, failing that, as Windows-1252; saving
 * through a write that replaces the target only once it is complete; errors that name the path;
 * and the rule for which bytes count as text. File tests work in a temporary folder of their own.
 */
#include "core/KerFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

using namespace kerno;
namespace fs = std::filesystem;

namespace {
// The folder name carries the process id and test name, so concurrent runs do not share it.
// Leftovers from an earlier run are removed before it is created, and the destructor removes
// everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("aquarix-test-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
};
}  // namespace

// If the bytes are not valid UTF-8 throughout, each byte is taken as Windows-1252 and written out
// as UTF-8. That is why a cut-off sequence or an encoded surrogate comes back as several
// characters.
TEST(TextEncoding, Utf8KeptAndWindows1252Converted) {
    struct Case {
        std::string bytes, text;
    } cases[] = {
        {"plain", "plain"},
        {"\xEF\xBB\xBF" "bom", "bom"},
        {"\xC2\xB5g/l", "\xC2\xB5g/l"},                  // µg/l in UTF-8 stays
        {"\xB5g/l", "\xC2\xB5g/l"},                      // µg/l in Windows-1252
        {"\x80 \x93q\x94", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},                            // truncated sequence: 8-bit
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate: not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes;
}

TEST(SafeSave, ReplacesOnlyAfterCompleteWrite) {
    TempDir dir;
    auto file = dir.File("data.dat");
    SaveTextSafely(file, "old");
    EXPECT_EQ(ReadTextFile(file), "old");
    // The writer's own exception must come out unchanged, and the half-written text must never
    // reach the target.
    EXPECT_THROW(SaveFileSafely(file,
                                [](std::ostream& out) {
                                    out << "half";
                                    throw std::runtime_error("stop");
                                }),
                 std::runtime_error);
    EXPECT_EQ(ReadTextFile(file), "old");
    SaveTextSafely(file, "new");
    EXPECT_EQ(ReadTextFile(file), "new");
    // Exactly one entry means neither the failed nor the successful save left its temporary file.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path)) ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST(SafeSave, UnwritableFolderNamesTheFile) {
    try {
        SaveTextSafely("/nonexistent-folder/x.dat", "x");
        FAIL();
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/x.dat"), std::string::npos);
    }
    EXPECT_THROW(ReadTextFile("/nonexistent-folder/x.dat"), EFileError);
}

// Every byte at every place of an eight-byte step: control bytes other than
// tab, line ends, form feed and the end-of-file mark, and 0x7F, are no text.
TEST(TextCheck, AllowsOnlyTextBytesWherever) {
    for (int c = 0; c < 256; ++c) {
        // Bytes 0x80 and up count as text, so Windows-1252 and UTF-8 files pass this check.
        const bool text = (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1A;
        for (std::size_t at = 0; at <= 9; ++at) {
            const std::string bytes = std::string(at, 'a') + static_cast<char>(c) + "bcdefghijklmnop";
            if (text)
                EXPECT_NO_THROW(CheckIsText(bytes, "f")) << c << " at " << at;
            else
                EXPECT_THROW(CheckIsText(bytes, "f"), EFileError) << c << " at " << at;
        }
    }
}

#include "core/KerFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <typeinfo>

#include "core/KerTypes.h"
#include "core/WordScan.h"

namespace kerno {

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string SystemError(const std::string& what, const std::string& fileName) {
    return what + " \"" + fileName + "\": " + std::strerror(errno);
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            // Plain ASCII, the bulk of a data file, eight bytes at a time.
            while (i + 8 <= n) {
                std::uint64_t w;
                std::memcpy(&w, s.data() + i, 8);
                if (w & 0x8080808080808080ull) break;
                i += 8;
            }
            continue;
        }
        int extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

std::string DecodeText(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            AppendUtf8(out, kCp1252High[c - 0x80]);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string ReadTextFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError(SystemError("Cannot open", fileName));
    std::string bytes;
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(fileName, ec); !ec) bytes.reserve(static_cast<size_t>(size));
    std::array<char, 1 << 16> chunk;
    do {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        bytes.append(chunk.data(), static_cast<size_t>(in.gcount()));
    } while (in);
    if (in.bad()) throw EFileError(SystemError("Cannot read", fileName));
    // Text that is UTF-8 already (no mark in front) is kept as it is read.
    std::string text =
        bytes.starts_with("\xEF\xBB\xBF") || !IsValidUtf8(bytes) ? DecodeText(bytes) : std::move(bytes);
    CheckIsText(text, fileName);
    return text;
}

namespace {
constexpr bool IsTextByte(unsigned char c) {
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1A;
}
}  // namespace

void CheckIsText(std::string_view text, const std::string& fileName) {
    // Eight bytes at a time: the control bytes of a word (below 0x20) must
    // all be the allowed ones, and no byte a 0x7F. Below 0x80, adding 0x60 to
    // a byte leaves its high bit clear just for the control bytes, adding 1
    // sets it just for 0x7F, and no carry runs into the next byte. The word
    // of a fault is looked at byte by byte below.
    constexpr std::uint64_t ones = 0x0101010101010101ull, lows = 0x7F7F7F7F7F7F7F7Full,
                            highs = 0x8080808080808080ull;
    size_t from = 0;
    for (; from + 8 <= text.size(); from += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + from, 8);
        const std::uint64_t x = w & lows;
        const std::uint64_t odd = (~(x + ones * 0x60) | (x + ones)) & ~w & highs;
        if (odd == 0) continue;
        const std::uint64_t allowed = BytesEqual(w, '\n') | BytesEqual(w, '\r') | BytesEqual(w, '\t') |
                                      BytesEqual(w, '\f') | BytesEqual(w, 0x1A);
        if (odd & ~allowed) break;
    }
    for (size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsTextByte(c)) continue;
        int line = 1;
        for (size_t k = 0; k < i; ++k)
            if (text[k] == '\n' || (text[k] == '\r' && (k + 1 == i || text[k + 1] != '\n'))) ++line;
        char what[48];
        if (c == 0)
            std::snprintf(what, sizeof what, "a NUL byte");
        else
            std::snprintf(what, sizeof what, "the control character 0x%02X", c);
        throw EFileError("\"" + fileName + "\" is not a text file: it holds " + what + " on line " +
                         std::to_string(line) + "; nothing was read");
    }
}

namespace {

// Temporary files of this target that a killed save left behind: named
// ".NAME.<process>-<random>.tmp" by a process that no longer runs.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string prefix = "." + name + ".";
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= prefix.size() + 4 || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string middle = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        const size_t dash = middle.find('-');
        if (dash == std::string::npos || dash == 0 || dash > 10) continue;
        long pid = 0;
        bool digits = true;
        for (size_t i = 0; i < dash; ++i) {
            if (middle[i] < '0' || middle[i] > '9') digits = false;
            pid = pid * 10 + (middle[i] - '0');
        }
        if (!digits || pid <= 0) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

}  // namespace

void SaveFileSafely(const std::string& fileName, const std::function<void(std::ostream&)>& write) {
    namespace fs = std::filesystem;
    fs::path target(fileName);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    RemoveStaleTemporaries(folder, target.filename().string());
    // A unique name in the same folder, so the final rename stays on one file
    // system; the process number tells a later save whether its writer died.
    std::random_device rd;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld-%08x.tmp", static_cast<long>(::getpid()),
                      static_cast<unsigned>(rd()));
        temp = folder / ("." + target.filename().string() + suffix);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw EFileError(SystemError("Cannot write", fileName));
    ::close(fd);

    auto fail = [&](const std::string& what) {
        std::string message = SystemError(what, fileName);
        std::error_code ec;
        fs::remove(temp, ec);
        throw EFileError(message);
    };
    try {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) fail("Cannot write");
        write(out);
        out.flush();
        if (!out) fail("Cannot write");
    } catch (const EFileError&) {
        throw;
    } catch (const EKernoError& e) {
        std::error_code ec;
        fs::remove(temp, ec);
        // "Cannot write this field" and the like must say which save failed.
        const std::string what = e.what();
        if (typeid(e) == typeid(EKernoError) && what.find(fileName) == std::string::npos)
            throw EKernoError("\"" + fileName + "\": " + what);
        throw;
    } catch (...) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        fail("Cannot write");
    }
    ::close(fd);
    // Keep the permissions of the file being replaced.
    std::error_code ec;
    auto status = fs::status(target, ec);
    if (!ec && fs::exists(status)) fs::permissions(temp, status.permissions(), ec);
    if (std::rename(temp.c_str(), target.c_str()) != 0) fail("Cannot replace");
    int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        ::fsync(dirfd);
        ::close(dirfd);
    }
}

TFileLock::TFileLock(const std::string& fileName) {
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) folder = ".";
    // The folder, not the file: a save replaces the file by another one, and a
    // lock on the old one would not hold back a process that opens the new.
    FHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0) throw EFileError(SystemError("Cannot write", fileName));
    while (::flock(FHandle, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // A file system without locks: the check of TFileStamp still holds.
        break;
    }
}

TFileLock::~TFileLock() {
    if (FHandle >= 0) ::close(FHandle);
}

namespace {
struct TStat {
    bool exists = false;
    struct stat st {};
};
TStat StatOf(const std::string& fileName) {
    TStat s;
    s.exists = ::stat(fileName.c_str(), &s.st) == 0;
    return s;
}
}  // namespace

TFileStamp::TFileStamp(const std::string& fileName) : FFileName(fileName) {
    const TStat s = StatOf(fileName);
    FExists = s.exists;
    if (!FExists) return;
    FInode = static_cast<std::uint64_t>(s.st.st_ino);
    FSize = static_cast<std::int64_t>(s.st.st_size);
    FModified = static_cast<std::int64_t>(s.st.st_mtim.tv_sec) * 1000000000 + s.st.st_mtim.tv_nsec;
}

bool TFileStamp::Unchanged() const {
    const TStat s = StatOf(FFileName);
    if (s.exists != FExists) return false;
    if (!FExists) return true;
    return FInode == static_cast<std::uint64_t>(s.st.st_ino) && FSize == static_cast<std::int64_t>(s.st.st_size) &&
           FModified == static_cast<std::int64_t>(s.st.st_mtim.tv_sec) * 1000000000 + s.st.st_mtim.tv_nsec;
}

void SaveTextSafely(const std::string& fileName, std::string_view text) {
    SaveFileSafely(fileName, [&](std::ostream& out) { out.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

}  // namespace kerno

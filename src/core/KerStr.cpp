#include "core/KerStr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace kerno {

namespace {
std::string Printf(const char* fmt, int a, int b, double v, bool twoInts) {
    char buf[64];
    int n = twoInts ? std::snprintf(buf, sizeof buf, fmt, a, b, v) : std::snprintf(buf, sizeof buf, fmt, a, v);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    if (twoInts)
        std::snprintf(big.data(), big.size(), fmt, a, b, v);
    else
        std::snprintf(big.data(), big.size(), fmt, a, v);
    return std::string(big.data(), static_cast<size_t>(n));
}
}  // namespace

// snprintf's %g and %f follow LC_NUMERIC; the program never calls setlocale,
// so the "C" conventions (and the ".") are in force.
std::string FormatGeneral(int precision, double value) {
    if (IsMissingFloat(value)) return {};
    if (precision < 1) precision = 1;
    // %g goes over to scientific notation below 0.0001; the program's general
    // format keeps fixed notation down to 0.00001, so that one decade is
    // written with %f and its trailing zeros dropped as %g would drop them.
    // std::to_chars with a precision writes what printf writes in the "C"
    // locale, without printf's cost (calculated fields format every value).
    if (std::isfinite(value) && precision <= 40) {
        char buf[64];
        // 1e-4 is itself a rounded value, so rounding never takes a magnitude
        // of at least 1e-4 below it: there the exponent cannot come out as
        // -05 and the trial in scientific notation is not needed.
        if (value != 0 && std::fabs(value) < 1e-4) {
            const auto e = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
            const std::string_view text(buf, static_cast<size_t>(e.ptr - buf));
            const size_t at = text.find('e');
            if (e.ec == std::errc() && at != std::string_view::npos && text.compare(at, 4, "e-05") == 0) {
                std::string fixed = Printf("%.*f", precision - 1 + 5, 0, value, false);
                while (fixed.back() == '0') fixed.pop_back();
                if (fixed.back() == '.') fixed.pop_back();
                return fixed;
            }
        }
        const auto g = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
        if (g.ec == std::errc()) return std::string(buf, static_cast<size_t>(g.ptr - buf));
    }
    return Printf("%.*g", precision, 0, value, false);
}

std::string FormatExact(double value) {
    std::string text = FormatGeneral(10, value);
    if (!std::isfinite(value)) return text;
    for (int precision = 11; precision <= 17; ++precision) {
        double back = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        if (r.ec == std::errc() && std::memcmp(&back, &value, sizeof value) == 0) return text;
        text = FormatGeneral(precision, value);
    }
    return text;
}

std::string FormatFixed(int width, int decimals, double value) {
    if (decimals == 255) return Printf("%*.0f", width, 0, value, false);
    return Printf("%*.*f", width, decimals, value, true);
}

namespace {
// A number text without surrounding blanks and without a leading "+", which
// from_chars does not take.
std::string_view NumberDigits(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}
}  // namespace

std::optional<double> ParseDouble(std::string_view text) {
    text = NumberDigits(text);
    if (text.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    text = NumberDigits(text);
    std::int32_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> ParseNumber(std::string_view text) {
    auto v = ParseDouble(text);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

int CompareText(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(LowerAscii(a[i]));
        auto cb = static_cast<unsigned char>(LowerAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

namespace {
// The eight bytes with A-Z made lower case, as LowerAscii does one by one.
std::uint64_t LowerAsciiWord(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t low7 = x & ~highs;
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t upper = atLeastA & ~pastZ & ~x & highs;
    return x | upper >> 2;
}
}  // namespace

std::size_t TTextHashNoCase::operator()(std::string_view text) const {
    // Eight lower-case bytes at a time, multiplied in, and mixed at the end;
    // equal texts without regard to case hash alike.
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = 14695981039346656037ull ^ (text.size() * k);
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ LowerAsciiWord(w)) * k;
        h ^= h >> 29;
    }
    if (i < text.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, text.size() - i);
        h = (h ^ LowerAsciiWord(w)) * k;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

std::string LowerCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = LowerAscii(c);
    return s;
}

std::string UpperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = UpperAscii(c);
    return s;
}

bool IsNumberText(std::string_view text, bool integerOnly) {
    if (text.empty() || SameText(text, "nan")) return true;
    std::string t(text);
    char last = t.back();
    if (last == '-' || last == 'E' || last == 'e') t += '1';
    auto v = ParseNumber(t);
    if (!v) return false;
    if (integerOnly) return *v - std::trunc(*v) < 0.0001;
    return true;
}

namespace {
bool AcceptableNumber(const std::string& text, bool noNan) {
    if (noNan && (text.empty() || SameText(text, "nan"))) return false;
    return IsNumberText(text, false);
}

// The user answered by cancelling or by leaving the text as it was: asking
// again would only loop.
std::string AskAgain(const std::string& prompt, const std::string& text) {
    auto answer = Platform().InputBox("Error", prompt, text);
    if (!answer || *answer == text) throw EKernoError(prompt);
    return *answer;
}
}  // namespace

std::string AskValidNumber(std::string text, bool noNan) {
    while (!AcceptableNumber(text, noNan)) text = AskAgain(text + " is not a correct number, please change it", text);
    return text;
}

std::string AskNumberInRange(std::string text, bool noNan, double max, double min) {
    if (text.empty()) return text;
    for (;;) {
        text = AskValidNumber(text, noNan);
        if (!noNan && (text.empty() || SameText(text, "nan"))) return text;
        auto v = ParseNumber(text);
        if (v && *v >= min && *v <= max) return text;
        text = AskAgain(text + " is not within the valid range of " + FormatGeneral(15, min) + "-" + FormatGeneral(15, max),
                        text);
    }
}

void FilterNumberKey(char& Key, int flags) {
    if (Key == '\b') return;
    char k = Key;
    bool ok = false;
    if ((flags & fkNan) && (k == 'A' || k == 'N' || k == 'a' || k == 'n')) ok = true;
    if ((flags & fkDigits) && k >= '0' && k <= '9') ok = true;
    if ((flags & fkReal) && (k == '-' || k == '.' || k == 'E' || k == 'e')) ok = true;
    if (flags & fkBoolean) {
        char u = UpperAscii(k);
        for (char a : std::string_view("01AEFLRSTU"))
            if (u == a) ok = true;
    }
    if (ok) return;
    std::string list;
    if (flags & fkBoolean) list += "1,0,Yes,No,True,False,";
    if ((flags & fkDigits) && !(flags & fkReal)) list += "integer numbers ";
    if (flags & fkReal) list += "real values ";
    if (flags & fkNan) list += "or NAN ";
    Platform().Beep();
    Platform().ShowMessage("Error: \"" + std::string(1, Key) + "\" pressed, only " + list + "allowed");
    Key = 0;
}

namespace {
// Decodes one UTF-8 character at s[i]; an invalid byte stands for itself.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra > 0 && i + static_cast<size_t>(extra) < s.size()) {
        char32_t cp = c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (valid) {
            i += static_cast<size_t>(extra) + 1;
            return cp;
        }
    }
    ++i;
    return c;
}

char MapIdentifierChar(char32_t c) {
    if (c == 36) return 'S';
    if (c == 64 || (c >= 224 && c <= 230)) return 'a';
    if (c == 162) return 'c';
    if (c == 176 || (c >= 242 && c <= 246)) return 'o';
    if (c == 181) return 'u';
    if (c >= 192 && c <= 198) return 'A';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'i';
    if (c == 208) return 'D';
    if (c >= 210 && c <= 214) return 'O';
    if (c == 223) return 'b';
    if (c >= 232 && c <= 235) return 'e';
    if (c >= 249 && c <= 252) return 'u';
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
        return static_cast<char>(c);
    return '_';
}

// Windows-1252 characters of the bytes 0x80..0x9F, to recover the byte of a
// marker character read from an old 8-bit file.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

int CodeOfCharacter(char32_t cp) {
    if (cp <= 0xFF) return static_cast<int>(cp);
    for (int b = 0; b < 32; ++b)
        if (kCp1252High[b] == cp) return 0x80 + b;
    return -1;
}

// The cipher table: fixed for good, since files written by one build must
// be read by every other.
constexpr std::array<std::uint8_t, 100> MakeCipherTable() {
    std::array<std::uint8_t, 100> t{};
    std::uint32_t x = 0x4B45524Eu;
    for (auto& b : t) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>((x >> 16) & 0xFF);
    }
    return t;
}
constexpr std::array<std::uint8_t, 100> kCipherTable = MakeCipherTable();

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Marker code and where the hex digits start; false when not a protected form.
// At least one enciphered byte is required, so that short texts that happen to
// start with "#" (such as "#1") stay plain text.
bool SplitProtected(std::string_view text, int& marker, size_t& hexStart) {
    if (text.size() < 2 || text[0] != '#') return false;
    size_t i = 1;
    marker = CodeOfCharacter(NextCodePoint(text, i));
    if (marker < 33 || marker > 253) return false;
    size_t n = text.size() - i;
    if (n < 2 || n % 2 != 0) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (HexDigit(text[k]) < 0) return false;
    hexStart = i;
    return true;
}
}  // namespace

std::string ValidName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        char32_t c = NextCodePoint(name, i);
        if (first && c >= '0' && c <= '9') c = '_';
        first = false;
        out += MapIdentifierChar(c);
    }
    return out;
}

namespace {
// Letters beyond ASCII: the Latin-1 letters (and the micro sign), and every
// character from Latin Extended on but the blocks of punctuation, symbols,
// arrows, operators and the like.
bool IsNameLetter(char32_t c) {
    if (c < 0x80) return false;
    if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    if (c >= 0x2000 && c <= 0x2BFF) return false;
    if (c >= 0x3000 && c <= 0x303F) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0xE000 && c <= 0xF8FF) return false;
    if (c >= 0xFE00 && c <= 0xFE6F) return false;
    if (c >= 0xFF00 && c <= 0xFF20) return false;
    if (c >= 0xFFF0) return c >= 0x10000 && !(c >= 0x1F000 && c <= 0x1FFFF);
    return true;
}
}  // namespace

std::size_t NameLetterAt(std::string_view s, std::size_t i) {
    if (i >= s.size() || static_cast<unsigned char>(s[i]) < 0x80) return 0;
    size_t next = i;
    const char32_t c = NextCodePoint(s, next);
    // An invalid byte stands for itself and is no letter.
    if (next == i + 1) return 0;
    return IsNameLetter(c) ? next - i : 0;
}

std::string ExpressionName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        if (const size_t n = NameLetterAt(name, i)) {
            out.append(name.substr(i, n));
            i += n;
            first = false;
            continue;
        }
        char32_t c = NextCodePoint(name, i);
        if (first && c >= '0' && c <= '9') c = '_';
        first = false;
        const char m = static_cast<char>(c < 0x80 ? c : '_');
        out += (m >= 'A' && m <= 'Z') || (m >= 'a' && m <= 'z') || (m >= '0' && m <= '9') ? m : '_';
    }
    return out;
}

int CipherChoice(std::string_view datum, int n) {
    if (n <= 0) return 0;
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : datum) h = (h ^ c) * 16777619u;
    return static_cast<int>(h % static_cast<std::uint32_t>(n));
}

bool IsEncrypted(std::string_view text) {
    int marker = 0;
    size_t hexStart = 0;
    return SplitProtected(text, marker, hexStart);
}

std::string EncryptBytes(const std::uint8_t* bytes, std::size_t count) {
    // Markers stay within printable ASCII so that the text is valid UTF-8, and
    // avoid the characters the file formats give a meaning.
    static constexpr std::string_view reserved = "\"',;[]{}";
    char marker = static_cast<char>(
        33 + CipherChoice(std::string_view(reinterpret_cast<const char*>(bytes), count), 94));
    while (reserved.find(marker) != std::string_view::npos) marker = static_cast<char>(marker == 126 ? 33 : marker + 1);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    out += marker;
    size_t pos = static_cast<size_t>(marker - 33) % 100;
    for (std::size_t i = 0; i < count; ++i) {
        if (pos > 99) pos = 0;
        std::uint8_t b = bytes[i] ^ kCipherTable[pos++];
        out += hex[b >> 4];
        out += hex[b & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> DecryptBytes(std::string_view text) {
    int marker = 0;
    size_t hexStart = 0;
    if (!SplitProtected(text, marker, hexStart)) throw EKernoError("Error decrypting");
    std::vector<std::uint8_t> out;
    out.reserve((text.size() - hexStart) / 2);
    size_t pos = static_cast<size_t>(marker - 33) % 100;
    for (size_t k = hexStart; k + 1 < text.size(); k += 2) {
        if (pos > 99) pos = 0;
        auto b = static_cast<std::uint8_t>(HexDigit(text[k]) * 16 + HexDigit(text[k + 1]));
        out.push_back(b ^ kCipherTable[pos++]);
    }
    return out;
}

std::string EncryptText(std::string_view text, std::size_t padding) {
    std::string s(text);
    s.append(padding, ' ');
    return EncryptBytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::string DecryptText(std::string_view text) {
    auto bytes = DecryptBytes(text);
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return TrimText(DecodeText(raw));
}

}  // namespace kerno

// FOLIO file layout. Integers are little-endian. A text is a short string in
// a slot of fixed size: one length byte, then that many characters, the rest
// of the slot unused. The characters (not the length byte) are scrambled.
//
//   offset            size        content
//   0                 2           N, the number of fields (unsigned)
//   2                 22 * N      field descriptions, each:
//                                   name                  text in 8 bytes (7 characters)
//                                   full name, first part text in 7 bytes (6 characters)
//                                   full name, second part text in 7 bytes (6 characters)
//   2 + 22N           1           M, the number of code entries (unsigned)
//   3 + 22N           6 * M       code entries, each:
//                                   field number, from 1  1 byte
//                                   code                  1 byte
//                                   text                  text in 4 bytes (3 characters)
//   H = 3 + 22N + 6M  R * (19+6N) records, each:
//                                   name                  text in 17 bytes (16 characters)
//                                   number                2 bytes (unsigned)
//                                   one value per field   6-byte real
//   H + R * (19+6N)   41 * R      full names, one per record in record order:
//                                   text in 41 bytes (40 characters)
//
// R = (file size - H) / (19 + 6N + 41); a remainder means a damaged file.
//
// 6-byte real: byte 0 is the exponent biased by 129 (0 means zero), bytes 1
// to 5 the mantissa without its leading 1, least significant byte first, and
// the top bit of byte 5 the sign: (-1)^s * 2^(e - 129) * (1 + f / 2^39).
//
// Texts are 8-bit, read as Windows-1252, as the old program showed them.
#include "core/KerFolio.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/FileContent.h"
#include "core/KerBase.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

const std::array<std::uint8_t, 40> FolioScramble = {
    0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x4B, 0xE8, 0x06, 0x7D, 0xB2, 0x3F, 0xA4, 0x18, 0xD9,
    0x62, 0x8C, 0x27, 0xF5, 0x4E, 0x0B, 0x96, 0x71, 0xCA, 0x35, 0xEF, 0x58, 0x83, 0x1C,
    0xBD, 0x66, 0x09, 0xD2, 0x47, 0xAE, 0x7B, 0x14, 0xE1, 0x3A, 0x9F, 0x50};

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendCp1252(std::string& out, unsigned char c) {
    // Control characters would break the line-oriented data file.
    if (c < 0x20) {
        out += ' ';
        return;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    char32_t u = c < 0xA0 ? kCp1252High[c - 0x80] : c;
    if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

class TFolioReader {
public:
    TFolioReader(std::string_view bytes, const std::string& fileName) : bytes_(bytes), fileName_(fileName) {}

    [[noreturn]] void Fail(const std::string& why) const {
        throw EFileError("Cannot read \"" + fileName_ + "\": " + why);
    }
    unsigned Byte(size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
    unsigned Word(size_t at) const { return Byte(at) | Byte(at + 1) << 8; }

    // The text in the slot of `slot` bytes at `at`, unscrambled. The caller
    // has checked that the slot lies inside the file.
    std::string Text(size_t at, size_t slot, const char* what) const {
        size_t length = Byte(at);
        if (length >= slot) {
            Fail(std::string("the length of a ") + what + " at byte " + std::to_string(at) + " (" +
                 std::to_string(length) + ") exceeds its " + std::to_string(slot - 1) + " characters");
        }
        std::string out;
        for (size_t p = 1; p <= length; ++p)
            AppendCp1252(out, static_cast<unsigned char>(Byte(at + p) ^ FolioScramble[(p - 1) % FolioScramble.size()]));
        return out;
    }

    TFolioFile Parse() {
        TFolioFile file;
        const size_t size = bytes_.size();
        if (size < 2) Fail("the file ends before the number of fields");
        const size_t n = Word(0);
        size_t at = 2;
        if (n > (size - at) / FolioFieldSize)
            Fail("the file ends inside the descriptions of its " + std::to_string(n) + " fields");
        file.Fields.reserve(n);
        for (size_t i = 0; i < n; ++i, at += FolioFieldSize) {
            TFolioField f;
            f.Name = TrimText(Text(at, 8, "field name"));
            if (f.Name.empty()) Fail("field " + std::to_string(i + 1) + " has no name");
            std::string first = TrimText(Text(at + 8, 7, "field's full name"));
            std::string second = TrimText(Text(at + 15, 7, "field's full name"));
            f.FullName = first + ", " + second;
            file.Fields.push_back(std::move(f));
        }
        if (at >= size) Fail("the file ends before the number of code entries");
        const size_t m = Byte(at++);
        if (m > (size - at) / FolioCodeSize)
            Fail("the file ends inside its " + std::to_string(m) + " code entries");
        file.Codes.reserve(m);
        for (size_t i = 0; i < m; ++i, at += FolioCodeSize) {
            TFolioCode c;
            c.Field = static_cast<int>(Byte(at));
            c.Code = static_cast<int>(Byte(at + 1));
            c.Text = Text(at + 2, 4, "code text");
            file.Codes.push_back(std::move(c));
        }
        const size_t recordSize = FolioRecordBase + 6 * n;
        const size_t body = size - at;
        if (body % (recordSize + FolioFullNameSize) != 0) {
            Fail("its size does not fit whole records of " + std::to_string(n) +
                 " fields (the file is damaged or cut short)");
        }
        const size_t r = body / (recordSize + FolioFullNameSize);
        size_t names = at + r * recordSize;
        file.Records.reserve(r);
        for (size_t i = 0; i < r; ++i, at += recordSize, names += FolioFullNameSize) {
            TFolioRecord rec;
            rec.Name = TrimText(Text(at, 17, "record name"));
            rec.Number = static_cast<int>(Word(at + 17));
            rec.Values.reserve(n);
            for (size_t k = 0; k < n; ++k)
                rec.Values.push_back(FolioReal(reinterpret_cast<const unsigned char*>(bytes_.data()) + at + 19 + 6 * k));
            rec.FullName = TrimText(Text(names, FolioFullNameSize, "record's full name"));
            file.Records.push_back(std::move(rec));
        }
        return file;
    }

private:
    std::string_view bytes_;
    const std::string& fileName_;
};

}  // namespace

double FolioReal(const unsigned char* b) {
    if (b[0] == 0) return 0.0;
    std::uint64_t f = std::uint64_t{b[1]} | std::uint64_t{b[2]} << 8 | std::uint64_t{b[3]} << 16 |
                      std::uint64_t{b[4]} << 24 | std::uint64_t{b[5] & 0x7Fu} << 32;
    double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(f), -39), static_cast<int>(b[0]) - 129);
    return (b[5] & 0x80u) ? -v : v;
}

bool IsFolioMissing(double value) { return std::fabs(value + 999999999.0) <= 1.0; }

TFolioFile ParseFolio(std::string_view bytes, const std::string& fileName) {
    return TFolioReader(bytes, fileName).Parse();
}

TFolioFile ReadFolioFile(const std::string& fileName) {
    std::error_code ec;
    if (std::filesystem::is_directory(fileName, ec)) throw EFileError("Cannot read \"" + fileName + "\": not a file");
    auto size = std::filesystem::file_size(fileName, ec);
    if (!ec && size > FolioMaxFileSize)
        throw EFileError("Cannot read \"" + fileName + "\": the file is too large for a FOLIO file");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open \"" + fileName + "\": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > FolioMaxFileSize)
            throw EFileError("Cannot read \"" + fileName + "\": the file is too large for a FOLIO file");
    }
    if (in.bad()) throw EFileError("Cannot read \"" + fileName + "\": " + std::strerror(errno));
    return ParseFolio(bytes, fileName);
}

std::string FolioCodeText(const TFolioFile& file, int field, double value) {
    for (const auto& c : file.Codes) {
        if (c.Field != field || std::fabs(c.Code - value) > 0.1) continue;
        std::string out;
        for (char ch : c.Text)
            if (ch != '~') out += ch;
        return TrimText(out);
    }
    return {};
}

bool IsFolioCoded(const TFolioFile& file, int field) {
    for (const auto& c : file.Codes)
        if (c.Field == field) return true;
    return false;
}

void TKerno::ReadBin(const std::string& aFileName) {
    // The whole file is checked before anything is added.
    const TFolioFile file = ReadFolioFile(aFileName);
    TKernoTable* records = Records();
    if (records->NFullIDs() != 2) {
        throw EFileError("Cannot read \"" + aFileName +
                         "\": FOLIO records are keyed by name and number, the \"Records\" table has " +
                         std::to_string(records->NFullIDs()) + " key fields");
    }
    try {
        const size_t n = file.Fields.size();
        std::vector<bool> coded(n);
        for (size_t i = 0; i < n; ++i) {
            coded[i] = IsFolioCoded(file, static_cast<int>(i) + 1);
            records->AddAdditionalField(file.Fields[i].Name, file.Fields[i].FullName,
                                        ValueTypeText(coded[i] ? vt_string : vt_float));
        }
        records->AddAdditionalField("FULLNAME", "Name of the lake", ValueTypeText(vt_string));
        std::vector<std::string> datum(4);
        for (const auto& rec : file.Records) {
            datum[0] = rec.Name;
            datum[1] = std::to_string(rec.Number);
            for (size_t i = 0; i < n; ++i) {
                double v = rec.Values[i];
                if (IsFolioMissing(v)) continue;
                datum[2] = file.Fields[i].Name;
                datum[3] = coded[i] ? FolioCodeText(file, static_cast<int>(i) + 1, v) : FormatGeneral(6, v);
                records->AddFullRecord(datum);
            }
        }
        for (const auto& rec : file.Records) {
            datum[0] = rec.Name;
            datum[1] = std::to_string(rec.Number);
            datum[2] = "FULLNAME";
            datum[3] = rec.FullName;
            records->AddFullRecord(datum);
        }
    } catch (const EKernoError& e) {
        // What was added stays, and counts as a change (this rebuilds the lists).
        SetDataChanged(true);
        throw EKernoError("\"" + aFileName + "\": " + e.what());
    }
    // Appended data must not go unsaved; after a plain open the main window
    // marks them unchanged.
    SetDataChanged(true);
}

}  // namespace kerno

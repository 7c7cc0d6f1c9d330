// Binary files of the DOS database program FOLIO (lake surveys): numbered,
// named records with numeric and coded text fields. Import only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kerno {

struct TFolioField {
    std::string Name;      // trimmed
    std::string FullName;  // the two parts joined by ", ", each trimmed
};

struct TFolioCode {
    int Field = 0;     // field number from 1
    int Code = 0;
    std::string Text;  // not trimmed
};

struct TFolioRecord {
    std::string Name;  // trimmed
    int Number = 0;
    std::vector<double> Values;  // one per field
    std::string FullName;        // trimmed
};

struct TFolioFile {
    std::vector<TFolioField> Fields;
    std::vector<TFolioCode> Codes;
    std::vector<TFolioRecord> Records;
};

inline constexpr size_t FolioFieldSize = 22;
inline constexpr size_t FolioCodeSize = 6;
inline constexpr size_t FolioRecordBase = 19;  // plus 6 bytes per field
inline constexpr size_t FolioFullNameSize = 41;
inline constexpr size_t FolioMaxFileSize = size_t{256} << 20;

// Position p (from 1) of a text is XORed with FolioScramble[(p - 1) % size].
extern const std::array<std::uint8_t, 40> FolioScramble;

// Decodes the 6-byte real of the file.
double FolioReal(const unsigned char* bytes);
// A field value that stands for "no value".
bool IsFolioMissing(double value);

// Parses and checks a whole file held in memory; any inconsistency raises
// EFileError naming `fileName`. Nothing is allocated beyond what the bytes hold.
TFolioFile ParseFolio(std::string_view bytes, const std::string& fileName);
// Reads and parses a file (EFileError naming it when it cannot be read).
TFolioFile ReadFolioFile(const std::string& fileName);

// The text a coded field shows for a value: the first code entry of that
// field whose code lies within 0.1 of the value, trimmed, without "~";
// empty when no code matches.
std::string FolioCodeText(const TFolioFile& file, int field, double value);
// True when some code entry belongs to field number `field` (from 1).
bool IsFolioCoded(const TFolioFile& file, int field);

}  // namespace kerno

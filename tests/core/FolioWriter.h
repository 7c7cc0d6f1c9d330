// Writes FOLIO files for the tests, in the layout the reader documents.
#pragma once
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/KerFolio.h"

namespace folio_test {

// The three texts go into slots of 8, 7 and 7 bytes, so they hold at most 7, 6 and 6 characters.
struct Field {
    std::string name, first, second;
};
// In LakeSurvey field 2 is SOIL, so field numbers count from one there; field and code each take
// one byte.
struct Code {
    int field, code;
    std::string text;
};
// Values are one per field, in field order, and number is written as two little-endian bytes.
struct Record {
    std::string name;
    int number;
    std::vector<double> values;
    std::string fullName;
};
struct Spec {
    std::vector<Field> fields;
    std::vector<Code> codes;
    std::vector<Record> records;
};

// Each value takes six bytes. b[0] is k + 128, bytes 1 to 5 hold 39 fraction bits of 2m - 1 (the
// part below the implicit leading bit), little-endian, and the top bit of b[5] is the sign; zero
// is six zero bytes. For 3.5, frexp gives m = 0.875 and k = 2, so b[0] = 130 and f = 0.75 * 2^39.
inline void Real48(std::string& out, double v) {
    unsigned char b[6] = {0, 0, 0, 0, 0, 0};
    if (v != 0) {
        int k;
        double m = std::frexp(std::fabs(v), &k);  // |v| = m * 2^k, m in [0.5, 1)
        auto f = static_cast<std::uint64_t>(std::llround((2 * m - 1) * 549755813888.0));  // 2^39
        // If 2m - 1 rounds up to 2^39, m was all but 1 and the value is 2^k itself, so the
        // fraction becomes 0 and the exponent goes up by one.
        if (f >> 39) {
            f = 0;
            ++k;
        }
        b[0] = static_cast<unsigned char>(k + 128);
        for (int i = 0; i < 5; ++i) b[1 + i] = static_cast<unsigned char>(f >> (8 * i));
        if (v < 0) b[5] |= 0x80;
    }
    out.append(reinterpret_cast<const char*>(b), 6);
}

// The slot counts the length byte, so slot - 1 bytes follow: each character XORed with the
// FolioScramble byte of its position, then zeros up to the end of the slot.
inline void Text(std::string& out, const std::string& text, size_t slot) {
    out += static_cast<char>(text.size());
    for (size_t p = 1; p < slot; ++p) {
        if (p <= text.size())
            out += static_cast<char>(static_cast<unsigned char>(text[p - 1]) ^ kerno::FolioScramble[p - 1]);
        else
            out += '\0';
    }
}

inline std::string Write(const Spec& s) {
    std::string out;
    // The layout is a two-byte little-endian field count, the fields, a one-byte code count, the
    // codes, then every record's name, number and values, and last all records' full names in the
    // same order. No count of records or of values is written.
    out += static_cast<char>(s.fields.size() & 0xFF);
    out += static_cast<char>(s.fields.size() >> 8);
    for (const auto& f : s.fields) {
        Text(out, f.name, 8);
        Text(out, f.first, 7);
        Text(out, f.second, 7);
    }
    out += static_cast<char>(s.codes.size());
    for (const auto& c : s.codes) {
        out += static_cast<char>(c.field);
        out += static_cast<char>(c.code);
        Text(out, c.text, 4);
    }
    for (const auto& r : s.records) {
        Text(out, r.name, 17);
        out += static_cast<char>(r.number & 0xFF);
        out += static_cast<char>(r.number >> 8);
        for (double v : r.values) Real48(out, v);
    }
    for (const auto& r : s.records) Text(out, r.fullName, 41);
    return out;
}

inline void Save(const std::string& file, const std::string& bytes) {
    // Binary mode keeps newline translation from altering the bytes.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A small lake survey: depth (Float), soil (coded), pH (Float).
inline Spec LakeSurvey() {
    return Spec{
        {{"DEPTH", "Depth", "m"}, {"SOIL", "Soil", "type"}, {"PH", "pH", "-"}},
        {{2, 1, "san"}, {2, 2, "cl~"}, {2, 3, " p "}},
        {{"Vinkeveen", 12, {3.5, 1, 7.25}, "Vinkeveense Plassen"},
         {" Loosdrecht ", 7, {-999999999, 2, 6.8}, "  Loosdrechtse Plassen "},
         {"Nannewijd", 3, {0.4, 4, -999999999.4}, "Nannewijd"}},
    };
}

}  // namespace folio_test

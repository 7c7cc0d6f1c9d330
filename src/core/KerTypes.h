// The small vocabulary every layer shares: variable types, transformations,
// the missing-value forms and the exception base.
#pragma once
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kerno {

enum TValType : std::uint8_t {
    vt_nothing,
    vt_string,
    vt_ordinal,
    vt_integer,
    vt_float,
    vt_timeseries,
    vt_Memo,
    vt_Boolean,
    vt_Calculated,
    vt_CalcString,
};

enum TKerTransform : std::uint8_t {
    TrNone,
    TrLogarithmic,
    TrLogPlus,
    TrLogPercentage,
    TrInverse,
    TrInversePlus,
    TrSquareRoot,
    TrAngularPerc,
    TrAngular,
    trLast,
};

// A missing Float is this exact bit pattern (all ones), compared byte by byte.
inline constexpr std::uint64_t MissingFloatBits = 0xFFFFFFFFFFFFFFFFull;
inline double MissingFloat() {
    double d;
    std::memcpy(&d, &MissingFloatBits, sizeof d);
    return d;
}
inline bool IsMissingFloat(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == MissingFloatBits;
}
// The first four bytes of MissingFloat: the missing single of plots and models.
inline constexpr std::uint32_t MissingSingleBits = 0xFFFFFFFFu;
inline float MissingSingle() {
    float f;
    std::memcpy(&f, &MissingSingleBits, sizeof f);
    return f;
}
inline bool IsMissingSingle(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == MissingSingleBits;
}
inline constexpr std::int32_t MissingInteger = INT32_MIN;
inline constexpr std::uint8_t MissingBoolean = 255;

// Base of every failure the engine raises; the message is the text shown to
// the user.
class EKernoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kerno

namespace kerno {

// The expression evaluator's own not-a-number (the FPU's indefinite NaN);
// kept apart from MissingFloat.
inline constexpr std::uint64_t ParserNaNBits = 0xFFF8000000000000ull;
inline double ParserNaN() {
    double d;
    std::memcpy(&d, &ParserNaNBits, sizeof d);
    return d;
}
inline bool IsParserNaN(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits == ParserNaNBits;
}

}  // namespace kerno

/*
 * Implements the value classes' conversions between their stored datum, its text, a double and an
 * encrypted text. A string value is tied to its parent variable's categories: through a category
 * view it reads and writes as "True"/"False" against the current category, and as a number it
 * stands for a position in the category list. Numeric and Boolean values encrypt their bytes in
 * little-endian order and require exactly that many bytes back when decrypting. Every parse or
 * conversion that fails clears the value to its type's missing marker rather than keeping the old
 * value.
 */
#include "core/KerVariable.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/KerStr.h"

namespace kerno {

namespace {
// Whole number of the text, also from a number text within the integer check's
// tolerance (such as 3.0 or 1e3); nullopt outside the 32-bit range.
std::optional<std::int32_t> WholeNumber(const std::string& text) {
    // The lower bound stops one short of the smallest 32-bit integer, which the header names as
    // the Integer missing marker, so a text can never produce missing by accident; e.g. "3.00001"
    // gives 3, "3.01" gives nullopt.
    if (auto v = ParseInteger(text)) return v;
    auto d = ParseNumber(text);
    if (!d || std::fabs(*d - std::nearbyint(*d)) >= 0.0001) return std::nullopt;
    double r = std::nearbyint(*d);
    if (r < -2147483647.0 || r > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(r);
}

// Class texts are mostly a few plain digits ("2"), read for every record of
// every calculated field: those are taken digit by digit, which gives exactly
// what ParseNumber gives for them (a whole number this small is a double
// without rounding); anything else (blanks, signs, points) is left to it.
std::optional<double> PlainWholeNumber(const std::string& text) {
    // Nine digits at most keep v within 32 bits (999999999 < 2^31), so the loop cannot overflow;
    // "42" gives 4*10+2 = 42.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A wrong length means a text encrypted for another type, and throws instead of reading too few or
// too many bytes.
std::vector<std::uint8_t> DecryptExactly(const std::string& text, std::size_t n) {
    auto bytes = DecryptBytes(text);
    if (bytes.size() != n) throw EKernoError("Error decrypting");
    return bytes;
}
}  // namespace

void TMemoValue::SetFloatValue(double x) { FValue = FormatGeneral(15, x); }

std::string TMemoValue::GetAsEncrypted() const { return EncryptText(FValue); }

void TMemoValue::SetAsEncryptedText(const std::string& text) { FValue = DecryptText(text); }

std::string TStringValue::ValueTextFor(const TAbstrVariable& P) const {
    if (P.IsCategoryView()) return SameText(FValue, P.CurrentCategory()) ? "True" : "False";
    return FValue;
}

void TStringValue::SetValueText(const std::string& text) {
    // "True"/"False" are special only through a category view; otherwise they are stored as
    // ordinary texts below.
    if (FParent->IsCategoryView()) {
        const std::string& c = FParent->CurrentCategory();
        if (SameText(text, "True")) {
            FValue = c;
            return;
        }
        // "False" picks the first category that differs from the current one; when the list is
        // missing or holds only the current category, the value stays as it was.
        if (SameText(text, "False")) {
            if (auto* list = FParent->Categories())
                for (int i = 0; i < list->Count(); ++i)
                    if (!SameText(list->Text(i), c)) {
                        FValue = list->Text(i);
                        return;
                    }
            return;
        }
    }
    FValue = text;
    FParent->CheckCategory(text);
}

double TStringValue::FloatFor(const TAbstrVariable& P) const {
    if (P.IsCategoryView()) return SameText(FValue, P.CurrentCategory()) ? 1 : 0;
    // The quick digit path runs first; texts that are not numbers at all fall back on the parent's
    // CategoryOf.
    if (auto v = PlainWholeNumber(FValue)) return *v;
    if (auto v = ParseNumber(FValue)) return *v;
    return P.CategoryOf(FValue);
}

void TStringValue::SetFloatValue(double x) {
    auto* list = FParent->Categories();
    if (IsMissingFloat(x) || !std::isfinite(x) || !list) {
        ClearToMissing();
        return;
    }
    // x is taken as a position in the category list: with three categories, 1.6 rounds to 2 and
    // gives the third text, while 3 or -1 clear the value to missing.
    double r = std::nearbyint(x);
    if (r < 0 || r >= list->Count())
        ClearToMissing();
    else
        FValue = list->Text(static_cast<int>(r));
}

std::string TStringValue::EncryptedFor(const TAbstrVariable& P) const {
    std::size_t padding = 0;
    if (auto* list = P.Categories()) {
        // Signed arithmetic keeps diff negative, not wrapped, when this value is longer than the
        // longest category; then no padding is added.
        auto longest = static_cast<long long>(list->LongestText());
        long long diff = longest - static_cast<long long>(FValue.size());
        // e.g. longest category 10 characters, value "ab": diff is 8, and CipherChoice decides the
        // padding within that difference.
        if (diff > 0) padding = static_cast<std::size_t>(CipherChoice(FValue, static_cast<int>(diff)));
    }
    return EncryptText(FValue, padding);
}

void TStringValue::SetAsEncryptedText(const std::string& text) {
    TMemoValue::SetAsEncryptedText(text);
    // Through a category view the stored text is not registered as a category; an empty text is
    // never registered.
    if (!FValue.empty() && !FParent->IsCategoryView()) FParent->CheckCategory(FValue);
}

// Ten significant digits for display; ExactTextFor gives the full text.
std::string TDoubleValue::ValueText() const { return FormatGeneral(10, FValue); }

std::string TDoubleValue::ExactTextFor(const TAbstrVariable& P) const {
    return P.IsCategoryView() ? ValueTextFor(P) : FormatExact(FValue);
}

void TDoubleValue::SetValueText(const std::string& text) {
    if (auto v = ParseNumber(text))
        FValue = *v;
    else
        ClearToMissing();
}

void TDoubleValue::ClearToMissing() { FValue = MissingFloat(); }

bool TDoubleValue::GetMissing() const { return IsMissingFloat(FValue); }

std::string TDoubleValue::GetAsEncrypted() const {
    std::uint64_t bits;
    std::memcpy(&bits, &FValue, sizeof bits);
    std::uint8_t b[8];
    // The byte order is fixed low byte first, so the encrypted text does not depend on the
    // machine's byte order; SetAsEncryptedText reassembles it the same way.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return EncryptBytes(b, 8);
}

void TDoubleValue::SetAsEncryptedText(const std::string& text) {
    auto b = DecryptExactly(text, 8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(b[static_cast<size_t>(i)]) << (8 * i);
    std::memcpy(&FValue, &bits, sizeof bits);
}

std::string TIntegerValue::ValueText() const {
    char buf[16];
    // Sixteen characters hold any 32-bit integer, the longest being 11 characters with its sign.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, FValue);
    return std::string(buf, p);
}

void TIntegerValue::SetValueText(const std::string& text) {
    if (auto v = WholeNumber(text))
        FValue = *v;
    else
        ClearToMissing();
}

void TIntegerValue::SetFloatValue(double x) {
    double r = std::nearbyint(x);
    // The negated range test also sends NaN to missing, and excludes the smallest 32-bit integer
    // as WholeNumber does.
    if (IsMissingFloat(x) || !(r > -2147483648.0 && r <= 2147483647.0))
        ClearToMissing();
    else
        FValue = static_cast<std::int32_t>(r);
}

std::string TIntegerValue::GetAsEncrypted() const {
    auto u = static_cast<std::uint32_t>(FValue);
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    return EncryptBytes(b, 4);
}

void TIntegerValue::SetAsEncryptedText(const std::string& text) {
    auto b = DecryptExactly(text, 4);
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[static_cast<size_t>(i)]) << (8 * i);
    FValue = static_cast<std::int32_t>(u);
}

void TBooleanValue::SetValueText(const std::string& text) {
    if (SameText(text, "True") || text == "1")
        FValue = 1;
    else if (SameText(text, "False") || text == "0")
        FValue = 0;
    else
        ClearToMissing();
}

void TBooleanValue::SetFloatValue(double x) {
    double r = std::nearbyint(x);
    // 255 is the Boolean missing marker and so maps to missing rather than true; any other nonzero
    // rounded value is true, e.g. 2.7 gives 1 and 0.4 gives 0.
    if (IsMissingFloat(x) || !std::isfinite(x) || r == MissingBoolean)
        ClearToMissing();
    else
        FValue = r == 0 ? 0 : 1;
}

std::string TBooleanValue::GetAsEncrypted() const { return EncryptBytes(&FValue, 1); }

// The decrypted byte is stored as it comes, without checking that it is 0, 1 or 255.
void TBooleanValue::SetAsEncryptedText(const std::string& text) { FValue = DecryptExactly(text, 1)[0]; }

}  // namespace kerno

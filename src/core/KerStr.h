// Number texts: the one place where numbers become text and text numbers.
// Always "." as decimal separator, whatever the locale. Also the identifier
// form of names and the protected (enciphered) text form of values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerno {

// The general number format with `precision` significant digits: as "%.*g"
// (trailing zeros dropped), except that fixed notation holds from a magnitude
// of 0.00001 on (0.000012345678901 -> "0.0000123456789" with 10 digits);
// scientific notation below that and from `precision` digits before the
// point. Empty for MissingFloat.
std::string FormatGeneral(int precision, double value);
// The general format with the fewest significant digits (10 to 17) whose text
// reads back as the very same double: the 10-digit text wherever it is exact,
// so files of typed-in numbers are written as before, and every digit that a
// computed or imported number needs besides. Empty for MissingFloat.
std::string FormatExact(double value);
// "%*.0f" when decimals is 255, else "%*.*f".
std::string FormatFixed(int width, int decimals, double value);
// Parses a whole (trimmed) text as a double, "." as decimal separator;
// nullopt when the text is not entirely a number.
std::optional<double> ParseDouble(std::string_view text);
// ParseDouble restricted to finite numbers: "nan" and "inf" are no numbers here.
std::optional<double> ParseNumber(std::string_view text);
// Parses a whole (trimmed) text as a 32-bit integer with an optional "+";
// nullopt for anything else, "3.0" included.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Text comparison without regard to (ASCII) case; <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view text);
// Hash and equality of texts without regard to case, for hashed look-ups
// that find what SameText finds (also by std::string_view, without a copy).
struct TTextHashNoCase {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
struct TTextEqualNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};
std::string UpperCase(std::string_view text);

// True for an empty text, "nan" (any case) and a text that reads as a number;
// a text ending in "-", "E" or "e" counts as a number being typed. With
// integerOnly the (signed) fractional part must be below 0.0001.
bool IsNumberText(std::string_view text, bool integerOnly);
// Asks again ("Error" input box) until the text is a number; with noNan an
// empty text and "nan" do not count. A cancelled or unchanged answer raises
// an EKernoError naming the text.
std::string AskValidNumber(std::string text, bool noNan);
// AskValidNumber, then asks again until the number lies within [min, max];
// empty input comes back unchanged, and so do empty and "nan" when !noNan.
std::string AskNumberInRange(std::string text, bool noNan, double max, double min);

// Key filter flags for FilterNumberKey.
enum : int {
    fkNan = 1,       // the letters of "nan"
    fkDigits = 2,    // 0..9
    fkReal = 4,      // "-", ".", "E", "e"
    fkBoolean = 8,   // 0, 1 and the letters of True and False (any case)
};
// Edit-field key filter: a refused key beeps, tells the user what is allowed
// and is cleared to 0. Backspace always passes.
void FilterNumberKey(char& Key, int flags);

// The name as an identifier of the expression language: a leading digit
// becomes "_", accented Latin letters lose their accent, everything else that
// is not a letter, digit or "_" becomes "_".
std::string ValidName(std::string_view name);
// Bytes taken by a letter beyond ASCII at s[i] (a letter of any script, as
// names in expressions may hold them: Größe, Длина); 0 for anything else.
std::size_t NameLetterAt(std::string_view s, std::size_t i);
// ValidName that keeps those letters: Größe (cm) as Größe__cm_.
std::string ExpressionName(std::string_view name);

// Protected text form: "#", a marker character, two hex digits per byte.
bool IsEncrypted(std::string_view text);
std::string EncryptBytes(const std::uint8_t* bytes, std::size_t count);
// Raises "Error decrypting" for a text that is not a protected form.
std::vector<std::uint8_t> DecryptBytes(std::string_view text);
// Text datum: its bytes enciphered with `padding` blanks appended.
std::string EncryptText(std::string_view text, std::size_t padding = 0);
// The deciphered text, trimmed; bytes from the older 8-bit programs are read
// as Windows-1252.
std::string DecryptText(std::string_view text);
// The cipher's marker and padding, 0..n-1, chosen from the datum itself so
// that saving the same data twice gives the same file.
int CipherChoice(std::string_view datum, int n);

}  // namespace kerno

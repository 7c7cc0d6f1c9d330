// Number texts: the one place where numbers become text and text numbers.
// Always "." as decimal separator, whatever the locale.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kerno {

// "%.*g" with `precision` significant digits; empty for MissingFloat.
std::string FormatGeneral(int precision, double value);
// "%*.0f" when decimals is 255, else "%*.*f".
std::string FormatFixed(int width, int decimals, double value);
// Parses a whole (trimmed) text as a double, "." as decimal separator;
// nullopt when the text is not entirely a number.
std::optional<double> ParseDouble(std::string_view text);

}  // namespace kerno

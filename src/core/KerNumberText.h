// How a typed number text uses its commas. A comma is the decimal mark of
// many keyboards, but "1,000" may as well be one thousand: such a text is
// never read one way without saying so; the caller asks, shows or refuses.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kerno {

enum class TCommaUse {
    None,        // no comma: an ordinary number text (or none at all)
    Decimal,     // one comma that can only be a decimal mark ("0,5", "1,25", "1234,5")
    Ambiguous,   // one comma followed by exactly three digits ("1,000", "12,500")
    Grouping,    // commas that can only separate thousands ("1,000,000", "1,234.5")
    Unreadable,  // commas that make no number either way
};

struct TTypedNumber {
    TCommaUse Use = TCommaUse::None;
    // The number read without asking: for None, Decimal and Grouping; nullopt
    // when the text is no finite number.
    std::optional<double> Value;
    // For Ambiguous: the comma as a decimal mark, and as a thousands separator.
    std::optional<double> AsDecimal, AsThousands;
};

// Classifies a (trimmed) typed number text by its commas.
TTypedNumber ClassifyTypedNumber(std::string_view text);

// The text as the program writes it, with "." as the only decimal mark and no
// thousands separators: the comma read as `Use` says (for Ambiguous, as a
// thousands separator when `thousands`). Unchanged for None and Unreadable.
std::string PlainNumberText(std::string_view text, bool thousands);

// For a text with commas, how to write the number for a reader that takes "."
// only, e.g. "\"1,000\" is not a number: write 1000 for one thousand, or 1.0
// (\".\" is the decimal mark)"; empty for a text without commas.
std::string CommaAdvice(std::string_view text);

}  // namespace kerno

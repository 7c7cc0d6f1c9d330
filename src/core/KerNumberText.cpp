/*
 * Reads numbers typed with commas. ClassifyTypedNumber trims the text and decides whether its
 * commas group thousands, mark decimals, could be either, or cannot be read, judging by the digits
 * before any "." or exponent. PlainNumberText rewrites the text by that verdict, with "." as the
 * decimal mark and no separators. CommaAdvice builds the message for such input from the same
 * verdict and the same rewriting, so the advice always matches how the comma is read.
 */
#include "core/KerNumberText.h"

#include <algorithm>
#include <cctype>

#include "core/KerStr.h"

namespace kerno {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The digits (and sign) before the decimal part or exponent: the part where
// thousands may be grouped.
struct TParts {
    std::string_view Sign, Whole, Rest;  // Rest: from a "." or an exponent on
};

// "-12,345.6" gives Sign "-", Whole "12,345" and Rest ".6"; commas stay in Whole so that
// GroupedInThrees can judge them.
TParts Split(std::string_view t) {
    TParts p;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        p.Sign = t.substr(0, 1);
        t.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < t.size() && (IsDigit(t[end]) || t[end] == ',')) ++end;
    p.Whole = t.substr(0, end);
    p.Rest = t.substr(end);
    return p;
}

// Whether `whole` is digits grouped by commas in threes: 1 to 3 digits, not
// starting with 0, then ",ddd" once or more.
bool GroupedInThrees(std::string_view whole) {
    const std::size_t first = whole.find(',');
    // A first group of no digits or more than 3 digits, or a leading 0 as in "0,123", rules out
    // grouping.
    if (first == std::string_view::npos || first == 0 || first > 3 || whole[0] == '0') return false;
    for (std::size_t i = 0; i < first; ++i)
        if (!IsDigit(whole[i])) return false;
    std::size_t pos = first;
    while (pos < whole.size()) {
        // Each further group must be a comma and exactly three digits: "12,345" passes (pos 2,
        // then 6 equals the size), while "1,23" fails because 2 + 4 exceeds 4.
        if (whole[pos] != ',' || pos + 4 > whole.size()) return false;
        for (std::size_t i = pos + 1; i < pos + 4; ++i)
            if (!IsDigit(whole[i])) return false;
        pos += 4;
    }
    return true;
}

std::string Without(std::string_view text, char c, const char* replacement) {
    std::string out;
    for (char x : text)
        if (x == c)
            out += replacement;
        else
            out += x;
    return out;
}

}  // namespace

TTypedNumber ClassifyTypedNumber(std::string_view text) {
    const std::string_view t = Trimmed(text);
    TTypedNumber r;
    const std::size_t commas = static_cast<std::size_t>(std::count(t.begin(), t.end(), ','));
    // Without a comma the text is only parsed, and Use keeps the value the struct starts with.
    if (commas == 0) {
        r.Value = ParseNumber(t);
        return r;
    }
    const TParts p = Split(t);
    const bool restHasComma = p.Rest.find(',') != std::string_view::npos;
    const bool restHasPoint = !p.Rest.empty() && p.Rest[0] == '.';
    // With one comma and neither a "." nor a second comma after the digits, "1,234" could be 1.234
    // or 1234, so both readings are kept; "3,5" can only be a decimal.
    if (!restHasComma && !restHasPoint && commas == 1) {
        const auto decimal = ParseNumber(Without(t, ',', "."));
        if (GroupedInThrees(p.Whole)) {
            r.Use = TCommaUse::Ambiguous;
            r.AsDecimal = decimal;
            r.AsThousands = ParseNumber(Without(t, ',', ""));
            // If either reading fails to parse, control falls through to Unreadable.
            if (r.AsDecimal && r.AsThousands) return r;
        } else if (decimal) {
            r.Use = TCommaUse::Decimal;
            r.Value = decimal;
            return r;
        }
    } else if (!restHasComma && GroupedInThrees(p.Whole)) {
        if (auto v = ParseNumber(Without(t, ',', ""))) {
            r.Use = TCommaUse::Grouping;
            r.Value = v;
            return r;
        }
    }
    // The reset clears any reading a failed Ambiguous attempt left behind.
    r = {};
    r.Use = TCommaUse::Unreadable;
    return r;
}

std::string PlainNumberText(std::string_view text, bool thousands) {
    const std::string_view t = Trimmed(text);
    switch (ClassifyTypedNumber(t).Use) {
        case TCommaUse::Decimal:
            return Without(t, ',', ".");
        case TCommaUse::Ambiguous:
            return Without(t, ',', thousands ? "" : ".");
        case TCommaUse::Grouping:
            return Without(t, ',', "");
        case TCommaUse::None:
        case TCommaUse::Unreadable:
            break;
    }
    // None and Unreadable return the text as given, untrimmed.
    return std::string(text);
}

std::string CommaAdvice(std::string_view text) {
    const std::string_view t = Trimmed(text);
    const std::string quoted = "\"" + std::string(t) + "\" is not a number";
    switch (ClassifyTypedNumber(t).Use) {
        case TCommaUse::None:
            return {};
        case TCommaUse::Decimal:
        case TCommaUse::Grouping:
            return quoted + ": write " + PlainNumberText(t, true) + " (\".\" is the decimal mark, and no thousands separators)";
        case TCommaUse::Ambiguous:
            // For "1,234" this offers "1234" and "1.234".
            return quoted + ": write " + PlainNumberText(t, true) + " if the comma separates thousands, or " +
                   PlainNumberText(t, false) + " if it is a decimal mark (\".\" is the decimal mark)";
        case TCommaUse::Unreadable:
            break;
    }
    return quoted + " (\".\" is the decimal mark, and no thousands separators)";
}

}  // namespace kerno

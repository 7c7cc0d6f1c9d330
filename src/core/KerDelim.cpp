#include "core/KerDelim.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/FileContent.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Spreadsheets save "Unicode text" as UTF-16 with a byte-order mark.
std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) -> char32_t {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>(b0 << 8 | b1) : static_cast<char32_t>(b1 << 8 | b0);
    };
    size_t i = 0;
    const size_t n = bytes.size() & ~size_t{1};
    while (i < n) {
        char32_t c = unit(i);
        i += 2;
        if (c >= 0xD800 && c <= 0xDBFF && i < n) {
            char32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
    return out;
}

struct TQuoteScan {
    bool closed = false;
    size_t line = 0;     // line of the closing quote
    size_t after = 0;    // position after the closing quote
    std::string text;
};

}  // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> ReadDelimFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open \"" + fileName + "\": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EFileError("Cannot read \"" + fileName + "\": " + std::strerror(errno));
    std::string_view view(bytes);
    if (view.size() >= 2 && view.substr(0, 2) == "\xFF\xFE")
        return SplitTextLines(DecodeUtf16(view.substr(2), false));
    if (view.size() >= 2 && view.substr(0, 2) == "\xFE\xFF")
        return SplitTextLines(DecodeUtf16(view.substr(2), true));
    return SplitTextLines(DecodeText(view));
}

std::vector<TDelimRow> SplitDelimited(const std::vector<std::string>& lines, char delimiter) {
    std::vector<TDelimRow> rows;
    rows.reserve(lines.size());
    // A scan for a closing quote that ran to the end from this line on found
    // only doubled quotes there; a later scan reaching those lines fails too,
    // which keeps stray quotes from making the split quadratic.
    size_t openToEndFrom = lines.size();

    auto scanQuoted = [&](size_t line, size_t pos) {
        TQuoteScan s;
        size_t l = line, p = pos;
        while (true) {
            const std::string& t = lines[l];
            while (p < t.size()) {
                char c = t[p];
                if (c != '"') {
                    s.text += c;
                    ++p;
                    continue;
                }
                if (p + 1 < t.size() && t[p + 1] == '"') {
                    s.text += '"';
                    p += 2;
                    continue;
                }
                // A lone quote ends the scan; it closes the cell only at a cell's end.
                s.closed = p + 1 == t.size() || t[p + 1] == delimiter;
                s.line = l;
                s.after = p + 1;
                return s;
            }
            if (l + 1 >= lines.size() || l + 1 > openToEndFrom) {
                if (line < openToEndFrom) openToEndFrom = line;
                return s;
            }
            s.text += '\n';
            ++l;
            p = 0;
        }
    };

    size_t l = 0;
    while (l < lines.size()) {
        TDelimRow row;
        row.Line = static_cast<int>(l) + 1;
        size_t p = 0;
        while (true) {
            const std::string& t = lines[l];
            if (p < t.size() && t[p] == '"') {
                TQuoteScan s = scanQuoted(l, p + 1);
                if (s.closed) {
                    row.Cells.push_back(std::move(s.text));
                    l = s.line;
                    p = s.after;
                    if (p >= lines[l].size()) break;
                    ++p;  // the delimiter
                    continue;
                }
            }
            size_t end = t.find(delimiter, p);
            if (end == std::string::npos) {
                row.Cells.push_back(t.substr(p));
                break;
            }
            row.Cells.push_back(t.substr(p, end - p));
            p = end + 1;
        }
        rows.push_back(std::move(row));
        ++l;
    }
    return rows;
}

bool IsEmptyRow(const TDelimRow& row) {
    for (const auto& c : row.Cells)
        if (!TrimText(c).empty()) return false;
    return true;
}

std::string DelimCell(std::string_view text, char delimiter) {
    bool quote = !text.empty() && text.front() == '"';
    for (char c : text)
        if (c == delimiter || c == '\n' || c == '\r') quote = true;
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> ShortNames(const std::vector<std::string>& validNames) {
    const size_t n = validNames.size();
    std::vector<std::string> stripped(n), result(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string& v = validNames[i];
        size_t b = v.find_first_not_of('_');
        stripped[i] = b == std::string::npos ? std::string() : v.substr(b);
    }
    auto cut = [&](size_t i) { return stripped[i].substr(0, 8); };
    for (size_t i = 0; i < n; ++i) {
        if (stripped[i].empty()) {
            // Nothing of the name is usable: name the column by its position.
            result[i] = "Var" + std::to_string(i + 1);
            continue;
        }
        if (stripped[i].size() <= 8) {
            result[i] = stripped[i];
            continue;
        }
        std::string mine = cut(i);
        int same = 0;
        for (size_t j = i >= 9 ? i - 9 : 0; j < i; ++j)
            if (cut(j) == mine) ++same;
        if (same == 0) {
            result[i] = mine;
            continue;
        }
        std::string number = std::to_string(same + 1);
        result[i] = mine.substr(0, 8 - number.size()) + number;
    }
    return result;
}

TValType ProposeColumnType(const std::vector<TDelimRow>& rows, size_t firstRow, size_t column,
                           const std::string& missingValue) {
    for (size_t r = firstRow; r < rows.size(); ++r) {
        const auto& cells = rows[r].Cells;
        if (column >= cells.size()) continue;
        const std::string& cell = cells[column];
        if (cell == missingValue) continue;
        std::string t = TrimText(cell);
        if (t.empty()) continue;
        bool nan = t.size() == 3 && (t[0] | 0x20) == 'n' && (t[1] | 0x20) == 'a' && (t[2] | 0x20) == 'n';
        return nan || ParseDouble(t) ? vt_float : vt_string;
    }
    return vt_float;
}

namespace {

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::unique_ptr<TDelimDialogs>& InstalledDialogs() {
    static std::unique_ptr<TDelimDialogs> dialogs = std::make_unique<TDelimDialogs>();
    return dialogs;
}

}  // namespace

TUnknownVarChoice TDelimDialogs::AskUnknownVariable(const std::string& name) {
    static const char* const kChoices[] = {"Add variable", "Rename variable", "Skip this variable",
                                           "Add all new variables", "Skip all new variables"};
    auto answer = Platform().InputBox("Warning Unknown Variable", "Unknown variable: " + name, kChoices[0]);
    if (!answer) return TUnknownVarChoice::Cancel;
    std::string a = TrimText(*answer);
    for (int i = 0; i < 5; ++i)
        if (SameText(a, kChoices[i])) return static_cast<TUnknownVarChoice>(i);
    return TUnknownVarChoice::Cancel;
}

std::optional<TNewVariableAnswer> TDelimDialogs::NewVariable(const std::string& name, TValType proposed,
                                                             const std::vector<std::string>& tables) {
    auto answer = Platform().InputBox("Enter new variable", "Variable", name);
    if (!answer || TrimText(*answer).empty()) return std::nullopt;
    TNewVariableAnswer a;
    a.Name = TrimText(*answer);
    a.Type = proposed;
    // The "Records" table, which comes last, holds what belongs to a case.
    a.Table = static_cast<int>(tables.size()) - 1;
    return a;
}

std::optional<std::string> TDelimDialogs::RenameVariable(const std::string& name, const std::vector<std::string>&) {
    auto answer = Platform().InputBox("Rename variable", "Variable: " + name + "\nRename to", "");
    if (!answer || TrimText(*answer).empty()) return std::nullopt;
    return TrimText(*answer);
}

TDelimDialogs& DelimDialogs() { return *InstalledDialogs(); }

std::unique_ptr<TDelimDialogs> InstallDelimDialogs(std::unique_ptr<TDelimDialogs> dialogs) {
    if (!dialogs) dialogs = std::make_unique<TDelimDialogs>();
    std::swap(dialogs, InstalledDialogs());
    return dialogs;
}

}  // namespace kerno

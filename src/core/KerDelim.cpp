/*
 * Reads delimited text (comma, semicolon, tab or blank separated) into the database's tables, and
 * writes the cases of "Records" back out as such text. A file's bytes are first decoded to UTF-8
 * and cut into lines. ImportDelimited then finds the separator, header row, decimal mark and
 * missing-value texts, and splits the rows, with quoted cells that may span lines. CheckHeader
 * settles unknown column names through the installed TDelimDialogs, and the rows then go to every
 * table's ReadDelimList, which stores cells by key and may re-key existing records. Whatever was
 * refused, left out or guessed comes back in a TImportResult.
 */
#include "core/KerDelim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <unordered_map>

#include "core/FileContent.h"
#include "core/KerBase.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

// Appends one code point as UTF-8 in one to four bytes: U+00E9 becomes C3 A9, and U+20AC becomes
// E2 82 AC. The value is not checked; the callers here pass at most U+10FFFF and no lone
// surrogate.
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
    // Every two-byte unit gives at least one output byte, so half the input size is reserved to
    // start with.
    std::string out;
    out.reserve(bytes.size() / 2);
    // Joins the two bytes at i into one 16-bit unit in the chosen order: bytes 41 00 give 0x0041
    // little-endian and 0x4100 big-endian.
    auto unit = [&](size_t i) -> char32_t {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? static_cast<char32_t>(b0 << 8 | b1) : static_cast<char32_t>(b1 << 8 | b0);
    };
    size_t i = 0;
    // Only whole units are read in the loop; an odd last byte is handled after it.
    const size_t n = bytes.size() & ~size_t{1};
    while (i < n) {
        char32_t c = unit(i);
        i += 2;
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A high surrogate followed by anything else becomes
        // U+FFFD, and the unit after it is read on its own in the next round, since i was not
        // advanced.
        if (c >= 0xD800 && c <= 0xDBFF && i < n) {
            char32_t low = unit(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A low surrogate without a high one, or a high surrogate as the very last unit, is
            // replaced in the same way.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    // A trailing odd byte stands for one broken character.
    if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
    return out;
}

// Result of scanning a quoted cell: its text with doubled quotes made single and line breaks
// between lines as \n, where the scan stopped, and whether the quote it stopped at ends a cell.
// When closed is false, the caller reads the cell as plain text from the opening quote on.
struct TQuoteScan {
    bool closed = false;
    size_t line = 0;     // line of the closing quote
    size_t after = 0;    // position after the closing quote
    std::string text;
};

}  // namespace

// Splits at CR, LF or CRLF, each counting as one line end. Empty lines in the middle stay, and a
// final line end adds no empty line: "a\r\n\nb\r" gives a, an empty line, and b.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // A CR directly followed by LF is one line end, not two.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Turns the file's bytes into UTF-8 text and sets found to a description of the encoding used, for
// the user to check. An empty encoding is detected by a UTF-16 byte-order mark, then by the
// pattern of zero bytes, then by UTF-8 validity. A named encoding is obeyed, and an unknown name
// raises EKernoError.
std::string DecodeDelimBytes(std::string_view view, const std::string& encoding, std::string& found) {
    const std::string e = LowerCase(encoding);
    // Decodes as UTF-16 in the given byte order; the two mark bytes are skipped only when mark is
    // set.
    auto utf16 = [&](bool bigEndian, bool mark) {
        found = bigEndian ? "UTF-16BE" : "UTF-16LE";
        return DecodeUtf16(mark ? view.substr(2) : view, bigEndian);
    };
    const bool markLE = view.size() >= 2 && view.substr(0, 2) == "\xFF\xFE";
    const bool markBE = view.size() >= 2 && view.substr(0, 2) == "\xFE\xFF";
    const bool markUtf8 = view.size() >= 3 && view.substr(0, 3) == "\xEF\xBB\xBF";
    if (e.empty()) {
        if (markLE || markBE) return utf16(markBE, true);
        // UTF-16 without a mark: text of ASCII letters has every other byte zero.
        if (view.size() >= 4 && view.size() % 2 == 0) {
            // At most the first 4096 bytes are counted. Little-endian needs at least a quarter of
            // them to be zero at odd positions and none at even ones: "a\0b\0" gives n = 4 and
            // zeroOdd = 2, and 2 * 2 >= 4 / 2, so it is read as UTF-16LE.
            size_t zeroEven = 0, zeroOdd = 0;
            const size_t n = std::min<size_t>(view.size(), 4096);
            for (size_t i = 0; i < n; ++i)
                if (view[i] == 0) ++(i % 2 == 0 ? zeroEven : zeroOdd);
            if (zeroOdd * 2 >= n / 2 && zeroEven == 0) return utf16(false, false);
            if (zeroEven * 2 >= n / 2 && zeroOdd == 0) return utf16(true, false);
        }
        // Validity only decides what found says; DecodeText does the decoding in both cases.
        if (IsValidUtf8(markUtf8 ? view.substr(3) : view)) {
            found = markUtf8 ? "UTF-8 with byte-order mark" : "UTF-8";
        } else {
            found = "Latin-1 (Windows-1252)";
        }
        return DecodeText(view);
    }
    // Plain "utf-16" is read big-endian only when the file starts with a big-endian mark, and
    // little-endian otherwise, with or without a mark.
    if (e == "utf-16" || e == "utf16") return utf16(markBE, markLE || markBE);
    if (e == "utf-16le" || e == "utf16le") return utf16(false, markLE);
    if (e == "utf-16be" || e == "utf16be") return utf16(true, markBE);
    // A named UTF-8 file is checked, not repaired: invalid bytes stop the import. The mark is left
    // out of the returned text.
    if (e == "utf-8" || e == "utf8") {
        const std::string_view body = markUtf8 ? view.substr(3) : view;
        if (!IsValidUtf8(body)) throw EKernoError("the file is not valid UTF-8");
        found = markUtf8 ? "UTF-8 with byte-order mark" : "UTF-8";
        return std::string(body);
    }
    if (e == "latin-1" || e == "latin1" || e == "iso-8859-1" || e == "windows-1252" || e == "cp1252") {
        found = "Latin-1 (Windows-1252)";
        // DecodeText reads anything that is not UTF-8 as Windows-1252; a
        // Latin-1 file that happens to be valid UTF-8 is read byte by byte.
        std::string out;
        if (!IsValidUtf8(view)) return DecodeText(view);
        // Each byte becomes the code point with its own number, so C3 A9 gives two characters,
        // U+00C3 and U+00A9, not one.
        for (char c : view) AppendUtf8(out, static_cast<unsigned char>(c));
        return out;
    }
    throw EKernoError("unknown encoding \"" + encoding + "\" (utf-8, utf-16, utf-16le, utf-16be or latin-1)");
}

// Reads with the encoding detected and drops the description of what was found.
std::vector<std::string> ReadDelimFile(const std::string& fileName) {
    std::string found;
    return ReadDelimFile(fileName, {}, found);
}

// Reads the whole file as bytes, decodes it and cuts it into lines. A directory, a failure to open
// or read, and a decoding error all come out as EFileError naming the file.
std::vector<std::string> ReadDelimFile(const std::string& fileName, const std::string& encoding, std::string& found) {
    std::error_code ec;
    if (std::filesystem::is_directory(fileName, ec)) throw EFileError("Cannot read \"" + fileName + "\": not a file");
    // Binary mode keeps the CR bytes and any UTF-16 zero bytes, so that the decoder and
    // SplitTextLines see them.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EFileError("Cannot open \"" + fileName + "\": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw EFileError("Cannot read \"" + fileName + "\": " + std::strerror(errno));
    std::string text;
    try {
        text = DecodeDelimBytes(bytes, encoding, found);
    } catch (const EFileError&) {
        // An EFileError passes as it is; other errors from decoding are raised again with the file
        // name in front.
        throw;
    } catch (const EKernoError& e) {
        throw EFileError("\"" + fileName + "\": " + e.what());
    }
    // Frees the raw bytes before the lines are made, so that they are not held alongside the
    // decoded text and its lines.
    bytes = std::string();
    CheckIsText(text, fileName);
    return SplitTextLines(text);
}

std::vector<TDelimRow> SplitDelimited(const std::vector<std::string>& lines, char delimiter) {
    std::vector<TDelimRow> rows;
    rows.reserve(lines.size());
    // A scan for a closing quote that ran to the end from this line on found
    // only doubled quotes there; a later scan reaching those lines fails too,
    // which keeps stray quotes from making the split quadratic.
    size_t openToEndFrom = lines.size();

    // Scans from pos on the given line to the next lone quote. When it runs off the last line, or
    // past a line from which an earlier scan already ran off, it returns an unclosed scan and
    // remembers the earliest starting line of such scans.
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
            // l + 1 > openToEndFrom means this scan has just read through a line from which an
            // earlier scan found no closing quote, so it stops instead of reading to the end
            // again.
            if (l + 1 >= lines.size() || l + 1 > openToEndFrom) {
                if (line < openToEndFrom) openToEndFrom = line;
                return s;
            }
            // A line break inside quotes is kept in the cell as a single \n, whatever line ends
            // the file used.
            s.text += '\n';
            ++l;
            p = 0;
        }
    };

    size_t l = 0;
    while (l < lines.size()) {
        TDelimRow row;
        // Rows are numbered from 1 for messages; ImportDelimited later shifts these numbers past
        // the leading blank lines it removed.
        row.Line = static_cast<int>(l) + 1;
        size_t p = 0;
        while (true) {
            const std::string& t = lines[l];
            // Only a quote at the very start of a cell opens a quoted cell.
            if (p < t.size() && t[p] == '"') {
                TQuoteScan s = scanQuoted(l, p + 1);
                if (s.closed) {
                    row.Cells.push_back(std::move(s.text));
                    l = s.line;
                    p = s.after;
                    // The closing quote ended its line, so the row ends there, perhaps on a later
                    // line than it began.
                    if (p >= lines[l].size()) break;
                    ++p;  // the delimiter
                    continue;
                }
            }
            // An unquoted cell, or a quoted one that never closed, runs to the next delimiter. A
            // line that ends in a delimiter gives a last, empty cell: "a," gives a and "".
            size_t end = t.find(delimiter, p);
            if (end == std::string::npos) {
                row.Cells.push_back(t.substr(p));
                break;
            }
            row.Cells.push_back(t.substr(p, end - p));
            p = end + 1;
        }
        rows.push_back(std::move(row));
        // After a multi-line quoted cell, l is already its closing line, so the next row begins on
        // the line after it.
        ++l;
    }
    return rows;
}

// A row with no cells, or only blank ones, counts as empty.
bool IsEmptyRow(const TDelimRow& row) {
    for (const auto& c : row.Cells)
        if (!TrimText(c).empty()) return false;
    return true;
}

// Quotes a cell for writing when it starts with a quote or holds the delimiter, a CR or an LF, and
// doubles the quotes inside it: a,b with ',' becomes "a,b". A quote only in the middle leaves the
// cell unquoted, since the reader opens a quoted cell only at a leading quote.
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

// The first 60 characters of text in single quotes, ending in ... when cut. Bytes of the form
// 10xxxxxx continue a UTF-8 character, so the cut never splits one.
std::string QuotedStart(std::string_view text) {
    constexpr size_t Shown = 60;
    size_t chars = 0, at = 0;
    while (at < text.size() && chars < Shown) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    return "'" + std::string(text.substr(0, at)) + (at < text.size() ? "...'" : "'");
}

std::string RefusedCellsText(const std::vector<TRefusedCell>& refused, const std::string& source) {
    constexpr size_t Shown = 5;
    std::string text = (source.empty() ? std::string() : "\"" + source + "\": ") + std::to_string(refused.size()) +
                       (refused.size() == 1 ? " value could not be stored: " : " values could not be stored: ");
    for (size_t i = 0; i < refused.size() && i < Shown; ++i) {
        const TRefusedCell& r = refused[i];
        if (i > 0) text += "; ";
        text += "line " + std::to_string(r.Line);
        if (r.Column > 0) text += ", column " + std::to_string(r.Column);
        text += " (" + r.Variable + "): " + QuotedStart(r.Text) + " is no " + r.Type + " value";
    }
    if (refused.size() > Shown) text += "; ...";
    return text;
}

// Whether a cell's text fits the variable's type before it is stored. Blank cells, "nan" in any
// case and encrypted texts pass for every type. A float needs a number. An integer needs an
// integer text, or a number that is whole and within ±2147483647, so "3.0" passes and "3.5" fails.
// A Boolean is checked by the variable itself, and any other type takes any text.
bool VariableCanHold(const TAbstrVariable& variable, std::string_view text) {
    const std::string_view t = TrimmedView(text);
    if (t.empty() || SameText(t, "nan") || IsEncrypted(text)) return true;
    switch (variable.ValueType()) {
        case vt_float:
            return ParseNumber(t).has_value();
        case vt_integer: {
            if (ParseInteger(t)) return true;
            auto x = ParseNumber(t);
            return x && *x == std::nearbyint(*x) && *x >= -2147483647.0 && *x <= 2147483647.0;
        }
        case vt_Boolean:
            return variable.CheckValue(std::string(t));
        default:
            return true;
    }
}

// Whether a cell counts as no value, so that EmptyKeeps leaves the stored value alone: a blank
// cell always, and "nan" in any case only for float, integer and Boolean variables. For a text
// variable "nan" is an ordinary word.
bool IsMissingCell(const TAbstrVariable& variable, std::string_view text) {
    const std::string_view t = TrimmedView(text);
    if (t.empty()) return true;
    const TValType type = variable.ValueType();
    return (type == vt_float || type == vt_integer || type == vt_Boolean) && SameText(t, "nan");
}

namespace {

// The cells of the first lines when cut at `separator`, quotes respected.
std::vector<TDelimRow> SampleRows(const std::vector<std::string>& lines, char separator) {
    // Only the first 50 non-blank lines are cut, which keeps trying several separators cheap on a
    // large file.
    constexpr size_t Sample = 50;
    std::vector<std::string> first;
    for (const auto& l : lines) {
        if (first.size() >= Sample) break;
        if (!TrimText(l).empty()) first.push_back(l);
    }
    return SplitRows(first, separator);
}

// Collapses the blanks between cells of a blank-separated line (outside
// quotes) into single blanks, and drops those at its ends.
std::string CollapseBlanks(const std::string& line) {
    // A quote switches the quoted state, so blanks between quotes stay as they are: '  a   "b  c"
    // d ' becomes 'a "b  c" d'. Tabs count as blanks here too.
    std::string out;
    bool quoted = false, blank = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        const bool isBlank = !quoted && (c == ' ' || c == '\t');
        if (isBlank) {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// A number written with one decimal comma and no point: "1,5" and "-1,5" qualify, while ",5", "5,"
// and "1,234.5" do not.
bool IsCommaNumber(std::string_view t) {
    t = TrimmedView(t);
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
    const size_t comma = t.find(',');
    if (comma == std::string_view::npos || comma == 0 || comma + 1 >= t.size()) return false;
    std::string dotted(t);
    dotted[comma] = '.';
    return t.find('.') == std::string_view::npos && ParseNumber(dotted).has_value();
}

// A number with a decimal point: "1.5" qualifies and "12" does not.
bool IsPointNumber(std::string_view t) {
    t = TrimmedView(t);
    return t.find('.') != std::string_view::npos && ParseNumber(t).has_value();
}

}  // namespace

// Blank-separated lines are collapsed first, so that a run of blanks parts two cells only once and
// leading blanks make no empty first cell.
std::vector<TDelimRow> SplitRows(const std::vector<std::string>& lines, char separator) {
    if (separator != ' ') return SplitDelimited(lines, separator);
    std::vector<std::string> collapsed;
    collapsed.reserve(lines.size());
    for (const auto& l : lines) collapsed.push_back(CollapseBlanks(l));
    return SplitDelimited(collapsed, ' ');
}

// Tries the hint first, then comma, semicolon, tab and blank. A separator that cuts every sampled
// row into the same count of at least two cells wins at once. Otherwise the one with the most rows
// matching the first row's count wins, with ties going to more columns. The hint stays when none
// gives two columns. Example with hint tab and lines a;b;c and 1;2;3: tab and comma give one
// column and are passed over, and semicolon gives three in both rows, so it is returned.
char FindSeparator(const std::vector<std::string>& lines, char hint) {
    std::vector<char> candidates{hint};
    for (char c : {',', ';', '\t', ' '})
        if (c != hint) candidates.push_back(c);
    char best = hint;
    size_t bestAgree = 0, bestColumns = 1;
    for (char c : candidates) {
        const std::vector<TDelimRow> rows = SampleRows(lines, c);
        // There is no non-blank line to judge by.
        if (rows.empty()) return hint;
        const size_t columns = rows[0].Cells.size();
        if (columns < 2) continue;
        size_t agree = 0;
        for (const auto& r : rows) agree += r.Cells.size() == columns ? 1 : 0;
        // Every row alike wins at once: the hint first, blanks last.
        if (agree == rows.size()) return c;
        if (agree > bestAgree || (agree == bestAgree && columns > bestColumns)) {
            best = c;
            bestAgree = agree;
            bestColumns = columns;
        }
    }
    return best;
}

// Decides from the rows from firstRow on. Any cell with a decimal point means a decimal point,
// however many comma numbers came before it; otherwise a single comma number is enough. Cells 1,5
// and 2 give true, and a 3.0 anywhere gives false.
bool FindDecimalComma(const std::vector<TDelimRow>& rows, size_t firstRow) {
    bool comma = false;
    for (size_t r = firstRow; r < rows.size(); ++r)
        for (const auto& cell : rows[r].Cells) {
            if (IsPointNumber(cell)) return false;
            comma = comma || IsCommaNumber(cell);
        }
    return comma;
}

// Makes names of at most eight characters, one for each valid name, in the same order. Leading
// underscores are dropped. A longer name is cut to eight, and when any of the nine names before it
// cut to the same text, their count plus 1 replaces its end: temperature_a and temperature_b give
// temperat and tempera2. A name of underscores only, third in the list, becomes Var3.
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

// Counts the header cells up to the first blank one, where the first cell always counts even when
// blank: id,x,,y gives 2, and ,x gives 2 as well.
size_t HeaderColumns(const TDelimRow& header) {
    size_t c = 0;
    while (c < header.Cells.size() && (c == 0 || !TrimText(header.Cells[c]).empty())) ++c;
    return c;
}

// The type proposed for a new column comes from its first cell that is neither blank nor the
// missing-value text (compared untrimmed). A number, or "nan" in any case, gives float, and
// anything else gives string. A column with no such cell is proposed as float.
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
        return nan || ParseNumber(t) ? vt_float : vt_string;
    }
    return vt_float;
}

namespace {

// Starts with the default dialogs and is never left null, because InstallDelimDialogs replaces a
// null argument with new defaults; so DelimDialogs can always dereference it.
std::unique_ptr<TDelimDialogs>& InstalledDialogs() {
    static std::unique_ptr<TDelimDialogs> dialogs = std::make_unique<TDelimDialogs>();
    return dialogs;
}

}  // namespace

// Asks through an input box prefilled with "Add variable" and matches the trimmed answer, in any
// case, against the five texts. The matching index becomes the choice, so the texts keep the order
// of TUnknownVarChoice. A cancelled box or any other answer gives Cancel, which CheckHeader treats
// like skipping the column.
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

// Asks only for a name: the proposed type is kept, and the last table, "Records", gets the
// variable. A blank or cancelled answer gives nullopt, which leaves the column unknown.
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

// The list of known names is not used here. The trimmed answer goes back to CheckHeader, which
// asks again when the new name is still unknown.
std::optional<std::string> TDelimDialogs::RenameVariable(const std::string& name, const std::vector<std::string>&) {
    auto answer = Platform().InputBox("Rename variable", "Variable: " + name + "\nRename to", "");
    if (!answer || TrimText(*answer).empty()) return std::nullopt;
    return TrimText(*answer);
}

TDelimDialogs& DelimDialogs() { return *InstalledDialogs(); }

// Swaps in the given dialogs and hands back the previous ones, so that a caller can put them back
// later; a null argument installs the defaults.
std::unique_ptr<TDelimDialogs> InstallDelimDialogs(std::unique_ptr<TDelimDialogs> dialogs) {
    if (!dialogs) dialogs = std::make_unique<TDelimDialogs>();
    std::swap(dialogs, InstalledDialogs());
    return dialogs;
}

namespace {

// A cell missing from a short row reads as empty through a static string, so the returned
// reference stays valid after the return.
const std::string& CellAt(const TDelimRow& row, size_t c) {
    static const std::string empty;
    return c < row.Cells.size() ? row.Cells[c] : empty;
}

// A cell as the tables get it: the missing-value text and blank cells are empty.
std::string ImportCell(const TDelimRow& row, size_t c, const std::string& missingValue) {
    // The missing-value text is compared untrimmed and case-sensitively; blankness is checked
    // after trimming.
    const std::string& cell = CellAt(row, c);
    if (cell == missingValue || TrimText(cell).empty()) return {};
    return cell;
}

// A column name is known when it names a variable, a unique field or the ID field of any table, or
// a variable this header check has already added (compared in any case).
bool IsKnownColumn(const TKerno& db, const std::string& name, const std::vector<std::string>& added) {
    if (db.GetVariable(name)) return true;
    for (auto* t : db.Tables()) {
        if (t->FindUniqueField(name) >= 0) return true;
        if (t->ID()->Name() == name) return true;
    }
    for (const auto& a : added)
        if (SameText(a, name)) return true;
    return false;
}

// Goes through the header names; unknown names are added, renamed or left
// for every table to ignore, as the user chooses.
void CheckHeader(TKerno& db, std::vector<TDelimRow>& rows, const std::string& missingValue) {
    // Works on rows[0] in place: when a column is renamed or added under another name, its header
    // cell changes, so the tables' ReadDelimList later match the column by its final name. Only
    // the columns counted by HeaderColumns are checked.
    TDelimRow& header = rows[0];
    const size_t columns = HeaderColumns(header);
    // A plain data set that holds nothing yet takes every column as it
    // stands: each one is new, and asking would only repeat "Add".
    bool addAll = db.NumbersImportRows() && db.Records()->Records().Count() == 0, skipAll = false;
    // Lets a later column with the same new name count as known, so the user is not asked about it
    // again.
    std::vector<std::string> added;
    for (size_t c = 0; c < columns; ++c) {
        std::string& name = header.Cells[c];
        // Blank names are skipped. The loop repeats only after Rename, whose new name may still be
        // unknown, and after AddAll; every other path breaks out and leaves the column as it
        // stands.
        while (!name.empty() && !IsKnownColumn(db, name, added)) {
            if (skipAll) break;
            if (addAll) {
                // "Add all new variables" adds this column and every unknown
                // one after it as it stands: no more questions.
                TVariable* v = db.Tables().At(db.Tables().Count() - 1)
                                   ->AddAdditionalField(name, "", ValueTypeText(ProposeColumnType(rows, 1, c, missingValue)));
                // The header takes the name the variable actually got, so the column is matched to
                // that variable below.
                name = v->Name();
                added.push_back(name);
                break;
            }
            const TUnknownVarChoice choice = DelimDialogs().AskUnknownVariable(name);
            if (choice == TUnknownVarChoice::Add) {
                std::vector<std::string> tables;
                for (auto* t : db.Tables()) tables.push_back(t->TableName());
                auto answer = DelimDialogs().NewVariable(name, ProposeColumnType(rows, 1, c, missingValue), tables);
                // A cancelled answer, or a table index out of range, leaves the column unknown.
                if (!answer || answer->Table < 0 || answer->Table >= db.Tables().Count()) break;
                TVariable* v = db.Tables().At(answer->Table)->AddAdditionalField(answer->Name, answer->FullName,
                                                                                ValueTypeText(answer->Type));
                // The column follows the variable when the user named it differently.
                name = v->Name();
                added.push_back(name);
                break;
            }
            if (choice == TUnknownVarChoice::Rename) {
                std::vector<std::string> known;
                for (auto* v : db.AllVariables()) known.push_back(v->Name());
                auto renamed = DelimDialogs().RenameVariable(name, known);
                if (!renamed) break;
                name = *renamed;
                continue;
            }
            if (choice == TUnknownVarChoice::AddAll) {
                addAll = true;
                continue;
            }
            // Skip, SkipAll and Cancel leave this column unknown; SkipAll also ends the questions
            // for every later column.
            if (choice == TUnknownVarChoice::SkipAll) skipAll = true;
            break;
        }
    }
}

// "lines 3, 7 and 9", with at most a screenful of numbers.
std::string LineList(const std::vector<int>& lines) {
    constexpr size_t Shown = 20;
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size() && i < Shown; ++i) {
        if (i > 0) text += i + 1 == lines.size() ? " and " : ", ";
        text += std::to_string(lines[i]);
    }
    if (lines.size() > Shown) text += " and " + std::to_string(lines.size() - Shown) + " more";
    return text;
}

// One warning per group of rows left out alike, naming every table that left
// them out (a row without a substance is lost to the substances and the cases).
std::vector<std::string> KeylessWarnings(const std::vector<std::pair<std::string, TKeylessRows>>& byTable,
                                         const std::string& source) {
    std::vector<std::string> warnings;
    std::vector<bool> told(byTable.size(), false);
    for (size_t i = 0; i < byTable.size(); ++i) {
        if (told[i]) continue;
        const TKeylessRows& rows = byTable[i].second;
        std::vector<std::string> tables;
        for (size_t j = i; j < byTable.size(); ++j) {
            const TKeylessRows& other = byTable[j].second;
            if (told[j] || other.Keys != rows.Keys || other.Lines != rows.Lines) continue;
            told[j] = true;
            tables.push_back(byTable[j].first);
        }
        std::string where = LineList(rows.Lines);
        where = source.empty() ? static_cast<char>(std::toupper(where[0])) + where.substr(1)
                               : "\"" + source + "\", " + where;
        const bool one = rows.Lines.size() == 1;
        std::string text = where + ": no " + rows.Keys + (one ? ", so the row was" : ", so the rows were") +
                           " left out of ";
        for (size_t t = 0; t < tables.size(); ++t) {
            if (t > 0) text += t + 1 == tables.size() ? " and " : ", ";
            text += tables[t];
        }
        warnings.push_back(std::move(text));
    }
    return warnings;
}

// "data.csv", line 5: / Line 5: (pasted text has no file to name).
std::string Where(const std::string& source, int line) {
    return source.empty() ? "Line " + std::to_string(line) : "\"" + source + "\", line " + std::to_string(line);
}

// Rows that gave a case's key once more: their values went over the earlier
// row's, which the user must hear of.
std::vector<std::string> RepeatedKeyWarnings(const std::vector<TRepeatedKey>& repeated, const std::string& source) {
    // The first ten repeats get one message each, and the rest a single count, so that a file with
    // many repeated keys gives a short list.
    constexpr size_t Shown = 10;
    std::vector<std::string> warnings;
    for (size_t i = 0; i < repeated.size() && i < Shown; ++i) {
        const TRepeatedKey& r = repeated[i];
        std::string where = source.empty() ? "Lines " : "\"" + source + "\", lines ";
        warnings.push_back(where + std::to_string(r.FirstLine) + " and " + std::to_string(r.Line) + " have the same " +
                           r.Names + " \"" + r.Key + "\": both went to one case, line " + std::to_string(r.Line) +
                           "'s values over those of line " + std::to_string(r.FirstLine));
    }
    if (repeated.size() > Shown)
        warnings.push_back(std::to_string(repeated.size() - Shown) + " more rows repeat the key of an earlier row");
    return warnings;
}

// A plain data set whose file has no column for its one key gets a column of
// row numbers, placed after the named columns so that every column the file
// has (its first one too) stays a variable. Numbers already in use are passed
// over, so appended rows never fall on an existing case.
void NumberRows(TKerno& db, std::vector<TDelimRow>& rows) {
    // Acts only when rows are numbered, when "Records" has exactly one key, and when the header
    // has no column named after that key (in any case).
    TKernoTable* records = db.Records();
    if (!db.NumbersImportRows() || records->NFullIDs() != 1) return;
    TDelimRow& header = rows[0];
    const std::string key = records->GetFullIDField(0)->Name();
    const size_t columns = HeaderColumns(header);
    for (size_t c = 0; c < columns; ++c)
        if (SameText(header.Cells[c], key)) return;
    // Numbers start after the count of cases held and skip any already in use: with cases 1, 2 and
    // 5 held, the rows get 4, then 6 (5 is taken), then 7.
    std::int32_t next = records->UniqueRecIDs().Count() + 1;
    std::vector<std::string> number(1);
    std::int32_t id = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        auto& cells = rows[r].Cells;
        // Short rows are first padded to the named columns, so the number lands in the key column
        // and not in a gap; cells past the named columns move one place to the right.
        if (cells.size() < columns) cells.resize(columns);
        if (r == 0) {
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(columns), key);
            continue;
        }
        std::string cell;
        // A blank row gets no number and stays blank, so it is still skipped as empty later.
        if (!IsEmptyRow(rows[r])) {
            do number[0] = std::to_string(next++);
            while (records->FindFullID(number, id));
            cell = number[0];
        }
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(columns), cell);
    }
}

// Texts that statistics programs and spreadsheets write for a missing number.
bool IsMissingNumberText(std::string_view t) {
    // Matched exactly, case included, except "nan", which matches in any case.
    return t == "NA" || t == "N/A" || t == "." || t == "-" || SameText(t, "nan") || t == "#N/A";
}

// Cells that mark a missing number in columns that otherwise hold numbers
// are made empty; returns the texts met. A column of words keeps its "NA".
std::vector<std::string> ClearMissingNumbers(std::vector<TDelimRow>& rows, size_t columns) {
    // A column qualifies when, among its cells that are neither blank nor a missing-number text,
    // at least one parses as a number and none fails to. So in 1, NA, 3 the NA is cleared and
    // reported, while a, NA keeps it. The scan of a column stops at its first word. Each text met
    // is returned once, trimmed, in the order met.
    std::vector<std::string> found;
    for (size_t c = 0; c < columns; ++c) {
        bool numbers = false, words = false;
        for (size_t r = 1; r < rows.size() && !words; ++r) {
            const std::string_view t = TrimmedView(CellAt(rows[r], c));
            if (t.empty() || IsMissingNumberText(t)) continue;
            if (ParseNumber(t))
                numbers = true;
            else
                words = true;
        }
        if (!numbers || words) continue;
        for (size_t r = 1; r < rows.size(); ++r) {
            if (c >= rows[r].Cells.size()) continue;
            std::string& cell = rows[r].Cells[c];
            const std::string_view t = TrimmedView(cell);
            if (t.empty() || !IsMissingNumberText(t)) continue;
            if (std::find(found.begin(), found.end(), t) == found.end()) found.emplace_back(t);
            cell.clear();
        }
    }
    return found;
}

// Names the separator for messages; any other character is shown in quotes.
std::string SeparatorName(char c) {
    switch (c) {
        case '\t': return "tabs";
        case ' ': return "blanks";
        case ',': return "commas";
        case ';': return "semicolons";
        default: return std::string("'") + c + "'";
    }
}

// Imports lines of delimited text into every table and reports on the import. source is the file
// name, or empty for pasted text and in-memory lists; messages then say "The text" or "Line n",
// and an all-blank text returns an empty result where a file raises an error. encoding is the
// decoder's description, which is shown in Found. Leading blank lines are removed from lines.
TImportResult ImportDelimited(TKerno& db, std::vector<std::string>& lines, char delimiter, const std::string& source,
                              const TImportOptions& options, const std::string& encoding = {}) {
    TImportResult result;
    size_t first = 0;
    while (first < lines.size() && TrimText(lines[first]).empty()) ++first;
    if (first == lines.size()) {
        if (source.empty()) return result;
        throw EKernoError("\"" + source + "\" holds no data");
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    // A separator given in the options skips detection; otherwise delimiter is only the first
    // candidate.
    const char separator = options.Separator ? options.Separator : FindSeparator(lines, delimiter);
    std::vector<TDelimRow> rows = SplitRows(lines, separator);
    for (auto& r : rows) r.Line += static_cast<int>(first);
    // Header names are trimmed, so ' x ' matches variable x.
    for (auto& cell : rows[0].Cells) cell = TrimText(cell);

    // One column whose name holds another separator is a file read the wrong way.
    if (HeaderColumns(rows[0]) == 1 && rows[0].Cells.size() == 1) {
        // For example, a single header cell a;b;c under comma cutting raises an error that names
        // semicolons, instead of importing a table of one column.
        for (char other : {',', ';', '\t'}) {
            if (other == separator || rows[0].Cells[0].find(other) == std::string::npos) continue;
            throw EKernoError((source.empty() ? std::string("The text") : "\"" + source + "\"") +
                              " reads as one column when cut at " + SeparatorName(separator) +
                              ", but its header holds " + SeparatorName(other) + ": choose that separator");
        }
    }

    // A first row of numbers is data: the columns are named V1, V2, ...
    bool header = false;
    // A first row of only numbers (with point or comma) and blanks counts as data; any other
    // non-blank cell makes it a header.
    for (const auto& cell : rows[0].Cells) {
        const std::string_view t = TrimmedView(cell);
        if (!t.empty() && !ParseNumber(t) && !IsCommaNumber(t)) header = true;
    }
    if (!header) {
        TDelimRow names;
        // The made-up header has as many names as the first row has cells; later rows with more
        // non-blank cells are reported as long rows.
        names.Line = rows[0].Line;
        for (size_t c = 0; c < rows[0].Cells.size(); ++c) names.Cells.push_back("V" + std::to_string(c + 1));
        rows.insert(rows.begin(), std::move(names));
    }

    // Decided from the data rows only, after any made-up header, so header names cannot sway it.
    const bool decimalComma = options.DecimalComma ? *options.DecimalComma : FindDecimalComma(rows, 1);
    if (decimalComma)
        for (size_t r = 1; r < rows.size(); ++r)
            for (auto& cell : rows[r].Cells)
                if (IsCommaNumber(cell)) {
                    // Each comma number is trimmed and its comma made a point, so " 1,5" is stored
                    // as 1.5.
                    cell = TrimText(cell);
                    cell[cell.find(',')] = '.';
                }

    // Cells past the last named column belong to no variable.
    const size_t columns = HeaderColumns(rows[0]);
    std::vector<int> longRows;
    size_t dataRows = 0;
    for (size_t r = 1; r < rows.size(); ++r) {
        // The count of non-blank rows is used in Found and in the warning about a file that has
        // only a header.
        if (!IsEmptyRow(rows[r])) ++dataRows;
        // A row counts once as long, at its first non-blank cell past the named columns.
        for (size_t c = columns; c < rows[r].Cells.size(); ++c)
            if (!TrimText(rows[r].Cells[c]).empty()) {
                longRows.push_back(rows[r].Line);
                break;
            }
    }

    std::string missingValue;
    std::vector<std::string> missingFound;
    // Given texts match cells exactly, untrimmed and with case, in every data row and column;
    // nothing is asked or guessed.
    if (options.MissingValues) {
        // Several texts may mark a missing value (R's NA, Python's nan): their
        // cells are made empty here, so that the tables see one rule.
        for (size_t r = 1; r < rows.size(); ++r)
            for (auto& cell : rows[r].Cells)
                if (std::find(options.MissingValues->begin(), options.MissingValues->end(), cell) !=
                    options.MissingValues->end())
                    cell.clear();
        missingFound = *options.MissingValues;
    } else {
        // Without given texts the user is asked for one, which the tables apply through
        // ImportCell, and a cancelled box leaves it empty. The usual missing-number texts in
        // number columns are cleared as well, and the typed text leads the list shown.
        auto answer = Platform().InputBox("Missing values", "Enter string used for missing values", "");
        if (answer) missingValue = *answer;
        missingFound = ClearMissingNumbers(rows, columns);
        if (!missingValue.empty()) missingFound.insert(missingFound.begin(), missingValue);
    }

    // Example: Read "a.csv" as UTF-16LE: cells separated by semicolons, decimal comma, a header
    // row of 3 columns, 10 data rows.
    result.Found = (source.empty() ? std::string("Read the text") : "Read \"" + source + "\"") +
                   (encoding.empty() ? std::string() : " as " + encoding) + ": cells separated by " +
                   SeparatorName(separator) + (decimalComma ? ", decimal comma" : ", decimal point") +
                   (header ? ", a header row of " : ", no header row (columns named V1 ...), ") +
                   std::to_string(columns) + (columns == 1 ? " column, " : " columns, ") + std::to_string(dataRows) +
                   (dataRows == 1 ? " data row" : " data rows");
    if (!missingFound.empty()) {
        result.Found += "; missing values:";
        for (const auto& m : missingFound) result.Found += " '" + m + "'";
    }
    // A file read as its type says is not worth a line; anything the reading
    // had to find out is, so that a wrong guess is seen at once.
    const bool plainEncoding = encoding.empty() || encoding == "UTF-8" || encoding == "UTF-8 with byte-order mark";
    // A guess means ClearMissingNumbers found texts beyond the one the user typed: with -99 typed
    // and NA found, the list has two entries, more than one, so Found is kept.
    const bool guessedMissing = !options.MissingValues && missingFound.size() > (missingValue.empty() ? 0u : 1u);
    // Found is cleared only when nothing was guessed: the caller's separator, a decimal point, a
    // header row, UTF-8 or no decoding, and no guessed missing texts.
    if (separator == delimiter && !decimalComma && header && plainEncoding && !guessedMissing) result.Found.clear();
    if (dataRows == 0) result.Warnings.push_back((source.empty() ? std::string("The text") : "\"" + source + "\"") +
                                                 " holds no data rows, only a header");

    std::vector<std::pair<std::string, TKeylessRows>> keyless;
    std::vector<TRepeatedKey> repeated;
    std::vector<TRefusedCell> refused;
    try {
        // Order matters: CheckHeader fixes the column names and adds variables, NumberRows may add
        // the key column, and only then do the tables read the rows, each taking the columns it
        // knows.
        CheckHeader(db, rows, missingValue);
        NumberRows(db, rows);
        for (auto* table : db.Tables()) {
            // Every table gets all rows; a table whose keys or variables are not among the columns
            // takes nothing.
            TDelimTableResult taken = table->ReadDelimList(rows, missingValue, options.EmptyKeeps);
            for (auto& group : taken.Keyless) keyless.emplace_back(table->TableName(), std::move(group));
            for (auto& cell : taken.Refused) refused.push_back(std::move(cell));
            // Other tables share keys by design (many cases of one substance).
            if (table == db.Records()) repeated = std::move(taken.Repeated);
        }
    } catch (const EDelimRowError& e) {
        // What was imported before stays, and counts as a change.
        db.SetDataChanged(true);
        throw EKernoError(Where(source, e.Line) + ": " + e.Reason);
    } catch (...) {
        // Other failures mark the data changed too, since earlier tables may already hold rows.
        db.SetDataChanged(true);
        throw;
    }
    db.SetDataChanged(true);
    // Tables report refused cells one table after another; sorting by line, then by column, lists
    // them in file order.
    std::sort(refused.begin(), refused.end(), [](const TRefusedCell& a, const TRefusedCell& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
    if (!refused.empty()) result.Lost.push_back(RefusedCellsText(refused, source));
    if (!longRows.empty())
        result.Lost.push_back((source.empty() ? std::string() : "\"" + source + "\", ") + LineList(longRows) +
                              ": more cells than the header's " + std::to_string(columns) +
                              " columns; the cells past them were left out");
    // Lost entries also go into Warnings, after the header-only warning, so a caller that reads
    // only Warnings misses nothing. Keyless rows and repeated keys are warnings but not Lost.
    result.Warnings.insert(result.Warnings.end(), result.Lost.begin(), result.Lost.end());
    // A row without a key has no case to go to: told, as the file's own choice.
    for (auto& w : KeylessWarnings(keyless, source)) result.Warnings.push_back(std::move(w));
    for (auto& w : RepeatedKeyWarnings(repeated, source)) result.Warnings.push_back(std::move(w));
    return result;
}

}  // namespace

// Stores the rows' cells in this table. Columns are matched by name, in any case, to the ID field,
// the full-ID key fields and this table's own variables, the first match winning. At most one key
// column may be missing, and its value is then taken from column 0, so a one-key table without its
// key column is keyed by the first column. With no data column, or with two or more keys missing,
// the table takes nothing.
TDelimTableResult TKernoTable::ReadDelimList(const std::vector<TDelimRow>& rows, const std::string& MissingValue,
                                             bool emptyKeeps) {
    TDelimTableResult result;
    std::vector<TKeylessRows>& keyless = result.Keyless;
    if (rows.empty()) return result;
    const TDelimRow& header = rows[0];
    const size_t columns = HeaderColumns(header);
    const int nFull = FNFullIDs;
    int idColumn = -1;
    std::vector<int> keyColumns(static_cast<size_t>(nFull), -1);
    std::vector<std::pair<size_t, TVariable*>> dataColumns;
    for (size_t c = 0; c < columns; ++c) {
        const std::string& name = header.Cells[c];
        if (name.empty()) continue;
        if (idColumn < 0 && SameText(name, FID->Name())) idColumn = static_cast<int>(c);
        for (int k = 0; k < nFull; ++k) {
            auto& kc = keyColumns[static_cast<size_t>(k)];
            if (kc < 0 && SameText(name, GetFullIDField(k)->Name())) kc = static_cast<int>(c);
        }
        if (TVariable* v = FindAdditionalField(name)) dataColumns.emplace_back(c, v);
    }
    int keysFound = 0;
    for (int kc : keyColumns)
        if (kc >= 0) ++keysFound;
    if (keysFound < nFull - 1 || dataColumns.empty()) return result;
    std::string keyNames;
    for (int k = 0; k < nFull; ++k) keyNames += (k > 0 ? ", " : "") + GetFullIDField(k)->Name();
    // The first row of each key, as the table compares keys (any case).
    std::unordered_map<std::string, int> firstRowOfKey;

    // Only records held before this import are re-keyed: a number in the file
    // that meets a record this import made (rows sorted by another column,
    // numbers from another database) would otherwise merge two records.
    const std::int32_t heldBefore = FUniqueRecIDs.Last() ? FUniqueRecIDs.Last()->ID() : 0;
    std::vector<std::string> values(static_cast<size_t>(nFull) + 2);
    for (size_t r = 1; r < rows.size(); ++r) {
        const TDelimRow& row = rows[r];
        if (IsEmptyRow(row)) continue;
        std::string emptyKeys;
        // The row's key parts fill the front of values, which is reused for every cell of the row;
        // blank parts are named for the keyless message.
        for (int k = 0; k < nFull; ++k) {
            int kc = keyColumns[static_cast<size_t>(k)];
            values[static_cast<size_t>(k)] = ImportCell(row, kc >= 0 ? static_cast<size_t>(kc) : 0, MissingValue);
            if (values[static_cast<size_t>(k)].empty())
                emptyKeys += (emptyKeys.empty() ? "" : ", ") + GetFullIDField(k)->Name();
        }
        // Without a whole key the row's data have no record to go to.
        if (!emptyKeys.empty()) {
            // Rows are grouped by which key parts were blank, so that one message lists every row
            // lacking the same parts.
            auto group = std::find_if(keyless.begin(), keyless.end(),
                                      [&](const TKeylessRows& g) { return g.Keys == emptyKeys; });
            if (group == keyless.end()) group = keyless.insert(keyless.end(), {emptyKeys, {}});
            group->Lines.push_back(row.Line);
            continue;
        }
        auto keys = std::span<const std::string>(values).first(static_cast<size_t>(nFull));
        std::string keyText;
        for (const auto& k : keys) keyText += (keyText.empty() ? "" : ", ") + TrimText(k);
        // Keys are compared trimmed and lower-cased, joined by commas: the parts A and ' 1' and
        // the parts a and 1 give the same key a, 1, and the later row is reported as a repeat.
        auto [seen, fresh] = firstRowOfKey.emplace(LowerCase(keyText), row.Line);
        if (!fresh) result.Repeated.push_back({keyNames, keyText, seen->second, row.Line});
        // An ID cell may move an existing record to this row's key. An ID that is not an integer
        // stops the import at this row, and an ID above heldBefore is ignored.
        if (idColumn >= 0) {
            std::string cell = ImportCell(row, static_cast<size_t>(idColumn), MissingValue);
            if (!cell.empty()) {
                auto id = ParseInteger(cell);
                if (!id) throw EDelimRowError(row.Line, "'" + cell + "' is not a valid integer value");
                if (*id <= heldBefore) ReKey(*id, keys, row.Line);
            }
        }
        for (const auto& [c, v] : dataColumns) {
            std::string cell = ImportCell(row, c, MissingValue);
            // With EmptyKeeps, a blank or nan cell is left out, so the stored value stays.
            if (emptyKeeps && IsMissingCell(*v, cell)) continue;
            // Calculated variables are not checked. A refused cell is reported with its 1-based
            // column, and the row's other cells still go in.
            if (!v->CalculatedField() && !VariableCanHold(*v, cell)) {
                result.Refused.push_back({row.Line, static_cast<int>(c) + 1, v->Name(), v->ValueTypeStr(), cell});
                continue;
            }
            // The variable's name and the cell follow the key parts. With EmptyKeeps off, a blank
            // cell is passed on here and may delete the stored value.
            values[static_cast<size_t>(nFull)] = v->Name();
            values[static_cast<size_t>(nFull) + 1] = std::move(cell);
            AddFullRecord(values);
        }
    }
    return result;
}

// Gives the record with ID AID the key in values and keeps the key index in order. An unknown ID
// does nothing, and so does a key equal to the record's own (by CompareText). A key that another
// record holds raises EDelimRowError for this line.
void TKernoTable::ReKey(std::int32_t AID, std::span<const std::string> values, int line) {
    TUniqueTableRecord* rec = UniqueRecordOf(AID);
    if (!rec) return;
    std::vector<std::string_view> views(values.begin(), values.end());
    TOwnKeys own;
    // OwnKeys gets a callback that calls AddFullKey on whichever table it is handed; its result in
    // own is the key that is compared and stored.
    OwnKeys(views, [](TKernoTable& linked, std::span<const std::string_view> v) -> std::optional<std::int32_t> {
        return linked.AddFullKey(v);
    }, own);
    const std::span<const std::string_view> keys = own.View();
    std::string text = KeyText(keys);
    if (CompareText(text, rec->FValueString) == 0) return;
    if (const TUniqueTableRecord* other = FindKey(text)) {
        throw EDelimRowError(line, "the key of " + FID->Name() + " " + std::to_string(AID) +
                                       " cannot change: record " + std::to_string(other->ID()) + " has that key");
    }
    // Out of the key index and back in, so that the index stays in key order.
    FlushNewKeys();
    KeysChanged();
    // The old key text leaves FKeyLookup before SetKeys replaces it; otherwise the lookup would
    // still find the record under its old key.
    auto holder = FUniqueRecords.Extract(FUniqueRecords.IndexOf(rec));
    FKeyLookup.Remove(holder->FValueString);
    SetKeys(*holder, keys, std::move(text));
    FKeyLookup.Add(holder->FValueString, holder.get());
    FUniqueRecords.Add(std::move(holder));
}

// Decodes the file with the encoding given or detected, refuses the framework's own data files,
// and imports the rest; the encoding found is reported in Found.
TImportResult TKerno::ReadDelimData(const std::string& aFileName, char Delimiter, const TImportOptions& options) {
    std::string encoding;
    std::vector<std::string> lines = ReadDelimFile(aFileName, options.Encoding, encoding);
    // A data file's sections would become columns of nonsense.
    if (!lines.empty() && lines[0].size() > 4 && lines[0].starts_with("#00") &&
        std::isdigit(static_cast<unsigned char>(lines[0][3])))
        throw EKernoError("\"" + aFileName + "\" is a data file, not delimited text: open it as a data file (*.dat)");
    return ImportDelimited(*this, lines, Delimiter, aFileName, options, encoding);
}

// Imports lines already in memory: leading blank lines are removed from TheList, and messages name
// no file.
TImportResult TKerno::ReadDelimList(std::vector<std::string>& TheList, char Delimiter, const TImportOptions& options) {
    return ImportDelimited(*this, TheList, Delimiter, {}, options);
}

// The clipboard text is split like a file, with tab as the first separator tried; default options
// mean the user is asked for the missing-value text.
TImportResult TKerno::Paste() {
    std::vector<std::string> lines = SplitTextLines(Platform().ClipboardText());
    return ImportDelimited(*this, lines, '\t', {}, {});
}

// Writes a header of the key and every variable's name (or the eight-character names, with CaseNo
// for the key). Then comes one line per case of "Records": its ID, then each variable's exact
// value, blank when it has none.
void TKerno::SaveDelimited(const std::string& aFileName, char Delimiter, bool shortNames) {
    std::vector<TVariable*> vars(AllVariables().begin(), AllVariables().end());
    std::vector<std::string> names;
    if (shortNames) {
        std::vector<std::string> valid;
        for (auto* v : vars) valid.push_back(v->ValidName());
        names = ShortNames(valid);
    } else {
        for (auto* v : vars) names.push_back(v->Name());
    }
    TKernoTable* records = Records();
    // Every case is written, also those a model's selection hides.
    std::vector<std::unique_ptr<TFilterOff>> filtersOff;
    // These objects live until the function returns, so they cover the whole SaveFileSafely call.
    for (auto* t : Tables()) filtersOff.push_back(std::make_unique<TFilterOff>(t));
    SaveFileSafely(aFileName, [&](std::ostream& out) {
        std::string line = DelimCell(shortNames ? std::string("CaseNo") : records->ID()->Name(), Delimiter);
        for (const auto& n : names) {
            line += Delimiter;
            line += DelimCell(n, Delimiter);
        }
        out << line << "\r\n";
        std::string value;
        for (auto* rec : records->UniqueRecIDs()) {
            line = std::to_string(rec->ID());
            for (auto* v : vars) {
                line += Delimiter;
                // Cells are quoted only where DelimCell needs it, so a value holding the delimiter
                // reads back as one cell.
                if (records->GetAsExactString(rec->ID(), v, value)) line += DelimCell(value, Delimiter);
            }
            out << line << "\r\n";
        }
    });
}

}  // namespace kerno

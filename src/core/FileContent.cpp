#include "core/FileContent.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/KerFile.h"
#include "core/KerTypes.h"
#include "core/WordScan.h"

namespace kerno {

std::string TrimText(std::string_view t) { return std::string(TrimmedView(t)); }

TFileContent::TFileContent(const std::string& aFile) : fileName_(aFile) {
    if (aFile.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aFile, ec)) {
        if (std::filesystem::exists(aFile, ec)) throw EFileError("Cannot read \"" + aFile + "\": not a file");
        return;
    }
    Prepare(ReadTextFile(aFile));
}

TFileContent TFileContent::FromText(std::string_view text, const std::string& name) {
    TFileContent c;
    c.fileName_ = name;
    c.Prepare(DecodeText(text));
    return c;
}

namespace {

// Cuts text into the lines a TFileContent holds: comments in braces removed
// (a comment across lines joins the text before it with the text after it),
// carriage returns dropped, lines trimmed, empty lines skipped. Text may come
// in pieces, so a reader that needs only the first line can stop early.
class TLineSplitter {
public:
    // Calls emit(line, sourceLine) for each line completed (a view valid
    // during the call); stops when emit returns false and returns false then.
    template <class Emit>
    bool Feed(std::string_view text, Emit&& emit) {
        const size_t n = text.size();
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            if (!inComment_ && current_.empty()) {
                // A whole line without a comment goes out as it stands, with
                // no copy (a carriage return may end it).
                const void* nl = std::memchr(text.data() + i, '\n', n - i);
                if (nl) {
                    const size_t end = static_cast<size_t>(static_cast<const char*>(nl) - text.data());
                    std::string_view line = text.substr(i, end - i);
                    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                    if (line.find('{') == std::string_view::npos && line.find('\r') == std::string_view::npos) {
                        if (!EmitLine(line, emit)) return false;
                        startLine_ = ++physical_;
                        i = end + 1;
                        continue;
                    }
                }
            }
            if (inComment_) {
                while (j < n && text[j] != '}' && text[j] != '\n') ++j;
                for (size_t k = i; k < j; ++k)
                    if (text[k] != '\r') comment_ += text[k];
            } else {
                // Ordinary characters go in as one run: up to the line end,
                // unless a comment or a carriage return comes first.
                const void* nl = std::memchr(text.data() + i, '\n', n - i);
                const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text.data()) : n;
                const std::string_view run = text.substr(i, end - i);
                const size_t stop = std::min(run.find('{'), run.find('\r'));
                j = stop == std::string_view::npos ? end : i + stop;
                current_.append(text.data() + i, j - i);
            }
            if (j == n) break;
            const char c = text[j];
            i = j + 1;
            if (c == '\n') {
                if (!inComment_) {
                    if (!EndLine(emit)) return false;
                    startLine_ = physical_ + 1;
                } else {
                    comment_ += '\n';
                }
                ++physical_;
            } else if (c == '}') {
                inComment_ = false;
                comments_.push_back(std::move(comment_) + '}');
                comment_.clear();
            } else if (c == '{') {
                inComment_ = true;
                comment_ = "{";
            }
        }
        return true;
    }
    // The text after the last line end.
    template <class Emit>
    void Finish(Emit&& emit) {
        EndLine(emit);
    }
    // The comments met, braces included, lines ended by a line feed.
    std::vector<std::string>& Comments() { return comments_; }

private:
    template <class Emit>
    bool EndLine(Emit&& emit) {
        const bool go = EmitLine(current_, emit);
        current_.clear();
        return go;
    }
    template <class Emit>
    bool EmitLine(std::string_view line, Emit&& emit) {
        const std::string_view t = TrimmedView(line);
        return t.empty() || emit(t, startLine_);
    }

    std::string current_;
    std::string comment_;
    std::vector<std::string> comments_;
    int physical_ = 1, startLine_ = 1;
    bool inComment_ = false;
};

}  // namespace

void TFileContent::Prepare(std::string_view text) {
    text_.reserve(text.size());
    auto keep = [this](std::string_view line, int sourceLine) {
        text_.append(line);
        starts_.push_back(text_.size());
        sourceLines_.push_back(sourceLine);
        return true;
    };
    TLineSplitter splitter;
    splitter.Feed(text, keep);
    splitter.Finish(keep);
    comments_ = std::move(splitter.Comments());
}

std::string FirstContentLine(const std::string& aFile) {
    if (aFile.empty()) return {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aFile, ec)) {
        if (std::filesystem::exists(aFile, ec)) throw EFileError("Cannot read \"" + aFile + "\": not a file");
        return {};
    }
    std::ifstream in(aFile, std::ios::binary);
    if (!in) throw EFileError(SystemError("Cannot open", aFile));
    std::string first;
    bool found = false;
    auto take = [&](std::string_view line, int) {
        first = line;
        found = true;
        return false;
    };
    TLineSplitter splitter;
    std::string chunk(4096, '\0');
    bool atStart = true;
    while (!found && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::string_view piece(chunk.data(), static_cast<size_t>(in.gcount()));
        if (atStart && piece.substr(0, 3) == "\xEF\xBB\xBF") piece.remove_prefix(3);
        atStart = false;
        if (!splitter.Feed(piece, take)) break;
    }
    if (in.bad()) throw EFileError(SystemError("Cannot read", aFile));
    if (!found) splitter.Finish(take);
    return first;
}

std::string TFileContent::ReadString() {
    if (Eof()) return {};
    return std::string(LineView(FCurrentLine++));
}

const std::string& TFileContent::Line(int i) const {
    if (lines_.empty() && Count() > 0) {
        lines_.reserve(static_cast<size_t>(Count()));
        for (int k = 0; k < Count(); ++k) lines_.emplace_back(LineView(k));
    }
    return lines_[static_cast<size_t>(i)];
}

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Where a scan of a logical line stands between characters: inside a quoted
// field (and which quote closes it), or whether a field starts here. Carried
// from one physical line to the next of a value that spans lines.
struct TFieldScan {
    char quote = 0;
    bool fieldStart = true;
};

// Whether the text holds a ";" that ends the logical line. A quote opens a
// quoted field only where a field starts, as NextField reads it: an apostrophe
// inside a value (O'Brien) is an ordinary character.
bool EndsLogicalLine(std::string_view text, TFieldScan& scan) {
    for (char c : text) {
        if (scan.quote) {
            if (c == scan.quote) scan.quote = 0;
        } else if (c == ';') {
            return true;
        } else if (c == ',') {
            scan.fieldStart = true;
        } else if (scan.fieldStart && IsQuote(c)) {
            scan.quote = c;
            scan.fieldStart = false;
        } else if (!IsBlank(c)) {
            scan.fieldStart = false;
        }
    }
    return false;
}

}  // namespace

std::string TFileContent::ReadLine() { return std::string(ReadLineView()); }

std::string_view TFileContent::ReadLineView() {
    if (Eof()) return {};
    const std::string_view first = LineView(FCurrentLine++);
    TFieldScan scan;
    // Without a quote, the first ";" ends the line (the data lines' case).
    auto holds = [&](char c) { return std::memchr(first.data(), c, first.size()) != nullptr; };
    bool done = (holds(';') && !holds('"') && !holds('\'')) || EndsLogicalLine(first, scan);
    // A section line is never part of a logical line: a line left open (a
    // missing ";" or quote) ends before it instead of swallowing the section.
    auto joins = [&] {
        return !done && !Eof() && first.find('[') == std::string_view::npos &&
               LineView(FCurrentLine).find('[') == std::string_view::npos;
    };
    if (!joins()) return first;
    joined_ = first;
    while (joins()) {
        const std::string_view next = LineView(FCurrentLine++);
        done = EndsLogicalLine(next, scan);
        joined_ += "\n\t";
        joined_ += next;
    }
    return joined_;
}

int TFileContent::SourceLine(int i) const {
    if (i < 0 || i >= Count()) return sourceLines_.empty() ? 0 : sourceLines_.back();
    return sourceLines_[static_cast<size_t>(i)];
}

std::string TFileContent::Where() const {
    std::string w = fileName_.empty() ? std::string("text") : "\"" + fileName_ + "\"";
    return w + ", line " + std::to_string(LastSourceLine()) + ": ";
}

namespace {

// The first field of `line` into `field` (a view into `line`); returns how
// much of the line the field and its separator take (all of it when no
// separator follows).
size_t TakeField(std::string_view line, std::string_view& field) {
    const size_t n = line.size();
    size_t start = 0;
    while (start < n && IsBlank(line[start])) ++start;
    size_t i = 0;
    if (start < n && IsQuote(line[start])) {
        const char quote = line[start];
        const size_t close = line.find(quote, start + 1);
        if (close == std::string_view::npos) {
            field = line.substr(start + 1);
            return n;
        }
        field = line.substr(start + 1, close - start - 1);
        i = close + 1;
        while (i < n && line[i] != ',' && line[i] != ';') ++i;
    } else {
        while (i < n && line[i] != ',' && line[i] != ';') ++i;
        field = line.substr(0, i);
    }
    return i < n ? i + 1 : n;
}

// Sets fields[count] (strings or views, whose entries are kept from line to
// line) and counts it.
template <class Field>
[[gnu::always_inline]] inline void PutField(std::vector<Field>& fields, std::size_t& count, std::string_view field) {
    if (fields.size() <= count) fields.emplace_back();
    fields[count++] = field;
}

// A line without quotes, the common case, has a field between each two
// separators, which are found eight bytes at a time. False (and the fields
// left to be overwritten) when the line holds a quote.
template <class Field>
bool SplitPlain(std::string_view line, std::vector<Field>& fields, std::size_t& count) {
    const size_t n = line.size();
    size_t start = 0, i = 0;
    auto cut = [&](size_t separator) {
        PutField(fields, count, line.substr(start, separator - start));
        start = separator + 1;
    };
    if constexpr (std::endian::native == std::endian::little) {
        // The bytes of w from `at` on; false at a quote.
        auto scan = [&](std::uint64_t w, size_t at) {
            if (BytesEqual(w, '"') | BytesEqual(w, '\'')) return false;
            for (std::uint64_t s = BytesEqual(w, ',') | BytesEqual(w, ';'); s; s &= s - 1)
                cut(at + static_cast<size_t>(std::countr_zero(s) / 8));
            return true;
        };
        std::uint64_t w;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&w, line.data() + i, 8);
            if (!scan(w, i)) return false;
        }
        // The rest is the end of the line's last eight bytes: shifted down,
        // with zero bytes (which match nothing) above it.
        if (i < n && n >= 8) {
            std::memcpy(&w, line.data() + n - 8, 8);
            if (!scan(w >> (8 * (i + 8 - n)), i)) return false;
            i = n;
        }
    }
    for (; i < n; ++i) {
        if (IsQuote(line[i])) return false;
        if (line[i] == ',' || line[i] == ';') cut(i);
    }
    if (start < n) PutField(fields, count, line.substr(start));
    return true;
}

// Fields into `fields` as repeated TakeField calls give them.
template <class Field>
std::size_t SplitInto(std::string_view line, std::vector<Field>& fields) {
    std::size_t count = 0;
    if (SplitPlain(line, fields, count)) return count;
    count = 0;
    for (std::string_view field; !line.empty();) {
        line.remove_prefix(TakeField(line, field));
        PutField(fields, count, field);
    }
    return count;
}

}  // namespace

void NextField(std::string& line, std::string& field) {
    std::string_view taken;
    const size_t used = TakeField(line, taken);
    field = taken;
    line.erase(0, used);
}

std::size_t SplitFields(std::string_view line, std::vector<std::string>& fields) { return SplitInto(line, fields); }

std::size_t SplitFieldViews(std::string_view line, std::vector<std::string_view>& fields) {
    return SplitInto(line, fields);
}

std::string QuoteField(const std::string& text) {
    bool single = text.find('\'') != std::string::npos;
    bool dbl = text.find('"') != std::string::npos;
    if (single) {
        if (dbl) throw EKernoError("Cannot write this field: " + text);
        return "\"" + text + "\"";
    }
    if (dbl || text.find_first_of(",;") != std::string::npos) return "'" + text + "'";
    return text;
}

}  // namespace kerno

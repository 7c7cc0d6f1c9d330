// A text file as the data and settings files see it: comments in braces
// removed (also across lines), lines trimmed, empty lines dropped, with a
// cursor and logical lines that run to the next ";".
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kerno {

class TFileContent {
public:
    TFileContent() = default;
    // An empty name or a file that does not exist gives an empty content.
    explicit TFileContent(const std::string& aFile);
    static TFileContent FromText(std::string_view text, const std::string& name = {});
    void Assign(const TFileContent& source) { *this = source; }

    bool Eof() const { return FCurrentLine >= Count(); }
    // The line under the cursor, and advance; empty at the end.
    std::string ReadString();
    // One logical line: lines joined by a line feed and a tab until the text
    // holds a ";" outside a quoted field (so a quoted value may span lines),
    // and never joined with a section line (one that holds "[").
    std::string ReadLine();
    // ReadLine without a copy: a view of the line itself when one line holds
    // the whole logical line, else of the joined text. Valid until the next
    // read.
    std::string_view ReadLineView();

    int CurrentLine() const { return FCurrentLine; }
    void SetCurrentLine(int line) { FCurrentLine = line < 0 ? 0 : line; }
    int Count() const { return static_cast<int>(starts_.size()) - 1; }
    std::string_view LineView(int i) const {
        const auto k = static_cast<size_t>(i);
        return std::string_view(text_).substr(starts_[k], starts_[k + 1] - starts_[k]);
    }
    // The line as a string of its own, made on first asking.
    const std::string& Line(int i) const;
    // Physical line number (from 1) in the file where line i starts.
    int SourceLine(int i) const;
    // Source line of the line read last, for messages.
    int LastSourceLine() const { return SourceLine(FCurrentLine - 1); }
    const std::string& FileName() const { return fileName_; }
    // "file, line N: " prefix for error messages about the line read last.
    std::string Where() const;
    // The comments the file held, each from "{" to "}", lines ended by a line
    // feed, in file order: a data file written back keeps its notes.
    const std::vector<std::string>& Comments() const { return comments_; }

private:
    void Prepare(std::string_view text);

    // The lines one after the other, without separators: a file of a million
    // lines is one buffer, not a million strings. Line i runs from starts_[i]
    // to starts_[i + 1].
    std::string text_;
    std::vector<std::size_t> starts_{0};
    mutable std::vector<std::string> lines_;
    std::string joined_;
    std::vector<int> sourceLines_;
    std::string fileName_;
    std::vector<std::string> comments_;
    int FCurrentLine = 0;
};

// Takes the first field off `line` (separators "," and ";"). A field whose
// first character after blanks is a quote is the text between that quote and
// the next one of the same kind; any other field is taken verbatim, blanks
// and quotes included. `line` keeps what follows the separator, or becomes
// empty.
void NextField(std::string& line, std::string& field);
// Splits a whole logical line into fields as repeated NextField calls do,
// into `fields` (whose strings keep their capacity from line to line);
// returns the number of fields.
std::size_t SplitFields(std::string_view line, std::vector<std::string>& fields);
// The same as views into `line`: no copies at all.
std::size_t SplitFieldViews(std::string_view line, std::vector<std::string_view>& fields);
// The field as written in data and settings files: quoted when it must be;
// raises "Cannot write this field: " + text when it holds both quote kinds.
std::string QuoteField(const std::string& text);

// Trims characters up to and including blank at both ends.
std::string TrimText(std::string_view text);
// The same without a copy (inline: every field of a data line passes here).
inline std::string_view TrimmedView(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

}  // namespace kerno

#include "core/FileContent.h"

#include <filesystem>
#include <system_error>

#include "core/KerFile.h"
#include "core/KerTypes.h"

namespace kerno {

std::string TrimText(std::string_view t) {
    size_t b = 0, e = t.size();
    while (b < e && static_cast<unsigned char>(t[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= ' ') --e;
    return std::string(t.substr(b, e - b));
}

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

void TFileContent::Prepare(std::string_view text) {
    std::string current;
    int physical = 1, startLine = 1;
    bool inComment = false;
    auto endLine = [&]() {
        std::string t = TrimText(current);
        if (!t.empty()) {
            lines_.push_back(std::move(t));
            sourceLines_.push_back(startLine);
        }
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            // A comment across lines joins the text before it with the text after it.
            if (!inComment) {
                endLine();
                startLine = physical + 1;
            }
            ++physical;
            continue;
        }
        if (inComment) {
            if (c == '}') inComment = false;
            continue;
        }
        if (c == '{') {
            inComment = true;
            continue;
        }
        if (c == '\r') continue;
        current += c;
    }
    endLine();
}

std::string TFileContent::ReadString() {
    if (Eof()) return {};
    return lines_[static_cast<size_t>(FCurrentLine++)];
}

namespace {
// Whether the text holds a ";" outside quotes; `quote` carries an open quote
// character over to the next line of a value that spans lines.
bool EndsLogicalLine(std::string_view text, char& quote) {
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            return true;
        }
    }
    return false;
}
}  // namespace

std::string TFileContent::ReadLine() {
    std::string s = ReadString();
    char quote = 0;
    bool done = EndsLogicalLine(s, quote);
    while (!done && !Eof()) {
        std::string next = ReadString();
        done = EndsLogicalLine(next, quote);
        s += "\n\t";
        s += next;
    }
    return s;
}

int TFileContent::SourceLine(int i) const {
    if (i < 0 || i >= Count()) return sourceLines_.empty() ? 0 : sourceLines_.back();
    return sourceLines_[static_cast<size_t>(i)];
}

std::string TFileContent::Where() const {
    std::string w = fileName_.empty() ? std::string("text") : "\"" + fileName_ + "\"";
    return w + ", line " + std::to_string(LastSourceLine()) + ": ";
}

void NextField(std::string& line, std::string& field) {
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && line[i] != ',' && line[i] != ';' && line[i] != '\'' && line[i] != '"') ++i;
    if (i < n && (line[i] == '\'' || line[i] == '"')) {
        char quote = line[i];
        size_t close = line.find(quote, i + 1);
        if (close == std::string::npos) {
            field = line.substr(i + 1);
            line.clear();
            return;
        }
        field = line.substr(i + 1, close - i - 1);
        i = close + 1;
        while (i < n && line[i] != ',' && line[i] != ';') ++i;
    } else {
        field = line.substr(0, i);
    }
    if (i < n)
        line.erase(0, i + 1);
    else
        line.clear();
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

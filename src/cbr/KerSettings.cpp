/*
 * Reads and writes the text settings file of a model: one "key,fields" line per setting, with
 * braces for comments. SaveModel writes the lines, SealSettingsText adds a version line and a
 * closing check line holding a line count and a digest, and SaveModelFile stores the result. On
 * reading, ReadSettingsFile first checks the seal and that every line looks like a setting, then
 * ReadModelLines resets the model, applies each line, passes unknown keys to the host and finally
 * predicts. Text fields are percent-encoded so that commas, braces and control characters survive
 * the round trip.
 */
#include "cbr/KerSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <vector>

#include <filesystem>
#include <sstream>
#include <system_error>

#include "core/FileContent.h"
#include "core/FileLst.h"
#include "core/KerFile.h"
#include "core/KerHash.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

// The letters always come in the order b, i, u, s; a plain font gives an empty string.
std::string TFontDesc::StyleLetters() const {
    std::string s;
    if (Bold) s += 'b';
    if (Italic) s += 'i';
    if (Underline) s += 'u';
    if (StrikeOut) s += 's';
    return s;
}

// Each flag is set from whether its letter occurs anywhere in the text, so order does not matter
// and other characters are ignored: "ib" and "bi" both give bold italic.
void TFontDesc::SetStyleLetters(std::string_view letters) {
    Bold = letters.find('b') != std::string_view::npos;
    Italic = letters.find('i') != std::string_view::npos;
    Underline = letters.find('u') != std::string_view::npos;
    StrikeOut = letters.find('s') != std::string_view::npos;
}

// Gives a fixed 23-character field. Example: 123.45 prints as "1.23450000000000E+02", and its
// exponent is widened to four digits with a space added for the sign, giving "
// 1.23450000000000E+0002". NaN and the infinities are right-aligned to the same width.
std::string SettingsRealText(double x) {
    constexpr size_t kWidth = 23;
    auto rightAligned = [](const std::string& s) {
        return s.size() >= kWidth ? s : std::string(kWidth - s.size(), ' ') + s;
    };
    if (std::isnan(x)) return rightAligned("Nan");
    if (std::isinf(x)) return rightAligned(x < 0 ? "-Inf" : "+Inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", x);
    const std::string s = buf;
    const size_t e = s.find('E');
    const std::string mantissa = s.substr(0, e);
    const char sign = s[e + 1];
    std::string digits = s.substr(e + 2);
    // The exponent is padded to four digits so that numbers of every magnitude line up.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return (mantissa[0] == '-' ? "" : " ") + mantissa + "E" + sign + digits;
}

// Each byte that would split fields, open a comment or break the line becomes %XX in upper-case
// hex. Example: "a,b" becomes "a%2Cb", and " x" becomes "%20x".
std::string EncodeSettingsText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Blanks at either end would be trimmed away on reading.
        const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
        if (c < 0x20 || c == 0x7f || c == '%' || c == ',' || c == '{' || c == '}' || edgeBlank) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string DecodeSettingsText(std::string_view text) {
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a % followed by two hex digits is decoded, in either case. Any other % is kept as
        // it is, so text that was never encoded passes through unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

constexpr std::string_view kAnnounceKey = "kver";
constexpr std::string_view kCheckKey = "kchk";
// Version 2 of the format: files that end with a check line.
constexpr std::string_view kAnnounceLine = "kver,2\r\n";

// Line ends count as "\n" whatever they were written as, so that a file
// whose line ends were converted on the way still reads.
std::string DigestOf(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    // The digest is the first 16 characters of Sha256Hex of the text after each CR that precedes
    // an LF is dropped.
    return Sha256Hex(plain).substr(0, 16);
}

// Counts LF characters, so a final line without an LF is not counted.
int CountLines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The number (from 1) of the line that holds the byte at pos.
int LineAt(std::string_view text, std::size_t pos) { return CountLines(text.substr(0, pos)) + 1; }

// Where the text after a combined model's mark line starts; 0 without one.
std::size_t AfterMark(std::string_view text) {
    // Returns the offset just past the mark and its line end; a mark that is not followed by a
    // line end counts as no mark.
    const std::string_view mark = CombinedModelMark;
    if (!text.starts_with(mark)) return 0;
    const std::string_view rest = text.substr(mark.size());
    if (rest.starts_with("\r\n")) return mark.size() + 2;
    if (rest.starts_with("\n")) return mark.size() + 1;
    return 0;
}

// Any line starting with "kver," means the file was written in the sealed form, with encoded
// titles and conditions.
bool AnnouncesCheckLine(const TFileContent& content) {
    for (int i = 0; i < content.Count(); ++i)
        if (content.LineView(i).starts_with("kver,")) return true;
    return false;
}

}  // namespace

// The version line goes right after the mark line, or first when there is none. A final line end
// is ensured, then the check line counts the LFs written so far and digests that text. Example:
// "titl,A\r\n" becomes "kver,2\r\ntitl,A\r\n" followed by "kchk,2,<digest>\r\n".
std::string SealSettingsText(std::string_view text) {
    const std::size_t at = AfterMark(text);
    std::string out(text.substr(0, at));
    out += kAnnounceLine;
    out += text.substr(at);
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    out += std::string(kCheckKey) + "," + std::to_string(CountLines(out)) + "," + DigestOf(out) + "\r\n";
    return out;
}

// Returns quietly for a sealed file that matches its check line, and for an unsealed file that
// shows no sign of being cut short. Any other case throws, naming the file (or "text") and a line.
void CheckSettingsText(std::string_view text, const std::string& aFileName) {
    const std::string label = aFileName.empty() ? std::string("text") : "\"" + aFileName + "\"";
    auto fail = [&](int line, const std::string& message) {
        throw EKernoError(label + ", line " + std::to_string(line) + ": " + message);
    };
    // Trailing blanks, line ends, form feeds and the end-of-file byte 0x1a are ignored, so padding
    // after the check line does not hide it.
    const std::size_t end = text.find_last_not_of(" \t\r\n\f\x1a");
    if (end == std::string_view::npos) throw EKernoError(label + ": the file is empty: it holds no settings");
    // A comment that never ends would take every line after it along.
    bool inComment = false;
    std::size_t opened = 0;
    // Braces do not nest here: the first "}" closes the comment whatever came before it. The last
    // "{" left open is the one reported.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!inComment && text[i] == '{') {
            inComment = true;
            opened = i;
        } else if (inComment && text[i] == '}') {
            inComment = false;
        }
    }
    if (inComment)
        fail(LineAt(text, opened),
             "a \"{\" opens a comment that never ends, which would hide every line after it; the file may "
             "have been cut short or changed by hand");
    // Finds the start of the last non-blank line, which in a sealed file is the check line.
    const std::size_t lastStart = [&] {
        const std::size_t nl = text.rfind('\n', end);
        return nl == std::string_view::npos ? 0 : nl + 1;
    }();
    const std::string_view last = text.substr(lastStart, end + 1 - lastStart);
    const std::size_t at = AfterMark(text);
    const std::string_view cutShort = "it was cut short or changed after it was saved";
    if (last.starts_with(std::string(kCheckKey) + ",")) {
        const int line = LineAt(text, lastStart);
        // The check line must end in a line end, because SealSettingsText always writes one;
        // without it, the line itself may have been cut.
        if (text.substr(end + 1).find('\n') == std::string_view::npos)
            fail(line, "the file ends within its check line: " + std::string(cutShort));
        const std::string_view fields = last.substr(kCheckKey.size() + 1);
        const std::size_t comma = fields.find(',');
        const std::string countText = TrimText(fields.substr(0, comma));
        const std::string digest = comma == std::string_view::npos ? std::string() : TrimText(fields.substr(comma + 1));
        const std::string_view body = text.substr(0, lastStart);
        // The count and the digest cover the text before the check line, just as SealSettingsText
        // computed them.
        const int lines = CountLines(body);
        if (countText != std::to_string(lines))
            fail(line, "the check line counts " + countText + " lines before it, but " + std::to_string(lines) +
                           " are there: " + std::string(cutShort));
        if (digest != DigestOf(body))
            fail(line, "the lines before the check line are not those that were saved: " + std::string(cutShort));
        return;
    }
    // No check line at the end, yet a version line right after the mark: the text after the
    // version line was lost.
    if (text.substr(at).starts_with(std::string(kAnnounceKey) + ","))
        fail(LineAt(text, end), "the file ends here, without the check line that line " +
                                    std::to_string(LineAt(text, at)) + " announces: " + std::string(cutShort));
    // Cut before its announcement was whole: the mark, or the first letters.
    const std::string whole = (at > 0 ? std::string(text.substr(0, at)) : std::string()) + std::string(kAnnounceLine);
    const std::string head = std::string(CombinedModelMark) + "\r\n" + std::string(kAnnounceLine);
    // The text is only a start of the expected first lines, with or without the mark, so the cut
    // fell inside them.
    if (whole.starts_with(text) || head.starts_with(text))
        fail(LineAt(text, end), "the file ends within its first lines: " + std::string(cutShort));
}

namespace {

// Every line of a settings file outside its comments starts with a name and
// a comma ("titl,..."); the first line that does not tells that the file is
// something else, a spreadsheet's text say. Returns that line's number, or 0.
int FirstLineNoSetting(std::string_view text) {
    // Lines are split at LF, numbered from 1, and trimmed. Blank lines, lines starting with "***"
    // and the 0x1a byte are skipped. A comment that opens on a line and closes on a later one is
    // skipped up to its "}".
    int number = 0;
    bool inComment = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (inComment) {
            const std::size_t close = line.find('}');
            if (close == std::string_view::npos) continue;
            inComment = false;
            line.remove_prefix(close + 1);
        }
        const std::string trimmed = TrimText(line);
        if (trimmed.empty() || trimmed.starts_with("***") || trimmed.starts_with("\x1a")) continue;
        // A line that opens a comment is skipped as a whole; only when its "}" is missing do the
        // following lines count as comment.
        if (trimmed.front() == '{') {
            inComment = trimmed.find('}') == std::string::npos;
            continue;
        }
        const std::size_t comma = trimmed.find(',');
        const std::string_view key = std::string_view(trimmed).substr(0, comma);
        // The key must start with a letter and hold only letters, digits, underscores or spaces
        // before a comma. "CondVar,..." passes, but "12,34" and a line without a comma give that
        // line's number.
        const bool named = comma != std::string::npos && !key.empty() &&
                           std::isalpha(static_cast<unsigned char>(key.front())) &&
                           std::all_of(key.begin(), key.end(), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ' ';
                           });
        if (!named) return number;
    }
    return 0;
}

}  // namespace

// An empty name or a missing file yields empty content rather than an error. A path that exists
// but is not a regular file throws EFileError.
TFileContent ReadSettingsFile(const std::string& aFileName) {
    std::error_code ec;
    if (aFileName.empty() || !std::filesystem::exists(aFileName, ec)) return TFileContent();
    if (!std::filesystem::is_regular_file(aFileName, ec))
        throw EFileError("Cannot read \"" + aFileName + "\": not a file");
    const std::string text = ReadTextFile(aFileName);
    // The seal check runs before the format test, so a cut file is reported as cut rather than as
    // some other kind of file.
    CheckSettingsText(text, aFileName);
    if (const int line = FirstLineNoSetting(text))
        throw EKernoError("\"" + aFileName + "\" is not a settings file: line " + std::to_string(line) +
                          " is no setting (a settings line starts with a name and a comma, as \"titl,...\"). "
                          "Data open as a data file or as tab or comma delimited text");
    return TFileContent::FromText(text, aFileName);
}

// The last "file," line wins, and type returns to 1 for each line. Example: "file,2\tdata.csv"
// gives type 2 and "data.csv"; "file,data.csv" gives type 1. Without such a line the path is empty
// and type is 1.
std::string SettingsDataFile(const std::string& settingsFile, int& type) {
    // A file cut short could name a data file that is not the one meant.
    const TFileContent content = ReadSettingsFile(settingsFile);
    std::string path;
    type = 1;
    for (int i = 0; i < content.Count(); ++i) {
        const std::string& line = content.Line(i);
        if (line.size() < 5 || !SameText(line.substr(0, 5), "file,")) continue;
        std::string value = line.substr(5);
        auto tab = value.find('\t');
        type = 1;
        if (tab != std::string::npos) {
            auto t = ParseNumber(value.substr(0, tab));
            if (t && *t >= 1 && *t <= 4) type = static_cast<int>(*t);
            value = value.substr(tab + 1);
        }
        path = TrimText(value);
    }
    return path;
}

namespace {

// A name's index in each list is the enum value written and read, so the lists' order must match
// the enums.
const char* const kStandNames[] = {"None", "Norm", "MinMax"};
const char* const kDissimNames[] = {"Euclid", "CityBlock", "CordDist", "Chebychev"};
const char* const kPredictionNames[] = {"InvDist", "MovingAv", "LocRegr", "MultRegr"};

template <size_t N>
int IndexOfName(const char* const (&names)[N], const std::string& value) {
    // Matching is exact and case-sensitive. The -1 for an unknown name makes the reader leave the
    // setting unchanged.
    for (size_t i = 0; i < N; ++i)
        if (value == names[i]) return static_cast<int>(i);
    return -1;
}

template <size_t N>
std::string NameOf(const char* const (&names)[N], unsigned index) {
    // An index out of range writes an empty name, which reads back as no match.
    return index < N ? names[index] : "";
}

// Braces open comments and line breaks end lines when the file is read back,
// so such a text would not come back; it is refused rather than garbled.
bool Writable(const std::string& text) { return text.find_first_of("{}\r\n") == std::string::npos; }

// Refuses text with braces or line breaks by throwing EKernoError instead of writing a line that
// would read back differently.
std::string Field(const std::string& text) {
    if (!Writable(text)) throw EKernoError("Cannot write this field: " + text);
    return text;
}

// "NAN" reads back through IsMissingText, which ignores case, as MissingFloat, so missing values
// round-trip.
std::string GeneralText(double x) { return IsMissingFloat(x) || std::isnan(x) ? "NAN" : FormatGeneral(15, x); }

// The fields of one line, split at every comma; absent fields read as empty.
class TSettingsLine {
public:
    // Always stores at least one field, even for an empty line, so Key() is safe. Fields are split
    // at every comma and trimmed only when read through Field.
    explicit TSettingsLine(const std::string& line) {
        size_t start = 0;
        for (;;) {
            const size_t comma = line.find(',', start);
            if (comma == std::string::npos) {
                fields_.push_back(line.substr(start));
                break;
            }
            fields_.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
    }
    const std::string& Key() const { return fields_.front(); }
    // Field n counted from 1 (the key), trimmed.
    std::string Field(size_t n) const { return n >= 1 && n <= fields_.size() ? TrimText(fields_[n - 1]) : ""; }

private:
    std::vector<std::string> fields_;
};

// Prefixes the message with content.Where(), so the error carries the position that the content
// reports.
[[noreturn]] void Fail(const TFileContent& c, const std::string& message) { throw EKernoError(c.Where() + message); }

std::string FileLabel(const TFileContent& c) {
    return c.FileName().empty() ? std::string("text") : "\"" + c.FileName() + "\"";
}

bool IsMissingText(const std::string& text) { return SameText(text, "nan"); }

// Accepts only whole numbers within the 32-bit range: "3.0" gives 3, while "3.5" and "3000000000"
// fail.
std::int32_t IntegerField(const TFileContent& c, const std::string& text) {
    const auto v = ParseNumber(text);
    if (!v || *v != std::trunc(*v) || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max())
        Fail(c, "'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(*v);
}

// Any case of "nan" gives MissingFloat; other text must parse as a number.
double RealField(const TFileContent& c, const std::string& text) {
    if (IsMissingText(text)) return MissingFloat();
    const auto v = ParseNumber(text);
    if (!v) Fail(c, "'" + text + "' is not a valid floating point value");
    return *v;
}

// Only values from TrNone up to but not including trLast are accepted.
TKerTransform TransformField(const TFileContent& c, const std::string& text) {
    const std::int32_t t = IntegerField(c, text);
    if (t < TrNone || t >= trLast) Fail(c, "'" + text + "' is not a transformation");
    return static_cast<TKerTransform>(t);
}

// A numeric option with the values it may take.
struct TOption {
    TOptionLimit Limit;
    bool Integer;       // rounded to the nearest whole number, halves to even
    bool MayBeMissing;  // "NAN" stands for none
};

// Looks up the key by a linear search over each limit's Key; unknown keys give null and fall to
// the later branches of the reader.
const TOption* FindOption(const std::string& key) {
    namespace L = OptionLimits;
    static const TOption options[] = {
        {L::NNearestPoints, true, false},
        {L::CritDissimPerc, true, false},
        {L::NBootstrap, true, false},
        {L::MinNearestPoints, true, false},
        {L::MaxNearestPoints, true, false},
        {L::GofMethod, true, false},
        {L::VaseSize, true, false},
        {L::Threads, true, false},
        {L::LimitsRule, true, false},
        {L::FontSize, true, false},
        {{"fcol", -2147483648.0, 2147483647.0}, true, false},
        {L::DistPower, false, false},
        {L::MinDistance, false, true},
        {L::MaxDistance, false, true},
        {L::BootFract, false, false},
        {L::CL_p, false, false},
        {L::MinWeight, false, false},
        {L::MaxWeight, false, false},
        {L::MinRange, false, false},
        {L::MaxRange, false, false},
        {L::MinDistPower, false, false},
        {L::MaxDistPower, false, false},
        {L::ConvCrit, false, false},
        {L::GofInc, false, false},
    };
    for (const TOption& o : options)
        if (key == o.Limit.Key) return &o;
    return nullptr;
}

// The option's value from its text. Whatever would not predict (no number,
// an infinity, a missing value where one is needed, a value beyond the
// option's limits) is refused: a model read from a file must predict as the
// model that wrote it.
double OptionNumber(const TFileContent& c, const TOption& o, const std::string& text) {
    if (IsMissingText(text)) {
        if (o.MayBeMissing) return MissingFloat();
        if (o.Integer) Fail(c, "'" + text + "' is not a valid integer value");
        Fail(c, o.Limit.OutOfRange(text));
    }
    const auto v = ParseNumber(text);
    if (!v) Fail(c, o.Limit.OutOfRange(text));
    // nearbyint rounds before the limit test, so under the default rounding mode 2.5 gives 2 and
    // 3.5 gives 4, and the rounded value is the one checked.
    const double x = o.Integer ? std::nearbyint(*v) : *v;
    if (!o.Limit.Contains(x)) Fail(c, o.Limit.OutOfRange(text));
    return x;
}

// The integer cast is made once and used only by the integer keys. Font keys go to a local when
// the host has no font, so they are read and discarded.
void SetOption(TKernoModel& m, TFontDesc* font, const std::string& key, double x) {
    TAdvancedOptions& o = m.Opt();
    TFontDesc ignored;
    TFontDesc& f = font ? *font : ignored;
    const auto i = static_cast<std::int32_t>(x);
    if (key == "nnea") m.NNearestPoints = i;
    else if (key == "crdi") m.CritDissimPerc = i;
    else if (key == "nboo") o.NBootstrap = static_cast<std::uint32_t>(i);
    else if (key == "mine") o.MinNearestPoints = i;
    else if (key == "mane") o.MaxNearestPoints = i;
    else if (key == "gofm") o.GofMethod = static_cast<TGofMethod>(i);
    else if (key == "vase") o.VaseSize = static_cast<std::uint32_t>(i);
    else if (key == "thrd") o.Threads = i;
    else if (key == "clmt") o.LimitsRule = static_cast<TLimitsRule>(i);
    else if (key == "fsiz") f.Size = i;
    else if (key == "fcol") f.Color = i;
    else if (key == "dpow") m.DistPower = x;
    else if (key == "mind") m.MinDistance = x;
    else if (key == "maxd") m.MaxDistance = x;
    else if (key == "boof") o.BootFract = x;
    else if (key == "cl_p") o.CL_p = x;
    else if (key == "miwe") o.minWeight = x;
    else if (key == "mawe") o.maxWeight = x;
    else if (key == "mira") o.minRange = x;
    else if (key == "mara") o.maxRange = x;
    else if (key == "midi") o.MinDistPower = x;
    else if (key == "madi") o.MaxDistPower = x;
    else if (key == "cnvr") o.ConvCrit = x;
    else if (key == "gofi") o.GofInc = x;
}

// A response whose variable or category view the host does not know is skipped without error.
// Fields are 2 name, 3 category and 4 transformation.
void ReadResponseLine(TKernoModel& m, const TSettingsLine& L, const TFileContent& c) {
    TVariable* var = m.Host().FindVariable(L.Field(2));
    if (!var) return;
    const std::string category = L.Field(3);
    if (!category.empty()) {
        var = dynamic_cast<TVariable*>(var->GetCategoryVariable(category));
        if (!var) return;
    }
    auto rv = std::make_unique<TResponseVar>(var);
    rv->FTransformation = TransformField(c, L.Field(4));
    m.AddResponseVar(std::move(rv));
}

// Fields are 2 name, 3 category, 4 transformation, 5 weight and 6 value. Unlike a response, an
// unknown category keeps the conditional on the base variable.
void ReadConditionLine(TKernoModel& m, const TSettingsLine& L, const TFileContent& c) {
    TVariable* var = m.Host().FindVariable(L.Field(2));
    if (!var) return;
    auto cv = std::make_unique<TConditionalVar>(var);
    cv->FTransformation = TransformField(c, L.Field(4));
    const std::string category = L.Field(3);
    if (!category.empty())
        if (auto* view = dynamic_cast<TVariable*>(var->GetCategoryVariable(category))) cv->SetVariable(view);
    // A missing weight is written as an empty field. A weight the optimiser
    // could not have set would make every distance infinite.
    const std::string weight = L.Field(5);
    cv->FWeight = weight.empty() ? MissingFloat() : RealField(c, weight);
    // NaN fails both comparisons, so a weight given as a number must lie between 0 and 1e6.
    if (!IsMissingFloat(cv->FWeight) && !(cv->FWeight >= 0 && cv->FWeight <= 1e6))
        Fail(c, "the weight of " + L.Field(2) + " must lie between 0 and 1000000, not " + weight);
    if (cv->FValue) cv->FValue->SetAsString(L.Field(6));
    m.AddConditionalVar(std::move(cv));
}

// Fields are 2 the cross-validation flag, 3 the operator and 4 the variable name; the rest depend
// on the key.
void ReadSelectionLine(TKernoModel& m, const TSettingsLine& L, const TFileContent& c, bool encoded) {
    const std::string& key = L.Key();
    const bool changeInCrossVal = IntegerField(c, L.Field(2)) != 0;
    const std::int32_t oper = IntegerField(c, L.Field(3));
    const std::string name = L.Field(4);
    TVariable* var = name.empty() ? nullptr : m.Host().FindVariable(name);
    std::unique_ptr<TSelectionVar> sv;
    if (var) {
        sv = std::make_unique<TSelectionVar>(var, oper);
        if (key == "SelVar1") {
            sv->FMeanValue = RealField(c, L.Field(5));
            sv->FRelRange = RealField(c, L.Field(6));
        } else if (key == "SelVar0") {
            sv->FMin = RealField(c, L.Field(5));
            sv->FMax = RealField(c, L.Field(6));
        } else {
            // Classes are read until the first empty field, which the trailing comma written by
            // SaveModel supplies.
            for (size_t n = 5;; ++n) {
                const std::string k = L.Field(n);
                if (k.empty()) break;
                sv->AddClass(k);
            }
        }
    } else if (key == "SelVar3") {
        sv = std::make_unique<TSelectionVar>(nullptr, oper);
        sv->FCondition = encoded ? DecodeSettingsText(L.Field(5)) : L.Field(5);
    } else {
        return;
    }
    sv->FChangeInCrossVal = changeInCrossVal;
    m.AddSelectionVar(std::move(sv));
}

// The count is applied before first is checked. When the list holds no entries, first must be 0;
// with a count of 5 it may be 0 to 4.
void ReadFileMax(TFileList& files, const TSettingsLine& L, const TFileContent& c) {
    const std::int32_t count = IntegerField(c, L.Field(2));
    const std::int32_t first = IntegerField(c, L.Field(3));
    files.SetMaxListedFiles(count);
    if (first < 0 || first >= std::max(files.MaxListedFiles(), 1))
        Fail(c, "the first recent file " + L.Field(3) + " lies outside the list");
    files.SetFirst(first);
}

// Slots past MaxFiles are ignored. "-1" clears the slot; otherwise field 2 is the type and field 3
// the name.
void ReadFileLst(TFileList& files, int slot, const TSettingsLine& L, const TFileContent& c) {
    if (slot >= TFileList::MaxFiles) return;
    const std::string value = L.Field(2);
    if (value == "-1") {
        files.ChangeFile(slot, "", 0);
        return;
    }
    files.ChangeFile(slot, L.Field(3), IntegerField(c, value));
}

// The database acts on the line. When that reloads the data, the variables
// this model holds are gone with them: the model drops them as well.
void PassToHost(TKernoModel& m, const std::string& key, const std::string& value, bool& anyVariables) {
    TModelHost& host = m.Host();
    // The host's reset counter before and after the call tells whether the host reloaded its data.
    // The model is reset then too, even when the call throws.
    const unsigned before = host.ModelResets();
    try {
        host.ReadSettingsLine(key, value);
    } catch (...) {
        if (host.ModelResets() != before) m.ResetModel();
        throw;
    }
    if (host.ModelResets() != before) {
        m.ResetModel();
        anyVariables = false;
    }
}

}  // namespace

// Reads lines from the current line up to endLine, which is clamped to the content's length. On
// success with variables present, the model ends holding a fresh prediction.
void ReadModelLines(TKernoModel& m, TFileContent& content, int endLine, bool ReadFileList) {
    endLine = std::min(endLine, content.Count());
    const int start = content.CurrentLine();
    // Control characters other than tabs mark a binary file: refused before
    // anything changes.
    auto binary = [](const std::string& line) {
        return std::any_of(line.begin(), line.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < ' ' && ch != '\t'; });
    };
    // The whole range is scanned for binary lines before ResetModel, so a refused file leaves the
    // model untouched.
    for (int i = start; i < endLine; ++i)
        if (binary(content.Line(i))) {
            // Moves the current line past the offending line before failing, so that Fail reports
            // its position through content.Where().
            content.SetCurrentLine(i + 1);
            Fail(content, "this is not a settings file");
        }
    m.ResetModel();
    TModelHost& host = m.Host();
    TFileList* files = ReadFileList ? host.RecentFiles() : nullptr;
    TFontDesc* font = host.WindowFont();
    bool anyVariables = false;
    int fileSlot = 0;
    // The line of each selection criterion read, so that one that cannot
    // select is reported where it stands.
    std::vector<int> criterionLines;
    // After each line, criterion i maps to the source line that added it. A host reset that
    // dropped criteria shrinks the list to match.
    auto noteCriteria = [&] {
        const auto count = static_cast<size_t>(m.SelectionVars.Count());
        if (criterionLines.size() > count) criterionLines.resize(count);
        while (criterionLines.size() < count) criterionLines.push_back(content.LastSourceLine());
    };
    // Files that end with a check line were written with their titles and
    // free conditions encoded; older files hold them as they are.
    const bool encoded = AnnouncesCheckLine(content);
    // Keys are tested in a fixed order, and anything no branch claims goes to the host. Without
    // ReadFileList, FileMax and FileLst lines also end up there.
    while (content.CurrentLine() < endLine) {
        const TSettingsLine L(content.ReadString());
        const std::string& key = L.Key();
        const std::string value = L.Field(2);
        if (key == kAnnounceKey || key == kCheckKey) {
            // The file was checked as a whole before it was read.
        } else if (key == "stan") {
            if (int i = IndexOfName(kStandNames, value); i >= 0) m.StandMethod = static_cast<TStandardize>(i);
        } else if (key == "diss") {
            if (int i = IndexOfName(kDissimNames, value); i >= 0) m.DissimilMethod = static_cast<TDissimilarity>(i);
        } else if (key == "prme") {
            if (int i = IndexOfName(kPredictionNames, value); i >= 0)
                m.PredictionMethod = static_cast<TPredictionMethod>(i);
        } else if (key == "titl") {
            m.SetTitle(encoded ? DecodeSettingsText(value) : value);
        } else if (ReadFileList && key == "FileMax") {
            if (files) ReadFileMax(*files, L, content);
        } else if (ReadFileList && key == "FileLst") {
            if (files) ReadFileLst(*files, fileSlot, L, content);
            // The slot advances for each FileLst line, even without a list, so slots follow the
            // order of the lines.
            ++fileSlot;
        } else if (key == "RespVar") {
            // Taken whatever the name looks like: a variable may be called "2010".
            anyVariables = true;
            ReadResponseLine(m, L, content);
        } else if (key == "CondVar") {
            anyVariables = true;
            ReadConditionLine(m, L, content);
        } else if (key == "fnam") {
            if (font) font->Name = value;
        } else if (const TOption* option = FindOption(key)) {
            SetOption(m, font, key, OptionNumber(content, *option, value));
        } else if (key.starts_with("SelVar")) {
            ReadSelectionLine(m, L, content, encoded);
        } else if (key == "fsty") {
            if (font) font->SetStyleLetters(value);
        } else {
            // A host error that already names the file is rethrown as it is; any other is rethrown
            // with this file's position.
            try {
                PassToHost(m, key, value, anyVariables);
            } catch (const EKernoError& e) {
                // The host's keys are refused where they stand, as the model's own.
                const std::string what = e.what();
                if (what.find(FileLabel(content)) != std::string::npos) throw;
                Fail(content, what);
            }
        }
        noteCriteria();
    }
    // Without any variable lines, or after a host reset dropped them, there is nothing to predict.
    if (!anyVariables) return;
    // The model shows its prediction at once.
    m.SetChangedselection(true);
    // The model's selection is installed on the table before cases are selected, and distances,
    // sorting and prediction follow in that order.
    try {
        host.UseModel(m);
        m.SelectCases();
        m.CalcDistances();
        m.SortCases();
        m.PredictResponses();
    } catch (const ESelectionError& e) {
        m.SetChangedselection(true);
        const auto i = static_cast<size_t>(e.Criterion);
        const std::string line = i < criterionLines.size() ? ", line " + std::to_string(criterionLines[i]) : "";
        throw EExpressionError(FileLabel(content) + line + ": " + e.what(), e.Position(), e.Expression());
    } catch (const EKernoError& e) {
        m.SetChangedselection(true);
        throw EKernoError(FileLabel(content) + ": " + e.what());
    }
    m.FHasPrediction = true;
}

// A null content is ignored; otherwise reading starts from the content's current line and runs to
// its end.
void TKernoModel::ReadModel(TFileContent* aFileContent, bool ReadFileList) {
    if (!aFileContent) return;
    ReadModelLines(*this, *aFileContent, aFileContent->Count(), ReadFileList);
}

// Writes each option, even at its default, except the two guarded below. Variables and criteria
// follow when asked for, then the recent-file list and finally the host's own lines, all with CRLF
// line ends.
void TKernoModel::SaveModel(std::ostream& F, bool SaveVariables) {
    const TAdvancedOptions& o = Opt();
    auto line = [&](const char* key, const std::string& value) { F << key << ',' << value << "\r\n"; };
    auto integer = [](long long v) { return std::to_string(v); };
    const TFontDesc* hostFont = FHost.WindowFont();
    // Without a host font the default TFontDesc is written, so every font key is still present.
    const TFontDesc font = hostFont ? *hostFont : TFontDesc{};

    // Encoded, so that any title comes back whole; the file's check line
    // tells readers that it is.
    line("titl", EncodeSettingsText(FTitle));
    line("stan", NameOf(kStandNames, StandMethod));
    line("diss", NameOf(kDissimNames, DissimilMethod));
    line("prme", NameOf(kPredictionNames, PredictionMethod));
    line("nnea", integer(NNearestPoints));
    // Reals use the fixed scientific form with 14 decimals, which RealField and ParseNumber read
    // back.
    line("dpow", SettingsRealText(DistPower));
    line("mind", SettingsRealText(MinDistance));
    line("maxd", SettingsRealText(MaxDistance));
    line("crdi", integer(CritDissimPerc));
    line("nboo", integer(o.NBootstrap));
    line("boof", SettingsRealText(o.BootFract));
    line("cl_p", SettingsRealText(o.CL_p));
    line("miwe", SettingsRealText(o.minWeight));
    line("mawe", SettingsRealText(o.maxWeight));
    line("mira", SettingsRealText(o.minRange));
    line("mara", SettingsRealText(o.maxRange));
    line("mine", integer(o.MinNearestPoints));
    line("mane", integer(o.MaxNearestPoints));
    line("midi", SettingsRealText(o.MinDistPower));
    line("madi", SettingsRealText(o.MaxDistPower));
    line("gofm", integer(o.GofMethod));
    line("vase", integer(o.VaseSize));
    line("cnvr", SettingsRealText(o.ConvCrit));
    line("gofi", SettingsRealText(o.GofInc));
    // Only when set: files of every other setting stay as they were.
    if (o.Threads != 0) line("thrd", integer(o.Threads));
    if (o.LimitsRule != cl_Percentile) line("clmt", integer(o.LimitsRule));
    line("fsiz", integer(font.Size));
    line("fnam", Field(font.Name));
    line("fcol", integer(font.Color));
    line("fsty", font.StyleLetters());

    if (SaveVariables) {
        // Writes FOriginalRespVars rather than ResponseVars. Entries without a variable are left
        // out.
        for (const auto* rv : FOriginalRespVars) {
            if (!rv->FVariable) continue;
            line("RespVar", Field(rv->FVariable->Name()) + "," + Field(rv->FVariable->CurrentCategory()) + "," +
                                integer(rv->FTransformation));
        }
        for (const auto* cv : ConditionalVars) {
            if (!cv->FVariable) continue;
            // The fields come in the order ReadConditionLine expects them: name, category,
            // transformation, weight and value.
            line("CondVar", Field(cv->FVariable->Name()) + "," + Field(cv->FVariable->CurrentCategory()) + "," +
                                integer(cv->FTransformation) + "," + FormatGeneral(10, cv->FWeight) + "," +
                                Field(cv->FValue ? cv->FValue->AsString() : std::string()));
        }
        for (auto* sv : SelectionVars) {
            // head is the cross-validation flag and the operator, ending in a comma, ready for the
            // name.
            const std::string head =
                std::string(sv->ChangeInCrossVal() ? "1" : "0") + "," + integer(sv->FOper) + ",";
            if (!sv->FVariable) {
                // The extra comma leaves field 4, the name, empty, which is how the reader
                // recognises SelVar3.
                line("SelVar3", head + "," + EncodeSettingsText(sv->CleanCondition()));
                continue;
            }
            const std::string name = Field(sv->FVariable->Name());
            if (sv->IsNominal()) {
                std::string classes;
                // Each class is followed by a comma, so the line ends with an empty field that
                // stops the reader's loop.
                for (const auto& k : *sv->Classes()) classes += Field(k) + ",";
                line("SelVar2", head + name + "," + classes);
            } else if (!IsMissingFloat(sv->FRelRange)) {
                line("SelVar1", head + name + "," + GeneralText(sv->FMeanValue) + "," + GeneralText(sv->FRelRange));
            } else {
                line("SelVar0", head + name + "," + GeneralText(sv->FMin) + "," + GeneralText(sv->FMax));
            }
        }
    }

    const TFileList* files = FHost.RecentFiles();
    const int count = files ? files->MaxListedFiles() : 0;
    // Without a recent-file list, "FileMax,0,0" is written, which ReadFileMax accepts.
    line("FileMax", integer(count) + "," + integer(files ? files->First() : 0));
    for (int i = 0; i < count; ++i) {
        const TFileEntry& e = files->Files(i);
        // A name that would not read back is left out rather than garbling the file.
        if (e.Empty() || !Writable(e.Name))
            line("FileLst", "-1,");
        else
            line("FileLst", integer(e.Type) + "," + e.Name);
    }
    // The host writes its lines last, after the recent files.
    FHost.WriteSettingsLines(F);
}

// The model's lines are collected first so that the seal can count and digest all of them.
std::string ModelSettingsText(TKernoModel& aModel, bool SaveVariables) {
    std::ostringstream lines;
    aModel.SaveModel(lines, SaveVariables);
    return SealSettingsText(lines.str());
}

void SaveModelFile(TKernoModel& aModel, const std::string& aFileName, bool SaveVariables) {
    // The whole sealed text is built before anything is written to F, so a field refused by Field
    // throws before the stream receives any byte.
    SaveFileSafely(aFileName, [&](std::ostream& F) { F << ModelSettingsText(aModel, SaveVariables); });
}

}  // namespace kerno

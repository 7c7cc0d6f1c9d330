// The framework's data file: a header line, then for every table a section
// of variable declarations and a section of data lines, one datum per line.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "core/FileContent.h"
#include "core/KerBase.h"
#include "core/KerDelim.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// A data line names its full ID, the variable and the value: more fields than
// this cannot belong to any table.
constexpr int MaxDataFields = 21;

[[noreturn]] void FailAt(const TFileContent& content, const std::string& message) {
    throw EKernoError(content.Where() + message);
}

// Braces start comments and "[" starts a section when the file is read back,
// so a text holding them would come back changed; refuse it instead.
std::string FileField(const std::string& text) {
    if (text.find_first_of("{}[") != std::string::npos) throw EKernoError("Cannot write this field: " + text);
    return QuoteField(text);
}

// Line breaks inside a value (memo texts) are written as the file's own line
// ends; the reader joins the lines again.
void WriteValueText(std::ostream& F, const std::string& text) {
    std::string quoted = FileField(text);
    size_t start = 0;
    for (size_t nl; (nl = quoted.find('\n', start)) != std::string::npos; start = nl + 1) {
        size_t end = nl;
        if (end > start && quoted[end - 1] == '\r') --end;
        F.write(quoted.data() + start, static_cast<std::streamsize>(end - start));
        F << "\r\n";
    }
    F.write(quoted.data() + start, static_cast<std::streamsize>(quoted.size() - start));
}

// A comment with its lines ended as the file's lines are.
std::string CrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool NeedsDefaultLine(const TVariable& v) {
    return v.Defaults.Transformation != TrNone || std::fabs(v.Defaults.Weight - 1.0) > 1e-10;
}

void WriteDefaultAndGroup(std::ostream& F, const TVariable& v) {
    if (NeedsDefaultLine(v))
        F << FileField(v.Name()) << ",DEFAULT," << FormatGeneral(5, v.Defaults.Weight) << ','
          << FileField(TransformName(v.Defaults.Transformation)) << ";\r\n";
    if (v.VarGroup() != "Other") F << FileField(v.Name()) << ",VARGROUP," << FileField(v.VarGroup()) << ";\r\n";
}

// The lines of a section run up to the next section line, which is left for
// the file loop (a logical line never runs into it).
template <class Handle>
void ReadSection(TFileContent& content, Handle handle) {
    while (!content.Eof() && content.LineView(content.CurrentLine()).find('[') == std::string_view::npos)
        handle(content.ReadLineView());
}

}  // namespace

void TKernoTable::ReadAdditionalFields(TFileContent& content) {
    std::vector<std::string> f;
    ReadSection(content, [&](std::string_view line) {
        f.resize(SplitFields(line, f));
        auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
        std::string name = at(0), second = at(1);
        if (TrimText(name).empty()) FailAt(content, "A variable needs a name");
        if (SameText(second, "DEFAULT")) {
            TVariable* v = AddAdditionalField(name);
            auto weight = ParseNumber(TrimText(at(2)));
            if (!weight) FailAt(content, "'" + at(2) + "' is not a valid floating point value");
            v->Defaults.Weight = *weight;
            v->Defaults.Transformation = TransformFromName(TrimText(at(3)));
            return;
        }
        if (SameText(second, "VARGROUP")) {
            AddAdditionalField(name)->SetVarGroup(at(2));
            return;
        }
        size_t next = SameText(second, "BASE") ? 2 : 1;
        std::string fullName = at(next), typeText = TrimText(at(next + 1));
        TValType type = vt_nothing;
        if (!typeText.empty() && !ValueTypeFromText(typeText, type)) FailAt(content, "Unknown type \"" + typeText + "\" of " + name);
        std::string expression;
        if (type == vt_Calculated || type == vt_CalcString) expression = at(next + 2);
        TVariable* v = AddAdditionalField(name, fullName, ValueTypeText(type), nullptr, expression);
        if (type == vt_ordinal) {
            std::string categories = at(next + 2);
            size_t start = 0;
            while (start <= categories.size() && !categories.empty()) {
                size_t bar = categories.find('|', start);
                std::string piece = TrimText(categories.substr(start, bar == std::string::npos ? bar : bar - start));
                if (!piece.empty()) v->CheckCategory(piece);
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
        }
    });
}

TDataLinesResult TKernoTable::ReadFields(TFileContent& content, bool emptyKeeps) {
    TDataLinesResult result;
    std::vector<std::pair<std::string, int>>& skipped = result.Skipped;
    const auto n = static_cast<size_t>(FNFullIDs);
    // The fields are views into the line: a data line costs no copy.
    std::vector<std::string_view> fields;
    ReadSection(content, [&](std::string_view line) {
        const std::size_t count = SplitFieldViews(line, fields);
        if (count > static_cast<std::size_t>(MaxDataFields))
            FailAt(content, "Too many fields in a data line (more than " + std::to_string(MaxDataFields) + ")");
        if (count >= n + 2) {
            // A value its variable cannot hold is told, not dropped in silence.
            if (TVariable* v = FindDataField(TrimmedView(fields[n]))) {
                if (emptyKeeps && IsMissingCell(*v, fields[n + 1])) return;
                if (!v->CalculatedField() && !VariableCanHold(*v, fields[n + 1])) {
                    result.Refused.push_back(
                        {content.LastSourceLine(), 0, v->Name(), v->ValueTypeStr(), std::string(fields[n + 1])});
                    return;
                }
            }
        }
        bool stored = false;
        try {
            stored = AddFullDatum(std::span<const std::string_view>(fields.data(), count));
        } catch (const EKernoError& e) {
            FailAt(content, e.what());
        }
        // Left out: an unknown variable (or a refused text, which is no news).
        if (stored) return;
        const std::string_view name = TrimmedView(fields[n]);
        if (!FindAdditionalField(name)) skipped.emplace_back(name, content.LastSourceLine());
    });
    return result;
}

void TKernoTable::WriteVariables(std::ostream& F) {
    bool keyLines = false;
    for (auto* k : FUniqueFields) keyLines = keyLines || NeedsDefaultLine(*k) || k->VarGroup() != "Other";
    if (FAdditionalFields.Count() == 0 && !keyLines) return;
    F << "\r\n[\"" << OutFileCategory() << "\" variables]\r\n";
    for (auto* v : FAdditionalFields) {
        F << FileField(v->Name()) << ",BASE," << FileField(v->FullName()) << ',' << FileField(v->ValueTypeStr());
        if (v->CalculatedField()) {
            F << ',' << FileField(v->Expression());
        } else if (v->ValueType() == vt_ordinal && v->Categories()) {
            // One field for the whole list, so that categories needing quotes
            // come back as they were.
            std::string list;
            for (int i = 0; i < v->Categories()->Count(); ++i) {
                if (i > 0) list += '|';
                list += v->Categories()->Text(i);
            }
            F << ',' << FileField(list);
        }
        F << ";\r\n";
        WriteDefaultAndGroup(F, *v);
    }
    for (auto* k : FUniqueFields) WriteDefaultAndGroup(F, *k);
}

void TKernoTable::WriteRecords(std::ostream& F) {
    if (FRecords.Count() == 0) return;
    F << "\r\n[\"" << OutFileCategory() << "\" data]\r\n";
    std::vector<std::string> fullID;
    std::string prefix;
    // A table holds the newest datum of an ID first; writing each ID's data
    // oldest first keeps a file's line order through reading and saving.
    for (int begin = 0; begin < FRecords.Count();) {
        const std::int32_t id = FRecords.At(begin)->ID();
        int end = begin + 1;
        while (end < FRecords.Count() && FRecords.At(end)->ID() == id) ++end;
        fullID.clear();
        if (GetFullID(id, fullID)) {
            prefix.clear();
            for (const auto& part : fullID) prefix += FileField(part) + ',';
            for (int i = end - 1; i >= begin; --i) {
                TValue* value = FRecords.At(i)->Value();
                auto* variable = static_cast<TVariable*>(value->Parent());
                if (variable->CalculatedField()) continue;
                F << prefix << FileField(variable->Name()) << ',';
                WriteValueText(F, value->AsExactString());
                F << ";\r\n";
            }
        }
        begin = end;
    }
}

namespace {

// "12 data lines were skipped: unknown variable 'x' (line 40), ..." with the
// first line of the first few names: a file written for another layout of
// keys reads as cases without values, which must not pass in silence.
std::string SkippedLinesWarning(const std::vector<std::pair<std::string, int>>& skipped, const std::string& file) {
    constexpr size_t Shown = 3;
    // The first lines of the first names, and one more name if there is one
    // (for the "..."): a file of another layout may name thousands.
    std::vector<std::pair<std::string, int>> first;
    for (const auto& s : skipped) {
        if (first.size() > Shown) break;
        bool told = false;
        for (const auto& f : first) told = told || f.first == s.first;
        if (!told) first.push_back(s);
    }
    std::string text = "\"" + file + "\": " + std::to_string(skipped.size()) +
                       (skipped.size() == 1 ? " data line was skipped: " : " data lines were skipped: ");
    for (size_t i = 0; i < first.size() && i < Shown; ++i)
        text += (i > 0 ? ", " : "") + std::string("unknown variable '") + first[i].first + "' (line " +
                std::to_string(first[i].second) + ")";
    if (first.size() > Shown) text += " ...";
    return text;
}

}  // namespace

TImportResult TKerno::ReadDataFile(const std::string& aFileName, bool emptyKeeps) {
    TFileContent content(aFileName);
    for (const auto& comment : content.Comments())
        if (std::find(FFileComments.begin(), FFileComments.end(), comment) == FFileComments.end())
            FFileComments.push_back(comment);
    std::vector<std::pair<std::string, int>> skipped;
    std::vector<TRefusedCell> refused;
    content.ReadString();  // the header, whatever it says
    bool anySection = false;
    while (!content.Eof()) {
        std::string line = content.ReadString();
        if (line.find('[') == std::string::npos) continue;
        std::string lower = LowerCase(line);
        size_t q1 = lower.find('"');
        size_t q2 = q1 == std::string::npos ? q1 : lower.find('"', q1 + 1);
        if (q2 == std::string::npos) continue;
        std::string name = lower.substr(q1 + 1, q2 - q1 - 1);
        bool variables = lower.find(" variable") != std::string::npos;
        if (!variables && lower.find(" data") == std::string::npos) continue;
        anySection = true;
        TKernoTable* table = FindSectionTable(name);
        if (!table) continue;
        if (variables)
            table->ReadAdditionalFields(content);
        else {
            TDataLinesResult read = table->ReadFields(content, emptyKeeps);
            for (auto& line : read.Skipped) skipped.push_back(std::move(line));
            for (auto& cell : read.Refused) refused.push_back(std::move(cell));
        }
    }
    // Anything else (a spreadsheet's text, say) would read as no data at all.
    if (!anySection)
        throw EKernoError("\"" + aFileName +
                          "\" is not a data file: it has no section such as [\"Records\" data]. Delimited text "
                          "opens as a tab or comma delimited file");
    TImportResult result;
    if (!refused.empty()) result.Lost.push_back(RefusedCellsText(refused, aFileName));
    if (!skipped.empty()) result.Lost.push_back(SkippedLinesWarning(skipped, aFileName));
    result.Warnings = result.Lost;
    return result;
}

void TKerno::WriteDataFile(const std::string& aFileName) {
    SaveFileSafely(aFileName, [&](std::ostream& F) {
        std::ostringstream header;
        WriteFileHeader(header);
        const std::string head = header.str();
        F << head;
        // The notes of the file read come back after the header, those the
        // header writes itself once.
        for (const auto& comment : FFileComments) {
            if (head.find(comment) != std::string::npos || CrLf(comment).empty()) continue;
            if (head.find(CrLf(comment)) != std::string::npos) continue;
            F << CrLf(comment) << "\r\n";
        }
        for (auto* t : FTables) t->WriteVariables(F);
        for (auto* t : FTables) t->WriteRecords(F);
    });
}

}  // namespace kerno

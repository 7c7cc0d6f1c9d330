#include "cbr/KerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <vector>

#include "core/FileContent.h"
#include "core/FileLst.h"
#include "core/KerFile.h"
#include "core/KerStr.h"
#include "core/KerTable.h"

namespace kerno {

std::string TFontDesc::StyleLetters() const {
    std::string s;
    if (Bold) s += 'b';
    if (Italic) s += 'i';
    if (Underline) s += 'u';
    if (StrikeOut) s += 's';
    return s;
}

void TFontDesc::SetStyleLetters(std::string_view letters) {
    Bold = letters.find('b') != std::string_view::npos;
    Italic = letters.find('i') != std::string_view::npos;
    Underline = letters.find('u') != std::string_view::npos;
    StrikeOut = letters.find('s') != std::string_view::npos;
}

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
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return (mantissa[0] == '-' ? "" : " ") + mantissa + "E" + sign + digits;
}

namespace {

const char* const kStandNames[] = {"None", "Norm", "MinMax"};
const char* const kDissimNames[] = {"Euclid", "CityBlock", "CordDist", "Chebychev"};
const char* const kPredictionNames[] = {"InvDist", "MovingAv", "LocRegr", "MultRegr"};

template <size_t N>
int IndexOfName(const char* const (&names)[N], const std::string& value) {
    for (size_t i = 0; i < N; ++i)
        if (value == names[i]) return static_cast<int>(i);
    return -1;
}

template <size_t N>
std::string NameOf(const char* const (&names)[N], unsigned index) {
    return index < N ? names[index] : "";
}

// Braces open comments and line breaks end lines when the file is read back,
// so such a text would not come back; it is refused rather than garbled.
bool Writable(const std::string& text) { return text.find_first_of("{}\r\n") == std::string::npos; }

std::string Field(const std::string& text) {
    if (!Writable(text)) throw EKernoError("Cannot write this field: " + text);
    return text;
}

std::string GeneralText(double x) { return IsMissingFloat(x) || std::isnan(x) ? "NAN" : FormatGeneral(15, x); }

// The fields of one line, split at every comma; absent fields read as empty.
class TSettingsLine {
public:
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

[[noreturn]] void Fail(const TFileContent& c, const std::string& message) { throw EKernoError(c.Where() + message); }

std::string FileLabel(const TFileContent& c) {
    return c.FileName().empty() ? std::string("text") : "\"" + c.FileName() + "\"";
}

bool IsMissingText(const std::string& text) { return SameText(text, "nan"); }

std::int32_t IntegerField(const TFileContent& c, const std::string& text) {
    const auto v = ParseNumber(text);
    if (!v || *v != std::trunc(*v) || *v < std::numeric_limits<std::int32_t>::min() ||
        *v > std::numeric_limits<std::int32_t>::max())
        Fail(c, "'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(*v);
}

double RealField(const TFileContent& c, const std::string& text) {
    if (IsMissingText(text)) return MissingFloat();
    const auto v = ParseNumber(text);
    if (!v) Fail(c, "'" + text + "' is not a valid floating point value");
    return *v;
}

TKerTransform TransformField(const TFileContent& c, const std::string& text) {
    const std::int32_t t = IntegerField(c, text);
    if (t < TrNone || t >= trLast) Fail(c, "'" + text + "' is not a transformation");
    return static_cast<TKerTransform>(t);
}

// An option line's number: integers are rounded (halves to even) and must lie
// within the range the option can take.
class TOptionValue {
public:
    TOptionValue(const TFileContent& c, const std::string& key, const std::string& text, double x)
        : c_(c), key_(key), text_(text), x_(x) {}

    // Any 32-bit integer.
    std::int32_t Integer() const { return Integer(TOptionLimit{key_.c_str(), -2147483648.0, 2147483647.0}); }
    std::int32_t Integer(const TOptionLimit& limit) const {
        if (IsMissingFloat(x_)) Fail(c_, "'" + text_ + "' is not a valid integer value");
        const double r = std::nearbyint(x_);
        if (!limit.Contains(r)) Fail(c_, limit.OutOfRange(text_));
        return static_cast<std::int32_t>(r);
    }
    double Real() const { return x_; }
    // A real that must be present and within the limit.
    double Bounded(const TOptionLimit& limit) const {
        if (IsMissingFloat(x_) || !limit.Contains(x_)) Fail(c_, limit.OutOfRange(text_));
        return x_;
    }

private:
    const TFileContent& c_;
    const std::string& key_;
    const std::string& text_;
    double x_;
};

bool ReadOption(TKernoModel& m, TFontDesc* font, const std::string& key, const TOptionValue& v) {
    namespace L = OptionLimits;
    TAdvancedOptions& o = m.Opt();
    TFontDesc ignored;
    TFontDesc& f = font ? *font : ignored;
    if (key == "nnea") m.NNearestPoints = v.Integer(L::NNearestPoints);
    else if (key == "crdi") m.CritDissimPerc = v.Integer();
    else if (key == "nboo") o.NBootstrap = static_cast<std::uint32_t>(v.Integer(L::NBootstrap));
    else if (key == "mine") o.MinNearestPoints = v.Integer(L::MinNearestPoints);
    else if (key == "mane") o.MaxNearestPoints = v.Integer(L::MaxNearestPoints);
    else if (key == "gofm") o.GofMethod = static_cast<TGofMethod>(v.Integer(L::GofMethod));
    else if (key == "vase") o.VaseSize = static_cast<std::uint32_t>(v.Integer(L::VaseSize));
    else if (key == "thrd") o.Threads = v.Integer(L::Threads);
    else if (key == "clmt") o.LimitsRule = static_cast<TLimitsRule>(v.Integer(L::LimitsRule));
    else if (key == "fsiz") f.Size = v.Integer();
    else if (key == "fcol") f.Color = v.Integer();
    else if (key == "dpow") m.DistPower = v.Real();
    else if (key == "mind") m.MinDistance = v.Real();
    else if (key == "maxd") m.MaxDistance = v.Real();
    // A fraction or tail probability outside [0, 1] would drive the bootstrap
    // off its case list.
    else if (key == "boof") o.BootFract = v.Bounded(L::BootFract);
    else if (key == "cl_p") o.CL_p = v.Bounded(L::CL_p);
    else if (key == "miwe") o.minWeight = v.Real();
    else if (key == "mawe") o.maxWeight = v.Real();
    else if (key == "mira") o.minRange = v.Real();
    else if (key == "mara") o.maxRange = v.Real();
    else if (key == "midi") o.MinDistPower = v.Real();
    else if (key == "madi") o.MaxDistPower = v.Real();
    else if (key == "cnvr") o.ConvCrit = v.Real();
    else if (key == "gofi") o.GofInc = v.Real();
    else return false;
    return true;
}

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

void ReadConditionLine(TKernoModel& m, const TSettingsLine& L, const TFileContent& c) {
    TVariable* var = m.Host().FindVariable(L.Field(2));
    if (!var) return;
    auto cv = std::make_unique<TConditionalVar>(var);
    cv->FTransformation = TransformField(c, L.Field(4));
    const std::string category = L.Field(3);
    if (!category.empty())
        if (auto* view = dynamic_cast<TVariable*>(var->GetCategoryVariable(category))) cv->SetVariable(view);
    // A missing weight is written as an empty field.
    const std::string weight = L.Field(5);
    cv->FWeight = weight.empty() ? MissingFloat() : RealField(c, weight);
    if (cv->FValue) cv->FValue->SetAsString(L.Field(6));
    m.AddConditionalVar(std::move(cv));
}

void ReadSelectionLine(TKernoModel& m, const TSettingsLine& L, const TFileContent& c, const TOptionValue& flag) {
    const std::string& key = L.Key();
    const bool changeInCrossVal = flag.Integer() != 0;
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
            for (size_t n = 5;; ++n) {
                const std::string k = L.Field(n);
                if (k.empty()) break;
                sv->AddClass(k);
            }
        }
    } else if (key == "SelVar3") {
        sv = std::make_unique<TSelectionVar>(nullptr, oper);
        sv->FCondition = L.Field(5);
    } else {
        return;
    }
    sv->FChangeInCrossVal = changeInCrossVal;
    m.AddSelectionVar(std::move(sv));
}

void ReadFileMax(TFileList& files, const TSettingsLine& L, const TFileContent& c) {
    const std::int32_t count = IntegerField(c, L.Field(2));
    const std::int32_t first = IntegerField(c, L.Field(3));
    files.SetMaxListedFiles(count);
    if (first < 0 || first >= std::max(files.MaxListedFiles(), 1))
        Fail(c, "the first recent file " + L.Field(3) + " lies outside the list");
    files.SetFirst(first);
}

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

void ReadModelLines(TKernoModel& m, TFileContent& content, int endLine, bool ReadFileList) {
    endLine = std::min(endLine, content.Count());
    const int start = content.CurrentLine();
    // Control characters other than tabs mark a binary file: refused before
    // anything changes.
    auto binary = [](const std::string& line) {
        return std::any_of(line.begin(), line.end(),
                           [](char ch) { return static_cast<unsigned char>(ch) < ' ' && ch != '\t'; });
    };
    for (int i = start; i < endLine; ++i)
        if (binary(content.Line(i))) {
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
    auto noteCriteria = [&] {
        const auto count = static_cast<size_t>(m.SelectionVars.Count());
        if (criterionLines.size() > count) criterionLines.resize(count);
        while (criterionLines.size() < count) criterionLines.push_back(content.LastSourceLine());
    };
    while (content.CurrentLine() < endLine) {
        const TSettingsLine L(content.ReadString());
        const std::string& key = L.Key();
        const std::string value = L.Field(2);
        if (key == "stan") {
            if (int i = IndexOfName(kStandNames, value); i >= 0) m.StandMethod = static_cast<TStandardize>(i);
        } else if (key == "diss") {
            if (int i = IndexOfName(kDissimNames, value); i >= 0) m.DissimilMethod = static_cast<TDissimilarity>(i);
        } else if (key == "prme") {
            if (int i = IndexOfName(kPredictionNames, value); i >= 0)
                m.PredictionMethod = static_cast<TPredictionMethod>(i);
        } else if (key == "titl") {
            m.SetTitle(value);
        } else if (ReadFileList && key == "FileMax") {
            if (files) ReadFileMax(*files, L, content);
        } else if (ReadFileList && key == "FileLst") {
            if (files) ReadFileLst(*files, fileSlot, L, content);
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
        } else if (IsMissingText(value) || ParseNumber(value)) {
            const TOptionValue v(content, key, value, IsMissingText(value) ? MissingFloat() : *ParseNumber(value));
            if (ReadOption(m, font, key, v)) continue;
            if (key.starts_with("SelVar"))
                ReadSelectionLine(m, L, content, v);
            else
                PassToHost(m, key, value, anyVariables);
        } else if (key == "fsty") {
            if (font) font->SetStyleLetters(value);
        } else {
            PassToHost(m, key, value, anyVariables);
        }
        noteCriteria();
    }
    if (!anyVariables) return;
    // The model shows its prediction at once.
    m.SetChangedselection(true);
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

void TKernoModel::ReadModel(TFileContent* aFileContent, bool ReadFileList) {
    if (!aFileContent) return;
    ReadModelLines(*this, *aFileContent, aFileContent->Count(), ReadFileList);
}

void TKernoModel::SaveModel(std::ostream& F, bool SaveVariables) {
    const TAdvancedOptions& o = Opt();
    auto line = [&](const char* key, const std::string& value) { F << key << ',' << value << "\r\n"; };
    auto integer = [](long long v) { return std::to_string(v); };
    const TFontDesc* hostFont = FHost.WindowFont();
    const TFontDesc font = hostFont ? *hostFont : TFontDesc{};

    line("titl", Field(FTitle));
    line("stan", NameOf(kStandNames, StandMethod));
    line("diss", NameOf(kDissimNames, DissimilMethod));
    line("prme", NameOf(kPredictionNames, PredictionMethod));
    line("nnea", integer(NNearestPoints));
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
        for (const auto* rv : FOriginalRespVars) {
            if (!rv->FVariable) continue;
            line("RespVar", Field(rv->FVariable->Name()) + "," + Field(rv->FVariable->CurrentCategory()) + "," +
                                integer(rv->FTransformation));
        }
        for (const auto* cv : ConditionalVars) {
            if (!cv->FVariable) continue;
            line("CondVar", Field(cv->FVariable->Name()) + "," + Field(cv->FVariable->CurrentCategory()) + "," +
                                integer(cv->FTransformation) + "," + FormatGeneral(10, cv->FWeight) + "," +
                                Field(cv->FValue ? cv->FValue->AsString() : std::string()));
        }
        for (auto* sv : SelectionVars) {
            const std::string head =
                std::string(sv->ChangeInCrossVal() ? "1" : "0") + "," + integer(sv->FOper) + ",";
            if (!sv->FVariable) {
                line("SelVar3", head + "," + Field(sv->CleanCondition()));
                continue;
            }
            const std::string name = Field(sv->FVariable->Name());
            if (sv->IsNominal()) {
                std::string classes;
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
    line("FileMax", integer(count) + "," + integer(files ? files->First() : 0));
    for (int i = 0; i < count; ++i) {
        const TFileEntry& e = files->Files(i);
        // A name that would not read back is left out rather than garbling the file.
        if (e.Empty() || !Writable(e.Name))
            line("FileLst", "-1,");
        else
            line("FileLst", integer(e.Type) + "," + e.Name);
    }
    FHost.WriteSettingsLines(F);
}

void SaveModelFile(TKernoModel& aModel, const std::string& aFileName, bool SaveVariables) {
    SaveFileSafely(aFileName, [&](std::ostream& F) { aModel.SaveModel(F, SaveVariables); });
}

}  // namespace kerno

/*
 * TAquarix is the aquatic-effects database. It builds its tables, reads and writes its model and
 * settings files, and finds or creates the effect-class and toxic-unit variables the models work
 * on. FDefaultSettings holds per-feature weights and transformations plus fTu. These are written
 * by WriteDataFileRef and read back key by key in ReadSettingsKey, which range-checks the numbers.
 * FindVars caches variable pointers that the toxic-unit helpers and CanHaveGradient depend on.
 * Reading a settings file that names another case base makes it run again. A second, mixture model
 * is switched in as the current model when a file marks itself as a combined model.
 */
#include "domain/AquBase.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string_view>

#include <filesystem>
#include <system_error>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "domain/AquCombine.h"
#include "domain/AquModel.h"
#include "domain/AquParser.h"

namespace aquarix {

using kerno::EKernoError;
using kerno::TVariable;

TWeights DefaultWeights() {
    TWeights w{};
    // Each feature's setting is reached through its member pointer, and fTu is set apart from the
    // feature table.
    for (const TFeature& f : Features) w.*f.Setting = f.Default;
    w.fTu = 10;
    return w;
}

TClassColor ColorOfClass(int I, int nClasses) {
    static constexpr TClassColor five[5] = {
        {0, 128, 0}, {0, 255, 0}, {255, 255, 0}, {255, 136, 0}, {255, 0, 0}};
    static constexpr TClassColor three[3] = {{0, 128, 0}, {0, 255, 0}, {255, 0, 0}};
    // Five classes use the five-entry table. Any other count, or an index outside 0..4, falls back
    // to the three-entry table for indexes 0..2. Anything else gets the last colour; for example,
    // nClasses 3 with I 4 gives the last colour.
    if (nClasses == 5 && I >= 0 && I < 5) return five[I];
    if (I >= 0 && I <= 2) return three[I];
    return {128, 0, 128};
}

TAquarix::TAquarix() : FCurrentHC50(kerno::MissingFloat()), FDefaultSettings(DefaultWeights()) {
    // The base constructor could not reach this class's defaults.
    SetModelDefaults(Model());
    // The mixture model is built only after the defaults are in place, and it keeps a reference to
    // this database.
    FMultipleModel = std::make_unique<TAquCombineModel>(*this);
}

void TAquarix::SetModelDefaults(kerno::TKernoModel* aModel) {
    TKernoOptimBase::SetModelDefaults(aModel);
    // Every new model (a mixture's sub-models, an optimised model) asks for
    // defaults; the feature settings the user chose or learned must survive
    // that, so only the current model's defaults restore them.
    if (aModel && aModel == Model()) {
        ResetDefaultSettings();
        // Model fit is judged by log-likelihood for the current model only.
        AdvancedOptions().GofMethod = kerno::gof_LogLikelihood;
    }
}

void TAquarix::SetisMultiple(bool value) {
    FisMultiple = value;
    SetCurrentModel(value ? FMultipleModel.get() : nullptr);
}

void TAquarix::ReadModelFile(const std::string& aFileName, bool ReadFileList) {
    std::error_code ec;
    // An empty name or a missing file returns quietly; the error_code overload keeps exists from
    // throwing.
    if (aFileName.empty() || !std::filesystem::exists(aFileName, ec)) return;
    kerno::TFileContent content = kerno::ReadSettingsFile(aFileName);
    // The mode is chosen from the first line before reading, so Model() already names the model
    // that will parse the file.
    SetisMultiple(content.Count() > 0 && content.Line(0) == "*** combinemodel ***");
    // Profile, exposure and kind are cleared, so none of them carries over from the previous
    // model.
    CurrentProfile = {};
    CurrentExposure.reset();
    CurrentKind.reset();
    content.SetCurrentLine(0);
    Model()->ReadModel(&content, ReadFileList);
    // The file name is stored only after ReadModel returns, so a failed read leaves the old name.
    SetModelFileName(aFileName);
}

int TAquarix::NClasses() const {
    const kerno::TKernoModel* model = Model();
    if (!model || model->FOriginalRespVars.Empty()) return 0;
    const TVariable* v = model->FOriginalRespVars.First()->Variable();
    // With no model or no response variable the answer is 0. A calculated-string first response
    // gives three classes; any other type gives five.
    return v && v->ValueType() == kerno::vt_CalcString ? 3 : 5;
}

bool TAquarix::CanHaveGradient() const {
    if (FisMultiple || !Model()) return false;
    auto isToxicUnit = [](const kerno::TSelectedVar* sv) {
        const TVariable* v = sv->Variable();
        if (!v) return false;
        const std::string& name = v->Name();
        // The names are compared case-sensitively with the three units FindVars creates.
        return name == "Peak ToxUnit" || name == "TWA7 ToxUnit" || name == "TWA21 ToxUnit";
    };
    for (const auto* c : Model()->ConditionalVars)
        if (isToxicUnit(c)) return true;
    for (const auto* s : Model()->SelectionVars)
        if (isToxicUnit(s)) return true;
    return false;
}

TAquarix::~TAquarix() {
    // The mixture model goes while the database is whole; it may be current.
    SetCurrentModel(nullptr);
    FMultipleModel.reset();
}

// This is nullptr when the global database is not a TAquarix.
TAquarix* AquarixDatabase() { return dynamic_cast<TAquarix*>(kerno::KernoDatabase()); }

void TAquarix::CreateTables() {
    ResetDefaultSettings();
    FCaseVars1 = AddTable(std::make_unique<kerno::TKernoTable>("Chemical characteristics"));
    FCaseVars1->AddUniqueField("CAS", "Code of substance", "String");
    FCaseVars2 = AddTable(std::make_unique<kerno::TKernoTable>("Experimental characteristics"));
    FCaseVars2->AddUniqueField("Numrec", "(Partial) experiment", "Integer");
    // References is created before the experiment table's RefNo field that points to it. Records
    // link to the two case tables through ID1 and ID2.
    Refs = AddTable(std::make_unique<kerno::TKernoTable>("References"));
    Refs->AddUniqueField("RefNo", "Reference number", "Integer");
    FCaseVars2->AddAdditionalField("RefNo", "Reference number", "Integer", Refs);
    Records()->AddUniqueField("ID1", "Internal number of casevar1", "Integer", FCaseVars1);
    Records()->AddUniqueField("ID2", "Internal number of casevar2", "Integer", FCaseVars2);
    SetStrucFileName(DefaultCaseBaseName);
}

void TAquarix::WriteFileHeader(std::ostream& F) {
    static const char* const lines[] = {
        "#002 AQUARIX - do not change this line",
        "{",
        "AQUARIX data",
        "Substance as CasNo - international unique identifier",
        "Experiment (=Part of experiment) as unique integer",
        "Strings may be enclosed by ' (only required if the",
        "                               string has ' and \" signs in it)",
        "",
        "Data types:",
        "Float = real value",
        "String = category",
        "Memo = long free string including eoln",
        "Integer = integer value",
        "Boolean = logical value (True/False)",
        "TimeSeries = Time series (date-Float,date-Float etc);",
        "}",
    };
    // Each line ends in "\r\n", whatever the platform.
    for (const char* line : lines) F << line << "\r\n";
}

namespace {

std::string Scientific(double v) {
    char buf[64];
    // The field is 23 wide with 15 decimals; for example, 10 becomes "  1.000000000000000E+01".
    std::snprintf(buf, sizeof buf, "%23.15E", v);
    return buf;
}

// Replaces each "%s" of the format by the next argument.
std::string FillIn(std::string_view format, std::initializer_list<std::string> args) {
    // A "%s" with no argument left is copied literally, and extra arguments are ignored. The peak
    // format with Conc, HC50, Applic, Duration and DT50 gives
    // "peak(Conc/HC50,Applic,Duration,ln(2)/DT50)".
    std::string text;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            arg != args.end()) {
            text += *arg++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

}  // namespace

void TAquarix::WriteDataFileRef(std::ostream& F) {
    TKerno::WriteDataFileRef(F);
    for (TWeightItem item : SettingsOrder) {
        const TFeature& f = Features[item];
        const TSetting& s = FDefaultSettings.*f.Setting;
        F << f.WeightKey << ", " << Scientific(s.Weight) << "\r\n";
        // The transformation is written as its integer, which ReadSettingsKey rounds and
        // range-checks when reading it back.
        F << f.TransformKey << ", " << static_cast<int>(s.Transformation) << "\r\n";
    }
    F << "fTU , " << Scientific(FDefaultSettings.fTu) << "\r\n";
    F << "cCas, " << CurrentCAS << "\r\n";
    // Readers that do not know these keys pass over them.
    if (!FisMultiple && !CurrentProfile.Empty()) {
        F << "cPrf, " << EncodeSettingsText(CurrentProfile.FileName) << "\r\n";
        F << "cPrt, " << (CurrentProfile.Hours ? "hours" : "days") << "\r\n";
        F << "cPrc, " << (CurrentProfile.MilligramsPerLitre ? "mg/l" : "ug/l") << "\r\n";
    }
    // A mixture keeps its scheme here and each substance's concentration on
    // its own line.
    if (CurrentKind) F << "cKnd, " << ToxicUnitKindName(*CurrentKind) << "\r\n";
    if (CurrentExposure)
        for (const auto& [key, value] : ExposureSettingsLines(*CurrentExposure)) F << key << ", " << value << "\r\n";
}

void TAquarix::ReadSettingsKey(const std::string& key, const std::string& value) {
    // The name is saved before the base reads the key, since the base may change it.
    const std::string dataFile = StrucFileName();
    TKerno::ReadSettingsKey(key, value);
    // The settings named another case base, now read in place of the one
    // before: the variables found in that one are gone.
    if (StrucFileName() != dataFile) FindVars();
    const std::string k = kerno::TrimText(key);
    const std::string v = kerno::TrimText(value);
    if (k == "cCas") {
        CurrentCAS = v;
        return;
    }
    if (k == "cPrf") {
        CurrentProfile.FileName = DecodeSettingsText(v);
        return;
    }
    if (k == "cPrt") {
        CurrentProfile.Hours = kerno::SameText(v, "hours");
        return;
    }
    if (k == "cPrc") {
        CurrentProfile.MilligramsPerLitre = kerno::SameText(v, "mg/l");
        return;
    }
    if (k == "cKnd") {
        for (TToxicUnitKind kind : {tu_Peak, tu_TWA7, tu_TWA21})
            if (kerno::SameText(v, ToxicUnitKindName(kind))) CurrentKind = kind;
        return;
    }
    // Any existing scheme is replaced by a fresh one.
    if (k == "cExp") CurrentExposure.emplace();
    if (k.size() == 4 && k[0] == 'c') {
        TExposureScheme ignored;
        // Without a scheme the line still goes to a throwaway one, so an exposure key is consumed
        // rather than treated as a number.
        if (ReadExposureSettingsLine(k, v, CurrentExposure ? *CurrentExposure : ignored)) return;
    }
    const auto number = kerno::ParseNumber(v);
    // Values that are not numbers are ignored.
    if (!number) return;
    // A weight or range of nan or beyond any sense would make every
    // prediction empty.
    auto checked = [&](double low, double high) {
        // NaN, infinities and values outside [low, high] raise; fTU must lie in 1e-4..1e6 and
        // weights in 0..1e6.
        if (!std::isfinite(*number) || *number < low || *number > high)
            throw kerno::EKernoError("the value of " + k + " must lie between " + kerno::FormatGeneral(6, low) +
                                     " and " + kerno::FormatGeneral(6, high) + ", not " + v);
        return *number;
    };
    if (k == "fTU") {
        FDefaultSettings.fTu = checked(1e-4, 1e6);
        return;
    }
    for (const TFeature& f : Features) {
        TSetting& s = FDefaultSettings.*f.Setting;
        if (k == f.WeightKey) {
            s.Weight = checked(0, 1e6);
        } else if (k == f.TransformKey) {
            // A number that names no transformation leaves the default.
            const double r = std::nearbyint(*number);
            if (r >= 0 && r < static_cast<int>(kerno::trLast)) s.Transformation = static_cast<kerno::TKerTransform>(r);
        }
    }
}

std::unique_ptr<kerno::TKernoParser> TAquarix::CreateParser() { return NewAquarixParser(); }

void TAquarix::SaveOptimized() {
    // Defaults are learned from the optimised model before the base saves it. Without one, only
    // the base runs.
    if (kerno::TKernoModel* m = OptimizedModel()) LearnDefaultsFrom(*this, *m);
    TKernoOptimBase::SaveOptimized();
}

TVariable* TAquarix::FindOrCreateThreeClass(const TEffectGroup& g, TVariable* v5, bool& created) {
    TVariable* v3 = GetVariable(g.Name3);
    if (!v3) {
        v3 = Records()->AddAdditionalField(g.Name3, g.FullName, "Calculated string", nullptr,
                                           ThreeClassExpression(v5->Name()));
        // created is only ever set to true, so one flag accumulates over all groups.
        created = true;
    }
    // Categories 1 to 3 are ensured on existing variables too.
    for (const char* c : {"1", "2", "3"}) v3->CheckCategory(c);
    return v3;
}

TVariable* TAquarix::FindOrCreateToxicUnit(const char* name, const char* fullName,
                                           const char* format) {
    // An existing unit is returned as it is; its formula is not rebuilt.
    if (TVariable* v = GetVariable(name)) return v;
    auto nameOf = [](TVariable* v, const char* fallback) {
        // When a source variable was not found, its usual name goes into the formula instead.
        return v ? v->Name() : std::string(fallback);
    };
    const std::string hc50 = nameOf(varHC50, "HC50");
    const std::string applic = nameOf(varApplic, "Applic");
    const std::string duration = nameOf(varDuration, "Duration");
    const std::string dt50 = nameOf(vardT50, "DT50");
    // FindVars marks the data changed once for all new units, so that they
    // are computed in one pass over the cases.
    return Records()->AddAdditionalField(name, fullName, "Calculated", nullptr,
                                         FillIn(format, {"Conc", hc50, applic, duration, dt50}));
}

bool TAquarix::HoldsCaseBase() const {
    // Fungicide and combined groups are not required, since FindVars creates them when absent.
    for (const auto* groups : {&InsectGroups, &HerbGroups})
        for (const TEffectGroup& g : *groups)
            if (!GetVariable(g.Name5)) return false;
    return GetVariable("Duration") != nullptr;
}

bool TAquarix::FindVars() {
    bool changed = false;
    // An old misspelt name is renamed in place, and the rename counts as a change.
    if (TVariable* misspelt = GetVariable("(F) Macrocustacea")) {
        misspelt->Table()->RenameVariable(misspelt, "(F) Macrocrustacea");
        changed = true;
    }

    // Insect and herbicide five-class variables must already exist; a missing one raises.
    auto required = [&](const TEffectGroup& g) {
        TVariable* v = GetVariable(g.Name5);
        if (!v) throw EKernoError(std::string("variable \"") + g.Name5 + "\" not found");
        return v;
    };
    auto fiveClasses = [](TVariable* v) {
        for (const char* c : {"1", "2", "3", "4", "5"}) v->CheckCategory(c);
    };
    for (int i = 0; i < NInsectGroups; ++i) {
        varInsectEff[i] = required(InsectGroups[i]);
        fiveClasses(varInsectEff[i]);
        varInsectEffShort[i] = FindOrCreateThreeClass(InsectGroups[i], varInsectEff[i], changed);
    }
    for (int i = 0; i < NHerbGroups; ++i) {
        varHerbEff[i] = required(HerbGroups[i]);
        fiveClasses(varHerbEff[i]);
        varHerbEffShort[i] = FindOrCreateThreeClass(HerbGroups[i], varHerbEff[i], changed);
    }
    for (int i = 0; i < NFungGroups; ++i) {
        const TEffectGroup& g = FungGroups[i];
        TVariable* v = GetVariable(g.Name5);
        if (!v) {
            // A missing fungicide variable is created as a plain string field.
            v = Records()->AddAdditionalField(g.Name5, g.FullName, "String");
            changed = true;
        }
        varFungEff[i] = v;
        fiveClasses(v);
        varFungEffShort[i] = FindOrCreateThreeClass(g, v, changed);
    }
    for (int i = 0; i < NCombGroups; ++i) {
        const TEffectGroup& g = CombGroups[i];
        TVariable* v = GetVariable(g.Name5);
        if (!v) {
            v = Records()->AddAdditionalField(g.Name5, g.FullName, "Calculated string", nullptr,
                                              CombinedExpression(i));
            changed = true;
        }
        varCombEff[i] = v;
        fiveClasses(v);
        varCombEffShort[i] = FindOrCreateThreeClass(g, v, changed);
    }
    if (changed) {
        // Adding fields rebuilds the variable lists, so every effect pointer is fetched again by
        // name.
        SetDataChanged(true);
        // The lists were rebuilt; take every reference from them again.
        auto relook = [&](auto& five, auto& three, const auto& groups) {
            for (std::size_t i = 0; i < groups.size(); ++i) {
                five[i] = GetVariable(groups[i].Name5);
                three[i] = GetVariable(groups[i].Name3);
            }
        };
        relook(varInsectEff, varInsectEffShort, InsectGroups);
        relook(varHerbEff, varHerbEffShort, HerbGroups);
        relook(varFungEff, varFungEffShort, FungGroups);
        relook(varCombEff, varCombEffShort, CombGroups);
    }

    varCas = GetVariable("CAS");
    varFullName = GetVariable("FullName");
    varHC50 = GetVariable("HC50");
    // EC50 serves as HC50 when no HC50 variable exists.
    if (!varHC50) varHC50 = GetVariable("EC50");
    varConc = GetVariable("Conc");
    vardT50 = GetVariable("DT50");
    varHenry = GetVariable("Henry");
    varKoc = GetVariable("Koc");
    varModeofAction = GetVariable("Mode of action");
    varMolGroup = GetVariable("Molecule group");
    varTypeSub = GetVariable("Type_sub");
    if (varTypeSub) varTypeSub->CheckCategory("Combined");
    varHydrology = GetVariable("Hydrology");
    varExposure = GetVariable("Expos");
    varApplic = GetVariable("Applic");
    varDuration = GetVariable("Duration");
    if (!varDuration) throw EKernoError("Variable \"Duration\" not found");
    varReference = GetVariable("Reference");
    varFullReference = GetVariable("Full reference");

    // This is tested before the calls below, which create any missing units.
    const bool newUnits =
        !GetVariable("Peak ToxUnit") || !GetVariable("TWA7 ToxUnit") || !GetVariable("TWA21 ToxUnit");
    varPeak = FindOrCreateToxicUnit("Peak ToxUnit", "Peak concentration in toxic units",
                                    "peak(%s/%s,%s,%s,ln(2)/%s)");
    varTWA7 = FindOrCreateToxicUnit("TWA7 ToxUnit", "7 d. average concentration (toxic units)",
                                    "twa(%s/%s,%s,%s,ln(2)/%s,7)");
    varTWA21 = FindOrCreateToxicUnit("TWA21 ToxUnit",
                                     "21 d. average concentration (toxic units)",
                                     "twa(%s/%s,%s,%s,ln(2)/%s,21)");
    if (newUnits) SetDataChanged(true);
    // Peak is the toxic unit in use until UseToxicUnits picks another.
    varTu = varPeak;

    // Conc, Applic, Duration, the toxic units and the reference variables do not count here; a
    // missing Duration has already raised.
    return varCas && varFullName && varHC50 && vardT50 && varModeofAction && varMolGroup &&
           varTypeSub && varHydrology && varExposure && varKoc && varHenry && varReference;
}

void TAquarix::UseToxicUnits(TToxicUnitKind kind) {
    // An unknown kind leaves the current unit unchanged.
    if (TVariable* v = ToxicUnitVariable(*this, kind)) varTu = v;
}

bool TAquarix::IsEffect(const kerno::TAbstrVariable* aVariable) const {
    if (!aVariable) return false;
    auto in = [&](const auto& groups) {
        for (const auto& g : groups)
            if (kerno::SameText(aVariable->Name(), g.Name5) ||
                kerno::SameText(aVariable->Name(), g.Name3))
                return true;
        return false;
    };
    // Matching ignores case and accepts both the five- and three-class names of the insect,
    // herbicide and fungicide groups.
    return in(InsectGroups) || in(HerbGroups) || in(FungGroups);
}

bool TAquarix::IsAddedSubst(std::int32_t aID) const {
    const std::string id = std::to_string(aID);
    for (const auto* record : Records()->UniqueRecords())
        if (record->KeyText(0) == id) return false;
    return true;
}

}  // namespace aquarix

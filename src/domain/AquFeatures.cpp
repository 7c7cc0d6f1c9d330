/*
 * Fills the feature table, one row per TWeightItem in enum order, and maps the names of model
 * variables back to features and toxic-unit kinds. A name read back from a model is tested first
 * against the three toxic-unit names, which all stand for one feature whatever their kind, and
 * only then against each row's VariableName.
 */
#include "domain/AquFeatures.h"

namespace aquarix {

using kerno::TrLogarithmic;
using kerno::TrNone;
using Src = TFeatureSource;

// Rows must stay in TWeightItem order, the table's index; the first six also serve TSelectItem.
// The last three have no select texts, which matches sel_Count of six. The toxic-unit row has no
// VariableName, so FeatureOfVariable finds it through IsToxicUnitName.
constinit const std::array<TFeature, wh_Count> Features = {{
    {"Toxic Units", "Nearby Toxic Units", "toxic-units", "nearby-toxic-units", &TAquarix::VarTu, nullptr,
     Src::ToxicUnits, &TWeights::ToxUnit, {9, TrLogarithmic}, "wTOX", "tTOX", "Toxic Units (Peak/TWAx)", true, true,
     true},
    {"Mode of action", "Mode of action", "mode-of-action", "mode-of-action", &TAquarix::VarModeofAction,
     "Mode of action", Src::Substance, &TWeights::ModeOfAction, {1, TrNone}, "wMoA", "tMoA", "Mode of action", true,
     false, true},
    {"Molecule group", "Molecule group", "molecule-group", "molecule-group", &TAquarix::VarMolGroup, "Molecule group",
     Src::Substance, &TWeights::MolGroup, {1, TrNone}, "wMol", "tMol", "Molecule group", true, false, false},
    {"Substance", "Substance", "substance", "substance", &TAquarix::VarCas, "CAS", Src::Substance, &TWeights::CAS,
     {2, TrNone}, "wCAS", "tCAS", "CAS", true, false, false},
    {"Hydrology", "Hydrology", "hydrology", "hydrology", &TAquarix::VarHydrology, "Hydrology", Src::Hydrology,
     &TWeights::TypeExp, {1, TrNone}, "wTyp", "tTyp", "Hydrology", false, false, true},
    {"Exposure", "Exposure", "exposure", "exposure", &TAquarix::VarExposure, "Expos", Src::Exposure,
     &TWeights::Exposure, {1, TrNone}, "wExp", "tExp", "Expos", false, false, true},
    {"DT50", nullptr, "dt50", nullptr, &TAquarix::VarDT50, "DT50", Src::Substance, &TWeights::DT50,
     {1, TrLogarithmic}, "wD50", "tD50", "DT50", false, false, false},
    {"Henry", nullptr, "henry", nullptr, &TAquarix::VarHenry, "Henry", Src::Substance, &TWeights::Henry, {1, TrNone},
     "wHen", "tHen", "Henry", false, false, false},
    {"Koc", nullptr, "koc", nullptr, &TAquarix::VarKoc, "Koc", Src::Substance, &TWeights::Koc, {1, TrNone}, "wKoc",
     "tKoc", "Koc", false, false, false},
}};

bool IsToxicUnitName(const std::string& name) {
    return name == "Peak ToxUnit" || name == "TWA7 ToxUnit" || name == "TWA21 ToxUnit";
}

TToxicUnitKind KindOfToxicUnits(const std::string& name) {
    // Exact matches only: "twa7 toxunit" or any unrelated name gives tu_Peak.
    return name == "TWA7 ToxUnit" ? tu_TWA7 : name == "TWA21 ToxUnit" ? tu_TWA21 : tu_Peak;
}

TWeightItem FeatureOfVariable(const std::string& name) {
    // Checked first because the toxic-unit row's VariableName is null; the loop skips null names,
    // so "DT50" gives wh_DT50 and an unknown name gives wh_Count.
    if (IsToxicUnitName(name)) return wh_Toxic_unit;
    for (int i = 0; i < wh_Count; ++i)
        if (Features[i].VariableName && name == Features[i].VariableName) return static_cast<TWeightItem>(i);
    return wh_Count;
}

const char* ToxicUnitKindName(TToxicUnitKind kind) {
    switch (kind) {
    case tu_TWA7: return "twa7";
    case tu_TWA21: return "twa21";
    default: return "peak";
    }
}

}  // namespace aquarix

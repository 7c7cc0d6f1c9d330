// The features of a substance model, each declared once: how the dialog's
// lists and the command line name it, which case-base variable it weighs or
// selects on, where the new situation's value comes from, its default weight
// and transformation and the settings-file keys that keep them. Building a
// model, restoring the dialog from a model, learning defaults from an
// optimised model and the option lists are all made from this table.
#pragma once
#include <array>
#include <string>

#include "core/KerTypes.h"
#include "domain/AquBase.h"

namespace aquarix {

// Items of the "Weight using" and "Select using" lists, in list order. The
// select items are the first features, in the same order.
enum TWeightItem : int {
    wh_Toxic_unit,
    wh_Mode_of_action,
    wh_Molecule_group,
    wh_Substance,
    wh_Hydrology,
    wh_Exposure,
    wh_DT50,
    wh_Henry,
    wh_Koc,
    wh_Count
};
enum TSelectItem : int {
    sel_Nearby_toxic_unit,
    sel_Mode_of_action,
    sel_Molecule_group,
    sel_Substance,
    sel_Hydrology,
    sel_Exposure,
    sel_Count
};

// Where the new situation's value of a feature comes from.
enum class TFeatureSource {
    ToxicUnits,  // the situation's toxic units of the kind in use
    Substance,   // the substance's own value of the feature's variable
    Hydrology,   // the test system chosen
    Exposure     // the exposure regime chosen
};

struct TFeature {
    const char* WeightItem;  // text in the "Weight using" list
    const char* SelectItem;  // text in the "Select using" list; null when it cannot select
    const char* CliWeight;   // item of --weight-using
    const char* CliSelect;   // item of --select-using; null when it cannot select
    // The variable a model weighs; for toxic units the one in use (any of
    // the three kinds).
    kerno::TVariable* (TAquarix::*Variable)() const;
    // Its name in a model read back; null for toxic units, which go by kind.
    const char* VariableName;
    TFeatureSource Source;
    TSetting TWeights::* Setting;
    TSetting Default;
    const char* WeightKey;     // settings-file key of the default weight
    const char* TransformKey;  // ... and of the default transformation
    const char* OptionsText;   // row of the domain options
    bool Weighs, Selects;      // checked at the start
    bool InMixture;            // a mixture's group models use it too
};

// Indexed by TWeightItem (and, for the select items, by TSelectItem).
extern const std::array<TFeature, wh_Count> Features;

// The orders in which models and settings files have always listed the
// features; saved files and the summation order of distances depend on them.
inline constexpr std::array<TWeightItem, wh_Count> SettingsOrder = {
    wh_Substance, wh_Toxic_unit, wh_Mode_of_action, wh_Molecule_group, wh_Hydrology,
    wh_Exposure,  wh_DT50,       wh_Henry,          wh_Koc};
inline constexpr std::array<TWeightItem, wh_Count> ConditionOrder = {
    wh_Toxic_unit, wh_Substance, wh_Mode_of_action, wh_Molecule_group, wh_DT50,
    wh_Henry,      wh_Koc,       wh_Hydrology,      wh_Exposure};
inline constexpr std::array<TSelectItem, sel_Count> SelectionOrder = {
    sel_Nearby_toxic_unit, sel_Mode_of_action, sel_Hydrology,
    sel_Molecule_group,    sel_Substance,      sel_Exposure};

// True for the three toxic-unit variables.
bool IsToxicUnitName(const std::string& name);
// The kind of toxic units a variable of that name holds (peak for any other).
TToxicUnitKind KindOfToxicUnits(const std::string& name);
// The feature a model variable of that name stands for; wh_Count for none.
TWeightItem FeatureOfVariable(const std::string& name);
// "peak", "twa7" or "twa21": the kind's short name, as options and reports
// give it.
const char* ToxicUnitKindName(TToxicUnitKind kind);

}  // namespace aquarix

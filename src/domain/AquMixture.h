// Mixtures of substances: substances sharing a mode of action add up their
// toxic units and are predicted by one sub-model each; the sub-models'
// effect-class probabilities are then combined so that mass only moves
// towards worse classes.
#pragma once
#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "core/FileContent.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquExposure.h"
#include "domain/AquFeatures.h"

namespace kerno {
class TKernoModel;
}

namespace aquarix {

// One row of the mixture table.
struct TMixtureSubstance {
    std::string FullName;
    std::string ToxicUnitsText;  // as shown in the table
    double ToxicUnits = 0;
    std::string CAS;
    std::string TypeSub;
    std::string ModeOfAction;
    std::string Concentration;
};

// A substance of a mixture as the user gives it, with what its toxic units
// need (HC50 and DT50 missing when unknown). `Concentration` is per
// application, `ConcentrationText` as typed. `TypedPeak`, when not missing,
// are peak toxic units typed in place of a concentration: they stand as the
// peak, while the averages come from the concentration.
struct TMixtureInput {
    std::string FullName, CAS, TypeSub, ModeOfAction;
    double HC50 = kerno::MissingFloat(), DT50 = kerno::MissingFloat();
    double Concentration = kerno::MissingFloat();
    std::string ConcentrationText;
    double TypedPeak = kerno::MissingFloat();
};

// The concentration that gives peak toxic units typed for a substance: HC50
// times them.
double ConcentrationOfPeak(double HC50, double peak);

// The toxic units of one substance of a mixture under the exposure scheme
// all its substances share (its kind, applications and interval; the
// concentration is the substance's own). Missing where they cannot be
// computed: all without an HC50 above 1e-30 or a concentration, the averages
// without a DT50. Raises when the scheme itself cannot be computed.
TToxicUnits MixtureInputUnits(const TMixtureInput& s, const TExposureScheme& scheme);

// The toxic units of a kind out of the three.
double UnitsOfKind(const TToxicUnits& tu, TToxicUnitKind kind);

// The substance's line of a mixture settings file: its fields joined by tabs.
std::string MixtureLine(const TMixtureSubstance& s);
// A substance of a saved mixture back from its line; fields it lacks stay
// empty, and toxic units that are no number missing.
TMixtureSubstance ParseMixtureLine(const std::string& line);

struct TModeGroup {
    std::string ModeOfAction;
    double ToxicUnits;  // sum over the substances with this mode of action
};

// Modes of action in sorted order (without regard to case, as the sorted
// lists of the program), each with the summed toxic units.
std::vector<TModeGroup> GroupByModeOfAction(std::span<const TMixtureSubstance> substances);

// The mixture's total: the sum over its modes of action of each mode's summed
// toxic units, as the mixture model adds them up. Missing without substances
// or when one of them has no toxic units.
double TotalToxicUnits(std::span<const TMixtureSubstance> substances);

struct TMixtureToxicUnits {
    std::vector<TMixtureSubstance> Substances;  // in the order given
    double Total;                               // TotalToxicUnits
};

// The mixture's toxic units of `kind`: each substance with its full value
// (missing where it cannot be computed) and its text with 4 significant
// digits, as the table shows it, and their total. What the window and the
// command line build a mixture model from.
TMixtureToxicUnits MixtureToxicUnits(std::span<const TMixtureInput> inputs, const TExposureScheme& scheme,
                                     TToxicUnitKind kind);

// The type all the substances share ("Insecticide", ...), "Combined" when
// they differ; empty without substances. Types compare without regard to
// case; the first one's spelling is kept.
std::string CommonSubstanceType(std::span<const std::string> types);
inline constexpr const char* CombinedType = "Combined";

// "MOA = m; TU = x", x to 5 significant digits
std::string GroupModelTitle(const std::string& mode, double TU);
// "Combined effect of all substances; total <variable> = x"
std::string MixtureModelTitle(const std::string& toxicUnitVariable, double total);

// Writes "linl," and each line.
void WriteMixtureLines(std::ostream& F, const std::vector<std::string>& lines);
// Every line of the content whose first comma-separated field is "linl": the
// rest after that comma, trimmed. Reads from the first line; the cursor stays.
std::vector<std::string> ReadMixtureLines(const kerno::TFileContent& content);

// The prediction of one class of one response variable.
struct TClassPrediction {
    double P = 0;
    int NCases = 0;
};

// Combines, for one response variable, the class predictions of every
// sub-model (subModels[s][j] is sub-model s's prediction of class j + 1; all
// with the same number of classes). The number of cases of class j is the
// smallest that any class prediction up to that point rested on. Empty
// without sub-models.
std::vector<TClassPrediction> CombineClassPredictions(
    const std::vector<std::vector<TClassPrediction>>& subModels);

// The choices of the mixture dialog: its table of substances and what
// shapes every group model.
struct TMixtureChoice {
    std::vector<TMixtureSubstance> Substances;  // in table order
    bool SelectNearbyToxicUnits = false, SelectModeOfAction = false, SelectHydrology = false,
         SelectExposure = false;
    bool WeightToxicUnits = true, WeightModeOfAction = false, WeightHydrology = false,
         WeightExposure = false;
    std::string Hydrology;  // empty: "do not use"
    std::string Exposure;
    std::string TypeSub;  // type chosen for the mixture
    TToxicUnitKind ToxicUnitKind = tu_Peak;
    int NEffectClasses = 3;

    // The checks as the features' lists hold them (a mixture's group models
    // use only the features marked InMixture).
    std::array<bool, wh_Count> WeightItems() const;
    std::array<bool, sel_Count> SelectItems() const;
    // Takes the checks of the features a mixture uses; the others are passed
    // over.
    void SetItems(const std::array<bool, wh_Count>& weigh, const std::array<bool, sel_Count>& select);
};

// Resets `model` and sets it up for the substances of mode of action `mode`
// whose toxic units (of the kind in use) add up to TU.
void BuildGroupModel(TAquarix& db, kerno::TKernoModel& model, const std::string& mode, double TU,
                     const TMixtureChoice& choice);

// After every sub-model has predicted: the combined class predictions of each
// response into `combined`, whose responses are in the sub-models' order. A
// class is found in each sub-model by variable name and category. Nothing
// happens without sub-models.
void CombineResults(const std::vector<kerno::TKernoModel*>& subModels,
                    kerno::TKernoModel& combined);

}  // namespace aquarix

// Mixtures of substances: substances sharing a mode of action add up their
// toxic units and are predicted by one sub-model each; the sub-models'
// effect-class probabilities are then combined so that mass only moves
// towards worse classes.
#pragma once
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "core/FileContent.h"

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

// The substance's line of a mixture settings file: its fields joined by tabs.
std::string MixtureLine(const TMixtureSubstance& s);

struct TModeGroup {
    std::string ModeOfAction;
    double ToxicUnits;  // sum over the substances with this mode of action
};

// Modes of action in sorted order (without regard to case, as the sorted
// lists of the program), each with the summed toxic units.
std::vector<TModeGroup> GroupByModeOfAction(std::span<const TMixtureSubstance> substances);

// "MOA = m; TU = x"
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

class TAquarix;

// The choices of the mixture dialog that shape every group model.
struct TMixtureChoice {
    bool SelectNearbyToxicUnits = false, SelectModeOfAction = false, SelectHydrology = false,
         SelectExposure = false;
    bool WeightToxicUnits = true, WeightModeOfAction = false, WeightHydrology = false,
         WeightExposure = false;
    std::string Hydrology;  // empty: "do not use"
    std::string Exposure;
    std::string TypeSub;  // type chosen for the mixture
    int NEffectClasses = 3;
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

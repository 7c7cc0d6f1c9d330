// The prediction model for one substance: which features of the new
// situation weigh in the distance to the experiments, which ones restrict the
// experiments used, and which organism groups are predicted. The substance
// dialog and the command line fill a TSubstanceChoice and build from it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cbr/ModelTypes.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquFeatures.h"

namespace aquarix {

// Raised when a model would have no conditional variable.
class TCondVarException : public kerno::EKernoError {
public:
    using kerno::EKernoError::EKernoError;
};

struct TSubstanceChoice {
    std::int32_t SubstanceID = 0;  // record of "Chemical characteristics"
    double ToxicUnits = 0;         // the new situation's TU of the kind in use
    std::string ConcentrationText;
    int NApplications = 1;
    std::array<bool, wh_Count> Weight{};
    std::array<bool, sel_Count> Select{};
    std::string Hydrology;  // empty: "do not use"
    std::string Exposure;
    TToxicUnitKind ToxicUnitKind = tu_Peak;
    int NEffectClasses = 3;
    TProfileSource Profile;  // the concentration profile exposed to; empty for the other kinds
    // The exposure as entered, which the toxic units come from; empty when
    // they came from a model file that did not keep it.
    std::optional<TExposureScheme> Scheme;
};

// The toxic-unit variable of that kind (null when the case base lacks it).
kerno::TVariable* ToxicUnitVariable(const TAquarix& db, TToxicUnitKind kind);

// Builds the database's single-substance model from the choice (and makes it
// current). Raises TCondVarException "No conditional variables selected" when
// no feature weighs.
void BuildModel(TAquarix& db, const TSubstanceChoice& choice);

// The selection criteria and conditional variables of the checked features,
// in the orders models have always had, with the defaults' weights and
// transformations; `valueOf` gives the new situation's value of a feature
// (empty: the feature is passed over). The nearby-toxic-units criterion
// centres on `toxicUnits`.
void AddFeatures(TAquarix& db, kerno::TKernoModel& model, const std::array<bool, wh_Count>& weigh,
                 const std::array<bool, sel_Count>& select, double toxicUnits,
                 const std::function<std::string(const TFeature&)>& valueOf);

// The effect variables of a substance type ("Insecticide", "Herbicide",
// "Fungicide", "Combined"; any other adds none) as responses, 5-class or
// 3-class, weight 1 and no transformation.
void AddEffectResponses(TAquarix& db, kerno::TKernoModel& model, const std::string& type,
                        int nClasses);

// The range check, for any model (a mixture's sub-models too): one warning
// text for every conditional value below 0.9 x the case base's minimum of
// its variable or above 1.1 x its maximum. The substance ("CAS"), nominal
// targets (category views, text variables) and values that are no finite
// number have no range and are passed over. Nothing is shown: the caller
// decides how to tell the user.
std::vector<std::string> CheckRange(TAquarix& db, const kerno::TKernoModel& model);
// BuildModel, then the range check of the model built; the model stays built
// whatever the check finds.
std::vector<std::string> CheckAndBuildModel(TAquarix& db, const TSubstanceChoice& choice);
// Warnings as one text, a line each.
std::string JoinWarnings(const std::vector<std::string>& warnings);

// The warning for a goodness-of-fit method that does not suit the nominal
// effect classes (the adjusted R2 methods); nothing for the others.
std::optional<std::string> GofMethodWarning(kerno::TGofMethod method);

// The choice that would rebuild the current model (the dialog's restore).
// The substance is the one the model weighs, else the one last predicted
// (`CurrentCAS`); `ToxicUnits` is set only when the model names them.
// `Scheme` is the exposure entered for the model (`CurrentExposure`), with
// its concentration as `ConcentrationText`; for a profile `Profile` is the
// model's profile (`CurrentProfile`) and the text the profile's. A model
// whose file kept no exposure leaves both empty: its toxic units stand as
// saved, and nothing recomputes an exposure from them.
TSubstanceChoice ShowModelSettings(TAquarix& db);

// The optimised model's weights and transformations become the defaults of
// the features they belong to; a toxic-unit criterion's range becomes fTu.
void LearnDefaultsFrom(TAquarix& db, const kerno::TKernoModel& optimized);

// True when the file's first line marks a model of several substances.
bool IsMultipleFile(const std::string& aFileName);

}  // namespace aquarix

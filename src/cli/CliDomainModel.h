// Building the one-substance model from the command line's options, as the
// substance dialog builds it from its controls, and sweeping its toxic units.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliDomainOptions.h"
#include "cli/CliEffects.h"

namespace kerno {
class TKernoModel;
}

namespace aquarix::cli {

struct TCommand;
struct TReport;

struct TSubstanceModel {
    std::unique_ptr<TCaseBase> Db;
    TSubstance Substance;
    TToxicUnits Units;  // of the situation; MissingFloat where unknown
    TToxicUnitKind Kind = tu_Peak;
    TSubstanceChoice Choice;
    int Classes = 3;
    std::string Warning;  // the range check's, empty when none
    std::string Note;     // how the exposure was taken, empty when as given
    std::optional<TProfileSummary> Profile;  // of a profile exposure
    TProfileSource ProfileSource;
};

// The scheme the options describe for the substance. Without a DT50 it is one
// pulse, as in the substance dialog, and `note` says so when that changed the
// exposure (else it is emptied).
// A scheme kept in a settings file (`saved`) is the start, the options
// replacing what they name.
TExposureScheme SituationScheme(const TSubstance& s, const TExposureOptions& exposure, std::string& note,
                                const std::optional<TExposureScheme>& saved = std::nullopt);

// The summary of a profile exposure (nothing for the other kinds); a note on
// windows longer than the profile is added to `note`.
std::optional<TProfileSummary> SituationProfile(const TExposureScheme& scheme, std::string& note);
// The profile's summary as JSON (null without one), days as the unit of time.
Json ProfileJson(const std::optional<TProfileSummary>& summary, const TProfileSource& source);
// The same as a table of the text forms.
TTextTable ProfileTable(const TProfileSummary& summary, const TProfileSource& source);

// Toxic units of a scheme for the substance; raises when the substance lacks
// the HC50 they need.
TToxicUnits ComputeSituation(const TSubstance& s, const TExposureScheme& scheme);

// The units of the kind in use; raises when they need a DT50 the substance
// lacks.
double SituationUnits(const TSubstance& s, const TToxicUnits& tu, TToxicUnitKind kind);

// The hydrology and exposure regime of the new situation: the options'
// values, else those kept (from a settings file; replaced by the scheme's
// `schemeRegime` when `exposureGiven`), else the first hydrology and the
// scheme's regime. Cleared where no feature uses them.
void ChooseConditions(TCaseBase& db, const TModelChoiceOptions& o, const std::string& schemeRegime,
                      bool exposureGiven, bool hydrologyUsed, bool exposureUsed, std::string& hydrology,
                      std::string& regime);

// Reads the case base (and a settings file when given), applies the options
// and builds the current model. Range warnings go to standard error.
TSubstanceModel PrepareSubstanceModel(const TCommand& cmd, const std::string& cas, const TExposureOptions& exposure,
                                      const TModelChoiceOptions& options);

// title, classes, kind and the range check's warning.
void FillHeader(const kerno::TKernoModel& model, int classes, TToxicUnitKind kind, const std::string& warning, TReport& r);
// The header, the substance, the toxic units of the situation and the note.
void FillModelHeader(const TSubstanceModel& m, TReport& r);
// Writes the current model to --save's file when given.
void SaveIfAsked(TCaseBase& db, const TModelChoiceOptions& options);

struct TGradientStep {
    double TU, Conc;
    std::vector<TGroupResult> Groups;
};

// The model predicted at `steps` toxic units doubling from `from`; the
// model's own target and criterion come back afterwards.
std::vector<TGradientStep> GradientSweep(TSubstanceModel& m, int steps, double from, bool limits);

}  // namespace aquarix::cli

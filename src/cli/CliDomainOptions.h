// The options of the domain subcommands: the exposure of the new situation
// and the choices of the substance dialog that shape a prediction model.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cbr/ModelTypes.h"
#include "cli/CliCaseBase.h"
#include "cli/CliCommon.h"
#include "domain/AquExposure.h"
#include "domain/AquModel.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace aquarix::cli {

struct TExposureOptions {
    TNumberOption Conc, Interval, Duration;
    int Applications = 1;
    bool Continuous = false;
    std::string Scheme, Profile;
    bool Hours = false, Mg = false;
    CLI::Option* ApplicationsOption = nullptr;

    // Whether any option describes an exposure.
    bool Given() const;
    // The scheme the options describe; a usage error when they contradict
    // each other or lack a value.
    TExposureScheme Scheme_() const;
    // The scheme a saved model kept, with what the options name replaced
    // (`--conc` the concentration only, `--applications` the number, and so
    // on); a scheme file or a profile replaces it whole, as does any option
    // for a saved irregular scheme or profile.
    TExposureScheme Over(const TExposureScheme& saved) const;
    // The exposure regime of the scheme the options describe.
    std::string Regime() const;
};

// The exposure regime a scheme stands for in the case base, as the substance
// dialog proposes it.
std::string RegimeOf(const TExposureScheme& scheme);

// withConcentration false leaves out --conc, --scheme and --profile (mixtures
// give a concentration per substance).
void AddExposureOptions(CLI::App& app, TExposureOptions& o, bool withConcentration);
// Reads a two-column scheme file (time, concentration added); an error names
// the file and the line that cannot be honoured.
void ReadSchemeFile(const std::string& path, TExposureScheme& scheme);

struct TModelChoiceOptions {
    std::string Kind = "peak";
    int Classes = 3;
    std::string WeightUsing, SelectUsing, Hydrology, Exposure, Settings, Save;
    std::optional<std::uint32_t> Bootstrap;
    std::string Limits;  // empty: as the settings file or the defaults say
    bool NoCrossval = false;
    CLI::Option *KindOption = nullptr, *ClassesOption = nullptr, *WeightOption = nullptr,
                *SelectOption = nullptr;

    TToxicUnitKind TuKind() const;
    // Puts --limits into the options, when given.
    void ApplyLimits(kerno::TAdvancedOptions& options) const;
};

void AddModelChoiceOptions(CLI::App& app, TModelChoiceOptions& o);


// The features' names on the command line, in list order: of "Weight
// using" or of "Select using", of all features or of a mixture's.
const std::vector<std::string>& ItemNames(bool select, bool mixture);
// The items of "Weight using" or "Select using" checked at the start,
// comma-separated.
std::string DefaultItems(bool select);
// Parses a comma-separated list ("none" for an empty one) into checks; a
// usage error names an item that is not in `names`.
std::vector<bool> ParseItems(const std::string& option, const std::string& text,
                             const std::vector<std::string>& names);

// The category of Hydrology or Expos matching `value` (any case); an error
// lists the categories. An empty value gives the first category.
std::string CategoryOf(kerno::TVariable* v, const std::string& value, const std::string& option);

}  // namespace aquarix::cli

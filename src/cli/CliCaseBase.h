// The pesticide case base as the command line reads it: the domain database,
// its substances, and the lists that name the features of a prediction.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliDataSet.h"
#include "domain/AquBase.h"
#include "domain/AquGroups.h"

namespace aquarix::cli {

class TCaseBase : public TAquarix, public TDataReference {
public:
    TCaseBase();
    void ReadSettingsKey(const std::string& key, const std::string& value) override;
    void WriteDataFileRef(std::ostream& F) override;
    // How many analogous cases a prediction lists: `value` when the command
    // line gave it, else what the settings file kept, else `value` (the
    // default). Saved with the model from then on.
    int ListedCases(bool given, int value);

protected:
    // The optimised model as a model file, variables included.
    void WriteOptimizedModel(std::ostream& F, kerno::TKernoModel& aModel) override;

private:
    std::optional<int> FListedCases;
};

// Hands a case base whose command has finished to the end of the process:
// the process ends right after the command, and the operating system takes
// its memory back at once, where freeing the many small objects of the data
// one by one costs time at every start of the command line. The case base
// stays reachable from a static list, so leak checkers do not count it.
void KeepUntilExit(std::unique_ptr<TCaseBase> db);
// Reads a case base and completes it for prediction; raises naming the file
// when it lacks the domain's variables.
std::unique_ptr<TCaseBase> OpenCaseBase(const std::string& path);

struct TSubstance {
    std::int32_t ID = 0;  // record of "Chemical characteristics"
    std::string CAS, Name, Type, ModeOfAction, MoleculeGroup;
    double HC50, DT50, Koc, Henry;  // MissingFloat when absent
};

std::vector<TSubstance> Substances(TCaseBase& db);
// Raises "Unknown substance" naming the CAS number.
TSubstance FindSubstance(TCaseBase& db, const std::string& cas);
// Number of cases per CAS number.
std::map<std::string, int> CasesPerSubstance(TCaseBase& db);

}  // namespace aquarix::cli

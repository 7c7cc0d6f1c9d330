/*
 * Ties the mixture model to the domain database: it saves and restores the mixture's table lines
 * and type next to the combined model's blocks, and builds itself from a mixture choice.
 * BuildMixtureModel checks the choice, makes the database predict a mixture with the chosen toxic
 * units, then sets up itself and one added sub-model per mode-of-action group through
 * BuildGroupModel. ReadModel restores the table only while the database is in mixture mode, so
 * SetisMultiple must already be true; combining and group building go to the namespace's free
 * functions of the same names.
 */
#include "domain/AquCombine.h"

#include <cmath>
#include <memory>
#include <ostream>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"

namespace aquarix {

namespace {
// The key of the mixture's type in its settings file.
constexpr const char* MixtureTypeKey = "mixt";
}  // namespace

TAquCombineModel::TAquCombineModel(TAquarix& db) : kerno::TCombineModel(db), FDatabase(db) {}

void TAquCombineModel::SaveModel(std::ostream& F, bool SaveVariables) {
    // Braces would be taken for a comment and line breaks split the line
    // when the file is read back; refused before anything is written.
    for (const auto& line : FLines)
        if (line.find_first_of("{}\r\n") != std::string::npos)
            throw kerno::EKernoError("Cannot write this substance line: " + line);
    if (FTypeSub.find_first_of("{}\r\n") != std::string::npos)
        throw kerno::EKernoError("Cannot write this type of substance: " + FTypeSub);
    // The table lines and the type key are written after the combined model's blocks.
    kerno::TCombineModel::SaveModel(F, SaveVariables);
    WriteMixtureLines(F, FLines);
    if (!FTypeSub.empty()) F << MixtureTypeKey << ',' << FTypeSub << "\r\n";
}

void TAquCombineModel::ReadModel(kerno::TFileContent* aFileContent, bool ReadFileList) {
    kerno::TCombineModel::ReadModel(aFileContent, ReadFileList);
    // A missing file content or the single-substance mode leaves the table and the type as they
    // were.
    if (!aFileContent || !FDatabase.isMultiple()) return;
    FLines = ReadMixtureLines(*aFileContent);
    // Cleared so that a file without the key leaves the type empty; when the key occurs more than
    // once, the last line wins.
    FTypeSub.clear();
    for (int i = 0; i < aFileContent->Count(); ++i) {
        const std::string& line = aFileContent->Line(i);
        const auto comma = line.find(',');
        if (comma != std::string::npos && kerno::TrimText(line.substr(0, comma)) == MixtureTypeKey)
            FTypeSub = kerno::TrimText(line.substr(comma + 1));
    }
}

void TAquCombineModel::CombineResults() {
    std::vector<kerno::TKernoModel*> subModels;
    for (int i = 0; i < ModelCount(); ++i) subModels.push_back(Models(i));
    aquarix::CombineResults(subModels, *this);
}

void TAquCombineModel::BuildGroupModel(kerno::TKernoModel& aModel, const std::string& aMode,
                                       double aTU, const TMixtureChoice& choice) {
    aquarix::BuildGroupModel(FDatabase, aModel, aMode, aTU, choice);
}

void TAquCombineModel::BuildMixtureModel(const TMixtureChoice& choice) {
    // Every check comes before the database or the table is touched, so a refused choice changes
    // nothing.
    if (choice.Substances.empty()) throw kerno::EKernoError("The mixture holds no substance");
    for (const auto& s : choice.Substances)
        if (!std::isfinite(s.ToxicUnits) || s.ToxicUnits < 0)
            throw kerno::EKernoError("The toxic units of " + s.FullName +
                                     " are not a number of at least 0");
    // Mixture mode and the toxic-unit kind are set first, since the title below reads VarTu.
    FDatabase.SetisMultiple(true);
    FDatabase.UseToxicUnits(choice.ToxicUnitKind);
    FLines.clear();
    for (const auto& s : choice.Substances) FLines.push_back(MixtureLine(s));
    FTypeSub = choice.TypeSub;
    const std::vector<TModeGroup> groups = GroupByModeOfAction(choice.Substances);

    // Also frees the sub-models of an earlier mixture.
    BuildGroupModel(*this, groups.front().ModeOfAction, groups.front().ToxicUnits, choice);
    // Each group adds one sub-model, in the order GroupByModeOfAction returns the groups.
    for (const auto& g : groups) {
        kerno::TKernoModel* sub = AddModel(std::make_unique<kerno::TKernoModel>(FDatabase));
        BuildGroupModel(*sub, g.ModeOfAction, g.ToxicUnits, choice);
    }
    SetTitle(MixtureModelTitle(FDatabase.VarTu() ? FDatabase.VarTu()->Name() : std::string(),
                               TotalToxicUnits(choice.Substances)));
    SetChangedselection(true);
}

std::vector<std::string> CheckMixtureRange(TAquarix& db, const TAquCombineModel& mixture) {
    std::vector<std::string> warnings;
    for (int i = 0; i < mixture.ModelCount(); ++i) {
        const auto some = CheckRange(db, *mixture.Models(i));
        warnings.insert(warnings.end(), some.begin(), some.end());
    }
    return warnings;
}

}  // namespace aquarix

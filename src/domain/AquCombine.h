// The model of a mixture: one sub-model per mode of action, whose effect-class
// probabilities are combined so that mass only moves towards worse classes.
// It keeps the mixture's table as text lines, so that a settings file brings
// the table back.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "cbr/CombineModel.h"
#include "domain/AquMixture.h"

namespace aquarix {

class TAquarix;

class TAquCombineModel : public kerno::TCombineModel {
public:
    explicit TAquCombineModel(TAquarix& db);

    // The combined model's blocks, then "linl," and each line of the table,
    // then "mixt," and the type chosen for the mixture (older programs pass
    // over that key).
    void SaveModel(std::ostream& F, bool SaveVariables) override;
    // The combined model's blocks; when the database predicts a mixture, the
    // table's lines and the type as well (empty in files without it).
    void ReadModel(kerno::TFileContent* aFileContent, bool ReadFileList) override;
    // Per response variable, the sub-models' class predictions combined.
    void CombineResults() override;

    // Makes this the database's current model and builds it with one
    // sub-model per mode of action of the mixture's substances. Raises when
    // the mixture holds no substance or a substance's toxic units are not a
    // number of at least 0.
    void BuildMixtureModel(const TMixtureChoice& choice);
    // Sets up aModel for the substances of mode aMode whose toxic units add
    // up to aTU.
    void BuildGroupModel(kerno::TKernoModel& aModel, const std::string& aMode, double aTU,
                         const TMixtureChoice& choice);

    // One line per substance, its fields joined by tabs (MixtureLine).
    const std::vector<std::string>& Lines() const { return FLines; }
    // The type chosen for the mixture ("Combined" for substances of one type
    // too); empty when a file without it was read.
    const std::string& TypeSub() const { return FTypeSub; }

private:
    TAquarix& FDatabase;
    std::vector<std::string> FLines;
    std::string FTypeSub;
};

// The range check of every sub-model (CheckRange), its warnings in
// sub-model order.
std::vector<std::string> CheckMixtureRange(TAquarix& db, const TAquCombineModel& mixture);

}  // namespace aquarix

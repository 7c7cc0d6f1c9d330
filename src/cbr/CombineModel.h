// A model that predicts through several ordinary models and merges their
// predictions into its own response variables. How they are merged is up to
// a subclass (CombineResults).
#pragma once
#include <iosfwd>
#include <memory>

#include "cbr/KerModel.h"
#include "core/OObjects.h"

namespace kerno {

class TCombineModel : public TKernoModel {
public:
    explicit TCombineModel(TModelHost& host);
    ~TCombineModel() override;

    // -1: each sub-model uses its own critical dissimilarity.
    double GetCriticalDissimil() override;
    // Every sub-model predicts (when not current), then CombineResults.
    void Wap() override;
    // Bootstraps all sub-models together: per repetition each predicts from
    // its own resampled cases, then the results are combined.
    void WapWithBootstrap() override;
    // Cross-validates each sub-model as the current model; the means of
    // their goodness-of-fit measures (the log-likelihoods summed).
    double CrossValidation() override;
    // Also frees the sub-models.
    void ResetModel() override;
    // "*** combinemodel ***", this model's block and "*** end ***", then each
    // sub-model's block followed by "*** end ***".
    void SaveModel(std::ostream& F, bool SaveVariables) override;
    // Reads a file written by SaveModel; a file that does not start with
    // "*** combinemodel ***" leaves the model empty, and a last block without
    // its "*** end ***" is dropped.
    void ReadModel(TFileContent* aFileContent, bool ReadFileList) override;
    // 0 without sub-models, else the smallest of theirs.
    int GetMaxCasesCount(double aDissim) override;
    // Fills this model's response variables (FPrediction, FNCases) from the
    // sub-models' current predictions.
    virtual void CombineResults() = 0;

    TKernoModel* AddModel(std::unique_ptr<TKernoModel> aModel);
    TKernoModel* GetModels(int index) const { return FModels.At(index); }
    TKernoModel* Models(int index) const { return FModels.At(index); }
    // Replaces the sub-model at index, freeing the old one.
    void SetModels(int index, std::unique_ptr<TKernoModel> Value);
    int ModelCount() const { return FModels.Count(); }

private:
    // A change of data marks the combined model only (it is the current one);
    // its sub-models must select their cases again too.
    void PassOnChangedSelection();
    // A sub-model that is current would be left dangling when freed.
    void ReleaseCurrent(const TKernoModel* aModel);

    TOCollection<TKernoModel> FModels;
};

}  // namespace kerno

// Stepwise forward selection of a model's conditions (its conditional
// variables and selection criteria): every condition alone first, then one
// more condition at a time on top of the best model so far, until a step no
// longer improves the goodness of fit by GofInc or nothing is left to add.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cbr/KerModel.h"

namespace kerno {

class TStepForward {
public:
    // Keeps a copy of aModel as the base model; every condition of it starts
    // as a candidate.
    explicit TStepForward(const TKernoModel& aModel);
    TStepForward(const TStepForward&) = delete;
    TStepForward& operator=(const TStepForward&) = delete;

    // Moves to the next candidate and writes a copy of it into aModel; false
    // when the selection has ended.
    bool AssignNextmodel(TKernoModel& aModel);
    // Keeps aModel's goodness of fit, weights and range factors with the
    // current candidate.
    void SaveModel(const TKernoModel& aModel);

    // Null when either index is out of range.
    TKernoModel* GetModel(int Step, int substep) const;
    int NSteps() const { return static_cast<int>(FModelCollection.size()); }
    int GetNSubSteps(int Step) const;
    TKernoModel* CurrentModel();
    TKernoModel& BaseModel() const { return *FBaseModel; }
    bool Stopped() const { return FStopped; }
    // Ended by the caller after the current candidate; the report then shows
    // of the last step only the candidates judged.
    void SetInterrupted() { FInterrupted = true; }
    bool Interrupted() const { return FInterrupted; }
    int Step() const { return FStep; }
    int Substep() const { return FSubstep; }
    double BestGof() const { return FBestGof; }
    // The base model's conditional variables, then its criteria.
    const std::vector<TSelectedVar*>& Conditions() const { return FConditions; }

    // The best model of a step (with the stop notice when the selection
    // stopped there), optionally with its prediction.
    void StepReport(std::vector<std::string>& Lines, int step, bool withPrediction);
    // Every step with all its candidates and its best model.
    void WriteWAPResults(std::vector<std::string>& Lines);

private:
    // Highest goodness of fit; the first wins ties. Null for an empty step.
    TKernoModel* BestOfStep(int step) const;
    void MakeCandidates();
    double GofInc() const;

    std::vector<std::vector<std::unique_ptr<TKernoModel>>> FModelCollection;
    std::vector<TSelectedVar*> FConditions;
    int FSubstep = 0;
    int FStep = -1;
    double FBestGof = -999999;
    std::unique_ptr<TKernoModel> FBaseModel;
    bool FStopped = false;
    bool FInterrupted = false;
};

// The conditional variables and criteria of a model, one line each, with
// weights, range factors and goodness of fit when `details` is set; always
// ends with an empty line.
void DescribeModel(std::vector<std::string>& Lines, TKernoModel& aModel, bool details);

}  // namespace kerno

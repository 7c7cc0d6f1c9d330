// The database's model side: the current model, the option record every
// model shares and the regression component. Domain databases derive from
// this class.
#pragma once
#include <memory>
#include <string>

#include "cbr/KerModel.h"
#include "cbr/ModelTypes.h"
#include "cbr/RegCore.h"
#include "core/KerBase.h"

namespace kerno {

class TKernoModelBase : public TKerno, public TModelHost {
public:
    // Creates the regression component and the current model. A subclass
    // that overrides SetModelDefaults applies it to the model in its own
    // constructor (the override is not reachable from this one).
    TKernoModelBase();
    ~TKernoModelBase() override;

    // Method defaults on any model; the option defaults only for the
    // current model.
    void SetModelDefaults(TKernoModel* aModel) override;
    void ResetModel() override;
    void SetModelChangedSelection(bool changed) override;

    TAdvancedOptions& AdvancedOptions() override { return FAdvancedOptions; }
    void ApplyModelDefaults(TKernoModel& aModel) override { SetModelDefaults(&aModel); }
    void UseModel(TKernoModel& aModel) override;
    TKernoTable* CaseTable() override { return Records(); }
    TRegressionCore& RegressionCore() override { return *FRegComp; }
    void WriteModelDebug(const std::string& S) override { WriteDebug(S); }

    TKernoModel* Model() const { return FModel.get(); }
    TRegressionCore* RegComp() const { return FRegComp.get(); }
    // The statistics layer installs its regression component (with the
    // summary texts) in place of the plain one.
    void SetRegComp(std::unique_ptr<TRegressionCore> aRegComp);
    // Fits every response variable of the current model.
    void MultRegression() { FModel->MultRegression(); }

private:
    std::unique_ptr<TRegressionCore> FRegComp;
    TAdvancedOptions FAdvancedOptions;
    std::unique_ptr<TKernoModel> FModel;
};

}  // namespace kerno

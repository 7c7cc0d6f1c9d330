// The database's model side: the current model, the option record every
// model shares and the regression component. Domain databases derive from
// this class.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "cbr/KerModel.h"
#include "cbr/KerSettings.h"
#include "cbr/ModelTypes.h"
#include "cbr/RegCore.h"
#include "core/FileLst.h"
#include "core/KerBase.h"

namespace kerno {

class TKernoModelBase : public TKerno, public TModelHost {
public:
    // Creates the regression component and the current model, and installs
    // the expression parser (a subclass may override CreateParser). A subclass
    // that overrides SetModelDefaults applies it to the model in its own
    // constructor (the override is not reachable from this one).
    TKernoModelBase();
    ~TKernoModelBase() override;

    // Method defaults on any model; the option defaults only for the
    // current model.
    void SetModelDefaults(TKernoModel* aModel) override;
    void ResetModel() override;
    // A model that uses the variable is reset: it would hold a freed one.
    void VariableRemoved(const TVariable& aVariable) override;
    void SetModelChangedSelection(bool changed) override;
    // Reads a settings file into the current model; a file that does not
    // exist reads nothing.
    void ReadModelFile(const std::string& aFileName, bool ReadFileList) override;

    TAdvancedOptions& AdvancedOptions() override { return FAdvancedOptions; }
    void ApplyModelDefaults(TKernoModel& aModel) override { SetModelDefaults(&aModel); }
    void UseModel(TKernoModel& aModel) override;
    TKernoTable* CaseTable() override { return Records(); }
    TRegressionCore& RegressionCore() override { return *FRegComp; }
    void WriteModelDebug(const std::string& S) override { WriteDebug(S); }
    TVariable* FindVariable(std::string_view aName) override { return GetVariable(aName); }
    TFileList* RecentFiles() override { return &FFileList; }
    TFontDesc* WindowFont() override { return &FTheFont; }
    void WriteSettingsLines(std::ostream& F) override { WriteDataFileRef(F); }
    void ReadSettingsLine(const std::string& key, const std::string& value) override { ReadSettingsKey(key, value); }
    unsigned ModelResets() const override { return FModelResets; }
    TKernoModel* CurrentModel() override { return Model(); }
    // The current model may be one the database does not own (a sub-model
    // during cross-validation, the domain's second model); null restores its own.
    void SetCurrentModel(TKernoModel* aModel) override { FCurrent = aModel; }

    // The current model.
    TKernoModel* Model() const { return FCurrent ? FCurrent : FModel.get(); }
    // The recent-file list and the windows' font that settings files carry;
    // the main window shows and applies them.
    TFileList& FileList() { return FFileList; }
    TFontDesc& TheFont() { return FTheFont; }
    TRegressionCore* RegComp() const { return FRegComp.get(); }
    // The statistics layer installs its regression component (with the
    // summary texts) in place of the plain one.
    void SetRegComp(std::unique_ptr<TRegressionCore> aRegComp);
    // Fits every response variable of the current model.
    void MultRegression() { Model()->MultRegression(); }
    // The settings file a model was last read from; empty until one is read.
    const std::string& ModelFileName() const { return FModelFileName; }

protected:
    void SetModelFileName(std::string s) { FModelFileName = std::move(s); }

private:
    std::unique_ptr<TRegressionCore> FRegComp;
    TAdvancedOptions FAdvancedOptions;
    std::unique_ptr<TKernoModel> FModel;
    TKernoModel* FCurrent = nullptr;
    TFileList FFileList;
    TFontDesc FTheFont;
    unsigned FModelResets = 0;
    std::string FModelFileName;
};

}  // namespace kerno

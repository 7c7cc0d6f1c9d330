/*
 * Owns the regression component and its own model, and lets another model stand as current through
 * FCurrent, with Model() falling back to the owned one when FCurrent is null. Resets, variable
 * removal, selection changes, settings reading and filter installation all reach the model through
 * Model(), so a sub-model set as current takes them all. The parser factory is installed before
 * the owned model is made, and the method and option defaults are applied once it exists.
 */
#include "cbr/KerModelBase.h"

#include <filesystem>
#include <system_error>

#include "cbr/KerSettings.h"
#include "core/FileContent.h"
#include "expr/ParseExpr.h"

namespace kerno {

TKernoModelBase::TKernoModelBase() : FRegComp(std::make_unique<TRegressionCore>()) {
    SetParserFactory(NewExpressionParser);
    FModel = std::make_unique<TKernoModel>(*this);
    SetModelDefaults(FModel.get());
}

TKernoModelBase::~TKernoModelBase() {
    // The model goes while the database is whole: it may ask which model is current.
    FCurrent = nullptr;
    FModel.reset();
}

void TKernoModelBase::SetModelDefaults(TKernoModel* aModel) {
    if (!aModel) return;
    if (aModel == Model()) FAdvancedOptions = TAdvancedOptions{};
    SetDefaultMethods(*aModel);
}

void TKernoModelBase::ResetModel() {
    // Every reset request is counted, even when there is no model to reset.
    ++FModelResets;
    if (TKernoModel* m = Model()) m->ResetModel();
}

namespace {
bool UsesVariable(const TKernoModel& m, const TVariable* v) {
    const auto in = [v](const auto& list) {
        for (const auto* item : list)
            if (item->Variable() == v) return true;
        return false;
    };
    return in(m.ConditionalVars) || in(m.ResponseVars) || in(m.SelectionVars) || in(m.FOriginalCondVars) ||
           in(m.FOriginalRespVars) || in(m.FOriginalSelVars);
}
}  // namespace

void TKernoModelBase::VariableRemoved(const TVariable& aVariable) {
    // The owned model is reset directly only when it is not the current one. The current model
    // goes through ResetModel so that the counter rises. With a sub-model current and both models
    // using the variable, both are reset but the counter rises once.
    if (FModel && FModel.get() != Model() && UsesVariable(*FModel, &aVariable)) FModel->ResetModel();
    if (Model() && UsesVariable(*Model(), &aVariable)) ResetModel();
}

void TKernoModelBase::SetModelChangedSelection(bool changed) {
    if (TKernoModel* m = Model()) m->SetChangedselection(changed);
}

void TKernoModelBase::ReadModelFile(const std::string& aFileName, bool ReadFileList) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    if (aFileName.empty() || !std::filesystem::exists(aFileName, ec)) return;
    TFileContent content = ReadSettingsFile(aFileName);
    Model()->ReadModel(&content, ReadFileList);
    // The name is recorded only after a read, so a missing file keeps the earlier name.
    SetModelFileName(aFileName);
}

void TKernoModelBase::UseModel(TKernoModel& aModel) {
    // Without a case table no filter is installed.
    if (TKernoTable* table = Records()) InstallModelFilter(*table, aModel);
}

void TKernoModelBase::SetRegComp(std::unique_ptr<TRegressionCore> aRegComp) {
    // A null argument keeps the present component, so FRegComp never becomes null through this
    // call.
    if (aRegComp) FRegComp = std::move(aRegComp);
}

}  // namespace kerno

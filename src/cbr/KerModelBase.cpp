#include "cbr/KerModelBase.h"

namespace kerno {

TKernoModelBase::TKernoModelBase() : FRegComp(std::make_unique<TRegressionCore>()) {
    FModel = std::make_unique<TKernoModel>(*this);
    SetModelDefaults(FModel.get());
}

TKernoModelBase::~TKernoModelBase() = default;

void TKernoModelBase::SetModelDefaults(TKernoModel* aModel) {
    if (!aModel) return;
    if (aModel == FModel.get()) FAdvancedOptions = TAdvancedOptions{};
    SetDefaultMethods(*aModel);
}

void TKernoModelBase::ResetModel() {
    if (FModel) FModel->ResetModel();
}

void TKernoModelBase::SetModelChangedSelection(bool changed) {
    if (FModel) FModel->SetChangedselection(changed);
}

void TKernoModelBase::UseModel(TKernoModel& aModel) {
    if (TKernoTable* table = Records()) InstallModelFilter(*table, aModel);
}

void TKernoModelBase::SetRegComp(std::unique_ptr<TRegressionCore> aRegComp) {
    if (aRegComp) FRegComp = std::move(aRegComp);
}

}  // namespace kerno

/*
 * Lists the database's mixture as the combined model followed by each sub-model, and makes the
 * entry the user picks the database's current model. Each entry's data holds a sub-model index, or
 * -1 for the combined model, and ModelOf turns an entry back into a model through the mixture.
 * Fill raises filling_ while it rebuilds the list, so the index-change handler does not switch
 * models or emit ModelChanged for the list's own changes.
 */
#include "domain_app/SubModelChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "app/QtPlatform.h"
#include "domain/AquCombine.h"

namespace aquarix {

TSubModelChoice::TSubModelChoice(TAquarix& aDb, QWidget* parent) : QWidget(parent), db(aDb) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SubmodelLabel = new QLabel("Select (sub)model", this);
    SubmodelCombo = new QComboBox(this);
    SubmodelCombo->setToolTip("Select sub model");
    SubmodelCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SubmodelLabel->setBuddy(SubmodelCombo);
    layout->addWidget(SubmodelLabel);
    layout->addWidget(SubmodelCombo);
    layout->addStretch(1);
    connect(SubmodelCombo, &QComboBox::currentIndexChanged, this, [this](int item) {
        // Changes made during Fill, and the -1 index of an emptied list, are ignored.
        if (filling_ || item < 0) return;
        kerno::TKernoModel* model = ModelOf(item);
        // Only a real change of model reaches the database and emits the signal; an entry that
        // resolves to no model, or to the model already current, does nothing.
        if (!model || model == db.Model()) return;
        db.SetCurrentModel(model);
        emit ModelChanged();
    });
    hide();
}

kerno::TKernoModel* TSubModelChoice::ModelOf(int item) const {
    TAquCombineModel* mix = db.MultiModel();
    if (!mix || item < 0 || item >= SubmodelCombo->count()) return nullptr;
    const int sub = SubmodelCombo->itemData(item).toInt();
    // A data value of -1 stands for the combined model itself.
    if (sub < 0) return mix;
    return sub < mix->ModelCount() ? mix->Models(sub) : nullptr;
}

void TSubModelChoice::Fill(bool singleSubModelFirst) {
    filling_ = true;
    SubmodelCombo->clear();
    TAquCombineModel* mix = db.MultiModel();
    const bool multiple = db.isMultiple() && mix;
    setVisible(multiple);
    if (multiple) {
        // With one sub-model and singleSubModelFirst, the first entry carries index 0, so both
        // entries resolve to that sub-model and the mixture is never offered.
        const bool single = singleSubModelFirst && mix->ModelCount() == 1;
        SubmodelCombo->addItem("Combined model", single ? 0 : -1);
        for (int i = 0; i < mix->ModelCount(); ++i) SubmodelCombo->addItem(kerno::QStr(mix->Models(i)->Title()), i);
        if (single && db.Model() == mix) db.SetCurrentModel(mix->Models(0));
        // Selects the first entry whose model is current; in the single case this is the first
        // entry, not the sub-model's own.
        for (int i = 0; i < SubmodelCombo->count(); ++i)
            if (ModelOf(i) == db.Model()) {
                SubmodelCombo->setCurrentIndex(i);
                break;
            }
    }
    filling_ = false;
}

}  // namespace aquarix

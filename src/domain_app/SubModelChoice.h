// The "Select (sub)model" control of the effects and cases pages: for a
// mixture, the combined model or one of its sub-models per mode of action
// becomes the database's current model.
#pragma once
#include <QWidget>

#include "domain/AquBase.h"

class QComboBox;
class QLabel;

namespace kerno {
class TKernoModel;
}

namespace aquarix {

class TSubModelChoice : public QWidget {
    Q_OBJECT
public:
    explicit TSubModelChoice(TAquarix& db, QWidget* parent = nullptr);

    QLabel* SubmodelLabel = nullptr;
    QComboBox* SubmodelCombo = nullptr;

    // Shown for a mixture only: "Combined model", then each sub-model by its
    // title, the current model selected. With singleSubModelFirst and just
    // one sub-model, the first entry stands for that sub-model, which
    // becomes current.
    void Fill(bool singleSubModelFirst);
    // The model of an entry (null for none).
    kerno::TKernoModel* ModelOf(int item) const;

signals:
    // The user chose another model; it is the current model now.
    void ModelChanged();

private:
    TAquarix& db;
    bool filling_ = false;
};

}  // namespace aquarix

// Adding a substance to the case base, or editing one: identity, toxicity,
// fate properties and classification, checked against sensible ranges.
#pragma once
#include <cstdint>

#include "app/MyDlg.h"
#include "domain/AquBase.h"

class QComboBox;
class QLineEdit;

namespace aquarix {

struct TNumberRange {
    double Min, Max;
    bool EmptyAllowed;
};

class TNewSubstDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    // id 0: a new substance; otherwise the substance's fields are filled, and
    // for one with cases in the case base its identity cannot change.
    TNewSubstDialog(TAquarix& db, std::int32_t id, QWidget* parent = nullptr);

    QLineEdit *CASEdit = nullptr, *NameEdit = nullptr, *HC50Edit = nullptr, *DT50Edit = nullptr,
              *HenryEdit = nullptr, *KocEdit = nullptr;
    QComboBox *TypeCombo = nullptr, *ModeCombo = nullptr, *GroupCombo = nullptr;
    QPushButton* SearchButton = nullptr;

    // The problem with the entries, empty when they can be saved.
    QString Check() const;
    // Adds (or updates) the record and saves the case base at once.
    void Save();
    QString EnteredCAS() const;

    void accept() override;

private:
    TAquarix& db;
};

}  // namespace aquarix

// "Additional features of variable": its group and the default weight and
// transformation a model gives it.
#pragma once
#include "app/MyDlg.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kerno {

class TKerno;
class TVariable;

class TChangeVarAddDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TChangeVarAddDialog(TKerno& db, QWidget* parent = nullptr);

    QLabel* VarLabel = nullptr;
    QComboBox* GroupCombo = nullptr;
    QLineEdit* WeightEdit = nullptr;
    QComboBox* TransformCombo = nullptr;
    QAction* PreviousSettings = nullptr;
    bool isChanged = false;

    void SetVariabl(TVariable* v);
    TVariable* Variabl() const { return FVariabl; }
    // Puts the settings last confirmed with OK back into the fields.
    void PreviousSettingsClick();

protected:
    void accept() override;

private:
    TVariable* FVariabl = nullptr;
};

}  // namespace kerno

// "Global Edit": one value of a variable replaced by another in every case.
#pragma once
#include "app/MyDlg.h"

class QComboBox;
class QLineEdit;

namespace kerno {

class TKerno;
class TVariable;

class TGlobalEditDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TGlobalEditDialog(TKerno& db, QWidget* parent = nullptr);

    QComboBox* VariablesCombo = nullptr;
    QComboBox* ValuesCombo = nullptr;
    QLineEdit* NewValueEdit = nullptr;
    QPushButton* ChangeButton = nullptr;
    // Something was changed while the dialog was open.
    bool SomethingChanged = false;

    TVariable* Variable() const;
    void VariablesComboChange();
    void ValuesComboChange();
    void ChangeButtonClick();
    // OK makes the change typed (asked like "Change") and closes; when it is
    // refused or not confirmed the dialog stays open.
    void accept() override;

private:
    // The new value differs from the old one shown.
    bool Pending() const;
    // Checks, confirms and makes the change; false when it was not made.
    bool Change();
    TKerno& FDatabase;
};

}  // namespace kerno

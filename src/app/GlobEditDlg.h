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

private:
    TKerno& FDatabase;
};

}  // namespace kerno

// The domain's "Select variables" page: the effect variables in a list of
// their own, in their 3- or 5-class form, apart from the other features.
#pragma once
#include "app/SelVarDlg.h"

class QComboBox;

namespace aquarix {

class TAquarix;

class TAquSelVarDialog : public kerno::TSelVarDialog {
    Q_OBJECT
public:
    TAquSelVarDialog(TAquarix& db, bool MustBeFilled, QWidget* parent = nullptr);

    QComboBox* nClassesCombo = nullptr;
    QLineEdit* SelFilter2Edit = nullptr;
    QListWidget* RespVarsList = nullptr;
    QListWidget* LastVarsList = nullptr;

    void ResetList(bool all) override;
    QListWidget* ConditionSource() const override { return LastVarsList ? LastVarsList : VarsList; }
    void RefilterLists() override;
    // Takes the selected variables out of a chosen list and back into the
    // effects or the variables list, whichever they belong in.
    void ReturnSelected(QListWidget* from);
    // Puts the effect variables of the class count chosen into RespVarsList.
    void ClassCountChange();

private:
    TAquarix& FAquarix;
};

}  // namespace aquarix

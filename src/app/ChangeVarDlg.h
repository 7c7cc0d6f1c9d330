// "Change variable": rename, re-type, edit the expression or the order of
// categories of any variable, open its additional features, or delete it.
#pragma once
#include "app/NewVarDlg.h"

namespace kerno {

class TChangeVarDialog : public TNewVarDialog {
    Q_OBJECT
public:
    explicit TChangeVarDialog(TKerno& db, QWidget* parent = nullptr);

    QComboBox* VarCombo = nullptr;
    QPushButton* MoreButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    TVariable* CurVar = nullptr;
    bool isChanged = false;
    bool SomethingChanged = false;

    // Applies pending edits, then shows the variable chosen.
    void VarComboChange();
    void MoreButtonClick();
    void DeleteButtonClick();

protected:
    void accept() override;

private:
    void FillVarCombo();
    void ShowVariable(TVariable* v);
    // Writes the edits into CurVar; false when the user must correct them.
    bool ApplyChanges();
    bool FShowing = false;
};

}  // namespace kerno

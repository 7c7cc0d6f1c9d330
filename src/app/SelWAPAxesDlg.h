// "Select axes for relation plot": the variable page of the selection
// dialog with X, Y and Z lists in place of the conditional and response
// lists, its filter page for the cases drawn, and "Show lines". Its "Ok"
// makes one relation plot per combination of X, Y and (when any) Z.
#pragma once
#include <string>
#include <vector>

#include "app/SelVarDlg.h"

class QCheckBox;

namespace kerno {

class TKernoPlotChild;

class TSelWAPAxesDialog : public TSelVarDialog {
    Q_OBJECT
public:
    // The plots become children of plotOwner.
    TSelWAPAxesDialog(TKernoModelBase& db, QWidget* plotOwner, QWidget* parent = nullptr);

    QPushButton* ZButton = nullptr;
    QListWidget* ZList = nullptr;
    QCheckBox* ShowLinesCheck = nullptr;
    // The plots made when the dialog was confirmed.
    std::vector<TKernoPlotChild*> Plots;

    // The filter page's conditions joined; empty for none.
    std::string Filter() const;
    void ZButtonClick();
    void ResetList(bool all) override;

protected:
    // Makes the plots; the model's variables stay as they are.
    void FormHide() override;

private:
    std::vector<TVariable*> VariablesOf(const QListWidget* list) const;
    QWidget* FPlotOwner;
    QString zTxt;
};

}  // namespace kerno

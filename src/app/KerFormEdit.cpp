// The main window's commands on the data: tables, record editing, variables,
// global edit and case selection.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/EditCaseDlg.h"
#include "app/KerForm.h"
#include "app/QtPlatform.h"
#include "app/TabChild.h"

namespace kerno {

void TKernoForm::EditViewTablesExecute() {
    if (!FDatabase) return;
    if (FDatabase->HasProtected())
        Platform().ShowMessage("Warning: there are some values protected, these values are depicted as '****'");
    {
        TBusyCursor busy;
        ShowMDIChild([] { return new TTablesChild; });
    }
    MdiArea->tileSubWindows();
    UpdateMenu();
}

void TKernoForm::EditEditExecute() {
    if (!FDatabase) return;
    TEditCaseDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) UpdateChildren();
    UpdateMenu();
}

void TKernoForm::EditChangeVarExecute() { UpdateMenu(); }

void TKernoForm::EditGlobalEditExecute() { UpdateMenu(); }

void TKernoForm::EditSetFilterActionExecute() { UpdateMenu(); }

}  // namespace kerno

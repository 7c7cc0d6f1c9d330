// The main window's commands on the data: tables, record editing, variables,
// global edit and case selection.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/KerForm.h"
#include "app/QtPlatform.h"

namespace kerno {

void TKernoForm::EditViewTablesExecute() {
    if (!FDatabase) return;
    if (FDatabase->HasProtected())
        Platform().ShowMessage("Warning: there are some values protected, these values are depicted as '****'");
    UpdateMenu();
}

void TKernoForm::EditEditExecute() { UpdateMenu(); }

void TKernoForm::EditChangeVarExecute() { UpdateMenu(); }

void TKernoForm::EditGlobalEditExecute() { UpdateMenu(); }

void TKernoForm::EditSetFilterActionExecute() { UpdateMenu(); }

}  // namespace kerno

// The main window's commands on the data: tables, record editing, variables,
// global edit and case selection.
#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>

#include "app/ChangeVarDlg.h"
#include "app/ChooseVarsDlg.h"
#include "app/EditCaseDlg.h"
#include "app/FilterDlg.h"
#include "app/GlobEditDlg.h"
#include "app/KerForm.h"
#include "app/QtPlatform.h"
#include "app/StatsChild.h"
#include "app/TabChild.h"

namespace kerno {

// Shows the warning about protected values before the tables open. The busy cursor covers only the
// making of the tables child; tiling and the menu update run after it has gone.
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
    // The copy of the data is taken before the dialog opens. The children are refreshed only when
    // the dialog was accepted and reports that it saved data.
    Undoable("Edit Table", [this] {
        TEditCaseDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted && dialog.DataSaved) UpdateChildren();
    });
}

void TKernoForm::EditChangeVarExecute() {
    if (!FDatabase) return;
    Undoable("Change Variable", [this] {
        TChangeVarDialog dialog(*FDatabase, this);
        dialog.exec();
        // SomethingChanged is checked whatever the dialog returned, so changes it already applied
        // still reach the open windows.
        if (dialog.SomethingChanged) UpdateChildren();
    });
}

void TKernoForm::EditStatisticsExecute() {
    if (!FDatabase) return;
    // Every ordered variable except the case keys is the first choice offered to the dialog.
    std::vector<std::string> names;
    for (auto* v : FDatabase->OrderedVariables())
        if (!IsKeyField(*v)) names.push_back(v->Name());
    TChooseVarsDialog dialog(*FDatabase, names, this);
    if (dialog.exec() == QDialog::Accepted) {
        TBusyCursor busy;
        ShowMDIChild([&] { return new TStatsChild(*FDatabase, dialog.Chosen()); });
    }
    UpdateMenu();
}

void TKernoForm::EditGlobalEditExecute() {
    if (!FDatabase) return;
    Undoable("Global Edit", [this] { ShowDialog(new TGlobalEditDialog(*FDatabase, this)); });
}

void TKernoForm::Undoable(const std::string& what, const std::function<void()>& command) {
    // With no database there is nothing to copy, so the command just runs.
    if (!FDatabase) return command();
    // When the change count is the same after the command (for example 7 before and 7 after), the
    // copy is dropped, so Undo never offers a step that changed nothing.
    const int before = FDatabase->DataChangeCount();
    bool kept = true;
    try {
        FUndo.Push(*FDatabase, what);
    } catch (const std::exception& e) {
        // The command still runs without a copy. Keeping `kept` false stops DropLast from removing
        // an earlier, valid entry.
        kept = false;
        Platform().ShowMessage(std::string(e.what()) + "\nThis change cannot be undone.");
    }
    command();
    if (kept && FDatabase->DataChangeCount() == before) FUndo.DropLast();
    UpdateMenu();
}

// Without a main window nothing is kept, and the command runs bare.
void RunUndoable(const std::string& what, const std::function<void()>& command) {
    if (TKernoForm* form = TKernoForm::MainForm())
        form->Undoable(what, command);
    else
        command();
}

void TKernoForm::EditUndoExecute() {
    if (!FDatabase || !FUndo.CanUndo()) return;
    Told([this] {
        TBusyCursor busy;
        FUndo.Undo(*FDatabase);
    });
    // The children and menu are refreshed after the restore, so the windows show the restored data
    // and Undo's state follows the stack.
    UpdateChildren();
    UpdateMenu();
}

void TKernoForm::EditSetFilterActionExecute() {
    if (!FDatabase) return;
    TFilterDialog dialog(*FDatabase, this);
    if (dialog.exec() == QDialog::Accepted) {
        // Only an accepted dialog sets the equation, turns filtering on and marks the model's
        // selection as changed; the menu is updated either way.
        FDatabase->Records()->SetFilter(StdStr(dialog.EquationEdit->text()));
        FDatabase->Records()->SetFiltered(true);
        FDatabase->SetModelChangedSelection(true);
        UpdateChildren();
    }
    UpdateMenu();
}

}  // namespace kerno

// The main window's side of the model windows: the model window with its
// commands, and the relation, prediction and cross-validation plots, all
// as children of the workspace.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileDialog>

#include "app/CasesDlg.h"
#include "app/KerForm.h"
#include "app/KerPlotChild.h"
#include "app/MemoDlg.h"
#include "app/ModChild.h"
#include "app/MyWhiz.h"
#include "app/OptimDlg.h"
#include "app/PredDlg.h"
#include "app/SelWAPAxesDlg.h"
#include "optim/KerOptimBase.h"
#include "optim/KerStep.h"
#include "platform/Platform.h"

namespace kerno {

// qobject_cast also accepts subclasses of TKernoPlotChild.
bool TKernoForm::IsModelPlot(QWidget* child) { return qobject_cast<TKernoPlotChild*>(child) != nullptr; }

void TKernoForm::AdoptPlots(const std::vector<TKernoPlotChild*>& plots) {
    for (TKernoPlotChild* plot : plots) {
        // Each plot gets its own sub-window, which deletes itself when closed.
        QMdiSubWindow* sub = MdiArea->addSubWindow(plot);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    UpdateMenu();
}

void TKernoForm::WAPPlotActionExecute() {
    if (!Database()) return;
    TSelWAPAxesDialog dialog(*Database(), MdiArea, this);
    dialog.exec();
    // The plots the dialog made are adopted whatever exec returned; an empty list just updates the
    // menu.
    AdoptPlots(dialog.Plots);
}

void TKernoForm::CreatePredictionPlots() {
    // Nothing happens until the current model has a prediction.
    if (Database() && Database()->Model()->HasPrediction()) AdoptPlots(ShowPredictionPlots(MdiArea, *Database()));
}

void TKernoForm::MakeCrossValidationPlots() {
    if (Database() && Database()->Model()->HasPrediction())
        AdoptPlots(ShowCrossValidationPlots(MdiArea, *Database()));
}

namespace {

void StepwisePredict(TKernoForm& form) {
    // Only an optimising database can run the stepwise search; any other kind makes the command do
    // nothing.
    auto* db = dynamic_cast<TKernoOptimBase*>(form.Database());
    if (!db) return;
    std::vector<std::string> lines;
    try {
        db->WAPStepforward();
        db->Stepforward()->WriteWAPResults(lines);
    } catch (const std::exception& e) {
        // On failure the user sees the message and no memo opens, so partial results are not
        // shown.
        Platform().ShowMessage(std::string("Stepwise prediction failed: ") + e.what());
        return;
    }
    // Each result line becomes one line of the memo, in the order WriteWAPResults wrote them.
    auto* memo = new TMemoDialog(&form);
    for (const std::string& line : lines) memo->TheMemo->appendPlainText(QString::fromStdString(line));
    form.ShowDialog(memo);
}

}  // namespace

TModelChild* TKernoForm::ShowModelWindow() {
    if (!Database()) return nullptr;
    // The first model child found is reused: it takes the model again, refreshes itself, and its
    // MDI frame becomes active.
    for (QWidget* w : Children())
        if (auto* open = qobject_cast<TModelChild*>(w)) {
            open->TakeModel();
            open->FormShow();
            MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->parentWidget()));
            return open;
        }
    // Each command is a closure over this window, so the buttons of the model window run the main
    // window's own commands.
    TModelCommands commands;
    commands.Predict = [this] {
        TWhizard whizard;
        whizard.Add(std::make_unique<TPredDialog>(*Database()));
        whizard.Add(std::make_unique<TCasesDialog>(*Database()));
        whizard.Execute();
    };
    commands.PredictionPlots = [this] { CreatePredictionPlots(); };
    commands.CrossValidationPlots = [this] { MakeCrossValidationPlots(); };
    commands.Optimize = [this] {
        if (auto* db = dynamic_cast<TKernoOptimBase*>(Database())) ShowDialog(new TOptimDialog(*db, this));
    };
    commands.Options = [this] { OptionsActionExecute(); };
    commands.ChangeModel = [this] {
        TWhizard whizard;
        AddSelDialogs(whizard, true);
        if (!whizard.Dialogs.empty()) whizard.Execute();
    };
    commands.NewModel = [this] { RunPredictActionExecute(); };
    commands.Open = [this] {
        // The filter lists are 0-based while the enums start at 1. For example, otSettings = 5
        // selects index 4.
        OpenDialog1->selectNameFilter(OpenFilters().value(otSettings - 1));
        // The flag tells the main window that a child's command is running, so opening the file
        // does not close the model window under it.
        FInChildCommand = true;
        FileOpen1Execute();
        FInChildCommand = false;
    };
    commands.Save = [this] {
        // stSettings = 2 selects filter index 1, and "Model.ker" is proposed as the name.
        SaveDialog1->selectNameFilter(SaveFilters().value(stSettings - 1));
        SaveDialog1->selectFile("Model.ker");
        FileSaveAs1Execute();
    };
    commands.PlotRelations = [this] {
        WAPPlotActionExecute();
        MdiArea->tileSubWindows();
    };
    commands.StepwisePredict = [this] { StepwisePredict(*this); };
    TModelChild* made = nullptr;
    // The create closure records the child in `made`. A child that fails is freed, so `made` is
    // returned only when the window was shown.
    const bool shown = ShowMDIChild([&] { return made = new TModelChild(*Database(), std::move(commands)); });
    UpdateMenu();
    return shown ? made : nullptr;
}

}  // namespace kerno

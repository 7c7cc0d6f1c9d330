/*
 * Builds the program's main window on the framework's form and runs its start-up. RunAquarixGui
 * installs the Qt platform, runs FormCreate and loops over the entry dialog; only the menu-mode
 * result shows the maximized window and enters Qt's event loop. Both prediction actions go through
 * one wizard template, which puts a substance page, the effects page and the analogous-cases page
 * over the same TAquarix database. Every database-dependent step downcasts Database() to TAquarix
 * and falls back to the framework's behaviour when another data set is open.
 */
#include "domain_app/AquForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <filesystem>

#include "app/MyDlg.h"
#include "app/QtPlatform.h"
#include "domain/AquBase.h"
#include "domain/AquDataSet.h"
#include "domain/AquFiles.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/AquOptions.h"
#include "domain_app/AquSelVar.h"
#include "domain_app/EffDlg.h"
#include "domain_app/EntreeDlg.h"
#include "domain_app/MultSubst.h"
#include "domain_app/SubstDlg.h"

namespace aquarix {

using kerno::Platform;
using kerno::QStr;
using kerno::StdStr;

TAquarixForm::TAquarixForm(QWidget* parent) : TKernoForm(parent) {
    setWindowTitle(ApplicationTitle());
    // The domain's two predictions come before the framework's options.
    Run1 = new QMenu("&Run", this);
    // Inserting before the Options menu's action puts Run to the left of Options in the menu bar.
    menuBar()->insertMenu(Options1->menuAction(), Run1);
    EffecSubstAction = Run1->addAction("Predict substance toxicity", this, [this] { EffecSubstActionExecute(); });
    EffecSubstAction->setStatusTip("Predict the effects of one substance");
    EffectMultSubstAction =
        Run1->addAction("Predict multiple substances", this, [this] { EffectMultSubstActionExecute(); });
    EffectMultSubstAction->setStatusTip("Predict the effects of several substances applied together");
}

TAquarixForm::~TAquarixForm() = default;

std::unique_ptr<kerno::TKernoModelBase> TAquarixForm::CreateDatabase() { return kerno::MakeDatabase<TAquarix>(); }

bool TAquarixForm::OwnDatabaseReads(const std::string& fileName, int fileType) const {
    return OpensAsCaseBase(fileName, fileType);
}

std::unique_ptr<kerno::TKernoModelBase> TAquarixForm::CreateOtherDatabase() {
    return kerno::MakeDatabase<TPlainDataSet>();
}

void TAquarixForm::DatabaseSwapped() {
    // Any new case base starts on the single-substance model; a plain data set is left alone.
    if (auto* db = dynamic_cast<TAquarix*>(Database())) db->SetisMultiple(false);
}

void TAquarixForm::UpdateOwnMenus() {
    // The predictions need the case base; another data set has the
    // framework's commands only.
    auto* db = dynamic_cast<TAquarix*>(Database());
    // db is null when a plain data set has replaced the case base, which disables both actions.
    const bool caseBase = db && db->HoldsCaseBase();
    for (QAction* a : {EffecSubstAction, EffectMultSubstAction})
        if (a) a->setEnabled(caseBase);
}

void TAquarixForm::ReadDefaultData() {
    const std::string path = DefaultCaseBase();
    // With no default file the program starts with an empty database and no message.
    if (!std::filesystem::exists(path)) return;
    Database()->ReadData(path, 1);
    // Added and deleted substances are saved back into this file (or, for the
    // installed one, into the user's copy of it).
    Database()->SetStrucFileName(path);
    Database()->SetStrucFileType(1);
    Database()->SetDataChanged(false);
}

void TAquarixForm::FormCreate() {
    TKernoForm::FormCreate();
    if (auto* db = dynamic_cast<TAquarix*>(Database())) db->SetisMultiple(false);
    UpdateMenu();
}

int TAquarixForm::RunEntryLoop() {
    // The entry dialog is told whether the multiple-substance action exists.
    TEntreeDialog entree(EffectMultSubstAction != nullptr, this);
    int result;
    // Each prediction returns to the entry window; any other result ends the loop and is returned,
    // such as erMenuMode or closing the window.
    for (;;) {
        result = entree.exec();
        if (result == erSubstance) {
            EffecSubstActionExecute();
        } else if (result == erMultiple && EffectMultSubstAction) {
            EffectMultSubstActionExecute();
        } else {
            break;
        }
    }
    return result;
}

// The substance page (single or multiple), the predicted effects and the
// analogous cases.
template <class TFirstPage>
static void RunEffectsWizard(kerno::TKerno* database, QWidget* parent) {
    // A plain data set gets no wizard at all.
    auto* db = dynamic_cast<TAquarix*>(database);
    if (!db) return;
    kerno::TWhizard whizard;
    // Pages are built under a busy cursor; an exception from any constructor shows its message and
    // no wizard runs.
    try {
        kerno::TBusyCursor busy;
        auto first = std::make_unique<TFirstPage>(*db, parent);
        auto effects = std::make_unique<TEffDialog>(*db, parent);
        // The page pointer is taken before Add receives the page. The settings are read at each
        // call, so the toxic unit kind is the current one.
        effects->ReportExposure = [page = first.get(), db] {
            return page->ReportExposure(ShowModelSettings(*db).ToxicUnitKind);
        };
        whizard.Add(std::move(first));
        whizard.Add(std::move(effects));
        whizard.Add(std::make_unique<TAquCasesDialog>(*db, parent));
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    // Execute runs outside the try, so its exceptions are not caught here.
    whizard.Execute();
}

void TAquarixForm::EffecSubstActionExecute() {
    RunEffectsWizard<TSubstDialog>(Database(), this);
    // The wizard may change the data, so the child windows and the menu state are refreshed
    // afterwards.
    UpdateChildren();
    UpdateMenu();
}

void TAquarixForm::EffectMultSubstActionExecute() {
    RunEffectsWizard<TMultSubstDialog>(Database(), this);
    UpdateChildren();
    UpdateMenu();
}

void TAquarixForm::OptionsActionExecute() {
    auto* db = dynamic_cast<TAquarix*>(Database());
    if (!db) {
        TKernoForm::OptionsActionExecute();
        return;
    }
    ShowDialog(new TAquOptionsDialog(*db, this));
    UpdateMenu();
}

void TAquarixForm::AddSelDialogs(kerno::TWhizard& Whizard, bool MustBeFilled) {
    // Another data set opened here gets the framework's page: the domain's
    // page is made of the case base's effect variables.
    auto* db = dynamic_cast<TAquarix*>(Database());
    if (db && db->HoldsCaseBase())
        Whizard.Add(std::make_unique<TAquSelVarDialog>(*db, MustBeFilled, this));
    else
        TKernoForm::AddSelDialogs(Whizard, MustBeFilled);
}

void TAquarixForm::HelpAbout1Execute() { ShowDialog(new TAboutBox(this)); }

void TAquarixForm::SaveToDataFile() { SaveCaseBase(*Database()); }

bool TAquarixForm::FormCloseQuery() {
    kerno::TKerno* db = Database();
    if (!db || !db->DataChanged()) return true;
    // Data without a file of their own (an import) are saved through Save As.
    if (db->StrucFileName().empty()) return CheckDataChanged();
    // Cancel, or a save that failed, keeps the program open with the data.
    switch (Platform().AskYesNoCancel("Confirm", "Save the changed data to " + db->StrucFileName() + "?")) {
        case kerno::TDialogAnswer::Yes:
            try {
                SaveCaseBase(*db);
            } catch (const std::exception& e) {
                Platform().ShowMessage(db->StrucFileName() + ": " + e.what() + "\nThe data were not saved.");
                return false;
            }
            return true;
        case kerno::TDialogAnswer::No:
            return true;
        default:
            return false;
    }
}

void TAquarixForm::closeEvent(QCloseEvent* event) {
    // Closing the window and ending from the entry loop share the same save question.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

int RunAquarixGui(int argc, char** argv) {
    kerno::TKernoApplication app(argc, argv);
    // The name gives the user's data folder, shared with the command line.
    QApplication::setApplicationName("aquarix");
    QApplication::setApplicationDisplayName("AQUARIX");
    // The platform is installed before the form is built, because FormCreate's failures are
    // reported through Platform().
    kerno::InstallPlatform(std::make_unique<kerno::TQtPlatform>());
    TAquarixForm form;
    try {
        // A failing FormCreate only shows its message; the entry loop still runs.
        form.FormCreate();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
    }
    // Any result other than menu mode ends the program with exit code 0 after the save question,
    // whatever its answer.
    if (form.RunEntryLoop() != erMenuMode) {
        form.FormCloseQuery();
        return 0;
    }
    form.showMaximized();
    form.UpdateMenu();
    return QApplication::exec();
}

}  // namespace aquarix

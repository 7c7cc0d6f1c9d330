#include "domain_app/AquForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <filesystem>

#include "app/MyDlg.h"
#include "app/QtPlatform.h"
#include "core/KerHelp.h"
#include "domain/AquBase.h"
#include "domain/AquFiles.h"
#include "domain_app/AquCasesDlg.h"
#include "domain_app/AquOptions.h"
#include "domain_app/EffDlg.h"
#include "domain_app/EntreeDlg.h"
#include "domain_app/MultSubst.h"
#include "domain_app/SubstDlg.h"

namespace aquarix {

using kerno::Platform;
using kerno::QStr;
using kerno::StdStr;

TAquarixForm::TAquarixForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("AQUARIX");
    auto* file = menuBar()->addMenu("&File");
    FileOpenAction = file->addAction("&Open case base...", this, [this] { OpenCaseBase(); });
    FileOpenAction->setShortcut(QKeySequence::Open);
    file->addSeparator();
    file->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);

    auto* run = menuBar()->addMenu("&Run");
    EffecSubstAction = run->addAction("Predict substance toxicity", this, [this] { EffecSubstActionExecute(); });
    EffectMultSubstAction =
        run->addAction("Predict multiple substances", this, [this] { EffectMultSubstActionExecute(); });

    auto* options = menuBar()->addMenu("O&ptions");
    OptionsAction = options->addAction("Options...", this, [this] { OptionsActionExecute(); });

    auto* help = menuBar()->addMenu("&Help");
    HelpContentsAction = help->addAction("&Contents", this, [] { kerno::ShowHelpPage(kerno::HelpContentsPage); });
    HelpContentsAction->setShortcut(QKeySequence::HelpContents);
    HelpIndexAction = help->addAction("&Index", this, [] { kerno::ShowHelpPage(kerno::HelpKeywordsPage); });
    help->addSeparator();
    HelpAbout1 = help->addAction("&About", this, [this] {
        TAboutBox about(this);
        about.exec();
    });

    Summary = new QLabel(this);
    Summary->setAlignment(Qt::AlignCenter);
    Summary->setWordWrap(true);
    Summary->setMargin(20);
    setCentralWidget(Summary);
    resize(720, 480);
}

TAquarixForm::~TAquarixForm() = default;

std::unique_ptr<kerno::TKerno> TAquarixForm::CreateDatabase() {
    return kerno::MakeDatabase<TAquarix>();
}

void TAquarixForm::FormCreate() {
    kerno::TBusyCursor busy;
    FDatabase = CreateDatabase();
    const std::string path = DefaultCaseBase();
    if (std::filesystem::exists(path)) LoadCaseBase(path);
    UpdateSummary();
}

void TAquarixForm::LoadCaseBase(const std::string& path) {
    FDatabase->ReadData(path, 1);
    // Added and deleted substances are saved back into this file (or, for the
    // installed one, into the user's copy of it).
    FDatabase->SetStrucFileName(path);
    FDatabase->SetDataChanged(false);
}

void TAquarixForm::UpdateSummary() {
    QString text = "<h2>AQUARIX</h2>";
    if (FDatabase && !FDatabase->StrucFileName().empty()) {
        text += "Case base: " + QStr(FDatabase->StrucFileName()) + "<br>" +
                QString::number(FDatabase->Records() ? FDatabase->Records()->Records().Count() : 0) + " records";
    } else {
        text += "No case base loaded: use File, Open case base.";
    }
    OptionsAction->setEnabled(FDatabase && FDatabase->Records() && FDatabase->Records()->Records().Count() > 0);
    text += "<br><br>Use the Run menu to predict the effects of a substance.";
    Summary->setText(text);
}

int TAquarixForm::RunEntryLoop() {
    TEntreeDialog entree(EffectMultSubstAction != nullptr, this);
    int result;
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
    auto* db = dynamic_cast<TAquarix*>(database);
    if (!db) return;
    kerno::TWhizard whizard;
    try {
        kerno::TBusyCursor busy;
        auto first = std::make_unique<TFirstPage>(*db, parent);
        auto effects = std::make_unique<TEffDialog>(*db, parent);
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
    whizard.Execute();
}

void TAquarixForm::EffecSubstActionExecute() { RunEffectsWizard<TSubstDialog>(FDatabase.get(), this); }

void TAquarixForm::EffectMultSubstActionExecute() { RunEffectsWizard<TMultSubstDialog>(FDatabase.get(), this); }

void TAquarixForm::OptionsActionExecute() {
    auto* db = dynamic_cast<TAquarix*>(FDatabase.get());
    if (!db) return;
    TAquOptionsDialog dialog(*db, this);
    dialog.exec();
}

void TAquarixForm::OpenCaseBase() {
    const QString name = QFileDialog::getOpenFileName(this, "Open case base", QString(),
                                                      "Data files (*.dat);;All files (*)");
    if (name.isEmpty()) return;
    kerno::TBusyCursor busy;
    FDatabase->ClearAll();
    LoadCaseBase(StdStr(name));
    UpdateSummary();
}

bool TAquarixForm::FormCloseQuery() {
    if (!FDatabase || !FDatabase->DataChanged() || FDatabase->StrucFileName().empty()) return true;
    if (Platform().AskYesNo("Confirm", "Save the changed data to " + FDatabase->StrucFileName() + "?") ==
        kerno::TDialogAnswer::Yes)
        SaveCaseBase(*FDatabase);
    return true;
}

void TAquarixForm::closeEvent(QCloseEvent* event) {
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
    kerno::InstallPlatform(std::make_unique<kerno::TQtPlatform>());
    TAquarixForm form;
    try {
        form.FormCreate();
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
    }
    if (form.RunEntryLoop() != erMenuMode) {
        form.FormCloseQuery();
        return 0;
    }
    form.show();
    return QApplication::exec();
}

}  // namespace aquarix

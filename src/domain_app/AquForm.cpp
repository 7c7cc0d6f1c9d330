#include "domain_app/AquForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <filesystem>

#include "app/QtPlatform.h"
#include "cbr/KerModelBase.h"
#include "domain_app/EntreeDlg.h"
#include "expr/ParseExpr.h"

namespace aquarix {

using kerno::Platform;
using kerno::QStr;
using kerno::StdStr;

namespace {

// Until the pesticide case base is part of the program, a plain database
// opens whatever data file the user chooses.
class TPlainBase : public kerno::TKernoModelBase {
public:
    void CreateTables() override {}
};

constexpr const char* CaseBaseName = "Aquarix2010.dat";

}  // namespace

TAquarixForm::TAquarixForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("AQUARIX");
    auto* file = menuBar()->addMenu("&File");
    FileOpenAction = file->addAction("&Open case base...", this, [this] { OpenCaseBase(); });
    FileOpenAction->setShortcut(QKeySequence::Open);
    file->addSeparator();
    file->addAction("E&xit", QKeySequence::Quit, this, &QWidget::close);

    auto* run = menuBar()->addMenu("&Run");
    EffecSubstAction = run->addAction("Predict substance toxicity", this, [this] { EffecSubstActionExecute(); });

    auto* help = menuBar()->addMenu("&Help");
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
    auto db = kerno::MakeDatabase<TPlainBase>();
    db->SetParserFactory([] { return kerno::NewExpressionParser(); });
    return db;
}

void TAquarixForm::FormCreate() {
    kerno::TBusyCursor busy;
    FDatabase = CreateDatabase();
    const std::string path = Platform().ProgramFolder() + CaseBaseName;
    if (std::filesystem::exists(path)) FDatabase->ReadData(path, 1);
    UpdateSummary();
}

void TAquarixForm::UpdateSummary() {
    QString text = "<h2>AQUARIX</h2>";
    if (FDatabase && !FDatabase->StrucFileName().empty()) {
        text += "Case base: " + QStr(FDatabase->StrucFileName()) + "<br>" +
                QString::number(FDatabase->Records() ? FDatabase->Records()->Records().Count() : 0) + " records";
    } else {
        text += "No case base loaded: use File, Open case base.";
    }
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

void TAquarixForm::EffecSubstActionExecute() {
    Platform().ShowMessage("The substance wizard needs the pesticide case base, which this build does not have.");
}

void TAquarixForm::EffectMultSubstActionExecute() {}

void TAquarixForm::OpenCaseBase() {
    const QString name = QFileDialog::getOpenFileName(this, "Open case base", QString(),
                                                      "Data files (*.dat);;All files (*)");
    if (name.isEmpty()) return;
    kerno::TBusyCursor busy;
    FDatabase->ClearAll();
    FDatabase->ReadData(StdStr(name), 1);
    UpdateSummary();
}

bool TAquarixForm::FormCloseQuery() {
    if (!FDatabase || !FDatabase->DataChanged() || FDatabase->StrucFileName().empty()) return true;
    if (Platform().AskYesNo("Confirm", "Save the changed data to " + FDatabase->StrucFileName() + "?") ==
        kerno::TDialogAnswer::Yes)
        FDatabase->SaveData(FDatabase->StrucFileName(), true);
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

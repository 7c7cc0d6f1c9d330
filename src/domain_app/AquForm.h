// The program's main window and its start-up: the case base is loaded, the
// entry window is shown until the user closes it or asks for the menu mode,
// and each prediction runs as a wizard. In menu mode it is the framework's
// main window with the domain's predictions, options and about box.
#pragma once
#include <memory>

#include "app/KerForm.h"

class QAction;

namespace aquarix {

class TAquarixForm : public kerno::TKernoForm {
    Q_OBJECT
public:
    explicit TAquarixForm(QWidget* parent = nullptr);
    ~TAquarixForm() override;

    QMenu* Run1 = nullptr;
    QAction* EffecSubstAction = nullptr;
    QAction* EffectMultSubstAction = nullptr;

    // The framework's start-up, then the single-substance model.
    void FormCreate() override;
    // Shows the entry window until it is closed; returns its last result.
    int RunEntryLoop();
    void EffecSubstActionExecute();
    void EffectMultSubstActionExecute();
    // The domain options dialog, modal.
    void OptionsActionExecute() override;
    void HelpAbout1Execute() override;
    // The domain's own variable page in place of the framework's.
    void AddSelDialogs(kerno::TWhizard& Whizard, bool MustBeFilled) override;
    // Offers to save changed data; true when the window may close.
    bool FormCloseQuery();

protected:
    std::unique_ptr<kerno::TKernoModelBase> CreateDatabase() override;
    // The case base only; any other data go into a plain data set.
    bool OwnDatabaseReads(const std::string& fileName, int fileType) const override;
    std::unique_ptr<kerno::TKernoModelBase> CreateOtherDatabase() override;
    void DatabaseSwapped() override;
    // The predictions are there for the case base only.
    void UpdateOwnMenus() override;
    // The user's copy of the case base, else the one installed with the program.
    void ReadDefaultData() override;
    QString ApplicationTitle() const override { return "AQUARIX"; }
    // Into the case base file, or the user's copy of the installed one.
    void SaveToDataFile() override;
    void closeEvent(QCloseEvent* event) override;
};

// The program with its windows; returns the exit code.
int RunAquarixGui(int argc, char** argv);

}  // namespace aquarix

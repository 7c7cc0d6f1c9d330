// The program's main window and its start-up: the case base is loaded, the
// entry window is shown until the user closes it or asks for the menu mode,
// and each prediction runs as a wizard.
#pragma once
#include <QMainWindow>
#include <memory>

#include "core/KerBase.h"

class QAction;
class QLabel;

namespace aquarix {

class TAquarixForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAquarixForm(QWidget* parent = nullptr);
    ~TAquarixForm() override;

    QAction* FileOpenAction = nullptr;
    QAction* EffecSubstAction = nullptr;
    QAction* EffectMultSubstAction = nullptr;
    QAction* HelpContentsAction = nullptr;  // the guide's contents page
    QAction* HelpIndexAction = nullptr;     // its keyword list
    QAction* HelpAbout1 = nullptr;
    QAction* OptionsAction = nullptr;

    // Creates the database and reads the case base beside the program.
    void FormCreate();
    // Shows the entry window until it is closed; returns its last result.
    int RunEntryLoop();
    void EffecSubstActionExecute();
    void EffectMultSubstActionExecute();
    // The domain options dialog, modal.
    void OptionsActionExecute();
    // Offers to save changed data; true when the window may close.
    bool FormCloseQuery();
    kerno::TKerno* Database() const { return FDatabase.get(); }
    void UpdateSummary();

protected:
    virtual std::unique_ptr<kerno::TKerno> CreateDatabase();
    void closeEvent(QCloseEvent* event) override;

private:
    void OpenCaseBase();
    void LoadCaseBase(const std::string& path);
    std::unique_ptr<kerno::TKerno> FDatabase;
    QLabel* Summary = nullptr;
};

// The program with its windows; returns the exit code.
int RunAquarixGui(int argc, char** argv);

}  // namespace aquarix

// The choice of what an optimisation run varies and where the optimised model
// goes; OK starts the run with its progress window.
#pragma once
#include <QPointer>
#include <QString>
#include <functional>

#include "app/CRSDlg.h"
#include "app/MyDlg.h"
#include "optim/KerOptim.h"

class QComboBox;
class QLineEdit;
class QListWidget;

namespace kerno {

class TKernoOptimBase;

class TOptimDialog : public TMyDialog {
    Q_OBJECT
public:
    // The list follows the database's current model.
    explicit TOptimDialog(TKernoOptimBase& db, QWidget* parent = nullptr);

    int nweight = 0;  // weight items: conditional variables, at most 256
    int nrange = 0;   // range items: selection criteria, at most 256

    QListWidget* OptimizeList = nullptr;
    QPushButton* OptionsBtn = nullptr;
    QComboBox* MethodsCombo = nullptr;  // "Enter all", "Stepwise"
    QLineEdit* FileNameEdit = nullptr;
    QPushButton* Button2 = nullptr;  // ".."

    // Opens the options with their optimisation page; the button shows only
    // once a handler is set.
    void SetOptionsHandler(std::function<void(QWidget* parent)> handler);
    // The handler every dialog created afterwards starts with.
    static void SetDefaultOptionsHandler(std::function<void(QWidget* parent)> handler);
    // How the progress window blocks the window under it (none by default).
    Qt::WindowModality ProgressModality = Qt::NonModal;

    // The item of "Number of nearest points"; the next six follow it.
    int FirstSettingItem() const { return nweight + nrange; }
    void OptimizeListClickCheck();
    TOptimizeRec OptimizeRec() const;
    // Whether OK may close: something checked and a file named.
    bool FormCloseQuery();
    // The file the field names; a name without a folder is in the folder
    // proposed, the model's own (else the user's documents).
    QString SaveFile() const;
    // The progress window OK opened; null before and when the run failed to
    // start. It frees itself when closed.
    TCRSDialog* ProgressDialog() const { return FProgress; }

protected:
    void done(int r) override;

private:
    void FormClose();
    void Button2Click();

    TKernoOptimBase& db;
    QString FFolder;
    std::function<void(QWidget*)> FOptionsHandler;
    QPointer<TCRSDialog> FProgress;
};

}  // namespace kerno

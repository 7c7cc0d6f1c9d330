// The steps of a gradient plot and the observed classes the user enters.
#pragma once
#include <QString>
#include <vector>

#include "app/MyDlg.h"

class QLabel;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace aquarix {

class TGradDialog;

class TGradDataDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    explicit TGradDataDialog(TGradDialog* aGradDialog);

    TGradDialog* FGradDialog;
    QTabWidget* PageControl = nullptr;
    QSpinBox* NConcEdit = nullptr;
    QPushButton* UpdateButton = nullptr;
    QTableWidget* ConcGrid = nullptr;
    QLabel* ObsLabel = nullptr;
    QTableWidget* ObsGrid = nullptr;
    // The last edited row, counted from 1 (0: none yet).
    int LastRow = 0;

    void FillConcGrid();
    void FillObsGrid();
    void NConcChanged(int n);
    void UpdateLogarithmically();
    // Stores the observation cells; false (with a message) for a cell that
    // is not a class.
    bool StoreObservations();
    void accept() override;

private:
    void ConcCellChanged(int row, int column);
    bool updating_ = false;
    // What the observations grid holds, per group and step, also for steps
    // beyond the current number.
    std::vector<std::vector<QString>> FObsText;
};

}  // namespace aquarix

// The numbers behind a gradient plot: per group the steps with the predicted
// probability and confidence limits of each class.
#pragma once
#include "app/MyDlg.h"

class QTabBar;
class QTableWidget;

namespace aquarix {

class TGradDialog;

class TGradTableDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    explicit TGradTableDialog(QWidget* parent = nullptr);

    TGradDialog* GradDialog = nullptr;
    QTabBar* PageControl = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton *ToClipboardButton = nullptr, *AllToClipboardButton = nullptr;

    // Shows the window's active group with the predictions it has.
    void SetDialog(TGradDialog* aGradDialog);
    void FillGrid();
    void CopyTab();
    // Every group in turn, each table followed by an empty line; false when
    // stopped (the clipboard then keeps what it had).
    bool AllToClipboard();

private:
    void TabChanged(int index);
};

}  // namespace aquarix

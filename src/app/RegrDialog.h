// "Multiple Linear Regression": the fits of the current model's responses on
// its conditional variables, as text the user can copy.
#pragma once
#include "app/MyDlg.h"

namespace kerno {

class TCopyMemo;
class TKernoModelBase;

class TRegressionDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TRegressionDialog(TKernoModelBase& db, QWidget* parent = nullptr);
    TCopyMemo* Memo1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    TKernoModelBase& FDatabase;
};

}  // namespace kerno

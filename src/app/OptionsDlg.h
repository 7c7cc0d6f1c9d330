// The options dialog: the options frame with OK, Cancel, Help and "Default".
#pragma once
#include "app/MyDlg.h"
#include "app/OptionsFrame.h"

class QPushButton;

namespace kerno {

class TKernoModelBase;

class TOptionsDialog : public TMyDialog {
    Q_OBJECT
public:
    // The frame's tab that the optimisation dialog opens.
    static constexpr int OptimizeTab = TOptionsFrame::OptimizeTab;

    explicit TOptionsDialog(TKernoModelBase& db, QWidget* parent = nullptr);

    TOptionsFrame* OptionsFrame = nullptr;
    QPushButton* DefaultBtn = nullptr;

    // One of the framework's tabs (PredictionTab ... FontTab) in front.
    void ShowTab(int index) { OptionsFrame->ShowTab(index); }
    // OK stores the options; a field that cannot be stored keeps the dialog
    // open with a message and stores nothing.
    void done(int r) override;

protected:
    // A descendant brings its own frame; the dialog takes it over.
    TOptionsDialog(TOptionsFrame* frame, QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    void Build(TOptionsFrame* frame);
};

}  // namespace kerno

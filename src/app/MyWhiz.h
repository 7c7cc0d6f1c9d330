// Wizards: an ordered list of modal pages shown one after another, moving on,
// back, skipping or stopping by the button that closed each page.
#pragma once
#include <memory>
#include <vector>

#include "app/MyDlg.h"

namespace kerno {

enum TWhizResult { wrCancel, wrNext, wrPrevious, wrSkip, wrNone };

class TMyWhizard : public TMyDialog {
    Q_OBJECT
public:
    explicit TMyWhizard(QWidget* parent = nullptr);

    QPushButton* PrevBtn = nullptr;
    TWhizResult WhizResult = wrCancel;

    virtual void OKBtnClick();
    virtual void PrevBtnClick();
    virtual void CancelBtnClick();

protected:
    // Prepares the controls each time the page is shown.
    virtual void FormShow() {}
    // Runs as the page closes: commit the inputs when WhizResult is wrNext;
    // set wrNone to be shown again.
    virtual void FormHide() {}
    void showEvent(QShowEvent* event) override;

public:
    void done(int r) override;
};

class TWhizard {
public:
    bool SameSize = true;
    TWhizResult WhizResult = wrCancel;
    // The pages in order; the wizard owns them.
    std::vector<std::unique_ptr<TMyWhizard>> Dialogs;

    TWhizard() = default;
    TWhizard(const TWhizard&) = delete;
    TWhizard& operator=(const TWhizard&) = delete;
    virtual ~TWhizard() = default;

    TMyWhizard* Add(std::unique_ptr<TMyWhizard> page);
    void Execute();
    virtual void OnCloseDialog(TMyWhizard* Sender, int& DialogNo);

protected:
    virtual void ShowPage(TMyWhizard* page);
};

}  // namespace kerno

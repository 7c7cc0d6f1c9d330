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

    // Whether Previous has somewhere to go on this page itself (an earlier
    // tab), even when the page comes first in its wizard.
    virtual bool HasStepBefore() const { return false; }
    // The user typed or chose something in a watched field since the page
    // was shown: Escape asks before that is lost.
    bool HoldsTypedInput() const { return FInputChanged; }

protected:
    // Prepares the controls each time the page is shown.
    virtual void FormShow() {}
    // Runs as the page closes: commit the inputs when WhizResult is wrNext;
    // set wrNone to be shown again.
    virtual void FormHide() {}
    void showEvent(QShowEvent* event) override;
    // Escape asks before closing a page that holds typed input.
    void keyPressEvent(QKeyEvent* event) override;
    // Counts typing in the line edits and choices in the drop-down lists
    // inside `area` (as they are now) as input of the page.
    void WatchInput(QWidget* area);
    void NoteInput() { FInputChanged = true; }

private:
    bool FInputChanged = false;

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

/*
 * Turns the dialog frame into wizard pages and runs those pages in sequence. Each page relabels OK
 * as Next and puts Previous before it. Each button records in WhizResult which of them closed the
 * page, then accepts or rejects. done() turns any rejection into wrCancel and calls FormHide
 * before the dialog closes. TWhizard::Execute owns the pages and walks them by index, showing each
 * modally through ShowPage and letting OnCloseDialog adjust the index, then moving by the page's
 * result. Typing in watched fields sets a flag that makes Escape ask before discarding.
 */
#include "app/MyWhiz.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "platform/Platform.h"

namespace kerno {

TMyWhizard::TMyWhizard(QWidget* parent) : TMyDialog(parent) {
    // Alt+N and Alt+P as well as the mouse.
    OKBtn->setText("&Next");
    Bevel1->hide();
    PrevBtn = new QPushButton("&Previous", this);
    PrevBtn->setAutoDefault(false);
    ButtonRow->insertWidget(ButtonRow->indexOf(OKBtn), PrevBtn);
    // The base connections to accept and reject are dropped first, so each button runs only its
    // own handler, which sets WhizResult before closing.
    disconnect(OKBtn, nullptr, this, nullptr);
    disconnect(CancelBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    resize(496, 306);
}

void TMyWhizard::OKBtnClick() {
    WhizResult = wrNext;
    accept();
}

void TMyWhizard::PrevBtnClick() {
    WhizResult = wrPrevious;
    accept();
}

void TMyWhizard::CancelBtnClick() {
    WhizResult = wrCancel;
    reject();
}

void TMyWhizard::showEvent(QShowEvent* event) {
    TMyDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimized, so the
    // page is not reset then.
    if (event->spontaneous()) return;
    // Cleared on every showing, so Escape asks only about typing done since this page came up.
    FInputChanged = false;
    FormShow();
}

void TMyWhizard::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel) && HoldsTypedInput() &&
        Platform().AskYesNo("Confirm", "Close this window and discard what you entered?") != TDialogAnswer::Yes) {
        // Any answer but Yes consumes Escape and keeps the page open; without typed input Escape
        // goes on to the base and rejects.
        event->accept();
        return;
    }
    TMyDialog::keyPressEvent(event);
}

void TMyWhizard::WatchInput(QWidget* area) {
    // textEdited and activated come from the user only, never from the page
    // filling its fields.
    for (auto* edit : area->findChildren<QLineEdit*>())
        connect(edit, &QLineEdit::textEdited, this, &TMyWhizard::NoteInput, Qt::UniqueConnection);
    // UniqueConnection lets WatchInput run again on the same area without connecting a field
    // twice; fields created later need another call.
    for (auto* combo : area->findChildren<QComboBox*>())
        connect(combo, &QComboBox::activated, this, &TMyWhizard::NoteInput, Qt::UniqueConnection);
}

void TMyWhizard::done(int r) {
    // Escape and the window's close button end the wizard like Cancel, also
    // on a page that was left with Next before.
    if (r == QDialog::Rejected) WhizResult = wrCancel;
    // FormHide runs before the base done() and sees the final WhizResult; setting wrNone there
    // makes Execute show the same page again.
    FormHide();
    TMyDialog::done(r);
}

TMyWhizard* TWhizard::Add(std::unique_ptr<TMyWhizard> page) {
    Dialogs.push_back(std::move(page));
    return Dialogs.back().get();
}

void TWhizard::OnCloseDialog(TMyWhizard*, int&) {}

void TWhizard::ShowPage(TMyWhizard* page) { page->exec(); }

void TWhizard::Execute() {
    int i = 0;
    const int count = static_cast<int>(Dialogs.size());
    while (i < count) {
        TMyWhizard* P = Dialogs[i].get();
        // Only the first page's Previous depends on HasStepBefore; later pages keep Previous
        // enabled.
        if (i == 0) P->PrevBtn->setEnabled(P->HasStepBefore());
        if (i == count - 1) P->OKBtn->setText("&Finish");
        if (SameSize && i > 0) {
            TMyWhizard* before = Dialogs[i - 1].get();
            // Copying the previous page's geometry and window state shows consecutive pages in the
            // same place and size.
            P->setGeometry(before->geometry());
            P->setWindowState(before->windowState());
        }
        ShowPage(P);
        // OnCloseDialog may move the index; the page's result is then applied to the moved index.
        OnCloseDialog(P, i);
        WhizResult = P->WhizResult;
        switch (WhizResult) {
        // Cancel ends the loop by setting i to count; wrSkip jumps three ahead, e.g. from page 1
        // to page 4, ending the wizard when that passes the last page; wrNone repeats the page.
        case wrCancel: i = count; break;
        case wrNext: ++i; break;
        case wrPrevious: --i; break;
        case wrSkip: i += 3; break;
        case wrNone: break;
        }
        // Previous from index 0 stays on the first page instead of leaving the loop.
        if (i < 0) i = 0;
    }
}

}  // namespace kerno

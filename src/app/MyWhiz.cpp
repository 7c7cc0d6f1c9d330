#include "app/MyWhiz.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>

namespace kerno {

TMyWhizard::TMyWhizard(QWidget* parent) : TMyDialog(parent) {
    OKBtn->setText("Next");
    Bevel1->hide();
    PrevBtn = new QPushButton("Previous", this);
    PrevBtn->setAutoDefault(false);
    ButtonRow->insertWidget(ButtonRow->indexOf(OKBtn), PrevBtn);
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
    if (!event->spontaneous()) FormShow();
}

void TMyWhizard::done(int r) {
    // Escape and the window's close button end the wizard like Cancel, also
    // on a page that was left with Next before.
    if (r == QDialog::Rejected) WhizResult = wrCancel;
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
        if (i == 0) P->PrevBtn->setEnabled(false);
        if (i == count - 1) P->OKBtn->setText("&Finish");
        if (SameSize && i > 0) {
            TMyWhizard* before = Dialogs[i - 1].get();
            P->setGeometry(before->geometry());
            P->setWindowState(before->windowState());
        }
        ShowPage(P);
        OnCloseDialog(P, i);
        WhizResult = P->WhizResult;
        switch (WhizResult) {
        case wrCancel: i = count; break;
        case wrNext: ++i; break;
        case wrPrevious: --i; break;
        case wrSkip: i += 3; break;
        case wrNone: break;
        }
        if (i < 0) i = 0;
    }
}

}  // namespace kerno

/*
 * Wraps a TOptionsFrame in the standard dialog with an extra "Default" button that resets the
 * frame. The frame is reloaded on every show that the program itself triggers. OK first runs the
 * frame's field check, bringing the failing field's tab forward, before the frame stores anything.
 */
#include "app/OptionsDlg.h"

#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace kerno {

TOptionsDialog::TOptionsDialog(TKernoModelBase& db, QWidget* parent) : TMyDialog(parent) {
    Build(new TOptionsFrame(&db));
    setWindowTitle("Options Dialog");
}

TOptionsDialog::TOptionsDialog(TOptionsFrame* frame, QWidget* parent) : TMyDialog(parent) { Build(frame); }

void TOptionsDialog::Build(TOptionsFrame* frame) {
    OptionsFrame = frame;
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(OptionsFrame);
    DefaultBtn = new QPushButton("Default", this);
    DefaultBtn->setToolTip("Reset the options to their defaults");
    ButtonRow->insertWidget(0, DefaultBtn);
    // Enter resets, as the default button; OK must be clicked.
    OKBtn->setDefault(false);
    DefaultBtn->setAutoDefault(false);
    DefaultBtn->setDefault(true);
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { OptionsFrame->SetDefaults(); });
    resize(520, 420);
}

void TOptionsDialog::showEvent(QShowEvent* event) {
    // Spontaneous show events, such as restoring a minimised window, skip FormShow, so edits not
    // yet stored are not overwritten from the model.
    if (!event->spontaneous()) OptionsFrame->FormShow();
    TMyDialog::showEvent(event);
}

void TOptionsDialog::done(int r) {
    if (r == QDialog::Accepted) {
        QString reason;
        if (QWidget* bad = OptionsFrame->CheckFields(reason)) {
            Platform().ShowMessage(StdStr(reason));
            QTabWidget* tabs = OptionsFrame->PageControl;
            // The tab holding the rejected field is brought to the front before the field takes
            // focus, since a field on a hidden tab cannot show it.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(bad)) tabs->setCurrentIndex(i);
            bad->setFocus();
            return;
        }
    }
    try {
        // FormClose also runs for Cancel, where it stores nothing. An EKernoError it throws keeps
        // the dialog open and shows the message.
        OptionsFrame->FormClose(r);
    } catch (const EKernoError& e) {
        Platform().ShowMessage(e.what());
        return;
    }
    TMyDialog::done(r);
}

}  // namespace kerno

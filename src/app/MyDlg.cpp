/*
 * Builds the common dialog frame and sends help requests to the user guide. The constructor stacks
 * the stretching Client widget, a sunken line and a right-aligned row of OK, Cancel and Help
 * buttons. OK and Cancel call accept and reject, and Help runs Button1Click, which opens the page
 * for HelpKeyword. Help files come from HelpFileOf or HelpFileFor under HelpFolder and go to
 * OpenHelpFile. keyPressEvent turns F1 into a Help click and swallows Enter while an editable
 * field has the focus.
 */
#include "app/MyDlg.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "core/KerHelp.h"

#include "app/HelpWin.h"

namespace kerno {

QString HelpPageOf(const QString& aKey) {
    // Joins HelpFolderName and the page name from HelpPageName with "/"; whether the page exists
    // is not checked here.
    return QStr(std::string(HelpFolderName) + "/" + HelpPageName(StdStr(aKey)));
}

void OpenHelpFile(const std::string& file) {
    // An empty file name means the guide was not found, and the message names the contents page
    // under HelpFolder.
    if (file.empty())
        Platform().ShowMessage("The user guide is not installed: " + HelpFolder() + HelpContentsPage +
                               " does not exist.");
    // Without a browser the guide opens in a window of our own.
    else if (!OpenInBrowser(QUrl::fromLocalFile(QStr(file))))
        THelpWindow::ShowPage(QStr(file));
}

void ShowHelpPage(const char* aPage) { OpenHelpFile(HelpFileOf(HelpFolder(), aPage)); }

void ShowHelpKey(const QString& aKey) { OpenHelpFile(HelpFileFor(HelpFolder(), StdStr(aKey))); }

TMyDialog::TMyDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Dialog");
    MainLayout = new QVBoxLayout(this);
    Client = new QWidget(this);
    MainLayout->addWidget(Client, 1);
    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    MainLayout->addWidget(Bevel1);
    ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("&Cancel", this);
    Button1 = new QPushButton("&Help", this);
    // No button may become the default just by taking the focus, so Enter presses only OK, which
    // is made the default below.
    for (auto* b : {OKBtn, CancelBtn, Button1}) {
        b->setAutoDefault(false);
        ButtonRow->addWidget(b);
    }
    OKBtn->setDefault(true);
    MainLayout->addLayout(ButtonRow);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(496, 300);
}

// Prefixes whatever the caption is now, so a second call adds a second prefix: "Plot" with n = 2
// becomes "2: Plot".
void TMyDialog::SetCaptionNr(int n) { setWindowTitle(QString::number(n) + ": " + windowTitle()); }

void TMyDialog::HelpKey(const QString& aKey) { OpenHelpFile(HelpFileFor(HelpFolder(), StdStr(aKey))); }

void TMyDialog::Button1Click() { HelpKey(HelpKeyword()); }

bool IsEnterKey(const QKeyEvent* event) {
    // Enter on the number pad carries KeypadModifier; masking it out lets that key count like
    // Return.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool TMyDialog::EditorHasFocus() const {
    QWidget* f = focusWidget();
    // focusWidget can name a widget that lacks the focus while the dialog is inactive; hasFocus
    // rules that out.
    if (!f || !f->hasFocus()) return false;
    // A read-only line edit does not count, so Enter there still presses the default button.
    if (auto* edit = qobject_cast<QLineEdit*>(f)) return !edit->isReadOnly();
    return qobject_cast<QAbstractSpinBox*>(f) || qobject_cast<QComboBox*>(f);
}

void TMyDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // Goes through click(), so a disabled Help button does nothing and the virtual
        // Button1Click runs as it would for the mouse.
        Button1->click();
        return;
    }
    // Enter in a field ends the typing there (the field has taken it by now):
    // pressing the default button as well would act on a half-filled dialog.
    if (IsEnterKey(event) && EditorHasFocus()) {
        // Accepting the event keeps it from QDialog, which would press the default OK button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kerno

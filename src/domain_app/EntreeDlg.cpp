/*
 * Builds the program's entry window and its about box. TEntreeDialog reuses the OK, Cancel and
 * button row it gets from TMyDialog: it moves OK into the right-hand column beside the logo and
 * title and adds a second prediction button, Info, and Menu mode. The window ends through done()
 * with one of the erXXX results, and the caller reads that result from exec(). The menu mode has
 * three triggers: the button, Ctrl+M and the right-click menu. All three reach done(erMenuMode)
 * through the one MenuMode action. TAboutBox is a separate modal dialog that Info opens.
 */
#include "domain_app/EntreeDlg.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "domain_app/Logo.h"

namespace aquarix {

// The logo can shrink to 160×110 but expands to take whatever room the layout gives it.
TLogoBox::TLogoBox(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 110);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TLogoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Draws the logo scaled to the whole widget on every repaint, so it follows any resize.
    PaintLogo(p, rect());
}

TEntreeDialog::TEntreeDialog(bool multipleAvailable, QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("AQUARIX");
    auto* layout = new QHBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    PaintBox1 = new TLogoBox(Client);
    // Both sides get a stretch of 1, so the logo and the text column share the width equally.
    layout->addWidget(PaintBox1, 1);

    auto* right = new QVBoxLayout;
    Label1 = new QLabel("The AQUARIX model, a Case-Based Reasoning approach to predict ecological risks of pesticides",
                        Client);
    Label1->setWordWrap(true);
    QFont big = Label1->font();
    // Makes the font 15% larger, so 10 pt becomes 11.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.15);
    Label1->setFont(big);
    VersionLabel = new QLabel(VersionText(), Client);
    right->addWidget(Label1);
    right->addWidget(VersionLabel);
    right->addStretch(1);

    // OK leaves the bottom row so it can sit under the title. Only its place and text change, and
    // erSubstance is QDialog::Accepted, the result an accepted dialog returns.
    ButtonRow->removeWidget(OKBtn);
    OKBtn->setText("Predict effect of toxicant");
    Button2 = new QPushButton("Predict effect of multiple substances", Client);
    for (auto* b : {OKBtn, Button2}) {
        // Makes each button half again as tall as its hint, with integer arithmetic: a hint of 25
        // px gives 37 px.
        b->setMinimumHeight(b->sizeHint().height() * 3 / 2);
        right->addWidget(b);
    }
    right->addStretch(1);
    layout->addLayout(right, 1);

    Button3 = new QPushButton("Info", this);
    // Info goes to index 0 and Menu mode to index 1, ahead of the buttons already in the row.
    ButtonRow->insertWidget(0, Button3);
    // The framework's windows (tables, models, plots on any data set): a
    // button in view, besides Ctrl+M and the pop-up menu.
    MenuModeButton = new QPushButton("Menu mode", this);
    MenuModeButton->setToolTip("The main window with its menus, for any data set (Ctrl+M)");
    ButtonRow->insertWidget(1, MenuModeButton);
    CancelBtn->setText("Close");
    // Enter presses the button that has the focus, the first prediction
    // when none has.
    for (auto* b : {OKBtn, Button2, Button3, MenuModeButton, CancelBtn, Button1}) b->setAutoDefault(true);

    // Drops every connection from CancelBtn to this dialog, so a click ends the dialog with
    // erClose alone and no slot connected by the base runs as well.
    disconnect(CancelBtn, nullptr, this, nullptr);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(erClose); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(erMultiple); });
    connect(Button3, &QPushButton::clicked, this, [this] {
        // The about box lives on the stack and is destroyed as soon as exec() returns.
        TAboutBox about(this);
        about.exec();
    });

    MenuMode = new QAction("Menu mode", this);
    MenuMode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // The shortcut works while any widget in this window has the focus.
    MenuMode->setShortcutContext(Qt::WindowShortcut);
    connect(MenuMode, &QAction::triggered, this, [this] { done(erMenuMode); });
    // The button only triggers the action, so all three routes into the menu mode share one path.
    connect(MenuModeButton, &QPushButton::clicked, MenuMode, &QAction::trigger);
    addAction(MenuMode);
    // A right-click lists this widget's actions, and MenuMode is the only one added here.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setToolTip("Right-click or Ctrl+M for the menu mode");

    OKBtn->setDefault(true);
    OKBtn->setFocus();
    Button2->setEnabled(multipleAvailable);
    if (!multipleAvailable) Button2->setToolTip("Not available in this version");
    resize(560, 320);
}

void TEntreeDialog::keyPressEvent(QKeyEvent* event) {
    // This window is where every wizard returns to, so Escape pressed to
    // back out of one must not end the program; "Close" and the window's
    // close button do that.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepting the event and returning keeps Escape away from the QDialog handling, which
        // would otherwise reject the dialog.
        event->accept();
        return;
    }
    // Every other key, Enter included, goes through the normal dialog handling.
    TMyDialog::keyPressEvent(event);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* inner = new QHBoxLayout(panel);
    auto* logo = new TLogoBox(panel);
    // Sets a smaller minimum than TLogoBox's own 160×110, so the logo fits the narrower panel.
    logo->setMinimumSize(140, 100);
    inner->addWidget(logo);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel("<b>AQUARIX</b>", panel);
    Copyright = new QLabel("Copyright \u00a9 the AQUARIX project contributors", panel);
    Author = new QLabel("Written by the AQUARIX project", panel);
    Version = new QLabel(VersionText(), panel);
    Comments = new QLabel(
        "Predicts the effects of pesticides on groups of freshwater organisms by case-based reasoning over a "
        "case base of experiments.\n\nThe bundled case base (Aquarix2010.dat) is synthetic: its experiments were "
        "generated to demonstrate and test the program and are not published observations. Predictions made "
        "with it must not be used for real risk assessments.",
        panel);
    Comments->setWordWrap(true);
    for (auto* l : {name, Copyright, Author, Version, Comments}) texts->addWidget(l);
    inner->addLayout(texts, 1);
    layout->addWidget(panel, 1);
    OKButton = new QPushButton("OK", this);
    OKButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(OKButton);
    layout->addLayout(row);
    // Only OK is connected, and it accepts the dialog; the result is not read by the Info handler.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 300);
}

}  // namespace aquarix

// The entry window: the two predictions, the about box, help and the way
// into the full menu mode.
#pragma once
#include <QWidget>

#include "app/MyDlg.h"

class QAction;
class QLabel;
class QPushButton;

namespace aquarix {

// The modal results the entry window closes with.
enum : int {
    erClose = 3,
    erSubstance = QDialog::Accepted,
    erMultiple = 6,
    erMenuMode = 12,
};

class TLogoBox : public QWidget {
public:
    explicit TLogoBox(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {220, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TEntreeDialog : public kerno::TMyDialog {
    Q_OBJECT
public:
    // Without multipleAvailable the multiple-substances button is disabled.
    // The one-substance button is the default and has the focus at start.
    explicit TEntreeDialog(bool multipleAvailable, QWidget* parent = nullptr);

    TLogoBox* PaintBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* VersionLabel = nullptr;
    QPushButton* Button2 = nullptr;  // multiple substances
    QPushButton* Button3 = nullptr;  // Info
    QAction* MenuMode = nullptr;
    QPushButton* MenuModeButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* Copyright = nullptr;
    QLabel* Author = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;
};

}  // namespace aquarix

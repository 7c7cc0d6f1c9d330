// "Special symbols": a table of the characters 32..255 to pick one from.
#pragma once
#include <QString>

#include "app/MyDlg.h"

class QLabel;
class QTableWidget;

namespace kerno {

class TMyFont;

class TAsciTableDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TAsciTableDialog(QWidget* parent = nullptr, TMyFont* aFont = nullptr);
    TMyFont* TheFont = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QLabel* Label1 = nullptr;
    // The character of the selected cell ("" when none).
    QString SelectedText() const;
    // The character of a code, as the older 8-bit texts (Windows-1252) have it.
    static QString CharOfCode(int code);
};

}  // namespace kerno

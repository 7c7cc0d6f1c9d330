// "Cell format": the format the selected cells of a table window get.
#pragma once
#include "app/MyDlg.h"

class QComboBox;

namespace kerno {

class TCellFormatDlg : public TMyDialog {
    Q_OBJECT
public:
    explicit TCellFormatDlg(QWidget* parent = nullptr);
    QComboBox* FormatCombo = nullptr;
};

}  // namespace kerno

// "Manager": asks for the manager password, shown as "*".
#pragma once
#include <QDialog>

class QLineEdit;

namespace kerno {

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);
    QLineEdit* Password = nullptr;
};

}  // namespace kerno

/*
 * Lays out the password prompt as a column: a label, a masked edit kept in Password for the caller
 * to read after exec, then OK and Cancel.
 */
#include "app/PasswordDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kerno {

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Manager");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter password:", this));
    Password = new QLineEdit(this);
    Password->setEchoMode(QLineEdit::Password);
    layout->addWidget(Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK ends exec with Accepted, Cancel with Rejected.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace kerno

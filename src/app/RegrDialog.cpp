/*
 * Shows the multiple-regression summary for the current model as fixed-width, unwrapped text in a
 * copyable memo. The text is recomputed on every show, and a failure is reported in the memo
 * itself.
 */
#include "app/RegrDialog.h"

#include <QFontDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/MemoDlg.h"
#include "app/QtPlatform.h"
#include "cbr/KerModelBase.h"
#include "optim/RegText.h"

namespace kerno {

TRegressionDialog::TRegressionDialog(TKernoModelBase& db, QWidget* parent) : TMyDialog(parent), FDatabase(db) {
    setWindowTitle("Multiple Linear Regression");
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new TCopyMemo(Client);
    // The summary lines up its numbers in columns.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1);
    // The dialog only displays text, so only its closing button is left.
    CancelBtn->hide();
    resize(620, 460);
}

void TRegressionDialog::showEvent(QShowEvent* event) {
    TMyDialog::showEvent(event);
    FormShow();
}

void TRegressionDialog::FormShow() {
    Memo1->clear();
    try {
        TBusyCursor busy;
        QString text = QStr(MultRegressionText(FDatabase));
        // Carriage returns are removed, so CRLF line ends show as single line breaks.
        text.remove('\r');
        Memo1->setPlainText(text);
    } catch (const std::exception& e) {
        Memo1->setPlainText(QString("The regression could not be computed: ") + e.what());
    }
}

}  // namespace kerno

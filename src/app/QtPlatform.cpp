/*
 * Provides the Qt side of the platform interface: questions, input boxes and messages as modal
 * dialogs parented to the active window, and the system clipboard. It also holds the application
 * object, which turns an uncaught std::exception from event handling into a message box, and a
 * replaceable URL opener. CopyGridToClipboard writes a table widget's contents to the clipboard as
 * tab-separated text.
 */
#include "app/QtPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <exception>

#include "platform/Folders.h"

namespace kerno {

namespace {
// A function-local static, so the opener is created on first use; by default it hands the URL to
// QDesktopServices.
TUrlOpener& Opener() {
    static TUrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}
}  // namespace

TDialogAnswer TQtPlatform::AskYesNo(const std::string& title, const std::string& text) {
    auto answer = QMessageBox::question(QApplication::activeWindow(), QStr(title), QStr(text),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Any answer other than Yes, including closing the box, counts as No.
    return answer == QMessageBox::Yes ? TDialogAnswer::Yes : TDialogAnswer::No;
}

TDialogAnswer TQtPlatform::AskYesNoCancel(const std::string& title, const std::string& text) {
    // Save, Discard and Cancel map to Yes, No and Cancel; closing the box falls through to Cancel.
    const auto answer =
        QMessageBox::question(QApplication::activeWindow(), QStr(title), QStr(text),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return TDialogAnswer::Yes;
    if (answer == QMessageBox::Discard) return TDialogAnswer::No;
    return TDialogAnswer::Cancel;
}

std::optional<std::string> TQtPlatform::InputBox(const std::string& title, const std::string& prompt,
                                                 const std::string& defaultText) {
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), QStr(title), QStr(prompt),
                                         QLineEdit::Normal, QStr(defaultText), &ok);
    // A cancelled box gives nullopt, while an accepted empty field gives an empty string.
    if (!ok) return std::nullopt;
    return StdStr(text);
}

void TQtPlatform::ShowMessage(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), QStr(text));
}

void TQtPlatform::Beep() { QApplication::beep(); }

std::string TQtPlatform::ClipboardText() { return StdStr(QGuiApplication::clipboard()->text()); }

void TQtPlatform::SetClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QStr(text));
}

void KeepQtSettingsWithOurs() {
    const QString folder = QString::fromStdString(UserConfigFolder());
    // Both the native and the INI formats are redirected, so Qt's user-scope settings land in the
    // program's folder whichever format is used.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

TKernoApplication::TKernoApplication(int& argc, char** argv) : QApplication(argc, argv) { KeepQtSettingsWithOurs(); }

bool TKernoApplication::notify(QObject* receiver, QEvent* event) {
    // Only std::exception is caught here; other exception types pass on.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
        Platform().ShowMessage(e.what());
    }
    // A caught exception reports the event as not handled.
    return false;
}

bool OpenInBrowser(const QUrl& url) { return Opener()(url); }

TUrlOpener SetUrlOpener(TUrlOpener opener) {
    // The previous opener is returned so that a caller such as a test can put it back.
    TUrlOpener previous = std::move(Opener());
    Opener() = std::move(opener);
    return previous;
}

TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

void CopyGridToClipboard(QTableWidget* grid, const QString& title) {
    TBusyCursor busy;
    QString text;
    if (!title.isEmpty()) text += title + "\n";
    QStringList header;
    // The header line is written only if at least one column has a header item; a column without
    // one contributes an empty field.
    bool hasHeader = false;
    for (int c = 0; c < grid->columnCount(); ++c) {
        auto* h = grid->horizontalHeaderItem(c);
        header << (h ? h->text() : QString());
        hasHeader = hasHeader || h;
    }
    if (hasHeader) text += header.join('\t') + "\n";
    // Empty cells become empty fields. Example: headers A and B, with one row holding "1" and no
    // second item, give "A\tB\n1\t\n".
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            auto* item = grid->item(r, c);
            cells << (item ? item->text() : QString());
        }
        text += cells.join('\t') + "\n";
    }
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace kerno

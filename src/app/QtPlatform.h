// The Qt side of the platform layer: questions, input boxes and messages as
// dialogs, the system clipboard, the system browser, the busy cursor, and an
// application object that shows an uncaught error in a message box.
#pragma once
#include <QApplication>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/Platform.h"

class QTableWidget;

namespace kerno {

class TQtPlatform : public TPlatform {
public:
    TDialogAnswer AskYesNo(const std::string& title, const std::string& text) override;
    TDialogAnswer AskYesNoCancel(const std::string& title, const std::string& text) override;
    std::optional<std::string> InputBox(const std::string& title, const std::string& prompt,
                                        const std::string& defaultText) override;
    void ShowMessage(const std::string& text) override;
    void Beep() override;
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;
};

// Qt keeps what its file dialogs remember (folders visited, the view) in a
// settings file of its own, "QtProject"; this puts it in the program's
// folder of settings, beside the program's other settings, instead of among
// every other program's. The application calls it at start.
void KeepQtSettingsWithOurs();

class TKernoApplication : public QApplication {
public:
    TKernoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Opens an address in the system's browser. Tests replace the opener so
// that nothing is launched.
using TUrlOpener = std::function<bool(const QUrl&)>;
bool OpenInBrowser(const QUrl& url);
TUrlOpener SetUrlOpener(TUrlOpener opener);

// The hourglass for the lifetime of the object, restored also when an
// exception passes.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The grid as tab-separated lines (headers included), after the title line
// when one is given, on the clipboard.
void CopyGridToClipboard(QTableWidget* grid, const QString& title);

inline QString QStr(const std::string& s) { return QString::fromStdString(s); }
inline std::string StdStr(const QString& s) { return s.toStdString(); }

}  // namespace kerno

/*
 * One help window shared by the whole application, held in a static QPointer. The window deletes
 * itself on close, which clears the pointer, so ShowPage builds a new window when needed. ShowPage
 * then opens the file and brings the window to the front. Back and Forward follow the browser's
 * history, and the window title follows the page's document title.
 */
#include "app/HelpWin.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/KerHelp.h"

namespace kerno {

namespace {
QPointer<THelpWindow>& TheHelpWindow() {
    // QPointer becomes null once the window is deleted, so a stale pointer is never returned.
    static QPointer<THelpWindow> window;
    return window;
}
}  // namespace

THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Help");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    Browser = new QTextBrowser(this);
    // Links to other sites go to no browser either: they stay visible as text.
    Browser->setOpenExternalLinks(false);
    BackAction = bar->addAction("Back", Browser, &QTextBrowser::backward);
    BackAction->setShortcut(QKeySequence::Back);
    ForwardAction = bar->addAction("Forward", Browser, &QTextBrowser::forward);
    ForwardAction->setShortcut(QKeySequence::Forward);
    ContentsAction = bar->addAction("Contents", this, [this] {
        // When no contents page is found, the action does nothing.
        const std::string contents = HelpFileOf(HelpFolder(), HelpContentsPage);
        if (!contents.empty()) Open(QString::fromStdString(contents));
    });
    BackAction->setEnabled(false);
    ForwardAction->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, BackAction, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardAction, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = Browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QString("Help") : title);
    });
    layout->addWidget(bar);
    layout->addWidget(Browser, 1);
    resize(720, 640);
}

THelpWindow* THelpWindow::Current() { return TheHelpWindow(); }

THelpWindow* THelpWindow::ShowPage(const QString& file) {
    QPointer<THelpWindow>& window = TheHelpWindow();
    // Created without a parent, so it is a top-level window independent of the caller.
    if (!window) window = new THelpWindow;
    window->Open(file);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void THelpWindow::Open(const QString& file) {
    // The search path is set to the file's folder so relative links and images resolve against it.
    Browser->setSearchPaths({QFileInfo(file).absolutePath()});
    Browser->setSource(QUrl::fromLocalFile(file));
}

}  // namespace kerno

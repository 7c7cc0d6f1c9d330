// The user guide in a window of the program's own, for a system without a
// web browser: the same HTML pages, with back, forward and the contents.
#pragma once
#include <QString>
#include <QWidget>

class QAction;
class QTextBrowser;

namespace kerno {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the page (a file of the guide) in the one help window, made
    // when first needed.
    static THelpWindow* ShowPage(const QString& file);
    // The open help window, or null.
    static THelpWindow* Current();

    QTextBrowser* Browser = nullptr;
    QAction* BackAction = nullptr;
    QAction* ForwardAction = nullptr;
    QAction* ContentsAction = nullptr;

    void Open(const QString& file);
};

}  // namespace kerno

/*
 * Builds a read-only, fixed-width text memo whose selected text can be copied to the platform
 * clipboard through a Copy action, and a resizable dialog whose client area holds one such memo.
 * Callers fill the memo with SetLines, which clears it first, or add to it with AddLines.
 */
#include "app/MemoDlg.h"

#include <QAction>
#include <QFontDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/QtPlatform.h"

namespace kerno {

TCopyMemo::TCopyMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CopyAction = new QAction("Copy", this);
    CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // The shortcut fires only while the memo itself has the focus.
    CopyAction->setShortcutContext(Qt::WidgetShortcut);
    addAction(CopyAction);
    // The right-click menu lists the widget's actions, here just Copy, in place of the stock
    // editor menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CopyAction, &QAction::triggered, this, [this] { CopySelection(); });
}

void TCopyMemo::CopySelection() {
    QString text = textCursor().selectedText();
    // The selection separates paragraphs with U+2029.
    text.replace(QChar::ParagraphSeparator, '\n');
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty()) Platform().SetClipboardText(StdStr(text));
}

void TCopyMemo::SetLines(const std::vector<std::string>& lines) {
    clear();
    AddLines(lines);
}

void TCopyMemo::AddLines(const std::vector<std::string>& lines) {
    // Each appendPlainText call starts a new paragraph, so every string becomes one line.
    for (const auto& l : lines) appendPlainText(QStr(l));
}

TMemoDialog::TMemoDialog(QWidget* parent) : TMyDialog(parent) {
    setWindowTitle("Results of stepwise prediction");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(Client);
    layout->setContentsMargins(0, 0, 0, 0);
    TheMemo = new TCopyMemo(Client);
    TheMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TheMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(TheMemo);
    CancelBtn->hide();
    resize(620, 480);
}

}  // namespace kerno

// A read-only text window whose selection can be copied: the report of a
// stepwise prediction, and the memo of the stepwise progress window.
#pragma once
#include <QPlainTextEdit>
#include <QStringList>
#include <string>
#include <vector>

#include "app/MyDlg.h"

namespace kerno {

// A memo with a pop-up "Copy" (Ctrl+C) that puts the selection on the
// platform's clipboard.
class TCopyMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TCopyMemo(QWidget* parent = nullptr);
    QAction* CopyAction = nullptr;
    void CopySelection();
    void SetLines(const std::vector<std::string>& lines);
    void AddLines(const std::vector<std::string>& lines);
};

class TMemoDialog : public TMyDialog {
    Q_OBJECT
public:
    explicit TMemoDialog(QWidget* parent = nullptr);
    TCopyMemo* TheMemo = nullptr;
};

}  // namespace kerno

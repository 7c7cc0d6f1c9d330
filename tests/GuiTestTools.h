// Helpers for the Qt Test programs: screenshots of the windows a test drives,
// and a script of actions run on modal windows as they come up.
#pragma once
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>

class QAbstractItemView;
class QModelIndex;
class QTimer;
class QWidget;

namespace testing_gui {

// Saves the widget as <screenshots>/<name>.png; returns the file name.
QString SaveScreenshot(QWidget* widget, const QString& name);

// Opens the editor of the grid's cell, types the text into it (or pastes
// it from the clipboard) and closes it with Enter, as a user edits a cell.
// False when the cell gave no line editor (an editable list counts as one).
bool EditCell(QAbstractItemView* grid, const QModelIndex& index, const QString& text, bool paste);

// Each step waits for a visible modal window whose title starts with the
// given text (any window when empty) and then runs its action. A step that
// does not come within the timeout fails the script and closes the windows.
class TModalScript {
public:
    using TAction = std::function<void(QDialog*)>;
    explicit TModalScript(int timeoutMs = 20000);
    ~TModalScript();
    TModalScript& Then(const QString& title, TAction action);
    bool Failed() const { return failed_; }
    QString Failure() const { return failure_; }
    bool Done() const { return steps_.empty(); }

private:
    void Poll();
    struct TStep {
        QString Title;
        TAction Action;
    };
    std::deque<TStep> steps_;
    QTimer* timer_;
    int timeoutMs_;
    int waitedMs_ = 0;
    bool failed_ = false;
    bool starting_ = false;
    QString failure_;
};

}  // namespace testing_gui

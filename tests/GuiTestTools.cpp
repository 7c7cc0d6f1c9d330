#include "GuiTestTools.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace testing_gui {

namespace {
// The main window reads and writes its configuration in the user's
// configuration folder: a test uses a folder of its own, gone afterwards.
struct TPrivateConfigFolder {
    QTemporaryDir dir;
    TPrivateConfigFolder() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
};
const TPrivateConfigFolder privateConfigFolder;
}  // namespace

QString SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(AQUARIX_SCREENSHOTS);
    const QString file = QString(AQUARIX_SCREENSHOTS) + "/" + name + ".png";
    widget->grab().save(file);
    return file;
}

bool EditCell(QAbstractItemView* grid, const QModelIndex& index, const QString& text, bool paste) {
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
    // An editable list of choices types into its own line.
    if (auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(index)); combo && combo->isEditable())
        editor = combo->lineEdit();
    if (!editor) return false;
    editor->selectAll();
    if (paste) {
        QApplication::clipboard()->setText(text);
        editor->paste();
    } else {
        QTest::keyClicks(editor, text);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the editor's text on a queued call.
    QCoreApplication::processEvents();
    return true;
}

TModalScript::TModalScript(int timeoutMs) : timer_(new QTimer), timeoutMs_(timeoutMs) {
    timer_->setInterval(10);
    QObject::connect(timer_, &QTimer::timeout, [this] { Poll(); });
    timer_->start();
}

TModalScript::~TModalScript() { delete timer_; }

TModalScript& TModalScript::Then(const QString& title, TAction action) {
    steps_.push_back({title, std::move(action)});
    return *this;
}

void TModalScript::Poll() {
    if (steps_.empty() || failed_ || starting_) return;
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal && modal->isVisible() && modal->windowTitle().startsWith(steps_.front().Title)) {
        // The action runs from its own timer: a modal window it opens gets an
        // event loop in which this poll can go on.
        auto action = std::make_shared<TAction>(std::move(steps_.front().Action));
        steps_.pop_front();
        waitedMs_ = 0;
        starting_ = true;
        QTimer::singleShot(0, timer_, [this, action, modal = QPointer<QDialog>(modal)] {
            starting_ = false;
            if (modal) (*action)(modal);
        });
        return;
    }
    waitedMs_ += timer_->interval();
    if (waitedMs_ > timeoutMs_) {
        failed_ = true;
        failure_ = "no window \"" + steps_.front().Title + "\" came up" +
                   (modal ? " (showing \"" + modal->windowTitle() + "\")" : QString());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    }
}

}  // namespace testing_gui

#include "GuiTestTools.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

namespace testing_gui {

QString SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(AQUARIX_SCREENSHOTS);
    const QString file = QString(AQUARIX_SCREENSHOTS) + "/" + name + ".png";
    widget->grab().save(file);
    return file;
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
    if (steps_.empty() || failed_) return;
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal && modal->isVisible() && modal->windowTitle().startsWith(steps_.front().Title)) {
        TStep step = std::move(steps_.front());
        steps_.pop_front();
        waitedMs_ = 0;
        step.Action(modal);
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

#include "app/AfterShow.h"

#include <QApplication>
#include <QTimer>
#include <exception>

#include "app/QtPlatform.h"

namespace kerno {

QTimer* NewAfterShowTimer(QObject* owner, std::function<void()> work) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(work));
    return timer;
}

bool RunCalculation(const std::function<void()>& work) {
    // Paints and other waiting events, but no timer: a timer's handler would
    // run inside this one and could wait for the calculation below it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
    try {
        TBusyCursor busy;
        work();
        return true;
    } catch (const std::exception& e) {
        Platform().ShowMessage(e.what());
        return false;
    }
}

}  // namespace kerno

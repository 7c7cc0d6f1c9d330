#include "app/AfterShow.h"

#include <QApplication>
#include <QTimer>
#include <exception>

#include "app/QtPlatform.h"

namespace kerno {

QTimer* NewAfterShowTimer(QObject* owner, std::function<void()> work) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    // Long enough for the window's first paint to come before the work.
    timer->setInterval(30);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(work));
    return timer;
}

bool RunCalculation(const std::function<void()>& work) {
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

/*
 * Implements EscapePressed by installing a temporary application-wide event filter and running one
 * pass of the event loop. The filter takes every input and paint event out of that pass. The first
 * key press decides the answer. Escape and its follow-up events are dropped, and each other caught
 * event is copied and posted again afterwards, in the order it arrived.
 */
#include "plot/EscapeKey.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace kerno {

namespace {

// These are the event types that would run input handlers or repaints inside the paint that is
// asking.
bool IsHeldBack(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::UpdateRequest:
    case QEvent::Paint: return true;
    default: return false;
    }
}

// Holds back input and repaints while the queue is looked through; decides
// on the first key pressed.
class TKeyPeek : public QObject {
public:
    bool Decided = false;
    bool Escape = false;
    struct THeld {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<THeld> Held;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsHeldBack(event->type())) return false;
        // Only the first key press decides; later presses in the same pass are held like any other
        // input.
        if (event->type() == QEvent::KeyPress && !Decided) {
            Decided = true;
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                Escape = true;
                // The Escape press is swallowed and not reposted.
                return true;
            }
        }
        // Once Escape has been decided, its release and shortcut-override events are swallowed
        // too, so no widget sees a stray half of the key.
        if (Escape && (event->type() == QEvent::KeyRelease || event->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        // A copy is kept because Qt still owns the original event. QPointer lets a receiver
        // destroyed meanwhile be skipped.
        Held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }
};

}  // namespace

bool EscapePressed() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event queue to look at.
    if (!app) return false;
    TKeyPeek peek;
    app->installEventFilter(&peek);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&peek);
    for (auto& h : peek.Held)
        if (h.Receiver) QCoreApplication::postEvent(h.Receiver, h.Event.release());
    if (peek.Escape) Platform().Beep();
    return peek.Escape;
}

}  // namespace kerno

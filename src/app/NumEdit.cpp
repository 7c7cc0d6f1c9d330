#include "app/NumEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "core/KerStr.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

class TKeyFilterObject : public QObject {
public:
    TKeyFilterObject(QObject* parent, std::function<void(char&)> filter) : QObject(parent), filter_(std::move(filter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = key->text();
        if (text.size() != 1 || !text[0].isPrint()) return false;
        const char16_t u = text[0].unicode();
        // No number holds a character outside ASCII; the filter names it as "?".
        char c = u < 0x80 ? static_cast<char>(u) : '?';
        filter_(c);
        return c == 0 || u >= 0x80;
    }

private:
    std::function<void(char&)> filter_;
};

class TExitFilterObject : public QObject {
public:
    TExitFilterObject(QObject* parent, std::function<void()> onExit) : QObject(parent), onExit_(std::move(onExit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && !running_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window coming up (a message, the input box that asks
            // again) is not the user leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                running_ = true;
                try {
                    onExit_();
                } catch (...) {
                    running_ = false;
                    throw;
                }
                running_ = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onExit_;
    bool running_ = false;
};

}  // namespace

void InstallKeyFilter(QWidget* field, std::function<void(char& Key)> filter) {
    field->installEventFilter(new TKeyFilterObject(field, std::move(filter)));
}

void InstallNumberKeyFilter(QWidget* field, int flags) {
    InstallKeyFilter(field, [flags](char& Key) { FilterNumberKey(Key, flags); });
}

void OnFieldExit(QWidget* field, std::function<void()> onExit) {
    field->installEventFilter(new TExitFilterObject(field, std::move(onExit)));
}

}  // namespace kerno

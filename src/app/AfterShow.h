// Long work that a window starts as soon as it is on screen: it runs on the
// GUI thread from a single-shot timer, after the window (with its
// "Calculating.." texts) has been painted, under the hourglass.
#pragma once
#include <functional>

class QObject;
class QTimer;

namespace kerno {

// A stopped single-shot timer owned by owner; start() runs work once the
// events already queued (the window's first paint among them) are handled.
QTimer* NewAfterShowTimer(QObject* owner, std::function<void()> work);

// Lets pending paints through (neither input nor timers), then runs work
// under the hourglass. An error is shown to the user and gives false.
bool RunCalculation(const std::function<void()>& work);

}  // namespace kerno

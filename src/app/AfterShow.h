// Long work that a window starts as soon as it is on screen: it runs on the
// GUI thread from a single-shot timer, after the window (with its
// "Calculating.." texts) has been painted, under the hourglass. No nested
// event loop: nothing else runs inside the calculation.
#pragma once
#include <functional>

class QObject;
class QTimer;

namespace kerno {

// A stopped single-shot timer owned by owner; start() runs work a little
// later, once the window has been painted.
QTimer* NewAfterShowTimer(QObject* owner, std::function<void()> work);

// Runs work under the hourglass. An error is shown to the user and gives
// false.
bool RunCalculation(const std::function<void()>& work);

}  // namespace kerno

// Key filters and leave checks for the number fields of dialogs: an edit field
// refuses keys a number cannot contain before they reach it, and checks its
// text when the user moves on.
#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace kerno {

// Every typed printable character passes through filter first; a character
// the filter clears to 0 is refused. Control keys and shortcuts pass.
void InstallKeyFilter(QWidget* field, std::function<void(char& Key)> filter);
// FilterNumberKey with the given flags (fkDigits, fkReal, fkNan ...).
void InstallNumberKeyFilter(QWidget* field, int flags);
// Runs onExit when the field loses the focus to another control of its own
// window (not when another window comes up), and not again while it runs.
void OnFieldExit(QWidget* field, std::function<void()> onExit);

}  // namespace kerno

// Key filters and leave checks for the number fields of dialogs: an edit field
// refuses keys a number cannot contain before they reach it, and checks its
// text when the user moves on.
#pragma once
#include <QObject>
#include <functional>

#include <optional>
#include <string>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace kerno {

// Every typed printable character passes through filter first; a character
// the filter clears to 0 is refused. Control keys and shortcuts pass.
// Where the filter takes ".", a comma is the decimal point of many keyboards
// and counts as one: typed, it becomes "."; in a line edit's text (pasted or
// set) commas become points when the text then reads as a number, else they
// stay for the field's check to name.
void InstallKeyFilter(QWidget* field, std::function<void(char& Key)> filter);
// FilterNumberKey with the given flags (fkDigits, fkReal, fkNan ...).
void InstallNumberKeyFilter(QWidget* field, int flags);
// The cells of a grid edited as number fields: each editor gets
// InstallNumberKeyFilter with the flags, so a comma typed or pasted is read
// as the decimal point there too.
void InstallNumberCells(QAbstractItemView* grid, int flags);
// Runs onExit when the field loses the focus to another control of its own
// window (not when another window comes up), and not again while it runs.
void OnFieldExit(QWidget* field, std::function<void()> onExit);

// AskValidNumber on the field's (trimmed) text, an empty text passing; the
// answer replaces the text without a change signal. False when the user gave
// up: the field keeps what was typed.
bool AskValidNumberIn(QLineEdit* field, bool nanAllowed);

// The field's text as the user typed it when its point was typed as a comma
// that may as well separate thousands ("1,000", shown as "1.000"); nullopt
// otherwise, and when the text was set by the program.
std::optional<std::string> AmbiguousCommaIn(const QLineEdit* field);
// Asks whether the comma of `typed` ("1,000") separates thousands or is the
// decimal mark; the number text meant ("1000" or "1.000"), or nullopt when
// the user cancelled.
std::optional<std::string> AskAmbiguousComma(const std::string& typed);
// AskAmbiguousComma for a field whose text is ambiguous; the answer replaces
// the text. False when the user cancelled; true at once for other texts.
bool AskAmbiguousCommaIn(QLineEdit* field);

}  // namespace kerno

/*
 * Filters keys and checks text for number fields. TKeyFilterObject, installed as an event filter,
 * runs each typed printable character through a key filter. Where that filter refuses a comma but
 * takes a point, a typed comma becomes a point and the field is marked; TDecimalCommaValidator
 * does the same for pasted or set text. Two dynamic properties on the line edit hold that mark and
 * the last user-edited text, which AmbiguousCommaIn reads later to decide whether to ask what the
 * comma meant. TExitFilterObject runs a callback on focus loss, and TNumberCellDelegate gives grid
 * cell editors the number key filter.
 */
#include "app/NumEdit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QWidget>

#include "app/QtPlatform.h"
#include "core/KerNumberText.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "platform/Platform.h"

namespace kerno {

namespace {

// A field whose point the user typed (or pasted) as a comma carries the text
// it then had, so that a later look can tell "1,000" typed from "1.000".
constexpr const char* CommaPointProperty = "kernoCommaPoint";
// Holds the text from the last textEdited; when it differs from the current text, the program has
// set the text since.
constexpr const char* EditedTextProperty = "kernoEditedText";

void MarkCommaPoint(QObject* field) {
    // Only line edits are marked, since only their text is read back later.
    if (qobject_cast<QLineEdit*>(field)) field->setProperty(CommaPointProperty, true);
}

// Asks a key filter about a key without letting it speak to the user.
bool Accepts(const std::function<void(char&)>& filter, char key) {
    // The key is a copy, so probing never changes the caller's character; a filter that clears it
    // to 0 refuses it.
    TScopedHeadless quiet;
    filter(key);
    return key != 0;
}

// Reads the commas of a number field's text as decimal points, before the
// field's own validator (if any) has its say.
class TDecimalCommaValidator : public QValidator {
public:
    TDecimalCommaValidator(QObject* parent, const QValidator* inner) : QValidator(parent), inner_(inner) {}

    State validate(QString& input, int& pos) const override {
        // Commas become points only when the whole trimmed text then reads as a number: "3,5"
        // becomes "3.5", while "1,2,3" stays as typed.
        if (input.contains(',')) {
            QString dotted = input;
            dotted.replace(',', '.');
            if (IsNumberText(StdStr(dotted.trimmed()), false)) {
                input = dotted;
                MarkCommaPoint(parent());
            }
        }
        // Without an inner validator every text is Acceptable.
        return inner_ ? inner_->validate(input, pos) : Acceptable;
    }
    void fixup(QString& input) const override {
        if (inner_) inner_->fixup(input);
    }

private:
    // A QPointer turns null when the inner validator is destroyed, after which every text is
    // accepted.
    QPointer<const QValidator> inner_;
};

class TKeyFilterObject : public QObject {
public:
    TKeyFilterObject(QObject* parent, std::function<void(char&)> filter)
        : QObject(parent),
          filter_(std::move(filter)),
          decimalComma_(!Accepts(filter_, ',') && Accepts(filter_, '.')) {}

    bool DecimalComma() const { return decimalComma_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts with Ctrl, Alt or Meta pass without filtering.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = key->text();
        // Keys that yield no single printable character, such as arrows, Backspace or Tab, are not
        // filtered.
        if (text.size() != 1 || !text[0].isPrint()) return false;
        const char16_t u = text[0].unicode();
        if (u == ',' && decimalComma_) {
            MarkCommaPoint(watched);
            // A synthetic period press goes straight to the field, and returning true drops the
            // original comma.
            QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), ".", key->isAutoRepeat());
            QCoreApplication::sendEvent(watched, &point);
            return true;
        }
        // No number holds a character outside ASCII; the filter names it as "?".
        char c = u < 0x80 ? static_cast<char>(u) : '?';
        filter_(c);
        // True swallows the key: when the filter cleared it, and for every non-ASCII character,
        // whatever the filter did with "?".
        return c == 0 || u >= 0x80;
    }

private:
    std::function<void(char&)> filter_;
    bool decimalComma_;
};

class TExitFilterObject : public QObject {
public:
    TExitFilterObject(QObject* parent, std::function<void()> onExit) : QObject(parent), onExit_(std::move(onExit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // running_ keeps onExit_ from running again when it moves the focus itself or opens a
        // window.
        if (event->type() == QEvent::FocusOut && !running_) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Another window coming up (a message, the input box that asks
            // again) is not the user leaving the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                running_ = true;
                try {
                    onExit_();
                } catch (...) {
                    // The flag is cleared before rethrowing, so later exits still run the
                    // callback.
                    running_ = false;
                    throw;
                }
                running_ = false;
            }
        }
        // The focus event always goes on to the field.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onExit_;
    bool running_ = false;
};

class TNumberCellDelegate : public QStyledItemDelegate {
public:
    TNumberCellDelegate(QObject* parent, int flags) : QStyledItemDelegate(parent), flags_(flags) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Each new cell editor gets the number filter; the comma reading in its text applies only
        // when the editor is a line edit.
        if (editor) InstallNumberKeyFilter(editor, flags_);
        return editor;
    }

private:
    int flags_;
};

}  // namespace

void InstallKeyFilter(QWidget* field, std::function<void(char& Key)> filter) {
    // The filter object has the field as its parent and is destroyed with it.
    auto* keys = new TKeyFilterObject(field, std::move(filter));
    field->installEventFilter(keys);
    if (auto* edit = qobject_cast<QLineEdit*>(field); edit && keys->DecimalComma()) {
        // Wraps the validator the field has now; a validator set after this call replaces the
        // comma reading.
        edit->setValidator(new TDecimalCommaValidator(edit, edit->validator()));
        // Only what the user edited counts; a point gone is no comma any more.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            // Recorded on every user edit; an edit that leaves no point also clears the comma
            // mark.
            edit->setProperty(EditedTextProperty, text);
            if (!text.contains('.')) edit->setProperty(CommaPointProperty, false);
        });
    }
}

void InstallNumberKeyFilter(QWidget* field, int flags) {
    InstallKeyFilter(field, [flags](char& Key) { FilterNumberKey(Key, flags); });
}

void InstallNumberCells(QAbstractItemView* grid, int flags) {
    grid->setItemDelegate(new TNumberCellDelegate(grid, flags));
}

void OnFieldExit(QWidget* field, std::function<void()> onExit) {
    field->installEventFilter(new TExitFilterObject(field, std::move(onExit)));
}

bool AskValidNumberIn(QLineEdit* field, bool nanAllowed) {
    const std::string text = StdStr(field->text().trimmed());
    std::string answer;
    try {
        answer = AskValidNumber(text, !nanAllowed && !text.empty());
    } catch (const EKernoError&) {
        // An EKernoError from AskValidNumber counts as the user giving up, and the text stays as
        // typed.
        return false;
    }
    if (answer != text) {
        // Blocks textChanged while the answer replaces the text, so no handler of the field runs
        // for it.
        const QSignalBlocker block(field);
        field->setText(QStr(answer));
    }
    return true;
}

std::optional<std::string> AmbiguousCommaIn(const QLineEdit* field) {
    // Without the mark the point was typed as a point, and nothing is ambiguous.
    if (!field->property(CommaPointProperty).toBool()) return std::nullopt;
    const QString text = field->text();
    // A text changed since the last user edit, or one with no point or several points, is not
    // asked about: "1.000" from a typed "1,000" passes, "1.000.000" does not.
    if (field->property(EditedTextProperty).toString() != text || text.count('.') != 1) return std::nullopt;
    QString typed = text.trimmed();
    // Turning the point back into a comma recovers what the user typed, which ClassifyTypedNumber
    // then judges.
    typed.replace('.', ',');
    const std::string result = StdStr(typed);
    if (ClassifyTypedNumber(result).Use != TCommaUse::Ambiguous) return std::nullopt;
    return result;
}

std::optional<std::string> AskAmbiguousComma(const std::string& typed) {
    // Both readings are prepared first, so the question can show each one.
    const std::string thousands = PlainNumberText(typed, true), decimal = PlainNumberText(typed, false);
    const TDialogAnswer answer = Platform().AskYesNo(
        "Thousands or decimals?", "You typed " + typed + ". Does the comma separate thousands, so that the number is " +
                                      thousands + "?\n\nYes: " + thousands + "\nNo: the comma is the decimal mark, " +
                                      decimal);
    // Cancel leaves the choice open and returns nullopt.
    if (answer == TDialogAnswer::Cancel) return std::nullopt;
    return answer == TDialogAnswer::Yes ? thousands : decimal;
}

bool AskAmbiguousCommaIn(QLineEdit* field) {
    const auto typed = AmbiguousCommaIn(field);
    if (!typed) return true;
    const auto meant = AskAmbiguousComma(*typed);
    if (!meant) return false;
    // Clearing the mark keeps the chosen text from being asked about again.
    field->setProperty(CommaPointProperty, false);
    field->setText(QStr(*meant));
    return true;
}

}  // namespace kerno

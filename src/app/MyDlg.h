// The base of every dialog: OK, Cancel and Help below a line, F1 for help,
// and help pages named after the caption.
#pragma once
#include <QDialog>
#include <QString>
#include <string>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QVBoxLayout;

namespace kerno {

// "html/dlg_" + the key in lower case with blanks as "_" + ".html".
QString HelpPageOf(const QString& aKey);
// Return or Enter without Shift, Ctrl or Alt.
bool IsEnterKey(const QKeyEvent* event);
// Opens a file of the user guide in the browser, or says that the guide is
// not installed when the file is empty.
void OpenHelpFile(const std::string& file);
// A page of the guide by file name (the Help menu's contents and keyword
// list); the contents when the page is missing.
void ShowHelpPage(const char* aPage);
// The guide's page of a help key (a window's caption), else its contents.
void ShowHelpKey(const QString& aKey);

class TMyDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMyDialog(QWidget* parent = nullptr);

    // Descendants put their controls into this widget.
    QWidget* Client = nullptr;
    QFrame* Bevel1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* Button1 = nullptr;  // Help

    // Prefixes the caption with "n: ".
    void SetCaptionNr(int n);
    // Opens the help page of aKey from the guide beside the program in the
    // browser; the guide's contents when the key has no page of its own.
    void HelpKey(const QString& aKey);

protected:
    QHBoxLayout* ButtonRow = nullptr;
    QVBoxLayout* MainLayout = nullptr;
    // The key Help uses; the caption unless a dialog knows better.
    virtual QString HelpKeyword() const { return windowTitle(); }
    virtual void Button1Click();
    // F1 is help; Enter in a field ends the typing there and goes no further.
    void keyPressEvent(QKeyEvent* event) override;
    // A field the user types or chooses in (line edit, spin box, drop-down)
    // holds the keyboard focus.
    bool EditorHasFocus() const;
};

}  // namespace kerno

// The services of the windowing system that the engine needs: asking the user
// a question, showing a message, the clipboard text and the program's own path.
// The engine calls them through `Platform()`; the GUI installs its own
// implementation at start-up, tests and the command line use the headless one.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace kerno {

enum class TDialogAnswer { Yes, No, Cancel };

class TPlatform {
public:
    virtual ~TPlatform() = default;
    // Yes/No question; anything but Yes counts as No for the caller.
    virtual TDialogAnswer AskYesNo(const std::string& title, const std::string& text) = 0;
    // Save / Discard / Cancel: Yes, No or Cancel. Headless: as AskYesNo,
    // whose scripted answers may be Cancel.
    virtual TDialogAnswer AskYesNoCancel(const std::string& title, const std::string& text) {
        return AskYesNo(title, text);
    }
    // Input box; nullopt when the user cancelled.
    virtual std::optional<std::string> InputBox(const std::string& title, const std::string& prompt,
                                                const std::string& defaultText) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void Beep() {}
    virtual std::string ClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // Folder of the running program, with a trailing '/'.
    virtual std::string ProgramFolder() const;
    // Full path of the running program.
    virtual std::string ProgramPath() const;
};

// Headless answers: scripted first (in order), then the defaults. Every
// question and message is recorded so tests can check what the user was told.
class THeadlessPlatform : public TPlatform {
public:
    TDialogAnswer DefaultAnswer = TDialogAnswer::Yes;
    // When set, an input box with no scripted answer is cancelled; otherwise it
    // returns its default text.
    bool CancelInputs = false;
    std::deque<TDialogAnswer> ScriptedAnswers;
    std::deque<std::optional<std::string>> ScriptedInputs;
    std::deque<std::string> Log;  // "question: ", "input: ", "message: " + title/text
    std::string Clipboard;

    TDialogAnswer AskYesNo(const std::string& title, const std::string& text) override;
    std::optional<std::string> InputBox(const std::string& title, const std::string& prompt,
                                        const std::string& defaultText) override;
    void ShowMessage(const std::string& text) override;
    std::string ClipboardText() override { return Clipboard; }
    void SetClipboardText(const std::string& text) override { Clipboard = text; }
};

// The installed platform; a headless one until something else is installed.
TPlatform& Platform();
// Installs a platform and returns the previous one (so a test can restore it).
std::unique_ptr<TPlatform> InstallPlatform(std::unique_ptr<TPlatform> p);

// Installs a fresh headless platform for the lifetime of the object.
class TScopedHeadless {
public:
    TScopedHeadless();
    ~TScopedHeadless();
    TScopedHeadless(const TScopedHeadless&) = delete;
    TScopedHeadless& operator=(const TScopedHeadless&) = delete;
    THeadlessPlatform& operator*() { return *current_; }
    THeadlessPlatform* operator->() { return current_; }

private:
    THeadlessPlatform* current_;
    std::unique_ptr<TPlatform> previous_;
};

}  // namespace kerno

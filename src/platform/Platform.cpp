/*
 * Keeps one process-wide platform object that Platform() reads and InstallPlatform() swaps. It
 * starts as a headless one. The headless platform answers questions and input boxes first from its
 * scripted queues and then from its defaults, and it logs every prompt and message.
 * TScopedHeadless installs a fresh headless platform and puts the previous one back when it is
 * destroyed.
 */
#include "platform/Platform.h"

#include <filesystem>
#include <system_error>

namespace kerno {

namespace {
std::unique_ptr<TPlatform>& Installed() {
    // A function-local static is created on the first call, so Platform() already has a headless
    // object before anything is installed.
    static std::unique_ptr<TPlatform> p = std::make_unique<THeadlessPlatform>();
    return p;
}
}  // namespace

std::string TPlatform::ProgramPath() const {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where /proc/self/exe cannot be read, the error code is set and the result is an empty
    // string, not an exception.
    return ec ? std::string() : p.string();
}

std::string TPlatform::ProgramFolder() const {
    auto path = ProgramPath();
    // Without a known path the current folder is used, so callers still get a trailing slash;
    // "/opt/k/kerno" gives "/opt/k/".
    if (path.empty()) return "./";
    return std::filesystem::path(path).parent_path().string() + "/";
}

TDialogAnswer THeadlessPlatform::AskYesNo(const std::string& title, const std::string& text) {
    Log.push_back("question: " + title + ": " + text);
    // Scripted answers are used in the order they were pushed, and each one is used only once.
    if (!ScriptedAnswers.empty()) {
        auto a = ScriptedAnswers.front();
        ScriptedAnswers.pop_front();
        return a;
    }
    return DefaultAnswer;
}

std::optional<std::string> THeadlessPlatform::InputBox(const std::string& title, const std::string& prompt,
                                                       const std::string& defaultText) {
    Log.push_back("input: " + title + ": " + prompt);
    if (!ScriptedInputs.empty()) {
        auto a = ScriptedInputs.front();
        ScriptedInputs.pop_front();
        return a;
    }
    if (CancelInputs) return std::nullopt;
    return defaultText;
}

void THeadlessPlatform::ShowMessage(const std::string& text) { Log.push_back("message: " + text); }

TPlatform& Platform() { return *Installed(); }

std::unique_ptr<TPlatform> InstallPlatform(std::unique_ptr<TPlatform> p) {
    auto previous = std::move(Installed());
    Installed() = std::move(p);
    return previous;
}

TScopedHeadless::TScopedHeadless() {
    auto fresh = std::make_unique<THeadlessPlatform>();
    // The raw pointer is taken before ownership moves into the installed slot; it stays usable for
    // as long as that slot keeps the object.
    current_ = fresh.get();
    previous_ = InstallPlatform(std::move(fresh));
}

// The headless platform handed back by InstallPlatform is destroyed here, at the end of the
// statement.
TScopedHeadless::~TScopedHeadless() { InstallPlatform(std::move(previous_)); }

}  // namespace kerno

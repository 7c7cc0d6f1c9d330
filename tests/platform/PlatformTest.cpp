/*
 * Tests the platform layer. The headless platform that TScopedHeadless installs for one scope
 * answers dialogs from scripted queues, then from defaults, and logs each prompt. The folder
 * lookups depend on the installed platform's program path and on HOME and the XDG variables. Local
 * helpers install a platform that reports a chosen program path and set or unset environment
 * variables for one scope, restoring the previous state on exit.
 */
#include "platform/Platform.h"

#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace kerno;

TEST(Platform, HeadlessTakesScriptedAnswersThenDefaults) {
    TScopedHeadless ui;
    ui->ScriptedAnswers = {TDialogAnswer::No};
    ui->ScriptedInputs = {std::string("42"), std::nullopt};
    // The first question takes the scripted No, and with that queue empty the second falls back to
    // Yes. Inputs give "42", then the scripted nullopt, then the default "d", and CancelInputs
    // turns the next one into nullopt.
    EXPECT_EQ(Platform().AskYesNo("Confirm", "OK?"), TDialogAnswer::No);
    EXPECT_EQ(Platform().AskYesNo("Confirm", "OK?"), TDialogAnswer::Yes);
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::optional<std::string>("42"));
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::nullopt);
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::optional<std::string>("d"));
    ui->CancelInputs = true;
    EXPECT_EQ(Platform().InputBox("t", "p", "d"), std::nullopt);
    // Two questions and four inputs make six log entries.
    ASSERT_EQ(ui->Log.size(), 6u);
    EXPECT_EQ(ui->Log.front(), "question: Confirm: OK?");
}

TEST(Platform, ScopedHeadlessRestoresThePrevious) {
    // Compared by address: the scoped object installs another platform, and its destructor must
    // put this one back.
    TPlatform* before = &Platform();
    {
        TScopedHeadless ui;
        EXPECT_NE(&Platform(), before);
    }
    EXPECT_EQ(&Platform(), before);
}

TEST(Platform, ProgramFolderEndsWithSlash) {
    auto folder = Platform().ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

namespace {
// A headless platform whose ProgramPath reports a given path, so folder lookups can be tested at
// any location.
class TProgramAt : public THeadlessPlatform {
public:
    explicit TProgramAt(std::string path) : FPath(std::move(path)) {}
    std::string ProgramPath() const override { return FPath; }

private:
    std::string FPath;
};

// Sets an environment variable (or removes it, for null) for one scope.
class TScopedEnv {
public:
    // The old value is saved before the change, and the optional tells an unset variable apart
    // from a set one. FName keeps only the pointer, so the name must outlive the object, as the
    // string literals here do.
    TScopedEnv(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~TScopedEnv() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

std::string DataFolderOf(const std::string& program) {
    // InstallPlatform returns the platform it replaces. Reinstalling it keeps later tests on the
    // original platform.
    auto previous = InstallPlatform(std::make_unique<TProgramAt>(program));
    std::string folder = DataFolder();
    InstallPlatform(std::move(previous));
    return folder;
}
}  // namespace

TEST(Platform, DataFolderIsShareAquarixWhenInstalledElseTheProgramsFolder) {
    // A per-process folder under temp keeps parallel runs apart. A program in usr/bin with a
    // sibling usr/share folder of its name uses that share folder, while one in build uses its own
    // folder, and both end in a slash.
    const auto root = std::filesystem::temp_directory_path() / ("aquarix_platform_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "usr/bin");
    std::filesystem::create_directories(root / "usr/share/aquarix");
    std::filesystem::create_directories(root / "build");
    struct Case {
        const char* program;
        std::string folder;
    } cases[] = {
        {"usr/bin/aquarix", (root / "usr/share/aquarix").string() + "/"},
        {"build/aquarix", (root / "build").string() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(DataFolderOf((root / c.program).string()), c.folder);
    }
    std::filesystem::remove_all(root);
}

TEST(Platform, UserFoldersFollowXdgElseHome) {
    // HOME is fixed so the defaults are predictable. Each case sets or unsets both XDG variables,
    // which are restored at the end of the iteration, and a relative value such as "rel" falls
    // back to the HOME defaults.
    TScopedEnv home("HOME", "/home/ann");
    struct Case {
        const char* name;
        const char* dataHome;
        const char* configHome;
        const char* data;
        const char* config;
    } cases[] = {
        {"defaults under HOME", nullptr, nullptr, "/home/ann/.local/share/aquarix/", "/home/ann/.config/aquarix/"},
        {"XDG folders", "/data", "/conf", "/data/aquarix/", "/conf/aquarix/"},
        {"a relative XDG folder is ignored", "rel", "rel", "/home/ann/.local/share/aquarix/",
         "/home/ann/.config/aquarix/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScopedEnv data("XDG_DATA_HOME", c.dataHome), config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(UserDataFolder(), c.data);
        EXPECT_EQ(UserConfigFolder(), c.config);
    }
}

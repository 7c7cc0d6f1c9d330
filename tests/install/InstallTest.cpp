// Installs this build tree into a temporary root (DESTDIR) and runs the
// program from there as a user with an empty home folder would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "domain/AquBase.h"
#include "domain/AquFiles.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Passed to cmake as the install prefix. InRoot skips its leading slash (Prefix + 1), so
// bin/aquarix is found at Root/usr/bin/aquarix.
constexpr const char* Prefix = "/usr";

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Status holds the exit code, or -1 when the command did not exit normally.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// The platform as the installed program sees itself.
class TInstalledPlatform : public kerno::THeadlessPlatform {
public:
    // Reports the given path as the program's own, so code that finds its data beside the program
    // looks inside the install.
    explicit TInstalledPlatform(std::string program) : FProgram(std::move(program)) {}
    std::string ProgramPath() const override { return FProgram; }

private:
    std::string FProgram;
};

class Installed : public ::testing::Test {
protected:
    // Dir holds everything a test creates. Root is the DESTDIR the build is installed into, and
    // Home is the empty home folder handed to the program.
    fs::path Dir, Root, Home;

    void SetUp() override {
        // The process id keeps parallel test processes apart. Anything left by an earlier run with
        // the same id is removed first.
        Dir = fs::temp_directory_path() / ("aquarix_install_" + std::to_string(getpid()));
        fs::remove_all(Dir);
        Root = Dir / "root";
        Home = Dir / "home";
        fs::create_directories(Home);
        // DESTDIR makes cmake place the /usr install under Root. Single quotes keep paths with
        // spaces whole for the shell.
        const TRun install = Shell(std::string("DESTDIR='") + Root.string() + "' '" + AQUARIX_CMAKE +
                                   "' --install '" + AQUARIX_BUILD_DIR + "' --prefix " + Prefix);
        // A failed install is fatal here, so no test body runs against a partial tree.
        ASSERT_EQ(install.Status, 0) << install.Err;
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A file of the install, named below the prefix.
    fs::path InRoot(const std::string& relative) const { return Root / (std::string(Prefix + 1) + "/" + relative); }

    // Redirects stdout and stderr into two files in Dir and reads them back. Each call overwrites
    // the previous capture, so only the latest output is kept.
    TRun Shell(const std::string& command) const {
        const std::string out = (Dir / "stdout.txt").string(), err = (Dir / "stderr.txt").string();
        fs::create_directories(Dir);
        const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
        TRun r;
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = ReadFile(out);
        r.Err = ReadFile(err);
        return r;
    }
    // The installed program, run from another folder with only HOME to go by.
    json Aquarix(const std::string& args) const {
        // Started from / and without the XDG variables, the program can find its files only
        // through its own location and HOME. Arguments are pasted in unquoted, so callers quote
        // their own paths.
        const TRun r = Shell("cd / && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME='" + Home.string() + "' '" +
                             InRoot("bin/aquarix").string() + "' " + args + " --format json");
        EXPECT_EQ(r.Status, 0) << args << "\n" << r.Err;
        // A failed run returns a null json, so later contains checks fail instead of parse
        // throwing on empty output.
        return r.Status == 0 ? json::parse(r.Out) : json();
    }
    fs::path UserCopy() const { return Home / ".local/share/aquarix/Aquarix2010.dat"; }
};

TEST_F(Installed, RunsFromItsOwnLayout) {
    for (const char* file : {"bin/aquarix", "share/aquarix/Aquarix2010.dat", "share/aquarix/html/index.html",
                             "share/aquarix/html/command_line.html", "share/applications/aquarix.desktop",
                             "share/icons/hicolor/scalable/apps/aquarix.svg", "share/doc/aquarix/README.md"})
        EXPECT_TRUE(fs::is_regular_file(InRoot(file))) << file;

    const json substances = Aquarix("substances");
    ASSERT_TRUE(substances.contains("substances"));
    // The manual page, packed, names every subcommand and reads without a warning.
    const fs::path manual = InRoot("share/man/man1/aquarix.1.gz");
    ASSERT_TRUE(fs::is_regular_file(manual));
    const TRun page = Shell("zcat '" + manual.string() + "'");
    // rfind from position 0 matches only at the start, so the page must begin with this header.
    EXPECT_EQ(page.Out.rfind(".TH AQUARIX 1", 0), 0u);
    for (const char* sub : {"predict", "mixture", "gradient", "model optimize", "convert"})
        EXPECT_NE(page.Out.find(std::string(".SS aquarix ") + sub + "\n"), std::string::npos) << sub;
    // Skipped where man is not installed. The rendered page is discarded, and any text man prints
    // on stderr fails the check.
    if (Shell("command -v man").Status == 0) {
        const TRun warnings = Shell("zcat '" + manual.string() +
                                    "' | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z - >/dev/null");
        EXPECT_EQ(warnings.Err, "");
    }
    EXPECT_NE(substances.dump().find("8018-01-7"), std::string::npos);  // Mancozeb

    const json prediction = Aquarix("predict --cas 8018-01-7 --conc 100 --bootstrap 0 --no-crossval");
    ASSERT_TRUE(prediction.contains("toxic_units"));
    EXPECT_EQ(prediction["toxic_units"]["peak"].is_number(), true);

    const json info = Aquarix("info");
    // With no user copy yet, the installed case base is in use, while user_casebase already names
    // where a copy would go.
    EXPECT_EQ(info["casebase"], InRoot("share/aquarix/Aquarix2010.dat").string());
    EXPECT_EQ(info["user_casebase"], UserCopy().string());
    EXPECT_EQ(info["help"], InRoot("share/aquarix/html/").string());
    EXPECT_FALSE(fs::exists(Home / ".local"));  // reading writes nothing
}

#ifdef AQUARIX_WITH_WINDOWS
// The windows module is found in the installed library folder: a report is
// laid out with it.
TEST_F(Installed, LaysOutReportsWithTheInstalledWindows) {
    const fs::path report = Dir / "report.html";
    const json prediction = Aquarix("predict --cas 8018-01-7 --conc 100 --bootstrap 0 --no-crossval --report '" +
                                    report.string() + "'");
    EXPECT_EQ(prediction["report"], report.string());
    EXPECT_TRUE(fs::is_regular_file(report));
}
#endif

TEST_F(Installed, ChangesGoToTheUsersCopyAndTheInstalledFileStays) {
    const fs::path installedFile = InRoot("share/aquarix/Aquarix2010.dat");
    const std::string before = ReadFile(installedFile);

    // In this process the engine runs as the installed program would, the way
    // the substance window adds a substance and saves.
    ASSERT_EQ(setenv("HOME", Home.c_str(), 1), 0);
    unsetenv("XDG_DATA_HOME");
    // ui is kept as a raw pointer because ownership passes to InstallPlatform. The pointer
    // returned when the previous platform is put back owns ui and is dropped, so Log is copied
    // first.
    auto* ui = new TInstalledPlatform(InRoot("bin/aquarix").string());
    auto previous = kerno::InstallPlatform(std::unique_ptr<kerno::TPlatform>(ui));
    ASSERT_EQ(aquarix::DefaultCaseBase(), installedFile.string());
    auto db = kerno::MakeDatabase<aquarix::TAquarix>();
    db->ReadData(aquarix::DefaultCaseBase(), 1);
    db->SetStrucFileName(aquarix::DefaultCaseBase());
    db->FindVars();
    aquarix::TSubstanceEntry entry{"99999-99-9", "Testicide", "12.5", "4", "", "", "", "", "Herbicide"};
    // Both saves must go to the user copy, and only one message may reach the user across the two.
    aquarix::StoreSubstance(*db, entry);
    EXPECT_EQ(aquarix::SaveCaseBase(*db), UserCopy().string());
    entry.Name = "Testicide B";
    aquarix::StoreSubstance(*db, entry);
    EXPECT_EQ(aquarix::SaveCaseBase(*db), UserCopy().string());
    const auto log = ui->Log;
    kerno::InstallPlatform(std::move(previous));

    ASSERT_EQ(log.size(), 1u) << "the user is told once";
    EXPECT_NE(log.front().find(UserCopy().string()), std::string::npos) << log.front();
    EXPECT_EQ(ReadFile(installedFile), before);
    EXPECT_NE(ReadFile(UserCopy()).find("Testicide B"), std::string::npos);

    // The command line now reads the user's copy.
    EXPECT_NE(Aquarix("substances").dump().find("Testicide B"), std::string::npos);
    // Once the user copy exists, it replaces the installed file as the case base.
    EXPECT_EQ(Aquarix("info")["casebase"], UserCopy().string());
}

}  // namespace

// Saving a data file in a child process that dies at a random moment, or that
// the system stops writing: the target is always the complete old file or
// the complete new one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "TestDatabase.h"
#include "core/KerFile.h"
#include "platform/Platform.h"

using namespace kerno;
using kerno::test::TTestDatabase;
namespace fs = std::filesystem;

namespace {

class SafeSaveChild : public ::testing::Test {
protected:
    TScopedHeadless ui;
    fs::path dir;
    std::unique_ptr<TTestDatabase> db;
    std::string oldBytes, newBytes;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("aquarix-kill-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = MakeDatabase<TTestDatabase>();
        // The old file is an earlier save of the same data; the new one is
        // large enough (half a megabyte) for a save to be cut anywhere.
        AddSubstances(0, 500);
        oldBytes = SaveAndRead("old.ref");
        AddSubstances(500, 5000);
        newBytes = SaveAndRead("new.ref");
        ASSERT_NE(oldBytes, newBytes);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void AddSubstances(int from, int to) {
        for (int i = from; i < to; ++i) {
            std::string cas = std::to_string(10000 + i) + "-00-" + std::to_string(i % 10);
            db->Put(db->Substances, {cas, "Name", "substance number " + std::to_string(i) + " of the kill test"});
            db->Put(db->Substances, {cas, "HC50", std::to_string(i) + ".25"});
        }
    }
    std::string SaveAndRead(const char* name) {
        std::string file = (dir / name).string();
        db->SaveData(file, true);
        return ReadTextFile(file);
    }
    std::string Target() const { return (dir / "target.dat").string(); }
    void PutOld() { SaveTextSafely(Target(), oldBytes); }
    // Runs the save in a child, which exits 0 after a complete save, 2 on an
    // EFileError and 3 on anything else.
    pid_t StartChildSave(const std::function<void()>& prepare = {}) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                if (prepare) prepare();
                db->SaveData(Target(), true);
            } catch (const EFileError&) {
                code = 2;
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        return pid;
    }
};

TEST_F(SafeSaveChild, KilledAnywhereLeavesTheOldOrTheNewFile) {
    // How long one save takes here, to spread the kills over it.
    PutOld();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = StartChildSave();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto saveTime = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(ReadTextFile(Target()), newBytes);

    std::mt19937 random(std::random_device{}());
    auto window = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3 / 2).count() + 1;
    int oldFiles = 0, newFiles = 0, other = 0;
    const int kRuns = 12;
    for (int run = 0; run < kRuns; ++run) {
        PutOld();
        long long delay = std::uniform_int_distribution<long long>(0, window)(random);
        pid = StartChildSave();
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        std::string now = ReadTextFile(Target());
        if (now == oldBytes)
            ++oldFiles;
        else if (now == newBytes)
            ++newFiles;
        else
            ++other;
    }
    std::printf("kill test: %d runs over %lld us, %d old, %d new, %d other\n", kRuns,
                static_cast<long long>(window), oldFiles, newFiles, other);
    EXPECT_EQ(other, 0);
}

TEST_F(SafeSaveChild, FileSizeLimitGivesAnErrorAndKeepsTheOldFile) {
    PutOld();
    pid_t pid = StartChildSave([] {
        // A full disk, as the writer sees it: writes fail with EFBIG.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the save must fail with a file error";
    EXPECT_EQ(ReadTextFile(Target()), oldBytes);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().extension(), e.path() == Target() ? ".dat" : ".ref") << "left behind: " << e.path();
}

TEST_F(SafeSaveChild, ReadOnlyFolderGivesAnErrorNamingTheFile) {
    // Permissions do not stop root, so as root the save runs in a child that
    // gives up its rights first (as the user nobody).
    PutOld();
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(5);
        int code = 0;
        try {
            db->SaveData(Target(), true);
        } catch (const EFileError& e) {
            code = std::string(e.what()).find(Target()) != std::string::npos ? 2 : 4;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    fs::permissions(dir, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 5) GTEST_SKIP() << "cannot give up root's rights here";
    EXPECT_EQ(WEXITSTATUS(status), 2) << "0: saved into a read-only folder; 4: the error does not name the file";
    EXPECT_EQ(ReadTextFile(Target()), oldBytes);
}

}  // namespace

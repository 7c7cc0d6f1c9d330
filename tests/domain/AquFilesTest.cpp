/*
 * Tests where the case base is saved. The installed copy next to the program goes to the user's
 * data folder, any other file is saved where it lies, and a user folder that cannot be made raises
 * a file error. The fixture points XDG_DATA_HOME at a temporary home and installs a headless
 * platform whose program path lies in a temporary build folder holding a copy of the bundled case
 * base. TearDown puts the old platform and variable back. Open reads a file, makes it the
 * structure file, finds the variables and stores one substance, so each save has a change to
 * write.
 */
#include "domain/AquFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "core/KerFile.h"
#include "domain/AquBase.h"
#include "platform/Platform.h"

using namespace aquarix;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so comparisons see the bytes exactly as written; returns an
// empty string if the file cannot be opened.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program in a build folder that holds the case base.
class TProgramFolder : public kerno::THeadlessPlatform {
public:
    fs::path Program;
    // SetUp copies the case base into Program under DefaultCaseBaseName, beside this program path.
    std::string ProgramPath() const override { return (Program / "aquarix").string(); }
};

class CaseBaseFile : public ::testing::Test {
protected:
    // The process id in the name keeps concurrent test processes apart; TearDown removes the whole
    // tree.
    fs::path dir = fs::temp_directory_path() / ("aquarix_files_" + std::to_string(getpid()));
    // Borrowed from the platform that InstallPlatform owns; valid until TearDown installs the
    // previous one again. Tests read its Log to count messages shown to the user.
    TProgramFolder* ui = nullptr;
    std::unique_ptr<kerno::TPlatform> previous;
    std::unique_ptr<TAquarix> db = kerno::MakeDatabase<TAquarix>();
    // Empty when XDG_DATA_HOME was unset, so TearDown unsets it rather than setting an empty
    // value.
    std::optional<std::string> dataHome;

    void SetUp() override {
        // The user's data folder is dir/home/aquarix.
        if (const char* old = std::getenv("XDG_DATA_HOME")) dataHome = old;
        setenv("XDG_DATA_HOME", (dir / "home").c_str(), 1);
        auto p = std::make_unique<TProgramFolder>();
        p->Program = dir / "build";
        fs::create_directories(p->Program);
        // AQUARIX_TEST_DATA comes from the build; copy_file throws if the target already exists.
        fs::copy_file(std::string(AQUARIX_TEST_DATA) + "/../../data/Aquarix2010.dat",
                      p->Program / DefaultCaseBaseName);
        // The raw pointer must be taken before the move hands ownership to InstallPlatform.
        ui = p.get();
        // InstallPlatform returns the platform it replaces, which is kept to be restored.
        previous = kerno::InstallPlatform(std::move(p));
    }
    void TearDown() override {
        kerno::InstallPlatform(std::move(previous));
        dataHome ? setenv("XDG_DATA_HOME", dataHome->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        fs::remove_all(dir);
    }
    void Open(const std::string& file) {
        db->ReadData(file, 1);
        db->SetStrucFileName(file);
        db->FindVars();
        // Storing a substance marks the data changed, and the name Testicide is what the tests
        // search for in the saved file.
        StoreSubstance(*db, {"99999-99-9", "Testicide", "12.5", "", "", "", "", "", "Insecticide"});
    }
};

// The first save redirects to UserCaseBase and repoints both the structure file name and
// DefaultCaseBase there. A second save writes the same user copy, and the installed file keeps its
// bytes.
TEST_F(CaseBaseFile, TheProgramsCaseBaseIsSavedAsTheUsersCopy) {
    const std::string installed = InstalledCaseBase();
    const std::string before = ReadFile(installed);
    EXPECT_EQ(DefaultCaseBase(), installed);
    Open(DefaultCaseBase());
    EXPECT_EQ(SaveCaseBase(*db), UserCaseBase());
    EXPECT_EQ(db->StrucFileName(), UserCaseBase());
    EXPECT_EQ(DefaultCaseBase(), UserCaseBase());
    EXPECT_EQ(SaveCaseBase(*db), UserCaseBase());
    // Only the first, redirecting save logs a message.
    EXPECT_EQ(ui->Log.size(), 1u);
    EXPECT_EQ(ReadFile(installed), before);
    EXPECT_NE(ReadFile(UserCaseBase()).find("Testicide"), std::string::npos);
}

TEST_F(CaseBaseFile, AnyOtherFileIsSavedInPlace) {
    const fs::path other = dir / "mine.dat";
    fs::copy_file(InstalledCaseBase(), other);
    Open(other.string());
    EXPECT_EQ(SaveCaseBase(*db), other.string());
    EXPECT_TRUE(ui->Log.empty());
    // No user copy is made when the opened file is not the installed one.
    EXPECT_FALSE(fs::exists(UserCaseBase()));
    EXPECT_NE(ReadFile(other).find("Testicide"), std::string::npos);
}

TEST_F(CaseBaseFile, AUserFolderThatCannotBeMadeIsNamed) {
    fs::create_directories(dir / "home");
    // A plain file where dir/home/aquarix should be makes the folder impossible to create.
    std::ofstream(dir / "home/aquarix") << "a file where the folder should be";
    Open(InstalledCaseBase());
    try {
        SaveCaseBase(*db);
        FAIL() << "saved";
    } catch (const kerno::EFileError& e) {
        // The error text must name the blocked path.
        EXPECT_NE(std::string(e.what()).find((dir / "home/aquarix").string()), std::string::npos) << e.what();
    }
    // A failed save leaves the structure file name and the changed flag as they were, so the
    // changes are not lost.
    EXPECT_EQ(db->StrucFileName(), InstalledCaseBase());
    EXPECT_TRUE(db->DataChanged());
}

}  // namespace

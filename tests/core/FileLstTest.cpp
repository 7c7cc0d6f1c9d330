/*
 * Exercises the recently used file list. AddFile puts an entry at the front, drops a duplicate of
 * it, drops the oldest entry beyond the capacity and fires OnChange. MenuItems turns the entries
 * into numbered captions shortened against a folder, and EntryOfItem maps an item number back to
 * its entry. A second part fills slots directly with ChangeFile and SetFirst, the way saved
 * settings restore them. ShortFileName is checked on its own.
 */
#include "core/FileLst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KerTypes.h"

using namespace kerno;

namespace {
// Passes a folder that none of the entries live in, so only the entries' order and full names
// matter, not how captions are shortened.
std::vector<std::string> Names(const TFileList& list) {
    std::vector<std::string> out;
    for (const auto& item : list.MenuItems("/elsewhere")) out.push_back(item.Entry.Name);
    return out;
}
}  // namespace

TEST(FileList, MostRecentFirstAndNoDuplicates) {
    TFileList list(3);
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.AddFile("/d/a.dat", 1);
    list.AddFile("/d/b.txt", 2);
    list.AddFile("", 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/b.txt", "/d/a.dat"}));
    list.AddFile("/d/a.dat", 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/a.dat", "/d/b.txt"}));
    list.AddFile("/d/c.ker", 5);
    list.AddFile("/d/d.dat", 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/d.dat", "/d/c.ker", "/d/a.dat"}));
    // Names differing in case are different files here.
    list.AddFile("/d/D.dat", 1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/d/D.dat", "/d/d.dat", "/d/c.ker"}));
    // The count is six because the empty name is ignored and fires nothing, while re-adding a.dat
    // still counts since it moves to the front.
    EXPECT_EQ(changes, 6);

    const auto items = list.MenuItems("/d");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Caption, "&1 D.dat");
    EXPECT_EQ(items[1].Entry.Type, 1);
    // Item numbers count from 1, so 3 is the third entry, c.ker, and 4 is past the three entries
    // and gives nullptr.
    const TFileEntry* second = list.EntryOfItem(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name, "/d/c.ker");
    EXPECT_EQ(second->Type, 5);
    EXPECT_EQ(list.EntryOfItem(4), nullptr);
}

TEST(FileList, CapacityKeepsTheMostRecentAndRingWorks) {
    TFileList list;
    // The default capacity keeps 10 of the 12 names, with /f11, the newest, first.
    for (int i = 0; i < 12; ++i) list.AddFile("/f" + std::to_string(i), 1);
    EXPECT_EQ(Names(list).size(), 10u);
    EXPECT_EQ(Names(list).front(), "/f11");
    list.SetMaxListedFiles(2);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/f11", "/f10"}));
    // A request above 10 is clamped to 10, and 0 lists nothing, even after a new AddFile.
    list.SetMaxListedFiles(99);
    EXPECT_EQ(list.MaxListedFiles(), 10);
    list.SetMaxListedFiles(0);
    list.AddFile("/g", 1);
    EXPECT_TRUE(Names(list).empty());

    // Slots as a settings file restores them: the ring starts at First.
    TFileList ring(3);
    ring.ChangeFile(0, "/old", 1);
    ring.ChangeFile(1, "", 0);
    ring.ChangeFile(2, "/new", 2);
    ring.SetFirst(2);
    // Reading starts at slot 2 and wraps round to slot 0; the empty slot 1 is skipped, so only two
    // names are listed.
    EXPECT_EQ(Names(ring), (std::vector<std::string>{"/new", "/old"}));
    EXPECT_EQ(ring.MenuItems("")[1].Caption, "&2 /old");
    // 3 is past the three slots and throws, whereas the out-of-range ChangeFile below is passed
    // over without an error.
    EXPECT_THROW(ring.SetFirst(3), EKernoError);
    ring.ChangeFile(42, "/ignored", 1);
}

TEST(FileList, ShortNames) {
    const std::string longFolder = "/home/someone/projects/ecotox/case-bases/2010/final";
    struct Case {
        std::string name, folder, shown;
    } cases[] = {
        {"/d/a.dat", "/d", "a.dat"},
        {"/d/a.dat", "/d/", "a.dat"},
        {"/d/sub/a.dat", "/d", "/d/sub/a.dat"},
        {"C:\\Data\\A.DAT", "c:\\data", "A.DAT"},
        {longFolder + "/Aquarix2010.dat", "/", "/.../Aquarix2010.dat"},
        {"C:\\" + std::string(60, 'x') + "\\a.dat", "", "C:\\...\\a.dat"},
        {std::string(60, 'n') + ".dat", "", std::string(50, 'n') + "..."},
    };
    // When the folder matches, only the file name is shown, and Windows paths match ignoring case.
    // Long paths keep the root and the last part around "...", and a bare name of 64 characters is
    // cut to 50 plus "...".
    for (const auto& c : cases) EXPECT_EQ(ShortFileName(c.name, c.folder), c.shown) << c.name;
}

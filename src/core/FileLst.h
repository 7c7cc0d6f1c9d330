// The list of recently used files: ten slots used as a ring from the most
// recent entry on. The main window shows it as menu items; this class keeps
// the entries and makes the item texts, and knows nothing of menus.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace kerno {

struct TFileEntry {
    std::string Name;  // empty for an empty slot
    int Type = 0;      // the file type the file was opened with
    bool Empty() const { return Name.empty(); }
};

// One menu item: "&N shortened name" and the entry it opens.
struct TFileMenuItem {
    std::string Caption;
    TFileEntry Entry;
};

class TFileList {
public:
    static constexpr int MaxFiles = 10;

    explicit TFileList(int aMaxListedFiles = MaxFiles);

    // Ignored for an empty name or a list of no entries. The file becomes the
    // most recent entry; the same name further down is taken out (names are
    // compared exactly, as file systems here tell case apart).
    void AddFile(const std::string& aFileName, int aFileType);
    // Sets one slot; an empty name empties it. Slots outside 0..9 are ignored.
    void ChangeFile(int slot, const std::string& aFileName, int aFileType);

    int MaxListedFiles() const { return FMaxListedFiles; }
    // Capped to 0..10; the entries are kept from the most recent on.
    void SetMaxListedFiles(int value);
    // Slot of the most recent entry.
    int First() const { return FFirst; }
    // Raises when the slot does not lie within the listed slots.
    void SetFirst(int slot);
    const TFileEntry& Files(int slot) const;

    // The non-empty entries from the most recent on, as menu items; the
    // number in a caption is the entry's place in the ring, from 1.
    std::vector<TFileMenuItem> MenuItems(const std::string& currentFolder) const;
    // The entry of the menu item with that number, or null.
    const TFileEntry* EntryOfItem(int number) const;

    // Called after every change (the main window rebuilds its menu).
    std::function<void()> OnChange;

private:
    std::vector<TFileEntry> InOrder() const;
    void Store(const std::vector<TFileEntry>& entries);
    void Changed();

    int FMaxListedFiles;
    int FFirst = 0;
    std::array<TFileEntry, MaxFiles> FFiles;
};

// The file name as a menu shows it: the bare name for a file directly in the
// current folder, else the whole name; beyond 50 characters the folders
// between the first and the last separator become "...", and a name still
// too long is cut at 50 characters with "..." appended.
std::string ShortFileName(const std::string& aFileName, const std::string& currentFolder);

}  // namespace kerno

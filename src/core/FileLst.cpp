/*
 * Keeps up to ten recent files in a fixed array read as a ring: the listed slots run from FFirst
 * on, wrapping modulo the listed count. Changes that reorder go through InOrder, which reads the
 * ring into a plain list, and Store, which writes that list back from slot 0, so after AddFile or
 * SetMaxListedFiles the most recent entry sits in slot 0. Each changing method ends by calling
 * OnChange.
 */
#include "core/FileLst.h"

#include <algorithm>

#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace kerno {

TFileList::TFileList(int aMaxListedFiles) : FMaxListedFiles(std::clamp(aMaxListedFiles, 0, MaxFiles)) {}

std::vector<TFileEntry> TFileList::InOrder() const {
    std::vector<TFileEntry> out;
    // With no listed slots the loop never runs, so the modulo never divides by zero.
    for (int i = 0; i < FMaxListedFiles; ++i) {
        const TFileEntry& e = FFiles[static_cast<size_t>((FFirst + i) % FMaxListedFiles)];
        if (!e.Empty()) out.push_back(e);
    }
    return out;
}

void TFileList::Store(const std::vector<TFileEntry>& entries) {
    FFiles.fill(TFileEntry{});
    FFirst = 0;
    // Entries past the listed count are dropped: with three slots and the list D, B, A, C, the
    // oldest entry C is lost.
    for (size_t i = 0; i < entries.size() && static_cast<int>(i) < FMaxListedFiles; ++i) FFiles[i] = entries[i];
}

void TFileList::Changed() {
    if (OnChange) OnChange();
}

void TFileList::AddFile(const std::string& aFileName, int aFileType) {
    if (aFileName.empty() || FMaxListedFiles == 0) return;
    // Example: a ring holding A, B, C to which B is added becomes B, A, C.
    std::vector<TFileEntry> entries = InOrder();
    std::erase_if(entries, [&](const TFileEntry& e) { return e.Name == aFileName; });
    entries.insert(entries.begin(), TFileEntry{aFileName, aFileType});
    Store(entries);
    Changed();
}

void TFileList::ChangeFile(int slot, const std::string& aFileName, int aFileType) {
    if (slot < 0 || slot >= MaxFiles) return;
    // Writes the slot as it stands, without reordering; a slot at or past the listed count is
    // kept, but InOrder and MenuItems never read it.
    FFiles[static_cast<size_t>(slot)] = aFileName.empty() ? TFileEntry{} : TFileEntry{aFileName, aFileType};
    Changed();
}

void TFileList::SetMaxListedFiles(int value) {
    // Read with the old count before the new one applies: shrinking a list of five entries to two
    // keeps the two most recent.
    const std::vector<TFileEntry> entries = InOrder();
    FMaxListedFiles = std::clamp(value, 0, MaxFiles);
    Store(entries);
    Changed();
}

void TFileList::SetFirst(int slot) {
    // With no listed slots, slot 0 is still accepted.
    const int limit = std::max(FMaxListedFiles, 1);
    if (slot < 0 || slot >= limit)
        throw EKernoError("The first recent file " + std::to_string(slot) + " lies outside 0.." +
                          std::to_string(limit - 1));
    FFirst = slot;
    Changed();
}

const TFileEntry& TFileList::Files(int slot) const { return FFiles.at(static_cast<size_t>(slot)); }

std::vector<TFileMenuItem> TFileList::MenuItems(const std::string& currentFolder) const {
    std::vector<TFileMenuItem> items;
    for (int i = 0; i < FMaxListedFiles; ++i) {
        const TFileEntry& e = FFiles[static_cast<size_t>((FFirst + i) % FMaxListedFiles)];
        if (e.Empty()) continue;
        // The number is the ring position, so an empty slot leaves a gap in the numbering;
        // EntryOfItem maps a number back with the same formula.
        items.push_back({"&" + std::to_string(i + 1) + " " + ShortFileName(e.Name, currentFolder), e});
    }
    return items;
}

const TFileEntry* TFileList::EntryOfItem(int number) const {
    if (number < 1 || number > FMaxListedFiles) return nullptr;
    const TFileEntry& e = FFiles[static_cast<size_t>((FFirst + number - 1) % FMaxListedFiles)];
    return e.Empty() ? nullptr : &e;
}

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string ShortFileName(const std::string& aFileName, const std::string& currentFolder) {
    constexpr size_t kMax = 50;
    std::string name = aFileName;
    const size_t last = name.find_last_of("/\\");
    if (last != std::string::npos && !currentFolder.empty()) {
        std::string folder = currentFolder;
        while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
        if (SameText(name.substr(0, last), folder)) name = name.substr(last + 1);
    }
    if (name.size() > kMax) {
        const size_t first = name.find_first_of("/\\");
        const size_t final = name.find_last_of("/\\");
        // A run of folders is only replaced when at least one character lies between the first and
        // the last separator.
        if (first != std::string::npos && final > first + 1)
            name = name.substr(0, first + 1) + "..." + name.substr(final);
    }
    // The cut name plus "..." can run to 53 characters.
    if (name.size() > kMax) name = name.substr(0, kMax) + "...";
    return name;
}

}  // namespace kerno

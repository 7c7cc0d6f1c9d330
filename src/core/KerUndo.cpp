/*
 * Keeps a bounded stack of data copies on disk for Undo. Push writes every case to a numbered file
 * in a private temporary folder and records the file name, file type and case selection beside it.
 * Undo first saves the present data to a side file, then reads the newest copy back and restores
 * those settings; if that read fails, it reads the side file back instead. The folder is made on
 * first need, and the destructor removes it with everything in it.
 */
#include "core/KerUndo.h"

#include <cstdlib>
#include <system_error>

#include "core/KerBase.h"
#include "core/KerTable.h"

namespace kerno {

namespace {

// Both kept steps and the side file of Undo are read back with this type.
constexpr int DataFileType = 1;  // the framework's own data file

// Puts back what reading a data file changes beside the data. The data are
// marked changed: they may differ from their file whatever they were before.
void Restore(TKerno& db, const std::string& fileName, int fileType, const std::string& filter, bool filtered,
             int seen) {
    db.SetStrucFileName(fileName);
    db.SetStrucFileType(fileType);
    if (!filter.empty()) db.Records()->SetFilter(filter);
    db.Records()->SetFiltered(filtered);
    db.SetDataChangedAfter(seen);
}

}  // namespace

// A depth of zero is raised to one, so Push keeps at least the copy it has just written.
TDataUndo::TDataUndo(std::size_t depth) : FDepth(depth == 0 ? 1 : depth) {}

TDataUndo::~TDataUndo() {
    std::error_code ec;
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ec);
}

std::filesystem::path TDataUndo::Folder() {
    if (!FFolder.empty()) return FFolder;
    std::string pattern = (std::filesystem::temp_directory_path() / "aquarix-undo-XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // folder it made.
    if (!::mkdtemp(pattern.data())) throw EKernoError("Cannot make a folder to keep the data for Undo");
    FFolder = pattern;
    return FFolder;
}

void TDataUndo::Push(TKerno& db, const std::string& what) {
    TStep step;
    step.What = what;
    // FNext only grows, so a file name is not reused after DropLast or Undo have freed earlier
    // ones.
    step.File = Folder() / ("step" + std::to_string(FNext++) + ".dat");
    step.FileName = db.StrucFileName();
    step.FileType = db.StrucFileType();
    step.Filter = db.Records()->Filter();
    step.Filtered = db.Records()->Filtered();
    {
        // Every case is kept, also those Select Cases hides.
        TFilterOff all(db.Records());
        db.WriteCopy(step.File.string());
    }
    FSteps.push_back(std::move(step));
    // With a depth of 10, the eleventh Push deletes the oldest step's file and drops that step
    // from the front.
    if (FSteps.size() > FDepth) {
        std::error_code ec;
        std::filesystem::remove(FSteps.front().File, ec);
        FSteps.erase(FSteps.begin());
    }
}

void TDataUndo::DropLast() {
    if (FSteps.empty()) return;
    std::error_code ec;
    std::filesystem::remove(FSteps.back().File, ec);
    FSteps.pop_back();
}

std::string TDataUndo::NextText() const { return FSteps.empty() ? "Undo" : "Undo " + FSteps.back().What; }

void TDataUndo::Undo(TKerno& db) {
    if (FSteps.empty()) return;
    const TStep& step = FSteps.back();
    // What is there now, in case the copy cannot be read.
    const std::filesystem::path now = Folder() / "now.dat";
    const std::string nowName = db.StrucFileName();
    const int nowType = db.StrucFileType();
    const int seen = db.DataChangeCount();
    const std::string nowFilter = db.Records()->Filter();
    const bool nowFiltered = db.Records()->Filtered();
    {
        TFilterOff all(db.Records());
        db.WriteCopy(now.string());
    }
    try {
        db.ClearAll();
        db.ReadData(step.File.string(), DataFileType);
    } catch (...) {
        db.ClearAll();
        db.ReadData(now.string(), DataFileType);
        Restore(db, nowName, nowType, nowFilter, nowFiltered, seen);
        throw;
    }
    // The step is dropped only after its copy has been read, so a failed read leaves it for
    // another try.
    Restore(db, step.FileName, step.FileType, step.Filter, step.Filtered, seen);
    std::error_code ec;
    std::filesystem::remove(now, ec);
    DropLast();
}

void TDataUndo::Clear() {
    while (!FSteps.empty()) DropLast();
}

}  // namespace kerno

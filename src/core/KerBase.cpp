/*
 * Holds the database made current on construction and its life cycle. Build runs once: it makes
 * the tables, appends the staged Records table and fills the variable lists. FillAllVariables
 * rebuilds the lists, rebinds filters and calculated fields and recomputes calculated records.
 * Reading, clearing and deleting go through CheckChangesAllowed and then SetDataChanged, which
 * counts changes and refills the lists. The rest covers the settings key naming a data file,
 * saving, debug output and manager login.
 */
#include "core/KerBase.h"
#include "core/KerCurrent.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/ScopeGuard.h"
#include "platform/Folders.h"
#include "platform/Platform.h"

namespace kerno {

namespace {
// Set by the constructor and MakeCurrentDatabase; the destructor clears it only while it still
// points at that database, so a newer current database stays current.
TKerno*& CurrentDatabase() {
    static TKerno* db = nullptr;
    return db;
}

// Gives an absolute, normalised path so two spellings compare equal, e.g. "a/../b.dat" becomes the
// working folder plus "b.dat"; on an error the name comes back unchanged, and empty stays empty.
std::string FullPath(const std::string& name) {
    if (name.empty()) return {};
    std::error_code ec;
    auto p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}
}  // namespace

TKerno* KernoDatabase() { return CurrentDatabase(); }

// Records waits in FRecordsPending until Build moves it into FTables; FRecords stays valid because
// moving the unique_ptr does not move the table.
TKerno::TKerno() {
    CurrentDatabase() = this;
    FRecordsPending = std::make_unique<TKernoTable>("Records");
    FRecords = FRecordsPending.get();
}

TKerno::~TKerno() {
    FOrderedVariables.Clear();
    FAllVariables.FreeAll();
    FTables.FreeAll();
    if (CurrentDatabase() == this) CurrentDatabase() = nullptr;
}

void MakeCurrentDatabase(TKerno& db) { CurrentDatabase() = &db; }

// CreateTables runs before Records is added, so Records is the last entry of FTables.
void TKerno::Build() {
    if (FBuilt) throw EKernoError("The database is already built");
    FBuilt = true;
    CreateTables();
    FTables.Add(std::move(FRecordsPending));
    for (auto* t : FTables) t->SetFullNIDs();
    FRecords->ID()->SetName("Case No.");
    FillAllVariables();
    SetDataChanged(false);
    SetModelChangedSelection(false);
}

void TKerno::SetModelDefaults(TKernoModel*) {}

void TKerno::WriteFileHeader(std::ostream&) {}

// ReadSettingsKey reads this line back: the key "file", then the type, a tab and the absolute
// path.
void TKerno::WriteDataFileRef(std::ostream& F) {
    F << "file," << FStrucFileType << '\t' << FullPath(FStrucFileName) << "\r\n";
}

void TKerno::ReadSettingsKey(const std::string& key, const std::string& value) {
    if (!SameText(key, "file")) return;
    // E.g. "2\tdata.csv" gives type 2 and path "data.csv"; without a tab the whole value is the
    // path with type 1, and a type that does not parse also gives 1.
    int type = 1;
    std::string path = value;
    auto tab = value.find('\t');
    if (tab != std::string::npos) {
        auto t = ParseNumber(value.substr(0, tab));
        type = t ? static_cast<int>(*t) : 1;
        path = value.substr(tab + 1);
    }
    path = TrimText(path);
    // A settings file named as the data file would read itself again and again.
    if (type == 5) return;
    if (FullPath(path) == FullPath(FStrucFileName) || !FileExists(path)) return;
    // ClearAll empties the file name, so it is set only after ReadData has read the new file.
    ClearAll();
    ReadData(path, type);
    FStrucFileName = path;
    FillAllVariables();
    SetDataChanged(false);
}

std::unique_ptr<TKernoParser> TKerno::CreateParser() {
    if (!FParserFactory) throw EKernoError("Expressions are not available");
    return FParserFactory();
}

void TKerno::ReadModelFile(const std::string&, bool) { throw EKernoError("Model settings are not available"); }

void TKerno::SaveOptimized() { throw EKernoError("Optimisation is not available"); }

TKernoTable* TKerno::AddTable(std::unique_ptr<TKernoTable> table) { return FTables.Add(std::move(table)); }

// "record" or "records" in any case names Records; otherwise the first table, in FTables order,
// with a unique field of that name.
TKernoTable* TKerno::FindSectionTable(std::string_view name) const {
    if (SameText(name, "record") || SameText(name, "records")) return FRecords;
    for (auto* t : FTables)
        if (t->FindUniqueField(name) >= 0) return t;
    return nullptr;
}

void TKerno::FillAllVariables() {
    FAllVariables.FreeAll();
    for (auto* t : FTables) {
        for (auto* v : t->AdditionalFields())
            if (!v->IDTable()) FAllVariables.Add(v);
        for (auto* v : t->UniqueFields())
            if (!v->IDTable()) FAllVariables.Add(v);
    }
    ResetModel();
    FOrderedVariables.Clear();
    // Records' full ID fields come first, in ID order; the rest follow grouped by table in FTables
    // order, each group in FAllVariables order. Fields with an ID table are never listed.
    std::vector<TVariable*> fullIDs;
    for (int i = 0; i < FRecords->NFullIDs(); ++i)
        if (TVariable* v = FRecords->GetFullIDField(i)) {
            fullIDs.push_back(v);
            FOrderedVariables.Add(v);
        }
    auto isFullID = [&](TVariable* v) { return std::find(fullIDs.begin(), fullIDs.end(), v) != fullIDs.end(); };
    for (auto* t : FTables)
        for (auto* v : FAllVariables)
            if (v->Table() == t && !isFullID(v)) FOrderedVariables.Add(v);
    // Filters and calculated fields may hold variables that are gone.
    for (auto* t : FTables) {
        if (t->TableFilter()) t->TableFilter()->Rebind();
        for (auto* v : t->AdditionalFields())
            if (v->CalculatedField()) v->CalculatedField()->Rebind();
    }
    OnDataChanged();
}

void TKerno::OnDataChanged() {
    // Each table's new calculated records join its record list in one merge
    // after all variables, instead of one merge over all records per variable.
    std::vector<std::pair<TKernoTable*, std::vector<std::unique_ptr<TTableRecord>>>> pending;
    // The guard merges the records already made even when UpdateCalculatedField throws.
    ScopeGuard merge([&] {
        for (auto& [table, records] : pending) table->AddRecords(std::move(records));
    });
    for (auto* v : FAllVariables) {
        if (!v->CalculatedField() || !v->Table()) continue;
        auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.first == v->Table(); });
        if (it == pending.end()) it = pending.emplace(pending.end(), v->Table(), std::vector<std::unique_ptr<TTableRecord>>());
        v->UpdateCalculatedField(it->second);
    }
}

void TKerno::SetDataChanged(bool changed) {
    if (changed) CheckChangesAllowed();
    // Clearing only resets the count; the lists are not refilled. Setting checks permission first,
    // so a refusal throws before anything changes.
    if (!changed) {
        FDataChangeCount = 0;
        return;
    }
    ++FDataChangeCount;
    SetModelChangedSelection(true);
    FillAllVariables();
}

void TKerno::SetDataChangedAfter(int seen) {
    // Raises the count to at least `seen` before adding one, e.g. count 3 and seen 7 give 8.
    FDataChangeCount = std::max(FDataChangeCount, seen);
    SetDataChanged(true);
}

TVariable* TKerno::GetVariable(std::string_view aName) const {
    int i = 0;
    return FAllVariables.Search(aName, i) ? FAllVariables.At(i) : nullptr;
}

void TKerno::GetMinMax(TVariable* aVariable, double& Min, double& Max) {
    // When no case has a non-missing value, Min stays 1e300 and Max -1e300, so Min > Max marks an
    // empty range.
    Min = 1e300;
    Max = -1e300;
    std::vector<std::int32_t> ids;
    for (auto* ur : FRecords->UniqueRecIDs()) ids.push_back(ur->ID());
    for (auto id : ids) {
        double v = 0;
        if (!FRecords->GetAsDouble(id, aVariable, v) || IsMissingFloat(v)) continue;
        if (v < Min) Min = v;
        if (v > Max) Max = v;
    }
}

void TKerno::DeleteVariable(TVariable* aVariable) {
    // Nothing happens for a null or tableless variable, or when the table removes nothing.
    if (!aVariable || !aVariable->Table()) return;
    CheckChangesAllowed();
    auto removed = aVariable->Table()->RemoveVariable(aVariable);
    if (!removed) return;
    VariableRemoved(*removed);
    SetDataChanged(true);
}

void TKerno::ClearAll() {
    CheckChangesAllowed();
    for (auto* t : FTables) t->ClearAll();
    ResetModel();
    FStrucFileName.clear();
    FFileComments.clear();
    FillAllVariables();
    SetDataChanged(false);
    SetModelChangedSelection(false);
}

void TKerno::ClearTables() {
    CheckChangesAllowed();
    for (auto* t : FTables) t->Clear();
    SetDataChanged(true);
}

TImportResult TKerno::ReadData(const std::string& aFileName, int FileType, const TImportOptions& options) {
    CheckChangesAllowed();
    switch (FileType) {
        // Types 2 and 3 read delimited text, with a tab or a comma unless the options give a
        // separator; other unlisted types read the data file.
        case 2:
            return ReadDelimData(aFileName, options.Separator ? options.Separator : '\t', options);
        case 3:
            return ReadDelimData(aFileName, options.Separator ? options.Separator : ',', options);
        case 4:
            ReadBin(aFileName);
            return {};
        case 5:
            ReadModelFile(aFileName, false);
            return {};
        default:
            break;
    }
    std::string path = aFileName;
    // Falls back to the same file name in the data folder; when neither exists the result is empty
    // and nothing is marked changed.
    if (!FileExists(path)) {
        path = DataFolder() + std::filesystem::path(aFileName).filename().string();
        if (!FileExists(path)) return {};
    }
    TImportResult result;
    try {
        result = ReadDataFile(path, options.EmptyKeeps);
    } catch (...) {
        // What was read stays, so the lists must reflect it.
        SetDataChanged(true);
        throw;
    }
    SetDataChanged(true);
    return result;
}

bool MayOverwrite(const std::string& fileName) {
    // Asks only when the file already exists.
    return !FileExists(fileName) ||
           Platform().AskYesNo("Confirm", "OK to overwrite \"" + fileName + "\"?") == TDialogAnswer::Yes;
}

bool TKerno::SaveData(const std::string& aFileName, bool Overwrite) {
    if (!Overwrite && !MayOverwrite(aFileName)) return false;
    // Marked saved only once the file is written, so a failed save still
    // leaves the data changed.
    WriteDataFile(aFileName);
    SetDataChanged(false);
    FStrucFileName = aFileName;
    FStrucFileType = 1;
    return true;
}

void TKerno::FillTransform(std::vector<std::string>& aList) const {
    aList.clear();
    // One name per transformation, from TrNone up to but not including trLast.
    for (int t = TrNone; t < trLast; ++t) aList.push_back(TransformName(static_cast<TKerTransform>(t)));
}

void TKerno::WriteDebug(const std::string& S) {
    if (FDebugMemo) FDebugMemo->AppendLine(S);
}

void TKerno::ClearDebug() {
    if (FDebugMemo) FDebugMemo->Clear();
}

bool TKerno::ManagerLogin(const std::optional<std::string>& input) {
    // Compares case-insensitively by upper-casing both texts; a refused attempt or absent input
    // also counts as a failure, and after more than two failures the message changes.
    if (CanTryManagerLogin() && input && UpperCase(*input) == UpperCase(FManagerPassword)) {
        FIsManager = true;
        Platform().ShowMessage("Ok, you are the manager");
        return true;
    }
    ++FFailedLogins;
    Platform().ShowMessage(FFailedLogins > 2 ? "wrong password, restart to try again" : "wrong password");
    return false;
}

}  // namespace kerno

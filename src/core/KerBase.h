// The database object, data side: its tables with "Records" last, the lists
// of all variables, the data-changed flow, and manager mode. The model layer
// derives from it and overrides the model hooks.
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KerParser.h"
#include "core/KerTable.h"
#include "core/OObjects.h"

namespace kerno {

class TKernoModel;

// Where WriteDebug lines go (the log window); set by that window.
class TDebugMemo {
public:
    virtual ~TDebugMemo() = default;
    virtual void AppendLine(const std::string& line) = 0;
    virtual void Clear() = 0;
};

using TParserFactory = std::function<std::unique_ptr<TKernoParser>()>;

// What an import tells besides the data it took (rows it had to leave out,
// and the like), one text each, for the window or the command line to show.
struct TImportResult {
    std::vector<std::string> Warnings;
    // Those of Warnings that say data did not arrive: values their variable
    // cannot hold, rows and data lines left out. A caller that must not
    // write half an import refuses when there are any.
    std::vector<std::string> Lost;
    // How a delimited file was read (encoding, separator, decimal mark,
    // header, missing-value texts), for the user to check; empty otherwise.
    std::string Found;
};
// How an import reads its file. Without MissingValues the delimited import
// asks for the one text that marks a missing value; with them it asks
// nothing and every cell equal to one of them (case included) is empty.
struct TImportOptions {
    std::optional<std::vector<std::string>> MissingValues;
    // An empty or missing cell leaves a stored value as it is, so that new
    // data merge into old; false lets it delete the stored value.
    bool EmptyKeeps = false;
    // Cell separator of delimited text: 0 finds it from the file's first
    // lines; else ',', ';', '\t' or ' ' (runs of blanks).
    char Separator = 0;
    // Whether numbers are written with a decimal comma ("1,5"); nullopt finds
    // it from the file.
    std::optional<bool> DecimalComma;
    // Empty finds the encoding from the bytes; else "utf-8", "utf-16",
    // "utf-16le", "utf-16be" or "latin-1".
    std::string Encoding;
};
// True when fileName does not exist or the user agrees to replace it; every
// save that may replace a file asks this one question.
bool MayOverwrite(const std::string& fileName);

using TVariableIndex = TSortedStringKeys<TVariable, false>;

class TKerno : public TKernoObject {
public:
    // Makes this the process-wide database. Call Build once afterwards (the
    // virtual CreateTables cannot run from a constructor); MakeDatabase does both.
    TKerno();
    ~TKerno() override;

    // Creates the subclass's tables, appends "Records", sets the full-ID counts
    // and starts with unchanged data.
    void Build();

    virtual void SetModelDefaults(TKernoModel* aModel);
    virtual void CreateTables() = 0;
    virtual void WriteFileHeader(std::ostream& F);
    // The "file" line of a model settings file.
    virtual void WriteDataFileRef(std::ostream& F);
    // Acts on the settings key "file": reloads the named data file unless it
    // is the one loaded.
    virtual void ReadSettingsKey(const std::string& key, const std::string& value);
    // A new parser from the factory; raises "Expressions are not available"
    // when none is set.
    virtual std::unique_ptr<TKernoParser> CreateParser();
    virtual void ReadModelFile(const std::string& aFileName, bool ReadFileList);
    virtual void SaveOptimized();
    // Model hooks: the model layer resets its current model and marks its
    // selection as changed; nothing to do without one.
    virtual void ResetModel() {}
    // A variable leaves the data; whatever still refers to it lets go
    // before it is freed.
    virtual void VariableRemoved(const TVariable&) {}
    virtual void SetModelChangedSelection(bool) {}
    // Raises EKernoError when the data may not change now (a background run
    // works on them); the data-changing operations call it before they act.
    virtual void CheckChangesAllowed() const {}

    void SetParserFactory(TParserFactory factory) { FParserFactory = std::move(factory); }

    // Appends a table (CreateTables does this for each case table).
    TKernoTable* AddTable(std::unique_ptr<TKernoTable> table);
    // The table a data-file section names: "record(s)" is "Records", any other
    // name the first table with a key field of that name (any case); or null.
    TKernoTable* FindSectionTable(std::string_view name) const;

    void FillAllVariables();
    void OnDataChanged();
    bool DataChanged() const { return FDataChangeCount > 0; }
    // true: counts a change, marks the model's selection changed and rebuilds
    // the variable lists (recomputing calculated variables); false: unchanged.
    void SetDataChanged(bool changed);
    int DataChangeCount() const { return FDataChangeCount; }
    // Marks the data changed with a change count above `seen`, so that every
    // window that last saw `seen` fills itself again (the data were replaced).
    void SetDataChangedAfter(int seen);
    // Writes the data to a file without making it the data's file or marking
    // them saved: a copy kept aside (for Undo).
    void WriteCopy(const std::string& aFileName) { WriteDataFile(aFileName); }
    TVariable* GetVariable(std::string_view aName) const;
    // Smallest and largest number of a variable over all cases; 1e300 and
    // -1e300 when it has no value.
    void GetMinMax(TVariable* aVariable, double& Min, double& Max);
    // Removes a data field with its data and rebuilds the variable lists.
    void DeleteVariable(TVariable* aVariable);
    void ClearAll();
    void ClearTables();

    // By file type: 2 tab, 3 comma delimited, 4 FOLIO, 5 model settings, else
    // the data file (tried in the program's folder too; absent: nothing).
    TImportResult ReadData(const std::string& aFileName, int FileType, const TImportOptions& options = {});
    // Asks before overwriting unless Overwrite; false when the user declined.
    bool SaveData(const std::string& aFileName, bool Overwrite);
    TImportResult ReadDelimData(const std::string& aFileName, char Delimiter, const TImportOptions& options = {});
    // Delimited import of lines (the first non-empty one the header); the
    // header cells may be renamed in the list's rows by the user.
    TImportResult ReadDelimList(std::vector<std::string>& TheList, char Delimiter,
                                const TImportOptions& options = {});
    // True for a plain data set keyed by one text: a delimited file without a
    // column for that key gives one case per row, numbered in file order,
    // and its first column stays an ordinary variable. False keeps the rule
    // of the case base, whose key without a column takes the first column.
    virtual bool NumbersImportRows() const { return false; }
    // Imports the clipboard's text, tab-delimited.
    TImportResult Paste();
    // Every case of "Records" with every variable, as delimited text.
    void SaveDelimited(const std::string& aFileName, char Delimiter, bool shortNames);
    void ReadBin(const std::string& aFileName);

    void FillTransform(std::vector<std::string>& aList) const;
    void WriteDebug(const std::string& S);
    void ClearDebug();

    // Manager mode. The password is a setting; input is compared upper-cased.
    const std::string& ManagerPassword() const { return FManagerPassword; }
    void SetManagerPassword(std::string p) { FManagerPassword = std::move(p); }
    // Whether the login dialog may still be shown (fewer than 3 failures).
    bool CanTryManagerLogin() const { return FFailedLogins < 3; }
    // The login dialog's answer (nullopt: cancelled). Tells the user the
    // outcome; every failure counts, and after three no password is accepted.
    bool ManagerLogin(const std::optional<std::string>& input);
    int FailedLogins() const { return FFailedLogins; }

    TKernoTable* Records() const { return FRecords; }
    const TOCollection<TKernoTable>& Tables() const { return FTables; }
    const TVariableIndex& AllVariables() const { return FAllVariables; }
    const TNoOwnerCollection<TVariable>& OrderedVariables() const { return FOrderedVariables; }
    const std::string& StrucFileName() const { return FStrucFileName; }
    void SetStrucFileName(std::string s) { FStrucFileName = std::move(s); }
    int StrucFileType() const { return FStrucFileType; }
    void SetStrucFileType(int t) { FStrucFileType = t; }
    // The comments ("{...}") of the data files read, written back after the
    // header of a saved data file unless the header already holds them.
    const std::vector<std::string>& FileComments() const { return FFileComments; }
    void SetFileComments(std::vector<std::string> c) { FFileComments = std::move(c); }
    const std::string& SaveFileName() const { return FSaveFileName; }
    void SetSaveFileName(std::string s) { FSaveFileName = std::move(s); }
    bool IsManager() const { return FIsManager; }
    bool HasProtected() const { return FHasProtected; }
    void SetHasProtected(bool p) { FHasProtected = p; }
    TDebugMemo* DebugMemo() const { return FDebugMemo; }
    void SetDebugMemo(TDebugMemo* m) { FDebugMemo = m; }

protected:
    // The data file itself, read and written by the data-file code; the
    // warnings count the data lines left out for an unknown variable.
    TImportResult ReadDataFile(const std::string& aFileName, bool emptyKeeps = false);
    void WriteDataFile(const std::string& aFileName);

private:
    int FDataChangeCount = 0;
    bool FIsManager = false;
    bool FHasProtected = false;
    TDebugMemo* FDebugMemo = nullptr;
    std::string FStrucFileName;
    int FStrucFileType = 1;
    std::string FSaveFileName;
    std::vector<std::string> FFileComments;
    TKernoTable* FRecords = nullptr;
    std::unique_ptr<TKernoTable> FRecordsPending;
    TOCollection<TKernoTable> FTables;
    TVariableIndex FAllVariables;
    TNoOwnerCollection<TVariable> FOrderedVariables;
    TParserFactory FParserFactory;
    std::string FManagerPassword = "MORVE4";
    int FFailedLogins = 0;
    bool FBuilt = false;
};

// The process-wide database, or null.
TKerno* KernoDatabase();

template <class T, class... Args>
std::unique_ptr<T> MakeDatabase(Args&&... args) {
    auto db = std::make_unique<T>(std::forward<Args>(args)...);
    db->Build();
    return db;
}

}  // namespace kerno

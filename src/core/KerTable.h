// Linked tables of records: key fields identify a record, data fields hold
// its values as (record ID, variable, value) triples; linking key fields hold
// the IDs of other tables' records. Also case filters and calculated fields.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/KerAbstr.h"
#include "core/KerParser.h"
#include "core/OObjects.h"
#include "core/TextIndex.h"

namespace kerno {

class TKernoTable;
class TCalculatedField;
class TTableRecord;
class TFileContent;
struct TDelimRow;
struct TDelimTableResult;
struct TDataLinesResult;

// A variable that belongs to a table.
class TVariable : public TAbstrVariable {
public:
    TVariable(TKernoTable* aTable, std::string aName, std::string aFullName, std::string_view aValueType,
              TKernoTable* AIDTable = nullptr);
    ~TVariable() override;

    // Also copies the table and the linked table of another TVariable.
    void Assign(const TAbstrVariable& AVariable) override;

    // Text of the calculated field's expression; empty when not calculated.
    std::string Expression() const;
    // Replaces the calculated field; an empty text leaves none.
    void SetExpression(const std::string& text);
    TCalculatedField* CalculatedField() const { return FCalculatedField.get(); }
    TKernoTable* Table() const { return FTable; }
    // For a key field, the table whose IDs it holds; for a data field, a mark
    // that it is a reference (kept out of the database's variable list).
    TKernoTable* IDTable() const { return FIDTable; }
    void SetIDTable(TKernoTable* t) { FIDTable = t; }
    // Recomputes the variable for every key of its table.
    void UpdateCalculatedField();
    // The same, with the new records left in `pending` for the table's
    // AddRecords: they are readable at once, and the variables of one fill
    // join the table's record list in one pass.
    void UpdateCalculatedField(std::vector<std::unique_ptr<TTableRecord>>& pending);

protected:
    TVariable(const TVariable& parent, std::string category);
    std::unique_ptr<TAbstrVariable> NewCategoryView(std::string category) const override;

private:
    friend class TKernoTable;
    TKernoTable* FIDTable;
    TKernoTable* FTable;
    std::unique_ptr<TCalculatedField> FCalculatedField;
    // Where the table keeps this data field's values; -1 for a key field, a
    // category view or a variable taken out of its table.
    int FColumn = -1;
};

class TRecord : public TKernoObject {
public:
    TKernoID GetID() const override { return TKernoID::OfInt(FID); }
    // The ID as text.
    virtual std::string ValueString() const;
    virtual TValue* Value() const = 0;
    std::int32_t ID() const { return FID; }
    void SetID(std::int32_t id) { FID = id; }

protected:
    std::int32_t FID = MissingInteger;
};

// One datum: a value of one variable for one record ID.
class TTableRecord : public TRecord {
public:
    TTableRecord(TKernoTable* AParent, std::unique_ptr<TValue> AValue);
    ~TTableRecord() override;
    TValue* Value() const override { return FValue; }
    // A record of the variable with a fresh value of its type in the same
    // block (one allocation per datum); null for a variable without values.
    static std::unique_ptr<TTableRecord> New(TKernoTable* AParent, TAbstrVariable* aVariable);
    // The same holding a copy of a value of that class; null for a value of
    // another class than its variable's.
    static std::unique_ptr<TTableRecord> New(TKernoTable* AParent, const TValue& AValue);

protected:
    // For a record that holds the value itself.
    TTableRecord(TKernoTable* AParent, TValue* AHeld) : FTable(AParent), FValue(AHeld) {}

private:
    friend class TKernoTable;
    TKernoTable* FTable;
    TValue* FValue;
    std::unique_ptr<TValue> FOwned;
    int FColumn = -1;
};

// A result of a calculated field as its table stores it: the text, and a
// record (never in a table) holding what a new datum of the field becomes
// when the text is written to it, for new data to copy.
struct TCalculatedDatum {
    std::string Text;
    std::unique_ptr<TTableRecord> Written;
};

// One key combination of a table, with its ID.
class TUniqueTableRecord : public TRecord {
public:
    static constexpr int MaxKeys = 4;

    // The key text: "|" and the trimmed value for each key field.
    TKernoID GetID() const override { return TKernoID::OfText(FValueString); }
    std::string ValueString() const override { return FValueString; }
    TValue* Value() const override { return nullptr; }
    // The key value of key field i, null when the field has no value type or
    // the key text did not pass the field's check.
    TValue* Values(int i) const { return FValues.at(static_cast<size_t>(i)).get(); }
    // The trimmed key text of key field i as it was given.
    const std::string& KeyText(int i) const { return FKeys.at(static_cast<size_t>(i)); }

private:
    friend class TKernoTable;
    friend class TValuePath;
    std::array<std::unique_ptr<TValue>, MaxKeys> FValues;
    std::array<std::string, MaxKeys> FKeys;
    // For a linking key field, the linked record's ID as a number (0: none).
    std::array<std::int32_t, MaxKeys> FLinked{};
    std::string FValueString;
};

class TTableRecordList : public TSortedIntegerKeys<TTableRecord> {
public:
    TTableRecordList() { Duplicates = true; }
    std::int64_t KeyOf(const TTableRecord& item) const override { return item.ID(); }
};
using TUniqueRecordIndex = TSortedStringKeys<TUniqueTableRecord>;
using TUniqueRecIDIndex = TSortedIntegerRecs<TUniqueTableRecord>;
using TVariableList = TSortedStringKeys<TVariable>;

// Where a table's GetValue finds one variable's values (the table's column,
// a key field, links and references to other tables), worked out once: reads
// of many records go there without looking up columns and fields by name
// each time, and find what GetValue finds. It holds while no field, key field
// or link of any table changes.
class TValuePath {
public:
    TValuePath(const TKernoTable& table, const TVariable& variable);
    bool Get(std::int32_t AID, TValue*& Val) const { return GetAt(0, AID, Val, 0); }
    // As the table's GetAsDouble.
    bool GetAsDouble(std::int32_t AID, double& Val) const;
    // Whether a read may meet a table's filter in force, which tests records
    // through its parser.
    bool MeetsFilter() const;
    // Whether a read may find a datum of `field`, a data field of its table,
    // itself or as the reference that leads to another table.
    bool Reads(const TVariable& field) const;

private:
    // GetValueAt's search in one table.
    struct TStep {
        const TKernoTable* Table = nullptr;
        int Column = -1;
        bool Owner = false;
        int Key = -1;
        // Linking key fields, each with the step of its linked table.
        std::vector<std::pair<int, int>> Links;
        // A reference by value: the column holding the owner's key, and
        // the owner's step.
        int RefColumn = -1;
        int RefStep = -1;
    };
    int StepOf(const TKernoTable& table);
    bool GetAt(int step, std::int32_t AID, TValue*& Val, int depth) const;

    const TVariable* FVariable;
    std::vector<TStep> FSteps;
};

// A case filter: an expression over database variables that a record of the
// table must satisfy. Its identifiers are bound to the database's variables by
// their identifier form.
class TTableFilter : public TKernoObject {
public:
    // Makes its parser through the database (CreateParser).
    TTableFilter(const std::string& AnExpression, TKernoTable* aTable);
    ~TTableFilter() override;

    const std::string& Expression() const { return FExpression; }
    // Compiles and binds the new text. A text the parser refuses is kept (so
    // it is not lost) but matches nothing; ParseError tells why.
    void SetExpression(const std::string& text);
    // Binds again, after the database's variables changed.
    void Rebind() { SetExpression(FExpression); }
    bool HasID(std::int32_t AID);
    // Raises the parser's error when the compiled text gives no truth value:
    // HasID would fail every record without a word.
    void CheckCondition();
    // Defines a named number in the parser: kept by the filter, or at a
    // location the caller keeps alive as long as the filter.
    void DefineVariable(const std::string& AVarName, double AValue);
    void DefineVariable(const std::string& AVarName, double* AValue);

    bool Compiled() const { return FCompiled; }
    bool Bound() const { return FBound; }
    const std::string& ParseError() const { return FParseError; }
    // Where in Expression() the parser found the fault (see EExpressionError).
    std::size_t ParseErrorPosition() const { return FParseErrorPosition; }
    TKernoTable* Table() const { return FTable; }
    TKernoParser* Parser() const { return FParser.get(); }
    const std::vector<TVariable*>& Vars() const { return FVars; }

    // While one lives, each record's values are read from the table once and
    // kept: a cross-validation tests the same records again and again with
    // other defined numbers only. The records must not change meanwhile.
    class TValueCache {
    public:
        explicit TValueCache(TTableFilter* filter);
        ~TValueCache();
        TValueCache(const TValueCache&) = delete;
        TValueCache& operator=(const TValueCache&) = delete;

    private:
        TTableFilter* FFilter;
    };

    // While one lives, the bound variables' places in the tables are worked
    // out once (TValuePath), for a run over many records in which no field
    // or link changes.
    class TPathScope {
    public:
        explicit TPathScope(TTableFilter* filter);
        ~TPathScope();
        TPathScope(const TPathScope&) = delete;
        TPathScope& operator=(const TPathScope&) = delete;

    private:
        TTableFilter* FFilter;
    };

protected:
    bool Bind();
    // Gives the parser the bound variables' values for the ID; false when a
    // value is absent and `absentFails`. With `anyProtected`, also tells
    // whether a value read is protected.
    bool LoadValues(std::int32_t AID, bool absentFails, bool* anyProtected = nullptr);
    // FVars' paths while a TPathScope lives (made at the first call), else none.
    const std::vector<TValuePath>& Paths();
    bool Caching() const { return FCaching > 0; }
    // Input i's value for the ID as LoadValues reads it: null when absent or
    // missing. Sets *anyProtected when the value found is protected.
    const TValue* InputValue(size_t i, std::int32_t AID, bool* anyProtected) const;
    // The number LoadValues gives a number word for input i's value.
    double NumberOf(size_t i, const TValue* value) const;
    // Another parser with the expression compiled and bound as in this one,
    // and its words in FVarList's order; null where that does not come out
    // the same (defined numbers, other words).
    std::unique_ptr<TKernoParser> NewBoundParser(std::vector<TParserVariable*>& words) const;

    std::vector<TVariable*> FVars;
    std::unique_ptr<TKernoParser> FParser;
    std::vector<TParserVariable*> FVarList;
    int FCurrentID = -1;
    TKernoTable* FTable;
    std::string FExpression;
    std::string FParseError;
    std::size_t FParseErrorPosition = EExpressionError::NoPosition;
    int FExprIndex = -1;
    bool FCompiled = false;
    bool FBound = false;
    std::deque<double> FDefined;
    bool FAnyDefined = false;

private:
    struct TLoaded {
        bool ok = false;
        double number = 0;
        std::string text;
    };
    bool LoadCachedValues(std::int32_t AID, bool absentFails);
    int FCaching = 0;
    std::unordered_map<std::int32_t, std::vector<TLoaded>> FCache;
    // FVars' paths while a TPathScope lives (made at the first read).
    int FPathScopes = 0;
    std::vector<TValuePath> FPaths;
};

// A calculated variable's expression: computes a number per record.
class TCalculatedField : public TTableFilter {
public:
    using TTableFilter::TTableFilter;
    // False when an input cannot be bound or the result is missing.
    bool GetAsDouble(std::int32_t AID, double& Val);
    // The same, reading each input once to tell also what IsProtected tells.
    bool GetAsDouble(std::int32_t AID, double& Val, bool& Protected);
    // True when any bound input has a protected value for the ID.
    bool IsProtected(std::int32_t AID);

    // What the three-argument GetAsDouble tells for one ID.
    struct TResult {
        double Value = 0;
        bool Ok = false;
        bool Protected = false;
    };
    // GetAsDouble for each of the IDs in turn, while a TPathScope lives, for
    // a run that stores each result in `written` before the next: the inputs
    // of all IDs are read first, spread over the engine's threads, and the
    // expression runs there too unless it draws random numbers (then record
    // by record in their order). False, with nothing done, where reading
    // first could read otherwise: the inputs reach `written` or a filter in
    // force, or include texts.
    bool GetAllAsDouble(std::span<const std::int32_t> ids, const TVariable& written, std::vector<TResult>& results);

private:
    // Runs the expression on the values given to the parser for the ID.
    bool Evaluate(std::int32_t AID, double& Val);
    static bool Evaluate(TKernoParser& parser, double& Val);
};

class TKernoTable : public TKernoObject {
public:
    explicit TKernoTable(std::string aName);
    ~TKernoTable() override;

    TKernoID GetID() const override { return TKernoID::OfText(FTableName); }

    // Appends a key field (at most four); a linked table's ID variable takes
    // the field's name and full name.
    TVariable* AddUniqueField(const std::string& aName, const std::string& aFullName, std::string_view AType,
                              TKernoTable* AIDTable = nullptr);
    // Finds a data field, else a key field, of that name (any case) and updates
    // the properties given (non-empty); else creates a data field.
    TVariable* AddAdditionalField(const std::string& aName, const std::string& aFullName = {},
                                  std::string_view AType = {}, TKernoTable* AIDTable = nullptr,
                                  const std::string& AExpr = {});
    int FindUniqueField(std::string_view aField) const;
    TVariable* FindAdditionalField(std::string_view aName) const;
    // Renames a data field, keeping the field list sorted; raises when the
    // name is taken.
    void RenameVariable(TVariable* aVariable, const std::string& aNewName);
    TVariable* GetFullIDField(int Index) const;
    void SetFullNIDs();

    // One datum given as full-ID values, variable name and value text: adds,
    // changes or (empty text) deletes it. Unknown variables and refused texts
    // are ignored (false); the full ID is registered in any case. Raises "Not
    // enough fields" when fewer than NFullIDs + 2 values are given.
    bool AddFullRecord(std::span<const std::string> values);
    std::int32_t AddFullID(std::span<const std::string> values);
    bool FindFullID(std::span<const std::string> values, std::int32_t& ID);
    std::int32_t AddID(std::span<const std::string> keys);
    // Position in the key index, or -1.
    int GetIndex(std::span<const std::string> keys) const;
    // The full-ID values of a record; false for an unknown ID.
    bool GetFullID(std::int32_t AID, std::vector<std::string>& values) const;
    std::string GetFullIDName(std::int32_t AID, std::string_view Delimiter) const;
    TUniqueTableRecord* UniqueRecordOf(std::int32_t AID) const {
        return AID > 0 && static_cast<size_t>(AID) < FKeyByID.size() ? FKeyByID[static_cast<size_t>(AID)] : nullptr;
    }

    // Reading a datum changes nothing: several threads may read one table at
    // once while nothing writes to it, with the table's filter off (a filter
    // in force tests records through its parser, which is not shared safely).
    bool GetValue(std::int32_t AID, const TVariable* AVariable, TValue*& Val) const;
    bool GetAsDouble(std::int32_t AID, const TVariable* AVariable, double& Val) const;
    bool GetAsString(std::int32_t AID, const TVariable* AVariable, std::string& Val, bool prot) const;
    // GetAsString (protected values in their protected form) as files hold
    // it: a number with every digit it needs to read back the same.
    bool GetAsExactString(std::int32_t AID, const TVariable* AVariable, std::string& Val) const;
    // A value found for the variable as a number (a category view's reads 0 or 1).
    static double NumberOf(const TValue& value, const TVariable& AVariable);

    bool Find(std::int32_t AID);
    bool FindRecord(std::int32_t AID, std::string_view aField);
    void First();
    void Next();
    void Prior();
    bool Eof() const { return FCurRecIndex >= FRecords.Count(); }
    bool Bof() const { return FCurRecIndex < 0; }
    TRecord* CurRec() const { return FCurRec; }
    int CurRecIndex() const { return FCurRecIndex; }
    void Delete();
    void DeleteID(std::int32_t AID);
    // Takes the data field out and deletes its records; the caller gets the
    // variable and frees it after rebuilding the database's variable lists.
    std::unique_ptr<TVariable> RemoveVariable(const TVariable* aVariab);
    void ProtectRecords(bool prot);
    void Clear();
    void ClearAll();
    bool IsFiltered(std::int32_t AID) const;

    // The section name of the table in data files.
    std::string OutFileCategory() const;
    void ReadAdditionalFields(TFileContent& FileContent);
    // Reads a data section. Returns the lines it left out because they name
    // no variable of the table (the name and the file's line, in file order)
    // and the values their variable cannot hold. With emptyKeeps an empty
    // value leaves a stored one as it is.
    TDataLinesResult ReadFields(TFileContent& FileContent, bool emptyKeeps = false);
    void WriteVariables(std::ostream& F);
    void WriteRecords(std::ostream& F);
    // This table's share of a delimited import (header row first); the rows
    // come from KerDelim's SplitDelimited. Returns the rows it left out for
    // want of a key, grouped by the key fields that were empty, and the rows
    // whose key an earlier row had given.
    // Cells their variable cannot hold are left out and listed; with
    // emptyKeeps an empty cell leaves a stored value as it is.
    TDelimTableResult ReadDelimList(const std::vector<TDelimRow>& rows, const std::string& MissingValue,
                                    bool emptyKeeps = false);

    // The datum StoreCalculated stores for a result's text.
    TCalculatedDatum CalculatedDatum(TVariable* aVariable, std::string text);
    // Stores a calculated value by ID (none: null), protected when its inputs
    // are. With `pending`, a new record is readable at once but waits there
    // for AddRecords, so that whole columns are merged in at once instead of
    // one insertion per case; nothing may delete it meanwhile.
    void StoreCalculated(std::int32_t AID, TVariable* aVariable, const TCalculatedDatum* datum, bool prot,
                         std::vector<std::unique_ptr<TTableRecord>>* pending = nullptr);
    // Adds records in the order they were made: as adding them one by one,
    // a later record of an ID goes before the earlier ones.
    void AddRecords(std::vector<std::unique_ptr<TTableRecord>>&& records);

    const std::string& TableName() const { return FTableName; }
    TVariable* ID() const { return FID.get(); }
    int NFullIDs() const { return FNFullIDs; }
    const TOCollection<TVariable>& UniqueFields() const { return FUniqueFields; }
    const TUniqueRecordIndex& UniqueRecords() const {
        FlushNewKeys();
        return FUniqueRecords;
    }
    const TUniqueRecIDIndex& UniqueRecIDs() const { return FUniqueRecIDs; }
    const TVariableList& AdditionalFields() const { return FAdditionalFields; }
    const TTableRecordList& Records() const { return FRecords; }
    TTableFilter* TableFilter() const { return FFilter.get(); }
    void SetTableFilter(std::unique_ptr<TTableFilter> f) { FFilter = std::move(f); }
    std::string Filter() const;
    // Replaces the filter; an empty text removes it.
    void SetFilter(const std::string& text);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool f) { FFiltered = f; }

private:
    friend class TValuePath;
    // A data field's values by record ID, for look-ups without a search.
    struct TColumn {
        const TVariable* Variable = nullptr;
        std::vector<TTableRecord*> ByID;
    };

    bool GetValueAt(std::int32_t AID, const TVariable* AVariable, TValue*& Val, int depth) const;
    // The key field that stands for a variable of this table, or -1.
    int KeyFieldOf(const TVariable* aVariable) const;
    // For a variable of `owner` (another table with a single key field): the
    // column of the data field that holds owner's key as an ordinary datum,
    // or -1.
    int ReferenceColumn(const TKernoTable* owner) const;
    // The record of `owner` whose key a reference datum holds, or null.
    static const TUniqueTableRecord* Referenced(const TKernoTable& owner, const TTableRecord& ref);
    // The column of this table that holds the variable's values: its own, or
    // for another variable (a category view, a variable of another table)
    // that of the data field of exactly the same name; -1 when none.
    int ColumnOf(const TVariable* aVariable) const;
    TTableRecord* Datum(std::int32_t AID, int column) const {
        if (column < 0 || AID <= 0) return nullptr;
        const auto& byID = FColumns[static_cast<size_t>(column)].ByID;
        return static_cast<size_t>(AID) < byID.size() ? byID[static_cast<size_t>(AID)] : nullptr;
    }
    // Position of the datum in FRecords, or -1.
    int IndexOfRecord(const TTableRecord* rec) const;
    void IndexRecord(TTableRecord* rec, int column);
    void UnindexRecord(const TTableRecord* rec);
    TVariable* AdoptField(std::unique_ptr<TVariable> v);
    void InsertRecord(std::int32_t AID, int column, std::unique_ptr<TTableRecord> rec);
    // AddFullRecord for texts given as views (those of a data line).
    bool AddFullDatum(std::span<const std::string_view> values);
    void SetCursor(int index);
    std::string KeyText(std::span<const std::string_view> keys) const;
    // The record with this key text (any case), or null.
    TUniqueTableRecord* FindKey(std::string_view keyText) const;
    // Stores the key values of a unique record (and the IDs it links to).
    void SetKeys(TUniqueTableRecord& rec, std::span<const std::string_view> keys, std::string keyText);
    // Moves the records added since the last call into the key index.
    void FlushNewKeys() const;
    int ComputeFullNIDs(int depth);
    // The table's own key texts for full-ID values: a plain field takes the
    // next value, a linked field the ID that `linkedID` gives for its table's
    // share of them (as text held here); false when `linkedID` has none.
    using TLinkedID = std::optional<std::int32_t> (*)(TKernoTable& linked, std::span<const std::string_view> values);
    struct TOwnKeys {
        std::array<std::string_view, TUniqueTableRecord::MaxKeys> keys;
        std::array<std::array<char, 12>, TUniqueTableRecord::MaxKeys> ids;
        std::size_t count = 0;
        std::span<const std::string_view> View() const { return {keys.data(), count}; }
    };
    bool OwnKeys(std::span<const std::string_view> values, TLinkedID linkedID, TOwnKeys& own);
    // AddID, AddFullID and FindFullID for texts given as views (those of a
    // data line).
    std::int32_t AddKey(std::span<const std::string_view> keys);
    std::int32_t AddFullKey(std::span<const std::string_view> values);
    bool FindFullKey(std::span<const std::string_view> values, std::int32_t& ID);
    // Gives the record of that ID the key of the full-ID values (an import row's).
    void ReKey(std::int32_t AID, std::span<const std::string> values, int line);
    // After a key went or changed (in any table).
    void KeysChanged();

    std::string FTableName;
    TRecord* FCurRec = nullptr;
    int FCurRecIndex = -1;
    int FNFullIDs = 0;
    std::unique_ptr<TVariable> FID;
    TOCollection<TVariable> FUniqueFields;
    // The key index is sorted by key text; while a file is read, new records
    // wait in FNewKeys and are merged in at once the next time the index is
    // used (by the first reader, under FNewKeysLock), and FKeyLookup (key
    // text, any case) finds every record meanwhile.
    mutable TUniqueRecordIndex FUniqueRecords;
    mutable std::vector<std::unique_ptr<TUniqueTableRecord>> FNewKeys;
    mutable std::atomic<bool> FHasNewKeys = false;
    mutable std::mutex FNewKeysLock;
    TTextIndex<TUniqueTableRecord> FKeyLookup;
    TUniqueRecIDIndex FUniqueRecIDs;
    // The unique records by ID (null where an ID is free).
    std::vector<TUniqueTableRecord*> FKeyByID;
    TVariableList FAdditionalFields;
    std::vector<TColumn> FColumns;
    // One bit per data field's name hash (NameHash): a variable of another
    // table whose bit is clear has no namesake here.
    std::array<std::uint64_t, 16> FNameBits{};
    void MarkFieldNames();
    // FindAdditionalField for the data lines, which name a few fields over
    // and over: the fields found last, by a few characters of the exact name
    // given.
    TVariable* FindDataField(std::string_view aName);
    std::array<TVariable*, 64> FRecentFields{};
    TTableRecordList FRecords;
    // The last full ID AddFullID was given and its answer (0: none), valid
    // while no key of any table went or changed since (FLastFullIDAge).
    std::vector<std::string> FLastFullID;
    std::int32_t FLastFullIDResult = 0;
    std::uint64_t FLastFullIDAge = 0;
    std::unique_ptr<TTableFilter> FFilter;
    bool FFiltered = false;
};

// Switches a table's filter off for a scope.
class TFilterOff {
public:
    explicit TFilterOff(TKernoTable* t) : t_(t), was_(t->Filtered()) { t->SetFiltered(false); }
    ~TFilterOff() { t_->SetFiltered(was_); }
    TFilterOff(const TFilterOff&) = delete;
    TFilterOff& operator=(const TFilterOff&) = delete;

private:
    TKernoTable* t_;
    bool was_;
};

}  // namespace kerno

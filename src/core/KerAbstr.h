// Values and variables: the base value class every datum derives from, the
// variable base class with its type, categories and defaults, and the texts
// of types and transformations.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/KerStr.h"
#include "core/KerTypes.h"
#include "core/OObjects.h"
#include "core/TextIndex.h"

namespace kerno {

class TAbstrVariable;

// Type text of data files ("" for vt_nothing), and of the dialogs' type lists.
const std::string& ValueTypeText(TValType type);
const std::string& ValueTypeDialogText(TValType type);
// The type of a type text (any case); false for an unknown text.
bool ValueTypeFromText(std::string_view text, TValType& type);

// Display names of the transformations, also used by the data files.
const std::string& TransformName(TKerTransform t);
// TrNone for an unknown name.
TKerTransform TransformFromName(std::string_view name);

struct TVarDefaults {
    TKerTransform Transformation = TrNone;
    double Weight = 1.0;
};

// Category texts of a variable, each with its category view variable.
// Sorted lists (String, Calculated string) ignore duplicates; unsorted ones
// (Ordinal) keep the order of declaration. Texts compare without regard to case.
//
// A variable with a category per case (a key, a sample code) meets tens of
// thousands of texts, one at a time: texts are found through a hash index, and
// a sorted list takes new texts at its end and sorts them in only when a
// position is asked for. Several threads may read a list at once (the first
// that needs the order sorts it, under a lock); adding is for one thread while
// nobody reads.
class TCategoryList {
public:
    explicit TCategoryList(bool sorted);
    ~TCategoryList();
    TCategoryList(const TCategoryList&) = delete;
    TCategoryList& operator=(const TCategoryList&) = delete;

    bool Sorted() const { return sorted_; }
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Text(int i) const { return At(i).text; }
    TAbstrVariable* View(int i) const { return At(i).view.get(); }
    int IndexOf(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text) != nullptr; }
    // Index of the (new or existing) entry; an existing entry keeps its view.
    int Add(std::string text, std::unique_ptr<TAbstrVariable> view);
    // As Add, without asking for the position (so a sorted list need not sort
    // yet); false when the text was there.
    bool AddNew(std::string text, std::unique_ptr<TAbstrVariable> view);
    // The same with the view made by makeView() only for a new text.
    template <class MakeView>
    bool AddNewWith(std::string_view text, MakeView&& makeView) {
        const std::uint64_t hash = index_.HashOf(text);
        if (index_.Find(text, hash)) return false;
        Append(std::string(text), makeView(), hash);
        return true;
    }
    void Delete(int i);
    // Ordinal lists only: moves an entry to another position.
    void Move(int from, int to);
    void Clear();
    std::size_t LongestText() const { return longest_; }

private:
    struct Entry {
        std::string text;
        std::unique_ptr<TAbstrVariable> view;
        int pos = 0;
    };
    const Entry& At(int i) const;
    void Append(std::string text, std::unique_ptr<TAbstrVariable> view, std::uint64_t hash);
    Entry* Find(std::string_view text) const;
    // Sorts the texts added at the end into place (sorted lists).
    void Order() const;
    void Renumber(std::size_t from) const;

    bool sorted_;
    // In the user's order, except for a sorted list's tail of new texts.
    mutable std::vector<std::unique_ptr<Entry>> items_;
    mutable std::atomic<bool> unordered_ = false;
    mutable std::mutex orderLock_;
    TTextIndex<Entry> index_;
    std::size_t longest_ = 0;
};

// One datum of one variable. Text is the common currency: every class
// converts from and to text, knows its missing form and its protected form.
class TValue : public TKernoObject {
public:
    // Raises "nil parent" for a null parent.
    explicit TValue(TAbstrVariable* aParent);

    // The protected text when protected, else AsStringNoProt.
    std::string AsString() const;
    // The one entry for text from outside: a protected form sets the flag and
    // is stored; plain text is ignored by a protected value and by a refusing
    // variable check; empty (or blank) text makes the value missing.
    void SetAsString(const std::string& text);
    std::string AsStringNoProt() const;
    std::string AsStringNoCat() const;
    std::string AsEncrypted() const { return GetAsEncrypted(); }
    // Stores the deciphered datum; the protected flag stays as it is.
    void SetAsEncrypted(const std::string& text) { SetAsEncryptedText(text); }
    double AsFloat() const { return GetAsFloat(); }
    void SetAsFloat(double x) { SetFloatValue(x); }
    std::int32_t AsInteger() const { return GetAsInteger(); }
    void SetAsInteger(std::int32_t v) { SetAsIntegerValue(v); }
    bool Missing() const { return GetMissing(); }
    // Makes the value missing whatever is written.
    void SetMissing(bool) { ClearToMissing(); }
    bool IsProtected() const { return FIsProtected; }
    void SetIsProtected(bool p) { FIsProtected = p; }
    TAbstrVariable* Parent() const { return FParent; }
    // Reads through another variable (a category view); never null.
    void SetParent(TAbstrVariable* aParent);

    // The same readings as if `P` stood in for the parent (a category view of
    // it reads "True"/"False" and 1/0). Nothing changes, so several threads
    // may read one value through different variables at once.
    std::string AsStringFor(const TAbstrVariable& P, bool prot) const;
    // AsStringFor as files are written: a number with every digit it needs to
    // read back as the same number (the display keeps 10 digits).
    std::string ExactStringFor(const TAbstrVariable& P, bool prot) const;
    std::string AsExactString() const { return ExactStringFor(*FParent, true); }
    virtual double FloatFor(const TAbstrVariable& P) const {
        (void)P;
        return GetAsFloat();
    }
    virtual std::string ValueTextFor(const TAbstrVariable& P) const {
        (void)P;
        return ValueText();
    }
    virtual std::string EncryptedFor(const TAbstrVariable& P) const {
        (void)P;
        return GetAsEncrypted();
    }

    TKernoID GetID() const override { return {}; }
    // AsFloat rounded half to even; raises "Range check error" outside 32 bits.
    virtual std::int32_t GetAsInteger() const;
    virtual void SetAsIntegerValue(std::int32_t v);
    virtual std::string ValueText() const = 0;
    virtual std::string RawValueText() const = 0;
    // `text` is non-empty, trimmed and checked.
    virtual void SetValueText(const std::string& text) = 0;
    virtual double GetAsFloat() const = 0;
    virtual void SetFloatValue(double x) = 0;
    virtual void ClearToMissing() = 0;
    virtual std::string GetAsEncrypted() const = 0;
    virtual void SetAsEncryptedText(const std::string& text) = 0;
    virtual bool GetMissing() const = 0;
    virtual std::string ExactTextFor(const TAbstrVariable& P) const { return ValueTextFor(P); }

protected:
    // A value class's copy: the same datum of the same parent.
    TValue(const TValue& other) : TKernoObject(), FParent(other.FParent), FIsProtected(other.FIsProtected) {}

    TAbstrVariable* FParent;
    bool FIsProtected = false;
};

// A variable: name, full name, group, type, categories and model defaults.
// A variable with a current category is a category view: a true/false reading
// of one category of its parent, sharing the parent's category list.
class TAbstrVariable : public TKernoObject {
public:
    // The type as its type text (any case); an unknown text gives vt_nothing.
    TAbstrVariable(std::string aName, std::string aFullName, std::string_view aValueType);
    TAbstrVariable(std::string aName, std::string aFullName, TValType aValueType);
    ~TAbstrVariable() override;

    TKernoID GetID() const override { return TKernoID::OfText(FName); }
    // Copies name, full name, type (checked) and current category, and borrows
    // the other's category list.
    virtual void Assign(const TAbstrVariable& AVariable);
    // Registers a text as a category (with its view) when it is not one yet.
    virtual void CheckCategory(const std::string& aValue);

    // The value object for the type, written with aValue; null for vt_nothing.
    std::unique_ptr<TValue> CreateValue(const std::string& aValue);
    // CheckValue and CreateValue in one, reading the text once: null when the
    // check refuses the text (`refused`) or for vt_nothing.
    std::unique_ptr<TValue> CreateCheckedValue(const std::string& aValue, bool& refused);
    // Writes a text into a fresh value of this variable (as its class's
    // constructor or CreateValue made it) as CreateValue writes it, reading
    // the text once; false, and the value untouched, when CheckValue refuses
    // the text.
    bool WriteCheckedText(TValue& value, const std::string& aValue);
    bool CheckValue(const std::string& aValue) const;
    void ValidateKey(char& Key) const;
    int CategoryOf(std::string_view aValue) const;
    TAbstrVariable* GetCategoryVariable(std::string_view Category);
    // Empties the category list (freeing categories and views unless borrowed).
    void Clear();

    const std::string& Name() const { return FName; }
    void SetName(std::string aName) {
        FName = std::move(aName);
        FNameHash = std::hash<std::string>()(FName);
        FValidName = kerno::ValidName(FName);
    }
    // A hash of the exact name, kept with it: tables tell by it, without
    // looking, that they hold no field of that name.
    std::size_t NameHash() const { return FNameHash; }
    const std::string& FullName() const { return FFullName; }
    void SetFullName(std::string s) { FFullName = std::move(s); }
    const std::string& VarGroup() const { return FVarGroup; }
    void SetVarGroup(std::string s) { FVarGroup = std::move(s); }
    TValType ValueType() const { return FValueType; }
    // The checked type change: risky changes ask the user first (unless the
    // caller asked already, with `ask` false); vt_nothing never changes the type.
    void SetValueType(TValType aType, bool ask = true);
    const std::string& ValueTypeStr() const { return ValueTypeText(FValueType); }
    // An unknown text leaves the type unchanged.
    void SetValueTypeStr(std::string_view text);
    const std::string& CurrentCategory() const { return FCurrentCategory; }
    void SetCurrentCategory(std::string c) { FCurrentCategory = std::move(c); }
    bool IsCategoryView() const { return !FCurrentCategory.empty(); }
    TCategoryList* Categories() const { return FCategories; }
    bool IsAssigned() const { return FIsAssigned; }
    std::string DisplayName() const;
    const std::string& ValidName() const { return FValidName; }

    bool IsNumber() const;
    bool IsFloat() const { return FValueType == vt_float || FValueType == vt_Calculated; }
    bool IsNominal() const { return FValueType == vt_string || FValueType == vt_CalcString; }
    bool isBinary() const;

    TVarDefaults Defaults;

protected:
    // The view of one category: a variable of the same class with this one's
    // names, type and category list (not its group or defaults), as a new
    // variable given Assign(*this) and the category would be.
    TAbstrVariable(const TAbstrVariable& parent, std::string category);
    virtual std::unique_ptr<TAbstrVariable> NewCategoryView(std::string category) const;

private:
    // SetValueType without making the category list; true when it changed.
    bool ChangeValueType(TValType aType, bool ask = true);
    void EnsureCategoryList();
    void ReleaseCategories();

    std::string FName;
    std::size_t FNameHash = 0;
    // The name's identifier form, kept with it: expressions bind their words
    // to variables by it.
    std::string FValidName;
    std::string FFullName;
    std::string FVarGroup = "Other";
    TValType FValueType = vt_nothing;
    bool FIsAssigned = false;
    std::unique_ptr<TCategoryList> FOwnCategories;
    TCategoryList* FCategories = nullptr;
    std::string FCurrentCategory;
};

}  // namespace kerno

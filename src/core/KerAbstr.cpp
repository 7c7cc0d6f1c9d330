/*
 * Maps value types and transforms to and from their texts, and holds the category machinery of
 * variables. A TCategoryList keeps entries behind unique_ptr with a hash index on their texts, and
 * for sorted lists appends out of order and sorts lazily in Order before any position is read. A
 * TAbstrVariable owns such a list or borrows one from another variable (FIsAssigned tells which),
 * and category views share their parent's list. TValue turns text into values through its parent's
 * CheckValue, keeping enciphered texts and marking the value protected.
 */
#include "core/KerAbstr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "core/KerVariable.h"
#include "platform/Platform.h"

namespace kerno {

namespace {
const std::array<std::string, 10> kTypeTexts = {
    "", "String", "Ordinal", "Integer", "Float", "TimeSeries", "Memo", "Boolean", "Calculated", "Calculated string"};
const std::array<std::string, 10> kTypeDialogTexts = {
    "Nothing", "String", "Ordinal", "Integer", "Float", "Time series", "Memo", "Boolean", "Calculated",
    "Calculated string"};
const std::array<std::string, 9> kTransformNames = {
    "No transformation", "Logarithmic", "Log(x+1)", "Log Percentage", "Inverse", "Inverse(x+1)",
    "SquareRoot", "Angular Percentage", "Angular"};
// Returned by reference for a type outside the tables, so callers get a reference that outlives
// the call.
const std::string kEmpty;

bool HasCategoryList(TValType t) { return t == vt_string || t == vt_ordinal || t == vt_CalcString; }
}  // namespace

const std::string& ValueTypeText(TValType type) {
    return static_cast<size_t>(type) < kTypeTexts.size() ? kTypeTexts[type] : kEmpty;
}

const std::string& ValueTypeDialogText(TValType type) {
    return static_cast<size_t>(type) < kTypeDialogTexts.size() ? kTypeDialogTexts[type] : kEmpty;
}

bool ValueTypeFromText(std::string_view text, TValType& type) {
    // Slot 0 is skipped, so no text maps to vt_nothing.
    for (size_t i = 1; i < kTypeTexts.size(); ++i)
        if (SameText(text, kTypeTexts[i])) {
            type = static_cast<TValType>(i);
            return true;
        }
    return false;
}

const std::string& TransformName(TKerTransform t) {
    return static_cast<size_t>(t) < kTransformNames.size() ? kTransformNames[t] : kEmpty;
}

TKerTransform TransformFromName(std::string_view name) {
    for (size_t i = 0; i < kTransformNames.size(); ++i)
        if (SameText(name, kTransformNames[i])) return static_cast<TKerTransform>(i);
    // An unknown name falls back to TrNone rather than failing.
    return TrNone;
}

TCategoryList::TCategoryList(bool sorted) : sorted_(sorted) {}
TCategoryList::~TCategoryList() = default;

const TCategoryList::Entry& TCategoryList::At(int i) const {
    Order();
    return *items_.at(static_cast<size_t>(i));
}

TCategoryList::Entry* TCategoryList::Find(std::string_view text) const {
    return index_.Find(text);
}

int TCategoryList::IndexOf(std::string_view text) const {
    const Entry* e = Find(text);
    if (!e) return -1;
    Order();
    return e->pos;
}

void TCategoryList::Renumber(std::size_t from) const {
    for (size_t i = from; i < items_.size(); ++i) items_[i]->pos = static_cast<int>(i);
}

void TCategoryList::Order() const {
    // Double-checked: the acquire load skips the lock when the list is already in order; the
    // relaxed second check under the lock sees a sort another thread just finished.
    if (!unordered_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(orderLock_);
    if (!unordered_.load(std::memory_order_relaxed)) return;
    auto less = [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
        return CompareText(a->text, b->text) < 0;
    };
    // The ordered part ends where the first new text was added.
    auto firstNew = items_.begin();
    while (firstNew + 1 < items_.end() && !less(*(firstNew + 1), *firstNew)) ++firstNew;
    ++firstNew;
    std::sort(firstNew, items_.end(), less);
    std::inplace_merge(items_.begin(), firstNew, items_.end(), less);
    // Every pos changes after a merge, so the whole list is renumbered.
    Renumber(0);
    unordered_.store(false, std::memory_order_release);
}


bool TCategoryList::AddNew(std::string text, std::unique_ptr<TAbstrVariable> view) {
    return AddNewWith(text, [&] { return std::move(view); });
}

void TCategoryList::Append(std::string text, std::unique_ptr<TAbstrVariable> view, std::uint64_t hash) {
    auto e = std::make_unique<Entry>();
    e->text = std::move(text);
    // The key is the entry's own text.
    index_.Add(e->text, e.get(), hash);
    e->view = std::move(view);
    // The append position; it becomes the sorted position once Order renumbers.
    e->pos = static_cast<int>(items_.size());
    // Texts that come in order (numbered keys) keep a sorted list in order.
    if (sorted_ && !items_.empty() && CompareText(items_.back()->text, e->text) > 0)
        unordered_.store(true, std::memory_order_release);
    longest_ = std::max(longest_, e->text.size());
    items_.push_back(std::move(e));
}

int TCategoryList::Add(std::string text, std::unique_ptr<TAbstrVariable> view) {
    // Copied first because text is moved into AddNew; the key then finds the entry's position
    // after ordering.
    const std::string key = text;
    AddNew(std::move(text), std::move(view));
    return IndexOf(key);
}

void TCategoryList::Delete(int i) {
    // Ordered first so that i is a sorted position, as At and IndexOf report it.
    Order();
    const std::size_t length = At(i).text.size();
    // The index entry goes before erase, since erase destroys the text the index key refers to.
    index_.Remove(At(i).text);
    items_.erase(items_.begin() + i);
    Renumber(static_cast<size_t>(i));
    // The longest length is only rescanned when the removed text may have been the longest one.
    if (length == longest_) {
        longest_ = 0;
        for (const auto& e : items_) longest_ = std::max(longest_, e->text.size());
    }
}

void TCategoryList::Move(int from, int to) {
    // A sorted list keeps its order, so moving is refused there.
    if (sorted_ || from == to) return;
    auto e = std::move(items_.at(static_cast<size_t>(from)));
    items_.erase(items_.begin() + from);
    // After the erase the list is one shorter: moving entry 0 of three to 5 inserts at min(5, 2),
    // the end.
    items_.insert(items_.begin() + std::min<int>(to, Count()), std::move(e));
    Renumber(0);
}

void TCategoryList::Clear() {
    index_.Clear();
    items_.clear();
    longest_ = 0;
    // An empty list is in order, so a pending sort is dropped.
    unordered_.store(false, std::memory_order_release);
}

TValue::TValue(TAbstrVariable* aParent) : FParent(aParent) {
    if (!aParent) throw EKernoError("nil parent");
}

void TValue::SetParent(TAbstrVariable* aParent) {
    if (!aParent) throw EKernoError("nil parent");
    FParent = aParent;
}

std::string TValue::AsString() const { return AsStringFor(*FParent, true); }

std::string TValue::AsStringFor(const TAbstrVariable& P, bool prot) const {
    if (Missing()) return {};
    if (!prot || !FIsProtected) return ValueTextFor(P);
    // A value keeps its class when the user changes its variable's type, and
    // each class enciphers its own stored bytes (a Float 8, a Boolean 1), which
    // the new type cannot read back: one such datum would make a saved file
    // unreadable. It is enciphered as a value of the present type instead, or
    // left out (empty) when that type refuses its text, as a plain text would
    // be refused when the file is read.
    if (P.IsCategoryView()) return EncryptedFor(P);
    // CreateValue is not const, hence the cast; the fresh value only tells which class the present
    // type uses.
    auto fresh = const_cast<TAbstrVariable&>(P).CreateValue({});
    if (!fresh || typeid(*fresh) == typeid(*this)) return EncryptedFor(P);
    const std::string plain = ValueTextFor(P);
    if (!P.CheckValue(plain)) return {};
    fresh->SetAsString(plain);
    return fresh->Missing() ? std::string() : fresh->GetAsEncrypted();
}

std::string TValue::ExactStringFor(const TAbstrVariable& P, bool prot) const {
    if (Missing()) return {};
    // A protected value is given out enciphered, never as its exact plain text.
    if (prot && FIsProtected) return AsStringFor(P, prot);
    return ExactTextFor(P);
}

void TValue::SetAsString(const std::string& text) {
    // Checked before protection, so a protected value still takes a new enciphered text, while
    // plain texts are ignored after that.
    if (IsEncrypted(text)) {
        SetAsEncryptedText(text);
        FIsProtected = true;
        return;
    }
    if (FIsProtected) return;
    // A refused text leaves the value unchanged without a message; a blank one makes it missing.
    if (!FParent->CheckValue(text)) return;
    std::string t = TrimText(text);
    if (t.empty())
        ClearToMissing();
    else
        SetValueText(t);
}

std::string TValue::AsStringNoProt() const { return AsStringFor(*FParent, false); }

std::string TValue::AsStringNoCat() const { return Missing() ? std::string() : RawValueText(); }

std::int32_t TValue::GetAsInteger() const {
    // nearbyint rounds in the current rounding mode (to nearest even by default, 2.5 gives 2); a
    // NaN fails both comparisons and raises as well.
    double r = std::nearbyint(GetAsFloat());
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EKernoError("Range check error");
    return static_cast<std::int32_t>(r);
}

void TValue::SetAsIntegerValue(std::int32_t v) { SetFloatValue(v); }

TAbstrVariable::TAbstrVariable(std::string aName, std::string aFullName, std::string_view aValueType)
    : FName(std::move(aName)),
      FNameHash(std::hash<std::string>()(FName)),
      FValidName(kerno::ValidName(FName)),
      FFullName(std::move(aFullName)) {
    TValType t = vt_nothing;
    // An unknown type text leaves the type at its default.
    if (ValueTypeFromText(aValueType, t)) FValueType = t;
    EnsureCategoryList();
}

TAbstrVariable::TAbstrVariable(std::string aName, std::string aFullName, TValType aValueType)
    : FName(std::move(aName)),
      FNameHash(std::hash<std::string>()(FName)),
      FValidName(kerno::ValidName(FName)),
      FFullName(std::move(aFullName)),
      FValueType(aValueType) {
    EnsureCategoryList();
}

TAbstrVariable::~TAbstrVariable() = default;

void TAbstrVariable::EnsureCategoryList() {
    if (FCategories || !HasCategoryList(FValueType)) return;
    // String and calculated string lists are sorted; an ordinal list keeps the order the
    // categories come in.
    FOwnCategories = std::make_unique<TCategoryList>(FValueType != vt_ordinal);
    FCategories = FOwnCategories.get();
    // The list is the variable's own.
    FIsAssigned = false;
}

void TAbstrVariable::ReleaseCategories() {
    FOwnCategories.reset();
    FCategories = nullptr;
    FIsAssigned = false;
}

void TAbstrVariable::Assign(const TAbstrVariable& AVariable) {
    if (&AVariable == this) return;
    FName = AVariable.FName;
    FNameHash = AVariable.FNameHash;
    FValidName = AVariable.FValidName;
    FFullName = AVariable.FFullName;
    // The categories are the other's: a list of its own for the new type
    // would only be thrown away.
    ChangeValueType(AVariable.FValueType);
    // The source's list is shared, not copied: the source must keep it alive while this variable
    // uses it.
    ReleaseCategories();
    if (AVariable.FCategories) {
        FCategories = AVariable.FCategories;
        FIsAssigned = true;
    }
    FCurrentCategory = AVariable.FCurrentCategory;
}

TAbstrVariable::TAbstrVariable(const TAbstrVariable& parent, std::string category)
    : FName(parent.FName),
      FNameHash(parent.FNameHash),
      FValidName(parent.FValidName),
      FFullName(parent.FFullName),
      FCurrentCategory(std::move(category)) {
    // From no type to the parent's, as Assign changes a new variable's type.
    ChangeValueType(parent.FValueType);
    // A category view borrows the parent's list and marks it as not its own, so Clear never
    // empties the parent's categories.
    if (parent.FCategories) {
        FCategories = parent.FCategories;
        FIsAssigned = true;
    }
}

std::unique_ptr<TAbstrVariable> TAbstrVariable::NewCategoryView(std::string category) const {
    return std::unique_ptr<TAbstrVariable>(new TAbstrVariable(*this, std::move(category)));
}

void TAbstrVariable::CheckCategory(const std::string& aValue) {
    // The view is made only through the factory handed to AddNewWith.
    if (FCategories) FCategories->AddNewWith(aValue, [&] { return NewCategoryView(aValue); });
}

namespace {
// The value object of the variable's type as its class's constructor makes it.
std::unique_ptr<TValue> FreshValue(TAbstrVariable& variable) {
    return WithValueClass<std::unique_ptr<TValue>>(
        variable.ValueType(),
        [&]<class V>(std::type_identity<V>) -> std::unique_ptr<TValue> { return std::make_unique<V>(&variable); });
}
}  // namespace

std::unique_ptr<TValue> TAbstrVariable::CreateValue(const std::string& aValue) {
    auto v = FreshValue(*this);
    // Null when the type has no value class; callers check.
    if (v) v->SetAsString(aValue);
    return v;
}

std::unique_ptr<TValue> TAbstrVariable::CreateCheckedValue(const std::string& aValue, bool& refused) {
    // Null is returned both for a type without a value class and for a refused text; refused tells
    // them apart.
    refused = false;
    // What WriteCheckedText writes does not depend on what the value held, so
    // the fresh value need not be cleared first.
    auto v = FreshValue(*this);
    if (!v) return nullptr;
    if (!WriteCheckedText(*v, aValue)) {
        refused = true;
        return nullptr;
    }
    return v;
}

bool TAbstrVariable::WriteCheckedText(TValue& value, const std::string& aValue) {
    // The common texts of a data file take one parse; anything else (an
    // enciphered or blank text, a refused one, a value read through another
    // variable) goes the long way, as CheckValue and SetAsString read it.
    if (value.Parent() == this && !value.IsProtected() && !IsEncrypted(aValue)) {
        const std::string_view t = TrimmedView(aValue);
        if (!t.empty()) {
            switch (FValueType) {
                case vt_float:
                case vt_Calculated:
                    // A value whose class differs from the type's (one kept from an earlier type)
                    // takes the long way.
                    if (typeid(value) != typeid(TDoubleValue)) break;
                    if (auto x = ParseNumber(t)) {
                        value.SetFloatValue(*x);
                        return true;
                    }
                    // A text that does not parse falls through to CheckValue, which may still
                    // accept "nan" or refuse the text.
                    break;
                case vt_integer:
                    if (typeid(value) != typeid(TIntegerValue)) break;
                    if (auto i = ParseInteger(t)) {
                        value.SetAsIntegerValue(*i);
                        return true;
                    }
                    break;
                case vt_string:
                case vt_CalcString:
                case vt_ordinal:
                case vt_Memo:
                case vt_timeseries:
                    // The untrimmed text is passed as it stands when nothing was trimmed, sparing
                    // a copy.
                    value.SetValueText(t.size() == aValue.size() ? aValue : std::string(t));
                    return true;
                // Boolean and any other type go the long way.
                default:
                    break;
            }
        }
    }
    if (!CheckValue(aValue)) return false;
    value.SetAsString(aValue);
    return true;
}

bool TAbstrVariable::CheckValue(const std::string& aValue) const {
    if (IsEncrypted(aValue)) return true;
    std::string t = TrimText(aValue);
    // An enciphered, blank or "nan" text is accepted for any type, and types without a case here
    // accept any text.
    if (t.empty() || SameText(t, "nan")) return true;
    switch (FValueType) {
        case vt_integer:
            return IsNumberText(t, true);
        case vt_float:
            return IsNumberText(t, false);
        case vt_Boolean:
            return SameText(t, "True") || SameText(t, "False") || t == "1" || t == "0";
        default:
            return true;
    }
}

void TAbstrVariable::ValidateKey(char& Key) const {
    switch (FValueType) {
        case vt_integer:
            FilterNumberKey(Key, fkDigits | fkNan);
            break;
        case vt_float:
            FilterNumberKey(Key, fkDigits | fkReal | fkNan);
            break;
        case vt_Boolean:
            FilterNumberKey(Key, fkBoolean | fkNan);
            break;
        // Other types pass every key unchanged.
        default:
            break;
    }
}

int TAbstrVariable::CategoryOf(std::string_view aValue) const { return FCategories ? FCategories->IndexOf(aValue) : -1; }

TAbstrVariable* TAbstrVariable::GetCategoryVariable(std::string_view Category) {
    // A category view answers for its own category, whatever text is asked for.
    if (IsCategoryView()) return this;
    int i = CategoryOf(Category);
    return i < 0 ? nullptr : FCategories->View(i);
}

void TAbstrVariable::Clear() {
    if (!FCategories) return;
    bool sorted = FCategories->Sorted();
    // A borrowed list is swapped for a new empty one of the same sortedness, so the owner's
    // categories stay untouched; an own list is emptied in place.
    if (FIsAssigned) {
        FOwnCategories = std::make_unique<TCategoryList>(sorted);
        FCategories = FOwnCategories.get();
        FIsAssigned = false;
    } else {
        FCategories->Clear();
    }
}

void TAbstrVariable::SetValueType(TValType aType, bool ask) {
    // A variable declared before its type is known still gets its categories.
    if (ChangeValueType(aType, ask)) EnsureCategoryList();
}

bool TAbstrVariable::ChangeValueType(TValType aType, bool ask) {
    // Asking for vt_nothing or the present type changes nothing and returns false.
    if (aType == vt_nothing || aType == FValueType) return false;
    TValType old = FValueType;
    auto numeric = [](TValType t) { return t == vt_integer || t == vt_float || t == vt_Boolean; };
    // Example: Float to Integer, or anything to or from a time series, asks the user first when
    // ask is set.
    bool risky = ((old == vt_string || old == vt_Memo) && numeric(aType)) || old == vt_timeseries ||
                 aType == vt_timeseries || (old == vt_float && (aType == vt_integer || aType == vt_Boolean));
    if (risky && ask) {
        std::string text = "\"" + ValueTypeText(old) + "\" might not be compatible with \"" + ValueTypeText(aType) +
                           "\", are you sure that you want to change?";
        if (Platform().AskYesNo("Warning", text) != TDialogAnswer::Yes) return false;
    }
    // The category list is neither made nor released here; SetValueType and Assign see to it.
    FValueType = aType;
    return true;
}

void TAbstrVariable::SetValueTypeStr(std::string_view text) {
    TValType t = vt_nothing;
    if (ValueTypeFromText(text, t)) SetValueType(t);
}

std::string TAbstrVariable::DisplayName() const {
    return IsCategoryView() ? FName + " = " + FCurrentCategory : FName;
}

bool TAbstrVariable::IsNumber() const {
    return FValueType != vt_nothing && FValueType != vt_timeseries && FValueType != vt_Memo;
}

bool TAbstrVariable::isBinary() const { return FValueType == vt_Boolean || (IsNominal() && IsCategoryView()); }

}  // namespace kerno

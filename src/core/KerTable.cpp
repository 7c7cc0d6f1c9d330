/*
 * Keeps a table's records and reads values through it. Each set of key texts becomes a unique
 * record with an integer ID; linked key fields hold another table's ID as text. Each non-key field
 * gets a column, and each datum is a record filed in FRecords by ID and, for quick look-up, in its
 * column's ByID index. Values are looked up on the record itself, then through key fields, linked
 * tables and reference columns. Filters and calculated fields compile an expression, bind its
 * words to variables and load each record's values before evaluating. Calculated results are
 * written back as records, gathered and merged in one sorted pass.
 */
#include "core/KerTable.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "core/FileContent.h"
#include "core/KerBase.h"
#include "core/KerParallel.h"
#include "core/KerStr.h"
#include "core/KerVariable.h"
#include "core/ScopeGuard.h"

namespace kerno {

namespace {
// Links form a tree; deeper chains only come from a table linked to itself.
constexpr int kMaxLinkDepth = 32;

// Both the filter's constructor and NewBoundParser take their parser from here, so without a
// database an expression cannot even be created.
TKerno& DatabaseForExpressions() {
    TKerno* db = KernoDatabase();
    if (!db) throw EKernoError("Expressions are not available");
    return *db;
}

// Counts the times any table's keys went or changed: a table's memory of the
// last full ID it was given holds only while this stays.
std::atomic<std::uint64_t>& KeyChanges() {
    // A function-local static shared by every table. KeysChanged raises it; AddFullKey stores the
    // value beside its memory and trusts that memory only while the two still match.
    static std::atomic<std::uint64_t> changes{0};
    return changes;
}

// The first eight bytes of a text in lower case, the first byte highest, zeros
// past the end: ordering these orders the texts as CompareText does, except
// where they are equal.
std::uint64_t TextPrefix(std::string_view t) {
    // Example: "Ab" gives the bytes 'a', 'b', then six zeros, i.e. 0x6162000000000000. Only ASCII
    // A..Z are lowered, as CompareText compares without regard to ASCII case. When two prefixes
    // are equal the caller must still compare the full texts.
    std::uint64_t p = 0;
    for (size_t i = 0; i < 8; ++i) {
        unsigned c = i < t.size() ? static_cast<unsigned char>(t[i]) : 0u;
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        p = p << 8 | c;
    }
    return p;
}

std::string IntText(std::int32_t v) {
    // Sixteen bytes hold any 32-bit integer with its sign, which takes at most eleven characters.
    char buf[16];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

// Calls f with the texts as views: a short list (any full ID in practice)
// without an allocation.
template <class F>
auto WithViews(std::span<const std::string> texts, F&& f) {
    // The views point into the caller's strings, so f may use them only during the call and must
    // not keep them.
    constexpr std::size_t Short = 16;
    if (texts.size() <= Short) {
        std::array<std::string_view, Short> views;
        std::copy(texts.begin(), texts.end(), views.begin());
        return f(std::span<const std::string_view>(views.data(), texts.size()));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    return f(std::span<const std::string_view>(views));
}

// The data of a calculated field's results, which often repeat (classes,
// capped effects): recent results keep their text (FormatGeneral(5, x)) and
// what it becomes, found by the result's bits.
class TCalculatedResults {
public:
    TCalculatedResults(TKernoTable& table, TVariable& variable)
        : FTable(table), FVariable(variable), FSlots(size_t{1} << kSlotBits) {}

    // The cache is direct-mapped: the bits pick one slot, and a different result landing there
    // replaces the old one. -0.0 and 0.0 have different bits and so get separate entries. The
    // reference returned stays valid only until a later call reuses that slot.
    const TCalculatedDatum& Of(double x) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        // A multiplicative hash of the folded bits; the top kSlotBits bits of the product pick the
        // slot.
        TSlot& slot = FSlots[(bits ^ bits >> 32) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits)];
        if (!slot.used || slot.bits != bits) {
            slot.datum = FTable.CalculatedDatum(&FVariable, FormatGeneral(5, x));
            slot.bits = bits;
            slot.used = true;
        }
        return slot.datum;
    }

private:
    // Enough that the classes stay while the other results of a case base
    // come and go.
    static constexpr int kSlotBits = 12;
    struct TSlot {
        bool used = false;
        std::uint64_t bits = 0;
        TCalculatedDatum datum;
    };
    TKernoTable& FTable;
    TVariable& FVariable;
    std::vector<TSlot> FSlots;
};

}  // namespace

// ---- TVariable

TVariable::TVariable(TKernoTable* aTable, std::string aName, std::string aFullName, std::string_view aValueType,
                     TKernoTable* AIDTable)
    : TAbstrVariable(std::move(aName), std::move(aFullName), aValueType), FIDTable(AIDTable), FTable(aTable) {}

TVariable::~TVariable() = default;

// The table links are copied only when the source is itself a TVariable; any other kind of
// variable leaves this one's links unchanged.
void TVariable::Assign(const TAbstrVariable& AVariable) {
    TAbstrVariable::Assign(AVariable);
    if (auto* v = dynamic_cast<const TVariable*>(&AVariable)) {
        FIDTable = v->FIDTable;
        FTable = v->FTable;
    }
}

TVariable::TVariable(const TVariable& parent, std::string category)
    : TAbstrVariable(parent, std::move(category)), FIDTable(parent.FIDTable), FTable(parent.FTable) {}

std::unique_ptr<TAbstrVariable> TVariable::NewCategoryView(std::string category) const {
    return std::unique_ptr<TAbstrVariable>(new TVariable(*this, std::move(category)));
}

std::string TVariable::Expression() const { return FCalculatedField ? FCalculatedField->Expression() : std::string(); }

// The old field is dropped before a new one is built. If building the new one throws (no database,
// say), the variable is left without an expression rather than with the old one.
void TVariable::SetExpression(const std::string& text) {
    FCalculatedField.reset();
    if (!text.empty()) FCalculatedField = std::make_unique<TCalculatedField>(text, FTable);
}

// Records for IDs that had no result yet are collected in pending. They join the table in one
// sorted merge (AddRecords) when the guard leaves the scope, even if an exception is thrown,
// rather than being inserted one at a time.
void TVariable::UpdateCalculatedField() {
    if (!FCalculatedField || !FTable) return;
    std::vector<std::unique_ptr<TTableRecord>> pending;
    ScopeGuard merge([&] { FTable->AddRecords(std::move(pending)); });
    UpdateCalculatedField(pending);
}

// The IDs are gathered first, so every record of the table is computed. The path scope keeps the
// field's value paths built for the whole run, and the results cache lives only for this run. When
// GetAllAsDouble declines, each ID is evaluated in turn through the field's own parser.
void TVariable::UpdateCalculatedField(std::vector<std::unique_ptr<TTableRecord>>& pending) {
    if (!FCalculatedField || !FTable) return;
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<size_t>(FTable->UniqueRecords().Count()));
    for (auto* ur : FTable->UniqueRecords()) ids.push_back(ur->ID());
    TTableFilter::TPathScope paths(FCalculatedField.get());
    TCalculatedResults results(*FTable, *this);
    std::vector<TCalculatedField::TResult> computed;
    const bool ahead = FCalculatedField->GetAllAsDouble(ids, *this, computed);
    for (size_t k = 0; k < ids.size(); ++k) {
        TCalculatedField::TResult r;
        if (ahead)
            r = computed[k];
        else
            r.Ok = FCalculatedField->GetAsDouble(ids[k], r.Value, r.Protected);
        // A failed evaluation stores no datum, which deletes any record the variable already had
        // for this ID.
        if (r.Ok)
            FTable->StoreCalculated(ids[k], this, &results.Of(r.Value), r.Protected, &pending);
        else
            FTable->StoreCalculated(ids[k], this, nullptr, false, &pending);
    }
}

// ---- records

std::string TRecord::ValueString() const { return IntText(FID); }

// FValue is the value the record works with; FOwned holds it only when the record was given
// ownership of it.
TTableRecord::TTableRecord(TKernoTable* AParent, std::unique_ptr<TValue> AValue)
    : FTable(AParent), FValue(AValue.get()), FOwned(std::move(AValue)) {}

TTableRecord::~TTableRecord() = default;

namespace {
// A record that holds its value of class V inline, so record and value need only one allocation.
template <class V>
class TRecordWithValue final : public TTableRecord {
public:
    TRecordWithValue(TKernoTable* AParent, TAbstrVariable* aVariable) : TTableRecord(AParent, &FHeld), FHeld(aVariable) {}
    TRecordWithValue(TKernoTable* AParent, const V& AValue) : TTableRecord(AParent, &FHeld), FHeld(AValue) {}

private:
    V FHeld;
};
}  // namespace

// The value class comes from the variable's value type, through WithValueClass.
std::unique_ptr<TTableRecord> TTableRecord::New(TKernoTable* AParent, TAbstrVariable* aVariable) {
    return WithValueClass<std::unique_ptr<TTableRecord>>(
        aVariable->ValueType(), [&]<class V>(std::type_identity<V>) -> std::unique_ptr<TTableRecord> {
            return std::make_unique<TRecordWithValue<V>>(AParent, aVariable);
        });
}

// Copies AValue into a new record. The result is null when AValue's dynamic type is not the class
// its parent's value type selects; StoreCalculated then stores nothing.
std::unique_ptr<TTableRecord> TTableRecord::New(TKernoTable* AParent, const TValue& AValue) {
    return WithValueClass<std::unique_ptr<TTableRecord>>(
        AValue.Parent()->ValueType(), [&]<class V>(std::type_identity<V>) -> std::unique_ptr<TTableRecord> {
            if (typeid(AValue) != typeid(V)) return nullptr;
            return std::make_unique<TRecordWithValue<V>>(AParent, static_cast<const V&>(AValue));
        });
}

// ---- TValuePath

TValuePath::TValuePath(const TKernoTable& table, const TVariable& variable) : FVariable(&variable) { StepOf(table); }

// Each table reached gets exactly one step, and an existing step's index is returned as it is, so
// a chain of links that leads back to an earlier table ends here. The owner's step needs only its
// key index. Any other step records its linked key fields and its reference column, together with
// the steps they lead to.
int TValuePath::StepOf(const TKernoTable& table) {
    for (size_t s = 0; s < FSteps.size(); ++s)
        if (FSteps[s].Table == &table) return static_cast<int>(s);
    // The step goes in before the tables it leads to, which may lead back.
    const size_t s = FSteps.size();
    const TKernoTable* owner = FVariable->Table();
    // The reference `step` is used only before the recursive StepOf calls: their emplace_back can
    // move FSteps, so the values found below are stored through FSteps[s].
    TStep& step = FSteps.emplace_back();
    step.Table = &table;
    step.Column = table.ColumnOf(FVariable);
    step.Owner = owner == &table;
    if (step.Owner) {
        step.Key = table.KeyFieldOf(FVariable);
        return static_cast<int>(s);
    }
    std::vector<std::pair<int, int>> links;
    for (int i = 0; i < table.FUniqueFields.Count(); ++i)
        if (const TKernoTable* linked = table.FUniqueFields.At(i)->IDTable()) links.emplace_back(i, StepOf(*linked));
    const int refColumn = table.ReferenceColumn(owner);
    const int refStep = refColumn >= 0 ? StepOf(*owner) : -1;
    FSteps[s].Links = std::move(links);
    FSteps[s].RefColumn = refColumn;
    FSteps[s].RefStep = refStep;
    return static_cast<int>(s);
}

// The same search as TKernoTable::GetValueAt, with columns and links worked out in advance: the
// record's own datum first, then the owner's key value, then each linked table in key order, then
// the reference column. Val is null whenever the result is false.
bool TValuePath::GetAt(int step, std::int32_t AID, TValue*& Val, int depth) const {
    Val = nullptr;
    const TStep& s = FSteps[static_cast<size_t>(step)];
    const TKernoTable& table = *s.Table;
    // A depth beyond kMaxLinkDepth only comes from a table linked to itself; a record hidden by
    // its table's filter has no value.
    if (depth > kMaxLinkDepth || table.IsFiltered(AID)) return false;
    if (TTableRecord* rec = table.Datum(AID, s.Column)) {
        Val = rec->Value();
        return true;
    }
    TUniqueTableRecord* rec = table.UniqueRecordOf(AID);
    if (s.Owner) {
        if (s.Key < 0 || !rec || !rec->Values(s.Key)) return false;
        Val = rec->Values(s.Key);
        return true;
    }
    if (rec)
        for (auto [i, linked] : s.Links) {
            // A zero entry marks a key that is not linked or whose text was no integer. No record
            // has ID 0, since IDs start at 1.
            const std::int32_t sub = rec->FLinked[static_cast<size_t>(i)];
            if (sub != 0 && GetAt(linked, sub, Val, depth + 1)) return true;
        }
    if (const TTableRecord* ref = table.Datum(AID, s.RefColumn)) {
        const TUniqueTableRecord* found = TKernoTable::Referenced(*FSteps[static_cast<size_t>(s.RefStep)].Table, *ref);
        if (found && GetAt(s.RefStep, found->ID(), Val, depth + 1)) return true;
    }
    Val = nullptr;
    return false;
}

// A missing value counts as no value. The number is converted for FVariable when the value belongs
// to another variable.
bool TValuePath::GetAsDouble(std::int32_t AID, double& Val) const {
    TValue* v = nullptr;
    if (!Get(AID, v) || v->Missing()) return false;
    Val = TKernoTable::NumberOf(*v, *FVariable);
    return true;
}

// Reading through a table with an active filter runs that filter's expression, so such a path
// makes GetAllAsDouble fall back to evaluating one record at a time.
bool TValuePath::MeetsFilter() const {
    return std::any_of(FSteps.begin(), FSteps.end(),
                       [](const TStep& s) { return s.Table->Filtered() && s.Table->TableFilter(); });
}

// True when some step reads the field's column, either as a datum or as a reference.
// GetAllAsDouble reads every input before it stores any result, which would give other results
// than a record-by-record run if the field read the very column it writes.
bool TValuePath::Reads(const TVariable& field) const {
    const TKernoTable* table = field.Table();
    const int column = table ? table->ColumnOf(&field) : -1;
    if (column < 0) return false;
    return std::any_of(FSteps.begin(), FSteps.end(), [&](const TStep& s) {
        return s.Table == table && (s.Column == column || s.RefColumn == column);
    });
}

// ---- TTableFilter

TTableFilter::TTableFilter(const std::string& AnExpression, TKernoTable* aTable)
    : FParser(DatabaseForExpressions().CreateParser()), FTable(aTable) {
    // A database whose CreateParser yields nothing is treated as having no expressions.
    if (!FParser) throw EKernoError("Expressions are not available");
    SetExpression(AnExpression);
}

TTableFilter::~TTableFilter() = default;

// All compiled state, bindings and caches are reset before anything else. A parse error is kept in
// FParseError, with its position when known, instead of being thrown, and FCompiled then stays
// false. Bind may still fail (a word names no variable); FBound then stays false, and
// TCalculatedField::GetAsDouble tries Bind again later.
void TTableFilter::SetExpression(const std::string& text) {
    FCache.clear();
    FPaths.clear();
    FExpression = text;
    FParser->ClearExpressions();
    FVars.clear();
    FVarList.clear();
    FCompiled = false;
    FBound = false;
    FParseError.clear();
    FParseErrorPosition = EExpressionError::NoPosition;
    FExprIndex = -1;
    FCurrentID = -1;
    if (text.empty()) return;
    try {
        FExprIndex = FParser->AddExpression(text);
    } catch (const EExpressionError& e) {
        FParseError = e.what();
        FParseErrorPosition = e.Position();
        return;
    } catch (const EKernoError& e) {
        FParseError = e.what();
        return;
    }
    FCompiled = true;
    Bind();
}

namespace {
// The identifier form of a name (ValidName) is tried across all variables first, then the form
// that keeps letters beyond ASCII. Both compare without regard to case, and the first variable
// that matches wins.
TVariable* FindByIdentifier(const TKerno& db, const std::string& identifier) {
    for (auto* v : db.AllVariables())
        if (SameText(v->ValidName(), identifier)) return v;
    // A name with letters beyond ASCII (Größe_cm) is written as it is.
    for (auto* v : db.AllVariables())
        if (SameText(ExpressionName(v->Name()), identifier)) return v;
    return nullptr;
}

// On success vars runs parallel to words: vars[i] is the variable for words[i]. The first unknown
// word makes the whole match fail.
bool MatchAll(const TKerno& db, const std::vector<TParserVariable*>& words, std::vector<TVariable*>& vars) {
    vars.clear();
    for (auto* w : words) {
        TVariable* v = FindByIdentifier(db, w->Name());
        if (!v) return false;
        vars.push_back(v);
    }
    return true;
}
}  // namespace

// Binding needs a database and a variable for every word the parser generated. On success FVarList
// and FVars line up index by index, and the old paths are dropped because they belonged to the
// previous variables.
bool TTableFilter::Bind() {
    if (!FCompiled) return false;
    TKerno* db = KernoDatabase();
    if (!db) return false;
    std::vector<TParserVariable*> words;
    FParser->GetGeneratedVars(words);
    std::vector<TVariable*> vars;
    if (!MatchAll(*db, words, vars)) return false;
    if (!words.empty()) {
        // Compile again now that every word stands for a variable; the parser
        // may hand out new word objects, so they are matched once more.
        FExprIndex = FParser->AddExpression(FExpression);
        words.clear();
        FParser->GetGeneratedVars(words);
        if (!MatchAll(*db, words, vars)) return false;
    }
    FVarList = std::move(words);
    FVars = std::move(vars);
    FPaths.clear();
    FCurrentID = -1;
    FBound = true;
    return true;
}

// The scopes nest through a counter: the cached values live while any TValueCache for this filter
// exists and are dropped when the last one ends.
TTableFilter::TValueCache::TValueCache(TTableFilter* filter) : FFilter(filter) {
    if (FFilter) ++FFilter->FCaching;
}

TTableFilter::TValueCache::~TValueCache() {
    if (FFilter && --FFilter->FCaching == 0) FFilter->FCache.clear();
}

// Counts like TValueCache, for the value paths: Paths builds them only while at least one scope is
// open, and the last scope to end clears them.
TTableFilter::TPathScope::TPathScope(TTableFilter* filter) : FFilter(filter) {
    if (FFilter) ++FFilter->FPathScopes;
}

TTableFilter::TPathScope::~TPathScope() {
    if (FFilter && --FFilter->FPathScopes == 0) FFilter->FPaths.clear();
}

// An ID's values are read once and kept, absent ones included (ok false), so later calls for that
// ID read nothing. The texts are stored in lower case. With absentFails the first absent value
// stops the load, which leaves the earlier words set.
bool TTableFilter::LoadCachedValues(std::int32_t AID, bool absentFails) {
    auto it = FCache.find(AID);
    if (it == FCache.end()) {
        std::vector<TLoaded> values(FVars.size());
        for (size_t i = 0; i < FVars.size(); ++i) {
            TLoaded& v = values[i];
            if (FVarList[i]->IsStringKind()) {
                v.ok = FTable->GetAsString(AID, FVars[i], v.text, true);
                v.text = LowerCase(v.text);
            } else {
                v.ok = FTable->GetAsDouble(AID, FVars[i], v.number);
            }
        }
        it = FCache.emplace(AID, std::move(values)).first;
    }
    for (size_t i = 0; i < FVars.size(); ++i) {
        const TLoaded& v = it->second[i];
        if (!v.ok && absentFails) return false;
        if (FVarList[i]->IsStringKind())
            FVarList[i]->SetText(v.ok ? v.text : std::string());
        else
            FVarList[i]->SetNumber(v.ok ? v.number : ParserNaN());
    }
    return true;
}

// Protection is not part of the cache, so with caching it is found by reading each value again.
// Without caching, the values come through the paths when a path scope is open and through the
// table's GetValue otherwise. Absent values become an empty text or the parser's NaN unless
// absentFails stops the load.
bool TTableFilter::LoadValues(std::int32_t AID, bool absentFails, bool* anyProtected) {
    if (anyProtected) *anyProtected = false;
    if (FCaching > 0) {
        if (anyProtected)
            for (auto* v : FVars) {
                TValue* val = nullptr;
                if (FTable->GetValue(AID, v, val) && val->IsProtected()) *anyProtected = true;
            }
        return LoadCachedValues(AID, absentFails);
    }
    Paths();
    for (size_t i = 0; i < FVars.size(); ++i) {
        TParserVariable* word = FVarList[i];
        const TValue* value = InputValue(i, AID, anyProtected);
        if (!value && absentFails) return false;
        if (word->IsStringKind())
            word->SetText(value ? LowerCase(value->AsStringFor(*FVars[i], true)) : std::string());
        else
            word->SetNumber(NumberOf(i, value));
    }
    return true;
}

// The paths are rebuilt whenever their count differs from the bound variables; Bind clears them,
// so a new binding always gets new paths.
const std::vector<TValuePath>& TTableFilter::Paths() {
    if (FPathScopes > 0 && FPaths.size() != FVars.size()) {
        FPaths.clear();
        for (const TVariable* v : FVars) FPaths.emplace_back(*FTable, *v);
    }
    return FPaths;
}

// Reads only and changes no state, which lets GetAllAsDouble call it from several threads. A
// missing value counts as absent: the result is null.
const TValue* TTableFilter::InputValue(size_t i, std::int32_t AID, bool* anyProtected) const {
    // As the table's GetAsString and GetAsDouble read it.
    TValue* value = nullptr;
    const bool found = FPaths.empty() ? FTable->GetValue(AID, FVars[i], value) : FPaths[i].Get(AID, value);
    if (anyProtected && found && value->IsProtected()) *anyProtected = true;
    return found && !value->Missing() ? value : nullptr;
}

double TTableFilter::NumberOf(size_t i, const TValue* value) const {
    return value ? TKernoTable::NumberOf(*value, *FVars[i]) : ParserNaN();
}

// An unbound filter and a record lacking any input both fail. The table's filter is held off by
// TFilterOff while the test runs, since the reads below go through GetValue, which itself asks
// IsFiltered.
bool TTableFilter::HasID(std::int32_t AID) {
    TFilterOff off(FTable);
    if (!FBound) return false;
    if (!LoadValues(AID, true)) return false;
    FCurrentID = AID;
    // A math error belongs to this record's values: the record fails the
    // test, as with a missing value, and the other records are still tested.
    try {
        return FParser->GetAsBoolean(FExprIndex);
    } catch (const EKernoError&) {
        return false;
    }
}

// Does nothing for an expression that did not compile.
void TTableFilter::CheckCondition() {
    if (FCompiled) FParser->CheckBoolean(FExprIndex);
}

// The value is kept in FDefined and the parser is given its address, so the parser reads the value
// from there.
void TTableFilter::DefineVariable(const std::string& AVarName, double AValue) {
    FDefined.push_back(AValue);
    DefineVariable(AVarName, &FDefined.back());
}

void TTableFilter::DefineVariable(const std::string& AVarName, double* AValue) {
    FParser->DefineVariable(AVarName, AValue);
    // FAnyDefined stops NewBoundParser from making more parsers, since those would know nothing of
    // the defined names.
    FAnyDefined = true;
}

// Compiles the expression in a fresh parser, as Bind does. The parser is accepted only when its
// words match FVarList one for one, by name and kind, so word i can be given the number loaded for
// FVars[i]. Null means the caller evaluates those records with the main parser instead.
std::unique_ptr<TKernoParser> TTableFilter::NewBoundParser(std::vector<TParserVariable*>& words) const {
    if (!FBound || FAnyDefined) return nullptr;
    std::unique_ptr<TKernoParser> parser = DatabaseForExpressions().CreateParser();
    if (!parser) return nullptr;
    // As Bind compiles it.
    try {
        parser->AddExpression(FExpression);
        parser->GetGeneratedVars(words);
        if (!words.empty()) {
            parser->AddExpression(FExpression);
            parser->GetGeneratedVars(words);
        }
    } catch (const EKernoError&) {
        return nullptr;
    }
    if (words.size() != FVarList.size()) return nullptr;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i]->Name() != FVarList[i]->Name() || words[i]->IsStringKind() != FVarList[i]->IsStringKind())
            return nullptr;
    return parser;
}

bool TCalculatedField::GetAsDouble(std::int32_t AID, double& Val) {
    bool prot = false;
    return GetAsDouble(AID, Val, prot);
}

// Binds on demand. The values are loaded with absentFails false, so a missing input reaches the
// expression as NaN or an empty text, and the expression decides the result.
bool TCalculatedField::GetAsDouble(std::int32_t AID, double& Val, bool& Protected) {
    Protected = false;
    if (!FBound && !Bind()) return false;
    // Calculated values do not depend on which records a filter shows.
    TFilterOff off(FTable);
    LoadValues(AID, false, &Protected);
    return Evaluate(AID, Val);
}

// Returns false, computing nothing, when it cannot give the same results as the one-by-one path:
// the field is unbound, values are cached, an input is a text, a path passes through a filtered
// table, or a path reads the written column. On true, results[k] belongs to ids[k].
bool TCalculatedField::GetAllAsDouble(std::span<const std::int32_t> ids, const TVariable& written,
                                      std::vector<TResult>& results) {
    if (!FBound || Caching()) return false;
    TFilterOff off(FTable);
    const std::vector<TValuePath>& paths = Paths();
    if (paths.size() != FVars.size()) return false;
    for (size_t i = 0; i < FVars.size(); ++i)
        if (FVarList[i]->IsStringKind() || paths[i].MeetsFilter() || paths[i].Reads(written)) return false;
    const size_t n = FVars.size();
    // Row k holds record k's inputs: numbers[k * n + i] is input i.
    std::vector<double> numbers(ids.size() * n);
    results.assign(ids.size(), TResult());
    auto compute = [&](TKernoParser& parser, const std::vector<TParserVariable*>& bound, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            for (size_t i = 0; i < n; ++i) bound[i]->SetNumber(numbers[k * n + i]);
            results[k].Ok = Evaluate(parser, results[k].Value);
        }
    };
    // Reading changes nothing, so the records' inputs are read in blocks on
    // several threads, each block into its own place. An expression that
    // draws no random numbers gives a record the same whichever parser runs
    // it and when: then each thread also computes its blocks, with a parser
    // of its own (the first thread with this one). Blocks left are computed
    // here afterwards, in record order. A block is large enough that a table
    // of a couple of thousand records stays on one thread: a thread and a
    // parser of its own for each field cost more than they save there.
    constexpr size_t kBlock = 2048;
    // Example: 5000 IDs give (5000 + 2047) / 2048 = 3 blocks: records 0..2047, 2048..4095 and
    // 4096..4999.
    const int blocks = static_cast<int>((ids.size() + kBlock - 1) / kBlock);
    const bool repeatable = FParser->CurrentIsRepeatable();
    std::vector<std::unique_ptr<TKernoParser>> parsers(static_cast<size_t>(WorkersFor(blocks)));
    std::vector<std::vector<TParserVariable*>> words(parsers.size());
    // The entries of parsers, words and tried are indexed by worker, so they assume a worker index
    // runs one block at a time. char rather than bool keeps each block's flag in its own byte:
    // std::vector<bool> packs bits, and writes from two threads would touch the same byte.
    std::vector<char> tried(parsers.size(), 0), computed(static_cast<size_t>(blocks), 0);
    auto range = [&](int block) {
        const size_t begin = static_cast<size_t>(block) * kBlock;
        return std::pair(begin, std::min(ids.size(), begin + kBlock));
    };
    ParallelFor(blocks, [&](int block, int worker) {
        const auto [begin, end] = range(block);
        for (size_t k = begin; k < end; ++k) {
            bool anyProtected = false;
            for (size_t i = 0; i < n; ++i) numbers[k * n + i] = NumberOf(i, InputValue(i, ids[k], &anyProtected));
            results[k].Protected = anyProtected;
        }
        // A non-repeatable expression leaves every block uncomputed here, so all its results are
        // computed afterwards on the main parser, in record order.
        if (!repeatable) return;
        const auto w = static_cast<size_t>(worker);
        if (w == 0) {
            compute(*FParser, FVarList, begin, end);
        } else {
            // Each worker tries to make its parser once; when NewBoundParser fails, that worker's
            // blocks stay uncomputed.
            if (!tried[w]) parsers[w] = NewBoundParser(words[w]);
            tried[w] = 1;
            if (!parsers[w]) return;
            compute(*parsers[w], words[w], begin, end);
        }
        computed[static_cast<size_t>(block)] = 1;
    });
    for (int block = 0; block < blocks; ++block)
        if (!computed[static_cast<size_t>(block)]) {
            const auto [begin, end] = range(block);
            compute(*FParser, FVarList, begin, end);
        }
    // Leaves the current ID where a one-by-one run over the same IDs would have left it.
    if (!ids.empty()) FCurrentID = ids.back();
    return true;
}

// The record is noted as current before the main parser evaluates it.
bool TCalculatedField::Evaluate(std::int32_t AID, double& Val) {
    FCurrentID = AID;
    return Evaluate(*FParser, Val);
}

bool TCalculatedField::Evaluate(TKernoParser& parser, double& Val) {
    double r = 0;
    // A math error (an overflow, say) leaves this record without a value, as
    // a NaN result does, rather than stopping the whole recomputation.
    try {
        r = parser.EvaluateCurrent();
    } catch (const EKernoError&) {
        return false;
    }
    // NaN, the parser's own NaN and infinities all count as no result; only finite numbers are
    // stored.
    if (IsParserNaN(r) || !std::isfinite(r)) return false;
    Val = r;
    return true;
}

// True when any input the expression reads has a protected value for this record.
bool TCalculatedField::IsProtected(std::int32_t AID) {
    TFilterOff off(FTable);
    for (auto* v : FVars) {
        TValue* val = nullptr;
        if (FTable->GetValue(AID, v, val) && val->IsProtected()) return true;
    }
    return false;
}

// ---- TKernoTable

TKernoTable::TKernoTable(std::string aName) : FTableName(std::move(aName)) {
    // The table's own ID variable. AddUniqueField renames it when another table links to this one
    // through a key field.
    FID = std::make_unique<TVariable>(this, "ID", "Internal number", "Integer");
}

TKernoTable::~TKernoTable() = default;

TVariable* TKernoTable::AddUniqueField(const std::string& aName, const std::string& aFullName, std::string_view AType,
                                       TKernoTable* AIDTable) {
    // The limit is TUniqueTableRecord::MaxKeys, which matches the fixed-size key arrays of a
    // unique record.
    if (FUniqueFields.Count() >= TUniqueTableRecord::MaxKeys)
        throw EKernoError("Table " + FTableName + " cannot have more than four key fields");
    // A key that links to another table gives that table's ID variable its own name and full name.
    if (AIDTable) {
        AIDTable->FID->SetName(aName);
        AIDTable->FID->SetFullName(aFullName);
    }
    return FUniqueFields.Add(std::make_unique<TVariable>(this, aName, aFullName, AType, AIDTable));
}

TVariable* TKernoTable::AddAdditionalField(const std::string& aName, const std::string& aFullName,
                                           std::string_view AType, TKernoTable* AIDTable, const std::string& AExpr) {
    // An existing field takes only the non-empty arguments: its type and expression stay as they
    // were when the call leaves them empty, and AIDTable is not applied to it.
    auto update = [&](TVariable* v) {
        if (!aFullName.empty()) v->SetFullName(aFullName);
        if (!AType.empty()) v->SetValueTypeStr(AType);
        if (!AExpr.empty()) v->SetExpression(AExpr);
        return v;
    };
    if (TVariable* v = FindAdditionalField(aName)) return update(v);
    int k = FindUniqueField(aName);
    if (k >= 0) return update(FUniqueFields.At(k));
    // A name that is empty after trimming is refused, and only once no field of that name exists.
    if (TrimText(aName).empty()) throw EKernoError("A variable needs a name");
    auto v = std::make_unique<TVariable>(this, aName, aFullName, AType, AIDTable);
    v->SetExpression(AExpr);
    return AdoptField(std::move(v));
}

// Returns null, and takes no column, when FAdditionalFields.Add yields no field. Example: columns
// [a, freed, c] give the new field column 1; with no gap a new column is appended. The reused
// column's ByID index is emptied first.
TVariable* TKernoTable::AdoptField(std::unique_ptr<TVariable> v) {
    TVariable* field = FAdditionalFields.Add(std::move(v));
    if (!field) return nullptr;
    // A column freed by a removed variable is taken again.
    size_t c = 0;
    while (c < FColumns.size() && FColumns[c].Variable) ++c;
    if (c == FColumns.size()) FColumns.emplace_back();
    FColumns[c].Variable = field;
    FColumns[c].ByID.clear();
    field->FColumn = static_cast<int>(c);
    MarkFieldNames();
    return field;
}

// Sets one bit per field name in FNameBits, a quick "surely not here" test for ColumnOf: word (h
// >> 6) % size, bit h & 63. Clearing FRecentFields drops cached pointers that a rename or removal
// could leave stale.
void TKernoTable::MarkFieldNames() {
    FRecentFields.fill(nullptr);
    FNameBits.fill(0);
    for (const TVariable* v : FAdditionalFields) {
        const std::size_t h = v->NameHash();
        FNameBits[(h >> 6) % FNameBits.size()] |= std::uint64_t{1} << (h & 63);
    }
}

// A field's own FColumn answers at once when that column still belongs to it. Any other variable
// is found by exact name, provided the name bits do not rule the name out first.
int TKernoTable::ColumnOf(const TVariable* aVariable) const {
    const int own = aVariable->FColumn;
    if (own >= 0 && static_cast<size_t>(own) < FColumns.size() && FColumns[static_cast<size_t>(own)].Variable == aVariable)
        return own;
    const std::size_t h = aVariable->NameHash();
    if (!(FNameBits[(h >> 6) % FNameBits.size()] >> (h & 63) & 1)) return -1;
    // Names are unique without regard to case, so at most one field has
    // exactly this name; comparing hashes first is quicker than a search by
    // name for the few dozen fields of a table.
    for (size_t c = 0; c < FColumns.size(); ++c) {
        const TVariable* field = FColumns[c].Variable;
        if (field && field->NameHash() == h && field->Name() == aVariable->Name()) return static_cast<int>(c);
    }
    return -1;
}

int TKernoTable::FindUniqueField(std::string_view aField) const {
    for (int i = 0; i < FUniqueFields.Count(); ++i)
        if (SameText(FUniqueFields.At(i)->Name(), aField)) return i;
    return -1;
}

// Relies on FAdditionalFields.Search; FindRecord checks the exact case of the name afterwards.
TVariable* TKernoTable::FindAdditionalField(std::string_view aName) const {
    int i = 0;
    return FAdditionalFields.Search(aName, i) ? FAdditionalFields.At(i) : nullptr;
}

// Two cache slots per name, remembering the last fields found. A hit needs the exact name, so a
// differently cased request goes to the search. A miss that finds a field fills the second slot
// when only the first is taken, and overwrites the first otherwise.
TVariable* TKernoTable::FindDataField(std::string_view aName) {
    if (aName.empty()) return FindAdditionalField(aName);
    // Field names are unique without regard to case, so a field of exactly
    // this name is the one the search finds. The name's first and last eight
    // bytes (cheaper than a hash of all of them) pick two places for it.
    const size_t n = aName.size();
    std::uint64_t h = n;
    if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, aName.data(), 8);
        std::memcpy(&tail, aName.data() + n - 8, 8);
        h ^= head * 0x9E3779B97F4A7C15ull ^ tail * 0xC2B2AE3D27D4EB4Full;
    } else {
        // Example: "Age" gives h = 3, then 3*31+65 = 158, 158*31+103 = 5001, 5001*31+101 = 155132,
        // before the final mix.
        for (char c : aName) h = h * 31 + static_cast<unsigned char>(c);
    }
    h *= 0x9E3779B97F4A7C15ull;
    TVariable*& first = FRecentFields[(h >> 58) % FRecentFields.size()];
    TVariable*& second = FRecentFields[(h >> 52) % FRecentFields.size()];
    if (first && first->Name() == aName) return first;
    if (second && second->Name() == aName) return second;
    TVariable* found = FindAdditionalField(aName);
    if (found) (first && !second ? second : first) = found;
    return found;
}

// A variable that is no additional field (a key, say) is only renamed. Otherwise the name must be
// free among other fields and key fields; the same variable under another case is allowed. The
// field is taken out and added again so the sorted collection stays ordered by name, and the name
// bits are rebuilt.
void TKernoTable::RenameVariable(TVariable* aVariable, const std::string& aNewName) {
    int index = FAdditionalFields.IndexOf(aVariable);
    if (index < 0) {
        aVariable->SetName(aNewName);
        return;
    }
    TVariable* other = FindAdditionalField(aNewName);
    if ((other && other != aVariable) || FindUniqueField(aNewName) >= 0)
        throw EKernoError("Variable " + aNewName + " already exists");
    auto holder = FAdditionalFields.Extract(index);
    holder->SetName(aNewName);
    FAdditionalFields.Add(std::move(holder));
    MarkFieldNames();
}

// The full ID spreads linked keys into their own full IDs. Example: keys [L linked to a table of 2
// full IDs, B] give full-ID fields 0 and 1 from L's table and 2 as B. Depends on NFullIDs having
// been set by SetFullNIDs; past the end it returns null.
TVariable* TKernoTable::GetFullIDField(int Index) const {
    for (auto* f : FUniqueFields) {
        int n = f->IDTable() ? f->IDTable()->NFullIDs() : 1;
        if (Index < n) return f->IDTable() ? f->IDTable()->GetFullIDField(Index) : f;
        Index -= n;
    }
    return nullptr;
}

// Stores the count in this table and in every table it links to. A chain deeper than kMaxLinkDepth
// is taken as a table linked to itself and raises an error.
int TKernoTable::ComputeFullNIDs(int depth) {
    if (depth > kMaxLinkDepth) throw EKernoError("Table " + FTableName + " links to itself");
    int n = 0;
    for (auto* f : FUniqueFields) n += f->IDTable() ? f->IDTable()->ComputeFullNIDs(depth + 1) : 1;
    FNFullIDs = n;
    return n;
}

void TKernoTable::SetFullNIDs() { ComputeFullNIDs(0); }

// Example: keys " x" and "y " give "|x|y". Only the first FUniqueFields.Count() keys are read, so
// callers check the size first.
std::string TKernoTable::KeyText(std::span<const std::string_view> keys) const {
    std::string text;
    for (int i = 0; i < FUniqueFields.Count(); ++i) {
        text += '|';
        text += TrimmedView(keys[static_cast<size_t>(i)]);
    }
    return text;
}

// New keys wait in FNewKeys until flushed, so they are moved into FUniqueRecords before the sorted
// search.
int TKernoTable::GetIndex(std::span<const std::string> keys) const {
    if (static_cast<int>(keys.size()) < FUniqueFields.Count()) throw EKernoError("Not enough fields");
    std::string text = WithViews(keys, [this](std::span<const std::string_view> v) { return KeyText(v); });
    FlushNewKeys();
    int index = 0;
    return FUniqueRecords.Search(text, index) ? index : -1;
}

// The hash look-up receives keys as AddKey makes them, so unlike GetIndex it needs no flush.
TUniqueTableRecord* TKernoTable::FindKey(std::string_view keyText) const {
    return FKeyLookup.Find(keyText);
}

// The flag is checked before taking the lock and again under it, so only one thread merges the
// waiting keys and the usual case takes no lock. The order is by prefix and then CompareText,
// stable, so equal texts keep their insertion order; the sorted batch is merged into
// FUniqueRecords in one step.
void TKernoTable::FlushNewKeys() const {
    if (!FHasNewKeys.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(FNewKeysLock);
    if (!FHasNewKeys.load(std::memory_order_relaxed)) return;
    // In key-index order; the first eight lower-case bytes of each key text,
    // kept beside it, decide most comparisons without reading the records.
    struct TSortKey {
        std::uint64_t prefix;
        TUniqueTableRecord* rec;
    };
    std::vector<TSortKey> order;
    order.reserve(FNewKeys.size());
    for (auto& r : FNewKeys) order.push_back({TextPrefix(r->FValueString), r.release()});
    std::stable_sort(order.begin(), order.end(), [](const TSortKey& a, const TSortKey& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return CompareText(a.rec->FValueString, b.rec->FValueString) < 0;
    });
    for (size_t i = 0; i < order.size(); ++i) FNewKeys[i].reset(order[i].rec);
    FUniqueRecords.AddManySorted(std::move(FNewKeys));
    FNewKeys.clear();
    FHasNewKeys.store(false, std::memory_order_release);
}

// Each key is trimmed and turned into a checked value; a refused text still yields whatever
// CreateCheckedValue returns. FLinked holds the linked table's ID, or 0 when the key is not linked
// or not an integer.
void TKernoTable::SetKeys(TUniqueTableRecord& rec, std::span<const std::string_view> keys, std::string keyText) {
    for (int i = 0; i < FUniqueFields.Count(); ++i) {
        auto k = static_cast<size_t>(i);
        rec.FKeys[k] = TrimText(keys[k]);
        rec.FValues[k].reset();
        TVariable* field = FUniqueFields.At(i);
        bool refused = false;
        rec.FValues[k] = field->CreateCheckedValue(rec.FKeys[k], refused);
        rec.FLinked[k] = 0;
        if (field->IDTable())
            if (auto linked = ParseInteger(rec.FKeys[k])) rec.FLinked[k] = *linked;
    }
    rec.FValueString = std::move(keyText);
}

std::int32_t TKernoTable::AddID(std::span<const std::string> keys) {
    return WithViews(keys, [this](std::span<const std::string_view> v) { return AddKey(v); });
}

std::int32_t TKernoTable::AddKey(std::span<const std::string_view> keys) {
    if (static_cast<int>(keys.size()) < FUniqueFields.Count()) throw EKernoError("Not enough fields");
    std::string keyText = KeyText(keys);
    const std::uint64_t hash = FKeyLookup.HashOf(keyText);
    if (TUniqueTableRecord* found = FKeyLookup.Find(keyText, hash)) return found->ID();
    std::int32_t id = 1;
    if (auto* last = FUniqueRecIDs.Last()) {
        if (last->ID() == INT32_MAX) throw EKernoError("Too many records in table " + FTableName);
        id = last->ID() + 1;
    }
    auto rec = std::make_unique<TUniqueTableRecord>();
    rec->SetID(id);
    SetKeys(*rec, keys, std::move(keyText));
    TUniqueTableRecord* p = rec.get();
    // It becomes visible to FindKey and to the by-ID table at once; the sorted key index only gets
    // it at the next FlushNewKeys.
    FKeyLookup.Add(p->FValueString, p, hash);
    {
        std::lock_guard<std::mutex> lock(FNewKeysLock);
        FNewKeys.push_back(std::move(rec));
        FHasNewKeys.store(true, std::memory_order_release);
    }
    FUniqueRecIDs.Add(p);
    if (FKeyByID.size() <= static_cast<size_t>(id)) FKeyByID.resize(static_cast<size_t>(id) + 1, nullptr);
    FKeyByID[static_cast<size_t>(id)] = p;
    return id;
}

// Turns full-ID values into this table's own keys. A linked field takes the next NFullIDs values,
// resolved by linkedID, and becomes that ID's decimal text held in own.ids; any other field takes
// one value. Example: [L with 2 full IDs, B] and values "p","q","b" give L's ID text (say "17")
// and "b". False when linkedID finds no record.
bool TKernoTable::OwnKeys(std::span<const std::string_view> values, TLinkedID linkedID, TOwnKeys& own) {
    size_t pos = 0;
    own.count = 0;
    for (auto* f : FUniqueFields) {
        // A linked field may start at the end of the values; its table raises the error itself if
        // it needs more.
        if (pos > values.size() || (!f->IDTable() && pos == values.size())) throw EKernoError("Not enough fields");
        std::string_view& key = own.keys[own.count];
        if (TKernoTable* linked = f->IDTable()) {
            auto sub = linkedID(*linked, values.subspan(pos));
            if (!sub) return false;
            auto& text = own.ids[own.count];
            const char* end = std::to_chars(text.data(), text.data() + text.size(), *sub).ptr;
            key = std::string_view(text.data(), static_cast<size_t>(end - text.data()));
            pos += static_cast<size_t>(linked->NFullIDs());
        } else {
            key = values[pos++];
        }
        ++own.count;
    }
    return true;
}

std::int32_t TKernoTable::AddFullID(std::span<const std::string> values) {
    return WithViews(values, [this](std::span<const std::string_view> v) { return AddFullKey(v); });
}

// Consecutive data lines usually belong to one record, so the last full ID and its result are
// kept. They count only while no table's keys have changed since. Linked tables are added through
// as needed, so OwnKeys never fails here.
std::int32_t TKernoTable::AddFullKey(std::span<const std::string_view> values) {
    // The data lines of one record follow one another.
    const auto n = static_cast<size_t>(FNFullIDs);
    if (FLastFullIDResult != 0 && values.size() >= n && FLastFullIDAge == KeyChanges().load() &&
        std::equal(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), FLastFullID.begin(),
                   FLastFullID.end()))
        return FLastFullIDResult;
    TOwnKeys own;
    OwnKeys(values, [](TKernoTable& linked, std::span<const std::string_view> v) -> std::optional<std::int32_t> {
        return linked.AddFullKey(v);
    }, own);
    const std::int32_t id = AddKey(own.View());
    FLastFullID.resize(std::min(n, values.size()));
    for (size_t i = 0; i < FLastFullID.size(); ++i) FLastFullID[i] = values[i];
    FLastFullIDResult = id;
    FLastFullIDAge = KeyChanges().load();
    return id;
}

// Raising the shared counter makes every table's memory of its last full ID stale, not only this
// table's.
void TKernoTable::KeysChanged() {
    ++KeyChanges();
    FLastFullIDResult = 0;
}

bool TKernoTable::FindFullID(std::span<const std::string> values, std::int32_t& ID) {
    return WithViews(values, [&](std::span<const std::string_view> v) { return FindFullKey(v, ID); });
}

// Like AddFullKey, but adds nothing: an unknown linked or own key makes the result false.
bool TKernoTable::FindFullKey(std::span<const std::string_view> values, std::int32_t& ID) {
    TOwnKeys own;
    if (!OwnKeys(values, [](TKernoTable& linked, std::span<const std::string_view> v) -> std::optional<std::int32_t> {
            std::int32_t sub = 0;
            if (!linked.FindFullKey(v, sub)) return std::nullopt;
            return sub;
        }, own))
        return false;
    if (static_cast<int>(own.count) < FUniqueFields.Count()) throw EKernoError("Not enough fields");
    TUniqueTableRecord* found = FindKey(KeyText(own.View()));
    if (!found) return false;
    ID = found->ID();
    return true;
}

// Appends to values without clearing them, depth first through linked tables. On false, the values
// appended so far stay.
bool TKernoTable::GetFullID(std::int32_t AID, std::vector<std::string>& values) const {
    const TUniqueTableRecord* rec = UniqueRecordOf(AID);
    if (!rec) return false;
    for (int i = 0; i < FUniqueFields.Count(); ++i) {
        const std::string& key = rec->KeyText(i);
        if (TKernoTable* linked = FUniqueFields.At(i)->IDTable()) {
            auto sub = ParseInteger(key);
            if (!sub || !linked->GetFullID(*sub, values)) return false;
        } else {
            values.push_back(key);
        }
    }
    return true;
}

// Each value is followed by the delimiter, the last one too: "a", "b" with ";" give "a;b;". Empty
// when the ID is unknown.
std::string TKernoTable::GetFullIDName(std::int32_t AID, std::string_view Delimiter) const {
    std::vector<std::string> values;
    if (!GetFullID(AID, values)) return {};
    std::string out;
    for (const auto& v : values) {
        out += v;
        out += Delimiter;
    }
    return out;
}

// ---- data

int TKernoTable::IndexOfRecord(const TTableRecord* rec) const {
    if (!rec) return -1;
    int index = 0;
    if (!FRecords.Search(rec->ID(), index)) return -1;
    for (int i = index; i < FRecords.Count() && FRecords.At(i)->ID() == rec->ID(); ++i)
        if (FRecords.At(i) == rec) return i;
    return -1;
}

// The index grows at least to twice its size. Example: size 6 and ID 7 give 12 entries, and size 0
// and ID 5 give 6.
void TKernoTable::IndexRecord(TTableRecord* rec, int column) {
    rec->FColumn = column;
    if (column < 0) return;
    auto& byID = FColumns[static_cast<size_t>(column)].ByID;
    const auto id = static_cast<size_t>(rec->ID());
    if (byID.size() <= id) byID.resize(std::max(id + 1, byID.size() * 2), nullptr);
    byID[id] = rec;
}

// The slot is cleared only while it still points to this record.
void TKernoTable::UnindexRecord(const TTableRecord* rec) {
    if (rec->FColumn < 0 || static_cast<size_t>(rec->FColumn) >= FColumns.size()) return;
    auto& byID = FColumns[static_cast<size_t>(rec->FColumn)].ByID;
    const auto id = static_cast<size_t>(rec->ID());
    if (id < byID.size() && byID[id] == rec) byID[id] = nullptr;
}

void TKernoTable::InsertRecord(std::int32_t AID, int column, std::unique_ptr<TTableRecord> rec) {
    rec->SetID(AID);
    IndexRecord(FRecords.Add(std::move(rec)), column);
}

bool TKernoTable::AddFullRecord(std::span<const std::string> values) {
    return WithViews(values, [this](std::span<const std::string_view> v) { return AddFullDatum(v); });
}

// Values are the full ID, then the field name, then the datum. The key record is added even when
// the field is unknown, and false comes back then. An empty datum deletes the existing record, if
// any.
bool TKernoTable::AddFullDatum(std::span<const std::string_view> values) {
    const auto n = static_cast<size_t>(FNFullIDs);
    if (values.size() < n + 2) throw EKernoError("Not enough fields");
    const std::int32_t id = AddFullKey(values.first(n));
    TVariable* var = FindDataField(TrimmedView(values[n]));
    const std::string_view datum = values[n + 1];
    if (!var) return false;
    if (datum.empty()) {
        if (TTableRecord* rec = Datum(id, var->FColumn)) {
            SetCursor(IndexOfRecord(rec));
            Delete();
        }
        return true;
    }
    const std::string text(datum);
    if (TTableRecord* rec = Datum(id, var->FColumn)) {
        SetCursor(IndexOfRecord(rec));
        TValue* value = rec->Value();
        // Acceptance is judged before the text is written: a protected form is always accepted,
        // and plain text only when the value is unprotected and the variable accepts it. The text
        // is written either way.
        bool accepted = IsEncrypted(text) || (!value->IsProtected() && var->CheckValue(text));
        value->SetAsString(text);
        // A missing value is never kept as a record.
        if (value->Missing())
            Delete();
        else if (value->IsProtected())
            if (TKerno* db = KernoDatabase()) db->SetHasProtected(true);
        return accepted;
    }
    // A refused text is not stored as the new value's zero.
    auto rec = TTableRecord::New(this, var);
    // WriteCheckedText refuses the text, nothing is stored, and the result is false. A missing
    // value stores nothing but counts as accepted.
    if (!rec || !var->WriteCheckedText(*rec->Value(), text)) return false;
    if (rec->Value()->Missing()) return true;
    if (rec->Value()->IsProtected())
        if (TKerno* db = KernoDatabase()) db->SetHasProtected(true);
    InsertRecord(id, var->FColumn, std::move(rec));
    return true;
}

// An existing record is changed in place, or deleted when there is no datum or its value ends
// missing. A new record copies the datum's value, already converted by CalculatedDatum, instead of
// converting the text again. With pending, the record is indexed now so Datum finds it, but joins
// FRecords only in AddRecords.
void TKernoTable::StoreCalculated(std::int32_t AID, TVariable* aVariable, const TCalculatedDatum* datum, bool prot,
                                  std::vector<std::unique_ptr<TTableRecord>>* pending) {
    const int column = ColumnOf(aVariable);
    if (TTableRecord* rec = Datum(AID, column)) {
        SetCursor(IndexOfRecord(rec));
        TValue* value = rec->Value();
        if (datum) {
            // Protection is lifted so the new text is written as plain text, then set to this
            // result's protection.
            value->SetIsProtected(false);
            value->SetAsString(datum->Text);
            value->SetIsProtected(prot);
        }
        if (!datum || value->Missing()) Delete();
    } else if (datum) {
        if (!datum->Written || datum->Written->Value()->Missing()) return;
        auto rec = TTableRecord::New(this, *datum->Written->Value());
        if (!rec) return;
        rec->Value()->SetIsProtected(prot);
        if (pending) {
            rec->SetID(AID);
            IndexRecord(rec.get(), column);
            pending->push_back(std::move(rec));
        } else {
            InsertRecord(AID, column, std::move(rec));
        }
    }
    if (prot)
        if (TKerno* db = KernoDatabase()) db->SetHasProtected(true);
}

// Converts the text once, into a value of the variable's own class; TCalculatedResults keeps this
// for every repeat of the same result.
TCalculatedDatum TKernoTable::CalculatedDatum(TVariable* aVariable, std::string text) {
    TCalculatedDatum datum{std::move(text), TTableRecord::New(this, aVariable)};
    // A text the variable refuses leaves the new value as it was made.
    if (datum.Written) aVariable->WriteCheckedText(*datum.Written->Value(), datum.Text);
    return datum;
}

// Sorts by counting. Example: IDs [5, 3, 5] give first 3, counts [0,1,0,2] and starts [0,1,1,3].
// Walking backwards, the last ID-5 record goes to 1, ID 3 to 0 and the first ID-5 record to 2, so
// a later record of an ID comes first. The cursor is reset afterwards.
void TKernoTable::AddRecords(std::vector<std::unique_ptr<TTableRecord>>&& records) {
    if (!records.empty()) {
        // In ID order, and a later record of an ID before the earlier ones, as
        // one by one: the IDs are the table's record IDs, so a count per ID
        // places them without a sort.
        const auto [low, high] = std::minmax_element(
            records.begin(), records.end(), [](const auto& a, const auto& b) { return a->ID() < b->ID(); });
        const std::int64_t first = (*low)->ID();
        std::vector<std::size_t> start(static_cast<size_t>((*high)->ID() - first) + 2, 0);
        for (const auto& r : records) ++start[static_cast<size_t>(r->ID() - first) + 1];
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        std::vector<std::unique_ptr<TTableRecord>> sorted(records.size());
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            sorted[start[static_cast<size_t>((*r)->ID() - first)]++] = std::move(*r);
        // Each record is indexed again under its own column, so ByID points to the record that
        // FRecords now holds.
        for (auto& r : sorted) IndexRecord(r.get(), r->FColumn);
        FRecords.AddManySorted(std::move(sorted));
    }
    SetCursor(-1);
}

// Hidden only when filtering is on, a filter exists, and the record fails it.
bool TKernoTable::IsFiltered(std::int32_t AID) const { return FFiltered && FFilter && !FFilter->HasID(AID); }

bool TKernoTable::GetValue(std::int32_t AID, const TVariable* AVariable, TValue*& Val) const {
    return GetValueAt(AID, AVariable, Val, 0);
}

// Order: this record's own datum, then the owner's key value when this table owns the variable,
// otherwise linked tables in key order, and last a reference held as an ordinary datum. Depth
// stops a table linked to itself. Val is null whenever the result is false.
bool TKernoTable::GetValueAt(std::int32_t AID, const TVariable* AVariable, TValue*& Val, int depth) const {
    Val = nullptr;
    if (!AVariable || depth > kMaxLinkDepth || IsFiltered(AID)) return false;
    if (TTableRecord* rec = Datum(AID, ColumnOf(AVariable))) {
        Val = rec->Value();
        return true;
    }
    TKernoTable* owner = AVariable->Table();
    TUniqueTableRecord* rec = UniqueRecordOf(AID);
    if (owner == this) {
        if (const int k = KeyFieldOf(AVariable); k >= 0) {
            if (!rec || !rec->Values(k)) return false;
            Val = rec->Values(k);
            return true;
        }
    } else if (rec) {
        for (int i = 0; i < FUniqueFields.Count(); ++i) {
            TKernoTable* linked = FUniqueFields.At(i)->IDTable();
            const std::int32_t sub = rec->FLinked[static_cast<size_t>(i)];
            if (linked && sub != 0 && linked->GetValueAt(sub, AVariable, Val, depth + 1)) return true;
        }
    }
    if (const TTableRecord* ref = Datum(AID, ReferenceColumn(owner))) {
        const TUniqueTableRecord* found = Referenced(*owner, *ref);
        if (found && owner->GetValueAt(found->ID(), AVariable, Val, depth + 1)) return true;
    }
    Val = nullptr;
    return false;
}

// Matches the field itself or a key field of the same name under any case.
int TKernoTable::KeyFieldOf(const TVariable* aVariable) const {
    for (int i = 0; i < FUniqueFields.Count(); ++i)
        if (FUniqueFields.At(i) == aVariable || SameText(FUniqueFields.At(i)->Name(), aVariable->Name())) return i;
    return -1;
}

// Only an owner with a single key field can be referenced by value, through an additional field
// named like that key.
int TKernoTable::ReferenceColumn(const TKernoTable* owner) const {
    // A reference by value: this table holds the key of the variable's table
    // as an ordinary datum.
    if (!owner || owner == this || owner->FUniqueFields.Count() != 1) return -1;
    const TVariable* refField = FindAdditionalField(owner->FUniqueFields.At(0)->Name());
    return refField ? refField->FColumn : -1;
}

// Example: a datum "42" is looked up as the key text "|42". The text is taken without protection,
// so a protected datum still finds its key.
const TUniqueTableRecord* TKernoTable::Referenced(const TKernoTable& owner, const TTableRecord& ref) {
    const std::string key = ref.Value()->AsStringNoProt();
    const std::string_view view = key;
    return owner.FindKey(owner.KeyText(std::span<const std::string_view>(&view, 1)));
}

bool TKernoTable::GetAsDouble(std::int32_t AID, const TVariable* AVariable, double& Val) const {
    TValue* v = nullptr;
    if (!GetValue(AID, AVariable, v) || v->Missing()) return false;
    Val = NumberOf(*v, *AVariable);
    return true;
}

// A value read for another variable (a linked or category view) is converted for that variable;
// the value's own variable reads it as it is.
double TKernoTable::NumberOf(const TValue& value, const TVariable& AVariable) {
    return &AVariable != value.Parent() ? value.FloatFor(AVariable) : value.AsFloat();
}

bool TKernoTable::GetAsString(std::int32_t AID, const TVariable* AVariable, std::string& Val, bool prot) const {
    TValue* v = nullptr;
    if (!GetValue(AID, AVariable, v) || v->Missing()) return false;
    Val = v->AsStringFor(*AVariable, prot);
    return true;
}

bool TKernoTable::GetAsExactString(std::int32_t AID, const TVariable* AVariable, std::string& Val) const {
    TValue* v = nullptr;
    if (!GetValue(AID, AVariable, v) || v->Missing()) return false;
    Val = v->ExactStringFor(*AVariable, true);
    return true;
}

// ---- cursor

void TKernoTable::SetCursor(int index) {
    // -1 stands before the first record and Count() past the last; in both cases FCurRec is null.
    FCurRecIndex = std::clamp(index, -1, FRecords.Count());
    FCurRec = (FCurRecIndex >= 0 && FCurRecIndex < FRecords.Count()) ? FRecords.At(FCurRecIndex) : nullptr;
}

bool TKernoTable::Find(std::int32_t AID) {
    int index = 0;
    // When the ID is not found, the cursor goes to the index Search gives.
    bool found = FRecords.Search(AID, index);
    SetCursor(index);
    return found;
}

bool TKernoTable::FindRecord(std::int32_t AID, std::string_view aField) {
    if (!Find(AID)) return false;
    const TVariable* field = FindAdditionalField(aField);
    // The search ignores case; only the exact name counts here.
    if (!field || field->Name() != aField) return false;
    const int index = IndexOfRecord(Datum(AID, field->FColumn));
    if (index < 0) return false;
    SetCursor(index);
    return true;
}

void TKernoTable::First() { SetCursor(0); }
void TKernoTable::Next() { SetCursor(FCurRecIndex + 1); }
void TKernoTable::Prior() { SetCursor(FCurRecIndex - 1); }

// The record after the deleted one moves into its index, so the cursor is left on it.
void TKernoTable::Delete() {
    if (FCurRecIndex < 0 || FCurRecIndex >= FRecords.Count()) return;
    UnindexRecord(FRecords.At(FCurRecIndex));
    FRecords.AtFree(FCurRecIndex);
    SetCursor(FCurRecIndex);
}

// All data of the ID go first, then its key record. Waiting keys are flushed so the key record is
// surely in FUniqueRecords before it is freed there. KeysChanged makes the full-ID memories stale.
void TKernoTable::DeleteID(std::int32_t AID) {
    Find(AID);
    while (FCurRec && FCurRec->ID() == AID) Delete();
    int index = 0;
    if (!FUniqueRecIDs.Search(AID, index)) return;
    TUniqueTableRecord* rec = FUniqueRecIDs.At(index);
    KeysChanged();
    FUniqueRecIDs.Extract(index);
    FKeyLookup.Remove(rec->FValueString);
    FKeyByID[static_cast<size_t>(AID)] = nullptr;
    FlushNewKeys();
    int at = FUniqueRecords.IndexOf(rec);
    if (at >= 0) FUniqueRecords.AtFree(at);
}

// Every record of the field is dropped in one pass: the rest are extracted from the back and added
// again in their old order. The column is freed for a later field, and the field itself goes back
// to the caller.
std::unique_ptr<TVariable> TKernoTable::RemoveVariable(const TVariable* aVariab) {
    if (!aVariab) return nullptr;
    TVariable* field = FindAdditionalField(aVariab->Name());
    if (!field) return nullptr;
    // One pass that keeps the others' records in order.
    std::vector<std::unique_ptr<TTableRecord>> kept;
    std::vector<std::unique_ptr<TTableRecord>> all;
    while (FRecords.Count() > 0) all.push_back(FRecords.Extract(FRecords.Count() - 1));
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->Value()->Parent() != field) kept.push_back(std::move(*it));
    FRecords.AddMany(std::move(kept));
    if (field->FColumn >= 0) {
        auto& column = FColumns[static_cast<size_t>(field->FColumn)];
        column.Variable = nullptr;
        std::vector<TTableRecord*>().swap(column.ByID);
        field->FColumn = -1;
    }
    SetCursor(-1);
    auto removed = FAdditionalFields.Extract(FAdditionalFields.IndexOf(field));
    MarkFieldNames();
    return removed;
}

void TKernoTable::ProtectRecords(bool prot) {
    for (auto* r : FRecords) r->Value()->SetIsProtected(prot);
}

// Drops every record and key but keeps the fields and their columns, with the by-ID indexes
// emptied.
void TKernoTable::Clear() {
    KeysChanged();
    FRecords.FreeAll();
    for (auto& column : FColumns) std::vector<TTableRecord*>().swap(column.ByID);
    FUniqueRecIDs.FreeAll();
    FKeyByID.clear();
    FKeyLookup.Clear();
    {
        std::lock_guard<std::mutex> lock(FNewKeysLock);
        FNewKeys.clear();
        FHasNewKeys.store(false, std::memory_order_release);
    }
    FUniqueRecords.FreeAll();
    SetCursor(-1);
}

// Also drops the columns and additional fields, and clears the key fields.
void TKernoTable::ClearAll() {
    Clear();
    FColumns.clear();
    FAdditionalFields.FreeAll();
    MarkFieldNames();
    for (auto* f : FUniqueFields) f->Clear();
}

std::string TKernoTable::Filter() const { return FFilter ? FFilter->Expression() : std::string(); }

// A new filter is built from the text; building it throws when no database can compile
// expressions, leaving the table without a filter.
void TKernoTable::SetFilter(const std::string& text) {
    FFilter.reset();
    if (!text.empty()) FFilter = std::make_unique<TTableFilter>(text, this);
}

// The name of the first key field that links nowhere, or the table's name when every key links.
std::string TKernoTable::OutFileCategory() const {
    for (auto* f : FUniqueFields)
        if (!f->IDTable()) return f->Name();
    return FTableName;
}

}  // namespace kerno

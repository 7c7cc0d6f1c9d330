/*
 * Keeps the parser's word table and its compiled evaluation lists in step, and runs those lists.
 * Words (variables, functions, operators, separators) are owned by a case-insensitive map.
 * Compiled lists hold raw pointers to those words and to variable storage, so any replacement or
 * removal first passes through ReplaceWordInCompiled, which either patches every list returned by
 * CompiledLists or throws. TCustomExpressionParser keeps a single list in FOwnList;
 * TExpressionParser keeps every distinct text with its list and reuses one on a case-insensitive
 * text match. Both run whatever FCurrentList points at, and the derived parser adds boolean,
 * string and hexadecimal views of a result.
 */
#include "expr/ParseExpr.h"

#include <cmath>
#include <cstdio>

#include "core/KerStr.h"
#include "expr/ParseFuncs.h"

namespace kerno {

namespace {

// Folds only ASCII a–z; every other byte, including those above 127, passes unchanged.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches stored texts: "X+1" equals "x+1", but "x + 1" does not, since spaces count.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// True when every byte is a control character or a space (0..32), and also for an empty string;
// bytes above 127 count as text because of the unsigned cast.
bool IsBlankText(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ') return false;
    return true;
}

const char* const MsgArgMismatch =
    "Error in math expression: Cannot replace variable/function NFuntionArg doesn't match";

}  // namespace

// Compares the uppercased bytes up to the shorter length, and a proper prefix sorts first: "ab" <
// "ABC". As the comparator of WordsList, it makes "Sin" and "sin" one key, so find, erase and
// emplace treat them as the same word.
bool TWordNameLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

TCustomExpressionParser::TCustomExpressionParser() = default;
TCustomExpressionParser::~TCustomExpressionParser() = default;

// Rejects control characters and spaces, non-ASCII bytes, digits, letters, '_', the quote and the
// hex mark. It also rejects any character that already names a word other than a comma word, so
// the current argument separator itself passes. Once the built-ins are registered, '+' fails
// because it names an operator.
void TCustomExpressionParser::CheckSeparator(char AValue) const {
    const auto u = static_cast<unsigned char>(AValue);
    const bool bad = u <= ' ' || u >= 0x80 || (AValue >= '0' && AValue <= '9') || (AValue >= 'a' && AValue <= 'z') ||
                     (AValue >= 'A' && AValue <= 'Z') || AValue == '_' || AValue == '\'' || AValue == FHexChar;
    const TExprWord* existing = FindWord(std::string(1, AValue));
    if (bad || (existing && existing->VarType() != vtComma))
        throw EParserException("Error in math expression: " + std::string(1, AValue) +
                               " cannot be used as a separator");
}

// Besides the classes CheckSeparator refuses, this also refuses the current decimal and argument
// separators.
void TCustomExpressionParser::SetHexChar(char AValue) {
    const auto u = static_cast<unsigned char>(AValue);
    if (u <= ' ' || u >= 0x80 || (AValue >= '0' && AValue <= '9') || (AValue >= 'a' && AValue <= 'z') ||
        (AValue >= 'A' && AValue <= 'Z') || AValue == '_' || AValue == '\'' || AValue == FDecimSeparator ||
        AValue == FArgSeparator)
        throw EParserException("Error in math expression: " + std::string(1, AValue) +
                               " cannot be used as the hexadecimal mark");
    FHexChar = AValue;
}

void TCustomExpressionParser::SetArgSeparator(char AValue) {
    CheckSeparator(AValue);
    // The comma word is keyed by its character, so the word under the old name is swapped for a
    // TComma under the new one, patching compiled lists. This must come before FArgSeparator
    // changes, because the old name is built from it.
    ReplaceFunction(std::string(1, FArgSeparator), std::make_unique<TComma>(std::string(1, AValue)));
    FArgSeparator = AValue;
    // Keeps the two separators apart. If the new argument separator is '.', and '.' is the decimal
    // separator, the decimal separator becomes ','; a collision on ',' moves it to '.'.
    if (AValue == FDecimSeparator) FDecimSeparator = AValue == ',' ? '.' : ',';
}

void TCustomExpressionParser::SetDecimSeparator(char AValue) {
    CheckSeparator(AValue);
    FDecimSeparator = AValue;
    // The mirror case: SetDecimSeparator(',') while ',' separates arguments moves the argument
    // separator to ';'. This goes through SetArgSeparator, so the comma word is replaced too.
    if (AValue == FArgSeparator) SetArgSeparator(AValue == ',' ? ';' : ',');
}

// The base parser holds at most one compiled list; with nothing compiled this is empty, so
// replacements patch nothing.
std::vector<TCompiledList*> TCustomExpressionParser::CompiledLists() {
    if (FOwnList) return {FOwnList.get()};
    return {};
}

// A word counts as used when a step calls it, when any step argument points at the word's storage
// (AsPointer, null for words without storage), or when a string-function step holds it as its left
// or right operand.
bool TCustomExpressionParser::IsUsedInCompiled(TExprWord* AWord) {
    const double* storage = AWord->AsPointer();
    for (TCompiledList* list : CompiledLists())
        for (PExpressionRec r = list->Head; r; r = r->Next) {
            if (r->ExprWord == AWord) return true;
            for (double* arg : r->Args)
                if (storage && arg == storage) return true;
            if (auto* sf = dynamic_cast<TSimpleStringFunction*>(r->ExprWord))
                if (sf->LeftArg() == AWord || sf->RightArg() == AWord) return true;
        }
    return false;
}

// Steps calling OldWord are switched to NewWord and its routine. Argument pointers are redirected
// only when OldWord is a variable; for any other word oldStorage stays null and the arguments are
// left as they are.
void TCustomExpressionParser::PatchList(TCompiledList& AList, TExprWord* OldWord, TExprWord* NewWord) {
    double* oldStorage = OldWord->isVariable() ? OldWord->AsPointer() : nullptr;
    double* newStorage = NewWord->AsPointer();
    for (PExpressionRec r = AList.Head; r; r = r->Next) {
        if (r->ExprWord == OldWord) {
            r->ExprWord = NewWord;
            r->Oper = NewWord->DoubleFunc();
        }
        if (oldStorage)
            for (double*& arg : r->Args)
                if (arg == oldStorage) arg = newStorage;
    }
}

void TCustomExpressionParser::ReplaceWordInCompiled(TExprWord* OldWord, TExprWord* NewWord) {
    // A null old word, or a word replaced by itself, needs no work. The arity check throws before
    // anything is changed, so patched steps keep their argument count.
    if (!OldWord || OldWord == NewWord) return;
    if (NewWord && OldWord->NFunctionArg() != NewWord->NFunctionArg()) throw EKernoError(MsgArgMismatch);
    if (IsUsedInCompiled(OldWord)) {
        // A compiled list must never keep a pointer into a freed word.
        if (!NewWord)
            throw EParserException("Error in math expression: " + OldWord->Name() +
                                   " is used by a compiled expression and cannot be removed");
        // Arguments point straight at storage, so a variable and a non-variable cannot stand in
        // for each other.
        if (OldWord->isVariable() != NewWord->isVariable()) throw EKernoError(MsgArgMismatch);
        for (TCompiledList* list : CompiledLists()) PatchList(*list, OldWord, NewWord);
    }
    // String-function constants hold words as operands outside the compiled lists; each is handed
    // the swap through ReplaceArg, including when NewWord is null.
    for (const auto& w : ConstantsList)
        if (auto* sf = dynamic_cast<TSimpleStringFunction*>(w.get())) sf->ReplaceArg(OldWord, NewWord);
}

// The previous own list is freed only after Compile returns, so a failing compile leaves it in
// place. A blank text returns -1 and keeps the current list.
int TCustomExpressionParser::AddExpression(const std::string& AnExpression) {
    if (IsBlankText(AnExpression)) return -1;
    FOwnList = Compile(AnExpression);
    FCurrentList = FOwnList.get();
    return 0;
}

void TCustomExpressionParser::ClearExpressions() {
    FOwnList.reset();
    FCurrentList = nullptr;
}

// The old word must be patched out of compiled lists before erase destroys it. If patching throws,
// the old word stays and the new one is dropped with the unique_ptr. Because the map ignores case,
// defining "X" replaces "x".
void TCustomExpressionParser::AddReplaceExprWord(std::unique_ptr<TExprWord> AExprWord) {
    if (!AExprWord) return;
    auto it = WordsList.find(AExprWord->Name());
    if (it != WordsList.end()) {
        ReplaceWordInCompiled(it->second.get(), AExprWord.get());
        WordsList.erase(it);
    }
    // The key is copied first because the same call also moves the pointer it comes from.
    const std::string name = AExprWord->Name();
    WordsList.emplace(name, std::move(AExprWord));
}

void TCustomExpressionParser::DefineVariable(const std::string& AVarName, double* AValue) {
    // Compiled arguments point straight at this storage, so a null pointer is refused before any
    // word is made.
    if (!AValue) throw EParserException("Error in math expression: " + AVarName + " has no storage");
    AddReplaceExprWord(std::make_unique<TDoubleVariable>(AVarName, AValue));
}

void TCustomExpressionParser::DefineStringVariable(const std::string& AVarName, std::string* AValue) {
    if (!AValue) throw EParserException("Error in math expression: " + AVarName + " has no storage");
    AddReplaceExprWord(std::make_unique<TStringVariable>(AVarName, AValue));
}

void TCustomExpressionParser::DefineFunction(const std::string& AFunctName, const std::string& ADescription,
                                             int NArguments, TDoubleFunc AFuncAddress) {
    if (!AFuncAddress) throw EParserException("Error in math expression: " + AFunctName + " has no routine");
    AddReplaceExprWord(std::make_unique<TFunction>(AFunctName, ADescription, AFuncAddress, NArguments));
}

void TCustomExpressionParser::DefineStringFunction(const std::string& AFunctName, const std::string& ADescription,
                                                   TStringFunc AFuncAddress) {
    if (!AFuncAddress) throw EParserException("Error in math expression: " + AFunctName + " has no routine");
    // The string function starts with no operands; both are null until set elsewhere.
    AddReplaceExprWord(
        std::make_unique<TSimpleStringFunction>(AFunctName, ADescription, AFuncAddress, nullptr, nullptr));
}

// Removes the word named OldName, if any, and patches compiled lists to AFunction. A null
// AFunction means removal, which throws while a compiled list still uses the old word. AFunction
// is then inserted under its own name, which may differ from OldName.
void TCustomExpressionParser::ReplaceFunction(const std::string& OldName, std::unique_ptr<TExprWord> AFunction) {
    auto it = WordsList.find(OldName);
    if (it != WordsList.end()) {
        ReplaceWordInCompiled(it->second.get(), AFunction.get());
        WordsList.erase(it);
    }
    if (AFunction) AddReplaceExprWord(std::move(AFunction));
}

// Runs the steps in list order, each writing its own Res, and returns the last step's Res. A null
// list gives NaN, and a routine that throws ends the run.
double TCustomExpressionParser::RunList(PExpressionRec AList) {
    if (!AList) return ParserNaN();
    PExpressionRec r = AList;
    for (;;) {
        r->Oper(r);
        if (!r->Next) return r->Res;
        r = r->Next;
    }
}

double TCustomExpressionParser::Evaluate(const std::string& AnExpression) {
    if (IsBlankText(AnExpression)) return ParserNaN();
    // AddExpression is virtual: under TExpressionParser a text seen before reuses its stored list
    // instead of being compiled again.
    AddExpression(AnExpression);
    return EvaluateCurrent();
}

double TCustomExpressionParser::EvaluateCurrent() { return RunList(FCurrentList ? FCurrentList->Head : nullptr); }

// Only function words are asked CanVary. With no current list the answer is true.
bool TCustomExpressionParser::CurrentIsRepeatable() const {
    // A function that can vary with the same arguments draws random numbers;
    // text functions are counted with them, as their words may vary.
    if (FCurrentList)
        for (PExpressionRec r = FCurrentList->Head; r; r = r->Next)
            if (r->ExprWord->IsFunction() && r->ExprWord->CanVary()) return false;
    return true;
}

// Clears first, then collects in map order, which is case-insensitive by name. The pointers stay
// owned by WordsList and die when their word is replaced.
void TCustomExpressionParser::GetGeneratedVars(std::vector<TGeneratedVariable*>& AList) const {
    AList.clear();
    for (const auto& [name, word] : WordsList)
        if (auto* gv = dynamic_cast<TGeneratedVariable*>(word.get())) AList.push_back(gv);
}

// The same selection as the other overload, handed out as base pointers.
void TCustomExpressionParser::GetGeneratedVars(std::vector<TParserVariable*>& AList) {
    std::vector<TGeneratedVariable*> vars;
    GetGeneratedVars(vars);
    AList.assign(vars.begin(), vars.end());
}

// Appends without clearing. A word with arity n shows n-1 separators, so with ';' as separator
// "if" appears as "if(;;)"; words without a description, such as the operators, are skipped.
void TCustomExpressionParser::GetFunctionNames(std::vector<std::string>& AList) const {
    for (const auto& [name, word] : WordsList) {
        if (word->Description().empty()) continue;
        std::string entry = word->Name();
        const int n = word->NFunctionArg();
        if (n > 0) entry += "(" + std::string(static_cast<size_t>(n - 1), FArgSeparator) + ")";
        AList.push_back(entry);
    }
}

std::string TCustomExpressionParser::GetFunctionDescription(const std::string& AFunction) const {
    // Everything from the first '(' on is dropped, so "max(,)" from GetFunctionNames finds "max";
    // text without '(' is looked up whole.
    const TExprWord* w = FindWord(AFunction.substr(0, AFunction.find('(')));
    return w ? w->Description() : std::string();
}

TExprWord* TCustomExpressionParser::FindWord(const std::string& AName) const {
    auto it = WordsList.find(AName);
    return it == WordsList.end() ? nullptr : it->second.get();
}

// Built-ins are registered with the default ',' separator, so their comma word is ','.
TExpressionParser::TExpressionParser() { RegisterBuiltIns(); }

TExpressionParser::~TExpressionParser() = default;

void TExpressionParser::ReplaceWordInCompiled(TExprWord* OldWord, TExprWord* NewWord) {
    TCustomExpressionParser::ReplaceWordInCompiled(OldWord, NewWord);
}

void TExpressionParser::RegisterBuiltIns() {
    // Each built-in goes through AddReplaceExprWord, so it would replace any word of the same name
    // already present.
    for (auto& w : CreateBuiltInWords(ArgSeparator())) AddReplaceExprWord(std::move(w));
}

std::string TExpressionParser::CurrentExpressionText() const {
    // FCurrentIndex is -1 or a valid index, since it is set only from a search hit, a push_back or
    // At.
    return FCurrentIndex >= 0 ? Expressions[static_cast<size_t>(FCurrentIndex)].Text : std::string();
}

// A blank text deselects, so EvaluateCurrent then gives NaN. Stored texts are searched linearly,
// ignoring case, and a hit reuses its list without compiling. A failing Compile leaves Expressions
// and the selection unchanged, and indices stay stable because entries are only appended or all
// cleared.
int TExpressionParser::AddExpression(const std::string& AnExpression) {
    if (IsBlankText(AnExpression)) {
        FCurrentIndex = -1;
        FCurrentList = nullptr;
        return -1;
    }
    for (size_t i = 0; i < Expressions.size(); ++i)
        if (SameTextIgnoringCase(Expressions[i].Text, AnExpression)) {
            FCurrentIndex = static_cast<int>(i);
            FCurrentList = Expressions[i].List.get();
            return FCurrentIndex;
        }
    std::unique_ptr<TCompiledList> list = Compile(AnExpression);
    Expressions.push_back({AnExpression, std::move(list)});
    FCurrentIndex = static_cast<int>(Expressions.size()) - 1;
    FCurrentList = Expressions.back().List.get();
    return FCurrentIndex;
}

// Every index handed out before becomes out of range.
void TExpressionParser::ClearExpressions() {
    FCurrentIndex = -1;
    FCurrentList = nullptr;
    Expressions.clear();
}

// Every stored list, not just the current one, must be patched when a word is replaced.
std::vector<TCompiledList*> TExpressionParser::CompiledLists() {
    std::vector<TCompiledList*> lists;
    for (const TStoredExpression& e : Expressions) lists.push_back(e.List.get());
    return lists;
}

const TExpressionParser::TStoredExpression& TExpressionParser::At(int AIndex) const {
    // Negative indices and indices at or past the count throw, with the index in the message.
    if (AIndex < 0 || AIndex >= ExpressionCount()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "List index out of bounds (%d)", AIndex);
        throw EKernoError(buf);
    }
    return Expressions[static_cast<size_t>(AIndex)];
}

// A negative index gives NaN and keeps the current selection. Any other index selects that list
// and runs it, and an out-of-range index throws through At.
double TExpressionParser::GetResults(int AIndex) {
    if (AIndex < 0) return ParserNaN();
    const TStoredExpression& e = At(AIndex);
    FCurrentIndex = AIndex;
    FCurrentList = e.List.get();
    return EvaluateCurrent();
}

namespace {
// The last step carries the value, so "x>1 and y<2" is boolean through its "and".
bool EndsBoolean(const TCompiledList* list) {
    return list && list->Last && list->Last->ExprWord->VarType() == vtBoolean;
}

// Points at the word that makes the value: "+" in "x+1".
[[noreturn]] void NotBoolean(const TCompiledList* list, const std::string& text) {
    throw EParserException("Error in math expression: Expression is not boolean",
                           list ? list->RootPosition : EParserException::NoPosition, text);
}
}  // namespace

bool TExpressionParser::CurrentIsBoolean() const { return EndsBoolean(FCurrentList); }

bool TExpressionParser::IsBoolean(int AIndex) const { return AIndex >= 0 && EndsBoolean(At(AIndex).List.get()); }

// Evaluation comes first, so a non-boolean expression throws only after running, and a negative
// index always throws. NaN counts as true, as does any |r| >= 0.1: 0.05 is false and 0.5 is true.
bool TExpressionParser::GetAsBoolean(int AIndex) {
    const double r = GetResults(AIndex);
    if (AIndex < 0 || !CurrentIsBoolean()) CheckBoolean(AIndex);
    return std::isnan(r) || r >= 0.1 || r <= -0.1;
}

void TExpressionParser::CheckBoolean(int AIndex) {
    if (!IsBoolean(AIndex)) {
        // Without an expression the error carries no position and no text.
        if (AIndex < 0) NotBoolean(nullptr, {});
        NotBoolean(At(AIndex).List.get(), At(AIndex).Text);
    }
}

// NaN prints "NAN". A boolean list prints "False" within 0.1 of 0 and "True" within 0.1 of 1; any
// other value, such as 2, falls through to FormatGeneral with 10 digits.
std::string TExpressionParser::GetAsString(int AIndex) {
    const double r = GetResults(AIndex);
    if (std::isnan(r)) return "NAN";
    if (AIndex >= 0 && CurrentIsBoolean()) {
        if (r > -0.1 && r < 0.1) return "False";
        if (r > 0.9 && r < 1.1) return "True";
    }
    return FormatGeneral(10, r);
}

// Rounds half to even to 64 bits and prints the two's-complement bits after HexChar: 255 gives
// "$FF" and -1 gives "$FFFFFFFFFFFFFFFF". A NaN result, including the NaN from a negative index,
// throws inside RoundToInt64.
std::string TExpressionParser::GetAsHexadecimal(int AIndex) {
    const std::int64_t n = RoundToInt64(GetResults(AIndex));
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(n));
    return std::string(1, HexChar()) + buf;
}

std::string TExpressionParser::GetExpression(int AIndex) const { return At(AIndex).Text; }

// Counts the steps of operators, functions and other non-variable words. A negative index gives 0,
// and one past the end throws.
int TExpressionParser::GetExprSize(int AIndex) const {
    if (AIndex < 0) return 0;
    int n = 0;
    for (PExpressionRec r = At(AIndex).List->Head; r; r = r->Next)
        if (!r->ExprWord->isVariable()) ++n;
    return n;
}

// The returned parser has its built-ins registered by its constructor.
std::unique_ptr<TKernoParser> NewExpressionParser() { return std::make_unique<TExpressionParser>(); }

}  // namespace kerno

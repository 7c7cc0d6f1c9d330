/*
 * Implements expression words: constants, variables bound to outside doubles or strings, functions
 * and string comparison operators. Each word has a number side (FAsDouble) and a text side
 * (FAsString). Each side's RecType says where its value lives: in the word (rtValue), behind a
 * pointer (rtPointer), or derived from the other side on each read (rtSlave). Writes go through
 * SetValueElsewhere, SetAsString or SetAsStringPtr, which keep the two sides consistent, and owned
 * text for a written number is formatted lazily when read. String operators compare the text of
 * their two argument words and return 1 or 0 as a number.
 */
#include "expr/ParseClass.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/KerStr.h"

namespace kerno {

namespace {

// Six significant digits in the general format, with the system's text for
// a missing number.
std::string FormatShort(double v) {
    if (std::isnan(v)) return "nan";
    return FormatGeneral(6, v);
}

// Evaluation callback for string functions. The result is the word's own Evaluate, which is the
// comparison.
void StringEvaluate(TExpressionRec* Rec) { Rec->Res = Rec->ExprWord->Evaluate(); }

// A text variable's number is read from its text on every evaluation.
void StringToNumber(TExpressionRec* Rec) { Rec->Res = Rec->ExprWord->Value(); }

// Comparisons are bytewise std::string comparisons, and each one returns 1 or 0 as a double.
double StrEqual(const std::string& s1, const std::string& s2) { return s1 == s2 ? 1 : 0; }
double StrGreater(const std::string& s1, const std::string& s2) { return s1.compare(s2) > 0 ? 1 : 0; }
double StrLess(const std::string& s1, const std::string& s2) { return s1.compare(s2) < 0 ? 1 : 0; }
double StrGreaterEq(const std::string& s1, const std::string& s2) { return s1.compare(s2) >= 0 ? 1 : 0; }
double StrLessEq(const std::string& s1, const std::string& s2) { return s1.compare(s2) <= 0 ? 1 : 0; }
double StrNotEqual(const std::string& s1, const std::string& s2) { return s1 != s2 ? 1 : 0; }

// s2 is a comma-separated list, and s1 must equal one whole item, with no trimming. "b" in "a,b"
// gives 1, "b" in "a, b" gives 0, and an empty s2 matches only an empty s1.
double StrIn(const std::string& s1, const std::string& s2) {
    std::string_view rest(s2);
    for (;;) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == s1) return 1;
        if (comma == std::string_view::npos) return 0;
        rest.remove_prefix(comma + 1);
    }
}

// An unknown operator throws EParserException, so constructing a TLogicalStringOper with it fails.
TStringFunc StringOperFor(const std::string& AOper) {
    if (AOper == "=") return &StrEqual;
    if (AOper == ">") return &StrGreater;
    if (AOper == "<") return &StrLess;
    if (AOper == ">=") return &StrGreaterEq;
    if (AOper == "<=") return &StrLessEq;
    if (AOper == "<>") return &StrNotEqual;
    if (AOper == "in") return &StrIn;
    throw EParserException(AOper + " is not a valid string operand");
}

// A static empty string lets AsStringRef and Evaluate return or pass a reference when there is no
// text.
const std::string EmptyText;

}  // namespace

// Copies the first argument into the result.
void ValueCopy(TExpressionRec* Rec) { Rec->Res = *Rec->Args[0]; }

// With ',' as separator, "1,5" is read as 1.5, while text that contains '.' is rejected outright.
// On failure, value is left unchanged.
bool TextToFloat(const std::string& text, char decimSep, double& value) {
    std::string t = text;
    if (decimSep != '.') {
        if (t.find('.') != std::string::npos) return false;
        for (char& c : t)
            if (c == decimSep) c = '.';
    }
    // Only plain decimal numbers; from_chars would also take "inf" and "nan".
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' ||
              static_cast<unsigned char>(c) <= ' '))
            return false;
    // Whitespace and control characters pass the character filter, and whether they are accepted
    // is left to ParseDouble.
    const auto parsed = ParseDouble(t);
    if (!parsed) return false;
    value = *parsed;
    return true;
}

TExprWord::TExprWord(const std::string& AName, TDoubleFunc ADoubleFunc)
    : FName(LowerCase(AName)), FDoubleFunc(ADoubleFunc) {}

// The base word has no evaluation of its own and yields the parser's NaN.
double TExprWord::Evaluate() const { return ParserNaN(); }

double TExprWord::Value() const {
    switch (FAsDouble.RecType) {
        case rtPointer: return *FAsDouble.PValue;
        case rtValue: return FAsDouble.Value;
        // A slave number is parsed from the text with '.' on every call, and invalid text throws
        // EKernoError instead of yielding NaN.
        case rtSlave: {
            const std::string& text = AsStringRef();
            double v = 0;
            if (!TextToFloat(text, '.', v)) throw EKernoError("'" + text + "' is not a valid floating point value");
            return v;
        }
        case rtNone: break;
    }
    return ParserNaN();
}

// The number is stored on the number side. On the text side, a pointer target is formatted at once
// and owned text is deferred, while slave text needs nothing because it is derived on each read.
void TExprWord::SetValueElsewhere(double AValue) {
    if (FAsDouble.RecType == rtPointer)
        *FAsDouble.PValue = AValue;
    else if (FAsDouble.RecType == rtValue)
        FAsDouble.Value = AValue;
    if (FAsString.RecType == rtPointer) {
        *FAsString.PValue = FormatShort(AValue);
    } else if (FAsString.RecType == rtValue) {
        // Hosts write a number per record and rarely read the text: it is
        // formatted when it is read.
        FTextPending = true;
        FPendingNumber = AValue;
    }
}

// Const because it is called from const readers, so the text and pending fields must be mutable.
void TExprWord::FormatPendingText() const {
    FAsString.Value = FormatShort(FPendingNumber);
    FTextPending = false;
}

const std::string& TExprWord::AsStringRef() const {
    switch (FAsString.RecType) {
        case rtPointer: return *FAsString.PValue;
        case rtValue:
            if (FTextPending) FormatPendingText();
            return FAsString.Value;
        // Slave text is formatted with 15 digits into FScratch. The returned reference stays valid
        // only until the next such read on this word.
        case rtSlave: {
            const double v = Value();
            FScratch = std::isnan(v) ? "NAN" : FormatGeneral(15, v);
            return FScratch;
        }
        case rtNone: break;
    }
    return EmptyText;
}

// Returns a copy of the text.
std::string TExprWord::AsString() const { return AsStringRef(); }

// Text that fails to parse, or parses to NaN, stores the parser's NaN. A slave number side is not
// written.
void TExprWord::RefreshNumber(const std::string& text, char decimSep) {
    double v = 0;
    if (!TextToFloat(text, decimSep, v) || std::isnan(v)) v = ParserNaN();
    if (FAsDouble.RecType == rtPointer)
        *FAsDouble.PValue = v;
    else if (FAsDouble.RecType == rtValue)
        FAsDouble.Value = v;
}

void TExprWord::SetAsString(const std::string& AValue, char decimSep) {
    std::string text = AValue;
    // Strips surrounding single quotes, so "'abc'" becomes "abc". A lone "'" is kept because the
    // length must be at least 2.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    if (FAsString.RecType == rtPointer)
        *FAsString.PValue = text;
    else if (FAsString.RecType == rtValue)
        FAsString.Value = text;
    // Clearing the flag stops a later read from overwriting the new text with the old pending
    // number.
    FTextPending = false;
    RefreshNumber(text, decimSep);
}

// Slave and empty number sides have no storage and return null.
double* TExprWord::AsPointer() {
    if (FAsDouble.RecType == rtPointer) return FAsDouble.PValue;
    if (FAsDouble.RecType == rtValue) return &FAsDouble.Value;
    return nullptr;
}

std::string* TExprWord::AsStringPtr() {
    if (FAsString.RecType == rtPointer) return FAsString.PValue;
    if (FAsString.RecType == rtValue) {
        // Pending text is formatted first so the pointer sees the current text.
        if (FTextPending) FormatPendingText();
        return &FAsString.Value;
    }
    return nullptr;
}

// In pointer mode the word rebinds to the given string, and in owned mode the text is copied. In
// both cases the number is then refreshed from the text.
void TExprWord::SetAsStringPtr(std::string* AValue, char decimSep) {
    if (FAsString.RecType == rtPointer)
        FAsString.PValue = AValue;
    else if (FAsString.RecType == rtValue && AValue) {
        FAsString.Value = *AValue;
        FTextPending = false;
    }
    RefreshNumber(AsStringRef(), decimSep);
}

TDoubleConstant::TDoubleConstant(const std::string& AName, const std::string& AValue, char decimSep)
    : TExprWord(AName, &ValueCopy) {
    // Both sides are owned by the word.
    FAsDouble.RecType = rtValue;
    FAsString.RecType = rtValue;
    SetAsString(AValue, decimSep);
}

TDoubleConstant::TDoubleConstant(const std::string& AName, double AValue) : TExprWord(AName, &ValueCopy) {
    FAsDouble.RecType = rtValue;
    FAsString.RecType = rtValue;
    SetValue(AValue);
}

TConstant::TConstant(const std::string& AName, const std::string& Descr, double AValue)
    : TDoubleConstant(AName, AValue), FDescription(Descr) {}

// A generated variable starts from empty text.
TGeneratedVariable::TGeneratedVariable(const std::string& AName) : TDoubleConstant(AName, std::string()) {}

// The number is bound to the caller's double, and the text is derived from it with 15 digits on
// each read.
TDoubleVariable::TDoubleVariable(const std::string& AName, double* AValue) : TExprWord(AName, &ValueCopy) {
    FAsDouble.RecType = rtPointer;
    FAsDouble.PValue = AValue;
    FAsString.RecType = rtSlave;
}

// The value doubles as the name, so the name is the lowercased text with any quotes kept, while
// the text keeps its case and loses its quotes.
TStringConstant::TStringConstant(const std::string& AValue, char decimSep) : TExprWord(AValue, &ValueCopy) {
    FAsDouble.RecType = rtValue;
    FAsString.RecType = rtValue;
    SetAsString(AValue, decimSep);
}

// The text is bound to the caller's string, and the number is reparsed from it on every evaluation
// through StringToNumber.
TStringVariable::TStringVariable(const std::string& AName, std::string* AValue)
    : TExprWord(AName, &StringToNumber) {
    FAsString.RecType = rtPointer;
    FAsDouble.RecType = rtSlave;
    SetAsStringPtr(AValue);
}

TFunction::TFunction(const std::string& AName, const std::string& Descr, TDoubleFunc ADoubleFunc,
                     int ANFunctionArg)
    : TFunction(AName, ADoubleFunc, ANFunctionArg, false, 0) {
    FDescription = Descr;
}

TFunction::TFunction(const std::string& AName, TDoubleFunc ADoubleFunc, int ANFunctionArg, bool AIsOper,
                     int AOperPrec)
    : TExprWord(AName, ADoubleFunc), FIsOper(AIsOper), FOperPrec(AOperPrec), FNFunctionArg(ANFunctionArg) {
    // The argument count must be within 0..MaxArg, and the same message is used for negative
    // counts.
    if (ANFunctionArg > MaxArg || ANFunctionArg < 0) throw EParserException("Too many arguments");
}

TSimpleStringFunction::TSimpleStringFunction(const std::string& AName, const std::string& Descr,
                                             TStringFunc AStringFunc, TExprWord* ALeftArg, TExprWord* ARightArg)
    : TFunction(AName, Descr, &StringEvaluate, 0),
      FStringFunc(AStringFunc),
      FLeftArg(ALeftArg),
      FRightArg(ARightArg) {}

// Varies when either argument can vary, and a missing argument counts as fixed.
bool TSimpleStringFunction::CanVary() const {
    return (FLeftArg && FLeftArg->CanVary()) || (FRightArg && FRightArg->CanVary());
}

double TSimpleStringFunction::Evaluate() const {
    if (!FStringFunc) return ParserNaN();
    // Missing arguments are compared as empty text.
    return FStringFunc(FLeftArg ? FLeftArg->AsStringRef() : EmptyText,
                       FRightArg ? FRightArg->AsStringRef() : EmptyText);
}

// Both sides are checked, so a word used as both arguments is replaced in both.
void TSimpleStringFunction::ReplaceArg(const TExprWord* OldWord, TExprWord* NewWord) {
    if (FLeftArg == OldWord) FLeftArg = NewWord;
    if (FRightArg == OldWord) FRightArg = NewWord;
}

// The name joins the operand names and the operator, so "a", "=" and "b" give "a=b", later
// lowercased. The operator is looked up in the initializer, so an unknown one throws before the
// object exists.
TLogicalStringOper::TLogicalStringOper(const std::string& AOper, TExprWord* ALeftArg, TExprWord* ARightArg)
    : TSimpleStringFunction((ALeftArg ? ALeftArg->Name() : std::string()) + AOper +
                                (ARightArg ? ARightArg->Name() : std::string()),
                            std::string(), StringOperFor(AOper), ALeftArg, ARightArg) {}

}  // namespace kerno

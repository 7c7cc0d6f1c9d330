// The words of the expression language: constants, variables, brackets,
// operators and functions, each holding its datum as a number and as a text.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/KerParser.h"
#include "core/KerTypes.h"

namespace kerno {

// Every compile-time error of an expression. The position, when the parser
// knows one, is the 0-based byte offset into the text given to the parser
// (leading blanks included) of the token where the fault shows: the
// character it cannot read, the bracket left open or unmatched, the name it
// does not know, the operator or function short of an operand, the token
// where an operand is missing.
class EParserException : public EExpressionError {
public:
    using EExpressionError::EExpressionError;
};

// A floating-point fault while evaluating: overflow, invalid operation,
// division by zero, or an integer out of range.
class EMathError : public EKernoError {
public:
    using EKernoError::EKernoError;
};

inline constexpr const char* MsgOverflow = "Floating point overflow";
inline constexpr const char* MsgInvalidOp = "Invalid floating point operation";
inline constexpr const char* MsgZeroDivide = "Floating point division by zero";
inline constexpr const char* MsgRangeError = "Range check error";

enum TVarType : std::uint8_t { vtDouble, vtBoolean, vtString, vtLeftBracket, vtRightBracket, vtComma };
enum TRecType : std::uint8_t { rtPointer, rtValue, rtNone, rtSlave };

inline constexpr int MaxArg = 15;

class TExprWord;
struct TExpressionRec;
using PExpressionRec = TExpressionRec*;
using TDoubleFunc = void (*)(TExpressionRec* Rec);
using TStringFunc = double (*)(const std::string& s1, const std::string& s2);

// One step of an evaluation list. While the tree is built ArgList holds the
// argument subtrees; linking turns them into Args, pointers to a value
// word's storage or to an earlier step's Res.
struct TExpressionRec {
    TDoubleFunc Oper = nullptr;
    PExpressionRec Next = nullptr;
    double Res = 0;
    TExprWord* ExprWord = nullptr;
    double* Args[MaxArg] = {};
    PExpressionRec ArgList[MaxArg] = {};
};

struct TDoubleRec {
    TRecType RecType = rtNone;
    double Value = 0;
    double* PValue = nullptr;
};

struct TStringRec {
    TRecType RecType = rtNone;
    std::string* PValue = nullptr;
    std::string Value;
};

// The routine of every value word: copies the datum its Args[0] points at.
void ValueCopy(TExpressionRec* Rec);

// Reads a whole text as a number with `decimSep` as decimal mark.
bool TextToFloat(const std::string& text, char decimSep, double& value);

class TExprWord {
public:
    TExprWord(const std::string& AName, TDoubleFunc ADoubleFunc);
    virtual ~TExprWord() = default;
    TExprWord(const TExprWord&) = delete;
    TExprWord& operator=(const TExprWord&) = delete;

    virtual bool IsFunction() const { return false; }
    virtual bool IsOper() const { return false; }
    virtual bool CanVary() const { return false; }
    virtual TVarType VarType() const { return vtDouble; }
    virtual int NFunctionArg() const { return 0; }
    virtual std::string Description() const { return {}; }
    virtual double Evaluate() const;
    // Lower binds tighter; 0 for everything but operators.
    virtual int OperPrec() const { return 0; }

    const std::string& Name() const { return FName; }
    TDoubleFunc DoubleFunc() const { return FDoubleFunc; }
    // A value word is linked into lists as storage, never as a step.
    bool isVariable() const { return FDoubleFunc == &ValueCopy; }

    double Value() const;
    void SetValue(double AValue) {
        // The host's per-record write into a word that holds its own datum.
        if (FAsDouble.RecType == rtValue && FAsString.RecType == rtValue) {
            FAsDouble.Value = AValue;
            FTextPending = true;
            FPendingNumber = AValue;
            return;
        }
        SetValueElsewhere(AValue);
    }
    std::string AsString() const;
    // Strips one pair of enclosing quotes, stores the text and refreshes the
    // number read from it (NaN when it is not a number).
    void SetAsString(const std::string& AValue, char decimSep = '.');
    double* AsPointer();
    std::string* AsStringPtr();
    void SetAsStringPtr(std::string* AValue, char decimSep = '.');
    // The text without copying where the word holds one.
    const std::string& AsStringRef() const;

protected:
    std::string FName;
    TDoubleFunc FDoubleFunc;
    TDoubleRec FAsDouble;
    // Mutable for the text that a written number gets when it is first read.
    mutable TStringRec FAsString;

private:
    void SetValueElsewhere(double AValue);
    void RefreshNumber(const std::string& text, char decimSep);
    void FormatPendingText() const;
    mutable std::string FScratch;
    mutable bool FTextPending = false;
    double FPendingNumber = 0;
};

class TDoubleConstant : public TExprWord {
public:
    TDoubleConstant(const std::string& AName, const std::string& AValue, char decimSep = '.');
    TDoubleConstant(const std::string& AName, double AValue);
};

class TConstant : public TDoubleConstant {
public:
    TConstant(const std::string& AName, const std::string& Descr, double AValue);
    std::string Description() const override { return FDescription; }

private:
    std::string FDescription;
};

class TBooleanConstant : public TDoubleConstant {
public:
    TBooleanConstant(const std::string& AName, double AValue) : TDoubleConstant(AName, AValue) {}
    TVarType VarType() const override { return vtBoolean; }
};

// A name the parser did not know; the host writes its values.
class TGeneratedVariable : public TDoubleConstant, public TParserVariable {
public:
    explicit TGeneratedVariable(const std::string& AName);
    bool CanVary() const override { return true; }
    TVarType VarType() const override { return FVarType; }
    void SetVarType(TVarType AVarType) { FVarType = AVarType; }

    const std::string& Name() const override { return FName; }
    bool IsStringKind() const override { return FVarType == vtString; }
    void SetStringKind(bool isString) override { FVarType = isString ? vtString : vtDouble; }
    void SetNumber(double value) override { SetValue(value); }
    void SetText(const std::string& value) override { SetAsString(value); }

private:
    TVarType FVarType = vtDouble;
};

class TDoubleVariable : public TExprWord {
public:
    TDoubleVariable(const std::string& AName, double* AValue);
    bool CanVary() const override { return true; }
};

class TStringConstant : public TExprWord {
public:
    explicit TStringConstant(const std::string& AValue, char decimSep = '.');
    TVarType VarType() const override { return vtString; }
};

class TStringVariable : public TExprWord {
public:
    TStringVariable(const std::string& AName, std::string* AValue);
    bool CanVary() const override { return true; }
    TVarType VarType() const override { return vtString; }
};

class TLeftBracket : public TExprWord {
public:
    TLeftBracket() : TExprWord("(", nullptr) {}
    TVarType VarType() const override { return vtLeftBracket; }
};

class TRightBracket : public TExprWord {
public:
    TRightBracket() : TExprWord(")", nullptr) {}
    TVarType VarType() const override { return vtRightBracket; }
};

class TComma : public TExprWord {
public:
    explicit TComma(const std::string& AName) : TExprWord(AName, nullptr) {}
    TVarType VarType() const override { return vtComma; }
};

class TFunction : public TExprWord {
public:
    // A function written as name(arguments).
    TFunction(const std::string& AName, const std::string& Descr, TDoubleFunc ADoubleFunc, int ANFunctionArg);
    // An operator; raises "Too many arguments" above MaxArg.
    TFunction(const std::string& AName, TDoubleFunc ADoubleFunc, int ANFunctionArg, bool AIsOper, int AOperPrec);

    bool IsFunction() const override { return true; }
    bool IsOper() const override { return FIsOper; }
    int NFunctionArg() const override { return FNFunctionArg; }
    std::string Description() const override { return FDescription; }
    int OperPrec() const override { return FOperPrec; }

private:
    bool FIsOper = false;
    int FOperPrec = 0;
    int FNFunctionArg = 0;
    std::string FDescription;
};

class TVaryingFunction : public TFunction {
public:
    using TFunction::TFunction;
    bool CanVary() const override { return true; }
};

class TBooleanFunction : public TFunction {
public:
    using TFunction::TFunction;
    TVarType VarType() const override { return vtBoolean; }
};

// A text function: registered without operands as a template, and bound to
// its text operands by the parser.
class TSimpleStringFunction : public TFunction {
public:
    TSimpleStringFunction(const std::string& AName, const std::string& Descr, TStringFunc AStringFunc,
                          TExprWord* ALeftArg, TExprWord* ARightArg);
    bool CanVary() const override;
    double Evaluate() const override;

    TStringFunc StringFunc() const { return FStringFunc; }
    TExprWord* LeftArg() const { return FLeftArg; }
    TExprWord* RightArg() const { return FRightArg; }
    // Follows a word that the parser replaced.
    void ReplaceArg(const TExprWord* OldWord, TExprWord* NewWord);

private:
    TStringFunc FStringFunc;
    TExprWord* FLeftArg;
    TExprWord* FRightArg;
};

class TVaryingStringFunction : public TSimpleStringFunction {
public:
    using TSimpleStringFunction::TSimpleStringFunction;
    bool CanVary() const override { return true; }
};

// A comparison between two texts; raises for an operator that has no text form.
class TLogicalStringOper : public TSimpleStringFunction {
public:
    TLogicalStringOper(const std::string& AOper, TExprWord* ALeftArg, TExprWord* ARightArg);
    TVarType VarType() const override { return vtBoolean; }
};

}  // namespace kerno

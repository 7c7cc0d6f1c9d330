// The expression parser: compiles expression texts into flat evaluation
// lists whose arguments point straight at the variables' storage, and runs
// them again and again as the data change.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/KerParser.h"
#include "expr/ParseClass.h"

namespace kerno {

// Limits on what a typed text may build, since the tree is walked
// recursively: brackets and nested operands, and the length of an operator
// chain such as 1+1+...+1.
inline constexpr int MaxExpressionDepth = 400;
inline constexpr int MaxTreeHeight = 4000;

// Names compare as the word list sorts them: without regard to case.
struct TWordNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// One compiled expression: every step it allocated, and the head of its
// evaluation list.
struct TCompiledList {
    std::vector<std::unique_ptr<TExpressionRec>> Steps;
    PExpressionRec Head = nullptr;
    PExpressionRec Last = nullptr;
    // Where the word of the last step stood in the text (see EParserException).
    size_t RootPosition = EParserException::NoPosition;
};

class TCustomExpressionParser : public TKernoParser {
public:
    TCustomExpressionParser();
    ~TCustomExpressionParser() override;

    char HexChar() const { return FHexChar; }
    void SetHexChar(char AValue);
    char ArgSeparator() const { return FArgSeparator; }
    // Replaces the separator word; a separator equal to the decimal
    // separator moves the latter out of the way.
    void SetArgSeparator(char AValue);
    char DecimSeparator() const { return FDecimSeparator; }
    void SetDecimSeparator(char AValue);
    bool Optimize() const { return FOptimize; }
    void SetOptimize(bool AValue) { FOptimize = AValue; }

    virtual void ReplaceWordInCompiled(TExprWord* OldWord, TExprWord* NewWord);
    virtual void RegisterBuiltIns() = 0;
    virtual std::string CurrentExpressionText() const = 0;
    // Compiles into the current list; 0, or -1 for an empty text.
    int AddExpression(const std::string& AnExpression) override;
    void ClearExpressions() override;

    // Inserts the word, first replacing (and patching compiled lists for) a
    // word of the same name.
    void AddReplaceExprWord(std::unique_ptr<TExprWord> AExprWord);
    void DefineVariable(const std::string& AVarName, double* AValue) override;
    void DefineStringVariable(const std::string& AVarName, std::string* AValue);
    void DefineFunction(const std::string& AFunctName, const std::string& ADescription, int NArguments,
                        TDoubleFunc AFuncAddress);
    void DefineStringFunction(const std::string& AFunctName, const std::string& ADescription,
                              TStringFunc AFuncAddress);
    void ReplaceFunction(const std::string& OldName, std::unique_ptr<TExprWord> AFunction);

    // NaN for an empty text; otherwise adds the expression and runs it.
    double Evaluate(const std::string& AnExpression);
    double EvaluateCurrent() override;
    bool CurrentIsRepeatable() const override;

    void GetGeneratedVars(std::vector<TGeneratedVariable*>& AList) const;
    void GetGeneratedVars(std::vector<TParserVariable*>& AList) override;
    // "max(,)", "sqrt()", "pi": every word with a description.
    void GetFunctionNames(std::vector<std::string>& AList) const;
    std::string GetFunctionDescription(const std::string& AFunction) const;
    // The word of that name (any case), or null.
    TExprWord* FindWord(const std::string& AName) const;

protected:
    // Compiles one text, all or nothing: on an error every word made for it
    // is dropped again and the exception passes on.
    std::unique_ptr<TCompiledList> Compile(const std::string& AnExpression);
    static double RunList(PExpressionRec AList);
    // The compiled lists that a replaced word must be patched in.
    virtual std::vector<TCompiledList*> CompiledLists();
    void PatchList(TCompiledList& AList, TExprWord* OldWord, TExprWord* NewWord);

    // The list that EvaluateCurrent runs.
    TCompiledList* FCurrentList = nullptr;

private:
    class TCompiler;
    bool IsUsedInCompiled(TExprWord* AWord);
    void CheckSeparator(char AValue) const;

    char FHexChar = '$';
    char FDecimSeparator = '.';
    char FArgSeparator = ',';
    bool FOptimize = true;
    std::vector<std::unique_ptr<TExprWord>> ConstantsList;
    std::map<std::string, std::unique_ptr<TExprWord>, TWordNameLess> WordsList;
    std::unique_ptr<TCompiledList> FOwnList;
};

class TExpressionParser : public TCustomExpressionParser {
public:
    TExpressionParser();
    ~TExpressionParser() override;

    void ReplaceWordInCompiled(TExprWord* OldWord, TExprWord* NewWord) override;
    void RegisterBuiltIns() override;
    std::string CurrentExpressionText() const override;
    // The index of the stored text (any case) or of the newly compiled one.
    int AddExpression(const std::string& AnExpression) override;
    void ClearExpressions() override;

    int ExpressionCount() const { return static_cast<int>(Expressions.size()); }
    int CurrentIndex() const { return FCurrentIndex; }
    double GetResults(int AIndex);
    double AsFloat(int AIndex) { return GetResults(AIndex); }
    bool GetAsBoolean(int AIndex) override;
    void CheckBoolean(int AIndex) override;
    std::string GetAsString(int AIndex);
    std::string GetAsHexadecimal(int AIndex);
    std::string GetExpression(int AIndex) const;
    // Steps of the stored list that are not value words.
    int GetExprSize(int AIndex) const;

protected:
    std::vector<TCompiledList*> CompiledLists() override;

private:
    struct TStoredExpression {
        std::string Text;
        std::unique_ptr<TCompiledList> List;
    };
    const TStoredExpression& At(int AIndex) const;
    // Whether the last step of the current list, or of list AIndex, has a
    // boolean word.
    bool CurrentIsBoolean() const;
    bool IsBoolean(int AIndex) const;

    std::vector<TStoredExpression> Expressions;
    int FCurrentIndex = -1;
};

// The parser factory the database installs.
std::unique_ptr<TKernoParser> NewExpressionParser();

}  // namespace kerno

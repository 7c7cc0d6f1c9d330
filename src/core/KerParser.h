// What the tables need of an expression parser: table filters and calculated
// fields compile an expression once, bind its unknown names to database
// variables and evaluate it per record. The expression library implements
// this; the database's CreateParser is the one factory.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

// An expression that does not compile, or gives no truth value where a
// condition is needed. Beside the message it keeps the expression's text and
// where in it the fault shows: a 0-based byte offset into that text (as the
// user wrote it, leading blanks included), or NoPosition when the fault has
// no one place. A reader can then point at it under the text.
class EExpressionError : public EKernoError {
public:
    static constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);
    explicit EExpressionError(const std::string& message, std::size_t position = NoPosition,
                              std::string expression = {})
        : EKernoError(message), FPosition(position), FExpression(std::move(expression)) {}
    std::size_t Position() const { return FPosition; }
    const std::string& Expression() const { return FExpression; }

private:
    std::size_t FPosition;
    std::string FExpression;
};

// A word the parser made for a name it did not know; the host writes a
// record's value into it before each evaluation.
class TParserVariable {
public:
    virtual ~TParserVariable() = default;
    virtual const std::string& Name() const = 0;
    // True when the word stands for a text. The host marks the words of its
    // text variables and then compiles the expression again, so that they
    // bind to text comparisons.
    virtual bool IsStringKind() const = 0;
    virtual void SetStringKind(bool isString) = 0;
    virtual void SetNumber(double value) = 0;
    virtual void SetText(const std::string& value) = 0;
};

class TKernoParser {
public:
    virtual ~TKernoParser() = default;
    // Compiles (or reuses) the expression and makes it current; -1 for an
    // empty text. Raises on a parse error, leaving the parser as it was.
    virtual int AddExpression(const std::string& text) = 0;
    virtual void ClearExpressions() = 0;
    // The words generated for unknown names, in word-list order.
    virtual void GetGeneratedVars(std::vector<TParserVariable*>& list) = 0;
    // Binds a name to a float the host keeps alive as long as the parser.
    virtual void DefineVariable(const std::string& name, double* value) = 0;
    // Runs the current expression; ParserNaN() when there is none.
    virtual double EvaluateCurrent() = 0;
    // Truth value of expression `index`; raises when it is not boolean.
    virtual bool GetAsBoolean(int index) = 0;
    // Raises the error GetAsBoolean would raise for an expression that gives
    // no truth value, without evaluating it.
    virtual void CheckBoolean(int index) = 0;
    // True when the current expression gives the same result for the same
    // values however often and in whatever order it runs (it draws no random
    // numbers), so that several parsers may share its records.
    virtual bool CurrentIsRepeatable() const { return false; }
};

}  // namespace kerno

// A tiny stand-in for the expression language, enough to check how filters
// and calculated fields bind and feed their identifiers: one operand, or two
// joined by one of > < = + *. Operands are numbers, 'texts' or names.
#pragma once
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/KerParser.h"
#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace kerno::test {

// A variable that FakeParser creates for each name that is neither a number nor a defined name.
// The code under test receives it through GetGeneratedVars and feeds it through the setters. Eval
// then reads the stored number or text.
class FakeVar : public TParserVariable {
public:
    explicit FakeVar(std::string n) : name(std::move(n)) {}
    const std::string& Name() const override { return name; }
    bool IsStringKind() const override { return isString; }
    void SetStringKind(bool s) override { isString = s; }
    void SetNumber(double v) override { number = v; }
    void SetText(const std::string& v) override { text = v; }

    // The fields are public so that FakeParser can set isString directly when a name is compared
    // with a quoted text.
    std::string name;
    bool isString = false;
    double number = 0;
    std::string text;
};

// Parses each expression once, in AddExpression, into operands bound to their storage. Evaluation
// then reads current values through those bindings. Variables are shared across expressions and
// live until ClearExpressions.
class FakeParser : public TKernoParser {
public:
    int AddExpression(const std::string& text) override {
        // An empty text adds nothing and returns -1, so the returned indices stay positions in
        // exprs.
        if (text.empty()) return -1;
        Expr e;
        size_t i = 0;
        e.lhs = Operand(text, i);
        Skip(text, i);
        // Whatever follows the first operand must be one operator character and exactly one more
        // operand. Example: "a > 2" gives lhs a, op '>', rhs 2, while "a > 2 3" throws.
        if (i < text.size()) {
            e.op = text[i++];
            if (std::string("><=+*").find(e.op) == std::string::npos) throw EKernoError("Syntax error");
            e.rhs = Operand(text, i);
            Skip(text, i);
            if (i < text.size()) throw EKernoError("Syntax error");
        }
        // Comparing a name with a quoted text, on either side, marks that name's variable as a
        // string one. Example: "site = 'x'" marks site.
        if (e.op == '=') {
            if (e.rhs.kind == Opnd::Text && e.lhs.var) e.lhs.var->isString = true;
            if (e.lhs.kind == Opnd::Text && e.rhs.var) e.rhs.var->isString = true;
        }
        exprs.push_back(e);
        // The returned index is the one GetAsBoolean and CheckBoolean expect.
        return static_cast<int>(exprs.size()) - 1;
    }
    void ClearExpressions() override {
        exprs.clear();
        // The variables are destroyed too, so pointers handed out by GetGeneratedVars no longer
        // point at live objects.
        vars.clear();
    }
    void GetGeneratedVars(std::vector<TParserVariable*>& list) override {
        list.clear();
        // The pointers stay owned by vars and come in the order the names were first met.
        for (auto& v : vars) list.push_back(v.get());
    }
    // Stores the pointer, not the value, so expressions read *value each time they are evaluated.
    // An expression added before a name is defined keeps its variable binding instead.
    void DefineVariable(const std::string& name, double* value) override { defined[LowerCase(name)] = value; }
    // Only the most recently added expression is evaluated. With none, the result is ParserNaN.
    double EvaluateCurrent() override { return exprs.empty() ? ParserNaN() : Eval(exprs.back()); }
    bool GetAsBoolean(int index) override {
        double v = Eval(exprs.at(static_cast<size_t>(index)));
        // NaN, which comes from a text operand or a NaN input, counts as false, like 0.
        return !std::isnan(v) && v != 0;
    }
    void CheckBoolean(int index) override {
        const char op = exprs.at(static_cast<size_t>(index)).op;
        // Only comparisons are boolean: a lone operand, '+' or '*' throws. at also throws for an
        // index out of range, including -1.
        if (op != '>' && op != '<' && op != '=') throw EKernoError("Expression is not boolean");
    }

private:
    struct Opnd {
        enum Kind { Number, Text, Defined, Word } kind = Number;
        double number = 0;
        std::string text;
        double* defined = nullptr;
        FakeVar* var = nullptr;
    };
    struct Expr {
        Opnd lhs, rhs;
        char op = 0;
    };

    static void Skip(const std::string& s, size_t& i) {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    // Reads one operand at i and moves i past it. A quoted text runs to the next apostrophe, with
    // no escape. Any other word is tried as a number, then as a defined name, and otherwise
    // becomes a variable.
    Opnd Operand(const std::string& s, size_t& i) {
        Skip(s, i);
        Opnd o;
        if (i >= s.size()) throw EKernoError("Syntax error");
        if (s[i] == '\'') {
            auto end = s.find('\'', i + 1);
            if (end == std::string::npos) throw EKernoError("Syntax error");
            o.kind = Opnd::Text;
            o.text = s.substr(i + 1, end - i - 1);
            i = end + 1;
            return o;
        }
        size_t start = i;
        while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.')) ++i;
        std::string word = s.substr(start, i - start);
        if (word.empty()) throw EKernoError("Syntax error");
        if (auto n = ParseNumber(word)) {
            o.number = *n;
            return o;
        }
        if (auto it = defined.find(LowerCase(word)); it != defined.end()) {
            o.kind = Opnd::Defined;
            o.defined = it->second;
            return o;
        }
        o.kind = Opnd::Word;
        // A variable whose name matches under SameText is reused, so expressions that name it
        // share one value. A new FakeVar is made only when none matches.
        for (auto& v : vars)
            if (SameText(v->name, word)) o.var = v.get();
        if (!o.var) {
            vars.push_back(std::make_unique<FakeVar>(word));
            o.var = vars.back().get();
        }
        return o;
    }
    // A text operand has no number and gives NaN, which Eval passes on.
    static double Num(const Opnd& o) {
        switch (o.kind) {
            case Opnd::Number: return o.number;
            case Opnd::Defined: return *o.defined;
            case Opnd::Word: return o.var->number;
            default: return ParserNaN();
        }
    }
    // A literal gives its own text and a variable gives its last SetText value. Anything else
    // gives the empty string.
    static std::string Text(const Opnd& o) { return o.kind == Opnd::Text ? o.text : o.var ? o.var->text : ""; }
    static double Eval(const Expr& e) {
        if (e.op == 0) return Num(e.lhs);
        // With a quoted text on either side, '=' compares texts and gives 1 or 0, never NaN.
        // Example: "name = 'x'" is 1 only after SetText("x").
        if (e.op == '=' && (e.lhs.kind == Opnd::Text || e.rhs.kind == Opnd::Text))
            return Text(e.lhs) == Text(e.rhs) ? 1 : 0;
        double a = Num(e.lhs), b = Num(e.rhs);
        // A NaN operand makes every numeric result NaN, comparisons included; GetAsBoolean then
        // reads it as false.
        if (std::isnan(a) || std::isnan(b)) return ParserNaN();
        switch (e.op) {
            case '>': return a > b;
            case '<': return a < b;
            case '=': return a == b;
            case '+': return a + b;
            // AddExpression accepts no operator outside "><=+*", so the only case left here is
            // '*'.
            default: return a * b;
        }
    }

    std::vector<Expr> exprs;
    std::vector<std::unique_ptr<FakeVar>> vars;
    std::map<std::string, double*> defined;
};

}  // namespace kerno::test

// Compilation of one expression text: tokens, rewriting, tree, folding and
// the flat evaluation list.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "core/FileContent.h"
#include "core/KerStr.h"
#include "expr/ParseExpr.h"

namespace kerno {

namespace {

// Prefix of most messages here; "Unequal brackets" and "Too many arguments" are raised without it.
const std::string MsgPrefix = "Error in math expression: ";

// Any byte at or below the space counts as a blank, control characters included; the unsigned cast
// keeps bytes from 0x80 up out of this set.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Only lowercase letters count as hex digits; Run hands Tokenize the text after LowerCase.
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
// Bytes outside these ASCII ranges can still join a name through NameLetterAt in Tokenize.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c); }

// Each test accepts null, so callers may pass the token past the end without a bounds check.
bool IsLeft(const TExprWord* w) { return w && w->VarType() == vtLeftBracket; }
bool IsRight(const TExprWord* w) { return w && w->VarType() == vtRightBracket; }
bool IsSeparator(const TExprWord* w) { return w && w->VarType() == vtComma; }
bool IsText(const TExprWord* w) { return w && w->VarType() == vtString; }
bool IsValue(const TExprWord* w) { return w && w->isVariable(); }
bool IsOperNamed(const TExprWord* w, const char* name) { return w && w->IsOper() && w->Name() == name; }
bool IsSign(const TExprWord* w) { return IsOperNamed(w, "-") || IsOperNamed(w, "+"); }

// Comparisons derive from TSimpleStringFunction as well, so they are excluded here; only
// registered text functions are templates for BindTextOperands to bind.
bool IsTemplate(const TExprWord* w) {
    return dynamic_cast<const TSimpleStringFunction*>(w) && !dynamic_cast<const TLogicalStringOper*>(w);
}

}  // namespace

// One compiler serves one Compile call. Run drives the order: Tokenize, Rewrite, BuildTree, the
// argument check, the optional Fold, then Link. Tokens and Pos stay parallel throughout.
class TCustomExpressionParser::TCompiler {
public:
    // ConstantsBefore records the size of the constants list, so a failed compile can cut the list
    // back to it.
    TCompiler(TCustomExpressionParser& AParser, const std::string& AnExpression)
        : P(AParser), Original(AnExpression), ConstantsBefore(AParser.ConstantsList.size()) {}

    // Without Done the compilation failed: drop every word made for it.
    ~TCompiler() {
        // Done is set only as Run's last step, so any exception thrown in between reaches this
        // cleanup.
        if (Done) return;
        // Generated variables are erased by name, and every word added after construction is
        // dropped, including bound text functions and folded constants.
        for (const std::string& name : AddedWords) P.WordsList.erase(name);
        P.ConstantsList.resize(ConstantsBefore);
    }

    // The returned list owns its steps; folded-away steps stay in Steps but are no longer linked.
    std::unique_ptr<TCompiledList> Run() {
        List = std::make_unique<TCompiledList>();
        // Positions count in the text as given; the tokenizer sees it trimmed.
        while (Lead < Original.size() && IsSpace(Original[Lead])) ++Lead;
        // Tokens and Pos count in the trimmed text; Fail adds Lead back.
        Tokenize(LowerCase(TrimText(Original)));
        Rewrite();
        // The tree's height is only needed inside BuildTree. Tokens are cleared after it because
        // the steps now carry everything later stages need.
        PExpressionRec root = BuildTree(0, Tokens.size(), 0).first;
        Tokens.clear();
        // The root is null when no tokens remain, as for an empty text or "not not", whose pair of
        // nots cancels in Rewrite.
        const PExpressionRec lacking = root ? ShortOfArguments(root) : nullptr;
        if (!root || lacking)
            Fail(MsgPrefix + "Syntax error: function or operand has too few arguments",
                 root ? StepPos.at(lacking) : TrimText(Original).size());
        // The position is taken before folding, because a folded root is a new step made without a
        // token and has no StepPos entry.
        List->RootPosition = Lead + StepPos.at(root);
        if (P.FOptimize) root = Fold(root);
        // A value word at the root forms a one-step list; NewStep already pointed its Args[0] at
        // the word's storage.
        if (root->ExprWord->isVariable()) {
            List->Head = List->Last = root;
        } else {
            Link(root, List->Head, List->Last);
        }
        // Setting Done here keeps the added words and constants when the compiler is destroyed.
        Done = true;
        return std::move(List);
    }

private:
    // `at` counts in the trimmed text.
    [[noreturn]] void Fail(const std::string& message, size_t at) const {
        // Adding Lead makes the position count in the text as given. The untrimmed text travels
        // with the exception.
        throw EParserException(message, Lead + at, Original);
    }

    // Looks up the internal words Rewrite substitutes, such as "-@", "+@" and "^@"; `at` is the
    // position of the token being replaced.
    TExprWord* Word(const char* name, size_t at) const {
        TExprWord* w = P.FindWord(name);
        if (!w) Fail(MsgPrefix + "Unknown symbol " + name, at);
        return w;
    }

    // The parser's constants list owns the word; the raw pointer is used in tokens and steps while
    // the list holds it.
    template <class T>
    T* AddConstant(std::unique_ptr<T> w) {
        T* raw = w.get();
        P.ConstantsList.push_back(std::move(w));
        return raw;
    }

    // A name seen twice maps to the same word. An unknown name becomes a generated variable; it is
    // recorded in AddedWords so a failed compile removes it.
    void AddName(const std::string& name) {
        TExprWord* w = P.FindWord(name);
        if (!w) {
            auto gv = std::make_unique<TGeneratedVariable>(name);
            w = gv.get();
            P.WordsList.emplace(w->Name(), std::move(gv));
            AddedWords.push_back(w->Name());
        }
        Tokens.push_back(w);
    }

    // TokenStart is the start of the symbol, set by Tokenize before scanning it.
    void AddSymbol(const std::string& symbol) {
        TExprWord* w = P.FindWord(symbol);
        if (!w) Fail(MsgPrefix + "Unknown symbol " + symbol, TokenStart);
        Tokens.push_back(w);
    }

    // Leading zeros do not count toward the eight-digit limit; an all-zero run leaves no
    // significant digits and gives 0.
    void AddHexNumber(const std::string& digits) {
        size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos) first = digits.size();
        // More than 32 bits cannot be held, so a number of nine or more significant digits is
        // refused.
        if (digits.size() - first > 8)
            Fail(MsgPrefix + "'" + std::string(1, P.FHexChar) + digits + "' is not a valid integer value",
                 TokenStart);
        std::uint32_t u = 0;
        for (size_t i = first; i < digits.size(); ++i) {
            const char c = digits[i];
            u = u * 16 + static_cast<std::uint32_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
        }
        // A 32-bit integer: eight digits with the top bit set are negative.
        const std::int64_t v = u > 0x7FFFFFFFu ? static_cast<std::int64_t>(u) - 0x100000000LL : u;
        // A 24-byte buffer holds any int64 in decimal, at most 20 characters with the sign.
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        const std::string text(buf, res.ptr);
        // The constant is named and read by its decimal text, so a '.' separator suffices: the
        // text has no fraction.
        Tokens.push_back(AddConstant(std::make_unique<TDoubleConstant>(text, text, '.')));
    }

    // The literal text is both the name and the source of the value; IsIntegerLiteral later
    // inspects that name.
    void AddNumber(const std::string& text) {
        Tokens.push_back(AddConstant(std::make_unique<TDoubleConstant>(text, text, P.FDecimSeparator)));
    }

    // An exponent is taken only if a digit follows the 'e' and its optional sign. In "3e+" the
    // scan stops before the 'e', which then starts a name.
    size_t ScanNumber(const std::string& s, size_t i) const {
        const size_t e = s.size();
        while (i < e && IsDigit(s[i])) ++i;
        if (i < e && s[i] == P.FDecimSeparator) {
            ++i;
            while (i < e && IsDigit(s[i])) ++i;
        }
        if (i < e && s[i] == 'e') {
            size_t j = i + 1;
            if (j < e && (s[j] == '+' || s[j] == '-')) ++j;
            if (j < e && IsDigit(s[j])) {
                while (j < e && IsDigit(s[j])) ++j;
                i = j;
            }
        }
        return i;
    }

    // Each branch consumes at least one byte, so the loop ends.
    void Tokenize(const std::string& s) {
        const size_t e = s.size();
        size_t i = 0;
        while (i < e) {
            const char c = s[i];
            const size_t start = i;
            TokenStart = start;
            if (IsSpace(c)) {
                ++i;
            } else if (c == P.FHexChar && i + 1 < e && IsHexDigit(s[i + 1])) {
                ++i;
                while (i < e && IsHexDigit(s[i])) ++i;
                AddHexNumber(s.substr(start + 1, i - start - 1));
            } else if (c == P.FHexChar) {
                ++i;
                while (i < e && IsIdentChar(s[i])) ++i;
                AddName(s.substr(start, i - start));
            } else if (c == P.FDecimSeparator || IsDigit(c)) {
                i = ScanNumber(s, i);
                // Guarantees progress if the scan consumed nothing.
                if (i == start) ++i;
                AddNumber(s.substr(start, i - start));
            } else if (c == '\'') {
                // A doubled quote inside the text stands for one: 'O''Brien'.
                std::string text = "'";
                // For 'o''brien', the first quote found is at 2 and is doubled, so "o'" is
                // appended and the search resumes at 4. The closing quote at 9 gives the text
                // 'o'brien'. Both outer quotes stay in the text.
                size_t close = s.find('\'', i + 1);
                size_t from = i + 1;
                while (close != std::string::npos && close + 1 < e && s[close + 1] == '\'') {
                    text.append(s, from, close + 1 - from);
                    from = close + 2;
                    close = s.find('\'', from);
                }
                // An unclosed literal takes the rest of the text, with no closing quote.
                if (close == std::string::npos) {
                    text.append(s, from, std::string::npos);
                    i = e;
                } else {
                    text.append(s, from, close + 1 - from);
                    i = close + 1;
                }
                Tokens.push_back(AddConstant(std::make_unique<TStringConstant>(text, P.FDecimSeparator)));
            } else if (IsLetter(c) || NameLetterAt(s, i) > 0) {
                while (i < e) {
                    if (IsIdentChar(s[i]))
                        ++i;
                    else if (const size_t n = NameLetterAt(s, i))
                        i += n;
                    else
                        break;
                }
                AddName(s.substr(start, i - start));
            } else {
                AddSymbol(ScanSymbol(s, i));
            }
            // Every token pushed in this pass gets the start of the scanned lexeme; blanks push
            // none and leave Pos as it is.
            Pos.resize(Tokens.size(), start);
        }
    }

    // Reads one symbol and, for some first characters, a second one; AddSymbol then refuses pairs
    // that are not registered words.
    std::string ScanSymbol(const std::string& s, size_t& i) {
        const size_t e = s.size();
        const char c = s[i++];
        std::string op(1, c);
        const char* seconds = nullptr;
        switch (c) {
            case '+':
            case '-':
                // A doubled sign is one token only if that pair is registered. Otherwise "--"
                // yields two "-" tokens, which Rewrite folds as a sign run.
                if (i < e && s[i] == c && P.FindWord(std::string(2, c))) op += s[i++];
                return op;
            case '<':
            case '>':
            // Possible pairs include "<=", "<>", ">=", "==" and "=>"; after '!' or ':' only '=' is
            // taken.
            case '=': seconds = "<=>"; break;
            case '!':
            case ':': seconds = "="; break;
            case '&': seconds = "&"; break;
            case '|': seconds = "|"; break;
            default:
                // Keep a multi-byte character whole for the message.
                if (static_cast<unsigned char>(c) >= 0x80)
                    while (i < e && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) op += s[i++];
                return op;
        }
        // These symbols may pair with a next character, so reaching the end after one is an error,
        // unless a lone "!" is a registered word.
        if (i >= e) {
            // A factorial may close the text: "5!" is 120.
            if (c == '!' && P.FindWord(op)) return op;
            Fail(MsgPrefix + "Expression may not end with " + op, TokenStart);
        }
        if (std::string(seconds).find(s[i]) != std::string::npos) op += s[i++];
        return op;
    }

    // Brackets are checked before anything indexes through them, and the text binding runs last,
    // on the cleaned tokens.
    void Rewrite() {
        CheckBrackets();

        std::vector<TExprWord*> out;
        std::vector<size_t> outPos;
        out.reserve(Tokens.size());
        outPos.reserve(Tokens.size());
        for (size_t i = 0; i < Tokens.size();) {
            TExprWord* t = Tokens[i];
            const size_t at = Pos[i];
            const TExprWord* prev = out.empty() ? nullptr : out.back();
            // A sign is unary at the start, after a comma, after "(" or after a binary operator.
            // In "3*--2" the run "--" has two minuses and becomes "+@".
            if (IsSign(t) && (!prev || IsSeparator(prev) || IsLeft(prev) ||
                              (prev->IsOper() && prev->NFunctionArg() == 2))) {
                int minus = 0;
                for (; i < Tokens.size() && IsSign(Tokens[i]); ++i)
                    if (Tokens[i]->Name() == "-") ++minus;
                out.push_back(Word(minus % 2 ? "-@" : "+@", at));
                outPos.push_back(at);
                continue;
            }
            // A run of the same "not" token cancels in pairs: "not not x" keeps nothing, and three
            // nots keep one.
            if (IsOperNamed(t, "not") && (!prev || IsLeft(prev) || prev->IsOper())) {
                int count = 0;
                for (; i < Tokens.size() && Tokens[i] == t; ++i) ++count;
                if (count % 2) {
                    out.push_back(t);
                    outPos.push_back(at);
                }
                continue;
            }
            out.push_back(t);
            outPos.push_back(at);
            ++i;
        }
        Tokens = std::move(out);
        Pos = std::move(outPos);

        for (size_t i = 0; i < Tokens.size(); ++i) {
            const TExprWord* a = Tokens[i];
            const TExprWord* b = i + 1 < Tokens.size() ? Tokens[i + 1] : nullptr;
            // The operand is missing just before the second token.
            const size_t atB = i + 1 < Pos.size() ? Pos[i + 1] : Pos[i];
            if (IsValue(a) && IsValue(b)) Fail(MsgPrefix + a->Name() + " two space limited variables/constants", atB);
            if (IsValue(a) && b && b->IsFunction() && !b->IsOper())
                Fail(MsgPrefix + a->Name() + " no operand between a constant and function", atB);
            if (dynamic_cast<const TGeneratedVariable*>(a) && IsLeft(b))
                Fail(MsgPrefix + a->Name() + " is an unknown function", Pos[i]);
            if (IsLeft(a) && (!b || IsRight(b))) Fail(MsgPrefix + "Empty brackets ()", Pos[i]);
            if (IsRight(a) && IsLeft(b)) Fail(MsgPrefix + "Missing operand between )(", atB);
            if (IsRight(a) && IsValue(b)) Fail(MsgPrefix + "Missing operand between ) and constant/variable", atB);
            if (IsValue(a) && IsLeft(b)) Fail(MsgPrefix + "Missing operand between constant/variable and (", atB);
            // "2^3" becomes the integer power "^@"; "2^1.5" keeps "^".
            if (IsOperNamed(a, "^") && IsIntegerLiteral(b)) Tokens[i] = Word("^@", Pos[i]);
        }

        // This must run after the rewrite, because the binding matches exact "(", ")" and ","
        // neighbours.
        BindTextOperands();
    }

    // Counts first, so that the message stays the same; then the bracket
    // to point at: the first ")" without its "(", else the last "(" left open.
    void CheckBrackets() const {
        // Only "(" raises open - close, so tooDeep is the position of the "(" that first goes one
        // level past the limit.
        int open = 0, close = 0, deepest = 0;
        size_t tooDeep = 0;
        for (size_t i = 0; i < Tokens.size(); ++i) {
            if (IsLeft(Tokens[i])) ++open;
            if (IsRight(Tokens[i])) ++close;
            if (open - close > deepest) {
                deepest = open - close;
                if (deepest == MaxExpressionDepth + 1) tooDeep = Pos[i];
            }
        }
        if (open != close) {
            std::vector<size_t> unclosed;
            // The open positions act as a stack. For "(1+(2" it ends as [0, 3], so the fault is
            // reported at 3.
            for (size_t i = 0; i < Tokens.size(); ++i) {
                if (IsLeft(Tokens[i])) unclosed.push_back(Pos[i]);
                if (!IsRight(Tokens[i])) continue;
                if (unclosed.empty()) Fail("Unequal brackets", Pos[i]);
                unclosed.pop_back();
            }
            Fail("Unequal brackets", unclosed.back());
        }
        if (deepest > MaxExpressionDepth) Fail(MsgPrefix + "Expression is nested too deeply", tooDeep);
    }

    // Only a plain whole number that fits the integer power's exponent:
    // "2^1e-3" must stay a real power.
    bool IsIntegerLiteral(const TExprWord* w) const {
        // The exact-type test excludes booleans and every other word. The name test excludes "2.0"
        // even though its value is whole.
        if (!w || typeid(*w) != typeid(TDoubleConstant)) return false;
        if (w->Name().find(P.FDecimSeparator) != std::string::npos) return false;
        const double v = w->Value();
        // The value is taken from the literal text, so "1e3" qualifies as 1000. Hex constants
        // qualify as well, negative ones included, hence fabs.
        return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) <= 2147483647.0;
    }

    // From the back: text function calls become bound instances, text
    // comparisons one comparison word. `rev` holds the tokens after the
    // current one, nearest last.
    void BindTextOperands() {
        // Marking first lets compared names count as text in the IsText tests below.
        MarkTextVariables();
        std::vector<TExprWord*> rev;
        std::vector<size_t> revPos;
        rev.reserve(Tokens.size());
        revPos.reserve(Tokens.size());
        // A bound word stands where its first token stood.
        auto replaceLast = [&](size_t n, TExprWord* w, size_t at) {
            rev.resize(rev.size() - n);
            revPos.resize(revPos.size() - n);
            rev.push_back(w);
            revPos.push_back(at);
        };
        for (size_t k = Tokens.size(); k-- > 0;) {
            TExprWord* t = Tokens[k];
            const size_t m = rev.size();
            if (IsText(t)) {
                // Pattern template "(" text [ "," text ] ")": the tokens after the text sit at the
                // tail of `rev`. Decreasing k by 2 skips the template and its bracket.
                if (k >= 2 && IsTemplate(Tokens[k - 2]) && IsLeft(Tokens[k - 1])) {
                    auto* tmpl = static_cast<TSimpleStringFunction*>(Tokens[k - 2]);
                    if (m >= 3 && IsSeparator(rev[m - 1]) && IsText(rev[m - 2]) && IsRight(rev[m - 3])) {
                        TExprWord* second = rev[m - 2];
                        replaceLast(3, BindTemplate(tmpl, t, second), Pos[k - 2]);
                        k -= 2;
                        continue;
                    }
                    if (m >= 1 && IsRight(rev[m - 1])) {
                        replaceLast(1, BindTemplate(tmpl, t, nullptr), Pos[k - 2]);
                        k -= 2;
                        continue;
                    }
                }
                // Text, any token, text: the middle token's name goes to TLogicalStringOper, which
                // raises when that operator has no text form. For 'a'<>'b', rev holds 'b' and "<>"
                // when 'a' is reached.
                if (m >= 2 && IsText(rev[m - 2])) {
                    TExprWord* right = rev[m - 2];
                    const std::string oper = rev[m - 1]->Name();
                    replaceLast(2, AddConstant(std::make_unique<TLogicalStringOper>(oper, t, right)), Pos[k]);
                    continue;
                }
            }
            rev.push_back(t);
            revPos.push_back(Pos[k]);
        }
        // `rev` was filled from the back, so reversing restores the text order.
        Tokens.assign(rev.rbegin(), rev.rend());
        Pos.assign(revPos.rbegin(), revPos.rend());
    }

    // A name compared with a text literal stands for a text variable, so that
    // "(hydrology<>'lentic')" compares texts; the host then feeds it text.
    void MarkTextVariables() {
        for (size_t i = 0; i < Tokens.size(); ++i) {
            auto* g = dynamic_cast<TGeneratedVariable*>(Tokens[i]);
            if (!g || g->IsStringKind()) continue;
            auto literalAt = [&](size_t k) { return k < Tokens.size() && dynamic_cast<TStringConstant*>(Tokens[k]); };
            auto operAt = [&](size_t k) { return k < Tokens.size() && Tokens[k]->IsOper(); };
            // Only text literals mark a name, either on its right past an operator, or on its left
            // before an operator.
            if ((operAt(i + 1) && literalAt(i + 2)) || (i >= 2 && operAt(i - 1) && literalAt(i - 2)))
                g->SetStringKind(true);
        }
    }

    // The bound copy keeps the template's name, description and routine. It varies whenever the
    // template does.
    TExprWord* BindTemplate(TSimpleStringFunction* tmpl, TExprWord* left, TExprWord* right) {
        if (tmpl->CanVary())
            return AddConstant(std::make_unique<TVaryingStringFunction>(tmpl->Name(), tmpl->Description(),
                                                                        tmpl->StringFunc(), left, right));
        return AddConstant(std::make_unique<TSimpleStringFunction>(tmpl->Name(), tmpl->Description(),
                                                                   tmpl->StringFunc(), left, right));
    }

    // `token` is the step's token, for the messages; none for folded constants.
    PExpressionRec NewStep(TExprWord* w, std::optional<size_t> token = std::nullopt) {
        // The list owns the step. Only steps made from a token get a position, so a folded
        // constant has none.
        List->Steps.push_back(std::make_unique<TExpressionRec>());
        PExpressionRec r = List->Steps.back().get();
        if (token) StepPos[r] = Pos[*token];
        r->ExprWord = w;
        r->Oper = w->DoubleFunc();
        if (w->isVariable()) r->Args[0] = w->AsPointer();
        return r;
    }

    [[noreturn]] void SyntaxError(size_t token) const {
        Fail(MsgPrefix + "Syntax error in expression " + Original, Pos[token]);
    }

    // First operator or function with arguments at bracket depth zero, or `e`.
    size_t NextOper(size_t from, size_t e) const {
        // Operators and functions that take arguments count; words without arguments are operands.
        // Tokens inside brackets are skipped by depth.
        int depth = 0;
        for (size_t i = from; i < e; ++i) {
            const TExprWord* t = Tokens[i];
            if (IsLeft(t))
                ++depth;
            else if (IsRight(t))
                --depth;
            else if (depth == 0 && t->NFunctionArg() > 0)
                return i;
        }
        return e;
    }

    // The ")" closing the "(" at `open`, or `e`.
    size_t MatchingBracket(size_t open, size_t e) const {
        int depth = 0;
        for (size_t i = open; i < e; ++i) {
            if (IsLeft(Tokens[i])) ++depth;
            if (IsRight(Tokens[i]) && --depth == 0) return i;
        }
        return e;
    }

    using TBuilt = std::pair<PExpressionRec, int>;  // subtree and its height

    // A node's height is one more than its tallest argument. Both the argument count and the
    // height are bounded.
    void SetArg(PExpressionRec node, int& nextArg, int& height, const TBuilt& arg) {
        if (nextArg >= MaxArg) Fail("Too many arguments", StepPos.at(node));
        node->ArgList[nextArg++] = arg.first;
        if (arg.second + 1 > height) height = arg.second + 1;
        if (height > MaxTreeHeight) Fail(MsgPrefix + "Expression is nested too deeply", StepPos.at(node));
    }

    TBuilt BuildTree(size_t b, size_t e, int depth) {
        if (depth > MaxExpressionDepth) Fail(MsgPrefix + "Expression is nested too deeply", Pos[b]);
        // Strips only brackets that enclose the whole range: "((1+2))" becomes "1+2", but
        // "(1)+(2)" is kept because the first "(" closes early.
        while (e - b >= 2 && IsLeft(Tokens[b]) && MatchingBracket(b, e) == e - 1) {
            ++b;
            --e;
        }
        if (b >= e) return {nullptr, 0};
        if (e - b == 1) {
            TExprWord* w = Tokens[b];
            // Brackets and commas have no routine, so standing alone they are a syntax error.
            if (!w->DoubleFunc()) SyntaxError(b);
            return {NewStep(w, b), 1};
        }
        TBuilt built{nullptr, 0};
        size_t pos = b;
        bool first = true;
        // Each pass builds one operator or call node; the previous result becomes its left
        // operand.
        while (pos < e) {
            const size_t p = NextOper(pos, e);
            if (p == e) SyntaxError(AfterOperand(pos, e));
            TExprWord* w = Tokens[p];
            PExpressionRec node = NewStep(w, p);
            int nextArg = 0, height = 1;
            size_t q;
            if (w->IsOper()) {
                if (built.first) SetArg(node, nextArg, height, built);
                // Only the first operator takes the tokens before it. For a prefix "-@", nothing
                // precedes, so the node gets only a right operand.
                if (first && p > pos) SetArg(node, nextArg, height, BuildTree(pos, p, depth + 1));
                q = p + 1;
            } else {
                // A function takes nothing from its left: "(1) sqrt(4)" is not a product.
                if (built.first || (first && p > pos)) SyntaxError(p);
                if (p + 1 >= e || !IsLeft(Tokens[p + 1])) SyntaxError(p);
                const size_t close = MatchingBracket(p + 1, e);
                if (close == e) SyntaxError(p);
                size_t pieceStart = p + 2;
                int depthIn = 0;
                // Arguments are split at commas at depth zero inside the call. An empty piece
                // yields a null argument, which ShortOfArguments reports.
                for (size_t i = p + 2; i <= close; ++i) {
                    const TExprWord* t = Tokens[i];
                    if (i == close || (depthIn == 0 && IsSeparator(t))) {
                        SetArg(node, nextArg, height, BuildTree(pieceStart, i, depth + 1));
                        pieceStart = i + 1;
                    } else if (IsLeft(t)) {
                        ++depthIn;
                    } else if (IsRight(t)) {
                        --depthIn;
                    }
                }
                q = close + 1;
            }
            size_t stop = q;
            for (;;) {
                const size_t k = NextOper(stop, e);
                // The right operand runs up to the first operator whose OperPrec is not lower than
                // w's. With "*" lower than "+" and "-", "1+2*3-4" gives -( +(1, *(2,3)), 4 ), so
                // equal precedence groups to the left.
                if (k == e || Tokens[k]->OperPrec() >= w->OperPrec()) {
                    stop = k;
                    break;
                }
                stop = k + 1;
            }
            // For a call, a stray operand after it, as in "sqrt(4) 5", lands here as one more
            // argument; the next test refuses it for a one-argument function.
            if (stop > q) SetArg(node, nextArg, height, BuildTree(q, stop, depth + 1));
            // Surplus arguments of a function would be silently ignored.
            if (!w->IsOper() && nextArg > w->NFunctionArg())
                Fail(MsgPrefix + "Syntax error: function or operand has too many arguments", Pos[p]);
            built = {node, height};
            pos = stop;
            first = false;
        }
        return built;
    }

    // The token after the operand that starts at `from`: where an operator
    // is missing.
    size_t AfterOperand(size_t from, size_t e) const {
        // An operand that starts with "(" ends at its matching ")". At the end of the range, the
        // operand's own token is used.
        const size_t next = IsLeft(Tokens[from]) ? MatchingBracket(from, e) + 1 : from + 1;
        return next < e ? next : from;
    }

    // The first step (pre-order) short of an argument, or null.
    static PExpressionRec ShortOfArguments(PExpressionRec node) {
        if (!node) return nullptr;
        for (int i = 0; i < MaxArg; ++i) {
            if (!node->ArgList[i]) {
                // For "2+", the "+" step has its first argument but not its second, so that step,
                // at the position of "+", is returned.
                if (i < node->ExprWord->NFunctionArg()) return node;
                continue;
            }
            if (PExpressionRec inner = ShortOfArguments(node->ArgList[i])) return inner;
        }
        return nullptr;
    }

    // A subtree varies if any word in it can vary, such as a variable or a varying function.
    static bool Varies(PExpressionRec node) {
        if (node->ExprWord->CanVary()) return true;
        for (PExpressionRec arg : node->ArgList)
            if (arg && Varies(arg)) return true;
        return false;
    }

    PExpressionRec Fold(PExpressionRec node) {
        if (node->ExprWord->isVariable()) return node;
        // A varying node is kept, but its constant argument subtrees are still folded: in "2*3+x"
        // the "2*3" becomes 6.
        if (Varies(node)) {
            for (PExpressionRec& arg : node->ArgList)
                if (arg) arg = Fold(arg);
            return node;
        }
        PExpressionRec head = nullptr, last = nullptr;
        // The constant subtree is linked into a list of its own and run once. The final Link later
        // relinks whatever stays reachable.
        Link(node, head, last);
        const double r = RunList(head);
        // The constant is named by its result in 17 significant digits; a boolean result keeps its
        // boolean type.
        const std::string name = FormatGeneral(17, r);
        TExprWord* constant;
        if (node->ExprWord->VarType() == vtBoolean)
            constant = AddConstant(std::make_unique<TBooleanConstant>(name, r));
        else
            constant = AddConstant(std::make_unique<TDoubleConstant>(name, r));
        return NewStep(constant);
    }

    // Post-order: arguments first, each step after the steps it reads.
    static void Link(PExpressionRec node, PExpressionRec& head, PExpressionRec& last) {
        // A value argument is read straight from its storage and gets no step of its own. Any
        // other argument is linked first and read from its Res, so it has run before this node
        // reads it.
        for (int i = 0; i < MaxArg; ++i) {
            PExpressionRec arg = node->ArgList[i];
            if (!arg) continue;
            if (arg->ExprWord->isVariable()) {
                node->Args[i] = arg->Args[0];
            } else {
                Link(arg, head, last);
                node->Args[i] = &arg->Res;
            }
        }
        node->Next = nullptr;
        if (last)
            last->Next = node;
        else
            head = node;
        last = node;
    }

    TCustomExpressionParser& P;
    const std::string Original;
    const size_t ConstantsBefore;
    // Names of the generated variables this compile added, for the cleanup in the destructor.
    std::vector<std::string> AddedWords;
    std::vector<TExprWord*> Tokens;
    // Where each token starts in the trimmed text.
    std::vector<size_t> Pos;
    size_t Lead = 0;  // blanks before the trimmed text
    // Start of the current token in Tokenize, for errors raised while scanning it.
    size_t TokenStart = 0;
    // Maps each step made from a token to that token's position in the trimmed text, for error
    // positions and RootPosition.
    std::unordered_map<PExpressionRec, size_t> StepPos;
    std::unique_ptr<TCompiledList> List;
    bool Done = false;
};

std::unique_ptr<TCompiledList> TCustomExpressionParser::Compile(const std::string& AnExpression) {
    // The compiler lives only for this call. If Run throws, its destructor removes the words and
    // constants added.
    TCompiler compiler(*this, AnExpression);
    return compiler.Run();
}

}  // namespace kerno

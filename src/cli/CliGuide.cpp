// help: where the user guide is installed, and the two reference pages of the
// guide that are written from the program's own lists (the expression
// language's words and every subcommand's --help), so that they always say
// what this build does.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "cli/CliCommands.h"
#include "cli/CliGuide.h"
#include "core/KerFile.h"
#include "core/KerHelp.h"
#include "domain/AquParser.h"
#include "expr/ParseClass.h"

namespace aquarix::cli {

namespace {

// Escapes the four characters that would break HTML text or a double-quoted attribute. Single
// quotes pass through, which holds up because every attribute written on these pages uses double
// quotes.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The title goes into the page unescaped; every caller in this file passes a fixed literal title.
std::string PageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           " - AQUARIX user guide</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n</head>\n<body>\n"
           "<p class=\"nav\"><a href=\"index.html\">Contents</a> | <a href=\"keywords.html\">Index</a></p>\n"
           "<h1>" +
           title + "</h1>\n";
}

// Repeats the navigation line that PageStart writes, so each generated page has the Contents and
// Index links at both top and bottom.
const char* const PageEnd =
    "<p class=\"nav\"><a href=\"index.html\">Contents</a> | <a href=\"keywords.html\">Index</a></p>\n"
    "</body>\n</html>\n";

// "max(,)" as the parser lists it becomes "max(x, y)".
std::string Signature(const std::string& entry) {
    // An entry without a bracket, such as a constant or random, is returned unchanged.
    const auto open = entry.find('(');
    if (open == std::string::npos) return entry;
    static const char* const names[] = {"x", "y", "z", "a4", "a5", "a6", "a7", "a8",
                                        "a9", "a10", "a11", "a12", "a13", "a14", "a15"};
    std::string out = entry.substr(0, open + 1);
    int n = 0;
    // Each comma or closing bracket after the opening one ends an argument, so "max(,)" counts two
    // and becomes "max(x, y)". The n < 15 bound keeps the index inside the fifteen names.
    for (size_t i = open + 1; i < entry.size() && n < 15; ++i) {
        if (entry[i] == ',' || entry[i] == ')') {
            out += (n ? ", " : "") + std::string(names[n]);
            ++n;
        }
    }
    return out + ")";
}

// Each row's id is the bare function name, so links such as expressions.html#max land on it. The
// description is looked up by the full listed entry in the parser that is passed in.
void WordRows(std::ostream& out, const kerno::TExpressionParser& parser, const std::vector<std::string>& entries) {
    out << "<table class=\"words\">\n<tr><th>Word</th><th>Meaning</th></tr>\n";
    for (const std::string& e : entries)
        out << "<tr class=\"fn\" id=\"" << Escape(FunctionName(e)) << "\"><td><code>" << Escape(Signature(e))
            << "</code></td><td>" << Escape(parser.GetFunctionDescription(e)) << "</td></tr>\n";
    out << "</table>\n";
}

std::string ExpressionPage() {
    // The domain parser knows every word, while a plain framework parser knows only the base
    // language. An entry the framework also finds goes into the language's own table, and the rest
    // into the case base's table.
    const auto domain = NewAquarixParser();
    const kerno::TExpressionParser framework;
    std::vector<std::string> all, own, added;
    domain->GetFunctionNames(all);
    for (const std::string& e : all)
        (framework.FindWord(FunctionName(e)) ? own : added).push_back(e);

    std::ostringstream out;
    out << PageStart("The expression language");
    out << R"(<p>Calculated variables, case filters and the selection criteria of a model are written in
a small expression language of the program's own. The case base computes its toxic units with it,
for example <code>peak(Conc/HC50,Applic,Duration,ln(2)/DT50)</code>; on the command line
<code>aquarix eval</code> evaluates an expression for every case and <code>--filter</code> keeps the
cases for which a condition holds (see <a href="command_line.html#eval">the command line</a>).</p>

<h2 id="writing">Writing an expression</h2>
<ul>
<li>Numbers use a point as decimal mark, whatever the language of the computer: <code>0.5</code>,
<code>1e-3</code>. <code>$</code> starts a hexadecimal number: <code>$FF</code> is 255.</li>
<li>The arguments of a function are separated by commas: <code>max(HC50, 1)</code>.</li>
<li>A variable is named by its name with every character other than a letter, a digit or
<code>_</code> written as <code>_</code> (a leading digit too): the variable "Peak ToxUnit" is
<code>Peak_ToxUnit</code>, "(I) Fish" is <code>_I__Fish</code>. Upper and lower case do not
matter.</li>
<li>Text is written between single quotes: <code>Hydrology = 'Lentic'</code>. Texts are compared
without regard to case; <code>Hydrology in 'Lentic,Lotic'</code> holds when the text is one of the
comma-separated pieces.</li>
<li>A condition gives 1 (true) or 0 (false); a number counts as true when it is at least 0.1 in size.
Write brackets around mixed <code>and</code> and <code>or</code>: both bind equally strongly and are
taken from left to right, so <code>a or b and c</code> means <code>(a or b) and c</code>.</li>
<li>A missing value is <code>nan</code> ("not a number"). Most functions give <code>nan</code> when
an argument is missing; <code>isnan(x)</code> tests for it, and <code>nan = nan</code> is 1. A
calculation that has no result (a division by zero, the logarithm of 0) gives <code>nan</code>
too; a result too large for a number stops the evaluation with an error.</li>
<li>A name that is neither a word of the language nor a variable of the data is an error that names
it ("unknown variable").</li>
</ul>

<h2 id="operators">Operators</h2>
<p>From the most tightly binding to the least: operators of the same rank bind equally strongly and
are taken from left to right (<code>2^3^2</code> is 64). Brackets change the order.</p>
<table class="words">
<tr><th>Rank</th><th>Operator</th><th>Meaning</th></tr>
)";
    // The ranks come from the parser's own precedences.
    std::vector<std::pair<int, const TOperatorHelp*>> byPrecedence;
    // Ranks come from the domain parser's operator precedences. An operator the parser does not
    // find gets precedence 0 and sorts before every other.
    for (const TOperatorHelp& o : OperatorHelp()) {
        const kerno::TExprWord* w = domain->FindWord(o.Word);
        byPrecedence.emplace_back(w ? w->OperPrec() : 0, &o);
    }
    // stable_sort keeps the OperatorHelp order among equal precedences, so operators of one rank
    // appear in the order that list gives them.
    std::stable_sort(byPrecedence.begin(), byPrecedence.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    int rank = 0;
    for (size_t i = 0; i < byPrecedence.size(); ++i) {
        // The rank counts distinct precedences in ascending order, not rows. Precedences 2, 2, 5
        // give ranks 1, 1, 2.
        if (i == 0 || byPrecedence[i].first != byPrecedence[i - 1].first) ++rank;
        const TOperatorHelp& o = *byPrecedence[i].second;
        out << "<tr class=\"op\"><td>" << rank << "</td><td><code>" << Escape(o.Written) << "</code></td><td>"
            << Escape(o.Meaning) << "</td></tr>\n";
    }
    out << "</table>\n\n<h2 id=\"functions\">Functions and constants</h2>\n"
           "<p>Every function and constant of the language, with the description the program gives it. "
           "Constants and <code>random</code> are written without brackets.</p>\n";
    WordRows(out, *domain, own);
    out << "\n<h2 id=\"casebase-functions\">Functions of the pesticide case base</h2>\n"
           "<p>The case base adds these for its toxic units (see <a href=\"toxic_units.html\">toxic "
           "units</a>) and for the effect classes of the combined groups. The arguments of <code>peak</code> "
           "are, in this order: the concentration per application in toxic units, the number of "
           "applications (negative for a concentration held continuously), the days between "
           "applications (or of the continuous exposure) and the dissipation rate ln(2)/DT50 per day; "
           "<code>twa</code> adds the length of the averaging window in days. The maxima skip missing "
           "values.</p>\n";
    WordRows(out, *domain, added);
    out << PageEnd;
    return out.str();
}

// What `aquarix <path> --help` prints.
std::string HelpText(const std::string& path) {
    // The path is split on white space into words after the program name, then --help is appended.
    // An empty path gives just "aquarix --help", the top-level usage.
    std::vector<std::string> words = {"aquarix"};
    std::istringstream in(path);
    for (std::string w; in >> w;) words.push_back(w);
    words.push_back("--help");
    std::vector<char*> argv;
    // The char pointers point into the strings held by words. That vector lives until the end of
    // the function, so they stay valid through the Run call.
    for (auto& w : words) argv.push_back(w.data());
    std::ostringstream captured;
    // Run prints to std::cout, so its buffer is swapped for a string stream. The previous buffer
    // is restored both on an exception and on return; otherwise cout would keep writing into a
    // destroyed stream.
    auto* previous = std::cout.rdbuf(captured.rdbuf());
    try {
        Run(static_cast<int>(argv.size()), argv.data());
    } catch (...) {
        std::cout.rdbuf(previous);
        throw;
    }
    std::cout.rdbuf(previous);
    return captured.str();
}

std::string CommandLinePage() {
    const std::vector<std::string> paths = SubcommandPaths();
    std::ostringstream out;
    out << PageStart("The command line");
    out << R"(<p>With a subcommand, <code>aquarix</code> runs without a window: <code>aquarix predict
--cas 2921-88-2 --conc 0.2</code>. Without one it starts the windows. Both call the same engine, so
the command line predicts as the windows do with the same choices.</p>
<ul>
<li>Output is an aligned table; <code>--format json</code> or <code>--format csv</code> is meant for
scripts.</li>
<li>The case base is the bundled one beside the program unless <code>--casebase FILE</code> names
another. The bundled case base holds invented example data (see <a href="case_base.html">the
bundled case base</a>).</li>
<li><code>--seed N</code> makes the bootstrap limits and the optimisation repeat exactly.</li>
<li><code>--threads N</code> computes the bootstrap limits, the gradient and the optimisation on N
threads (default 0: one per core); the results are the same with any number.</li>
<li>Exit status: 0 success; 2 a mistake on the command line (the usage is shown); 1 anything else,
with one message that names the file, line or option at fault. Started without a subcommand where
there is no display, or without its windows module, the program says so and ends with 2 as well.</li>
<li><code>aquarix help</code> prints where this guide is installed.</li>
</ul>
<p>Below is what each subcommand's <code>--help</code> prints.</p>
<ul class="toc">
)";
    // The hrefs use the same AnchorOf ids as the section headings written below, so each contents
    // entry jumps to its subcommand.
    for (const std::string& p : paths)
        out << "<li><a href=\"#" << AnchorOf(p) << "\">aquarix " << Escape(p) << "</a></li>\n";
    // The top-level usage gets the fixed id "aquarix", ahead of the per-subcommand sections.
    out << "</ul>\n\n<h2 id=\"aquarix\">aquarix</h2>\n<pre>" << Escape(HelpText("")) << "</pre>\n";
    for (const std::string& p : paths)
        out << "\n<h2 id=\"" << AnchorOf(p) << "\">aquarix " << Escape(p) << "</h2>\n<pre>" << Escape(HelpText(p))
            << "</pre>\n";
    out << PageEnd;
    return out.str();
}

// Text as roff shows it verbatim: backslashes doubled, and a line that
// starts with a dot or an apostrophe guarded from being read as a request.
std::string RoffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // Only at the start of a line is a dot or apostrophe preceded by \& so roff prints it
        // rather than reading a request. lineStart is true at the very start and after each
        // newline.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // Backslashes become \e and hyphens \-, so help text such as --help prints with roff's
        // minus sign rather than being hyphenated or read as an escape.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// The manual page: what every subcommand's --help prints, as the guide's
// command-line page has it.
std::string ManualPage() {
    std::ostringstream out;
    // The fixed roff in these literals is escaped by hand (\\- and \\f font changes), unlike the
    // help text, which goes through RoffText. Each .nf/.fi pair keeps the help output's line
    // breaks and column alignment.
    out << ".TH AQUARIX 1 \"\" \"aquarix " << AQUARIX_VERSION << "\" \"User Commands\"\n"
        << ".SH NAME\naquarix \\- predict the effects of pesticides on freshwater organism groups\n"
        << ".SH SYNOPSIS\n.B aquarix\n[\\fISUBCOMMAND\\fR [\\fIOPTIONS\\fR]]\n"
        << ".SH DESCRIPTION\nWithout a subcommand \\fBaquarix\\fR opens its windows; with one it runs "
           "without a window and prints its result: an aligned table, or \\fB\\-\\-format json\\fR or "
           "\\fB\\-\\-format csv\\fR for scripts. \\fB\\-\\-seed\\fR \\fIN\\fR makes bootstrap limits repeat "
           "exactly. The case base is the installed one unless \\fB\\-\\-casebase\\fR names another.\n"
        << ".SH EXIT STATUS\n0 success; 2 a mistake on the command line (the usage is shown), or no display "
           "(or no windows module) for a start without a subcommand; 1 anything else, with one message naming "
           "the file, line or option at fault.\n"
        << ".SH COMMANDS\n.SS aquarix\n.nf\n" << RoffText(HelpText("")) << ".fi\n";
    for (const std::string& p : SubcommandPaths())
        out << ".SS aquarix " << p << "\n.nf\n" << RoffText(HelpText(p)) << ".fi\n";
    out << ".SH SEE ALSO\nThe user guide (HTML); \\fBaquarix help\\fR prints where it is installed.\n";
    return out.str();
}

struct THelpOptions {
    std::string WritePages, WriteManual;
};

TReport RunHelp(const THelpOptions& o) {
    TReport r;
    // --write-manual is checked first, so with both options given only the manual is written.
    if (!o.WriteManual.empty()) {
        kerno::SaveTextSafely(o.WriteManual, ManualPage());
        r.Data["manual"] = o.WriteManual;
        r.Text = "Wrote " + o.WriteManual + "\n";
        return r;
    }
    if (!o.WritePages.empty()) {
        std::string folder = o.WritePages;
        // folder is non-empty at this point, so back() is valid. A missing trailing slash is added
        // so that folder and page name join as a path.
        if (folder.back() != '/') folder += '/';
        kerno::SaveTextSafely(folder + ExpressionPageName, ExpressionPage());
        kerno::SaveTextSafely(folder + CommandLinePageName, CommandLinePage());
        r.Data["folder"] = folder;
        r.Text = "Wrote " + folder + ExpressionPageName + " and " + folder + CommandLinePageName + "\n";
        return r;
    }
    // Without either hidden option the command only reports where the guide lives. An empty result
    // for the contents page is taken as the guide not being installed and becomes an error, not an
    // empty report.
    const std::string folder = kerno::HelpFolder();
    const std::string contents = kerno::HelpFileOf(folder, kerno::HelpContentsPage);
    if (contents.empty())
        throw kerno::EKernoError("the user guide is not installed: " + folder + kerno::HelpContentsPage +
                                 " does not exist");
    r.Data["folder"] = folder;
    r.Data["contents"] = contents;
    r.Data["keywords"] = folder + kerno::HelpKeywordsPage;
    r.Text = "The user guide is installed in " + folder +
             "\nOpen its contents in a web browser; the windows open their own page with Help or F1.\n";
    TTextTable t;
    t.Header = {"Page", "File"};
    t.Rows = {{"Contents", contents},
              {"Index", folder + kerno::HelpKeywordsPage},
              {"Command line", folder + CommandLinePageName},
              {"Expression language", folder + ExpressionPageName}};
    r.Tables.push_back(std::move(t));
    return r;
}

}  // namespace

// Without a bracket, find gives npos and substr keeps the whole entry, so a constant's name is the
// entry itself.
std::string FunctionName(const std::string& entry) { return entry.substr(0, entry.find('(')); }

std::string AnchorOf(const std::string& path) {
    std::string a = path;
    // Only spaces become dashes, so "model predict" gives "model-predict"; any other character is
    // kept.
    for (char& c : a)
        if (c == ' ') c = '-';
    return a;
}

const std::vector<TOperatorHelp>& OperatorHelp() {
    // Word must be the parser's own spelling (such as "-@" for the sign) for ExpressionPage's
    // FindWord to find its precedence; otherwise the row sorts first with precedence 0. Written
    // and Meaning are only printed.
    static const std::vector<TOperatorHelp> list = {
        {"!", "n!", "factorial of n rounded to a whole number; at the very end of an expression write it in "
                    "brackets: (5!)"},
        {"%", "x%", "x hundredths: 50% is 0.5"},
        {"-@", "-x", "minus x; the sign belongs to the number, so -2^2 is 4 and -(2^2) is -4"},
        {"^", "x ^ y", "x to the power y; nan for a negative x unless y is written as a whole number, as in (-2)^2"},
        {"*", "x * y", "x times y"},
        {"/", "x / y", "x divided by y; nan when y is 0"},
        {"div", "x div y", "whole-number quotient of x and y, both rounded (7 div 2 is 3); nan when y is 0"},
        {"mod", "x mod y", "remainder of x div y, with the sign of x (-7 mod 2 is -1)"},
        {"+", "x + y", "x plus y"},
        {"-", "x - y", "x minus y"},
        {"=", "x = y", "1 when x equals y, else 0 (two missing values count as equal)"},
        {"<>", "x <> y", "1 when x differs from y, else 0"},
        {"<", "x < y", "1 when x is less than y, else 0"},
        {">", "x > y", "1 when x is greater than y, else 0"},
        {"<=", "x <= y", "1 when x is at most y, else 0"},
        {">=", "x >= y", "1 when x is at least y, else 0"},
        {"in", "s in 'a,b,c'", "1 when the text s is one of the comma-separated texts, else 0; for numbers as ="},
        {"not", "not x", "the opposite of a condition: 1 for 0, 0 for 1"},
        {"and", "x and y", "1 when both conditions hold (bit by bit for other whole numbers)"},
        {"or", "x or y", "1 when either condition holds"},
        {"xor", "x xor y", "1 when exactly one of the conditions holds"},
        {"++", "v++", "adds 1 to the variable v while the expression is evaluated and gives the new value"},
        {"--", "v--", "subtracts 1 from the variable v likewise"},
        {":=", "v := x", "gives v the value x while the expression is evaluated, and gives x"},
    };
    return list;
}

void AddGuideCommand(CLI::App& app, TCommandList& commands) {
    // The options live in a shared_ptr captured by the Run lambda, so they outlive this function
    // and are filled by parsing before RunHelp reads them.
    auto o = std::make_shared<THelpOptions>();
    TCommand& cmd = NewCommand(app, commands, "help",
                               "Where the user guide is installed (HTML pages to open in a web browser)");
    // The build writes the generated pages of the guide with this; users
    // have no use for it, so it is not listed.
    cmd.App->add_option("--write-pages", o->WritePages)->group("");
    cmd.App->add_option("--write-manual", o->WriteManual)->group("");
    cmd.Run = [o](TCommand&) { return RunHelp(*o); };
}

}  // namespace aquarix::cli

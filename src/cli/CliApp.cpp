/*
 * Builds the CLI11 parser with every subcommand, parses the arguments, runs the chosen command and
 * writes its report, turning each failure into an exit status and a message on standard error. Run
 * first checks the leading subcommand words itself so that a misspelling gets a suggestion. Each
 * TCommand pairs a CLI11 App with its common options and is found after parsing by matching that
 * App against the deepest parsed subcommand. DidYouMean matches misspelled options and subcommands
 * by a case-blind edit distance. Commands that draw may go to handOver before anything else
 * happens.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "core/KerParser.h"
#include "core/KerTypes.h"

namespace aquarix::cli {

// The list takes ownership and holds pointers, so the returned reference stays valid as more
// commands are added.
TCommand& NewCommand(CLI::App& parent, TCommandList& commands, const std::string& name,
                     const std::string& description) {
    auto cmd = std::make_unique<TCommand>();
    cmd->App = parent.add_subcommand(name, description);
    AddCommonOptions(*cmd->App, cmd->Common);
    commands.push_back(std::move(cmd));
    return *commands.back();
}

namespace {

// The expression on a line of its own and a caret under the fault. The
// caret counts characters, not bytes, and keeps the tabs of the text so
// that it stands under the right one.
void PointAtFault(std::ostream& out, const kerno::EExpressionError& e) {
    // A position-less error, an empty text or a text over several lines gets no caret, since a
    // single caret line could not point into it.
    const std::string& text = e.Expression();
    if (e.Position() == kerno::EExpressionError::NoPosition || text.empty() ||
        text.find_first_of("\n\r") != std::string::npos)
        return;
    // A position past the end puts the caret just after the last character.
    const size_t at = std::min(e.Position(), text.size());
    std::string pad;
    for (size_t i = 0; i < at; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // UTF-8 continuation bytes (10xxxxxx) add no padding, so the two-byte "é" adds one space.
        if ((c & 0xC0) == 0x80) continue;
        pad += c == '\t' ? '\t' : ' ';
    }
    out << "  " << text << "\n  " << pad << "^\n";
}

// The subcommand the user named, the deepest one that was parsed.
CLI::App* ChosenApp(CLI::App& app) {
    // After parsing, get_subcommands lists only the parsed subcommands, so following the first at
    // each level reaches the one the user named.
    CLI::App* current = &app;
    for (;;) {
        auto subs = current->get_subcommands();
        if (subs.empty()) return current;
        current = subs.front();
    }
}

std::string FullName(const CLI::App* app) {
    std::string name;
    // Names are prefixed while climbing the parents, giving for example "aquarix model predict".
    for (const CLI::App* a = app; a; a = a->get_parent()) name = a->get_name() + (name.empty() ? "" : " " + name);
    return name;
}

// Edits (insert, delete, change or swap two neighbours) from one word to
// the other, case aside.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] holds the edits between the first i characters of a and the first j of b. The last
    // step counts swapping two neighbours as one edit, so "modle" is 1 from "model".
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
    // The allowed distance is a third of the word's length, kept between 1 and 3: 7 characters
    // allow 2, and 2 characters allow 1.
    const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, word.size() / 3));
    std::string best;
    size_t bestDistance = allowed + 1;
    for (const std::string& name : names) {
        const size_t d = EditDistance(word, name);
        // A strict < keeps the first name among equally near ones.
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    return best.empty() ? std::string() : "; did you mean \"" + best + "\"?";
}

namespace {

// Options the chosen subcommand does not know, each with the nearest it does.
std::string UnknownOptions(CLI::App& chosen, int argc, char** argv) {
    std::vector<std::string> names;
    // CLI11 gives long names without dashes, so "--" is added to compare them with the words as
    // typed.
    for (const CLI::Option* opt : chosen.get_options())
        for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
    std::string text;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        // Words after "--" are positional, so the search stops there; short options and values are
        // passed over.
        if (word == "--") break;
        if (word.rfind("--", 0) != 0) continue;
        // For "--name=value" only "--name" is looked up.
        word = word.substr(0, word.find('='));
        if (chosen.get_option_no_throw(word)) continue;
        text += (text.empty() ? "" : "\n") + ("unknown option \"" + word + "\"" + DidYouMean(word, names));
    }
    return text;
}

int UsageError(CLI::App& app, const std::string& message) {
    CLI::App* chosen = ChosenApp(app);
    std::cerr << FullName(chosen) << ": " << message << '\n'
              << CLI::Formatter().make_usage(chosen, FullName(chosen))
              << "Run with --help for more information.\n";
    // Exit status 2 marks a usage error, as opposed to 1 for a failed run.
    return 2;
}

// The program's parser with every subcommand.
std::unique_ptr<CLI::App> NewApp(TCommandList& commands) {
    auto app = std::make_unique<CLI::App>(
        "Effects of pesticides on freshwater organism groups, predicted by case-based reasoning "
        "over published experiments.",
        "aquarix");
    // Exactly one top-level subcommand must be named.
    app->require_subcommand(1);
    app->set_version_flag("--version", std::string("aquarix ") + AQUARIX_VERSION);
    AddDataCommands(*app, commands);
    AddDescribeCommand(*app, commands);
    AddDomainCommands(*app, commands);
    AddModelCommands(*app, commands);
    AddGuideCommand(*app, commands);
    AddInfoCommand(*app, commands);
    return app;
}

void AddPaths(const CLI::App& app, const std::string& prefix, std::vector<std::string>& paths) {
    // The empty filter makes get_subcommands list every defined subcommand, not only parsed ones.
    // The recursion writes parents before their children.
    for (const CLI::App* sub : app.get_subcommands({})) {
        const std::string path = prefix.empty() ? sub->get_name() : prefix + " " + sub->get_name();
        paths.push_back(path);
        AddPaths(*sub, path, paths);
    }
}

// The command as typed, quoted where the shell would need it, so that a
// report tells how to make it again.
std::string CommandLineText(int argc, char** argv) {
    std::string line = "aquarix";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Words made only of these characters are written as they are. Any other word, the empty
        // one included, is wrapped in single quotes with each ' written as '\'', so it's becomes
        // 'it'\''s'.
        const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                   "0123456789-_=.,/:+@%") == std::string::npos;
        if (plain) {
            line += " " + word;
            continue;
        }
        std::string quoted = "'";
        for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return line;
}

}  // namespace

std::vector<std::string> SubcommandPaths() {
    // A fresh parser is built only to read its tree, and its commands are discarded.
    TCommandList commands;
    auto app = NewApp(commands);
    std::vector<std::string> paths;
    AddPaths(*app, "", paths);
    return paths;
}

int Run(int argc, char** argv, const TDrawing& drawing, const std::function<int()>& handOver) {
    TCommandList commands;
    auto owned = NewApp(commands);
    CLI::App& app = *owned;

    // Named here, as the parser would only say that a subcommand is missing.
    for (int i = 1, depth = 0; i < argc && depth < 2; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') break;
        CLI::App* parent = depth == 0 ? &app : app.get_subcommand_ptr(argv[i - 1]).get();
        if (!parent || parent->get_subcommands({}).empty()) break;
        bool known = false;
        for (const CLI::App* sub : parent->get_subcommands({}))
            if (sub->get_name() == word) known = true;
        if (!known) {
            std::vector<std::string> names;
            for (const CLI::App* sub : parent->get_subcommands({})) names.push_back(sub->get_name());
            std::cerr << FullName(parent) << ": unknown subcommand \"" << word << "\"" << DidYouMean(word, names) << "\n"
                      << CLI::Formatter().make_usage(parent, FullName(parent))
                      << "Run with --help for more information.\n";
            return 2;
        }
        ++depth;
    }

    // Help and version requests come as exceptions. app.exit prints the help and returns its
    // status, and the version goes to standard output with status 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << '\n';
        return 0;
    } catch (const CLI::ExtrasError& e) {
        // Each unknown long option is named with a suggestion. When none is found (an extra
        // positional word, for example), CLI11's own message is used.
        const std::string unknown = UnknownOptions(*ChosenApp(app), argc, argv);
        return UsageError(app, unknown.empty() ? std::string(e.what()) : unknown);
    } catch (const CLI::ParseError& e) {
        return UsageError(app, e.what());
    }

    TCommand* command = nullptr;
    CLI::App* chosen = ChosenApp(app);
    for (auto& c : commands)
        if (c->App == chosen) command = c.get();
    // A parsed App with no TCommand of its own, such as a parent group, gives a usage error.
    if (!command) return UsageError(app, "a subcommand is required");

    // Only a command that both has handOver and says it draws is handed over; handOver's status is
    // returned and nothing more runs here.
    if (handOver && command->Draws && command->Draws()) return handOver();
    command->Drawing = drawing;
    command->CommandLine = CommandLineText(argc, argv);
    try {
        command->Common.Apply();
        TReport report = command->Run(*command);
        WriteReport(std::cout, report, command->Common.OutputFormat());
        std::cout.flush();
        // The stream is checked after the flush, so a failed write gives status 1 even though the
        // report was built.
        if (!std::cout) {
            std::cerr << "aquarix: cannot write the output\n";
            return 1;
        }
        return 0;
    } catch (const TUsageError& e) {
        return UsageError(app, e.what());
    } catch (const kerno::EExpressionError& e) {
        std::cerr << "aquarix: " << e.what() << '\n';
        PointAtFault(std::cerr, e);
    } catch (const std::bad_alloc&) {
        std::cerr << "aquarix: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "aquarix: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "aquarix: unexpected failure\n";
    }
    return 1;
}

}  // namespace aquarix::cli

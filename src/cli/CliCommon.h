// What every subcommand shares: the common options, number options parsed
// without the locale, usage errors, file checks and the progress line.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cbr/ModelTypes.h"
#include "cli/CliOutput.h"

namespace CLI {
class App;
}
namespace kerno {
struct TOptionLimit;
}

namespace aquarix::cli {

// A mistake on the command line: exit status 2 and the subcommand's usage.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TCommonOptions {
    std::string CaseBase;  // empty: the user's copy of the case base, else the installed one
    std::optional<std::uint64_t> Seed;
    std::optional<int> Threads;  // 0: every core
    std::string Format = "table";

    TOutputFormat OutputFormat() const;
    // The case base to read: the option's file, else the default one.
    std::string CaseBaseFile() const;
    // Seeds the random generator when --seed was given and sets the number
    // of threads when --threads was.
    void Apply() const;
};

void AddCommonOptions(CLI::App& app, TCommonOptions& options);

// A number option kept as its text so that it is read with the program's
// own number parser ("." as decimal separator whatever the locale).
struct TNumberOption {
    std::string Text;
    bool Given() const { return !Text.empty(); }
    double Value() const;
};
// The message for an option's text that is not a number; for a text with a
// comma ("1,000") it says how to write the number.
std::string NotANumber(const std::string& text);
// Adds a number option; a text that is not a number is a usage error.
void AddNumberOption(CLI::App& app, const std::string& name, TNumberOption& target,
                     const std::string& description);

// Adds a whole-number option that must lie within an option limit of the
// model (the range the settings file reads back); outside it is a usage error
// with the settings reader's message.
void AddLimitedOption(CLI::App& app, const std::string& name, std::optional<std::uint32_t>& target,
                      const kerno::TOptionLimit& limit, const std::string& description);

// Adds --limits percentile|bias-corrected, reading into `target`.
void AddLimitsOption(CLI::App& app, std::string& target);
// The rule of a --limits text.
kerno::TLimitsRule LimitsRuleOf(const std::string& text);

// "; did you mean ...?" with the nearest of `names` (case aside) when one is
// near enough to be a slip of the keyboard, else nothing.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);

// Raises an error naming the file when it does not exist or is a folder.
void RequireFile(const std::string& path);
// Lower-case extension without the dot ("" when there is none).
std::string Extension(const std::string& path);

// A progress line on standard error, rewritten in place; silent unless
// standard error is a terminal.
class TProgress {
public:
    TProgress();
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;
    void Show(const std::string& text);
    void Done();

private:
    bool FEnabled;
    bool FShown = false;
    std::size_t FLastWidth = 0;
};

}  // namespace aquarix::cli

/*
 * Implements the options and helpers every subcommand shares. AddCommonOptions and the other Add
 * functions register options whose validators read numbers with the program's own parser, so bad
 * text is rejected while the command line is parsed. After parsing, TCommonOptions::Apply passes
 * the seed and thread count on, and Value and LimitsRuleOf turn option texts into values.
 * RequireFile and Extension check input paths, and TProgress keeps one line on standard error that
 * later texts overwrite.
 */
#include "cli/CliCommon.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cbr/ModelTypes.h"
#include "core/KerFile.h"
#include "core/KerNumberText.h"
#include "core/KerParallel.h"
#include "core/KerRandom.h"
#include "core/KerStr.h"
#include "domain/AquFiles.h"
#include "platform/Platform.h"

namespace aquarix::cli {

// Any text other than "json" or "csv" gives the table format; the --format check lets only the
// three names through.
TOutputFormat TCommonOptions::OutputFormat() const {
    if (Format == "json") return TOutputFormat::Json;
    if (Format == "csv") return TOutputFormat::Csv;
    return TOutputFormat::Table;
}

std::string TCommonOptions::CaseBaseFile() const { return CaseBase.empty() ? DefaultCaseBase() : CaseBase; }

// A setting changes only when its option was given, so without --seed the random generator keeps
// its current state.
void TCommonOptions::Apply() const {
    if (Seed) kerno::SetRandomSeed(*Seed);
    if (Threads) kerno::SetThreadCount(*Threads);
}

void AddCommonOptions(CLI::App& app, TCommonOptions& options) {
    app.add_option("--casebase", options.CaseBase,
                   "Case base data file (default: your own copy of Aquarix2010.dat when there is one, "
                   "else the installed one)");
    app.add_option("--seed", options.Seed, "Seed of the random generator, for repeatable runs");
    app.add_option("--threads", options.Threads,
                   "Threads to compute with (default 0: one per core); the results are the same with any number")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // The text must parse, lie from 0 to MaxThreadCount and be whole: "2.5" fails the
                // floor test and "-1" the lower bound. An empty return accepts the text.
                const auto v = kerno::ParseNumber(text);
                if (v && *v >= 0 && *v <= kerno::MaxThreadCount && *v == std::floor(*v)) return {};
                return "\"" + text + "\" is not a number of threads: a whole number from 0 (one per core) to " +
                       std::to_string(kerno::MaxThreadCount);
            },
            "N"));
    app.add_option("--format", options.Format, "Output: table, json or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}))
        ->capture_default_str();
}

std::string NotANumber(const std::string& text) {
    // A comma is never taken here, as a decimal mark or between thousands:
    // the message says how to write the number.
    const std::string advice = kerno::CommaAdvice(text);
    // CommaAdvice is empty when it has nothing to say about a comma, and then the plain message is
    // used.
    return advice.empty() ? "\"" + text + "\" is not a number" : advice;
}

double TNumberOption::Value() const {
    auto v = kerno::ParseNumber(Text);
    if (!v) throw TUsageError(NotANumber(Text));
    return *v;
}

void AddNumberOption(CLI::App& app, const std::string& name, TNumberOption& target,
                     const std::string& description) {
    app.add_option(name, target.Text, description)
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return kerno::ParseNumber(text) ? std::string() : NotANumber(text);
            },
            "NUMBER"));
}

void AddLimitedOption(CLI::App& app, const std::string& name, std::optional<std::uint32_t>& target,
                      const kerno::TOptionLimit& limit, const std::string& description) {
    // The validator keeps a reference to `limit`, so the limit object must outlive the parser.
    app.add_option(name, target, description)
        ->check(CLI::Validator(
            [&limit](std::string& text) -> std::string {
                // A text that is no number is left to the option's own conversion.
                const auto v = kerno::ParseNumber(text);
                return !v || limit.Contains(*v) ? std::string() : limit.OutOfRange(text);
            },
            "INT in [" + kerno::FormatGeneral(10, limit.Min) + " - " + kerno::FormatGeneral(10, limit.Max) + "]"));
}

void AddLimitsOption(CLI::App& app, std::string& target) {
    app.add_option("--limits", target,
                   "Confidence limits: percentile (default; the 5-95 % bootstrap percentiles, a 90 % interval, "
                   "for cl_p 0.05) or bias-corrected (Efron's BC: the percentiles moved by how far the bootstrap "
                   "predictions lie to one side of the prediction)")
        ->check(CLI::IsMember({"percentile", "bias-corrected"}));
}

kerno::TLimitsRule LimitsRuleOf(const std::string& text) {
    // Any text other than the bias-corrected rule's name, including an empty one, gives the
    // percentile rule.
    return text == kerno::LimitsRuleName(kerno::cl_BiasCorrected) ? kerno::cl_BiasCorrected : kerno::cl_Percentile;
}

void RequireFile(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // An error while reading the status, not only a missing path, is reported as file not found.
    if (ec || !std::filesystem::exists(status)) throw kerno::EFileError("File not found: \"" + path + "\"");
    if (std::filesystem::is_directory(status)) throw kerno::EFileError("\"" + path + "\" is a folder, not a file");
}

std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // "data.CSV" gives "csv", and "README" gives "".
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return kerno::LowerCase(ext);
}

// Output is enabled only when standard error is a terminal, so redirected output gets no
// carriage-return lines.
TProgress::TProgress() : FEnabled(isatty(STDERR_FILENO) == 1) {}

// Destruction clears a line that is still shown, so later output starts on a clean line.
TProgress::~TProgress() { Done(); }

void TProgress::Show(const std::string& text) {
    if (!FEnabled) return;
    std::string line = "\r" + text;
    // Blanks cover the rest of a longer earlier text: "Case 10/100" (11 characters) followed by
    // "Done" (4) adds 7 blanks.
    if (text.size() < FLastWidth) line += std::string(FLastWidth - text.size(), ' ');
    FLastWidth = text.size();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    FShown = true;
}

void TProgress::Done() {
    if (!FShown) return;
    // The last text is overwritten with blanks and the cursor goes back to the start of the line.
    // FShown is then false, so a second call does nothing.
    std::fputs(("\r" + std::string(FLastWidth, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
    FShown = false;
}

}  // namespace aquarix::cli

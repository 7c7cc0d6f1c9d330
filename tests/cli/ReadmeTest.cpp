// The README's command examples, run as a reader would run them: in an empty
// folder, against the bundled case base, one block after the other (a later
// example uses the files an earlier one wrote). `$ cat FILE` writes the lines
// that follow it; `$ aquarix ...` must succeed and print what follows it. A
// line "..." stands for any number of lines. Numbers are compared exactly
// when the run repeats (seeded, or without a bootstrap); otherwise a number
// matches any number.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) lines.pop_back();
    return lines;
}

struct TStep {
    std::string Command;  // after "$ "
    std::vector<std::string> Shown;
    int Line = 0;  // in the README
};

// The fenced blocks that hold a "$ " command, split into commands and what each shows.
std::vector<TStep> Steps(const std::string& readme) {
    std::vector<TStep> steps;
    bool inBlock = false, shell = false;
    int number = 0;
    for (const std::string& line : Lines(readme)) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            inBlock = !inBlock;
            shell = false;
            continue;
        }
        if (!inBlock) continue;
        if (line.rfind("$ ", 0) == 0) {
            shell = true;
            steps.push_back({line.substr(2), {}, number});
        } else if (shell) {
            steps.back().Shown.push_back(line);
        }
    }
    for (TStep& s : steps)
        while (!s.Shown.empty() && s.Shown.back().find_first_not_of(" \t") == std::string::npos) s.Shown.pop_back();
    return steps;
}

const std::regex& NumberPattern() {
    static const std::regex number(R"([-+]?[0-9]*\.?[0-9]+(e[-+]?[0-9]+)?)");
    return number;
}

// A line with every number and run of blanks made alike, for a run that does not repeat.
std::string Loose(const std::string& line) {
    std::string s = std::regex_replace(line, NumberPattern(), "#");
    s = std::regex_replace(s, std::regex(R"([ \t]+)"), " ");
    return s;
}

bool LinesMatch(const std::vector<std::string>& shown, size_t i, const std::vector<std::string>& out, size_t j,
                bool exact) {
    if (i == shown.size()) return j == out.size();
    if (shown[i] == "...") {
        for (size_t k = j; k <= out.size(); ++k)
            if (LinesMatch(shown, i + 1, out, k, exact)) return true;
        return false;
    }
    if (j == out.size()) return false;
    const bool same = exact ? shown[i] == out[j] : Loose(shown[i]) == Loose(out[j]);
    return same && LinesMatch(shown, i + 1, out, j + 1, exact);
}

bool Repeats(const std::string& command) {
    if (command.find("--seed") != std::string::npos) return true;
    for (const char* random : {" predict", " mixture", " gradient", " bootstrap", " optimize"})
        if (command.find(random) != std::string::npos) return false;
    return true;
}

TEST(Readme, ExamplesRunAsShown) {
    const std::string readme = ReadAll(std::string(AQUARIX_SOURCE_DIR) + "/README.md");
    const std::vector<TStep> steps = Steps(readme);
    ASSERT_GT(steps.size(), 10u);
    const auto dir = std::filesystem::temp_directory_path() / ("aquarix_readme_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // An empty home: no copy of the case base of the user's own, no settings.
    const std::string env = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' XDG_DATA_HOME='" + dir.string() +
                            "/.local/share' XDG_CONFIG_HOME='" + dir.string() + "/.config' ";
    int ran = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE("README.md:" + std::to_string(step.Line) + ": $ " + step.Command);
        if (step.Command.rfind("cat ", 0) == 0) {
            std::ofstream out(dir / step.Command.substr(4), std::ios::binary);
            for (const std::string& line : step.Shown) out << line << '\n';
            continue;
        }
        ASSERT_EQ(step.Command.rfind("aquarix ", 0), 0u) << "a README command that is neither cat nor aquarix";
#ifndef AQUARIX_WITH_WINDOWS
        if (step.Command.find("model plot") != std::string::npos) continue;
#endif
        const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
        const std::string command = env + "'" + AQUARIX_EXE + "'" + step.Command.substr(7) + " >'" + out + "' 2>'" +
                                    err + "' </dev/null";
        const int status = std::system(command.c_str());
        ++ran;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(err);
        // The reader's folder stands where the test's is.
        std::string printed = ReadAll(out);
        for (size_t at; (at = printed.find(dir.string())) != std::string::npos;)
            printed.replace(at, dir.string().size(), "/home/me");
        const std::vector<std::string> lines = Lines(printed);
        const bool exact = Repeats(step.Command);
        std::string shown;
        for (const std::string& l : step.Shown) shown += l + "\n";
        EXPECT_TRUE(LinesMatch(step.Shown, 0, lines, 0, exact))
            << (exact ? "exactly" : "numbers aside") << ", the README shows\n"
            << shown << "the program printed\n"
            << printed;
    }
    EXPECT_GT(ran, 10);
    std::filesystem::remove_all(dir);
}

std::string Collapsed(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([\s`"]+)"), " ");
}

// The mixture's type rule is one sentence, the same in the README, the
// user guide and the command's help.
TEST(Readme, MixtureTypeRuleIsSaidAlike) {
    const std::string rule =
        "the type is the substances' common type, combined when they differ; a type other than combined takes only "
        "substances of that type";
    const std::string help = (std::filesystem::temp_directory_path() /
                              ("aquarix_readme_help_" + std::to_string(getpid()))).string();
    ASSERT_EQ(std::system(("'" + std::string(AQUARIX_EXE) + "' mixture --help >'" + help + "'").c_str()), 0);
    const std::string helpText = ReadAll(help);
    std::filesystem::remove(help);
    const std::string guide =
        ReadAll(std::string(AQUARIX_SOURCE_DIR) + "/help/dlg_experiment_features_tab_(mult).html");
    for (const auto& [where, text] : {std::pair{"README.md", ReadAll(std::string(AQUARIX_SOURCE_DIR) + "/README.md")},
                                      std::pair{"mixture --help", helpText}, std::pair{"the guide", guide}}) {
        std::string lower = Collapsed(text);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.find(rule), std::string::npos) << where << " does not say the rule";
    }
}

}  // namespace

/*
 * Helpers that run the built program through the shell and read back its exit status and both
 * output streams. Aquarix redirects stdout and stderr to two files named by TempPath, so every
 * call overwrites the previous run's output. Before building the shell command, Aquarix lets
 * WithTestCaseBase append the test case base for the subcommands that need one. AquarixJson and
 * ExpectErrors sit on top of Aquarix and report problems as gtest failures instead of returning
 * them.
 */
#include "CliRun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace aquarix::clitest {

// Binary mode keeps CR bytes, so callers see CRLF line ends as written. A file that cannot be
// opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes the bytes unchanged, so a test controls its line ends exactly. An existing
// file is truncated.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Splits the text into lines, each keeping its '\n' (the last line may have none), and drops lines
// that begin with "kver," or "kchk,". Other lines are copied unchanged, CR included. Example:
// "a\r\nkchk,1\r\nb" gives "a\r\nb".
std::string WithoutCheckLines(const std::string& text) {
    std::string out;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // npos means a last line without '\n', so the line runs to the end of the text. Otherwise
        // end moves past the newline, so the newline stays with its line.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        // rfind starting at position 0 can only match at the start, so this is a prefix test.
        if (line.rfind("kver,", 0) != 0 && line.rfind("kchk,", 0) != 0) out += line;
        start = end;
    }
    return out;
}

std::string Fixture(const std::string& name) { return std::string(AQUARIX_TEST_DATA) + "/data/" + name; }

std::string TempPath(const std::string& name) {
    // The process id in the directory name keeps test processes running side by side apart. Calls
    // within one process share files of the same name.
    auto dir = std::filesystem::temp_directory_path() / ("aquarix_cli_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// The pesticide subcommands read a case base of the tests' own (a small synthetic
// one whose substances the tests name), so the bundled case base may change.
std::string WithTestCaseBase(const std::string& args) {
    // Only a call whose first word is one of these gets the test case base. Other subcommands,
    // such as convert or info, pass through untouched.
    static const char* const domainCommands[] = {"substances", "toxic-units", "predict", "mixture", "gradient"};
    // With no blank, find returns npos and substr takes the whole text as the subcommand.
    const std::string first = args.substr(0, args.find(' '));
    bool domain = false;
    for (const char* c : domainCommands) domain = domain || first == c;
    // A test that names its own --casebase keeps it, and a --help run gets no extra option.
    if (!domain || args.find("--casebase") != std::string::npos || args.find("--help") != std::string::npos)
        return args;
    // The fixture path is single-quoted for the shell and appended after all the test's arguments.
    return args + " --casebase '" + Fixture("casebase.dat") + "'";
}

TRun Aquarix(const std::string& args) {
    const std::string out = TempPath("stdout.txt"), err = TempPath("stderr.txt");
    // The executable and both redirect targets are single-quoted. The arguments are left unquoted,
    // so the test's own shell quoting takes effect.
    const std::string command =
        std::string("'") + AQUARIX_EXE + "' " + WithTestCaseBase(args) + " >'" + out + "' 2>'" + err + "'";
    const int status = std::system(command.c_str());
    TRun r;
    // system returns a wait status. A run ended by a signal has no exit code and is reported as
    // -1.
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
}

nlohmann::json AquarixJson(const std::string& args) {
    TRun r = Aquarix(args + " --format json");
    // EXPECT rather than ASSERT: a failed run is recorded, but its output is still parsed.
    EXPECT_EQ(r.Status, 0) << args << "\n" << r.Err;
    EXPECT_EQ(r.Err, "") << args;
    try {
        return nlohmann::json::parse(r.Out);
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << args << ": not JSON: " << e.what() << "\n" << r.Out;
        // After recording the failure this returns a null JSON value, so no exception reaches the
        // caller.
        return nullptr;
    }
}

void ExpectErrors(const std::vector<TErrorCase>& cases) {
    for (const auto& c : cases) {
        // All cases run in one loop, so each failure message is tagged with its case's name.
        SCOPED_TRACE(c.Name);
        TRun r = Aquarix(c.Args);
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
        // Status 1 marks an error reported by the program; any other expected status is treated as
        // a usage error.
        if (c.Status == 1) {
            // One line, from the program, never a trace; an expression error
            // adds the expression and a caret under the fault.
            EXPECT_EQ(r.Err.rfind("aquarix: ", 0), 0u) << r.Err;
            // Everything after the first line: empty for a one-line message, otherwise the
            // expression line and the caret line.
            const std::string rest = r.Err.substr(r.Err.find('\n') + 1);
            // The rest must be exactly two lines: the first starts with two blanks, and the last
            // ends with '^'. Counting the newlines rules out a third line. Example: "  a + \n
            // ^\n" passes.
            const bool caret = rest.rfind("  ", 0) == 0 && rest.size() > 2 && rest.ends_with("^\n") &&
                               std::count(rest.begin(), rest.end(), '\n') == 2;
            EXPECT_TRUE(rest.empty() || caret) << r.Err;
        } else {
            // A usage error must print the usage text on standard error.
            EXPECT_NE(r.Err.find("Usage:"), std::string::npos) << r.Err;
        }
    }
}

}  // namespace aquarix::clitest

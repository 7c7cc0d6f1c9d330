// What the user is told when something is wrong: exit status 2 with the usage
// for a mistake on the command line, 1 with one message for anything else.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

TEST(CliErrors, ClearMessageAndExitStatus) {
    // The path is wrapped in single quotes so that a fixture path containing spaces stays one
    // argument when the command line is split.
    const std::string small = "'" + Fixture("small.dat") + "'";
    // Each entry gives a case name, the arguments, the expected exit status, and a fragment of
    // text the error is expected to contain. Status 2 marks command-line mistakes. Status 1 marks
    // failures found while reading files or evaluating.
    ExpectErrors({
        {"unknown option", "substances --colour red", 2, "--colour"},
        {"unknown subcommand", "predicts", 2, "predicts"},
        {"no subcommand", "--seed 1", 2, "Usage:"},
        {"bad number", "toxic-units --cas 990148-88-4 --conc 1,5", 2, "\"1,5\" is not a number"},
        {"bad format", "substances --format xml", 2, "xml"},
        {"missing exposure", "predict --cas 990148-88-4", 2, "--conc is required"},
        {"contradicting exposure", "toxic-units --cas 990148-88-4 --conc 1 --continuous", 2, "--duration"},
        {"unknown list item", "predict --cas 990148-88-4 --conc 1 --weight-using toxic-units,colour", 2, "colour"},
        {"nothing weighs", "predict --cas 990148-88-4 --conc 1 --weight-using none", 2,
         "No conditional variables selected"},
        {"unknown CAS", "predict --cas 000-00-0 --conc 1", 1, "000-00-0"},
        {"unknown hydrology", "predict --cas 990148-88-4 --conc 1 --hydrology marsh --select-using hydrology", 1,
         "marsh"},
        {"twa without DT50", "predict --cas 998100-43-9 --conc 1 --kind twa7", 1, "DT50"},
        {"missing case base", "substances --casebase /nonexistent/cases.dat", 1, "/nonexistent/cases.dat"},
        {"missing data file", "eval --data /nonexistent/x.dat X", 1, "/nonexistent/x.dat"},
        {"folder as file", "eval --data / X", 1, "folder"},
        {"malformed data file", "eval --data '" + Fixture("malformed.dat") + "' X", 1, "line 5"},
        {"malformed scheme", "toxic-units --cas 990148-88-4 --scheme '" + Fixture("bad_scheme.txt") + "'", 1,
         "line 3"},
        {"not a case base", "substances --casebase " + small, 1, "not a usable case base"},
        {"bad expression", "eval --data " + small + " 'X+'", 1, "X+"},
        {"unknown variable", "eval --data " + small + " 'X+Q'", 1, "unknown variable"},
        {"filter not a condition", "eval --data " + small + " --filter X Y", 1, "not boolean"},
        {"too many bootstrap repetitions", "predict --cas 990148-88-4 --conc 1 --bootstrap 20000000", 2,
         "the value of nboo must lie between 0 and 10000000, not 20000000"},
        {"settings missing", "model predict --data " + small + " --settings /nonexistent/m.ker", 1,
         "/nonexistent/m.ker"},
        // A file read as another type than it is says what was expected.
        {"text as data file", "convert '" + Fixture("r_write_csv.csv") + "' '" + TempPath("t.csv") + "' --from dat", 1,
         "r_write_csv.csv\" is not a data file"},
        {"data file as text", "convert " + small + " '" + TempPath("d.dat") + "' --from csv", 1,
         "small.dat\" is a data file, not delimited text"},
        {"text as settings", "model predict --data " + small + " --settings '" + Fixture("r_write_csv.csv") + "'", 1,
         "r_write_csv.csv\" is not a settings file: line 1 is no setting"},
    });
}

// The expression is shown again with a caret under the place of the fault.
TEST(CliErrors, ExpressionErrorsPointAtTheFault) {
    const std::string small = "'" + Fixture("small.dat") + "'";
    const std::string ker = TempPath("caret.ker");
    // The copied settings file gets one extra selection row, ending in CRLF, whose expression X+1
    // yields a number rather than a condition. The last case below relies on this row.
    WriteFile(ker, ReadFile(Fixture("small.ker")) + "SelVar3,0,0,,X+1\r\n");
    // The caret texts count characters, not bytes. After the two-space indent, "      ^" is column
    // 4 of "X + (Y", the '('. In "'\xC3\xA9' ~ 1" the '~' is the fifth character but the sixth
    // byte, and the caret sits under the fifth.
    const struct {
        const char* Name;
        std::string Args;
        const char* Message;
        const char* Caret;
    } cases[] = {
        {"unclosed bracket", "eval --data " + small + " 'X + (Y'", "Unequal brackets", "  X + (Y\n      ^\n"},
        {"wrong character", "eval --data " + small + " '2 * X ~ 1'", "Unknown symbol ~", "  2 * X ~ 1\n        ^\n"},
        {"after a wide character", "eval --data " + small + " \"'\xC3\xA9' ~ 1\"", "Unknown symbol ~",
         "  '\xC3\xA9' ~ 1\n      ^\n"},
        {"filter not a condition", "eval --data " + small + " --filter 'X * 2' X", "Expression is not boolean",
         "  X * 2\n    ^\n"},
        {"selection not a condition", "model predict --data " + small + " --settings '" + ker + "'",
         "Expression is not boolean", "  X+1\n   ^\n"},
    };
    // SCOPED_TRACE adds the case name to any failure, so a failing entry can be identified.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun r = Aquarix(c.Args);
        EXPECT_EQ(r.Status, 1);
        // On failure, the whole stderr text is printed to show what was said instead.
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.Caret), std::string::npos) << r.Err;
    }
    // An evaluation error has no one place: no caret.
    TRun r = Aquarix("eval --data " + small + " 'X+Q'");
    // 'X+Q' parses but names an unknown variable, so the error comes from evaluation. The test
    // checks that no '^' appears anywhere in stderr.
    EXPECT_EQ(r.Err.find('^'), std::string::npos) << r.Err;
}

TEST(CliErrors, HelpAndVersionSucceed) {
    // Help and version requests must exit with 0 and write something to stdout, not stderr.
    for (const char* args : {"--help", "predict --help", "model crossval --help", "--version"}) {
        TRun r = Aquarix(args);
        EXPECT_EQ(r.Status, 0) << args;
        EXPECT_NE(r.Out, "") << args;
    }
    // The subcommand help has to list its own options, here the --weight-using list.
    EXPECT_NE(Aquarix("predict --help").Out.find("--weight-using"), std::string::npos);
}

// Started without arguments where there is no display (a server reached over
// SSH): one line that says where the windows work and where the command line
// is, status 2, and no abort.
TEST(CliErrors, NoDisplayAndNoSubcommand) {
    const std::string out = TempPath("nodisplay.out"), err = TempPath("nodisplay.err");
    // env -u removes all three variables a windowing toolkit could use to find a display. Both
    // output streams are redirected to files so they can be compared exactly.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(AQUARIX_EXE) +
                                "' >'" + out + "' 2>'" + err + "'";
    // std::system returns a wait status, not the exit code. It is decoded with WIFEXITED and
    // WEXITSTATUS.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    // rfind with position 0 matches only at the start of the text. If a bare start printed the
    // version line to stdout, the build has no windows to fail on, and the test is skipped.
    if (ReadFile(out).rfind("aquarix 0.1.0", 0) == 0) GTEST_SKIP() << "built without windows";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // Nothing may reach stdout; the whole message goes to stderr as a single line.
    EXPECT_EQ(ReadFile(out), "");
    const std::string message = ReadFile(err);
    EXPECT_EQ(message,
              "aquarix: the windows need a display: start it in a desktop session, over ssh -X or with xvfb-run; "
              "aquarix --help lists the commands that run without one\n");
}

// The windows are a module the program loads; a program without it (a copy
// moved away from its install) says so instead of failing silently, and its
// commands still run.
TEST(CliErrors, WindowsModuleMissing) {
    namespace fs = std::filesystem;
    // The directory is emptied and recreated so that only the copied program is in it, with
    // nothing installed beside it.
    const fs::path dir = TempPath("alone");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path program = dir / "aquarix";
    fs::copy_file(AQUARIX_EXE, program);
    const std::string out = TempPath("alone.out"), err = TempPath("alone.err");
    // As above, the program is started bare with both streams captured.
    const int status = std::system(("'" + program.string() + "' >'" + out + "' 2>'" + err + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
    if (ReadFile(out).rfind("aquarix 0.1.0", 0) == 0) GTEST_SKIP() << "built without windows";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // Only the start of the message is fixed, since the reason after the colon comes from the
    // loader.
    EXPECT_EQ(ReadFile(err).rfind("aquarix: the windows could not be loaded:", 0), 0u) << ReadFile(err);
    // A zero status from std::system here means the copy ran --version and exited with 0, showing
    // the commands work without the module.
    EXPECT_EQ(std::system(("'" + program.string() + "' --version >/dev/null").c_str()), 0);
    // The copy is removed only when the test gets this far. A failed ASSERT or a skip leaves it
    // for the remove_all at the start of the next run.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace aquarix::clitest

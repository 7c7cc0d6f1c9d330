// Runs the built program with arguments and collects its exit status and
// both output streams.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace aquarix::clitest {

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// `args` as they would be typed after the program's name (shell quoting).
TRun Aquarix(const std::string& args);
// Runs and parses standard output as JSON; the test fails when the program
// failed or wrote something else.
nlohmann::json AquarixJson(const std::string& args);

// A command that must fail: its exit status (2 with the usage, 1 with one
// line from the program) and part of the message on standard error.
struct TErrorCase {
    const char* Name;
    std::string Args;
    int Status;
    const char* Message;
};
void ExpectErrors(const std::vector<TErrorCase>& cases);

// Path of a fixture beside the tests.
std::string Fixture(const std::string& name);
// A path for a file the test writes, unique to this process.
std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// A saved settings file as the older programs wrote it: without the lines
// that announce and hold its check, so that a test may change it by hand.
std::string WithoutCheckLines(const std::string& text);

}  // namespace aquarix::clitest

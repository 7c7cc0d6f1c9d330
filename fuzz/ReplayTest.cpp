// Runs every fuzz target over its seeds and the inputs the fuzzer found, with
// the normal compiler and without libFuzzer. Under the sanitizer build a
// crash, leak or undefined behaviour found once stays found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

// name is both the folder holding a target's inputs and the test's name.
struct TTarget {
    const char* name;
    int (*body)(const std::uint8_t*, std::size_t);
};

// Lets gtest print a parameter as its name rather than as raw bytes.
void PrintTo(const TTarget& t, std::ostream* os) { *os << t.name; }

const TTarget kTargets[] = {
    {"datafile", aquarix::fuzz::FuzzDataFile},
    {"expression", aquarix::fuzz::FuzzExpression},
    {"delimited", aquarix::fuzz::FuzzDelimited},
    {"folio", aquarix::fuzz::FuzzFolio},
    {"settings", aquarix::fuzz::FuzzSettings},
};

// Gathers regular files from the target's corpus and regressions folders under AQUARIX_TEST_DATA
// and skips a folder that does not exist; sorting keeps the replay order stable.
std::vector<fs::path> Inputs(const std::string& target) {
    std::vector<fs::path> files;
    for (const char* kind : {"corpus", "regressions"}) {
        fs::path dir = fs::path(AQUARIX_TEST_DATA) / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<TTarget> {};

TEST_P(FuzzReplay, FoundInputsRunClean) {
    auto files = Inputs(GetParam().name);
    // A target without inputs fails, but the test goes on and runs nothing.
    EXPECT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const auto& f : files) {
        // Names the input file in every failure reported in this iteration.
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A crash or abort inside the body ends the whole run, so this check covers returned
        // values only; each shown body returns 0.
        EXPECT_EQ(GetParam().body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

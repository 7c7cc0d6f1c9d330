// `aquarix model plot`: every kind of plot in every picture format, and the
// errors that must leave an existing picture alone.
#include <gtest/gtest.h>

#include "CliRun.h"

namespace aquarix::clitest {
namespace {

// The small data and settings fixtures are always used; the extra arguments go in the middle and
// --out comes last, each path single-quoted for the shell.
std::string PlotCommand(const std::string& args, const std::string& out) {
    return "model plot --data '" + Fixture("small.dat") + "' --settings '" + Fixture("small.ker") + "' " + args +
           " --out '" + out + "'";
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

TEST(CliModelPlot, EachKindWritesEachFormat) {
    // Each kind is run below in all three picture formats, the format chosen by the extension of
    // --out.
    const struct {
        const char* Name;
        std::string Args;
    } kinds[] = {
        {"relation", "--kind relation --x X --y Y"},
        {"filtered", "--kind relation --x X --y Y --filter 'Z>5'"},
        {"surface", "--kind relation --x X --y Z --z Y --rotation 40 --tilt 20 --size 500x400"},
        {"prediction", "--kind prediction"},
        {"crossval", "--kind crossval --y Y"},
    };
    for (const auto& k : kinds)
        for (const std::string ext : {"svg", "png", "pdf"}) {
            SCOPED_TRACE(std::string(k.Name) + " " + ext);
            const std::string out = TempPath(std::string("plot_") + k.Name + "." + ext);
            const TRun r = Aquarix(PlotCommand(k.Args, out));
            ASSERT_EQ(r.Status, 0) << r.Err;
            // A run that succeeds reports the file it wrote on standard output.
            EXPECT_NE(r.Out.find("Wrote"), std::string::npos) << r.Out;
            const std::string bytes = ReadFile(out);
            if (ext == "svg") {
                EXPECT_NE(bytes.find("<svg"), std::string::npos);
                EXPECT_NE(bytes.find("</svg>"), std::string::npos);
            } else if (ext == "png") {
                // A PNG must start with the PNG file signature and exceed 2000 bytes, which rules
                // out a nearly empty picture.
                EXPECT_TRUE(StartsWith(bytes, "\x89PNG\r\n\x1a\n"));
                EXPECT_GT(bytes.size(), 2000u);
            } else {
                // A PDF must start with its header and contain the end-of-file marker.
                EXPECT_TRUE(StartsWith(bytes, "%PDF-"));
                EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
            }
        }
}

// The same output path is reused for each call; only the caption and header in the JSON are
// checked.
TEST(CliModelPlot, HeadersInJson) {
    const std::string out = TempPath("plot_headers.svg");
    const auto cv = AquarixJson(PlotCommand("--kind crossval", out));
    EXPECT_EQ(cv["caption"], "Cross-validation plot: Y");
    EXPECT_EQ(cv["header"].get<std::string>().rfind("Cross-validation of Y;  Adj R<SUP>2</SUP> = ", 0), 0u)
        << cv["header"];
    const auto p = AquarixJson(PlotCommand("--kind prediction", out));
    EXPECT_EQ(p["caption"], "Prediction plot: Y");
    // A relation plot's caption names what it shows, in 2-D and in 3-D.
    EXPECT_EQ(AquarixJson(PlotCommand("--kind relation --x X --y Y", out))["caption"], "Relation: Y against X");
    EXPECT_EQ(AquarixJson(PlotCommand("--kind relation --x X --y Z --z Y", out))["caption"],
              "Relation: Y against X and Z");
    EXPECT_EQ(p["header"].get<std::string>().rfind("Predicted Y = ", 0), 0u) << p["header"];
    EXPECT_EQ(p["header"].get<std::string>().find("(r = -99)"), std::string::npos) << "the correlation is computed";
}

TEST(CliModelPlot, ErrorsLeaveAnExistingPictureAlone) {
    // The file is filled first so the check after the errors can tell whether any failing run
    // touched it.
    const std::string out = TempPath("plot_keep.svg");
    WriteFile(out, "keep");
    ExpectErrors({
        {"unknown variable", PlotCommand("--kind relation --x nosuch --y Y", out), 1,
         "--x: the data have no variable \"nosuch\""},
        {"unknown z", PlotCommand("--kind relation --x X --y Z --z nosuch", out), 1, "--z: the data have no variable"},
        {"bad filter", PlotCommand("--kind relation --x X --y Y --filter 'nosuch>1'", out), 1, "nosuch>1"},
        {"no such response", PlotCommand("--kind prediction --y X", out), 1, "\"X\" is no response variable"},
        {"relation without axes", PlotCommand("--kind relation --x X", out), 2, "needs --x and --y"},
        {"unknown kind", PlotCommand("--kind pie", out), 2, "--kind"},
        {"bad size", PlotCommand("--kind prediction --size 10x10000000", out), 2, "--size"},
        {"bad extension", PlotCommand("--kind prediction", TempPath("plot.gif")), 2, "must end in .svg, .png or .pdf"},
        {"unwritable folder", PlotCommand("--kind prediction", "/nonexistent-folder/plot.svg"), 1,
         "/nonexistent-folder/plot.svg"},
    });
    // None of the failing runs may have replaced or emptied the existing picture.
    EXPECT_EQ(ReadFile(out), "keep");
}

}  // namespace
}  // namespace aquarix::clitest

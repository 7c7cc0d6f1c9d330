// The prediction report of predict and mixture, read back as an assessor's
// tools read it: the PDF through pdftotext, the HTML by its tables. Its
// numbers must be the prediction's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CliRun.h"
#include "core/KerStr.h"

namespace aquarix::clitest {
namespace {

using nlohmann::json;

constexpr const char* Traxefos = "990148-88-4";     // insecticide, AChE inhibition
constexpr const char* Sabapridine = "990597-61-0";  // insecticide, nAChR agonism

// Reads the command's standard output through popen in chunks of up to 4096 bytes. Standard error
// is not captured, the exit status is not used, and a popen that fails gives an empty string.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The PDF's text as laid out on the page (columns side by side), or in
// reading order with every run of blanks and line ends as one blank, so
// that a text wrapped in its table cell is found whole.
std::string PdfText(const std::string& pdf, bool layout) {
    // A missing pdftotext is recorded as a failure without stopping the test; the text is then
    // empty, so the searches that follow fail as well.
    if (Shell("command -v pdftotext").empty()) ADD_FAILURE() << "pdftotext (Debian poppler-utils) is needed";
    // The "-" sends the text to standard output, where Shell reads it; pdftotext's own messages
    // are discarded.
    const std::string text = Shell(std::string("pdftotext ") + (layout ? "-layout '" : "'") + pdf + "' - 2>/dev/null");
    return layout ? text : std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

// The text between two section heads (to the end without the second).
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    // The result starts with `from` itself; `to` is searched only after it, so an earlier copy of
    // `to` does not cut the section. If `from` is not found, the result is empty.
    const size_t a = text.find(from);
    if (a == std::string::npos) return {};
    const size_t b = text.find(to, a);
    return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

std::vector<double> ThreeDecimals(const std::string& text) {
    // Whole numbers only: not the start of a longer one in a title.
    static const std::regex number(R"((^|[^\d.])(\d\.\d{3})(?![\d]))");
    std::vector<double> list;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        list.push_back(std::stod((*it)[2].str()));
    return list;
}

// A null probability or limit counts as 0, so a class with no value is compared as 0.
double Value(const json& v) { return v.is_null() ? 0.0 : v.get<double>(); }

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    // ASSERT returns only from this helper; a count that differs skips the comparisons that would
    // index past the shorter list.
    ASSERT_EQ(got.size(), want.size()) << what;
    // 0.0005 is half of the last of three shown decimals, which allows for rounding in the report.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.0005) << what << " number " << i;
}

// The probability tables as the PDF lays them out: the probabilities of
// every group, then their limit pairs.
std::vector<double> PdfOrder(const json& groups) {
    // For example, two groups of three classes give six probabilities, then twelve limits as low,
    // high pairs, class by class.
    std::vector<double> list;
    for (const auto& g : groups)
        for (const auto& p : g["p"]) list.push_back(Value(p));
    for (const auto& g : groups)
        for (size_t c = 0; c < g["p"].size(); ++c) {
            list.push_back(Value(g["cl_low"][c]));
            list.push_back(Value(g["cl_high"][c]));
        }
    return list;
}

struct THtmlRow {
    std::string Caption;
    int N = 0;
    // Three numbers per class, in the order the row's cells give them.
    std::vector<double> Numbers;  // per class: p, low, high
};

// The rows of the first probability table after `from` in the HTML.
std::vector<THtmlRow> HtmlProbabilities(const std::string& html, const std::string& from) {
    // Takes the first grid table after the heading `from`, so each sub-model's own table can be
    // read by its title.
    const std::string table = Section(html.substr(html.find(from)), "<table class=\"grid\"", "</table>");
    std::vector<THtmlRow> rows;
    // The groups are the caption cell, the right-aligned case count and the rest of the row. In
    // std::regex, "." does not match a line end, so a row must stand on one line to be found.
    static const std::regex row(R"(<tr><td[^>]*>([^<]*)</td><td align="right">(\d+)</td>(.*?)</tr>)");
    for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it)
        rows.push_back({(*it)[1].str(), std::stoi((*it)[2].str()), ThreeDecimals((*it)[3].str())});
    return rows;
}

// sha256sum prints the 64 hex digits of the digest before the file name.
std::string Sha256Of(const std::string& path) { return Shell("sha256sum '" + path + "'").substr(0, 64); }

const std::vector<std::string> Sections = {"1. Case base", "2. Substance and exposure", "3. Model settings",
                                           "4. Predicted effects", "5. Goodness of fit", "6. Analogous cases",
                                           "7. Warnings"};

// Each head is searched from where the one before it was found. A missing head leaves the position
// unchanged, so the heads after it are still checked.
void ExpectSectionsInOrder(const std::string& text, const std::vector<std::string>& heads) {
    size_t at = 0;
    for (const auto& h : heads) {
        const size_t found = text.find(h, at);
        EXPECT_NE(found, std::string::npos) << "section \"" << h << "\" missing or out of order";
        if (found != std::string::npos) at = found;
    }
}

const std::string Situation = std::string("predict --seed 7 --cas ") + Traxefos +
                               " --conc 3 --applications 2 --interval 7";
// Runs with 100 bootstrap rounds so that the report has confidence limits to compare.
const std::string PredictArgs = Situation + " --bootstrap 100";

TEST(CliReport, PdfStatesThePredictionsNumbersAndTheCaseBase) {
    const std::string pdf = TempPath("report.pdf");
    const json j = AquarixJson(PredictArgs + " --report '" + pdf + "'");
    EXPECT_EQ(j["report"], pdf);
    // The reading-order text is used to find phrases, and the layout text to collect the numbers
    // of section 4 in table order.
    const std::string text = PdfText(pdf, false), layout = PdfText(pdf, true);
    ExpectSectionsInOrder(text, Sections);
    EXPECT_NE(text.find(Sha256Of(Fixture("casebase.dat"))), std::string::npos) << "checksum of the case base";
    EXPECT_NE(text.find("synthetic"), std::string::npos) << "the synthetic-data warning";
    EXPECT_NE(text.find("Traxefos"), std::string::npos);
    EXPECT_NE(text.find("predict --seed 7 --cas"), std::string::npos) << "the command line that made it";
    // Every three-decimal number in section 4 must equal, in order, a probability or limit of the
    // JSON prediction.
    ExpectNear(ThreeDecimals(Section(layout, "4. Predicted effects", "5. Goodness of fit")), PdfOrder(j["groups"]),
               "probabilities and limits");
    // The goodness of fit is searched as kerno::FormatGeneral(4, ...) writes it, within section 5
    // only.
    EXPECT_NE(Section(text, "5. Goodness of fit", "6. Analogous cases")
                  .find(kerno::FormatGeneral(4, j["goodness_of_fit"]["value"].get<double>())),
              std::string::npos)
        << "goodness of fit";
    const std::string cases = Section(text, "6. Analogous cases", "7. Warnings");
    for (const auto& c : j["cases"]) EXPECT_NE(cases.find(c["reference"].get<std::string>()), std::string::npos);
    // grep -c counts matching lines, so exactly one line of pdfinfo output must name A4.
    EXPECT_EQ(Shell("pdfinfo '" + pdf + "' | grep -c 'A4'"), "1\n") << "A4 by default";

    const std::string letter = TempPath("letter.pdf");
    AquarixJson(PredictArgs + " --report-paper letter --report '" + letter + "'");
    EXPECT_EQ(Shell("pdfinfo '" + letter + "' | grep -c 'letter'"), "1\n");
}

TEST(CliReport, HtmlTablesHoldThePredictionsNumbers) {
    const std::string html = TempPath("report.html");
    const json j = AquarixJson(PredictArgs + " --report '" + html + "'");
    const std::string text = ReadFile(html);
    ExpectSectionsInOrder(text, Sections);
    // No src attribute may point to an http address; the report must not load anything from
    // outside.
    EXPECT_EQ(text.find("src=\"http"), std::string::npos) << "self-contained";
    EXPECT_NE(text.find("<svg"), std::string::npos) << "the pies inline";
    EXPECT_NE(text.find(Sha256Of(Fixture("casebase.dat"))), std::string::npos);
    const auto rows = HtmlProbabilities(text, "4. Predicted effects");
    ASSERT_EQ(rows.size(), j["groups"].size());
    for (size_t g = 0; g < rows.size(); ++g) {
        const json& group = j["groups"][g];
        EXPECT_EQ(rows[g].Caption, group["name"].get<std::string>());
        EXPECT_EQ(rows[g].N, group["n_cases"].get<int>());
        std::vector<double> want;
        for (size_t c = 0; c < group["p"].size(); ++c)
            for (const char* key : {"p", "cl_low", "cl_high"}) want.push_back(Value(group[key][c]));
        ExpectNear(rows[g].Numbers, want, group["name"].get<std::string>());
    }
}

// With a seed, a second run gives the same report but for its date.
TEST(CliReport, ASeedRepeatsTheReport) {
    const std::string html = TempPath("again.html");
    std::string first, second;
    // Both runs write to the same file, and each is read before the next run overwrites it.
    for (std::string* text : {&first, &second}) {
        AquarixJson(PredictArgs + " --report '" + html + "'");
        *text = std::regex_replace(ReadFile(html), std::regex("Made on [^<]*"), "");
    }
    EXPECT_EQ(first, second);
}

TEST(CliReport, MixtureListsItsSubModels) {
    const std::string html = TempPath("mixture.html"), pdf = TempPath("mixture.pdf");
    // Two substances are given as CAS=amount, so the mixture has two sub-models.
    const std::string args = std::string("mixture --seed 3 --bootstrap 50 --substance ") + Traxefos +
                             "=2 --substance " + Sabapridine + "=1";
    const json j = AquarixJson(args + " --report '" + html + "'");
    AquarixJson(args + " --report '" + pdf + "'");
    ASSERT_EQ(j["submodels"].size(), 2u);
    const std::string text = ReadFile(html), pdfText = PdfText(pdf, false);
    for (const std::string* t : {&text, &pdfText}) {
        EXPECT_NE(t->find("7. Sub-models"), std::string::npos);
        EXPECT_NE(t->find("Mixture and exposure"), std::string::npos);
    }
    for (const auto& sub : j["submodels"]) {
        const std::string title = "Sub-model " + sub["title"].get<std::string>();
        ASSERT_NE(text.find(title), std::string::npos) << title;
        const auto rows = HtmlProbabilities(text, title);
        ASSERT_EQ(rows.size(), sub["groups"].size());
        for (size_t g = 0; g < rows.size(); ++g)
            EXPECT_NEAR(rows[g].Numbers[0], Value(sub["groups"][g]["p"][0]), 0.0005) << title;
        EXPECT_NE(pdfText.find(sub["mode_of_action"].get<std::string>()), std::string::npos);
    }
    const auto combined = HtmlProbabilities(text, "4. Predicted effects");
    ASSERT_EQ(combined.size(), j["groups"].size());
    EXPECT_NEAR(combined[0].Numbers[0], Value(j["groups"][0]["p"][0]), 0.0005);
}

TEST(CliReport, GradientPlotsFollowWhenAskedFor) {
    const std::string html = TempPath("gradient.html");
    const json j = AquarixJson(Situation + " --bootstrap 0 --report-gradient --report '" + html + "'");
    const std::string text = ReadFile(html);
    EXPECT_NE(text.find("Gradient plots"), std::string::npos);
    size_t svgs = 0;
    // Counts each occurrence of "<svg", searching on from just after the previous one.
    for (size_t at = text.find("<svg"); at != std::string::npos; at = text.find("<svg", at + 1)) ++svgs;
    // One SVG holds the pies and each group adds one gradient chart.
    EXPECT_EQ(svgs, 1 + j["groups"].size()) << "the pies and a chart per group";
}

// A report of an exposure to a concentration profile names the profile and
// states the toxic units computed from it.
TEST(CliReport, ProfileExposureIsStated) {
    const std::string profile = TempPath("report_profile.txt"), html = TempPath("profile.html");
    // Four data points in hours and mg/l, tab-separated, after a comment and a header.
    WriteFile(profile, "# hourly output\nhour\tmg/l\n0\t0\n24\t0.1\n48\t0\n600\t0\n");
    const json j = AquarixJson(std::string("predict --seed 2 --bootstrap 0 --cas ") + Traxefos + " --profile '" +
                               profile + "' --hours --mg --report '" + html + "'");
    const std::string text = ReadFile(html);
    EXPECT_NE(text.find("concentration profile " + profile + " (times in hours, concentrations in mg/l, 4 points)"),
              std::string::npos);
    EXPECT_NE(text.find("--profile"), std::string::npos) << "the command line";
    // The peak toxic units are searched as kerno::FormatGeneral(5, ...) writes them.
    EXPECT_NE(text.find(kerno::FormatGeneral(5, j["toxic_units"]["peak"].get<double>())), std::string::npos) << "peak toxic units";
}

TEST(CliReport, ReportsThatCannotBeWrittenSayWhyAndLeaveNothing) {
    const std::string folder = TempPath("reports");
    std::filesystem::create_directories(folder);
    const std::string existing = folder + "/old.html";
    WriteFile(existing, "the old report");
    const std::string missingFolder = folder + "/no such folder/r.pdf";
    const std::string folderInTheWay = folder + "/in the way.pdf";
    // A folder with a .pdf name stands where the report would be written.
    std::filesystem::create_directories(folderInTheWay);
    ExpectErrors({
        {"unknown form", PredictArgs + " --report '" + folder + "/r.txt'", 2, ".pdf or .html"},
        {"gradient without report", PredictArgs + " --report-gradient", 2, "--report-gradient needs --report"},
        {"unwritable folder", PredictArgs + " --report '" + missingFolder + "'", 1, "no such folder/r.pdf"},
        {"folder in the way", PredictArgs + " --report '" + folderInTheWay + "'", 1, "in the way.pdf"},
        {"failed prediction", "predict --cas 000-00-0 --conc 1 --report '" + existing + "'", 1, "000-00-0"},
    });
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
    EXPECT_EQ(ReadFile(existing), "the old report");
    std::vector<std::string> left;
    // Only the two names made above may remain, so no partial or temporary report was left behind.
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"in the way.pdf", "old.html"})) << "no partial or temporary file";
    EXPECT_TRUE(std::filesystem::is_directory(folderInTheWay));
}

}  // namespace
}  // namespace aquarix::clitest

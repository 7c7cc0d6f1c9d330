// The user guide that the build installs beside the program: `aquarix help`
// finds it, its links hold, and its generated pages say what this build does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "cli/CliApp.h"
#include "cli/CliGuide.h"
#include "domain/AquParser.h"
#include "expr/ParseClass.h"

namespace aquarix::clitest {
namespace {

namespace fs = std::filesystem;

// Runs the program's JSON `help` once per test process and caches the folder it reports. The tests
// append page names straight onto this string, so it is expected to end in a separator; that is
// also why two parent_path steps reach the program's own folder.
std::string GuideFolder() {
    static const std::string folder = AquarixJson("help")["folder"].get<std::string>();
    return folder;
}

// Replaces the four characters & < > and " with their HTML entities and keeps every other
// character, so text the program prints can be compared with page text. For example a<b & "c"
// becomes a&lt;b &amp; &quot;c&quot;. Single quotes are left as they are.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Collects capture group 1 of each non-overlapping match, in order, so the regex must have a first
// group. Text with no match gives an empty vector.
std::vector<std::string> Matches(const std::string& text, const std::regex& re) {
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
    return found;
}

TEST(CliHelp, SaysWhereTheGuideIs) {
    TRun r = Aquarix("help");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(GuideFolder()), std::string::npos) << r.Out;
    // The JSON form of `help` also names the contents page and the keyword page, and both must
    // exist as files.
    const auto j = AquarixJson("help");
    EXPECT_TRUE(fs::is_regular_file(j["contents"].get<std::string>()));
    EXPECT_TRUE(fs::is_regular_file(j["keywords"].get<std::string>()));
    // The folder lies beside the program.
    EXPECT_EQ(fs::path(GuideFolder()).parent_path().parent_path(), fs::path(AQUARIX_EXE).parent_path());

    // A program without its guide says so.
    const std::string alone = TempPath("alone/aquarix");
    // The executable is copied alone into a fresh folder, so no guide lies beside the copy.
    fs::create_directories(fs::path(alone).parent_path());
    fs::copy_file(AQUARIX_EXE, alone, fs::copy_options::overwrite_existing);
    // The shell discards standard output and sends standard error to a file beside the copy.
    // WEXITSTATUS then pulls the exit code out of the wait status that std::system returns.
    const int status = std::system(("'" + alone + "' help >/dev/null 2>'" + alone + ".err'").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(alone + ".err").find("the user guide is not installed"), std::string::npos);
    fs::remove_all(fs::path(alone).parent_path());
}

// Every href and src of every page names a page of the guide that exists and,
// after a "#", an anchor that page defines.
TEST(CliHelp, EveryLinkOfTheGuideHolds) {
    // Captures the double-quoted value of each href or src attribute. The anchor regex below does
    // the same for id and name.
    const std::regex link(R"re((?:href|src)="([^"]*)")re");
    const std::regex anchor(R"re((?:id|name)="([^"]*)")re");
    std::map<std::string, std::set<std::string>> anchors;
    std::map<std::string, std::vector<std::string>> links;
    // Only the .html files directly in the folder are scanned, keyed by file name. A page enters
    // `anchors` only if it defines at least one anchor.
    for (const auto& entry : fs::directory_iterator(GuideFolder())) {
        if (entry.path().extension() != ".html") continue;
        const std::string page = entry.path().filename().string();
        const std::string text = ReadFile(entry.path().string());
        for (const auto& a : Matches(text, anchor)) anchors[page].insert(a);
        links[page] = Matches(text, link);
    }
    // Keeps the checks below from passing on an empty or nearly empty folder.
    ASSERT_GE(anchors.size() + links.size(), 20u);
    int checked = 0;
    for (const auto& [page, targets] : links) {
        for (const std::string& target : targets) {
            // External targets are skipped: anything starting with "http", so https too, or with
            // "mailto:".
            if (target.rfind("http", 0) == 0 || target.rfind("mailto:", 0) == 0) continue;
            SCOPED_TRACE(page + " -> " + target);
            const auto hash = target.find('#');
            // A target starting with "#" points into its own page. For example "a.html#x" gives
            // file "a.html" and anchor "x", and with no "#" substr(0, npos) keeps the whole
            // target.
            const std::string file = hash == 0 ? page : target.substr(0, hash);
            EXPECT_TRUE(fs::is_regular_file(GuideFolder() + file)) << "no such file";
            if (hash != std::string::npos) {
                EXPECT_EQ(anchors[file].count(target.substr(hash + 1)), 1u) << "no such anchor";
            }
            ++checked;
        }
    }
    // At least 100 internal links must have been checked, so a guide with few links fails.
    EXPECT_GE(checked, 100);
}

// Each listed entry is turned into a row id by cli::FunctionName. The page is then checked against
// the names, argument counts and descriptions the parser itself holds.
TEST(CliHelp, ExpressionPageListsExactlyTheParsersFunctions) {
    const auto parser = NewAquarixParser();
    std::vector<std::string> entries;
    parser->GetFunctionNames(entries);
    ASSERT_GE(entries.size(), 40u);
    const std::string page = ReadFile(GuideFolder() + cli::ExpressionPageName);

    // One row per word the parser lists, with the number of arguments and
    // the description it gives.
    const std::regex row(R"re(<tr class="fn" id="([^"]*)"><td><code>([^<]*)</code></td><td>([^<]*)</td></tr>)re");
    // Rows are keyed by id. Equal sizes, plus each entry finding its row, mean the rows and
    // entries match one to one.
    std::map<std::string, std::pair<std::string, std::string>> rows;
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
        rows[(*it)[1]] = {(*it)[2], (*it)[3]};
    EXPECT_EQ(rows.size(), entries.size());
    for (const std::string& e : entries) {
        SCOPED_TRACE(e);
        const std::string name = cli::FunctionName(e);
        ASSERT_EQ(rows.count(name), 1u) << "missing from the page";
        const auto& [signature, description] = rows[name];
        EXPECT_EQ(signature.rfind(name, 0), 0u);
        // The argument count is compared through commas: the page signature must have as many
        // commas as the parser's entry. The next line checks that both have parentheses or neither
        // does.
        const auto commas = std::count(e.begin(), e.end(), ',');
        EXPECT_EQ(std::count(signature.begin(), signature.end(), ','), commas);
        EXPECT_EQ(signature.find('(') == std::string::npos, e.find('(') == std::string::npos);
        EXPECT_EQ(description, Escaped(parser->GetFunctionDescription(e)));
    }

    // The operators the page explains are the parser's operators, ranked as
    // the parser binds them.
    const std::regex opRow(R"re(<tr class="op"><td>(\d+)</td><td><code>([^<]*)</code>)re");
    std::map<std::string, int> rank;
    for (std::sregex_iterator it(page.begin(), page.end(), opRow), end; it != end; ++it)
        rank[(*it)[2]] = std::stoi((*it)[1]);
    const auto& operators = cli::OperatorHelp();
    EXPECT_EQ(rank.size(), operators.size());
    for (const auto& a : operators) {
        const kerno::TExprWord* wa = parser->FindWord(a.Word);
        ASSERT_NE(wa, nullptr) << a.Word;
        EXPECT_TRUE(wa->IsOper()) << a.Word;
        // Written forms are looked up escaped, because an operator such as < appears on the page
        // as &lt;.
        ASSERT_EQ(rank.count(Escaped(a.Written)), 1u) << a.Written;
        for (const auto& b : operators) {
            // Only relative order is compared, pair by pair, so the page's ranks may differ in
            // value from the parser's precedences. For example precedences 3 and 5 match ranks 1
            // and 2, and equal precedences need equal ranks.
            const int pa = wa->OperPrec(), pb = parser->FindWord(b.Word)->OperPrec();
            const int ra = rank[Escaped(a.Written)], rb = rank[Escaped(b.Written)];
            EXPECT_EQ(pa < pb, ra < rb) << a.Word << " " << b.Word;
        }
    }
}

// For each subcommand path, the page must hold a heading with that path's anchor, followed at once
// by a pre block that starts with the whole escaped `--help` output.
TEST(CliHelp, CommandLinePageHoldsEverySubcommandsHelp) {
    const std::string page = ReadFile(GuideFolder() + cli::CommandLinePageName);
    const std::vector<std::string> paths = cli::SubcommandPaths();
    ASSERT_GE(paths.size(), 10u);
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        TRun r = Aquarix(p + " --help");
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(page.find("<h2 id=\"" + cli::AnchorOf(p) + "\">aquarix " + p + "</h2>\n<pre>" + Escaped(r.Out)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace aquarix::clitest

/*
 * Tests how a help key becomes a page name, and how a help folder is searched: the key's own page
 * first, then index.html, and otherwise an empty result.
 */
#include "core/KerHelp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace kerno;

TEST(KerHelp, PageNameFromTheKey) {
    struct Case {
        const char* key;
        const char* page;
    } cases[] = {
        {"Select variables", "dlg_select_variables.html"},
        {"AQUARIX - substance data", "dlg_aquarix_-_substance_data.html"},
        {"Experiment features tab (mult)", "dlg_experiment_features_tab_(mult).html"},
        {"predicted_mult_effects", "dlg_predicted_mult_effects.html"},
        // A separator would make a folder of the page.
        {"Weight/Select using tab", "dlg_weight_select_using_tab.html"},
        {"a\\b", "dlg_a_b.html"},
        // Only ASCII letters change; other UTF-8 text stays as it is.
        {"Conc. \xc2\xb5g", "dlg_conc._\xc2\xb5g.html"},
    };
    // Per these cases, ASCII letters are lowered, spaces and both slashes become underscores, and
    // other characters are kept. The name then gets "dlg_" in front and ".html" behind.
    for (const auto& c : cases) EXPECT_EQ(HelpPageName(c.key), c.page) << c.key;
}

TEST(KerHelp, OwnPageElseContentsElseNothing) {
    // The folder ends in a slash because results are compared as the folder text plus a file name.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("kerhelp_" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name) { std::ofstream(folder + name) << "<html></html>"; };

    EXPECT_EQ(HelpFileFor(folder, "Options Dialog"), "") << "no guide installed";
    write("index.html");
    EXPECT_EQ(HelpFileFor(folder, "Options Dialog"), folder + "index.html");
    write("dlg_options_dialog.html");
    EXPECT_EQ(HelpFileFor(folder, "Options Dialog"), folder + "dlg_options_dialog.html");
    // A name with no page of its own also falls back to the contents page.
    EXPECT_EQ(HelpFileOf(folder, "keywords.html"), folder + "index.html");
    // A folder of that name is no page.
    std::filesystem::create_directories(folder + "dlg_a.html");
    // Only a regular file counts as the page: a folder with that name makes the lookup fall back
    // to index.html.
    EXPECT_EQ(HelpFileFor(folder, "a"), folder + "index.html");
    std::filesystem::remove_all(folder);
}

// The reference pages of the user guide that the program writes from its own
// lists; the build puts them beside the hand-written pages.
#pragma once
#include <string>
#include <vector>

namespace aquarix::cli {

inline constexpr const char* ExpressionPageName = "expressions.html";
inline constexpr const char* CommandLinePageName = "command_line.html";

// The operators as the expression page explains them.
struct TOperatorHelp {
    const char* Word;     // the parser's word
    const char* Written;  // how it is written
    const char* Meaning;
};
const std::vector<TOperatorHelp>& OperatorHelp();

// "max(,)" as the parser lists its functions gives "max"; the row of the
// expression page that explains it has this id.
std::string FunctionName(const std::string& entry);
// The anchor of a subcommand on the command-line page: "model predict" gives
// "model-predict".
std::string AnchorOf(const std::string& path);

}  // namespace aquarix::cli

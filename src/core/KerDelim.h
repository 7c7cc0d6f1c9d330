// Delimited text (tab or comma separated) as spreadsheets and statistics
// packages write it: splitting into rows and cells, the cells the exporter
// writes, and the short (SPSS) column names.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kerno {

// One row of delimited text and the line (from 1) where it starts.
struct TDelimRow {
    std::vector<std::string> Cells;
    int Line = 0;
};

// Lines as text files and the clipboard hold them: CR LF, LF and a lone CR
// each end a line; a line break at the very end adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text);

// A delimited file as lines. A UTF-16 byte-order mark selects UTF-16, else
// the text is read as UTF-8 or, when it is not valid UTF-8, Windows-1252.
// Raises EFileError naming the file when it cannot be read.
std::vector<std::string> ReadDelimFile(const std::string& fileName);

// Splits lines into cells at `delimiter`. Cells are taken verbatim, blanks
// included, except a quoted cell as other programs write them: a cell that
// starts with a double quote whose closing quote is followed by the delimiter
// or the end of a line. Its text is what lies between the quotes, doubled
// quotes read as one, and it may run over several lines (joined by a line
// feed). Any other quote is an ordinary character.
std::vector<TDelimRow> SplitDelimited(const std::vector<std::string>& lines, char delimiter);

// True when every cell of the row is empty or blank.
bool IsEmptyRow(const TDelimRow& row);

// A cell as the exporter writes it: verbatim, unless the text holds the
// delimiter, a line break or starts with a double quote; then it is quoted
// so that SplitDelimited reads back exactly the same text.
std::string DelimCell(std::string_view text, char delimiter);

// Short column names of at most 8 characters for the identifier forms of the
// variables in list order (see ShortName).
std::vector<std::string> ShortNames(const std::vector<std::string>& validNames);

}  // namespace kerno

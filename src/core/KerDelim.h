// Delimited text (tab or comma separated) as spreadsheets and statistics
// packages write it: splitting into rows and cells, the cells the exporter
// writes, and the short (SPSS) column names.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

class TAbstrVariable;

// A row of an import that cannot be taken; the database adds where it came from.
class EDelimRowError : public EKernoError {
public:
    EDelimRowError(int line, const std::string& reason)
        : EKernoError("line " + std::to_string(line) + ": " + reason), Line(line), Reason(reason) {}
    int Line;
    std::string Reason;
};

// One row of delimited text and the line (from 1) where it starts.
struct TDelimRow {
    std::vector<std::string> Cells;
    int Line = 0;
};

// Rows a table's import had to leave out because a key field had no value:
// the names of those key fields and the lines (from 1) where the rows start.
struct TKeylessRows {
    std::string Keys;
    std::vector<int> Lines;
};

// A row of one import whose key an earlier row of the same import had
// given: its values went to the same record. Key is the key values joined
// by ", ", Names the key fields' names the same way.
struct TRepeatedKey {
    std::string Names;
    std::string Key;
    int FirstLine = 0;
    int Line = 0;
};

// A value that its variable cannot hold (a word in a Float column, 2.5 for
// an Integer): where it stood and what it was.
struct TRefusedCell {
    int Line = 0;
    int Column = 0;  // from 1; 0 for a data file's line
    std::string Variable;
    std::string Type;
    std::string Text;
};

// What a table's import could not take as it stood.
struct TDelimTableResult {
    std::vector<TKeylessRows> Keyless;
    std::vector<TRepeatedKey> Repeated;
    std::vector<TRefusedCell> Refused;
};

// What a data section of a data file could not take.
struct TDataLinesResult {
    std::vector<std::pair<std::string, int>> Skipped;
    std::vector<TRefusedCell> Refused;
};

// At most the first 60 characters of a text (whole characters), with "..."
// when cut, in single quotes: a message never repeats a whole long field.
std::string QuotedStart(std::string_view text);

// "3 values could not be stored: line 5, column 3 (Conc): 'abc' is no
// Float value; ...", the first few; "file" names the source when given.
std::string RefusedCellsText(const std::vector<TRefusedCell>& refused, const std::string& source);

// Whether `text` reads as a value of the variable without losing anything:
// a number for Float, a whole number (1.0 counts) for Integer, True/False/1/0
// for Boolean; empty, "nan" and protected texts always.
bool VariableCanHold(const TAbstrVariable& variable, std::string_view text);
// An empty cell, or one that marks a missing number ("nan" for a number
// variable): what merging leaves alone.
bool IsMissingCell(const TAbstrVariable& variable, std::string_view text);

// How a delimited text was laid out, found from its first lines or given.
struct TDelimLayout {
    char Separator = ',';
    bool DecimalComma = false;
    bool Header = true;
};

// The separator of delimited lines: the candidate (`hint` first, then ",",
// ";", tab, blanks) that cuts the first lines into the same number of cells,
// more than one; the hint when none does.
char FindSeparator(const std::vector<std::string>& lines, char hint);
// Splits at `separator`; a blank separator takes runs of blanks as one and
// ignores them at the ends of a line.
std::vector<TDelimRow> SplitRows(const std::vector<std::string>& lines, char separator);
// True when data cells are numbers with a decimal comma ("0,5", "-1,25e3")
// and none with a point: the layout of a spreadsheet in such a locale.
bool FindDecimalComma(const std::vector<TDelimRow>& rows, size_t firstRow);
// Bytes as UTF-8 text by `encoding` ("utf-8", "utf-16", "utf-16le",
// "utf-16be", "latin-1"; empty: found from a byte-order mark or the bytes).
// `found` names what was used.
std::string DecodeDelimBytes(std::string_view bytes, const std::string& encoding, std::string& found);

// Lines as text files and the clipboard hold them: CR LF, LF and a lone CR
// each end a line; a line break at the very end adds no empty line.
std::vector<std::string> SplitTextLines(std::string_view text);

// A delimited file as lines. A UTF-16 byte-order mark selects UTF-16, else
// the text is read as UTF-8 or, when it is not valid UTF-8, Windows-1252.
// Raises EFileError naming the file when it cannot be read.
std::vector<std::string> ReadDelimFile(const std::string& fileName);
// The same with an encoding given (see DecodeDelimBytes) and the one used told.
std::vector<std::string> ReadDelimFile(const std::string& fileName, const std::string& encoding, std::string& found);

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

// Number of columns the header row names: up to its first empty cell. An
// empty first cell (the row-name column that R writes) does not end it.
size_t HeaderColumns(const TDelimRow& header);

// The proposed type of a column with unknown name: go down the data rows to
// the first cell that is neither empty nor the missing-value text; Float when
// it reads as a number (or "nan"), else String; Float for a column of empty cells.
TValType ProposeColumnType(const std::vector<TDelimRow>& rows, size_t firstRow, size_t column,
                           const std::string& missingValue);

// What the user chose for a column whose name is not a known variable.
enum class TUnknownVarChoice { Add, Rename, Skip, AddAll, SkipAll, Cancel };

// The user's answers in the new-variable dialog.
struct TNewVariableAnswer {
    std::string Name;
    std::string FullName;
    int Table = -1;  // index into the table names offered
    TValType Type = vt_float;
};

// The questions an import asks about unknown columns. The GUI installs its
// dialogs; the default asks through the platform's input box, so that the
// command line and the tests can answer them.
class TDelimDialogs {
public:
    virtual ~TDelimDialogs() = default;
    // "Warning Unknown Variable", choices in the order of TUnknownVarChoice.
    virtual TUnknownVarChoice AskUnknownVariable(const std::string& name);
    // "Enter new variable", preset with the name and the proposed type;
    // nullopt when cancelled.
    virtual std::optional<TNewVariableAnswer> NewVariable(const std::string& name, TValType proposed,
                                                          const std::vector<std::string>& tables);
    // "Rename variable": the name chosen or typed; nullopt when cancelled.
    virtual std::optional<std::string> RenameVariable(const std::string& name,
                                                      const std::vector<std::string>& known);
};

// The installed dialogs (the default until something else is installed).
TDelimDialogs& DelimDialogs();
// Installs dialogs and returns the previous ones.
std::unique_ptr<TDelimDialogs> InstallDelimDialogs(std::unique_ptr<TDelimDialogs> dialogs);

}  // namespace kerno

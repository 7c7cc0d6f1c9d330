// What a subcommand prints: one JSON document for --format json, and the same
// content as tables for the aligned (table) and comma-separated (csv) forms.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace aquarix::cli {

using Json = nlohmann::ordered_json;

enum class TOutputFormat { Table, Json, Csv };

// A number as JSON: null for a missing value (MissingFloat, NaN, infinity).
Json JsonNumber(double value);
// A text cell of a table: the general format with `precision` significant
// digits, empty for a missing value.
std::string Cell(double value, int precision);
// A number for a script: the shortest text that reads back as the same
// double, empty for a missing value.
std::string CsvNumber(double value);

struct TTextTable {
    std::string Title;  // a heading line in the table form; not in csv
    std::vector<std::string> Header;
    std::vector<std::vector<std::string>> Rows;
};

struct TReport {
    Json Data = Json::object();
    // Printed as it stands before the tables in the table form (summaries).
    std::string Text;
    std::vector<TTextTable> Tables;
    // The csv form, when set: one table of plain numbers in columns, in
    // place of the tables made for reading.
    std::optional<TTextTable> CsvTable;
};

// Table form: columns padded to their widest cell, numbers right-aligned.
// Csv form: RFC 4180 quoting, a blank line between tables.
void WriteReport(std::ostream& out, const TReport& report, TOutputFormat format);
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace aquarix::cli

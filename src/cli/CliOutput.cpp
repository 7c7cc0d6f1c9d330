/*
 * Turns a TReport into printed output in one of three forms. WriteReport picks by format: JSON
 * prints only Data, csv prints CsvTable when set and otherwise every table through CsvLine, and
 * the table form prints Text and then each table aligned by WriteTable. The number helpers map
 * missing values to null or an empty cell, so the same value reads alike in every form.
 */
#include "cli/CliOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "core/KerStr.h"
#include "core/KerTypes.h"

namespace aquarix::cli {

// JSON numbers cannot hold NaN or infinity, so these become null along with MissingFloat.
Json JsonNumber(double value) {
    if (kerno::IsMissingFloat(value) || !std::isfinite(value)) return nullptr;
    return value;
}

std::string Cell(double value, int precision) {
    if (kerno::IsMissingFloat(value) || std::isnan(value)) return {};
    return kerno::FormatGeneral(precision, value);
}

std::string CsvNumber(double value) {
    if (kerno::IsMissingFloat(value) || !std::isfinite(value)) return {};
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back exactly, e.g. 0.1 gives
    // "0.1"; 64 bytes holds any double.
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

namespace {

// Display width of UTF-8 text: one column per code point.
size_t Width(const std::string& s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "µg" is 3 bytes but 2
    // columns.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool RightAligned(const std::string& s) { return !s.empty() && kerno::ParseDouble(s).has_value(); }

void WriteTable(std::ostream& out, const TTextTable& t) {
    if (!t.Title.empty()) out << t.Title << '\n';
    size_t columns = t.Header.size();
    // Rows may have different lengths; the widest of header and rows sets the column count, and
    // short rows are padded with empty cells.
    for (const auto& row : t.Rows) columns = std::max(columns, row.size());
    std::vector<size_t> widths(columns, 0);
    auto measure = [&](const std::vector<std::string>& row) {
        for (size_t j = 0; j < row.size(); ++j) widths[j] = std::max(widths[j], Width(row[j]));
    };
    measure(t.Header);
    for (const auto& row : t.Rows) measure(row);
    auto line = [&](const std::vector<std::string>& row, bool header) {
        std::string text;
        for (size_t j = 0; j < columns; ++j) {
            const std::string cell = j < row.size() ? row[j] : std::string();
            // The width never exceeds widths[j], because measure saw every cell, so the pad length
            // cannot wrap around.
            const std::string pad(widths[j] - Width(cell), ' ');
            if (j > 0) text += "  ";
            // Header cells stay left-aligned even when numeric; empty cells are never
            // right-aligned.
            if (!header && RightAligned(cell))
                text += pad + cell;
            else
                text += cell + pad;
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    if (!t.Header.empty()) {
        line(t.Header, true);
        std::vector<std::string> rule;
        // The dash rule fills each column's full width and goes through line, so it gets the same
        // two-space gaps and trailing-space trimming.
        for (size_t w : widths) rule.emplace_back(w, '-');
        line(rule, true);
    }
    for (const auto& row : t.Rows) line(row, false);
}

}  // namespace

// A cell with a comma, quote, CR or LF is quoted and its quotes are doubled, e.g. a"b becomes
// "a""b"; other cells are written as they stand.
std::string CsvLine(const std::vector<std::string>& cells) {
    std::string text;
    for (size_t j = 0; j < cells.size(); ++j) {
        if (j > 0) text += ',';
        const std::string& c = cells[j];
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            text += c;
            continue;
        }
        text += '"';
        for (char ch : c) {
            if (ch == '"') text += '"';
            text += ch;
        }
        text += '"';
    }
    return text;
}

void WriteReport(std::ostream& out, const TReport& report, TOutputFormat format) {
    switch (format) {
        case TOutputFormat::Json:
            // Text, Tables and CsvTable are left out of this form.
            out << report.Data.dump(2) << '\n';
            return;
        case TOutputFormat::Csv: {
            // CsvTable replaces the reading tables entirely; table titles never appear in csv.
            if (report.CsvTable) {
                out << CsvLine(report.CsvTable->Header) << '\n';
                for (const auto& row : report.CsvTable->Rows) out << CsvLine(row) << '\n';
                return;
            }
            bool first = true;
            for (const auto& t : report.Tables) {
                if (!first) out << '\n';
                first = false;
                if (!t.Header.empty()) out << CsvLine(t.Header) << '\n';
                for (const auto& row : t.Rows) out << CsvLine(row) << '\n';
            }
            return;
        }
        case TOutputFormat::Table: {
            bool first = true;
            // A missing final newline is added, so the first table starts on its own line after a
            // blank one.
            if (!report.Text.empty()) {
                out << report.Text;
                if (report.Text.back() != '\n') out << '\n';
                first = false;
            }
            for (const auto& t : report.Tables) {
                if (!first) out << '\n';
                first = false;
                WriteTable(out, t);
            }
            return;
        }
    }
}

}  // namespace aquarix::cli

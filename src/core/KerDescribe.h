// Descriptive statistics of a database's variables over its cases: what an
// analyst looks at first. Cases are the unique records of "Records" that the
// case selection in force (the table's filter) keeps. The command line's
// `describe` and the Statistics window show these numbers; nothing here prints.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kerno {

class TKerno;
class TVariable;

enum class TSummaryKind { Numbers, Categories };

struct TCategoryCount {
    std::string Category;
    int Count = 0;
};

struct TVariableSummary {
    std::string Name;
    TSummaryKind Kind = TSummaryKind::Numbers;
    int N = 0;        // cases with a value
    int Missing = 0;  // cases without one
    // Values their owner protected, left out unless the user is the manager
    // (a minimum or a quartile could give one away); in neither n nor missing.
    int Protected = 0;
    // Numbers only; MissingFloat when there is no value (SD: fewer than two).
    // SD divides by n - 1; the quartiles are R's default (type 7) quantiles.
    double Mean, SD, Min, Q1, Median, Q3, Max;
    // Categories only: every category in the variable's order (sorted texts,
    // an ordinal's own order, False before True), with those of no case too.
    std::vector<TCategoryCount> Categories;

    TVariableSummary();
};

// Bin edges (one more than the counts) and counts. A bin holds the values
// above its lower edge up to its upper edge, the first its lower edge too
// (R's hist: right-closed, lowest included).
struct THistogram {
    std::vector<double> Edges;
    std::vector<int> Counts;
};

// Whether a variable is summarised by numbers (float, calculated, integer);
// texts, categories and true/false are counted by category.
bool SummarisedByNumbers(const TVariable& v);

// Whether the variable is a key field of its table (a case's name, a CAS
// number): an identifier, which the statistics leave out unless asked.
bool IsKeyField(const TVariable& v);

// The IDs of the cases in force: the unique records of "Records" that pass
// its filter when the filter is on.
std::vector<std::int32_t> CasesInForce(TKerno& db);

// The numbers of a variable over the cases in force, missing ones (and
// protected ones, for a user who is not the manager) left out.
std::vector<double> CaseNumbers(TKerno& db, const TVariable& v);

// The p-quantile (0 <= p <= 1) of sorted values by R's default definition
// (type 7): linear interpolation between the order statistics at
// (n - 1) p. MissingFloat for no values.
double Quantile7(const std::vector<double>& sorted, double p);

TVariableSummary DescribeVariable(TKerno& db, const TVariable& v);
std::vector<TVariableSummary> Describe(TKerno& db, const std::vector<const TVariable*>& vars);

// How the command line's table and the Statistics window show summaries:
// the columns after the variable's name (n, missing, mean, sd, min, q1,
// median, q3, max) and one summary's cells in them, numbers with six
// significant digits, empty where there is nothing to show.
const std::vector<std::string>& SummaryColumns();
std::vector<std::string> SummaryCells(const TVariableSummary& s);
// The line above such a table: the cases (with the filter that selects
// them, when there is one), the conventions, and the protected values left out.
std::string SummaryHeading(int cases, const std::string& filter, const std::vector<TVariableSummary>& all);
// The categories with their counts: "ditch 1, pond 3".
std::string CategoriesText(const TVariableSummary& s);

// Equal-width bins from the smallest to the largest value, as many as
// Sturges' rule gives (ceil(log2 n) + 1); a single value (or all alike)
// gets one bin of width 1 around it; no values no bins.
THistogram Histogram(const std::vector<double>& values);

}  // namespace kerno

/*
 * Computes the summaries that KerDescribe.h declares. DescribeVariable and CaseNumbers first take
 * the cases in force through CasesInForce while the filters are still on, then hold every table's
 * filter off with a TFiltersOff for the reads that follow. Every value passes through UsableValue,
 * which drops missing values and, for a user who is no manager, protected ones, which it counts.
 * Number variables collect finite numbers for SummariseNumbers (sort, mean, two-pass SD, type-7
 * quartiles); all others are counted by SummariseCategories. The remaining functions turn
 * summaries into text, and Histogram bins a list of values such as CaseNumbers returns.
 */
#include "core/KerDescribe.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "core/KerBase.h"
#include "core/KerStr.h"
#include "core/KerTable.h"
#include "core/KerTypes.h"
#include "core/KerVariable.h"

namespace kerno {

namespace {

// Reads with the tables' filters off: the cases in force are chosen once,
// not tested again at every read.
class TFiltersOff {
public:
    // One TFilterOff per table of the database, kept in the vector until this object goes out of
    // scope at the end of the caller.
    explicit TFiltersOff(TKerno& db) {
        for (auto* t : db.Tables()) off_.push_back(std::make_unique<TFilterOff>(t));
    }

private:
    std::vector<std::unique_ptr<TFilterOff>> off_;
};

// A case's value that the statistics may use: null when it has none, or
// when its owner protected it and the user is no manager (`held` counts
// those: a minimum or a quartile could hand such a value out).
const TValue* UsableValue(TKerno& db, const TVariable& v, std::int32_t id, int& held) {
    TValue* value = nullptr;
    // A failed lookup, a null value and a missing value all mean no value, and none of them raises
    // `held`.
    if (!db.Records()->GetValue(id, &v, value) || !value || value->Missing()) return nullptr;
    if (value->IsProtected() && !db.IsManager()) {
        ++held;
        return nullptr;
    }
    return value;
}

bool UsableNumber(TKerno& db, const TVariable& v, std::int32_t id, int& held, double& x) {
    const TValue* value = UsableValue(db, v, id, held);
    if (!value) return false;
    x = TKernoTable::NumberOf(*value, v);
    // A number that NumberOf gives as missing or infinite is refused without counting as
    // protected, so DescribeVariable counts that case as missing; this keeps mean and SD finite.
    return !IsMissingFloat(x) && std::isfinite(x);
}

// Takes the values by value because it sorts them: Min and Max are then the ends, and Quantile7
// needs sorted input.
void SummariseNumbers(TVariableSummary& s, std::vector<double> values) {
    s.N = static_cast<int>(values.size());
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double x : values) sum += x;
    s.Mean = sum / s.N;
    // With a single value SD stays MissingFloat, as the constructor set it.
    if (s.N > 1) {
        // Two passes: the deviations from the mean keep their digits.
        double squares = 0;
        for (double x : values) squares += (x - s.Mean) * (x - s.Mean);
        s.SD = std::sqrt(squares / (s.N - 1));
    }
    s.Min = values.front();
    s.Q1 = Quantile7(values, 0.25);
    s.Median = Quantile7(values, 0.5);
    s.Q3 = Quantile7(values, 0.75);
    s.Max = values.back();
}

void SummariseCategories(TKerno& db, const TVariable& v, const std::vector<std::int32_t>& ids,
                         TVariableSummary& s) {
    auto& counts = s.Categories;
    const bool boolean = v.ValueType() == vt_Boolean;
    const TCategoryList* list = boolean ? nullptr : v.Categories();
    // Boolean counts sit at index 0 (False) and 1 (True); a category list adds its texts in list
    // order.
    if (boolean) counts = {{"False", 0}, {"True", 0}};
    if (list)
        for (int i = 0; i < list->Count(); ++i) counts.push_back({list->Text(i), 0});
    // Indices below `declared` are the preset categories; every other text is counted in `others`.
    const size_t declared = counts.size();
    // Free texts have no list: their distinct texts, sorted, are the
    // categories, as are texts a list lacks, after the list's.
    std::map<std::string, int> others;
    for (std::int32_t id : ids) {
        // A protected value also yields empty text; only a rise in s.Protected tells it apart, so
        // it is not counted as missing (Protected 2 before the call, 3 after: no missing).
        const int held = s.Protected;
        const TValue* value = UsableValue(db, v, id, s.Protected);
        const std::string text = value ? value->AsStringFor(v, false) : std::string();
        if (text.empty()) {
            if (s.Protected == held) ++s.Missing;
            continue;
        }
        ++s.N;
        // For a Boolean any text but "True" counts as False; a text the list lacks (IndexOf -1)
        // and every free text go to `others`.
        const int at = boolean ? (text == "True" ? 1 : 0) : list ? list->IndexOf(text) : -1;
        if (at >= 0 && static_cast<size_t>(at) < declared)
            ++counts[static_cast<size_t>(at)].Count;
        else
            ++others[text];
    }
    // The map runs in text order, so extra categories follow the declared ones sorted.
    for (const auto& [t, n] : others) counts.push_back({t, n});
}

}  // namespace

TVariableSummary::TVariableSummary()
    : Mean(MissingFloat()),
      SD(MissingFloat()),
      Min(MissingFloat()),
      Q1(MissingFloat()),
      Median(MissingFloat()),
      Q3(MissingFloat()),
      Max(MissingFloat()) {}

bool SummarisedByNumbers(const TVariable& v) {
    const TValType t = v.ValueType();
    return t == vt_float || t == vt_Calculated || t == vt_integer;
}

bool IsKeyField(const TVariable& v) {
    if (!v.Table()) return false;
    for (auto* k : v.Table()->UniqueFields())
        if (k == &v) return true;
    return false;
}

std::vector<std::int32_t> CasesInForce(TKerno& db) {
    TKernoTable* records = db.Records();
    std::vector<std::int32_t> ids;
    // Reserves for every unique record, although filtered ones are skipped.
    ids.reserve(static_cast<size_t>(records->UniqueRecIDs().Count()));
    for (auto* rec : records->UniqueRecIDs())
        if (!records->IsFiltered(rec->ID())) ids.push_back(rec->ID());
    return ids;
}

std::vector<double> CaseNumbers(TKerno& db, const TVariable& v) {
    const std::vector<std::int32_t> ids = CasesInForce(db);
    const TFiltersOff off(db);
    std::vector<double> values;
    values.reserve(ids.size());
    int held = 0;
    for (std::int32_t id : ids) {
        double x = 0;
        if (UsableNumber(db, v, id, held, x)) values.push_back(x);
    }
    return values;
}

double Quantile7(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return MissingFloat();
    // The position is clamped to [0, n - 1]: with 5 values and p = 0.3, h = 1.2, lo = 1, hi = 2,
    // giving sorted[1] + 0.2 * (sorted[2] - sorted[1]); with p = 1, lo and hi are both n - 1.
    const double h = (static_cast<double>(sorted.size()) - 1) * std::clamp(p, 0.0, 1.0);
    const auto lo = static_cast<size_t>(std::floor(h));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

TVariableSummary DescribeVariable(TKerno& db, const TVariable& v) {
    TVariableSummary s;
    s.Name = v.Name();
    const std::vector<std::int32_t> ids = CasesInForce(db);
    const TFiltersOff off(db);
    if (!SummarisedByNumbers(v)) {
        s.Kind = TSummaryKind::Categories;
        SummariseCategories(db, v, ids, s);
        return s;
    }
    std::vector<double> values;
    values.reserve(ids.size());
    for (std::int32_t id : ids) {
        double x = 0;
        if (UsableNumber(db, v, id, s.Protected, x)) values.push_back(x);
    }
    // Cases left after values and protected ones: 10 cases, 6 values and 1 protected give 3
    // missing.
    s.Missing = static_cast<int>(ids.size() - values.size()) - s.Protected;
    SummariseNumbers(s, std::move(values));
    return s;
}

std::vector<TVariableSummary> Describe(TKerno& db, const std::vector<const TVariable*>& vars) {
    std::vector<TVariableSummary> out;
    out.reserve(vars.size());
    for (const TVariable* v : vars) out.push_back(DescribeVariable(db, *v));
    return out;
}

const std::vector<std::string>& SummaryColumns() {
    // Built once; the returned reference stays valid for the whole run.
    static const std::vector<std::string> columns{"n",  "missing", "mean",   "sd", "min",
                                                  "q1", "median",  "q3", "max"};
    return columns;
}

std::vector<std::string> SummaryCells(const TVariableSummary& s) {
    const auto number = [](double x) { return IsMissingFloat(x) ? std::string() : FormatGeneral(6, x); };
    return {std::to_string(s.N), std::to_string(s.Missing), number(s.Mean), number(s.SD), number(s.Min),
            number(s.Q1),        number(s.Median),          number(s.Q3),   number(s.Max)};
}

std::string SummaryHeading(int cases, const std::string& filter, const std::vector<TVariableSummary>& all) {
    std::string text = std::to_string(cases) + (cases == 1 ? " case" : " cases") +
                       (filter.empty() ? std::string() : " where " + filter) +
                       "; sd divides by n - 1, quartiles as R's quantile type 7";
    int held = 0;
    // The protected values of all the summaries are added up for a single note.
    for (const auto& s : all) held += s.Protected;
    if (held > 0)
        text += "; " + std::to_string(held) + (held == 1 ? " protected value" : " protected values") + " left out";
    return text;
}

std::string CategoriesText(const TVariableSummary& s) {
    std::string text;
    for (const auto& c : s.Categories)
        text += (text.empty() ? "" : ", ") + c.Category + " " + std::to_string(c.Count);
    return text;
}

THistogram Histogram(const std::vector<double>& values) {
    THistogram h;
    if (values.empty()) return h;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double min = *lo, max = *hi;
    // All values alike: one bin from min - 0.5 to min + 0.5 holding all of them.
    if (!(max > min)) {
        h.Edges = {min - 0.5, min + 0.5};
        h.Counts = {static_cast<int>(values.size())};
        return h;
    }
    // Sturges' rule: 10 values give ceil(3.32) + 1 = 5 bins.
    const int bins = static_cast<int>(std::ceil(std::log2(static_cast<double>(values.size())))) + 1;
    const double width = (max - min) / bins;
    for (int i = 0; i < bins; ++i) h.Edges.push_back(min + i * width);
    // The last edge is max itself rather than min + bins * width, so rounding cannot leave the
    // largest value above it.
    h.Edges.push_back(max);
    h.Counts.assign(static_cast<size_t>(bins), 0);
    for (double x : values) {
        // The first edge not below x closes x's bin; the lowest value joins the first.
        const auto at = std::lower_bound(h.Edges.begin() + 1, h.Edges.end(), x);
        // An x lying exactly on an inner edge k falls in bin k - 1 (right-closed); the min keeps
        // the index below `bins`.
        const auto bin = std::min<std::ptrdiff_t>(at - h.Edges.begin() - 1, bins - 1);
        ++h.Counts[static_cast<size_t>(bin)];
    }
    return h;
}

}  // namespace kerno

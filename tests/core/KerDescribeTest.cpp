// Descriptive statistics against values worked out by hand with R's
// conventions (sd with n - 1, quantile type 7, hist's right-closed bins).
#include "core/KerDescribe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestDatabase.h"
#include "core/KerTable.h"
#include "core/KerTypes.h"
#include "core/KerVariable.h"
#include "platform/Platform.h"

using namespace kerno;
using namespace kerno::test;

namespace {

// M is a marker, not a value: in the data arrays it means no Conc is put for that case, and in the
// expected tables ExpectNumber reads it as "the summary must report a missing float". So no real
// expected statistic here may be -1.
constexpr double M = -1;  // marks a missing value in the tables below

// Seven cases: a number with one missing value, a constant, a column that
// is all missing, an integer, a text (sorted categories), an ordinal (its
// own order) and a true/false.
class Describe : public ::testing::Test {
protected:
    // Members are built in declaration order, so ui exists before db is made and outlives it.
    // Google Test builds a new fixture for each test, so every test starts from a fresh database.
    TScopedHeadless ui;
    std::unique_ptr<TTestDatabase> db = MakeDatabase<TTestDatabase>();

    // Conc and Hydrology are put below without being added here. Only the other five fields are
    // added to the records table before any value is written.
    void SetUp() override {
        TKernoTable* r = db->Records();
        r->AddAdditionalField("Const", "", "Float");
        r->AddAdditionalField("None", "", "Float");
        r->AddAdditionalField("Count", "", "Integer");
        r->AddAdditionalField("Level", "", "Ordinal");
        r->AddAdditionalField("Flag", "", "Boolean");
        // The four arrays index the same seven cases C0 to C6. An M or an empty string means no
        // value is put for that case. For example, conc[6] is M, so C6 has no Conc and Missing for
        // Conc is 1.
        const double conc[] = {1, 2, 3, 4, 10, 7, M};
        const char* hydrology[] = {"pond", "stream", "pond", "", "ditch", "pond", "stream"};
        const char* level[] = {"high", "low", "high", "mid", "", "low", "high"};
        const char* flag[] = {"True", "False", "True", "True", "", "", "True"};
        for (int i = 0; i < 7; ++i) {
            // Case key "C" plus i and record number i + 1: for i = 4 that is C4 with record "5",
            // which the protected-value test looks up.
            const std::string cas = "C" + std::to_string(i), numrec = std::to_string(i + 1);
            db->Put(r, {cas, numrec, "Const", "5"});
            // Count holds i * i, that is 0 1 4 9 16 25 36. Every case has one, so Count has no
            // missing values and its mean is 91 / 7 = 13.
            db->Put(r, {cas, numrec, "Count", std::to_string(i * i)});
            if (conc[i] != M) db->Put(r, {cas, numrec, "Conc", std::to_string(conc[i])});
            if (*hydrology[i]) db->Put(r, {cas, numrec, "Hydrology", hydrology[i]});
            if (*level[i]) db->Put(r, {cas, numrec, "Level", level[i]});
            if (*flag[i]) db->Put(r, {cas, numrec, "Flag", flag[i]});
        }
        // This runs once every value is in place, before any test reads a variable or its summary.
        db->FillAllVariables();
    }
    // A failed lookup records a non-fatal failure and returns a default summary. The test then
    // goes on, and its later checks fail against the defaults instead of dereferencing null.
    TVariableSummary Of(const std::string& name) {
        const TVariable* v = db->GetVariable(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? DescribeVariable(*db, *v) : TVariableSummary();
    }
};

// Missing is checked with IsMissingFloat, not equality. Everything else must match within an
// absolute 1e-12.
void ExpectNumber(double expected, double actual, const std::string& what) {
    if (expected == M)
        EXPECT_TRUE(IsMissingFloat(actual)) << what << " is " << actual;
    else
        EXPECT_NEAR(expected, actual, 1e-12) << what;
}

// Conc worked by hand, sorted 1 2 3 4 7 10. The mean is 27 / 6 = 4.5. The squared deviations sum
// to 57.5, and 57.5 / 5 = 11.5. Q1 is at h = 5 * 0.25 = 1.25, so 2 + 0.25 * (3 - 2) = 2.25. Q3 is
// at h = 3.75, so 4 + 0.75 * (7 - 4) = 6.25. For Count the squared deviations sum to 1092, and
// 1092 / 6 = 182.
TEST_F(Describe, NumbersAsRComputesThem) {
    struct Case {
        const char* Name;
        int N, Missing;
        double Mean, SD, Min, Q1, Median, Q3, Max;
    };
    // R: x <- c(1, 2, 3, 4, 10, 7, NA); mean, sd, quantile(x, na.rm = TRUE)
    const Case cases[] = {
        {"Conc", 6, 1, 4.5, std::sqrt(11.5), 1, 2.25, 3.5, 6.25, 10},
        {"Const", 7, 0, 5, 0, 5, 5, 5, 5, 5},
        {"None", 0, 7, M, M, M, M, M, M, M},
        // 0 1 4 9 16 25 36
        {"Count", 7, 0, 13, std::sqrt(182.0), 0, 2.5, 9, 20.5, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TVariableSummary s = Of(c.Name);
        // Every float or integer field, even the all-missing None, must be summarised as numbers
        // with no category list.
        EXPECT_EQ(s.Kind, TSummaryKind::Numbers);
        EXPECT_EQ(s.N, c.N);
        EXPECT_EQ(s.Missing, c.Missing);
        ExpectNumber(c.Mean, s.Mean, "mean");
        ExpectNumber(c.SD, s.SD, "sd");
        ExpectNumber(c.Min, s.Min, "min");
        ExpectNumber(c.Q1, s.Q1, "q1");
        ExpectNumber(c.Median, s.Median, "median");
        ExpectNumber(c.Q3, s.Q3, "q3");
        ExpectNumber(c.Max, s.Max, "max");
        EXPECT_TRUE(s.Categories.empty());
    }
}

// Hydrology has pond in C0, C2 and C5, stream in C1 and C6, ditch in C4, and C3 missing. Flag has
// True four times, False once, and C4 and C5 missing. Both are listed in sorted order.
TEST_F(Describe, CategoriesCountedInTheirOrder) {
    struct Case {
        const char* Name;
        int N, Missing;
        std::vector<std::pair<std::string, int>> Counts;
    };
    const Case cases[] = {
        {"Hydrology", 6, 1, {{"ditch", 1}, {"pond", 3}, {"stream", 2}}},
        {"Level", 6, 1, {{"high", 3}, {"low", 2}, {"mid", 1}}},
        {"Flag", 5, 2, {{"False", 1}, {"True", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TVariableSummary s = Of(c.Name);
        EXPECT_EQ(s.Kind, TSummaryKind::Categories);
        EXPECT_EQ(s.N, c.N);
        EXPECT_EQ(s.Missing, c.Missing);
        std::vector<std::pair<std::string, int>> counts;
        for (const auto& k : s.Categories) counts.emplace_back(k.Category, k.Count);
        EXPECT_EQ(counts, c.Counts);
        // Category summaries leave the numeric statistics missing.
        EXPECT_TRUE(IsMissingFloat(s.Mean));
    }
}

TEST_F(Describe, AllVariablesInTheOrderAsked) {
    const std::vector<const TVariable*> vars{db->GetVariable("Level"), db->GetVariable("Conc")};
    // The summaries must come back in the order of the list passed in, Level before Conc.
    const auto all = kerno::Describe(*db, vars);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Name, "Level");
    EXPECT_EQ(all[1].Name, "Conc");
    EXPECT_EQ(CasesInForce(*db).size(), 7u);
    // Six cases carry a Conc value, because C6 has none.
    EXPECT_EQ(CaseNumbers(*db, *db->GetVariable("Conc")).size(), 6u);
}

// A protected value could be handed out as a minimum or a quartile: only
// the manager's statistics use it; the others say it was left out.
TEST_F(Describe, ProtectedValuesOnlyForTheManager) {
    TValue* value = nullptr;
    // GetValue fills the pointer through its out-parameter. The ASSERT stops the test before a
    // null pointer could be used.
    ASSERT_TRUE(db->Records()->GetValue(db->Case("C4", "5"), db->GetVariable("Conc"), value));
    value->SetIsProtected(true);  // the 10, the largest
    ASSERT_TRUE(db->Records()->GetValue(db->Case("C0", "1"), db->GetVariable("Hydrology"), value));
    value->SetIsProtected(true);  // a pond
    const TVariableSummary conc = Of("Conc"), hydrology = Of("Hydrology");
    // With the 10 withheld, Conc keeps 1 2 3 4 7. N drops from 6 to 5, and the hidden value counts
    // as Protected, not Missing.
    EXPECT_EQ(conc.N, 5);
    EXPECT_EQ(conc.Missing, 1);
    EXPECT_EQ(conc.Protected, 1);
    EXPECT_EQ(conc.Max, 7);
    EXPECT_EQ(CaseNumbers(*db, *db->GetVariable("Conc")).size(), 5u);
    EXPECT_EQ(hydrology.N, 5);
    EXPECT_EQ(hydrology.Missing, 1);
    // Categories are sorted ditch, pond, stream, so index 1 is pond: 3 ponds minus the protected
    // one leaves 2.
    EXPECT_EQ(hydrology.Categories[1].Count, 2);
    // The heading adds the protected counts of all summaries passed in: 1 from Conc and 1 from
    // Hydrology gives 2.
    EXPECT_EQ(SummaryHeading(7, "", {conc, hydrology}),
              "7 cases; sd divides by n - 1, quartiles as R's quantile type 7; 2 protected values left out");

    // After manager login a new summary includes the protected value again, so N is back to 6 and
    // Max to 10.
    ASSERT_TRUE(db->ManagerLogin(db->ManagerPassword()));
    const TVariableSummary manager = Of("Conc");
    EXPECT_EQ(manager.N, 6);
    EXPECT_EQ(manager.Protected, 0);
    EXPECT_EQ(manager.Max, 10);
}

// Nine cells in order: N, Missing, mean, sd, min, Q1, median, Q3, max. The expected texts keep six
// significant digits, as 3.39116 for the square root of 11.5, and switch to an exponent for 1e-7.
TEST(SummaryText, CellsAndHeadingAsTheTablesShowThem) {
    TVariableSummary numbers;
    numbers.N = 6;
    numbers.Missing = 1;
    numbers.Mean = 4.5;
    numbers.SD = std::sqrt(11.5);
    numbers.Min = numbers.Q1 = numbers.Median = numbers.Q3 = numbers.Max = 1e-7;
    EXPECT_EQ(SummaryCells(numbers),
              std::vector<std::string>({"6", "1", "4.5", "3.39116", "1e-07", "1e-07", "1e-07", "1e-07", "1e-07"}));
    TVariableSummary none;
    none.Missing = 3;
    // A statistic left missing shows as an empty cell, while N and Missing are always written.
    EXPECT_EQ(SummaryCells(none), std::vector<std::string>({"0", "3", "", "", "", "", "", "", ""}));
    // The column headings must stay in step with the cells, one heading per cell.
    EXPECT_EQ(SummaryColumns().size(), SummaryCells(none).size());
    TVariableSummary kinds;
    kinds.Kind = TSummaryKind::Categories;
    kinds.Categories = {{"ditch", 1}, {"pond", 0}};
    // Each category is written as its name and count, joined by a comma and space. A count of zero
    // is still listed.
    EXPECT_EQ(CategoriesText(kinds), "ditch 1, pond 0");
    // One case reads "case" in the singular. A non-empty filter text adds a "where" clause, and
    // with no summaries no protected note is added.
    EXPECT_EQ(SummaryHeading(1, "conc > 2", {}), "1 case where conc > 2; sd divides by n - 1, quartiles as R's quantile type 7");
}

// Type 7 puts p at h = (n - 1) * p in the sorted list and interpolates. For p = 0.1 over six
// values, h = 0.5, so 1 + 0.5 * (2 - 1) = 1.5. A single value is returned for any p, and an empty
// list gives the missing float.
TEST(Quantile, RsTypeSeven) {
    const std::vector<double> six{1, 2, 3, 4, 7, 10};
    struct Case {
        std::vector<double> Sorted;
        double P, Expected;
    };
    const Case cases[] = {
        {six, 0, 1}, {six, 0.25, 2.25}, {six, 0.5, 3.5}, {six, 0.75, 6.25}, {six, 1, 10},
        {six, 0.1, 1.5}, {{7}, 0.5, 7}, {{7}, 0.25, 7}, {{2, 4}, 0.5, 3},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Quantile7(c.Sorted, c.P), c.Expected) << c.P;
    EXPECT_TRUE(IsMissingFloat(Quantile7({}, 0.5)));
}

// Six values give 4 bins of width 2.25 from 1 to 10. The bin up to 3.25 holds 1, 2 and 3, and each
// later bin holds one value. With all values equal, or a single value, there is one bin reaching
// 0.5 either side of it.
TEST(Histogram, SturgesBinsClosedOnTheRight) {
    struct Case {
        const char* Name;
        std::vector<double> Values;
        std::vector<double> Edges;
        std::vector<int> Counts;
    };
    const Case cases[] = {
        // 6 values: ceil(log2 6) + 1 = 4 bins of (10 - 1) / 4
        {"spread", {1, 2, 3, 4, 10, 7}, {1, 3.25, 5.5, 7.75, 10}, {3, 1, 1, 1}},
        // values on the edges go to the bin below, the lowest to the first
        {"on edges", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {2, 1, 1, 1}},
        {"constant", {5, 5, 5}, {4.5, 5.5}, {3}},
        {"single", {3}, {2.5, 3.5}, {1}},
        {"none", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const THistogram h = Histogram(c.Values);
        // The size is asserted first so the edge loop never indexes past h.Edges.
        ASSERT_EQ(h.Edges.size(), c.Edges.size());
        for (size_t i = 0; i < c.Edges.size(); ++i) EXPECT_NEAR(h.Edges[i], c.Edges[i], 1e-12);
        EXPECT_EQ(h.Counts, c.Counts);
    }
}

}  // namespace

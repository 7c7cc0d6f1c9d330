/*
 * Tests the exposure arithmetic: peak and time-weighted average concentrations of regular,
 * continuous and irregular application schemes under first-order dissipation, and their conversion
 * into toxic units for a substance. It also tests the checking of typed scheme rows and numbers,
 * and the writing and reading of an exposure as settings lines. Expected values are derived by
 * hand from the decay law, under which a pulse halves every DT50 days. Where no closed form is
 * written out, they come from a brute-force numeric integration. Most tests are case tables in
 * which each case's name is traced through SCOPED_TRACE and NaN marks a missing result.
 */
#include "domain/AquExposure.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <limits>
#include <vector>

#include "core/KerTypes.h"

using namespace aquarix;

namespace {

const double Ln2 = std::log(2.0);
const double NaN = kerno::ParserNaN();
// First-order rate for a half-life. With dt50 = 7, k = ln2/7, so exp(-7k) = 1/2.
double Rate(double dt50) { return Ln2 / dt50; }

struct ApplicationCase {
    const char* name;
    double c, n, d, k, T;  // T < 0: peak instead of twa
    double expected;       // NaN: a not-a-number result is expected
};

TEST(ExposureFunctions, PeakAndTwaOfRegularSchemes) {
    const double k7 = Rate(7);
    // Average over 3 days of a unit pulse decaying with half-life 7: the integral of exp(-kt) from
    // 0 to 3 is (1 - 2^(-3/7))/k, divided by 3.
    const double w3 = (1 - std::pow(2.0, -3.0 / 7)) / (3 * k7);
    // Peaks of n unit pulses one half-life apart add 1 + 1/2 + 1/4 + ..., giving 1.5, 1.75 and
    // 1.875. A fractional count is rounded half to even first, so 2.5 counts as 2 and 3.5 as 4. A
    // negative or missing count means continuous exposure, whose peak is the concentration itself.
    // With k = 0 the pulses simply add up.
    const ApplicationCase cases[] = {
        {"single pulse peak is the pulse", 1, 1, 7, k7, -1, 1},
        {"single pulse peak ignores the rate", 2.5, 1, 7, 123, -1, 2.5},
        {"two pulses one half-life apart", 1, 2, 7, k7, -1, 1.5},
        {"three pulses", 1, 3, 7, k7, -1, 1.75},
        {"four pulses", 1, 4, 7, k7, -1, 1.875},
        {"count rounds half to even (2.5 -> 2)", 1, 2.5, 7, k7, -1, 1.5},
        {"count rounds half to even (3.5 -> 4)", 1, 3.5, 7, k7, -1, 1.875},
        {"negative count is continuous", 3, -1, 7, k7, -1, 3},
        {"missing count is continuous", 3, NaN, 7, k7, -1, 3},
        {"no dissipation adds up the pulses", 1, 3, 7, 0, -1, 3},
        {"zero concentration", 0, 3, 7, k7, -1, 0},
        {"missing concentration has no peak", NaN, 2, 7, k7, -1, NaN},
        {"missing rate keeps the first pulse", 2, 3, 7, NaN, -1, 2},
        {"twa of one pulse over its half-life", 1, 1, 7, k7, 7, 0.5 / Ln2},
        {"twa of one pulse, interval unused", 1, 1, NaN, k7, 7, 0.5 / Ln2},
        // 0..7: (1-1/2)/k; 7..21 from 1.5: 1.5(1-1/4)/k; over 21 days.
        {"twa of two pulses over 21 days", 1, 2, 7, k7, 21, 1.625 / (3 * Ln2)},
        {"window shorter than the interval takes the later pulse", 1, 2, 7, k7, 3, 1.5 * w3},
        {"window longer than the scheme", 1, 1, 7, Ln2, 1000,
         (1 - std::pow(2.0, -1000.0)) / (1000 * Ln2)},
        {"simultaneous pulses", 1, 3, 0, k7, 7, 3 * 0.5 / Ln2},
        {"twa of zero concentration", 0, 2, 7, k7, 7, 0},
        {"window of 0 days", 1, 2, 7, k7, 0, 0},
        {"missing concentration has no average", NaN, 2, 7, k7, 7, NaN},
        {"missing rate has no average", 1, 2, 7, NaN, 7, NaN},
        {"continuous exposure covering the window", 1, -1, 7, k7, 7, 1},
        {"continuous exposure shorter than the window", 1, -1, 7, k7, 21,
         (7 + 0.75 * 7 / Ln2) / 21},
        {"continuous exposure of missing concentration", NaN, -1, 7, k7, 21, NaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked averages: one pulse over its own half-life gives (1 - 1/2)/k over 7 days, which
        // is 0.5/ln2. Continuous exposure held for 7 days in a 21-day window gives 7 days at 1,
        // then 14 days of decay worth (1 - 1/4)/k = 0.75*7/ln2, all divided by 21.
        const double got = c.T < 0 ? PeakOfApplications(c.c, c.n, c.d, c.k)
                                   : TwaOfApplications(c.c, c.n, c.d, c.k, c.T);
        // NaN expectations only require a NaN result. Other results must match within a relative
        // tolerance of 1e-12, which becomes absolute for values below 1.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_NEAR(got, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)));
    }
    // A negative window gives 0 rather than an error.
    EXPECT_EQ(TwaOfApplications(1, 2, 7, k7, -5), 0);
}

TEST(ExposureFunctions, BadSchemesRaise) {
    const double k = Rate(7);
    // A count of 0, and 0.4, which rounds to 0, are both refused.
    EXPECT_THROW(PeakOfApplications(1, 0, 7, k), kerno::EKernoError);
    EXPECT_THROW(PeakOfApplications(1, 0.4, 7, k), kerno::EKernoError);
    EXPECT_THROW(TwaOfApplications(1, 0, 7, k, 7), kerno::EKernoError);
    // Counts come from data files: a huge one must not allocate or loop.
    EXPECT_THROW(PeakOfApplications(1, 1e12, 7, k), kerno::EKernoError);
    // MaxApplications is inclusive: one more throws, while exactly that many is computed.
    EXPECT_THROW(TwaOfApplications(1, MaxApplications + 1, 7, k, 7), kerno::EKernoError);
    EXPECT_NO_THROW(TwaOfApplications(1, MaxApplications, 7, k, 21));
    // A zero rate is refused for averages, both of pulses and of continuous exposure, although
    // peaks accept it.
    EXPECT_THROW(TwaOfApplications(1, 2, 7, 0, 7), kerno::EKernoError);
    EXPECT_THROW(TwaOfApplications(1, -1, 7, 0, 21), kerno::EKernoError);
    // An empty scheme is refused, and so are three concentrations given with only one interval.
    EXPECT_THROW(PeakOfScheme({}, {}, k), kerno::EKernoError);
    const double c[] = {1, 1, 1};
    const double d[] = {1};
    EXPECT_THROW(PeakOfScheme(c, d, k), kerno::EKernoError);
}

// Brute force: integrate the concentration curve in small steps.
double NumericWindowMax(const std::vector<double>& c, const std::vector<double>& d, double T,
                        double k) {
    // start[i] is the day of application i, the running sum of the intervals before it. For d =
    // {3.3, 0.25, ...} the starts are 0, 3.3 and 3.55, and the last interval is never read.
    std::vector<double> start(c.size(), 0.0);
    for (std::size_t i = 1; i < c.size(); ++i) start[i] = start[i - 1] + d[i - 1];
    // The concentration at t sums each application already made, each decayed by its own age.
    auto conc = [&](double t) {
        double v = 0;
        for (std::size_t i = 0; i < c.size(); ++i)
            if (start[i] <= t) v += c[i] * std::exp(-k * (t - start[i]));
        return v;
    };
    double best = 0;
    const int steps = 20000;
    // Only windows that begin on an application day are tried.
    for (double s : start) {
        double area = 0;
        const double h = T / steps;
        // Midpoint rule with 20000 steps. The comparison below allows 2e-4 for its error.
        for (int j = 0; j < steps; ++j) area += conc(s + (j + 0.5) * h) * h;
        best = std::max(best, area / T);
    }
    return best;
}

TEST(ExposureFunctions, IrregularSchemeMatchesNumericIntegration) {
    const std::vector<double> c = {0.5, 2.0, 0.1, 1.2, 0.7};
    const std::vector<double> d = {3.3, 0.25, 9.0, 4.5, 0.0};
    for (double dt50 : {0.7, 4.0, 30.0})
        for (double T : {1.0, 7.0, 21.0}) {
            // The trace value packs DT50 and the window into one number. For example, DT50 4 with
            // a 7-day window shows as 4007.
            SCOPED_TRACE(dt50 * 1000 + T);
            const double k = Rate(dt50);
            EXPECT_NEAR(MaxWindowAverage(c, d, T, k), NumericWindowMax(c, d, T, k), 2e-4);
        }
    // Peak just after the third application, a quarter day after the second.
    const double second = 0.5 * std::pow(2.0, -3.3 / 4) + 2;
    // That value decays for a quarter day before the third application adds 0.1, and the test
    // expects the scheme's peak at exactly that moment.
    EXPECT_NEAR(PeakOfScheme(c, d, Rate(4)), second * std::pow(2.0, -0.25 / 4) + 0.1, 1e-12);
}

TEST(ExposureFunctions, MaximumOfPresentValues) {
    const double m = kerno::ParserNaN();
    // Missing values are ignored wherever they sit in the list.
    EXPECT_EQ(MaxOfPresent(std::vector<double>{m, 2, 5}), 5);
    EXPECT_EQ(MaxOfPresent(std::vector<double>{4, m, 1}), 4);
    EXPECT_EQ(MaxOfPresent(std::vector<double>{-3, -7, -4.5}), -3);
    EXPECT_TRUE(kerno::IsParserNaN(MaxOfPresent(std::vector<double>{m, m, m})));
    // A list of only missing values gives the missing value, and the test expects the same for a
    // list holding only -2e39.
    EXPECT_TRUE(kerno::IsParserNaN(MaxOfPresent(std::vector<double>(5, -2e39))));
}

// One exposure situation with its HC50 and DT50, and the toxic units expected from it. n is the
// expected application count and is checked only when it is above 0.
struct SituationCase {
    const char* name;
    TExposureScheme scheme;
    double HC50, DT50;
    double peak, twa7, twa21;  // NaN: missing expected
    int n;
};

// A NaN expectation requires the library's missing float, not just any NaN. Otherwise a relative
// tolerance of 1e-12 applies.
bool SameOrBothMissing(double got, double expected) {
    if (std::isnan(expected)) return kerno::IsMissingFloat(got);
    return std::fabs(got - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
}

TEST(ToxicUnits, NewSituation) {
    const double k7 = Rate(7);
    auto pulses = [](double conc, int n, double d) {
        TExposureScheme s;
        s.Concentration = conc;
        s.NApplications = n;
        s.Interval = d;
        return s;
    };
    // Continuous at 4 for 10 days and for 3 days, so that one hold is longer and one shorter than
    // the 7-day window.
    TExposureScheme continuous = pulses(4, 1, 10);
    continuous.Kind = TExposureKind::Continuous;
    TExposureScheme shortContinuous = pulses(4, 1, 3);
    shortContinuous.Kind = TExposureKind::Continuous;
    // Two additions of 2, 12 hours apart. In days that is 0.5, as the expected MaxWindowAverage
    // with intervals {0.5, 0} shows. With HC50 2, each addition is one toxic unit.
    TExposureScheme hours;
    hours.Kind = TExposureKind::Irregular;
    hours.TimeUnit = TTimeUnit::Hours;
    hours.Times = {0, 12};
    hours.Added = {2, 2};
    TExposureScheme weekly = hours;  // the same three pulses as "3 applications"
    weekly.TimeUnit = TTimeUnit::Days;
    // The NaN time makes the second row incomplete, so it is skipped. That leaves three additions
    // of 2 a week apart, the same as 3 applications every 7 days.
    weekly.Times = {0, NaN, 7, 14};
    weekly.Added = {2, 5, 2, 2};
    TExposureScheme uneven = weekly;
    // With uneven additions, row two is still skipped, so the largest remaining addition is 6,
    // which is 3 toxic units at HC50 2.
    uneven.Added = {2, 5, 6, 1};
    TExposureScheme empty = hours;
    empty.Times = {NaN};
    empty.Added = {1};

    // Computed per unit concentration. With additions of 2 and HC50 2, the weekly scheme's toxic
    // units equal these values.
    const double twa3x7 = TwaOfApplications(1, 3, 7, k7, 7);
    const double twa3x21 = TwaOfApplications(1, 3, 7, k7, 21);
    // Toxic units are concentrations divided by HC50, so pulses(2, ...) with HC50 2 gives one unit
    // per pulse. One pulse over 21 days, three half-lives of 7, averages (1 - 1/8)/(21k). Without
    // a usable DT50 (missing or 0) only the peak comes out, and that is one pulse, 6/2 = 3, not an
    // accumulation. A missing or zero HC50 gives nothing.
    const SituationCase cases[] = {
        {"one pulse of one HC50", pulses(2, 1, 0), 2, 7, 1, 0.5 / Ln2,
         (1 - 0.125) / (21 * k7), 1},
        {"four applications a half-life apart", pulses(2, 4, 7), 2, 7, 1.875,
         TwaOfApplications(1, 4, 7, k7, 7), TwaOfApplications(1, 4, 7, k7, 21), 4},
        {"zero concentration", pulses(0, 2, 7), 2, 7, 0, 0, 0, 2},
        {"missing DT50 gives the peak only", pulses(6, 3, 7), 2, NaN, 3, NaN, NaN, 3},
        {"DT50 0 counts as unknown", pulses(6, 3, 7), 2, 0, 3, NaN, NaN, 3},
        {"missing HC50 gives nothing", pulses(6, 3, 7), kerno::MissingFloat(), 7, NaN, NaN, NaN,
         0},
        {"HC50 0 gives nothing", pulses(6, 3, 7), 0, 7, NaN, NaN, NaN, 0},
        {"continuous longer than a week", continuous, 2, 7, 2, 2,
         ContinuousAverage(21, k7, 10, 2), 1},
        {"continuous shorter than a week", shortContinuous, 2, 7, 2,
         ContinuousAverage(7, k7, 3, 2), ContinuousAverage(21, k7, 3, 2), 1},
        {"irregular in hours", hours, 2, 7, std::pow(2.0, -0.5 / 7) + 1,
         MaxWindowAverage(std::vector<double>{1, 1}, std::vector<double>{0.5, 0}, 7, k7),
         MaxWindowAverage(std::vector<double>{1, 1}, std::vector<double>{0.5, 0}, 21, k7), 2},
        {"irregular with an incomplete row skipped", weekly, 2, 7, 1.75, twa3x7, twa3x21, 3},
        {"irregular without DT50: the largest addition", uneven, 2, NaN, 3, NaN, NaN, 3},
        {"irregular without complete rows", empty, 2, 7, NaN, NaN, NaN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TToxicUnits tu = ComputeToxicUnits(c.scheme, c.HC50, c.DT50);
        EXPECT_TRUE(SameOrBothMissing(tu.Peak, c.peak)) << tu.Peak;
        EXPECT_TRUE(SameOrBothMissing(tu.TWA7, c.twa7)) << tu.TWA7;
        EXPECT_TRUE(SameOrBothMissing(tu.TWA21, c.twa21)) << tu.TWA21;
        // An n of 0 marks a case whose application count is not checked.
        if (c.n > 0) {
            EXPECT_EQ(tu.NApplications, c.n);
        }
    }
    // The mean concentration of the irregular scheme is (2 + 2)/2. A regular pulse scheme leaves
    // it missing, and zero applications throw.
    EXPECT_DOUBLE_EQ(ComputeToxicUnits(hours, 2, 7).MeanConcentration, 2);
    EXPECT_TRUE(kerno::IsMissingFloat(ComputeToxicUnits(pulses(1, 1, 0), 2, 7).MeanConcentration));
    EXPECT_THROW(ComputeToxicUnits(pulses(1, 0, 7), 2, 7), kerno::EKernoError);
}

// Typed rows (row number, time text, added-concentration text) and the first fault expected from
// them: its row, its cell and a piece of its message.
struct SchemeRowsCase {
    const char* name;
    std::vector<TSchemeRow> rows;
    int faultRow;  // 0: none
    TSchemeCell cell;
    const char* message;
};

TEST(ToxicUnits, SchemeRowsThatCannotBeHonoured) {
    using enum TSchemeCell;
    // Times must not be negative, must not go back and must stay within the limit. Additions must
    // not be negative and must stay within what water holds. Both must be plain numbers with a
    // decimal point, so "nan", "inf" and "1,5" are refused. Equal times, zero additions and
    // surrounding spaces are accepted. A row with an empty cell is skipped even when its other
    // cell would be invalid.
    const SchemeRowsCase cases[] = {
        {"negative concentration", {{1, "0", "0.3"}, {2, "3", "0.2"}, {3, "5", "-1"}}, 3, Added,
         "the concentration added, -1, is negative"},
        {"negative time", {{1, "0", "1"}, {4, "-2", "1"}}, 4, Time, "the time -2 is negative"},
        {"time going back", {{1, "0", "1"}, {2, "7", "1"}, {3, "3", "1"}}, 3, Time,
         "the time 3 comes before the time of the application above it (7)"},
        {"time not a number", {{1, "0", "1"}, {2, "1e", "1"}}, 2, Time, "the time \"1e\" is not a number"},
        {"decimal comma", {{5, "0", "1,5"}}, 5, Added, "the concentration added \"1,5\" is not a number"},
        {"missing-number text", {{1, "nan", "1"}}, 1, Time, "is not a number"},
        {"infinity", {{1, "0", "inf"}}, 1, Added, "is not a number"},
        {"more than water holds", {{1, "0", "1"}, {2, "3", "1e308"}}, 2, Added,
         "the concentration added, The concentration 1e+308 \u00b5g/l is more than any water holds (at most "
         "1000000000 \u00b5g/l, a kilogram per litre): check the number and its unit"},
        {"time beyond any study", {{1, "1e308", "1"}}, 1, Time, "lies beyond 10000000 days"},
        {"equal times and zero additions are fine", {{1, "0", "1"}, {2, "0", "0"}, {3, " 2 ", "1"}}, 0, Time, ""},
        {"incomplete rows are skipped", {{1, "0", "1"}, {2, "", "-1"}, {3, "-4", " "}, {4, "2", "1"}}, 0, Time, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExposureScheme scheme;
        const auto fault = ReadSchemeRows(c.rows, scheme);
        if (c.faultRow == 0) {
            // gtest streams the message only when the expectation fails, that is, only when a
            // fault is present.
            EXPECT_FALSE(fault) << fault->Message;
            EXPECT_EQ(scheme.Kind, TExposureKind::Irregular);
            continue;
        }
        ASSERT_TRUE(fault);
        // The reported row is the number carried in the row itself, so {4, "-2", "1"} is reported
        // as row 4 even though it is the second row.
        EXPECT_EQ(fault->Row, c.faultRow);
        EXPECT_EQ(fault->Cell, c.cell);
        EXPECT_NE(fault->Message.find(c.message), std::string::npos) << fault->Message;
    }
    TExposureScheme scheme;
    // Row 2 is blank and skipped, and rows 1 and 3 share time 0. The lists keep only the complete
    // rows, in their order.
    const std::vector<TSchemeRow> rows = {{1, "0", "1"}, {2, "", ""}, {3, "0", "0"}, {4, "2.5", "1"}};
    ASSERT_FALSE(ReadSchemeRows(rows, scheme));
    EXPECT_EQ(scheme.Times, (std::vector<double>{0, 0, 2.5}));
    EXPECT_EQ(scheme.Added, (std::vector<double>{1, 0, 1}));

    // Lists that did not come through the rows are refused all the same.
    TExposureScheme negative;
    negative.Kind = TExposureKind::Irregular;
    negative.Times = {0, 3, 5};
    negative.Added = {0.3, 0.2, -1};
    EXPECT_THROW(ComputeToxicUnits(negative, 1, 7), kerno::EKernoError);
    EXPECT_THROW(ComputeToxicUnits(negative, 1, NaN), kerno::EKernoError);
    negative.Added[2] = 1;
    // Times become 0, 3, 1. The third goes back, and the message must name it as Row 3, counting
    // from 1.
    negative.Times[2] = 1;
    try {
        ComputeToxicUnits(negative, 1, 7);
        ADD_FAILURE() << "a time going back was accepted";
    } catch (const kerno::EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("Row 3"), std::string::npos) << e.what();
    }
}

TEST(ToxicUnits, WithoutDT50OnePulse) {
    TExposureScheme three;
    three.Concentration = 100;
    three.NApplications = 3;
    three.Interval = 7;
    TExposureScheme one = three;
    one.NApplications = 1;
    TExposureScheme held = three;
    held.Kind = TExposureKind::Continuous;
    TExposureScheme irregular;
    irregular.Kind = TExposureKind::Irregular;
    irregular.Times = {0, 3, 5};
    irregular.Added = {30, 80, 20};
    TExposureScheme single = irregular;
    single.Times = {2};
    single.Added = {80};
    // pulse is the concentration the single pulse must carry. replaced is what TakeAsOnePulse is
    // expected to return.
    struct Case {
        const char* name;
        TExposureScheme scheme;
        double DT50;
        bool replaced;
        double pulse;  // NaN: the scheme stays as it is
    } cases[] = {
        {"repeated applications", three, NaN, true, 100},
        {"DT50 0 is no dissipation rate", three, 0, true, 100},
        {"one pulse already", one, NaN, false, 100},
        {"continuous exposure", held, NaN, true, 100},
        {"irregular: its largest addition", irregular, NaN, true, 80},
        {"irregular of one application", single, NaN, false, 80},
        {"with a DT50 nothing changes", three, 7, false, NaN},
        {"irregular with a DT50", irregular, 7, false, NaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExposureScheme s = c.scheme;
        // Without a usable DT50 the scheme becomes one pulse of its concentration or its largest
        // addition. The function returns true only when it changed something, so a scheme that is
        // already one pulse returns false.
        EXPECT_EQ(TakeAsOnePulse(s, c.DT50), c.replaced);
        if (std::isnan(c.pulse)) {
            EXPECT_EQ(s.Kind, c.scheme.Kind);
            EXPECT_EQ(s.NApplications, c.scheme.NApplications);
            EXPECT_EQ(s.Times, c.scheme.Times);
            continue;
        }
        EXPECT_EQ(s.Kind, TExposureKind::Pulses);
        EXPECT_EQ(s.NApplications, 1);
        EXPECT_EQ(s.Concentration, c.pulse);
        // The pulse keeps the peak the scheme itself is given without a DT50.
        const TToxicUnits before = ComputeToxicUnits(c.scheme, 4, c.DT50);
        const TToxicUnits after = ComputeToxicUnits(s, 4, c.DT50);
        EXPECT_EQ(after.Peak, before.Peak);
        EXPECT_EQ(after.NApplications, 1);
        EXPECT_TRUE(kerno::IsMissingFloat(after.TWA7));
    }
}

// The exposure list a page offers: each item is read by its place, and the
// regime the case base knows it by follows from its kind.
TEST(ToxicUnits, ExposureListAndRegimes) {
    const struct {
        const char* text;
        TExposureKind kind;
        int applications;
        const char* regime;
        // inMixture marks items that the mixture list offers too. The single-substance list offers
        // all of them.
        bool inMixture;
    } cases[] = {
        {"1 pulse", TExposureKind::Pulses, 1, "single/pulse", true},
        {"2 applications", TExposureKind::Pulses, 2, "multiple/constant", true},
        {"10 applications", TExposureKind::Pulses, 10, "multiple/constant", true},
        {"Irregular applications", TExposureKind::Irregular, 1, "single/pulse", false},
        {"Continuous exposure", TExposureKind::Continuous, 1, "multiple/constant", true},
        {ProfileExposureText, TExposureKind::Profile, 1, "multiple/constant", false},
    };
    // The single-substance list has 13 items and the mixture list 11. The irregular and profile
    // items are only in the single-substance list.
    const auto single = ExposureItems(false), mixture = ExposureItems(true);
    EXPECT_EQ(single.size(), 13u);
    EXPECT_EQ(mixture.size(), 11u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const auto* list : {&single, &mixture}) {
            const auto item = std::find_if(list->begin(), list->end(), [&](const auto& i) { return i.Text == c.text; });
            ASSERT_EQ(item != list->end(), list == &single || c.inMixture);
            if (item == list->end()) continue;
            EXPECT_EQ(item->Kind, c.kind);
            EXPECT_EQ(item->NApplications, c.applications);
            // One pulse and irregular applications map to single/pulse. Repeated applications,
            // continuous exposure and the profile map to multiple/constant.
            EXPECT_EQ(ExposureRegimeOf(item->Kind, item->NApplications), c.regime);
        }
    }
}

TEST(ToxicUnits, SchemeAndNumberTexts) {
    EXPECT_EQ(ApplicationsOfSchemeText("1 pulse"), 1);
    EXPECT_EQ(ApplicationsOfSchemeText("4 applications"), 4);
    EXPECT_EQ(ApplicationsOfSchemeText("10 applications"), 10);
    EXPECT_EQ(ApplicationsOfSchemeText("Continuous exposure"), 1);
    EXPECT_EQ(ApplicationsOfSchemeText("Irregular applications"), 1);
    // A fourteen-digit count is refused with an error.
    EXPECT_THROW(ApplicationsOfSchemeText("99999999999999 applications"), kerno::EKernoError);

    // Partly typed numbers are read as they stand. Empty or blank text gives the default passed in
    // (0 or 7). An unfinished exponent or a lone minus reads as if a 1 followed, so "2E" is 20,
    // "-" is -1 and "1e-" is 0.1. Letters throw.
    EXPECT_EQ(ReadTypedNumber("2.5", 0), 2.5);
    EXPECT_EQ(ReadTypedNumber("", 0), 0);
    EXPECT_EQ(ReadTypedNumber("  ", 7), 7);
    EXPECT_EQ(ReadTypedNumber("2E", 0), 20);
    EXPECT_EQ(ReadTypedNumber("-", 0), -1);
    EXPECT_EQ(ReadTypedNumber("1e-", 0), 0.1);
    EXPECT_THROW(ReadTypedNumber("abc", 0), kerno::EKernoError);
}

// The exposure a settings file keeps reads back as it was entered, and says
// itself in words with its unit.
TEST(ToxicUnits, ExposureKeptInSettingsAndInWords) {
    TExposureScheme pulse;
    pulse.Concentration = 0.2;
    TExposureScheme repeated = pulse;
    repeated.NApplications = 3;
    repeated.Interval = 7;
    TExposureScheme held;
    held.Kind = TExposureKind::Continuous;
    // Many digits, so the settings lines must keep the number exactly rather than rounded as in
    // the words.
    held.Concentration = 0.1664646221;
    held.Interval = 14;
    TExposureScheme irregular;
    irregular.Kind = TExposureKind::Irregular;
    irregular.TimeUnit = TTimeUnit::Hours;
    irregular.Times = {0, 12, 48};
    irregular.Added = {0.1, 0.061696206518683294, 0.3};
    // Each kind has its own wording: count, value and interval for repeated pulses, and the hold
    // length for continuous exposure. For irregular applications it gives the count, the span (48
    // hours shown as 2 days) and the mean addition, (0.1 + 0.0617 + 0.3)/3 ≈ 0.1539.
    const struct {
        const TExposureScheme& scheme;
        const char* words;
    } cases[] = {
        {pulse, "0.2 \xC2\xB5g/l"},
        {repeated, "3 x 0.2 \xC2\xB5g/l every 7 days"},
        {held, "0.1664646221 \xC2\xB5g/l held for 14 days"},
        {irregular, "3 irregular applications over 2 days, mean 0.1539 \xC2\xB5g/l"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExposureText(c.scheme), c.words);
        TExposureScheme back;
        back.Interval = -5;  // nothing of an earlier scheme may stay
        for (const auto& [key, value] : ExposureSettingsLines(c.scheme))
            EXPECT_TRUE(ReadExposureSettingsLine(key, value, back)) << key;
        EXPECT_EQ(back.Kind, c.scheme.Kind) << c.words;
        EXPECT_EQ(back.Concentration, c.scheme.Concentration) << c.words;
        EXPECT_EQ(back.NApplications, c.scheme.NApplications) << c.words;
        // The interval of an irregular scheme is not compared.
        if (c.scheme.Kind != TExposureKind::Irregular) {
            EXPECT_EQ(back.Interval, c.scheme.Interval) << c.words;
        }
        EXPECT_EQ(back.Times, c.scheme.Times) << c.words;
        EXPECT_EQ(back.Added, c.scheme.Added) << c.words;
        EXPECT_EQ(back.TimeUnit, c.scheme.TimeUnit) << c.words;
    }
    TExposureScheme any;
    // A key outside the exposure keys returns false instead of throwing.
    EXPECT_FALSE(ReadExposureSettingsLine("cCas", "2921-88-2", any));
    // Exposure keys with bad values must throw, including an unknown exposure word, a missing
    // concentration, one that overflows (1e999 reads as infinity), and a fractional or zero
    // application count.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"cExp", "weekly"}, {"cCon", "nan"}, {"cCon", "1e999"}, {"cApp", "2.5"}, {"cApp", "0"}, {"cAdd", "3"}})
        EXPECT_THROW(ReadExposureSettingsLine(key, value, any), kerno::EKernoError) << key << " " << value;
}

TEST(ToxicUnits, ExactNumberTextReadsBackBitForBit) {
    const double values[] = {0.2, 1.0 / 3, 0.061696206518683294, 1e-300, 123456789.123, -2.5e17, 0};
    for (double v : values) {
        // The text must parse back through strtod to the identical double, because the settings
        // lines store exposures as this text.
        const std::string text = kerno::FormatExact(v);
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
    // For these values the text is the short form as typed, not 17 significant digits.
    EXPECT_EQ(kerno::FormatExact(0.2), "0.2");
    EXPECT_EQ(kerno::FormatExact(0.1664646221), "0.1664646221");
}

}  // namespace

// A typed concentration is a finite number above 0 that water can hold, and
// toxic units too large for a number are refused, not shown as "inf".
TEST(ToxicUnits, ExposureValuesThatOverflowAreRefused) {
    // zeroAllowed lets 0 pass. Negative values, values above MaxConcentration and infinities fail
    // either way.
    const struct {
        const char* name;
        double ug;
        bool zeroAllowed;
        const char* message;  // empty: accepted
    } cases[] = {
        {"ordinary", 0.2, false, ""},
        {"the most water holds", MaxConcentration, false, ""},
        {"zero where allowed", 0, true, ""},
        {"zero", 0, false, "The concentration 0 \u00b5g/l is not above 0"},
        {"negative", -1, true, "is not above 0"},
        {"1e308", 1e308, true, "is more than any water holds"},
        {"infinite", HUGE_VAL, true, "The concentration is not a finite number"},
    };
    for (const auto& c : cases) {
        const auto fault = ConcentrationFault(c.ug, c.zeroAllowed);
        // An empty message means the value must be accepted; *c.message != 0 tests for an empty C
        // string.
        EXPECT_EQ(fault.has_value(), *c.message != 0) << c.name;
        if (fault && *c.message) {
            EXPECT_NE(fault->find(c.message), std::string::npos) << *fault;
        }
    }
    TExposureScheme scheme;
    // 1e9 µg/l is within what water holds, but divided by an HC50 of 1e-305 it gives about 1e314
    // toxic units. That is beyond the largest double, so the computation must be refused with a
    // message.
    scheme.Concentration = 1e9;
    try {
        ComputeToxicUnits(scheme, 1e-305, 5);
        ADD_FAILURE() << "accepted";
    } catch (const kerno::EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("too large to compute"), std::string::npos) << e.what();
    }
}

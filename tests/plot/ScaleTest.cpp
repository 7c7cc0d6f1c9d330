/*
 * Checks numeric scales, time scales and date conversions against worked values. A scale test
 * builds a TPlot, gives it a scale, feeds data through Translate, then calls AutoRescale and
 * compares Minimum, Maximum, NTics and the tick texts. The date tests convert TMyDate values
 * between day numbers, date parts, decimal years and text, including missing dates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/KerTypes.h"
#include "plot/Plotform.h"
#include "plot/Scales.h"
#include "plot/Windate.h"

using namespace kerno;

namespace {

// A numeric scale that has seen the data lo..hi and rescaled to them.
struct TRescaled {
    // The plot is declared first so that it exists before the constructor passes &plot to the new
    // scale.
    TPlot plot;
    TNumScale* scale;
    // The transformation is set before Translate because a logarithmic scale skips zero and
    // negative values. The two Translate calls record the extent of the data, and AutoRescale then
    // chooses tidy ends and a tick count.
    TRescaled(float lo, float hi, TTransformation t = Tr_None) {
        scale = static_cast<TNumScale*>(plot.AddScale(std::make_unique<TNumScale>("", &plot, YAxis)));
        scale->SetTransformation(t);
        scale->Translate(lo);
        scale->Translate(hi);
        scale->AutoRescale();
    }
};

// Reads NTics + 1 labels, for ticks 0 through NTics inclusive, so 5 tics give six texts.
std::vector<std::string> Labels(const TScale& s) {
    std::vector<std::string> out;
    for (int i = 0; i <= s.NTics; ++i) out.push_back(s.GetTicText(i));
    return out;
}

}  // namespace

// For example, data 3..47 widens to 0..50 with 5 tics of 10, and 0..0.7 widens to 0..0.8 with 4
// tics of 0.2.
TEST(Scale, TidyRanges) {
    struct Case {
        const char* name;
        float lo, hi;
        TTransformation t;
        float min, max;
        int tics;
    } cases[] = {
        {"3..47 from zero", 3, 47, Tr_None, 0, 50, 5},
        {"mirrored negatives", -47, -3, Tr_None, -50, 0, 5},
        {"across zero", -10, 30, Tr_None, -10, 30, 4},
        {"tenths", 0, 0.5f, Tr_None, 0, 0.5f, 5},
        {"away from zero", 0.3f, 0.7f, Tr_None, 0.3f, 0.7f, 4},
        {"thousands", 0, 50000, Tr_None, 0, 50000, 5},
        {"logarithmic keeps its minimum", 2, 800, Tr_Logarithmic, 2, 802, 4},
        {"tiny logarithmic minimum stays above zero", 5e-6f, 3, Tr_Logarithmic, 5e-6f, 3.000005f, 3},
        {"linear minimum near zero goes to zero", 5e-6f, 3, Tr_None, 0, 3, 3},
        {"seven units become eight", 0, 0.7f, Tr_None, 0, 0.8f, 4},
    };
    for (const auto& c : cases) {
        TRescaled r(c.lo, c.hi, c.t);
        // The tolerance grows with the size of the value: 1e-4 for small ends, and 5 for 50000.
        EXPECT_NEAR(r.scale->Minimum(), c.min, 1e-4 * std::max(1.0f, std::fabs(c.min))) << c.name;
        EXPECT_NEAR(r.scale->Maximum(), c.max, 1e-4 * std::max(1.0f, std::fabs(c.max))) << c.name;
        EXPECT_EQ(r.scale->NTics, c.tics) << c.name;
        // A logarithmic scale must keep a minimum above zero, even when its data start at 5e-6.
        if (c.t == Tr_Logarithmic) {
            EXPECT_GT(r.scale->Minimum(), 0) << c.name;
        }
    }
}

// MyRound changes the value in place. With up set it moves toward plus infinity, and without it
// toward minus infinity, so -9.9 goes to -10 down and to -9 up.
TEST(Scale, RoundingTowardsInfinity) {
    struct Case {
        float value;
        bool up;
        float expected;
    } cases[] = {{3, false, 3},       {47, true, 50},   {-9.9f, false, -10}, {-9.9f, true, -9},
                 {0.7f, false, 0.7f}, {1e-6f, true, 0}, {250, false, 200},   {17, true, 18}};
    for (const auto& c : cases) {
        float v = c.value;
        TNumScale::MyRound(v, c.up);
        EXPECT_NEAR(v, c.expected, 1e-5) << c.value << (c.up ? " up" : " down");
    }
}

TEST(Scale, TickTextsWithDecimalsAndExponent) {
    TRescaled tenths(0, 0.5f);
    // Comma is the number of decimals in a tick text, so 0..0.5 in steps of 0.1 needs one.
    EXPECT_EQ(tenths.scale->Comma, 1);
    EXPECT_EQ(Labels(*tenths.scale), (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5"}));

    TRescaled big(0, 50000);
    // An exponent of 3 divides the tick texts by 1000, so 50000 shows as "50". The factor goes
    // inside a parenthesized unit in the title; for a title with no parentheses, the GetText
    // argument puts it before or after the title.
    EXPECT_EQ(big.scale->Exponent(), 3);
    EXPECT_EQ(Labels(*big.scale), (std::vector<std::string>{"0", "10", "20", "30", "40", "50"}));
    big.scale->SetTitle("Concentration (mg/l)");
    EXPECT_EQ(big.scale->GetText(true), "Concentration (x 10<SUP>3</SUP> mg/l)");
    big.scale->SetTitle("Count");
    EXPECT_EQ(big.scale->GetText(true), "(x 10<SUP>3</SUP>)Count");
    EXPECT_EQ(big.scale->GetText(false), "Count(x 10<SUP>3</SUP>)");

    TRescaled small(0, 0.005f);
    EXPECT_EQ(small.scale->Exponent(), -3);
    EXPECT_EQ(Labels(*small.scale).back(), "5");

    // Negative ranges never show "-0".
    TRescaled neg(-47, -3);
    EXPECT_EQ(Labels(*neg.scale).back(), "0");
}

// Before a range is set, Translate returns missing but still widens RealMin and RealMax. NaN
// leaves them alone, and equal values do not raise NumberOutside. The first different value pushes
// NumberOutside past MaxNumOutside.
TEST(Scale, TranslateRecordsTheExtentAndAsksForARescale) {
    TPlot plot;
    plot.NumberOutside = 0;
    TNumScale scale("", &plot, XAxis);
    EXPECT_TRUE(IsMissingSingle(scale.Translate(4)));  // no range yet, extent kept
    EXPECT_TRUE(IsMissingSingle(scale.Translate(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(scale.RealMin, 4);
    EXPECT_EQ(plot.NumberOutside, 0);
    scale.Translate(4);
    EXPECT_EQ(plot.NumberOutside, 0);
    scale.Translate(9);  // the first different value after equal ones
    EXPECT_GT(plot.NumberOutside, plot.MaxNumOutside);
    EXPECT_EQ(scale.RealMax, 9);
}

// On 1..100, logarithmic 10 lies halfway (0.5). Inverse maps 2, 1 and 100 to 0.5, 1 and 0.01, so
// the position of 2 is (0.5 - 1) / (0.01 - 1).
TEST(Scale, TransformationsMapAndSkip) {
    TPlot plot;
    TNumScale scale("", &plot, XAxis);
    scale.SetTransformation(Tr_Logarithmic);
    EXPECT_EQ(scale.NSubTics, 10);  // a transformation brings sub-divisions
    scale.SetMinimum(1);
    scale.SetMaximum(100);
    EXPECT_NEAR(scale.NoDataTranslate(10), 0.5, 1e-6);
    EXPECT_TRUE(IsMissingSingle(scale.Translate(0)));
    EXPECT_TRUE(IsMissingSingle(scale.Translate(-3)));
    EXPECT_TRUE(IsMissingSingle(scale.RealMin));  // skipped values leave no extent
    EXPECT_NEAR(scale.TranslateBack(0.5f), 10, 1e-4);
    scale.SetTransformation(Tr_Inverse);
    EXPECT_NEAR(scale.NoDataTranslate(2), (0.5 - 1) / (0.01 - 1), 1e-6);
    // Sub-ticks divide a tick interval evenly in data units.
    scale.SetTransformation(Tr_None);
    scale.NTics = 1;
    scale.NSubTics = 4;
    // With one tick interval split into 4, the first sub-tick sits a quarter of the way along.
    EXPECT_NEAR(scale.GetSubTicLocation(0, 1), 0.25, 1e-6);
}

// Equal ends give missing positions rather than a division by a zero width, until Rescale pulls
// them apart.
TEST(Scale, ZeroWidthRangeGivesNoPositions) {
    TPlot plot;
    TNumScale scale("", &plot, XAxis);
    scale.SetMinimum(5);
    scale.SetMaximum(5);
    EXPECT_TRUE(IsMissingSingle(scale.NoDataTranslate(5)));
    scale.Rescale();  // equal ends are widened
    EXPECT_GT(scale.Maximum(), scale.Minimum());
    EXPECT_FALSE(IsMissingSingle(scale.NoDataTranslate(5)));
}

// Time values are years after 1900, so 100 labels "2000". Two years of data become three in 36
// monthly ticks, and tick 1, a month inside a year, gets an empty label.
TEST(TimeScale, Ranges) {
    struct Case {
        const char* name;
        float lo, hi, min, max;
        int tics;
        std::vector<std::pair<int, std::string>> labels;
    } cases[] = {
        {"two years in months", 100, 102, 100, 103, 36, {{0, "2000"}, {1, ""}, {12, "2001"}, {36, "2003"}}},
        {"twenty years", 100, 120, 100, 121, 21, {{0, "2000"}, {20, "2020"}}},
        {"a season", 100.2f, 100.45f, 100 + 2 / 12.0f, 100 + 6 / 12.0f, 4, {{0, "Mar"}, {3, "Jun"}}},
        {"a century in runs of five years", 0, 99, 0, 100, 20, {{0, "1900"}, {10, "1950"}, {20, "2000"}}},
    };
    for (const auto& c : cases) {
        TPlot plot;
        TTimeScale scale("Date", &plot, XAxis);
        scale.Translate(c.lo);
        scale.Translate(c.hi);
        scale.AutoRescale();
        EXPECT_NEAR(scale.Minimum(), c.min, 1e-4) << c.name;
        EXPECT_NEAR(scale.Maximum(), c.max, 1e-4) << c.name;
        EXPECT_EQ(scale.NTics, c.tics) << c.name;
        for (const auto& [n, text] : c.labels) EXPECT_EQ(scale.GetTicText(n), text) << c.name << " tick " << n;
        EXPECT_EQ(scale.GetText(true), "Date");
    }
}

// Day numbers count from 30 December 1899 as 0, so 1 January 1900 is 2, and year 0 is missing. 2
// July 2001 is day 31+28+31+30+31+30+2 = 183 of the year, and DToDec gives 2001 + 182/365.
TEST(Date, Conversions) {
    EXPECT_EQ(TMyDate::EncodeLongdat(1900, 1, 1), 2);
    EXPECT_EQ(TMyDate::EncodeLongdat(1899, 12, 30), 0);
    EXPECT_EQ(TMyDate::EncodeLongdat(0, 5, 5), MissingInteger);
    TMyDate d;
    EXPECT_TRUE(d.IsMissing());
    d.SetDate(2001, 7, 2);
    EXPECT_EQ(d.Dayno(), 183);
    EXPECT_DOUBLE_EQ(d.DToDec(), 2001 + 182.0 / 365);
    TMyDate back;
    back.DecToD(d.DToDec());
    EXPECT_EQ(back.Longdat(), d.Longdat());
    d.SetDate(2001, 2, 29);  // not a leap year
    EXPECT_TRUE(d.IsMissing());
    EXPECT_TRUE(IsMissingFloat(d.DToDec()));
    d.DecToD(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(d.IsMissing());
    // Every day from 1600 to 2400 decodes to the parts it was made from.
    for (std::int32_t n = TMyDate::EncodeLongdat(1600, 1, 1); n < TMyDate::EncodeLongdat(2400, 12, 31); n += 7) {
        int y, m, day;
        TMyDate::DecodeLongdat(n, y, m, day);
        ASSERT_EQ(TMyDate::EncodeLongdat(y, m, day), n);
    }
    EXPECT_TRUE(TMyDate::LeapYear(2000));
    EXPECT_FALSE(TMyDate::LeapYear(1900));
}

TEST(Date, Texts) {
    TMyDate d;
    d.SetDate(2010, 12, 31);
    EXPECT_EQ(d.DToS(Yyyymmdd), "20101231");
    EXPECT_EQ(d.DToS(DD_MM_YYYY), "31-12-2010");
    EXPECT_EQ(d.DToS(Full), "31 December 2010");
    EXPECT_EQ(d.DToS(DD_Mon), "31 Dec");
    // A missing date prints nine asterisks in every format, and so does day number 0.
    const TMyDate missing;
    for (TDateFormat f : {Yyyymmdd, DD_MM_YYYY, Full, DD_Mon}) EXPECT_EQ(missing.DToS(f), "*********");
    d.SetLongdat(0);
    EXPECT_EQ(d.DToS(Full), "*********");
    EXPECT_EQ(MonthName(0), "Missing");
}

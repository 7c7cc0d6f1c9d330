/*
 * Tests concentration profiles: reading a time and concentration table from text or file,
 * summarising it into a peak and the largest 7- and 21-day moving averages, and using it as an
 * exposure for toxic units. A profile is two parallel vectors, Days and Conc, that are linear
 * between points. The helpers can therefore integrate it exactly by trapezoids and search window
 * starts by brute force, as a reference for MaxMovingAverage. Hand-worked profiles fix exact
 * answers, and random ones check the fast search against the reference.
 */
#include "domain/AquProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/KerTypes.h"
#include "domain/AquExposure.h"

using namespace aquarix;

namespace {

// Days and Conc must have the same length, since Integral reads Conc at every index of Days.
TConcentrationProfile Profile(std::vector<double> days, std::vector<double> conc) {
    TConcentrationProfile p;
    p.Days = std::move(days);
    p.Conc = std::move(conc);
    return p;
}

// The integral of the profile from a to b, segment by segment: the
// reference the moving maxima are held against.
double Integral(const TConcentrationProfile& p, double a, double b) {
    double sum = 0;
    for (std::size_t i = 0; i + 1 < p.Days.size(); ++i) {
        const double t0 = p.Days[i], t1 = p.Days[i + 1];
        // Each segment is clipped to [a, b]; a segment wholly outside gives hi <= lo and adds
        // nothing, so windows may start or end between points.
        const double lo = std::max(a, t0), hi = std::min(b, t1);
        if (hi <= lo) continue;
        // The concentration is linear within a segment, so the trapezoid is exact: for the
        // triangle profile, the segment 0 to 5 clipped to [1.5, 5] adds 3.5 x (3 + 10)/2 = 22.75.
        auto c = [&](double t) { return p.Conc[i] + (p.Conc[i + 1] - p.Conc[i]) * (t - t0) / (t1 - t0); };
        sum += (hi - lo) * (c(lo) + c(hi)) / 2;
    }
    return sum;
}

// The largest window average by brute force: every start on a dense grid,
// then a golden-section search around each grid start that beats its
// neighbours.
double BruteForceMaximum(const TConcentrationProfile& p, double T) {
    // Starts run from the first day to the last day minus T, so every window lies inside the
    // profile; this only makes sense when T is shorter than the span.
    const double first = p.Days.front(), last = p.Days.back() - T;
    auto average = [&](double s) { return Integral(p, s, s + T) / T; };
    const int n = 20000;
    std::vector<double> starts(n + 1), averages(n + 1);
    for (int i = 0; i <= n; ++i) {
        // The last start is set exactly, so rounding cannot push the final window past the end of
        // the profile.
        starts[i] = i == n ? last : first + (last - first) * i / n;
        averages[i] = average(starts[i]);
    }
    double best = *std::max_element(averages.begin(), averages.end());
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i <= n; ++i) {
        // Only grid starts no lower than both neighbours are refined, bracketed by those
        // neighbours; each step drops the side whose inner point averages less.
        if ((i > 0 && averages[i] < averages[i - 1]) || (i < n && averages[i] < averages[i + 1])) continue;
        double lo = starts[std::max(i - 1, 0)], hi = starts[std::min(i + 1, n)];
        for (int k = 0; k < 100 && hi - lo > 1e-15; ++k) {
            const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
            if (average(x1) < average(x2))
                lo = x1;
            else
                hi = x2;
        }
        best = std::max({best, average(lo), average(hi)});
    }
    return best;
}

struct HandCase {
    const char* name;
    TConcentrationProfile profile;
    double peak, peakDay, twa7, twa21;
    // Where the windows may start (the maximum can be a plateau of starts).
    double twa7From, twa7To, twa21From, twa21To;
};

TEST(ConcentrationProfile, HandWorkedProfiles) {
    // Rectangle: the ramps add 10 each and the plateau adds 80, and the peak day is 10.5, the
    // first day at 40. Triangle: the area is 50, and the week from 1.5 to 8.5 loses two corners of
    // 2.25, so (50 - 4.5)/7 = 6.5. Two peaks: the plateau is 15 + 14 x 30 + 15 = 450, while a
    // 21-day window from day 0 holds 100 + 15 + 300.
    const HandCase cases[] = {
        // 40 ug/l for two days with half-day edges: 100 ug/l.d, all within
        // any window from day 6 to 10.
        {"rectangle pulse", Profile({0, 10, 10.5, 12.5, 13, 40}, {0, 0, 40, 40, 0, 0}), 40, 10.5, 100.0 / 7,
         100.0 / 21, 6, 10, 0, 10},
        // The 7-day window centred on the top loses 1.5 x 1.5 at either foot.
        {"triangle", Profile({0, 5, 10, 30}, {0, 10, 0, 0}), 10, 5, 6.5, 50.0 / 21, 1.5, 1.5, 0, 0},
        // A spike of 100 ug/l.d does not outweigh a week of 30 ug/l; over 21
        // days the whole plateau (450) beats the spike with part of it (415).
        {"two peaks, the TWA7 away from the peak",
         Profile({0, 1, 2, 10, 11, 25, 26, 40}, {0, 100, 0, 0, 30, 30, 0, 0}), 100, 1, 30, 450.0 / 21, 11, 18, 5,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProfileSummary s = SummarizeProfile(c.profile);
        EXPECT_EQ(s.Points, static_cast<int>(c.profile.Days.size()));
        EXPECT_DOUBLE_EQ(s.Peak, c.peak);
        EXPECT_DOUBLE_EQ(s.PeakDay, c.peakDay);
        EXPECT_NEAR(s.TWA7.Average, c.twa7, 1e-12 * c.twa7);
        EXPECT_NEAR(s.TWA21.Average, c.twa21, 1e-12 * c.twa21);
        EXPECT_EQ(s.TWA7.Days, 7);
        EXPECT_EQ(s.TWA21.Days, 21);
        // Every hand profile spans at least 30 days, so both windows fit and no note is written.
        EXPECT_FALSE(s.TWA7.Shortened || s.TWA21.Shortened);
        EXPECT_GE(s.TWA7.Start, c.twa7From - 1e-9);
        EXPECT_LE(s.TWA7.Start, c.twa7To + 1e-9);
        EXPECT_GE(s.TWA21.Start, c.twa21From - 1e-9);
        EXPECT_LE(s.TWA21.Start, c.twa21To + 1e-9);
        EXPECT_EQ(ProfileWindowNote(s), "");
    }
    // The two-peak profile: the week of the largest average leaves the peak out.
    const TProfileSummary two = SummarizeProfile(cases[2].profile);
    // The spike at day 1 lies outside the plateau week, which starts between days 11 and 18.
    EXPECT_TRUE(two.PeakDay < two.TWA7.Start || two.PeakDay > two.TWA7.End());
}

TEST(ConcentrationProfile, ShorterThanTheWindows) {
    // Rising from 2 to 4 ug/l over 10 days: the last week averages 3.3; the
    // 21-day average is over the 10 days there are, not padded with zeros.
    const TProfileSummary ten = SummarizeProfile(Profile({0, 10}, {2, 4}));
    // The last week runs from day 3 at 2.6 to day 10 at 4, averaging 3.3; the 21-day window
    // reports 10 Days and Shortened.
    EXPECT_NEAR(ten.TWA7.Average, 3.3, 1e-12);
    EXPECT_NEAR(ten.TWA7.Start, 3, 1e-12);
    EXPECT_FALSE(ten.TWA7.Shortened);
    EXPECT_DOUBLE_EQ(ten.TWA21.Average, 3);
    EXPECT_DOUBLE_EQ(ten.TWA21.Start, 0);
    EXPECT_DOUBLE_EQ(ten.TWA21.Days, 10);
    EXPECT_TRUE(ten.TWA21.Shortened);
    EXPECT_EQ(ProfileWindowNote(ten),
              "The profile covers only 10 days: the TWA21 is the average over those 10 days, not over 21");

    const TProfileSummary five = SummarizeProfile(Profile({1, 3, 6}, {0, 6, 0}));
    // The triangle from day 1 to day 6 holds 15, so 5 days average 3; both windows are shortened,
    // and the note names both.
    EXPECT_DOUBLE_EQ(five.TWA7.Average, 3);
    EXPECT_TRUE(five.TWA7.Shortened);
    EXPECT_EQ(ProfileWindowNote(five),
              "The profile covers only 5 days: the TWA7 and TWA21 are averages over those 5 days, not over 7 and 21");

    // Exactly a week long: the window fits.
    const TProfileSummary week = SummarizeProfile(Profile({0, 7}, {1, 1}));
    // A span equal to the window is not shortened; only a shorter span is.
    EXPECT_FALSE(week.TWA7.Shortened);
    EXPECT_TRUE(week.TWA21.Shortened);
}

TEST(ConcentrationProfile, MovingMaximaMatchBruteForceOnRandomProfiles) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        // Profiles of 2 to 61 points, with gaps of 0.05 to 3.05 days, starting within the first 5
        // days.
        const int n = 2 + static_cast<int>(unit(random) * 60);
        std::vector<double> days{unit(random) * 5}, conc;
        for (int i = 1; i < n; ++i) days.push_back(days.back() + 0.05 + unit(random) * 3);
        for (int i = 0; i < n; ++i) {
            // Stretches of zero and spikes, as fate models give them.
            const double u = unit(random);
            conc.push_back(u < 0.2 ? 0 : u > 0.9 ? 100 * unit(random) : 10 * unit(random));
        }
        const TConcentrationProfile p = Profile(days, conc);
        const double span = days.back() - days.front();
        // Besides 7 and 21 days, a random window from 0.3 to 10.3 days.
        for (double T : {7.0, 21.0, 0.3 + unit(random) * 10}) {
            const TProfileWindow w = MaxMovingAverage(p, T);
            // A window at least as long as the profile gives the average over the whole profile,
            // as the shortened TWA21 does.
            if (T >= span) {
                EXPECT_NEAR(w.Average, Integral(p, days.front(), days.back()) / span, 1e-12 * w.Average);
                continue;
            }
            const double reference = BruteForceMaximum(p, T);
            EXPECT_NEAR(w.Average, reference, 1e-9 * reference) << "T = " << T;
            // The window reported is the one of that average, inside the profile.
            EXPECT_GE(w.Start, days.front());
            EXPECT_LE(w.End(), days.back() + 1e-9);
            // The reported Start must itself produce the reported average.
            EXPECT_NEAR(Integral(p, w.Start, w.End()) / T, w.Average, 1e-10 * std::max(1.0, w.Average));
        }
    }
}

TEST(ConcentrationProfile, HoursAndMilligramsReadAsDaysAndMicrograms) {
    const char* days = "# scenario D1, ditch\nday;conc\n0;0\n1.5;12\n4;3\n30;0.5\n";
    const char* hours = "hour\tmg/l\n0\t0\n36\t0.012\n96\t0.003\n\n720\t0.0005\n";
    // The comment line and header of the days text are skipped, as are the header and blank line
    // of the hours text. 36 h is 1.5 d and 0.012 mg/l is 12 ug/l, so both read to the same four
    // points.
    const TConcentrationProfile d = ReadProfileText(days, "days.csv", {});
    // {} keeps the defaults; the options here ask for hours and milligrams per litre, which the
    // check on h.Source confirms.
    const TConcentrationProfile h = ReadProfileText(hours, "hours.txt", {"", true, true});
    ASSERT_EQ(d.Days.size(), 4u);
    ASSERT_EQ(h.Days.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(h.Days[i], d.Days[i], 1e-12);
        EXPECT_NEAR(h.Conc[i], d.Conc[i], 1e-12);
    }
    const TProfileSummary a = SummarizeProfile(d), b = SummarizeProfile(h);
    EXPECT_NEAR(b.TWA7.Average, a.TWA7.Average, 1e-12);
    EXPECT_NEAR(b.TWA21.Average, a.TWA21.Average, 1e-12);
    EXPECT_NEAR(b.TWA7.Start, a.TWA7.Start, 1e-12);
    EXPECT_DOUBLE_EQ(b.Peak, 12);
    EXPECT_DOUBLE_EQ(b.PeakDay, 1.5);
    EXPECT_TRUE(h.Source.Hours && h.Source.MilligramsPerLitre);

    // Commas and blanks separate as well.
    const TConcentrationProfile c = ReadProfileText("0, 1\r\n2, 3\r\n", "c.csv", {});
    const TConcentrationProfile s = ReadProfileText("  0   1\n2 3   \n", "s.txt", {});
    EXPECT_EQ(c.Conc, (std::vector<double>{1, 3}));
    EXPECT_EQ(s.Days, (std::vector<double>{0, 2}));
}

TEST(ConcentrationProfile, MalformedFilesNameTheLine) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"concentration no number", "t;c\n0;1\n1;abc\n", "p.csv, line 3: the concentration \"abc\" is not a number"},
        {"decimal comma", "0;1\n1;0,5\n",
         "p.csv, line 2: the concentration \"0,5\" is not a number (numbers take \".\" as the decimal point)"},
        {"negative concentration", "0;1\n# comment\n1;-2\n", "p.csv, line 3: the concentration -2 is negative"},
        {"time going back", "0;1\n5;1\n3;1\n",
         "p.csv, line 3: the time 3 does not come after the time above it (5): times must rise"},
        {"time repeated", "0;1\n5;1\n5;2\n", "p.csv, line 3: the time 5 does not come after the time above it (5)"},
        {"time no number", "0;1\nday 2;1\n", "p.csv, line 2: the time \"day 2\" is not a number"},
        {"missing time", "0;1\n;1\n", "p.csv, line 2: the time is missing"},
        {"missing concentration", "0;1\n1;\n", "p.csv, line 2: expected two columns, time and concentration; found 1"},
        {"three columns", "0;1;2\n", "p.csv, line 1: expected two columns, time and concentration; found 3"},
        {"not a number at all", "0;1\n1;nan\n", "p.csv, line 2: the concentration \"nan\" is not a number"},
        {"a header later on", "0;1\ntime;conc\n", "p.csv, line 2: the time \"time\" is not a number"},
        {"one point", "time;conc\n0;1\n",
         "p.csv: a concentration profile needs at least two points (time and concentration); found 1"},
        {"empty", "# nothing\n\n", "p.csv: a concentration profile needs at least two points"},
        {"a point of 1e308", "0;1\n1;1e308\n", "p.csv, line 2: The concentration 1e+308 \u00b5g/l is more than any water"},
        {"a time of 1e308", "0;1\n1e308;1\n", "p.csv, line 2: The time 1e308 d lies beyond 10000000 days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadProfileText(c.text, "p.csv", {});
            ADD_FAILURE() << "accepted";
        } catch (const kerno::EKernoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    try {
        // A file that cannot be opened must still be named in the error.
        ReadProfileFile({"/no/such/profile.txt"});
        ADD_FAILURE() << "accepted";
    } catch (const kerno::EKernoError& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/profile.txt"), std::string::npos) << e.what();
    }
}

TEST(ConcentrationProfile, ToxicUnitsNeedNoDT50) {
    // With HC50 2, the triangle gives a peak of 10/2 = 5, TWA7 6.5/2 = 3.25 and TWA21 (50/21)/2.
    // The DT50, given or missing, changes nothing, and a profile counts as one application.
    TExposureScheme scheme;
    scheme.Kind = TExposureKind::Profile;
    scheme.Profile = Profile({0, 5, 10, 30}, {0, 10, 0, 0});
    for (double dt50 : {5.0, kerno::MissingFloat()}) {
        TExposureScheme s = scheme;
        EXPECT_FALSE(TakeAsOnePulse(s, dt50));
        const TToxicUnits tu = ComputeToxicUnits(s, 2, dt50);
        EXPECT_DOUBLE_EQ(tu.Peak, 5);
        EXPECT_NEAR(tu.TWA7, 3.25, 1e-12);
        EXPECT_NEAR(tu.TWA21, 25.0 / 21, 1e-12);
        EXPECT_EQ(tu.NApplications, 1);
    }
    // A missing HC50 makes the toxic units missing.
    EXPECT_TRUE(kerno::IsMissingFloat(ComputeToxicUnits(scheme, kerno::MissingFloat(), 5).TWA7));
}

TEST(ConcentrationProfile, FileNamesSurviveASettingsLine) {
    for (std::string name : {"/data/plain.txt", "/data/a, b {c} 100%.txt", " leading and trailing ", "tab\there"}) {
        const std::string encoded = EncodeSettingsText(name);
        // The encoded text holds none of the separators and no blank at either end, and decoding
        // gives the name back.
        EXPECT_EQ(encoded.find_first_of(",{}\t"), std::string::npos) << encoded;
        EXPECT_NE(encoded.front(), ' ');
        EXPECT_NE(encoded.back(), ' ');
        EXPECT_EQ(DecodeSettingsText(encoded), name);
    }
    EXPECT_EQ(EncodeSettingsText("/data/plain.txt"), "/data/plain.txt");
    // The shown text keeps only the part after the last slash; for a title, commas become
    // semicolons and braces become parentheses.
    EXPECT_EQ(ProfileConcentrationText({"/data/scenarios/D1 ditch.txt"}), "profile D1 ditch.txt");
    // The text is part of a model's title, which a settings line must hold.
    EXPECT_EQ(ProfileConcentrationText({"/data/D1, ditch {2}.txt"}), "profile D1; ditch (2).txt");
}

}  // namespace

/*
 * Tests the mixture functions: grouping substances by mode of action, combining class predictions
 * of group models, writing and reading settings lines, the toxic units of each substance and of
 * the mixture, and the common substance type. Substance and Input build test records with a CAS
 * made from the name and the type Insecticide, so each case sets only what it varies.
 */
#include "domain/AquMixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/KerStr.h"
#include "core/KerTypes.h"

using namespace aquarix;

namespace {

TMixtureSubstance Substance(const char* name, double tu, const char* mode) {
    TMixtureSubstance s;
    s.FullName = name;
    s.ToxicUnits = tu;
    // std::to_string prints six decimals, which is the 0.250000 expected in the settings line
    // below.
    s.ToxicUnitsText = std::to_string(tu);
    s.CAS = std::string(name) + "-cas";
    s.TypeSub = "Insecticide";
    s.ModeOfAction = mode;
    s.Concentration = "1";
    return s;
}

TEST(Mixture, SubstancesSharingAModeOfActionAddUp) {
    const TMixtureSubstance same[] = {Substance("A", 0.3, "AChE inhibition"),
                                      Substance("B", 0.5, "AChE inhibition")};
    const auto one = GroupByModeOfAction(same);
    ASSERT_EQ(one.size(), 1u);
    // Toxic units of one mode of action add: 0.3 + 0.5 = 0.8.
    EXPECT_DOUBLE_EQ(one[0].ToxicUnits, 0.8);

    const TMixtureSubstance mixed[] = {
        Substance("A", 1, "photosystem II"), Substance("B", 2, "AChE inhibition"),
        Substance("C", 4, "Photosystem II"), Substance("D", 8, "Auxin")};
    const auto groups = GroupByModeOfAction(mixed);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].ModeOfAction, "AChE inhibition");
    EXPECT_EQ(groups[1].ModeOfAction, "Auxin");
    EXPECT_EQ(groups[2].ModeOfAction, "photosystem II");  // the first spelling met
    EXPECT_DOUBLE_EQ(groups[2].ToxicUnits, 5);

    // Group titles give the mode and its toxic units; the mixture title gives the toxic-unit kind
    // and the total.
    EXPECT_EQ(GroupModelTitle("Auxin", 0.8), "MOA = Auxin; TU = 0.8");
    EXPECT_EQ(MixtureModelTitle("Peak ToxUnit", 15),
              "Combined effect of all substances; total Peak ToxUnit = 15");
}

TEST(Mixture, ClassProbabilitiesMoveTowardsWorseClasses) {
    struct Case {
        const char* name;
        std::vector<std::vector<TClassPrediction>> subs;
        std::vector<TClassPrediction> expected;
    };
    // Each entry is a probability and a case count. With two halves, class 1 needs both sub-models
    // in class 1: 0.5 x 0.5 = 0.25, and class 3 takes the rest, 0.75. The case counts are not
    // simply passed through: with one sub-model, class 1's count of 9 comes out as 7.
    const Case cases[] = {
        {"no sub-models", {}, {}},
        {"one sub-model passes through",
         {{{0.2, 9}, {0.3, 7}, {0.5, 8}}},
         {{0.2, 7}, {0.3, 7}, {0.5, 8}}},
        {"two halves",
         {{{0.5, 10}, {0, 10}, {0.5, 10}}, {{0.5, 6}, {0, 6}, {0.5, 6}}},
         {{0.25, 6}, {0, 6}, {0.75, 6}}},
        {"a harmless group changes nothing",
         {{{0.1, 4}, {0.6, 4}, {0.3, 4}}, {{1, 5}, {0, 5}, {0, 5}}},
         {{0.1, 4}, {0.6, 4}, {0.3, 4}}},
        // Class 3 first takes 0.5 of classes 2 and 1, then class 2 takes 0.5
        // of what is left in class 1.
        {"worse classes first",
         {{{0.4, 3}, {0.4, 3}, {0.2, 3}}, {{0, 2}, {0.5, 2}, {0.5, 2}}},
         {{0.1, 2}, {0.3, 2}, {0.6, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worse classes first, traced: class 3 takes 0.5 of classes 2 and 1, giving 0.2 + 0.2 +
        // 0.2 = 0.6 and leaving 0.2 and 0.2. Class 2 then takes half of class 1's 0.2, giving 0.3
        // and leaving 0.1.
        const auto got = CombineClassPredictions(c.subs);
        ASSERT_EQ(got.size(), c.expected.size());
        double sum = 0;
        for (std::size_t j = 0; j < got.size(); ++j) {
            EXPECT_NEAR(got[j].P, c.expected[j].P, 1e-12) << j;
            EXPECT_EQ(got[j].NCases, c.expected[j].NCases) << j;
            sum += got[j].P;
        }
        // The empty case yields an empty result, so its sum is not checked.
        if (!got.empty()) {
            EXPECT_NEAR(sum, 1, 1e-12);
        }
    }
    const std::vector<std::vector<TClassPrediction>> uneven = {{{1, 1}}, {{0.5, 1}, {0.5, 1}}};
    // Sub-models with different numbers of classes are refused with EKernoError.
    EXPECT_THROW(CombineClassPredictions(uneven), kerno::EKernoError);
}

TEST(Mixture, SettingsLinesKeepTheTableOrder) {
    const std::vector<std::string> lines = {
        MixtureLine(Substance("Zeta", 0.5, "Auxin")),
        MixtureLine(Substance("Alpha", 0.25, "AChE inhibition"))};
    // Tab-separated fields: name, toxic-unit text, CAS, type, mode of action, concentration.
    EXPECT_EQ(lines[1], "Alpha\t0.250000\tAlpha-cas\tInsecticide\tAChE inhibition\t1");
    std::ostringstream out;
    // The header and other line before, and the linlx line after, must not be read back: only the
    // lines WriteMixtureLines wrote come back, in table order.
    out << "*** combinemodel ***\r\nsomething,1\r\n";
    WriteMixtureLines(out, lines);
    out << "linlx,not this one\r\n";
    const auto content = kerno::TFileContent::FromText(out.str());
    EXPECT_EQ(ReadMixtureLines(content), lines);
}

TMixtureInput Input(const char* name, const char* mode, double hc50, double dt50, double conc) {
    TMixtureInput in;
    in.FullName = name;
    in.CAS = std::string(name) + "-cas";
    in.TypeSub = "Insecticide";
    in.ModeOfAction = mode;
    in.HC50 = hc50;
    in.DT50 = dt50;
    in.Concentration = conc;
    // Kept as the text FormatGeneral makes with 10; each mixture substance must carry this exact
    // text as its Concentration.
    in.ConcentrationText = kerno::FormatGeneral(10, conc);
    return in;
}

// The mixture's toxic units are the full values: the 4 digits of the table
// are for show.
TEST(Mixture, ToxicUnitsOfTheSubstancesAndTheirTotal) {
    TExposureScheme scheme;  // 3 pulses a week apart
    scheme.NApplications = 3;
    scheme.Interval = 7;
    const double missing = kerno::MissingFloat();
    const TMixtureInput inputs[] = {Input("A", "AChE inhibition", 3, 5, 1),
                                    Input("B", "Sodium channel modulation", 0.7, 2, 0.1),
                                    Input("C", "AChE inhibition", 7, 20, 2)};
    for (TToxicUnitKind kind : {tu_Peak, tu_TWA7, tu_TWA21}) {
        SCOPED_TRACE(kind);
        const TMixtureToxicUnits units = MixtureToxicUnits(inputs, scheme, kind);
        ASSERT_EQ(units.Substances.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            TExposureScheme own = scheme;
            own.Concentration = inputs[i].Concentration;
            // Each substance's units come from the common scheme carrying that substance's own
            // concentration. They must be equal exactly, not nearly, while the text is formatted
            // with 4.
            const double full = UnitsOfKind(ComputeToxicUnits(own, inputs[i].HC50, inputs[i].DT50), kind);
            const TMixtureSubstance& s = units.Substances[i];
            EXPECT_EQ(s.ToxicUnits, full);
            EXPECT_EQ(s.ToxicUnitsText, kerno::FormatGeneral(4, full));
            EXPECT_EQ(s.Concentration, inputs[i].ConcentrationText);
            EXPECT_EQ(s.ModeOfAction, inputs[i].ModeOfAction);
        }
        // Summed by mode of action, as the combined model's title adds them.
        const double ache = units.Substances[0].ToxicUnits + units.Substances[2].ToxicUnits;
        EXPECT_EQ(units.Total, ache + units.Substances[1].ToxicUnits);
        EXPECT_EQ(units.Total, TotalToxicUnits(units.Substances));
    }

    // Peak toxic units typed in place of a concentration stand as the peak.
    TMixtureInput typed = Input("T", "Auxin", 4, 10, ConcentrationOfPeak(4, 0.3));
    typed.TypedPeak = 0.3;
    // A typed peak is returned as the peak unchanged, while the time-weighted average is still
    // computed and positive.
    EXPECT_EQ(MixtureInputUnits(typed, scheme).Peak, 0.3);
    EXPECT_GT(MixtureInputUnits(typed, scheme).TWA21, 0);

    struct Case {
        const char* name;
        TMixtureInput input;
        bool peak, averages;
    } cases[] = {
        {"no HC50", Input("N", "Auxin", missing, 5, 1), false, false},
        {"HC50 of 0", Input("Z", "Auxin", 0, 5, 1), false, false},
        {"no concentration", Input("X", "Auxin", 3, 5, missing), false, false},
        {"no DT50", Input("D", "Auxin", 3, missing, 1), true, false},
    };
    TExposureScheme one;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TToxicUnits tu = MixtureInputUnits(c.input, one);
        EXPECT_EQ(!kerno::IsMissingFloat(tu.Peak), c.peak);
        EXPECT_EQ(!kerno::IsMissingFloat(tu.TWA7), c.averages);
        const TMixtureInput both[] = {inputs[0], c.input};
        // One substance without units makes the mixture's total missing, and so does an empty
        // list.
        EXPECT_TRUE(kerno::IsMissingFloat(MixtureToxicUnits(both, one, tu_TWA7).Total));
    }
    EXPECT_TRUE(kerno::IsMissingFloat(MixtureToxicUnits({}, one, tu_Peak).Total));
}

TEST(Mixture, CommonTypeOfTheSubstances) {
    struct Case {
        std::vector<std::string> types;
        const char* common;
    } cases[] = {
        {{}, ""},
        {{"Herbicide"}, "Herbicide"},
        {{"Insecticide", "insecticide"}, "Insecticide"},
        {{"Insecticide", "Herbicide", "Insecticide"}, "Combined"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommonSubstanceType(c.types), c.common);
}

}  // namespace

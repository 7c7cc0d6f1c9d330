#include "domain/AquMixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/KerTypes.h"

using namespace aquarix;

namespace {

TMixtureSubstance Substance(const char* name, double tu, const char* mode) {
    TMixtureSubstance s;
    s.FullName = name;
    s.ToxicUnits = tu;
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
        const auto got = CombineClassPredictions(c.subs);
        ASSERT_EQ(got.size(), c.expected.size());
        double sum = 0;
        for (std::size_t j = 0; j < got.size(); ++j) {
            EXPECT_NEAR(got[j].P, c.expected[j].P, 1e-12) << j;
            EXPECT_EQ(got[j].NCases, c.expected[j].NCases) << j;
            sum += got[j].P;
        }
        if (!got.empty()) {
            EXPECT_NEAR(sum, 1, 1e-12);
        }
    }
    const std::vector<std::vector<TClassPrediction>> uneven = {{{1, 1}}, {{0.5, 1}, {0.5, 1}}};
    EXPECT_THROW(CombineClassPredictions(uneven), kerno::EKernoError);
}

TEST(Mixture, SettingsLinesKeepTheTableOrder) {
    const std::vector<std::string> lines = {
        MixtureLine(Substance("Zeta", 0.5, "Auxin")),
        MixtureLine(Substance("Alpha", 0.25, "AChE inhibition"))};
    EXPECT_EQ(lines[1], "Alpha\t0.250000\tAlpha-cas\tInsecticide\tAChE inhibition\t1");
    std::ostringstream out;
    out << "*** combinemodel ***\r\nsomething,1\r\n";
    WriteMixtureLines(out, lines);
    out << "linlx,not this one\r\n";
    const auto content = kerno::TFileContent::FromText(out.str());
    EXPECT_EQ(ReadMixtureLines(content), lines);
}

}  // namespace

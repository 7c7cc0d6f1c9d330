// The texts a person reads: the concentration unit, the names of organism
// groups and the numbers of titles, each from the one rule that makes them.
#include <gtest/gtest.h>

#include <string>

#include "domain/AquExposure.h"
#include "domain/AquGroups.h"
#include "domain/AquMixture.h"
#include "domain/AquProfile.h"

using namespace aquarix;

namespace {

// The unit as the texts show it, spelt once so that every expected text uses the same bytes.
const std::string Micro = "\xC2\xB5g/l";

TEST(ShownText, TheCaseBasesUnitsAreWrittenAsShown) {
    EXPECT_EQ(ConcentrationUnit(), Micro);
    struct Case {
        const char* stored;
        std::string shown;
    } cases[] = {
        {"Concentration per application (ug/l)", "Concentration per application (" + Micro + ")"},
        {"HC50 in ug/L", "HC50 in " + Micro},
        {"ug/l", Micro},
        {"ug/l and ug/L", Micro + " and " + Micro},
        {"Peak as toxical unit", "Peak in toxic units"},
        // Only the unit as a word: neither inside another word nor "ug/lb".
        {"plug/l", "plug/l"},
        {"ug/lb", "ug/lb"},
        {"Koc (l/kg), 3 mg/l", "Koc (l/kg), 3 mg/l"},
        {"ug/", "ug/"},
        {"", ""},
    };
    // The stored ug/l or ug/L is swapped for the shown unit only where it stands as a whole unit,
    // and the toxic unit phrase is reworded; other units, partial matches and the empty name pass
    // unchanged.
    for (const auto& c : cases) EXPECT_EQ(ReadableFullName(c.stored), c.shown) << c.stored;
}

TEST(ShownText, GroupsAreNamedWithoutTheVariablesPrefix) {
    struct Case {
        const char* variable;
        const char* fullName;
        const char* shown;
    } cases[] = {
        {"(Is) Insects", "Effect on insects", "Insects"},
        {"(C) Fish and tadpoles", "Effects on fish and tadpoles, all species", "Fish and tadpoles"},
        {"(Is) Insects", "", "Insects"},
        {"(F) DO-pH metabolism", "", "DO-pH metabolism"},
        {"Insects", "", "Insects"},
        {"(unclosed", "", "(unclosed"},
    };
    // The leading bracketed code and its blank are dropped from the variable, and the full name
    // does not change the result here; without a closing bracket the name stays as it is.
    for (const auto& c : cases) EXPECT_EQ(GroupDisplayName(c.variable, c.fullName), c.shown) << c.variable;
}

TEST(ShownText, TitlesGiveFiveSignificantDigitsWithoutPadding) {
    // Five significant digits: 0.420522... rounds to 0.42052, 0.2 stays 0.2 without trailing
    // zeros, and 1234567 takes exponent form as 1.2346e+06.
    EXPECT_EQ(GroupModelTitle("AChE inhibition", 0.420522376298682), "MOA = AChE inhibition; TU = 0.42052");
    EXPECT_EQ(MixtureModelTitle("Peak ToxUnit", 0.420522376298682),
              "Combined effect of all substances; total Peak ToxUnit = 0.42052");
    EXPECT_EQ(ApproximateConcentrationText(0.2), "ca. 0.2");
    EXPECT_EQ(ApproximateConcentrationText(0.123456789), "ca. 0.12346");
    EXPECT_EQ(ApproximateConcentrationText(1234567), "ca. 1.2346e+06");

    TExposureScheme pulses;
    pulses.Concentration = 0.2;
    pulses.NApplications = 3;
    pulses.Interval = 7;
    // The count, the concentration with its unit and the interval in days.
    EXPECT_EQ(ExposureText(pulses), "3 x 0.2 " + Micro + " every 7 days");
}

}  // namespace

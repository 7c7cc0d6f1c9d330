/*
 * Tests the toxic-unit gradient: the step series and GradientSweep, which predicts the current
 * model at each toxic-unit step. The fixture gets a database of bundled cases from BundledCaseBase
 * and sets 50 bootstrap draws. State captures the gradient target, the predictions and the
 * prediction flag before a sweep. ExpectSame checks that they are unchanged afterwards, including
 * after a stop or an exception. Each sweep is checked step by step against models built anew, with
 * the random seed set to the same value before both.
 */
#include "domain/AquGradient.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cbr/KerModel.h"
#include "cbr/KerModelVar.h"
#include "core/KerRandom.h"
#include "core/KerTable.h"
#include "domain/AquBase.h"
#include "domain/AquModel.h"
#include "platform/Platform.h"

#include "AquBundledCases.h"

using namespace aquarix;

namespace {

// Equal, or both missing.
bool Same(double a, double b) { return a == b || (kerno::IsMissingFloat(a) && kerno::IsMissingFloat(b)); }

// Compares element by element with the missing-aware Same; vectors of different lengths are never
// equal.
bool Same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i], b[i])) return false;
    return true;
}

class GradientSweepTest : public test::BundledCaseBase {
protected:
    void SetUp() override {
        BundledCaseBase::SetUp();
        // Fixes the number of bootstrap draws at 50 for every test of this fixture.
        db->AdvancedOptions().NBootstrap = 50;
    }
    // One entry per response variable, in the model's order.
    std::vector<double> Predictions() {
        std::vector<double> p;
        for (const auto* r : db->Model()->ResponseVars) p.push_back(r->FPrediction);
        return p;
    }
    // The model's targets and predictions as the calling page sees them.
    struct TState {
        double target, mean;
        std::vector<double> pred;
        bool hasPrediction;
    };
    TState State() {
        const TGradientTarget t = FindGradientTarget(*db);
        // The target's OldTu and OldMean as FindGradientTarget reports them, with the current
        // predictions and whether the model has a prediction.
        return {t.OldTu, t.OldMean, Predictions(), db->Model()->HasPrediction()};
    }
    void ExpectSame(const TState& a, const TState& b) {
        EXPECT_TRUE(Same(a.target, b.target));
        EXPECT_TRUE(Same(a.mean, b.mean));
        EXPECT_TRUE(Same(a.pred, b.pred));
        // Only the later state's flag is checked: after a sweep the model must still have a
        // prediction.
        EXPECT_TRUE(b.hasPrediction);
    }
};

}  // namespace

TEST(GradientSteps, DoublingSeries) {
    // Ten steps, each double the last, from 0.0125 up to 0.0125 x 2^9 = 6.4.
    const std::vector<double> expected = {0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.4};
    EXPECT_EQ(DefaultGradientSteps(), expected);
    // DoublingSteps(3, 0.5) gives three steps from 0.5: 0.5, 1, 2.
    EXPECT_EQ(DoublingSteps(3, 0.5), (std::vector<double>{0.5, 1, 2}));
    // Twelve steps re-spaced from the old tenth step.
    std::vector<double> tu = {1, 5, 7, 9, 11, 13, 17, 19, 23, 8};
    tu.resize(12);
    // The step at index 9 stays 8 and the others are spaced by doubling around it: index 0 is 8 /
    // 2^9 = 8/512, index 11 is 8 x 2^2 = 32.
    SetLogTU(tu, 9, 8);
    EXPECT_DOUBLE_EQ(tu[9], 8);
    EXPECT_DOUBLE_EQ(tu[0], 8.0 / 512);
    EXPECT_DOUBLE_EQ(tu[11], 32);
}

// With and without limits, and with the toxic units weighed or only a
// criterion: every step as a model built anew at its toxic units, although
// the sweep reads the cases only at its first step.
TEST_F(GradientSweepTest, EachStepPredictsAsAModelBuiltAtItsToxicUnits) {
    const std::vector<double> steps = {0.05, 0.4, 3.2};
    std::vector<TGradientStep> weighedWithLimits;
    for (bool limits : {true, false})
        for (bool weighToxicUnits : {true, false}) {
            SCOPED_TRACE(std::string(limits ? "limits" : "no limits") +
                         (weighToxicUnits ? ", weighed" : ", criterion"));
            BuildModel(*db, NearbyToxicUnits(1, weighToxicUnits));
            db->Model()->Wap();
            const TState before = State();
            // The same seed before the sweep and before the rebuilt models lets bootstrap limits
            // draw the same numbers.
            kerno::SetRandomSeed(7);
            const auto sweep = GradientSweep(*db, steps, limits);
            ExpectSame(before, State());
            // Kept for the check after the loops that the effect grows with exposure.
            if (limits && weighToxicUnits) weighedWithLimits = sweep;
            ASSERT_EQ(sweep.size(), steps.size());

            // Seeded once for the whole run of rebuilt models, as the sweep is seeded once for all
            // its steps, so the draws line up step by step.
            kerno::SetRandomSeed(7);
            for (size_t i = 0; i < steps.size(); ++i) {
                BuildModel(*db, NearbyToxicUnits(steps[i], weighToxicUnits));
                if (limits)
                    db->Model()->WapWithBootstrap();
                else
                    db->Model()->Wap();
                const auto groups = GradientGroups(*db->Model(), limits);
                ASSERT_EQ(sweep[i].Groups.size(), groups.size());
                EXPECT_EQ(sweep[i].TU, steps[i]);
                for (size_t g = 0; g < groups.size(); ++g) {
                    SCOPED_TRACE(groups[g].Variable + " at step " + std::to_string(i));
                    EXPECT_EQ(sweep[i].Groups[g].Variable, groups[g].Variable);
                    EXPECT_EQ(sweep[i].Groups[g].NCases, groups[g].NCases);
                    // Pred, Pred5 and Pred95 of the first five classes must match, with missing
                    // values counting as equal.
                    for (size_t c = 0; c < 5; ++c) {
                        EXPECT_TRUE(Same(sweep[i].Groups[g].Pred[c], groups[g].Pred[c])) << "class " << c + 1;
                        EXPECT_TRUE(Same(sweep[i].Groups[g].Pred5[c], groups[g].Pred5[c])) << "class " << c + 1;
                        EXPECT_TRUE(Same(sweep[i].Groups[g].Pred95[c], groups[g].Pred95[c])) << "class " << c + 1;
                    }
                }
            }
        }
    // Five classes of the insecticide groups, and the sweep does see the
    // effect grow with the exposure.
    const auto& low = weighedWithLimits.front().Groups.front();
    // The front step is 0.05 toxic units and the back step 3.2; class 1 of the first group must be
    // less likely at the higher exposure.
    const auto& high = weighedWithLimits.back().Groups.front();
    EXPECT_FALSE(kerno::IsMissingFloat(low.Pred[0]));
    EXPECT_GT(low.Pred[0], high.Pred[0]);
}

TEST_F(GradientSweepTest, TargetsComeBackAfterAStopOrAFailure) {
    BuildModel(*db, NearbyToxicUnits(0.8));
    db->Model()->Wap();
    const TState before = State();
    const auto steps = DefaultGradientSteps();

    int calls = 0;
    // The callback gets the steps done and the total, here 10 default steps. It returns false at
    // the third step, so the sweep throws EGradientStopped after exactly three calls.
    EXPECT_THROW(GradientSweep(*db, steps, true, [&](int done, int all) {
                     EXPECT_EQ(all, 10);
                     EXPECT_EQ(done, ++calls);
                     return done < 3;
                 }),
                 EGradientStopped);
    EXPECT_EQ(calls, 3);
    ExpectSame(before, State());

    // An exception thrown by the callback at step 5 passes out of the sweep unchanged, and the
    // model state is still put back.
    EXPECT_THROW(GradientSweep(*db, steps, false,
                               [](int done, int) -> bool {
                                   if (done == 5) throw std::runtime_error("disk full");
                                   return true;
                               }),
                 std::runtime_error);
    ExpectSame(before, State());
}

TEST_F(GradientSweepTest, OnlyTheNearbyCriterionIsSwept) {
    BuildModel(*db, NearbyToxicUnits(0.8, false));
    db->Model()->Wap();
    const TGradientTarget t = FindGradientTarget(*db);
    // With toxic units only a selection criterion, the target has a selection variable and no
    // conditional one.
    EXPECT_EQ(t.ToxUnitCondVar, nullptr);
    ASSERT_NE(t.ToxUnitSelVar, nullptr);
    const TState before = State();
    const auto sweep = GradientSweep(*db, {0.01, 100}, false);
    ExpectSame(before, State());
    // Criterion at 100 toxic units selects other cases than at 0.01.
    EXPECT_NE(sweep[0].Groups[0].NCases + 1000 * sweep[0].Groups[0].Pred[0],
              sweep[1].Groups[0].NCases + 1000 * sweep[1].Groups[0].Pred[0]);
}

TEST_F(GradientSweepTest, ZeroToxicUnitsAreAStepLikeAnyOther) {
    BuildModel(*db, NearbyToxicUnits(0.8));
    db->Model()->Wap();
    const TState before = State();
    std::vector<TGradientStep> sweep;
    // A step of 0 toxic units must neither throw nor be dropped.
    ASSERT_NO_THROW(sweep = GradientSweep(*db, {0, 0.8}, true));
    ASSERT_EQ(sweep.size(), 2u);
    EXPECT_EQ(sweep[0].TU, 0);
    ExpectSame(before, State());
}

TEST_F(GradientSweepTest, ModelWithoutToxicUnitsIsRefused) {
    TSubstanceChoice c = NearbyToxicUnits(1, false);
    // With toxic units neither weighed nor selected, the model has no toxic unit to sweep.
    c.Select[sel_Nearby_toxic_unit] = false;
    BuildModel(*db, c);
    try {
        GradientSweep(*db, {1}, false);
        FAIL() << "no error";
    } catch (const kerno::EKernoError& e) {
        EXPECT_STREQ(e.what(), "No toxic unit found");
    }
}

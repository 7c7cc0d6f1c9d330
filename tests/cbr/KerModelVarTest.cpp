/*
 * Tests the selection, conditional and response variables against a four-row database. Selection
 * criteria are checked as the condition text they produce: numeric bounds, relative ranges,
 * nominal classes and free expressions, and how the model joins several of them. Conditional
 * variables are checked for their statistics and for each standardisation method. Response
 * variables are checked for how their bootstrap store is sized. Each test builds its own database
 * through ColourBase, so no state carries from one test to the next.
 */
#include "cbr/KerModelVar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ModelFixture.h"
#include "cbr/KerModel.h"

using namespace kerno;
using namespace kerno::testing;

namespace {
// Missing-value marker. In the case tables it means "leave this bound as the constructor or
// CreateRelative set it".
const double M = MissingFloat();

// The name "2,4-D" is not an identifier, so the last numeric case can check the form the condition
// gives such a name. Rows hold x = 1..4 and four colours, one each.
std::unique_ptr<TTestBase> ColourBase() {
    auto db = MakeDatabase<TTestBase>(std::vector<std::pair<std::string, std::string>>{
        {"x", "Float"}, {"colour", "String"}, {"2,4-D", "Float"}});
    db->AddRows({{"1", "red", "1"}, {"2", "green", "2"}, {"3", "blue", "3"}, {"4", "white", "4"}});
    return db;
}
}  // namespace

TEST(SelectionText, NumericCriteria) {
    auto db = ColourBase();
    TVariable* x = db->Var("x");
    struct Case {
        const char* name;
        std::unique_ptr<TSelectionVar> sv;
        double min, max;
        const char* want;
    } cases[] = {
        {"relative, converted to bounds", TSelectionVar::CreateRelative(x, loAnd, 10, 2), M, M, "(x>5) and (x<20)"},
        {"relative around 0", TSelectionVar::CreateRelative(x, loAnd, 0, 2), M, M, "(x<1E-30)"},
        {"relative around 0, lower bound", TSelectionVar::CreateRelative(x, loAnd, 0, 2), -5, M,
         "(x>-5) and (x<1E-30)"},
        {"bounds", std::make_unique<TSelectionVar>(x, loAnd), 0.25, 1e20, "(x>0.25) and (x<1E20)"},
        {"lower only", std::make_unique<TSelectionVar>(x, loAnd), 3, M, "(x>3)"},
        {"unbounded", std::make_unique<TSelectionVar>(x, loAnd), M, M, "True"},
        {"empty range", std::make_unique<TSelectionVar>(x, loAnd), 5, 4, "False"},
        {"identifier form", std::make_unique<TSelectionVar>(db->Var("2,4-D"), loAnd), M, 1.5e-7,
         "(__4_D<1.5E-7)"},
    };
    // FChangeInCrossVal is cleared first, so the expected text comes from FMin and FMax alone. For
    // example, relative 10 with factor 2 gives 10/2 = 5 and 10*2 = 20, read as "(x>5) and (x<20)".
    for (auto& c : cases) {
        c.sv->FChangeInCrossVal = false;
        // Only the bounds a case names are written. A missing value keeps what the construction
        // produced, which is why the relative cases pass M, M.
        if (!IsMissingFloat(c.min)) c.sv->FMin = c.min;
        if (!IsMissingFloat(c.max)) c.sv->FMax = c.max;
        EXPECT_EQ(c.sv->CleanCondition(), c.want) << c.name;
    }
    // A free criterion keeps its expression unchanged. Condition() puts the operator text in front
    // (" and " here), while CleanCondition in the cases above carries no operator.
    auto free = TSelectionVar::CreateLike();
    free->FCondition = "x>2 or x<0";
    EXPECT_EQ(free->Condition(), " and x>2 or x<0");
}

// A relative criterion does not hold its centre as a number in the text. It refers to a generated
// name (MEAN plus at least four hex digits), divided and multiplied by the factor.
TEST(SelectionText, RelativeCriterionFollowingCrossValidation) {
    auto db = ColourBase();
    auto sv = TSelectionVar::CreateRelative(db->Var("x"), loOr, 10, 2);
    const std::string mean = sv->GetMeanName();
    EXPECT_TRUE(std::regex_match(mean, std::regex("MEAN[0-9a-f]{4,}")));
    EXPECT_EQ(sv->Condition(), " or (x>" + mean + "/2) and (x<" + mean + "*2)");
    std::string name;
    double* location = nullptr;
    // GetFilterVar hands out that name and the address of FMeanValue, so an evaluator can bind the
    // name to the live value.
    ASSERT_TRUE(sv->GetFilterVar(name, location));
    EXPECT_EQ(name, mean);
    EXPECT_EQ(location, &sv->FMeanValue);

    // SetCrossVal updates FMeanValue in place; the generated text needs no change because it names
    // the variable.
    EXPECT_TRUE(sv->SetCrossVal(3, *db->Records()));
    EXPECT_EQ(sv->FMeanValue, 3);
    auto other = TSelectionVar::CreateLike(*sv);
    // A copy gets its own mean name, so two relative criteria never share one filter variable.
    EXPECT_NE(other->GetMeanName(), mean);
}

// The expected codes place blue at 0, green at 1 and red at 2. Choosing every class reads "True"
// and choosing none reads "False". All but one class becomes a not-equal on the missing class's
// name, and a few classes become equalities on codes joined by "or".
TEST(SelectionText, NominalCriteria) {
    auto db = ColourBase();  // categories blue, green, red, white
    TVariable* colour = db->Var("colour");
    struct Case {
        std::vector<std::string> classes;
        const char* want;
    } cases[] = {
        {{"blue", "green", "red", "white"}, "True"},
        {{}, "False"},
        {{"blue", "red", "white"}, "(colour<>'green')"},
        {{"red"}, "(colour=2)"},
        {{"red", "blue"}, "((colour=2) or (colour=0))"},
    };
    for (auto& c : cases) {
        TSelectionVar sv(colour, loAnd);
        ASSERT_TRUE(sv.IsNominal());
        for (auto& k : c.classes) sv.AddClass(k);
        // Classes match without regard to case: "RED" adds nothing when "red" is already chosen.
        sv.AddClass("RED");  // chosen twice counts once
        // When red was not among the chosen classes, the "RED" just added is the last entry and is
        // removed again, so the set equals c.classes.
        if (std::find(c.classes.begin(), c.classes.end(), "red") == c.classes.end()) sv.FClasses->pop_back();
        EXPECT_EQ(sv.CleanCondition(), c.want);
    }
    // With 9 passed as the second argument, the test expects FOper to read loNothing and the
    // criterion to follow cross-validation.
    auto single = TSelectionVar::CreateClass(colour, 9, "red");
    EXPECT_EQ(single->FOper, loNothing);
    EXPECT_TRUE(single->ChangeInCrossVal());
    // After SetCrossVal the class no longer reads red (code 2); the condition names code 1
    // instead.
    EXPECT_TRUE(single->SetCrossVal(2, *db->Records()));
    EXPECT_EQ(single->CleanCondition(), "(colour=1)");
}

// The model drops the first criterion's operator (loOr here), writes loNothing as "and" and keeps
// "xor". That gives "(x>1) and (x<9) xor (colour=2)".
TEST(SelectionText, ModelJoinsCriteriaWithNormalisedOperators) {
    auto db = ColourBase();
    TKernoModel& m = *db->Model();
    auto a = std::make_unique<TSelectionVar>(db->Var("x"), loOr);
    a->FMin = 1;
    auto b = std::make_unique<TSelectionVar>(db->Var("x"), loNothing);
    b->FMax = 9;
    auto c = TSelectionVar::CreateClass(db->Var("colour"), loXor, "red");
    c->FChangeInCrossVal = false;
    m.AddSelectionVar(std::move(a));
    m.AddSelectionVar(std::move(b));
    m.AddSelectionVar(std::move(c));
    m.UpdateSelection();
    EXPECT_EQ(m.Selection(), "(x>1) and (x<9) xor (colour=2)");
}

// Weight 2 with values 1, 2, 3 (the missing value is skipped) gives N = 3, mean 2 and SD 1.
// Normalize gives (4-2)/1*2 = 4, MinMax gives (4-1)/(3-1)*2 = 3, and no standardisation gives 4*2
// = 8. A missing input stays missing.
TEST(ConditionalStatistics, StandardisationMethods) {
    auto db = ColourBase();
    TKernoModel& m = *db->Model();
    TConditionalVar cv(db->Var("x"));
    cv.FWeight = 2;
    cv.Reset();
    for (double v : {1.0, 2.0, 3.0, M}) cv.AddValu(v);
    EXPECT_EQ(cv.FN, 3);
    EXPECT_DOUBLE_EQ(cv.Mean(), 2);
    EXPECT_DOUBLE_EQ(cv.SD(), 1);
    m.StandMethod = Normalize;
    EXPECT_DOUBLE_EQ(cv.GetWeightedValue(m, 4), 4);
    m.StandMethod = MinMax;
    EXPECT_DOUBLE_EQ(cv.GetWeightedValue(m, 4), 3);
    m.StandMethod = NoStandardization;
    EXPECT_DOUBLE_EQ(cv.GetWeightedValue(m, 4), 8);
    EXPECT_TRUE(IsMissingFloat(cv.GetWeightedValue(m, M)));

    // Two equal values leave both SD and range at 0. Both Normalize and MinMax then return missing
    // rather than dividing by zero.
    TConditionalVar flat(db->Var("x"));
    flat.Reset();
    flat.AddValu(5);
    flat.AddValu(5);
    for (auto method : {Normalize, MinMax}) {
        m.StandMethod = method;
        EXPECT_TRUE(IsMissingFloat(flat.GetWeightedValue(m, 5))) << int(method);
    }
    // One value gives no spread to estimate, so SD() is missing.
    TConditionalVar single(db->Var("x"));
    single.Reset();
    single.AddValu(5);
    EXPECT_TRUE(IsMissingFloat(single.SD()));
}

// Reset on a nominal variable with a target value swaps FVariable for the category variable
// "colour = green". FValue then reads 1, and the test expects a copy to keep the category name.
TEST(ConditionalStatistics, NominalVariableSwitchesToItsCategory) {
    auto db = ColourBase();
    TConditionalVar cv(db->Var("colour"));
    cv.FValue->SetAsString("green");
    cv.Reset();
    EXPECT_EQ(cv.FVariable->DisplayName(), "colour = green");
    EXPECT_EQ(cv.FValue->AsFloat(), 1);

    auto copy = TConditionalVar::CreateLike(cv);
    EXPECT_EQ(copy->FValue->AsStringNoCat(), "green");
}

// The store has one entry per repetition, and a missing prediction is stored as a missing single
// value.
TEST(ResponseResults, BootstrapStoreFollowsRepetitionCount) {
    auto db = ColourBase();
    TResponseVar rv(db->Var("x"));
    rv.FPrediction = 2;
    rv.AddToBootstrap(0, 4);
    rv.FPrediction = M;
    rv.AddToBootstrap(1, 4);
    ASSERT_EQ(rv.FBootstrapAr.size(), 4u);
    EXPECT_TRUE(IsMissingSingle(rv.FBootstrapAr[1]));
    // The store is sized for the count passed. In the fresh store of 2, entry 0 holds the missing
    // prediction just added and entry 1 reads 0.
    rv.AddToBootstrap(0, 2);  // another count: a fresh store, no stale entries
    EXPECT_EQ(rv.FBootstrapAr.size(), 2u);
    EXPECT_TRUE(IsMissingSingle(rv.FBootstrapAr[0]));
    EXPECT_EQ(rv.FBootstrapAr[1], 0);

    auto copy = TResponseVar::CreateLike(rv);
    EXPECT_EQ(copy->FBootstrapAr.size(), 2u);
}

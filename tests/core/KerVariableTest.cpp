/*
 * Tests how variables turn texts into typed values and back: per-type parsing and missing values,
 * the category lists of string and ordinal variables, true/false views of one category, type
 * changes that ask the user first, key and number-text checks, name cleaning, and the enciphered
 * form of protected values. Each test builds TAbstrVariable objects directly and makes values
 * through CreateValue or CreateCheckedValue. Creating a value is also what adds its text to the
 * variable's category list, so the order in which values are created decides the positions the
 * tests expect. TScopedHeadless supplies scripted dialog answers and inputs and records every
 * message in its Log, and the tests compare those messages word for word.
 */
#include "core/KerVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <set>

#include "core/KerStr.h"
#include "platform/Platform.h"

using namespace kerno;

namespace {
// One row of the table: the variable type, the input text, the text AsStringNoProt must give
// afterwards, and whether the value must be missing.
struct TextCase {
    const char* type;
    const char* text;
    const char* want;  // AsStringNoProt afterwards
    bool missing;
};
}  // namespace

TEST(Values, TextInAndOutPerType) {
    // The rows show three outcomes. A text may parse; it may be refused, so the value keeps its
    // starting zero or False and is not missing; or it may pass the number-text check without
    // parsing, so the value becomes missing, as with "1e" or Integer "-2.5".
    const TextCase cases[] = {
        {"Float", "3.5", "3.5", false},
        {"Float", " 2.5 ", "2.5", false},
        {"Float", "1.5E-7", "1.5e-07", false},
        {"Float", "nan", "", true},
        {"Float", "NAN", "", true},
        {"Float", "", "", true},
        {"Float", "abc", "0", false},    // refused: a new value keeps its zero
        {"Float", "1e", "", true},       // passes the check, does not parse
        {"Float", "inf", "0", false},    // no number text
        {"Integer", "12", "12", false},
        {"Integer", "2.5", "0", false},  // not an integer text
        {"Integer", "3.0", "3", false},  // an integer written as a decimal
        {"Integer", "-2.5", "", true},   // passes the signed check, is no integer
        {"Integer", "nan", "", true},
        {"Boolean", "TRUE", "True", false},
        {"Boolean", "true", "True", false},
        {"Boolean", "0", "False", false},
        {"Boolean", "yes", "False", false},
        {"Boolean", "Nan", "", true},
        {"Memo", "two\n\tlines", "two\n\tlines", false},
        {"String", "  green ", "green", false},
        {"String", "nan", "nan", false},
    };
    // A fresh variable for each row, so categories added by earlier rows cannot shift the results
    // of later ones.
    for (const auto& c : cases) {
        TAbstrVariable var("v", "", c.type);
        auto v = var.CreateValue(c.text);
        ASSERT_TRUE(v) << c.type;
        EXPECT_EQ(v->AsStringNoProt(), c.want) << c.type << " " << c.text;
        EXPECT_EQ(v->Missing(), c.missing) << c.type << " " << c.text;
    }
}

// Reading a text in one step gives what the check followed by CreateValue
// gives, for every type and for the texts that take the short ways and those
// that do not.
TEST(Values, CheckedCreateEqualsCheckThenCreate) {
    const char* types[] = {"String", "Ordinal", "Integer", "Float", "TimeSeries", "Memo", "Boolean", "Calculated",
                           "Calculated string"};
    // The texts cover signs, blanks, an overflowing exponent, both ends of the 32-bit integer
    // range, boolean words, markers, category-like words and enciphered texts with and without
    // surrounding blanks.
    const std::string texts[] = {"3.5",  " 2.5 ", "+4",   "-0",    "1.5E-7", "1e",          "1e400", "nan",
                                 "NaN",  "",      "  ",   "abc",   "inf",    "12",          "3.0",   "-2.5",
                                 "1e3",  "2147483648", "-2147483648", "True", "false", "0",  "1",    "  green ",
                                 "#1",   EncryptText("secret"), " " + EncryptText("x") + " ", "two\n\tlines"};
    for (const char* type : types)
        for (const auto& text : texts) {
            TAbstrVariable var("v", "", type);
            // Two variables so that each path adds its categories separately and the category
            // counts can be compared at the end.
            TAbstrVariable old("v", "", type);
            bool refused = false;
            const bool accepted = old.CheckValue(text);
            std::unique_ptr<TValue> v, want;
            // An enciphered text of another kind of value fails alike.
            try {
                // When CreateValue throws for a text, the one-step path must throw as well, and
                // nothing else is compared for that text.
                want = old.CreateValue(text);
            } catch (const EKernoError&) {
                EXPECT_THROW(var.CreateCheckedValue(text, refused), EKernoError) << type << " '" << text << "'";
                continue;
            }
            v = var.CreateCheckedValue(text, refused);
            // refused must be the opposite of CheckValue's answer. Values are compared only for
            // accepted texts, because refused texts have no result to match.
            EXPECT_EQ(!refused, accepted) << type << " '" << text << "'";
            if (!accepted) continue;
            ASSERT_TRUE(v && want) << type << " '" << text << "'";
            EXPECT_EQ(typeid(*v), typeid(*want)) << type;
            EXPECT_EQ(v->Missing(), want->Missing()) << type << " '" << text << "'";
            EXPECT_EQ(v->IsProtected(), want->IsProtected()) << type << " '" << text << "'";
            EXPECT_EQ(v->AsStringNoProt(), want->AsStringNoProt()) << type << " '" << text << "'";
            EXPECT_EQ(v->AsEncrypted(), want->AsEncrypted()) << type << " '" << text << "'";
            // The bytes of the doubles are compared rather than their values, so that NaN markers
            // and signed zeros count: a NaN never equals itself, and -0 equals 0.
            const double a = v->AsFloat(), b = want->AsFloat();
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << type << " '" << text << "'";
            ASSERT_EQ(var.Categories() != nullptr, old.Categories() != nullptr);
            if (var.Categories()) {
                EXPECT_EQ(var.Categories()->Count(), old.Categories()->Count()) << type;
            }
        }
}

TEST(Values, MissingFormsAndNumbers) {
    TAbstrVariable f("f", "", "Float"), i("i", "", "Integer"), b("b", "", "Boolean"), n("n", "", "");
    // A variable without a type creates no value at all.
    EXPECT_EQ(n.CreateValue("1"), nullptr);
    EXPECT_THROW(TDoubleValue(nullptr), EKernoError);

    auto fv = f.CreateValue("nan");
    EXPECT_TRUE(IsMissingFloat(fv->AsFloat()));
    fv->SetAsFloat(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(fv->Missing());  // only the exact bit pattern is missing

    auto bv = b.CreateValue("");
    EXPECT_EQ(bv->AsFloat(), 255);
    auto iv = i.CreateValue("nan");
    EXPECT_EQ(iv->AsInteger(), MissingInteger);

    // A refused text leaves an existing value as it was.
    auto iv2 = i.CreateValue("41");
    iv2->SetAsString("forty");
    EXPECT_EQ(iv2->AsStringNoProt(), "41");

    // AsInteger rounds halves to even, so 2.5 gives 2 and 3.5 gives 4; 1e12 lies outside the
    // 32-bit range and throws.
    fv->SetAsString("2.5");
    EXPECT_EQ(fv->AsInteger(), 2);  // halves to even
    fv->SetAsString("3.5");
    EXPECT_EQ(fv->AsInteger(), 4);
    fv->SetAsString("1e12");
    EXPECT_THROW(fv->AsInteger(), EKernoError);
    // SetAsFloat on an Integer value rounds in the same way, so 2.5 is stored as 2, and a missing
    // float makes the value missing.
    iv2->SetAsFloat(2.5);
    EXPECT_EQ(iv2->AsInteger(), 2);
    iv2->SetAsFloat(MissingFloat());
    EXPECT_TRUE(iv2->Missing());
    // SetMissing(false) does not clear the missing state; the value stays missing.
    fv->SetMissing(false);
    EXPECT_TRUE(fv->Missing());
}

TEST(Categories, StringListsAreSortedAndCaseBlind) {
    TAbstrVariable s("s", "", "String");
    auto a = s.CreateValue("Abc");
    auto b = s.CreateValue("abc");
    auto c = s.CreateValue("12");
    // "Abc" and "abc" make one category and "12" a second one, because the list compares texts
    // without regard to case.
    ASSERT_EQ(s.Categories()->Count(), 2);
    EXPECT_EQ(s.CategoryOf("ABC"), s.CategoryOf("abc"));
    EXPECT_EQ(c->AsFloat(), 12);  // a number text reads as its number
    // A text that is not a number reads as the position of its category.
    EXPECT_EQ(a->AsFloat(), s.CategoryOf("Abc"));
    // SetAsFloat picks a category by its position: 1 is the second of the two categories, and 7
    // lies beyond them, so the value becomes missing.
    c->SetAsFloat(1);
    EXPECT_EQ(c->AsStringNoProt(), s.Categories()->Text(1));
    c->SetAsFloat(7);
    EXPECT_TRUE(c->Missing());

    TAbstrVariable o("o", "", "Ordinal");
    // Ordinal categories keep the order in which they were first met, not a sorted order. This
    // gives low 0, high 1 and medium 2, and LOW joins low, so "medium" reads as 2.
    for (const char* t : {"low", "high", "medium", "LOW"}) o.CreateValue(t);
    ASSERT_EQ(o.Categories()->Count(), 3);
    EXPECT_EQ(o.Categories()->Text(0), "low");
    EXPECT_EQ(o.Categories()->Text(2), "medium");
    EXPECT_EQ(o.CreateValue("medium")->AsFloat(), 2);

    // A variable that gets its type after creation still collects categories.
    TAbstrVariable late("late", "", "");
    // The type name is accepted in lower case, and the first value created afterwards makes
    // category 0.
    late.SetValueTypeStr("string");
    late.CreateValue("x");
    EXPECT_EQ(late.CategoryOf("x"), 0);
}

// A category text reads as the number ParseNumber gives for it, to the last
// bit (signs, zeros, blanks, exponents, long digit runs), and otherwise as its
// category's position.
TEST(Categories, NumberTextsReadAsParseNumberReadsThem) {
    TAbstrVariable s("s", "", "String");
    const char* texts[] = {"2",   "0",   "007", "-0",  "+3",  " 4",        "5 ",         "1.5",
                           "1e2", "-12", "0x1", "2a",  "inf", "123456789", "1234567890", "99999999999999999999",
                           "nan", "abc", "1,5"};
    for (const char* t : texts) {
        const auto v = s.CreateValue(t);
        const auto want = ParseNumber(t);
        // ParseNumber decides which case applies: for a number text the expected value is its
        // number, and for any other text it is the category position.
        const double expected = want ? *want : s.CategoryOf(t);
        // The sign bit is checked separately, because the value check alone would accept 0 for
        // "-0".
        EXPECT_EQ(std::signbit(v->AsFloat()), std::signbit(expected)) << t;
        EXPECT_EQ(v->AsFloat(), expected) << t;
    }
}

// Texts met in any order, positions asked between additions, deletions and
// texts differing only in case: the list matches a plain sorted set of the
// lower-case texts at every step, and every text finds its own view.
TEST(Categories, ManyTextsKeepTheirOrderAndFindTheirViews) {
    TAbstrVariable key("Key", "", "String");
    std::set<std::string> model;
    unsigned seed = 7;
    // A fixed linear congruential generator with seed 7 keeps the run repeatable; unsigned
    // arithmetic wraps around as defined.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    auto check = [&] {
        ASSERT_EQ(key.Categories()->Count(), static_cast<int>(model.size()));
        int i = 0;
        for (const auto& text : model) {
            EXPECT_EQ(LowerCase(key.Categories()->Text(i)), text);
            EXPECT_EQ(key.CategoryOf(UpperCase(text)), i);
            EXPECT_EQ(key.Categories()->View(i)->CurrentCategory(), key.Categories()->Text(i));
            ++i;
        }
    };
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 400; ++k) {
            std::string text = "k" + std::to_string(next() % 1000);
            // Every third text is in upper case, so duplicates that differ only in case are met.
            if (k % 3 == 0) text = UpperCase(text);
            key.CheckCategory(text);
            model.insert(LowerCase(text));
            // From time to time a position is asked between additions and compared with the text's
            // place in the sorted model.
            if (k % 97 == 0) {
                const auto at = std::distance(model.begin(), model.find(LowerCase(text)));
                EXPECT_EQ(key.CategoryOf(text), static_cast<int>(at));
            }
        }
        check();
        // A random category is deleted each round, which checks that later positions shift down
        // and that the deleted text is then reported as -1.
        const std::string gone = key.Categories()->Text(static_cast<int>(next() % model.size()));
        key.Categories()->Delete(key.CategoryOf(gone));
        model.erase(LowerCase(gone));
        EXPECT_EQ(key.CategoryOf(gone), -1);
    }
    check();
    // The longest length is taken over the lower-case model texts; for these ASCII texts, changing
    // case does not change the length.
    std::size_t longest = 0;
    for (const auto& text : model) longest = std::max(longest, text.size());
    EXPECT_EQ(key.Categories()->LongestText(), longest);
}

TEST(Categories, ViewsReadOneCategoryAsTrueFalse) {
    TAbstrVariable colour("Colour", "", "String");
    auto green = colour.CreateValue("green");
    auto red = colour.CreateValue("red");
    // The lookup ignores case, and the view it gives is a binary variable whose name joins the
    // variable's name with the category text.
    TAbstrVariable* view = colour.GetCategoryVariable("GREEN");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DisplayName(), "Colour = green");
    EXPECT_TRUE(view->isBinary());
    EXPECT_FALSE(colour.isBinary());
    // Asking a view for another category gives back the view itself.
    EXPECT_EQ(view->GetCategoryVariable("red"), view);
    EXPECT_EQ(colour.GetCategoryVariable("blue"), nullptr);

    // Once the values are parented to the view, they read True when they hold the view's category
    // and False otherwise. AsStringNoCat still gives the underlying text.
    green->SetParent(view);
    red->SetParent(view);
    EXPECT_EQ(green->AsStringNoProt(), "True");
    EXPECT_EQ(red->AsStringNoProt(), "False");
    EXPECT_EQ(green->AsFloat(), 1);
    EXPECT_EQ(red->AsStringNoCat(), "red");
    // Writing False moves green to another category, and writing True moves red onto the view's
    // category, green.
    green->SetAsString("False");
    EXPECT_EQ(green->AsStringNoCat(), "red");  // the first other category
    red->SetAsString("True");
    EXPECT_EQ(red->AsStringNoCat(), "green");
}

TEST(Variables, CheckedTypeChangeAsksFirst) {
    TScopedHeadless ui;
    TAbstrVariable v("v", "", "String");
    // The first question gets the scripted No, so the type stays String and the question is logged
    // once.
    ui->ScriptedAnswers = {TDialogAnswer::No};
    v.SetValueType(vt_float);
    EXPECT_EQ(v.ValueType(), vt_string);
    ASSERT_EQ(ui->Log.size(), 1u);
    EXPECT_EQ(ui->Log[0],
              "question: Warning: \"String\" might not be compatible with \"Float\", are you sure that you want to "
              "change?");
    v.SetValueType(vt_float);  // default answer Yes
    EXPECT_EQ(v.ValueType(), vt_float);
    v.SetValueType(vt_Memo);   // harmless: no question
    // vt_nothing and an unknown type name change nothing, and the log holds only the two questions
    // asked for Float.
    v.SetValueType(vt_nothing);
    EXPECT_EQ(v.ValueType(), vt_Memo);
    EXPECT_EQ(ui->Log.size(), 2u);
    v.SetValueTypeStr("unknown");
    EXPECT_EQ(v.ValueTypeStr(), "Memo");
    EXPECT_FALSE(v.IsNumber());
}

TEST(NumberText, IsNumberTextCases) {
    struct C {
        const char* text;
        bool integerOnly, want;
    } cases[] = {
        {"", true, true},      {"nan", true, true},   {"NaN", false, true}, {"1e", false, true},
        {"-", true, true},     {"2E", false, true},   {"abc", false, false}, {"1,5", false, false},
        {"2.5", true, false},  {"-2.5", true, true},  {"3", true, true},    {"inf", false, false},
        {" 4 ", true, true},   {"1e400", false, false},
    };
    // Empty text, NaN markers, a lone sign and an unfinished exponent all count as number text.
    // With integerOnly set, 2.5 is refused yet -2.5 is accepted, and 1e400 is refused.
    for (const auto& c : cases) EXPECT_EQ(IsNumberText(c.text, c.integerOnly), c.want) << c.text;
}

// A refused key is set to 0, and exactly one message is logged naming what is allowed; backspace
// passes even with no flags.
TEST(NumberText, KeyFilterRefusesWithMessage) {
    TScopedHeadless ui;
    struct C {
        char key;
        int flags;
        bool passes;
        const char* message;
    } cases[] = {
        {'\b', 0, true, ""},
        {'7', fkDigits, true, ""},
        {'a', fkDigits, false, "message: Error: \"a\" pressed, only integer numbers allowed"},
        {'x', fkNan | fkDigits | fkReal, false, "message: Error: \"x\" pressed, only real values or NAN allowed"},
        {'e', fkDigits | fkReal, true, ""},
        {'t', fkBoolean, true, ""},
        {'y', fkBoolean | fkNan, false, "message: Error: \"y\" pressed, only 1,0,Yes,No,True,False,or NAN allowed"},
    };
    for (const auto& c : cases) {
        ui->Log.clear();
        char k = c.key;
        FilterNumberKey(k, c.flags);
        EXPECT_EQ(k == c.key, c.passes) << c.key;
        if (!c.passes) {
            EXPECT_EQ(k, 0);
            ASSERT_EQ(ui->Log.size(), 1u);
            EXPECT_EQ(ui->Log[0], c.message);
        }
    }
    TAbstrVariable i("i", "", "Integer");
    char k = '.';
    // An Integer variable refuses the decimal point.
    i.ValidateKey(k);
    EXPECT_EQ(k, 0);
}

TEST(NumberText, AskAgainUntilValidOrInRange) {
    TScopedHeadless ui;
    ui->ScriptedInputs = {std::string("x1"), std::string("12")};
    // The question is asked again while the answer is no number: "x1" is refused and "12" is
    // returned.
    EXPECT_EQ(AskValidNumber("abc", false), "12");
    EXPECT_EQ(ui->Log[0], "input: Error: abc is not a correct number, please change it");

    ui->Log.clear();
    ui->ScriptedInputs = {std::string("5")};
    // With bounds 10 and 0, "15" is refused with a message naming the range 0-10; empty text and
    // "nan" come back as they are.
    EXPECT_EQ(AskNumberInRange("15", true, 10, 0), "5");
    EXPECT_EQ(ui->Log[0], "input: Error: 15 is not within the valid range of 0-10");
    EXPECT_EQ(AskNumberInRange("", true, 10, 0), "");
    EXPECT_EQ(AskNumberInRange("nan", false, 10, 0), "nan");

    // Cancelling, or answering with the same text, ends with an error, not a loop.
    ui->ScriptedInputs = {std::nullopt};
    EXPECT_THROW(AskValidNumber("abc", false), EKernoError);
    EXPECT_THROW(AskValidNumber("", true), EKernoError);
}

TEST(NumberText, ValidName) {
    struct C {
        const char* name;
        const char* want;
    } cases[] = {
        {"2,4-D", "__4_D"},     {"Conc µg/l", "Conc_ug_l"}, {"$x@", "Sxa"},
        {"Ärger é", "Arger_e"}, {"Case No.", "Case_No_"},   {"ok_1", "ok_1"},
    };
    // Characters other than letters, digits and underscores become underscores, and so does the
    // leading digit of "2,4-D". "$" becomes "S", "@" becomes "a", and accented letters and "µ"
    // become plain letters.
    for (const auto& c : cases) EXPECT_EQ(ValidName(c.name), c.want) << c.name;
}

TEST(Protected, CipherRoundTripAndForms) {
    const std::uint8_t bytes[] = {0, 1, 0x7F, 0x80, 0xFF, 42};
    std::set<std::string> seen;
    // Varying the last byte over 40 values checks the round trip, that the same bytes always give
    // the same form, and that the second character is never a quote, comma, semicolon or bracket.
    for (std::uint8_t last = 0; last < 40; ++last) {
        std::uint8_t data[sizeof bytes];
        std::copy(std::begin(bytes), std::end(bytes), data);
        data[5] = last;
        std::string t = EncryptBytes(data, sizeof data);
        ASSERT_TRUE(IsEncrypted(t)) << t;
        EXPECT_EQ(std::string_view("\"',;[]{}").find(t[1]), std::string_view::npos);
        EXPECT_EQ(DecryptBytes(t), std::vector<std::uint8_t>(data, data + sizeof data));
        EXPECT_EQ(EncryptBytes(data, sizeof data), t);  // the same datum, the same form
        seen.insert(t.substr(0, 2));
    }
    EXPECT_GT(seen.size(), 1u);  // markers vary with the datum

    struct C {
        const char* text;
        bool want;
    } cases[] = {{"#a00ff", true}, {"#aFF", true}, {"#a0g", false}, {"a00", false},
                 {"#1", false},    {"#", false},   {"# 00", false}, {"#a0", false}};
    // In these cases the hex digits after the marker must come in whole pairs and be real hex
    // digits, in either case.
    for (const auto& c : cases) EXPECT_EQ(IsEncrypted(c.text), c.want) << c.text;
    EXPECT_THROW(DecryptBytes("abc"), EKernoError);

    // Texts protected by the older 8-bit programs come back as UTF-8.
    const std::uint8_t latin[] = {0xE9, 't', 0xE9};
    EXPECT_EQ(DecryptText(EncryptBytes(latin, sizeof latin)), "\u00e9t\u00e9");
    // The trailing blank of the enciphered text does not come back from DecryptText.
    EXPECT_EQ(DecryptText(EncryptText("\u00b5g/l ", 3)), "\u00b5g/l");
}

TEST(Protected, ValuesKeepTheirPlainTextHidden) {
    const char* cases[][2] = {{"Float", "3.25"}, {"Integer", "-17"}, {"Boolean", "True"},
                              {"Memo", "secret note"}, {"Ordinal", "high"}};
    // For each type, the enciphered form fed back into CreateValue makes a protected value. Its
    // plain text is the original, while AsString shows only the form starting with "#".
    for (auto& c : cases) {
        TAbstrVariable var("v", "", c[0]);
        auto plain = var.CreateValue(c[1]);
        std::string form = plain->AsEncrypted();
        auto v = var.CreateValue(form);
        EXPECT_TRUE(v->IsProtected()) << c[0];
        EXPECT_EQ(v->AsStringNoProt(), c[1]) << c[0];
        EXPECT_EQ(v->AsString().substr(0, 1), "#");
        v->SetAsString("99");  // plain text cannot overwrite a protected value
        EXPECT_EQ(v->AsStringNoProt(), c[1]) << c[0];
    }
    TAbstrVariable f("f", "", "Float");
    auto v = f.CreateValue("1");
    EXPECT_THROW(v->SetAsEncrypted(EncryptText("ab")), EKernoError);  // wrong byte count
}

TEST(Protected, CategoryPaddingHidesTheLength) {
    TAbstrVariable s("s", "", "String");
    // A long category is created first; the one-letter texts after it must then get forms of more
    // than one length, each deciphering to its own text and staying the same when asked again.
    s.CreateValue("a very long category text");
    std::set<size_t> lengths;
    for (const char* text : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        auto v = s.CreateValue(text);
        std::string form = v->AsEncrypted();
        lengths.insert(form.size());
        EXPECT_EQ(DecryptText(form), text);
        EXPECT_EQ(v->AsEncrypted(), form);
    }
    EXPECT_GT(lengths.size(), 1u);
}

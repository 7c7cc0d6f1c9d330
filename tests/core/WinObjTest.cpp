/*
 * Exercises the kerno array classes through their public calls: TFlexArray's bounds-checked fixed
 * capacity, TGrowingArray's in-use count that grows the capacity, and its Sort, TSortedArray's
 * order set by a compare callback, and TSortedSingles' float rows ordered by a key column. The
 * helpers copy int arrays into vectors and capture the text of EFlexArrayException, so tests can
 * check the index it reports. Sort is checked against std::sort on inputs chosen to stress it, for
 * stability on seven items, and with a compare that always answers less.
 */
#include "core/WinObj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace kerno;

namespace {

// Three-way int compare for the sort callbacks: (x > y) - (x < y) yields -1, 0 or 1 without
// computing x - y.
int CompareInts(const void* a, const void* b) {
    int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

// Reads only the elements in use, indices 0 to Count()-1, as ints, not the whole capacity.
std::vector<int> Contents(const TGrowingArray& arr) {
    std::vector<int> v;
    for (int i = 0; i < arr.Count(); ++i) v.push_back(arr.Item<int>(i));
    return v;
}

void Fill(TGrowingArray& arr, const std::vector<int>& values) {
    // Add gets the address of the loop's own copy v, so the later content checks rely on Add
    // storing the value itself.
    for (int v : values) arr.Add(&v);
}

// Returns the text of the EFlexArrayException that f throws, or "no exception"; any other
// exception reaches the test.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EFlexArrayException& e) {
        return e.what();
    }
    return "no exception";
}

}  // namespace

TEST(FlexArray, IndexOutsideCapacityRaisesWithTheIndex) {
    TFlexArray arr(5, 8);
    EXPECT_NO_THROW(arr.Items(0));
    EXPECT_NO_THROW(arr.Items(4));
    // The message quotes the bad index exactly as given: -1 below the range, and 5 one past
    // capacity 5.
    EXPECT_EQ(MessageOf([&] { arr.Items(-1); }), "Index of array (-1) out of range");
    EXPECT_EQ(MessageOf([&] { arr.Items(5); }), "Index of array (5) out of range");
    EXPECT_EQ(arr.Count(), 5);
    EXPECT_EQ(arr.First(), arr.Items(0));
    // A negative capacity and a zero element size are both rejected when the array is built.
    EXPECT_THROW(TFlexArray(-1, 4), EFlexArrayException);
    EXPECT_THROW(TFlexArray(1, 0), EFlexArrayException);
    EXPECT_THROW(arr.Item<long double>(0), EFlexArrayException);
    // Item<T> also refuses some types for a given element size: with 12-byte elements a float at
    // index 1 is accepted but a double is not.
    TFlexArray odd(2, 12);
    EXPECT_NO_THROW(odd.Item<float>(1));
    EXPECT_THROW(odd.Item<double>(1), EFlexArrayException);
}

TEST(FlexArray, DefaultFillsOnlyNewElementsAndShrinkKeepsTheFirst) {
    TFlexArray arr(3, sizeof(double));
    for (int i = 0; i < 3; ++i) arr.Item<double>(i) = i + 1;
    double def = -7.5;
    // Growing from 3 to 6 writes the default only into new slots 3 to 5; the first three keep 1, 2
    // and 3.
    EXPECT_TRUE(arr.SetCapWithDefault(6, &def));
    std::vector<double> got;
    for (int i = 0; i < arr.Capacity(); ++i) got.push_back(arr.Item<double>(i));
    EXPECT_EQ(got, (std::vector<double>{1, 2, 3, -7.5, -7.5, -7.5}));

    // Returns false when the capacity does not change.
    EXPECT_FALSE(arr.SetCapWithDefault(6, &def));
    // Shrinking to 2 keeps elements 0 and 1 and makes index 2 out of range.
    EXPECT_TRUE(arr.SetCapWithDefault(2, &def));
    EXPECT_EQ(arr.Capacity(), 2);
    EXPECT_EQ(arr.Item<double>(0), 1);
    EXPECT_EQ(arr.Item<double>(1), 2);
    EXPECT_THROW(arr.Items(2), EFlexArrayException);
}

TEST(GrowingArray, CountIsElementsInUseAndGrowsTheCapacity) {
    TGrowingArray arr(2, sizeof(int));
    EXPECT_EQ(arr.Count(), 0);
    // Add returns the new element's index, 0 through 4, and grows past the starting capacity of 2.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(arr.Add(&i), i);
    EXPECT_EQ(arr.Count(), 5);
    EXPECT_GE(arr.Capacity(), 5);
    // Count through the TFlexArray base is also 5, the elements in use rather than the capacity.
    const TFlexArray& base = arr;
    EXPECT_EQ(base.Count(), 5);
    EXPECT_THROW(arr.SetCount(-1), EFlexArrayException);
}

TEST(GrowingArray, SortMatchesStandardSortOnAwkwardInputs) {
    std::mt19937 gen(7);
    std::vector<std::pair<std::string, std::vector<int>>> inputs;
    std::vector<int> random(5000), ascending(3000), descending(3000), equal(2000, 4), pipe;
    // Values from 0 to 199 over 5000 slots give many duplicate keys.
    for (int& v : random) v = static_cast<int>(gen() % 200);
    std::iota(ascending.begin(), ascending.end(), 0);
    // Filling through reverse iterators makes this run from 2999 down to 0.
    std::iota(descending.rbegin(), descending.rend(), 0);
    // Organ pipe: rises 0 to 1499, then falls 1500 to 1.
    for (int i = 0; i < 1500; ++i) pipe.push_back(i);
    for (int i = 1500; i > 0; --i) pipe.push_back(i);
    inputs = {{"random", random}, {"ascending", ascending}, {"descending", descending},
              {"equal", equal},   {"organ pipe", pipe},     {"eight", {8, 1, 7, 2, 6, 3, 5, 4}},
              {"one", {3}},       {"empty", {}}};
    for (auto& [name, values] : inputs) {
        // Capacity 0, so Add must grow from nothing; the "one" and "empty" inputs cover Sort's
        // smallest cases.
        TGrowingArray arr(0, sizeof(int));
        Fill(arr, values);
        arr.Sort(CompareInts);
        std::sort(values.begin(), values.end());
        EXPECT_EQ(Contents(arr), values) << name;
    }
}

TEST(GrowingArray, SevenElementsOrFewerSortStably) {
    // Insertion sort alone keeps equal keys in their original order.
    struct TPair {
        int key, order;
    };
    TGrowingArray arr(0, sizeof(TPair));
    const TPair items[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {0, 4}, {2, 5}, {1, 6}};
    for (const auto& p : items) arr.Add(&p);
    arr.Sort([](const void* a, const void* b) {
        return static_cast<const TPair*>(a)->key - static_cast<const TPair*>(b)->key;
    });
    // Keys 2,1,2,1,0,2,1 sorted stably give the 0 (order 4), then the 1s in orders 1, 3, 6, then
    // the 2s in orders 0, 2, 5.
    std::vector<int> order;
    for (int i = 0; i < arr.Count(); ++i) order.push_back(arr.Item<TPair>(i).order);
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 6, 0, 2, 5}));
}

TEST(GrowingArray, InconsistentCompareNeitherHangsNorLosesElements) {
    std::vector<int> values(500);
    std::iota(values.begin(), values.end(), 0);
    TGrowingArray arr(0, sizeof(int));
    Fill(arr, values);
    // A compare that always answers -1 is consistent with no order; Sort only has to finish and
    // keep all 500 values.
    arr.Sort([](const void*, const void*) { return -1; });
    std::vector<int> got = Contents(arr);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, values);
}

TEST(SortedArray, NewCompareMethodReordersAndSameMethodDoesNot) {
    struct TCounter {
        int calls = 0;
        int sign = 1;
    } up, down;
    down.sign = -1;
    // Counts calls through the user data pointer and scales the result by sign, so one callback
    // sorts both ways.
    auto code = [](void* data, const void* a, const void* b) {
        auto* c = static_cast<TCounter*>(data);
        ++c->calls;
        return c->sign * CompareInts(a, b);
    };
    TSortedArray arr(0, sizeof(int));
    for (int v : {5, 3, 9, 1, 7, 2, 8, 6, 4, 0}) arr.Add(&v);
    // No compare method is set at first, so the added order stands.
    EXPECT_FALSE(arr.OnCompare());

    // Setting a method sorts the elements already stored.
    arr.SetOnCompare({code, &up});
    EXPECT_EQ(Contents(arr), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    int calls = up.calls;
    // Setting the same code and data again makes no comparisons.
    arr.SetOnCompare({code, &up});
    EXPECT_EQ(up.calls, calls);

    arr.SetOnCompare({code, &down});
    EXPECT_EQ(Contents(arr), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // In 9,8,7,6,5,... the stored 5 is at index 4, so the new one lands at 5.
    int v = 5;
    EXPECT_EQ(arr.Insert(&v), 5);  // after its equal
    v = 100;
    // 100 ranks first in descending order, at index 0.
    EXPECT_EQ(arr.Insert(&v), 0);
    EXPECT_EQ(arr.Count(), 12);
}

TEST(SortedSingles, CompareIsRelativeForPositiveKeys) {
    // Rows of two floats, none stored yet.
    TSortedSingles rows(0, 2);
    struct TCase {
        float a, b;
        int want;
    } cases[] = {
        {1e6f, 1e6f + 0.5f, 0},     // relative difference 5e-7
        {1.0f, 1.00001f, -1},       // 1e-5 apart
        {0.0f, 5e-7f, 0},           // absolute below 1e-6
        {-1.0f, -1.00001f, 1},      // non-positive: absolute difference
        {3.0f, 2.0f, 1},
    };
    rows.SetKeyCol(1);
    for (const auto& c : cases) {
        float r1[2] = {0, c.a}, r2[2] = {0, c.b};
        EXPECT_EQ(rows.Compare(r1, r2), c.want) << c.a << " vs " << c.b;
    }
    // With no key column Compare returns -1 even for a row compared with itself.
    rows.SetKeyCol(-1);
    float r[2] = {1, 1};
    EXPECT_EQ(rows.Compare(r, r), -1);
}

TEST(SortedSingles, KeyColumnOrdersRowsAndUnsortedKeepsInsertionOrder) {
    TSortedSingles rows(0, 3);
    EXPECT_EQ(rows.NCols(), 3);
    EXPECT_EQ(rows.KeyCol(), -1);
    const float data[][3] = {{3, 30, 0}, {1, 50, 1}, {2, 10, 2}, {5, 20, 3}, {4, 40, 4},
                             {9, 60, 5}, {8, 70, 6}, {7, 90, 7}, {6, 80, 8}};
    // Key column is -1, so rows stay in insertion order, as column 2 (0 to 8) shows.
    for (const auto& row : data) rows.Insert(row);
    auto column = [&](int col) {
        std::vector<float> v;
        for (int i = 0; i < rows.Count(); ++i) v.push_back(*rows.At(i, col));
        return v;
    };
    EXPECT_EQ(column(2), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    // Choosing a key column sorts the stored rows by it.
    rows.SetKeyCol(0);
    EXPECT_EQ(column(0), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    rows.SetKeyCol(1);
    EXPECT_EQ(column(1), (std::vector<float>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    const float extra[3] = {0, 35, 99};
    // 35 falls between 30 and 40, so the extra row goes to index 3.
    EXPECT_EQ(rows.Insert(extra), 3);

    // At checks the column against NCols and the row against Capacity, and both report the bad
    // index in the same message.
    EXPECT_EQ(MessageOf([&] { rows.At(0, 3); }), "Index of array (3) out of range");
    EXPECT_EQ(MessageOf([&] { rows.At(rows.Capacity(), 0); }),
              "Index of array (" + std::to_string(rows.Capacity()) + ") out of range");
    // The key column must be below NCols (3 here); zero columns are refused when the rows are
    // built.
    EXPECT_THROW(rows.SetKeyCol(3), EFlexArrayException);
    EXPECT_THROW(TSortedSingles(1, 0), EFlexArrayException);
}

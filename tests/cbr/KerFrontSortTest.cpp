#include "cbr/KerFrontSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace kerno;

namespace {
// A key with many equals and the item's starting position: where equal keys
// end up shows whether the order is the full sort's.
struct Item {
    int Key;
    int Origin;
    bool operator==(const Item&) const = default;
};
struct ByKey {
    bool operator()(const Item& a, const Item& b) const { return a.Key < b.Key; }
};

std::vector<Item> Items(const std::vector<int>& keys) {
    std::vector<Item> items;
    for (size_t i = 0; i < keys.size(); ++i) items.push_back({keys[i], static_cast<int>(i)});
    return items;
}

// The front, asked for in a few steps, against std::sort of the whole.
void ExpectFrontOfFullSort(const std::vector<int>& keys, const std::vector<size_t>& steps) {
    std::vector<Item> full = Items(keys);
    std::sort(full.begin(), full.end(), ByKey());
    std::vector<Item> items = Items(keys);
    TFrontSort<Item, ByKey> sorter;
    sorter.Reset(items.data(), items.data() + items.size());
    for (size_t count : steps) {
        sorter.SortTo(count);
        const size_t n = std::min(count, items.size());
        ASSERT_GE(sorter.Sorted(), n);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(items[i], full[i]) << "size " << keys.size() << ", front " << count << ", position " << i;
    }
}

// Keys that drive a median-of-three quicksort to its worst case, made by an
// adversary that fixes each key only when a comparison needs it (McIlroy,
// "A killer adversary for quicksort"), against std::sort itself.
std::vector<int> KillerKeys(int n) {
    const int gas = n;
    std::vector<int> value(static_cast<size_t>(n), gas);
    int solid = 0, candidate = 0;
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        int& vx = value[static_cast<size_t>(x)];
        int& vy = value[static_cast<size_t>(y)];
        if (vx == gas && vy == gas) (x == candidate ? vx : vy) = solid++;
        if (vx == gas)
            candidate = x;
        else if (vy == gas)
            candidate = y;
        return vx < vy;
    });
    return value;
}
}  // namespace

TEST(FrontSort, SameFrontAsFullSortWithManyEqualKeys) {
    std::mt19937 random(7);
    for (int n : {0, 1, 2, 15, 16, 17, 33, 100, 1000, 5000}) {
        for (int distinct : {1, 3, 40, 100000}) {
            std::vector<int> keys(static_cast<size_t>(n));
            for (int& k : keys) k = static_cast<int>(random() % static_cast<unsigned>(distinct));
            ExpectFrontOfFullSort(keys, {1, 20, 70, 71, 500, static_cast<size_t>(n) + 3});
        }
    }
}

TEST(FrontSort, SortedAndReversedInput) {
    std::vector<int> up(3000), down(3000);
    for (int i = 0; i < 3000; ++i) {
        up[static_cast<size_t>(i)] = i / 7;
        down[static_cast<size_t>(i)] = (3000 - i) / 7;
    }
    ExpectFrontOfFullSort(up, {50, 3000});
    ExpectFrontOfFullSort(down, {50, 3000});
}

TEST(FrontSort, InputThatForcesTheHeapSort) {
    // Ties among the adversary's keys still show the order of equal items.
    for (int n : {200, 3000}) {
        std::vector<int> keys = KillerKeys(n);
        ExpectFrontOfFullSort(keys, {10, 100, static_cast<size_t>(n)});
        for (int& k : keys) k /= 3;
        ExpectFrontOfFullSort(keys, {10, 100, static_cast<size_t>(n)});
    }
}

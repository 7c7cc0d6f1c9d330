/*
 * Tests the sorted and plain collections of TKernoObject items: integer and text keys, refusing or
 * allowing duplicates, which collections own their items, batch adds and replacement. Item is
 * keyed by an integer and carries a tag, so that Tags can turn a collection's order into one
 * string to compare. Named is keyed by its text.
 */
#include "core/OObjects.h"

#include <gtest/gtest.h>

using namespace kerno;

namespace {
struct Item : TKernoObject {
    Item(int k, std::string t) : key(k), tag(std::move(t)) {}
    TKernoID GetID() const override { return TKernoID::OfInt(key); }
    int ID() const { return key; }
    int key;
    std::string tag;
};
struct Named : TKernoObject {
    explicit Named(std::string n) : name(std::move(n)) {}
    TKernoID GetID() const override { return TKernoID::OfText(name); }
    std::string name;
};

std::string Tags(const TSortedIntegerKeys<Item>& c) {
    std::string s;
    for (auto* i : c) s += i->tag;
    return s;
}
}  // namespace

TEST(SortedCollection, SearchAddAndDuplicates) {
    TSortedIntegerKeys<Item> c;
    EXPECT_TRUE(c.Add(std::make_unique<Item>(5, "a")));
    c.Add(std::make_unique<Item>(1, "b"));
    auto refused = std::make_unique<Item>(5, "c");
    // With Duplicates off, an equal key is refused and nullptr comes back, while the unique_ptr
    // keeps hold of the item.
    EXPECT_EQ(c.Add(std::move(refused)), nullptr);
    ASSERT_TRUE(refused);  // neither added nor freed: still the caller's
    EXPECT_EQ(Tags(c), "ba");

    int index = -1;
    EXPECT_FALSE(c.Search(3, index));
    EXPECT_EQ(index, 1);  // insertion position
    // With Duplicates on, c and then d, both keyed 5, each go in front of the equal items already
    // held: b c a becomes b d c a.
    c.Duplicates = true;
    c.Add(std::move(refused));
    Item* d = c.Add(std::make_unique<Item>(5, "d"));
    EXPECT_EQ(Tags(c), "bdca");  // new items go before equal ones
    EXPECT_TRUE(c.Search(5, index));
    EXPECT_EQ(index, 1);  // the first of the equal items
    EXPECT_EQ(c.IndexOf(d), 1);
    EXPECT_EQ(c.IndexOf(c.At(3)), 3);
    Item stranger(5, "x");
    EXPECT_EQ(c.IndexOf(&stranger), -1);

    // AddReplace swaps out the held item with the same key 1 and hands it back, instead of adding
    // a second item.
    auto old = c.AddReplace(std::make_unique<Item>(1, "e"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->tag, "b");
    EXPECT_EQ(Tags(c), "edca");
    c.AtFree(0);
    EXPECT_EQ(c.Count(), 3);
    c.FreeAll();
    EXPECT_TRUE(c.Empty());
}

TEST(SortedCollection, TextKeysIgnoreCaseAndNonOwningVariants) {
    TSortedStringKeys<Named> names;
    names.Add(std::make_unique<Named>("beta"));
    names.Add(std::make_unique<Named>("Alpha"));
    // Text keys compare without regard to case, so "BETA" counts as a duplicate of "beta" and is
    // refused.
    EXPECT_EQ(names.Add(std::make_unique<Named>("BETA")), nullptr);
    int i = -1;
    EXPECT_TRUE(names.Search("ALPHA", i));
    EXPECT_EQ(i, 0);

    Item a(7, "a"), b(3, "b");
    TSortedIntegerRecs<Item> byId;
    byId.Add(&a);
    byId.Add(&b);
    EXPECT_EQ(byId.At(0), &b);
    byId.FreeAll();  // does not free: the items live on the stack
    EXPECT_EQ(byId.Count(), 0);

    // TNoOwnerCollection keeps insertion positions: b inserted at 0 pushes a to 1.
    TNoOwnerCollection<Item> list;
    list.Add(&a);
    list.Insert(0, &b);
    EXPECT_EQ(list.IndexOf(&a), 1);
    TOCollection<Item> owned;
    owned.Add(std::make_unique<Item>(1, "x"));
    // Extract hands the item back to the caller and removes it from the owning collection.
    auto taken = owned.Extract(0);
    EXPECT_EQ(taken->tag, "x");
    EXPECT_EQ(owned.Count(), 0);
}

TEST(SortedCollection, AddManyMatchesAddingOneByOne) {
    // Keys 3 and 7 repeat, and a second 5 is added at the end. AddMany must sort these items and
    // refuse duplicates exactly as one-by-one adds do. Tags are 'a' plus the key, so the order 1 2
    // 3 5 7 8 9 reads "bcdxhij".
    const int keys[] = {7, 3, 9, 3, 1, 8, 7, 2};
    TSortedIntegerKeys<Item> single, batch;
    single.Add(std::make_unique<Item>(5, "x"));
    batch.Add(std::make_unique<Item>(5, "x"));
    std::vector<std::unique_ptr<Item>> items;
    for (int k : keys) {
        auto tag = std::string(1, static_cast<char>('a' + k));
        single.Add(std::make_unique<Item>(k, tag));
        items.push_back(std::make_unique<Item>(k, tag));
    }
    items.push_back(std::make_unique<Item>(5, "refused"));
    batch.AddMany(std::move(items));
    EXPECT_EQ(Tags(batch), Tags(single));
    EXPECT_EQ(Tags(batch), "bcdxhij");
}

TEST(SortedCollection, DuplicatesAppendedInOrderGoBeforeTheirEquals) {
    TSortedIntegerKeys<Item> c;
    c.Duplicates = true;
    // Each new 2 goes in front of the 2s already held, so b, c and d added in turn read d c b, and
    // f, added after e, still lands before d.
    for (auto [k, t] : {std::pair{1, "a"}, {2, "b"}, {2, "c"}, {2, "d"}, {3, "e"}, {2, "f"}})
        c.Add(std::make_unique<Item>(k, t));
    EXPECT_EQ(Tags(c), "afdcbe");
}

/*
 * Checks TNeighbourSearch against brute-force scans of the same cases. Nearest is checked for each
 * dissimilarity measure, Farthest alone and within a rank-restricted selection, and Answers,
 * Covers and Settled for whether a wide search can stand for a narrower one. A seeded cloud on a
 * coarse grid produces many exact ties, so answers are compared by distance rather than by case,
 * and by position only where the search says the order is fixed. Build must run before any query
 * and IndexRanks before a ranked Farthest. Selection flags are read at query time, not at Build.
 */
#include "cbr/KerNeighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace kerno;

namespace {
// Points on a coarse grid (many exact ties and duplicates) with some
// cases unselected.
struct Cloud {
    // store owns the cases, and list holds the same cases as raw pointers in the same order.
    // coords is row-major, so the case at position i starts at coords[i*dims].
    std::vector<std::unique_ptr<TSelectedCase>> store;
    TCaseList list;
    std::vector<double> coords;
    Cloud(int n, int dims, unsigned seed) {
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> grid(0, 6);
        for (int i = 0; i < n; ++i) {
            auto c = std::make_unique<TSelectedCase>(i + 1, std::vector<double>{});
            // Every seventh case (positions 3, 10, 17, ...) is left unselected, so queries must
            // skip them.
            c->FSelected = i % 7 != 3;
            list.push_back(c.get());
            store.push_back(std::move(c));
            // Coordinates are multiples of 0.5 in [0, 3]. The first coordinate is shifted by 0,
            // 0.001 or 0.002 according to i%3, which splits some ties and leaves many.
            for (int j = 0; j < dims; ++j) coords.push_back(grid(gen) * 0.5 + (j == 0 ? 0.001 * (i % 3) : 0));
        }
    }
};

// Returns the sorted distances from the target to every selected case: the expected answer for any
// count, by rank.
std::vector<double> BruteDistances(const Cloud& cloud, const double* target, int dims, TDissimilarity method) {
    std::vector<double> d;
    for (size_t i = 0; i < cloud.list.size(); ++i)
        if (cloud.list[i]->FSelected)
            d.push_back(Dissimilarity(method, cloud.coords.data() + i * dims, target, dims));
    std::sort(d.begin(), d.end());
    return d;
}
}  // namespace

TEST(NeighbourSearch, SameAnswersAsAFullScan) {
    const int dims = 3;
    for (TDissimilarity method : {EuclideanDistance, CityBlock, Chebychev, CordDistance}) {
        Cloud cloud(300, dims, 7);
        TNeighbourSearch search;
        search.Build(cloud.list, cloud.coords, dims, method);
        // The tree serves every measure here except CordDistance, which falls back to a scan.
        EXPECT_EQ(search.UsesTree(), method != CordDistance);
        TCaseList out;
        std::vector<int> positions;
        for (int q = 0; q < 40; ++q) {
            // Each target is the point of case 5q, so every query has at least one distance of 0.
            // The largest, q = 39, uses case 195 of 300.
            const double* target = cloud.coords.data() + q * 5 * dims;
            const auto want = BruteDistances(cloud, target, dims, method);
            // A count of 1000 exceeds the selected cases, so the result is capped at want.size().
            for (int count : {1, 17, 60, 1000}) {
                search.Nearest(target, count, out, positions);
                ASSERT_EQ(out.size(), std::min<size_t>(count, want.size()));
                for (size_t i = 0; i < out.size(); ++i) {
                    // Equal distances to the bit; among exact ties any case may come.
                    EXPECT_EQ(out[i]->FDistance, want[i]) << method << " " << q << " " << i;
                    EXPECT_TRUE(out[i]->FSelected);
                    // positions index the list given to Build, so they map back to the same case
                    // pointers.
                    EXPECT_EQ(cloud.list[static_cast<size_t>(positions[i])], out[i]);
                }
            }
            // Farthest gives the largest distance to any selected case, the last of the sorted
            // brute answer.
            EXPECT_EQ(search.Farthest(target), want.back()) << method << " " << q;
        }
    }
}

TEST(NeighbourSearch, MissingCoordinatesAndEmptySelections) {
    Cloud cloud(50, 2, 3);
    // Index 7 is the second coordinate of position 3. With any missing coordinate, the test
    // expects no tree to be built.
    cloud.coords[7] = MissingFloat();  // this variable does not enter that case's distances
    TNeighbourSearch search;
    search.Build(cloud.list, cloud.coords, 2, EuclideanDistance);
    EXPECT_FALSE(search.UsesTree());
    TCaseList out;
    std::vector<int> positions;
    const double target[2] = {1, 1};
    search.Nearest(target, 50, out, positions);
    const auto want = BruteDistances(cloud, target, 2, EuclideanDistance);
    ASSERT_EQ(out.size(), want.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i]->FDistance, want[i]);

    // Clearing every FSelected after Build is seen by the next query: the result is empty and
    // Farthest reports -1.
    for (auto* c : cloud.list) c->FSelected = false;
    search.Nearest(target, 5, out, positions);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(search.Farthest(target), -1);
    // The same holds when a tree was built (Chebychev on a cloud without missing values).
    Cloud built(50, 2, 3);
    search.Build(built.list, built.coords, 2, Chebychev);
    for (auto* c : built.list) c->FSelected = false;
    search.Nearest(target, 5, out, positions);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(search.Farthest(target), -1);
}

TEST(NeighbourSearch, FarthestOfARangeOfRanksAsAFullScan) {
    // Cases admitted always, never, or by rank (a shuffled ranking) and one
    // further value between bounds; ranges of ranks from empty to all.
    const int dims = 3, n = 400;
    Cloud cloud(n, dims, 11);
    std::mt19937 gen(5);
    std::vector<std::uint8_t> state(n);
    std::vector<int> rank(n, 0), ranked;
    std::vector<double> more(n);
    for (int p = 0; p < n; ++p) {
        // State 2 marks the ranked cases. The %9 test runs first, so p = 0 or 117 gets 1 even
        // though 117 is also a multiple of 13; p = 13 gets 0.
        state[static_cast<size_t>(p)] = static_cast<std::uint8_t>(p % 9 == 0 ? 1 : p % 13 == 0 ? 0 : 2);
        if (state[static_cast<size_t>(p)] == 2) ranked.push_back(p);
        more[static_cast<size_t>(p)] = static_cast<double>(gen() % 10);
    }
    // Shuffling makes rank order unrelated to position, so a rank range picks scattered cases.
    std::shuffle(ranked.begin(), ranked.end(), gen);
    for (size_t r = 0; r < ranked.size(); ++r) rank[static_cast<size_t>(ranked[r])] = static_cast<int>(r);
    const int nRanked = static_cast<int>(ranked.size());
    for (TDissimilarity method : {EuclideanDistance, CityBlock, Chebychev}) {
        TNeighbourSearch search;
        search.Build(cloud.list, cloud.coords, dims, method);
        TCaseSelection layout;
        layout.State = state.data();
        layout.Rank = rank.data();
        // IndexRanks must see the layout before Farthest answers a ranked selection.
        search.IndexRanks(layout);
        TNeighbourQuery query;
        const double low = 2, high = 7;
        for (int q = 0; q < 60; ++q) {
            TCaseSelection s = layout;
            // RankBegin lies in [0, nRanked] and RankEnd in [RankBegin, nRanked]. Every tenth
            // query has an empty range (RankEnd = RankBegin).
            s.RankBegin = static_cast<int>(gen() % static_cast<unsigned>(nRanked + 1));
            s.RankEnd = q % 10 == 0 ? s.RankBegin : s.RankBegin + static_cast<int>(gen() % static_cast<unsigned>(nRanked - s.RankBegin + 1));
            // One position is excluded per query, whatever its state.
            s.Excluded = static_cast<int>(gen() % n);
            // Odd queries add one further value, admitted between 2 and 7 out of values 0..9.
            if (q % 2 == 1) {
                s.NMore = 1;
                s.MoreValues = more.data();
                s.MoreLow = &low;
                s.MoreHigh = &high;
            }
            const double* target = cloud.coords.data() + (q * 7 % n) * dims;
            // -1 is the answer when no case passes s.Selected, matching Farthest on an empty
            // selection.
            double want = -1;
            for (int p = 0; p < n; ++p)
                if (s.Selected(p))
                    want = std::max(want, Dissimilarity(method, cloud.coords.data() + p * dims, target, dims));
            EXPECT_EQ(search.Farthest(target, s, query), want) << method << " " << q;
        }
    }
}

// Answers(wide, count) tells whether the result of a search for reach cases also serves as the
// result for count cases. Where it does, a direct search must give exactly the same prefix,
// positions included. The final checks require both outcomes to occur.
TEST(NeighbourSearch, ALargerSearchAnswersForFewerCasesWhereItSaysSo) {
    // A coarse grid: ties at the cut are common, and there the search for
    // fewer cases may keep other cases of the tie.
    const int dims = 2;
    Cloud cloud(500, dims, 17);
    TNeighbourSearch search;
    search.Build(cloud.list, cloud.coords, dims, EuclideanDistance);
    std::vector<std::uint8_t> state(500, 1);
    // Every fifth position gets state 0; all others get state 1.
    for (size_t p = 0; p < state.size(); p += 5) state[p] = 0;
    std::vector<int> rank(500, 0);
    TCaseSelection selection;
    selection.State = state.data();
    selection.Rank = rank.data();
    TNeighbourQuery wide, narrow;
    int answered = 0, refused = 0;
    for (int q = 0; q < 50; ++q) {
        const double* target = cloud.coords.data() + q * 9 * dims;
        for (int reach : {40, 120, 1000}) {
            search.Nearest(target, reach, selection, wide);
            for (int count : {0, 1, 7, 20, 39, 40, 41, 119, 400, 600}) {
                if (!search.Answers(wide, count)) {
                    ++refused;
                    continue;
                }
                ++answered;
                search.Nearest(target, count, selection, narrow);
                // The prefix length is min(max(count, 0), found). A count of 0 expects an empty
                // answer, and 600 expects at most what wide found.
                const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), wide.Distances.size());
                ASSERT_EQ(narrow.Distances.size(), n) << q << " " << reach << " " << count;
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(narrow.Distances[i], wide.Distances[i]);
                    ASSERT_EQ(narrow.Positions[i], wide.Positions[i]) << q << " " << reach << " " << count << " " << i;
                }
            }
        }
    }
    EXPECT_GT(answered, 0);
    EXPECT_GT(refused, 0);
}

// Covers holds when count <= reach, or when wide found fewer than reach (every case was found).
// Settled then gives how many leading cases are fixed whatever tie lies at the cut: min(count,
// found) when Answers holds, and 0 when wide is not ordered.
TEST(NeighbourSearch, AWiderSearchSettlesTheCasesBeforeATieAtTheCut) {
    // Where a tie straddles the cut, the search for fewer cases may keep
    // other cases of the tie, but those before it are the same, in order;
    // with a distance that is not a number nothing is settled.
    const int dims = 2;
    for (bool withNaN : {false, true}) {
        Cloud cloud(500, dims, 17);
        // Index 82 is the first coordinate of case 41, made NaN so a distance is not a number.
        if (withNaN) cloud.coords[2 * 41] = std::nan("");
        TNeighbourSearch search;
        search.Build(cloud.list, cloud.coords, dims, EuclideanDistance);
        TNeighbourQuery wide, narrow;
        int partial = 0, unordered = 0;
        for (int q = 0; q < 50; ++q) {
            const double* target = cloud.coords.data() + q * 9 * dims;
            for (int reach : {40, 120, 1000}) {
                search.Nearest(target, reach, TCaseSelection{}, wide);
                // narrow starts with a full search so it holds a result before the partial
                // comparisons overwrite it.
                search.Nearest(target, reach, TCaseSelection{}, narrow);
                for (int count : {1, 7, 20, 39, 40, 41, 119, 400, 600}) {
                    const bool answered = search.Answers(wide, count);
                    ASSERT_EQ(search.Covers(wide, count), count <= reach || wide.Distances.size() < size_t(reach));
                    if (!search.Covers(wide, count)) continue;
                    const int settled = search.Settled(wide, count);
                    const int found = static_cast<int>(wide.Distances.size());
                    if (answered) {
                        EXPECT_EQ(settled, std::min(count, found));
                        continue;
                    }
                    if (!wide.Ordered) {
                        EXPECT_EQ(settled, 0);
                        ++unordered;
                        continue;
                    }
                    // Here Answers failed, so fewer than count cases are settled. Those must match
                    // a direct search for count, in order.
                    EXPECT_LT(settled, count);
                    partial += settled > 0;
                    search.Nearest(target, count, TCaseSelection{}, narrow);
                    for (int i = 0; i < settled; ++i)
                        ASSERT_EQ(narrow.Positions[size_t(i)], wide.Positions[size_t(i)]) << q << " " << reach << " " << count;
                }
            }
        }
        // The NaN run must produce at least one unordered result, and the plain run at least one
        // partial settlement.
        EXPECT_GT(withNaN ? unordered : partial, 0);
    }
}

#include "cbr/KerNeighbours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace kerno;

namespace {
// Points on a coarse grid (many exact ties and duplicates) with some
// cases unselected.
struct Cloud {
    std::vector<std::unique_ptr<TSelectedCase>> store;
    TCaseList list;
    std::vector<double> coords;
    Cloud(int n, int dims, unsigned seed) {
        std::mt19937 gen(seed);
        std::uniform_int_distribution<int> grid(0, 6);
        for (int i = 0; i < n; ++i) {
            auto c = std::make_unique<TSelectedCase>(i + 1, std::vector<double>{});
            c->FSelected = i % 7 != 3;
            list.push_back(c.get());
            store.push_back(std::move(c));
            for (int j = 0; j < dims; ++j) coords.push_back(grid(gen) * 0.5 + (j == 0 ? 0.001 * (i % 3) : 0));
        }
    }
};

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
        EXPECT_EQ(search.UsesTree(), method != CordDistance);
        TCaseList out;
        std::vector<int> positions;
        for (int q = 0; q < 40; ++q) {
            const double* target = cloud.coords.data() + q * 5 * dims;
            const auto want = BruteDistances(cloud, target, dims, method);
            for (int count : {1, 17, 60, 1000}) {
                search.Nearest(target, count, out, positions);
                ASSERT_EQ(out.size(), std::min<size_t>(count, want.size()));
                for (size_t i = 0; i < out.size(); ++i) {
                    // Equal distances to the bit; among exact ties any case may come.
                    EXPECT_EQ(out[i]->FDistance, want[i]) << method << " " << q << " " << i;
                    EXPECT_TRUE(out[i]->FSelected);
                    EXPECT_EQ(cloud.list[static_cast<size_t>(positions[i])], out[i]);
                }
            }
            EXPECT_EQ(search.Farthest(target), want.back()) << method << " " << q;
        }
    }
}

TEST(NeighbourSearch, MissingCoordinatesAndEmptySelections) {
    Cloud cloud(50, 2, 3);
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

    for (auto* c : cloud.list) c->FSelected = false;
    search.Nearest(target, 5, out, positions);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(search.Farthest(target), -1);
    Cloud built(50, 2, 3);
    search.Build(built.list, built.coords, 2, Chebychev);
    for (auto* c : built.list) c->FSelected = false;
    search.Nearest(target, 5, out, positions);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(search.Farthest(target), -1);
}

#include "core/TextIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kerno {
namespace {

// Many keys with a small table of slots force long runs of neighbours, so
// that removing from the middle of a run must move the later ones back.
TEST(TextIndex, FindsEveryKeyAfterAddingAndRemovingManyWithoutRegardToCase) {
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) keys.push_back("|Key" + std::to_string(i * 7919 % 10007));
    std::vector<int> values(keys.size());
    TTextIndex<int> index;
    for (size_t i = 0; i < keys.size(); ++i) index.Add(keys[i], &values[i]);
    for (size_t i = 0; i < keys.size(); i += 3) index.Remove(keys[i]);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string upper = keys[i];
        upper[1] = 'K';
        upper[2] = 'E';
        EXPECT_EQ(index.Find(upper), i % 3 == 0 ? nullptr : &values[i]) << keys[i];
    }
    index.Remove("|absent");
    for (size_t i = 0; i < keys.size(); i += 3) index.Add(keys[i], &values[i]);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index.Find(keys[i]), &values[i]) << keys[i];
    index.Clear();
    EXPECT_EQ(index.Find(keys[0]), nullptr);
}

}  // namespace
}  // namespace kerno

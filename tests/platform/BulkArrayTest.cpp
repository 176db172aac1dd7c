// The array of large lists: small blocks, then a mapped block that grows by remapping, and blocks
// handed on to the next array.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/BulkArray.h"

namespace {

// Grows well past the size from which blocks are mapped (several remaps), with inserts and erasures at
// both ends and in the middle on the way, and keeps what a std::vector keeps.
void GrowAlongsideAVector(std::mt19937& random) {
    tw::BulkArray<uint64_t> array;
    std::vector<uint64_t> model;
    const size_t target = 3 * tw::kBulkBlockThreshold / sizeof(uint64_t);
    uint64_t next = random();
    while (model.size() < target) {
        const auto r = random() % 50000;
        if (r == 0 && !model.empty()) {
            const size_t at = random() % model.size();
            const size_t count = std::min<size_t>(random() % 5000, model.size() - at);
            array.erase(array.begin() + at, array.begin() + at + count);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(at + count));
        } else if (r < 3) {
            const size_t at = model.empty() ? 0 : random() % model.size();
            array.insert(array.begin() + at, ++next);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), next);
        } else if (r < 4) {
            const std::vector<uint64_t> run(random() % 3000, ++next);
            const size_t at = model.empty() ? 0 : random() % model.size();
            array.insert(array.begin() + at, run.begin(), run.end());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
        } else {
            array.push_back(++next);
            model.push_back(next);
        }
    }
    ASSERT_EQ(array.size(), model.size());
    ASSERT_GE(array.capacity() * sizeof(uint64_t), tw::kBulkBlockThreshold);
    EXPECT_TRUE(std::equal(array.begin(), array.end(), model.begin()));
}

TEST(BulkArray, GrowsPastMappedSizesKeepingEveryElement) {
    std::mt19937 random(3);
    GrowAlongsideAVector(random);
    // Again, now from the block the first array left behind.
    GrowAlongsideAVector(random);
}

TEST(BulkArray, ReservedAndResizedAndMovedArraysKeepTheirElements) {
    tw::BulkArray<uint64_t> array;
    array.reserve(tw::kBulkBlockThreshold / sizeof(uint64_t) + 1);
    array.resize(10);
    EXPECT_EQ(array.back(), 0u);  // value-initialised, also in a kept block that held other values
    for (uint64_t i = 0; i < 10; ++i) array[i] = i;
    tw::BulkArray<uint64_t> moved(std::move(array));
    EXPECT_TRUE(array.empty());
    moved.resize(5);
    moved.push_back(moved[0]);
    EXPECT_EQ(std::vector<uint64_t>(moved.begin(), moved.end()), (std::vector<uint64_t>{0, 1, 2, 3, 4, 0}));
}

TEST(BulkArray, EmptyRangesChangeNothingEvenInAnArrayWithoutABlock) {
    const std::vector<uint64_t> none;
    tw::BulkArray<uint64_t> array;
    EXPECT_EQ(array.insert(array.end(), none.begin(), none.end()), array.data());
    array.assign(none.begin(), none.end());
    EXPECT_EQ(array.erase(array.begin(), array.end()), array.data());
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(array.data(), nullptr);
}

}  // namespace

/*
 * Tests AngleSortBuffer, which holds points and keys in parallel: quickSort must order the keys
 * ascending and move each point together with its key, and partition must split a range around the
 * first key. Every test point carries its own key in x, so the pairing can be checked after the
 * sort.
 */
#include "AngleSortBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "GeoPoint.h"
#include "MathVector.h"

namespace KORV {
namespace {

// Fills a buffer whose point i carries its key in x, so that the pairing of
// points and keys can be checked after the sort.
AngleSortBuffer<double> buffer(const std::vector<double>& keys) {
    AngleSortBuffer<double> b;
    for (double key : keys) {
        b.points.emplace_back(MathVector(key, 0, 0));
        b.keys.push_back(key);
    }
    return b;
}

void expectSorted(const std::vector<double>& keys) {
    AngleSortBuffer<double> b = buffer(keys);
    // quickSort takes inclusive bounds, so the last index is size() - 1; a one-element buffer is
    // sorted over (0, 0).
    b.quickSort(0, b.size() - 1);
    std::vector<double> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(b.keys, expected);
    for (std::ptrdiff_t i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b.points[i].coordinates().x, b.keys[i]);  // each point kept its key
    }
}

TEST(AngleSortBuffer, SortsByAscendingKeyKeepingThePairs) {
    const std::vector<std::vector<double>> cases = {
        {0.0},
        {1.0, -1.0},
        {0.0, -1.5707963267948966, 3.141592653589793, 1.5707963267948966},
        {3, 3, 3, 3},              // all equal
        {2, 1, 2, 1, 2, 1, 0, 0},  // duplicates
        {-3, -2, -1, 0, 1, 2, 3},  // already sorted
        {3, 2, 1, 0, -1, -2, -3},  // reversed
    };
    for (const auto& keys : cases) {
        expectSorted(keys);
    }
}

TEST(AngleSortBuffer, SortsLargeInputsInEveryOrder) {
    std::vector<double> ascending, descending, scrambled, sawtooth;
    std::uint32_t state = 7;
    for (int i = 0; i < 20000; ++i) {
        ascending.push_back(i);
        descending.push_back(-i);
        // A fixed-seed linear congruential step makes the scrambled keys the same on every run.
        // The % 1000 keeps them in 0..999, so 20000 keys repeat often.
        state = state * 1664525u + 1013904223u;
        scrambled.push_back(static_cast<double>(state % 1000));
        sawtooth.push_back(i % 17);
    }
    for (const auto* keys : {&ascending, &descending, &scrambled, &sawtooth}) {
        expectSorted(*keys);
    }
}

TEST(AngleSortBuffer, PartitionSplitsAroundTheFirstKey) {
    AngleSortBuffer<double> b = buffer({5, 9, 1, 7, 3, 5, 2});
    // The split index p must leave every key at or before p no greater than any key after it. The
    // test also requires p below the last index, so neither side is empty.
    const std::ptrdiff_t p = b.partition(0, b.size() - 1);
    ASSERT_GE(p, 0);
    ASSERT_LT(p, b.size() - 1);
    for (std::ptrdiff_t i = 0; i <= p; ++i) {
        for (std::ptrdiff_t j = p + 1; j < b.size(); ++j) {
            EXPECT_LE(b.keys[i], b.keys[j]);
        }
    }
}

}  // namespace
}  // namespace KORV

/*
 * Checks the list and map helpers on small inputs with known results. Shuffle is compared with a
 * second run from the same seed and with a hand-written loop that makes the same draws. The other
 * helpers are also given null, empty or out-of-range input, which must yield zero, null or false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "rules/CollectionExtensions.h"

namespace CE = Spades::Data::CollectionExtensions;

TEST(CollectionExtensionsTest, ShuffleIsAFisherYatesPermutationPinnedBySeed) {
    std::vector<int> a(52), b(52);
    std::iota(a.begin(), a.end(), 0);
    std::iota(b.begin(), b.end(), 0);
    Platform::Random r1(7), r2(7);
    CE::Shuffle(a, r1);
    CE::Shuffle(b, r2);
    EXPECT_EQ(a, b);
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(52);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(a, expected);

    // The draw order: k from 0..n-1, then n decreases and k and n exchange.
    std::vector<int> three = {10, 20, 30};
    Platform::Random r3(99), mirror(99);
    CE::Shuffle(three, r3);
    std::vector<int> manual = {10, 20, 30};
    // Three cards take two draws: k below 3 is exchanged with place 2, then k below 2 with place
    // 1. A shuffle with other bounds or another direction could still give a permutation, but
    // would change what a seed deals.
    for (uint32_t n = 3; n > 1;) {
        const uint32_t k = mirror.Below(n);
        --n;
        std::swap(manual[k], manual[n]);
    }
    EXPECT_EQ(three, manual);
}

TEST(CollectionExtensionsTest, RandomPopAndElementOnEmptyOrAbsentLists) {
    std::vector<int> empty;
    EXPECT_EQ(CE::RandomPop(empty), 0);
    EXPECT_EQ(CE::RandomPop(static_cast<std::vector<int>*>(nullptr)), 0);
    EXPECT_EQ(CE::RandomElement(empty), 0);
    std::vector<int*> none;
    EXPECT_EQ(CE::RandomElement(none), nullptr);

    std::vector<int> list = {1, 2, 3};
    // The values are distinct, so a count of zero shows that the popped value itself left the
    // list. RandomElement below must leave its pick in place.
    const int popped = CE::RandomPop(list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(std::count(list.begin(), list.end(), popped), 0);
    const int seen = CE::RandomElement(list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(std::count(list.begin(), list.end(), seen), 1);
}

TEST(CollectionExtensionsTest, SwapDistinctAddContainsCountDefault) {
    std::vector<int> list = {1, 2, 3};
    EXPECT_TRUE(CE::Swap(list, 0, 2));
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
    EXPECT_FALSE(CE::Swap(list, -1, 2));
    EXPECT_FALSE(CE::Swap(list, 0, 3));
    EXPECT_FALSE(CE::Swap(static_cast<std::vector<int>*>(nullptr), 0, 1));
    EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));

    EXPECT_TRUE(CE::TryDistinctAdd(list, 4));
    EXPECT_FALSE(CE::TryDistinctAdd(list, 4));
    EXPECT_FALSE(CE::TryDistinctAdd(static_cast<std::vector<int>*>(nullptr), 4));
    EXPECT_EQ(list.size(), 4u);

    EXPECT_TRUE(CE::SafeContains(list, 4));
    EXPECT_FALSE(CE::SafeContains(list, 9));
    EXPECT_FALSE(CE::SafeContains(static_cast<const std::vector<int>*>(nullptr), 4));

    // The list is now 3, 2, 1, 4, whose even values are 2 and 4.
    EXPECT_EQ(CE::Count(list, [](int v) { return v % 2 == 0; }), 2);

    std::map<int, int> map = {{1, 10}};
    EXPECT_EQ(CE::GetValueOrDefault(map, 1), 10);
    EXPECT_EQ(CE::GetValueOrDefault(map, 2), 0);
    EXPECT_EQ(CE::GetValueOrDefault(map, 2, -1), -1);
}

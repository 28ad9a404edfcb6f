/*
 * Checks that the generator repeats its sequence for a given seed, that integer ranges leave out
 * their upper end, and that float ranges stay within both ends.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>

using Platform::Random;

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, GoldenSequencePinsTheGenerator) {
    // Deals are reproduced by seed on every build: the first draws of seed 42 never change.
    Random r(42, 54);
    EXPECT_EQ(r.NextU32(), 0xa15c02b7u);
    EXPECT_EQ(r.NextU32(), 0x7b47f409u);
    EXPECT_EQ(r.NextU32(), 0xba1d3330u);
}

TEST(Random, BoundedDrawsStayInRangeAndCoverIt) {
    Random r(7);
    std::array<int, 13> seen{};
    for (int i = 0; i < 13000; ++i) {
        int v = r.Range(0, 13);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 13);
        ++seen[v];
    }
    // 13000 draws over 13 values average 1000 each; the fixed seed makes the counts repeatable.
    for (int n : seen) EXPECT_GT(n, 800);  // about 1000 each
    // An empty range gives its lower end, and Below(0) gives 0. Range(-3, -2) holds the single
    // value -3.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Below(0), 0u);
    EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(Random, FloatRangeIsInclusive) {
    Random r(9);
    for (int i = 0; i < 1000; ++i) {
        float f = r.RangeFloat(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
}

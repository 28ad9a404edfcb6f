/*
 * Advances a 64-bit state by a multiply and an add, and scrambles the old state into 32 bits that
 * the ranged draws build on. Drawing takes no lock, so threads that share a generator must take
 * turns themselves.
 */
#include "platform/Random.h"

#include <chrono>

namespace Platform {

// The shift and the low 1 keep the increment odd, which the 64-bit sequence needs for its full
// period; streams that differ just in the top bit therefore coincide.
void Random::Seed(uint64_t seed, uint64_t stream) {
    state_ = 0;
    inc_ = (stream << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

uint32_t Random::Below(uint32_t bound) {
    if (bound == 0) return 0;
    // Lemire's multiply-and-reject: exact uniformity without a division on the common path.
    uint64_t m = static_cast<uint64_t>(NextU32()) * bound;
    auto low = static_cast<uint32_t>(m);
    if (low < bound) {
        // This is 2^32 mod bound: for bound 6 it is 4, so a low of 0 to 3 is drawn again.
        uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * bound;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<uint32_t>(m >> 32u);
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widening first lets a range from INT_MIN to INT_MAX give 4294967295 instead of overflowing.
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + Below(span));
}

double Random::NextDouble() {
    return (NextU32() >> 5) * (1.0 / 134217728.0);
}

float Random::RangeFloat(float minInclusive, float maxInclusive) {
    double unit = NextU32() / 4294967295.0;
    return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * unit);
}

namespace {
// The salt keeps two generators apart even when both read the same clock tick.
uint64_t ClockSeed(uint64_t salt) {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(now) ^ (salt * 0x9E3779B97F4A7C15ULL);
}
}  // namespace

Random& ShuffleRandom() {
    static Random r(ClockSeed(1), 0x5851f42d4c957f2dULL);
    return r;
}

Random& GeneralRandom() {
    static Random r(ClockSeed(2), 0x14057b7ef767814fULL);
    return r;
}

void SeedAllRandom(uint64_t seed) {
    ShuffleRandom().Seed(seed, 0x5851f42d4c957f2dULL);
    GeneralRandom().Seed(seed ^ 0xA5A5A5A5A5A5A5A5ULL, 0x14057b7ef767814fULL);
}

}  // namespace Platform

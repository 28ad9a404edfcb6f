#pragma once
// The game's one pseudo-random generator (PCG32) with unbiased bounded draws.
// Every build gives the same numbers for one seed, so deals can be pinned by seed.
#include <cstdint>

namespace Platform {

class Random {
  public:
    Random() : Random(0x853c49e6748fea9bULL) {}
    explicit Random(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbULL) { Seed(seed, stream); }

    void Seed(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbULL);

    // 32 uniformly random bits.
    uint32_t NextU32();
    // Uniform integer in [0, bound); 0 when bound is 0. Never biased.
    uint32_t Below(uint32_t bound);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float RangeFloat(float minInclusive, float maxInclusive);
    // Uniform double in [0, 1).
    double NextDouble();

    uint64_t State() const { return state_; }
    uint64_t Increment() const { return inc_; }
    void Restore(uint64_t state, uint64_t inc) {
        state_ = state;
        inc_ = inc;
    }

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

// The shuffle generator: created at first use, seeded from the clock, never reseeded by the game.
Random& ShuffleRandom();
// The general random source (random pops, random seats, pauses, ...), seeded from the clock at first use.
Random& GeneralRandom();
// Pins both sources to a seed: tools and tests use it to make a whole run reproducible.
void SeedAllRandom(uint64_t seed);

}  // namespace Platform

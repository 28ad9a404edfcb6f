#pragma once
// The number of set bits of a mask, counted in the register: without the popcnt instruction (the default
// x86-64 target) std::popcount is a library call, and the match counts bits on every card played.
#include <bit>
#include <cstdint>

namespace Spades::Data {

inline int BitCount(uint64_t m) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    m -= (m >> 1) & 0x5555555555555555ull;
    m = (m & 0x3333333333333333ull) + ((m >> 2) & 0x3333333333333333ull);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((m * 0x0101010101010101ull) >> 56);
#else
    return std::popcount(m);
#endif
}

}  // namespace Spades::Data

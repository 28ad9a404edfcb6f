#include "platform/Guid.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Platform {

namespace {

// 128 random bits per id from a generator seeded once per thread from the system's random source
// (asking the system for every id costs a system call each time).
uint64_t NextBits() {
    thread_local uint64_t state = [] {
        uuid_t seed;
        uuid_generate_random(seed);
        uint64_t s = 0;
        std::memcpy(&s, seed, sizeof s);
        return s;
    }();
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::string NewGuid() {
    uuid_t id;
    const uint64_t a = NextBits();
    const uint64_t b = NextBits();
    std::memcpy(id, &a, 8);
    std::memcpy(id + 8, &b, 8);
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);  // version 4: random
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string(text);
}

std::string NewGuidDigits() {
    std::string s = NewGuid();
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

}  // namespace Platform

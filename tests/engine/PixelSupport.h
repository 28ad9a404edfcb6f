#pragma once
// Helpers shared by the pixel-exact renderer tests: 32-bit pictures, their rows, how many pixels two of
// them differ in, and a small reproducible random source.
#include <SDL.h>

#include <cstdint>

#include "engine/render/Image.h"

namespace EngineTest {

inline Engine::SurfacePtr Argb(int w, int h) {
    return Engine::SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
}

inline std::uint32_t* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
}

// Pixels that differ between two pictures of the same size.
inline int Differences(SDL_Surface* a, SDL_Surface* b) {
    int differ = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) differ += Row(a, y)[x] != Row(b, y)[x];
    return differ;
}

// xorshift32: the same sequence on every machine.
inline std::uint32_t Next(std::uint32_t& seed) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
}

}  // namespace EngineTest

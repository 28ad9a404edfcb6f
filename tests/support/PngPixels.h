#pragma once
// Reading back pixels of a written PNG, for screenshot tests.
#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <filesystem>

namespace TestFiles {

// RGB of pixel (x, y) of a PNG file; {-1, -1, -1} when the file cannot be read.
inline std::array<int, 3> PixelOf(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    if (!loaded) return {-1, -1, -1};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
    std::array<int, 3> rgb{p[0], p[1], p[2]};
    SDL_FreeSurface(s);
    return rgb;
}

inline int Brightness(const std::array<int, 3>& c) {
    return c[0] + c[1] + c[2];
}

}  // namespace TestFiles

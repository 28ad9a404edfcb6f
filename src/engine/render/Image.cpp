#include "engine/render/Image.h"

#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <mutex>

namespace Engine {

namespace {
void StartImageLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}
}  // namespace

SurfacePtr DecodeImage(const std::vector<std::uint8_t>& bytes, std::string* error) {
    StartImageLibrary();
    if (bytes.empty()) {
        if (error) *error = "empty picture";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Only the two formats the content uses; anything else is refused rather than guessed.
    SDL_Surface* raw = nullptr;
    if (IMG_isPNG(rw))
        raw = IMG_LoadTyped_RW(rw, 0, "PNG");
    else if (IMG_isJPG(rw))
        raw = IMG_LoadTyped_RW(rw, 0, "JPG");
    else
        SDL_SetError("not a PNG or JPEG picture");
    SDL_RWclose(rw);
    SurfacePtr decoded(raw);
    if (!decoded) {
        if (error) *error = IMG_GetError();
        return nullptr;
    }
    SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb && error) *error = SDL_GetError();
    return argb;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool SavePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    StartImageLibrary();
    if (surface == nullptr) {
        if (error) *error = "no picture";
        return false;
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

Rgba PixelAt(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {};
    SDL_LockSurface(surface);
    const int bpp = surface->format->BytesPerPixel;
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * bpp;
    std::uint32_t value = 0;
    switch (bpp) {
        case 1:
            value = *p;
            break;
        case 2:
            value = *reinterpret_cast<const std::uint16_t*>(p);
            break;
        case 3:
            value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                                    : (p[0] | p[1] << 8 | p[2] << 16);
            break;
        default:
            value = *reinterpret_cast<const std::uint32_t*>(p);
            break;
    }
    SDL_UnlockSurface(surface);
    Rgba c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace Engine

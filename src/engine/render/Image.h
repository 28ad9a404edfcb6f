#pragma once
// Decoding pictures (PNG, JPEG) with SDL2_image, and writing PNG files. Works without a window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/TextEngine.h"  // SurfacePtr

namespace Engine {

// The picture as ARGB8888 pixels; null (and error set) when the bytes are not a readable PNG or JPEG.
SurfacePtr DecodeImage(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
// Decoding ahead: pictures known before they are needed (the first screen's, while the window opens) are
// decoded on helper threads; a DecodeImage of the very same bytes then takes that picture, waiting for it
// when its decoding has not ended, instead of decoding again. Each picture decoded ahead is taken once;
// DropDecodedAhead lets go of those nobody took (after the first screens).
void DecodeAhead(std::vector<std::uint8_t> bytes);
// The same, decoded after every picture handed over in turn before it has been: one at a time, for
// pictures wanted long after (each decoding holds its picture twice for a moment).
void DecodeAheadInTurn(std::vector<std::uint8_t> bytes);
void DropDecodedAhead();
// Pictures decoded ahead and not taken yet.
std::size_t DecodedAheadCount();
// Whether the picture of these bytes, handed to DecodeAhead, is still being decoded.
bool DecodingAhead(const std::vector<std::uint8_t>& bytes);

// The bytes of a file; absent when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path);
// Writes a surface as a PNG file (the folder must exist). False with error set on failure.
bool SavePng(SDL_Surface* surface, const std::string& path, std::string* error = nullptr);

// The RGBA colour of one pixel of a surface (any format); {0,0,0,0} outside it.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
Rgba PixelAt(SDL_Surface* surface, int x, int y);

}  // namespace Engine

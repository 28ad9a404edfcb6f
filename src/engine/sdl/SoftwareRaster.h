#pragma once
// A textured-quad filler for drawing straight into a picture in memory, used by the SDL renderer when SDL
// draws in software: SDL's own triangle filler spends about 100 ns a pixel on a turned card, this one a
// small fraction of that. Bilinear sampling clamped to the source rectangle (no bleeding between atlas
// frames), colour and opacity modulation, and the usual "source over" blending.
#include <SDL.h>

#include <cstdint>

#include "engine/Math.h"

namespace Engine {

// True for the pixel formats DrawTexturedQuad writes (32-bit ARGB and XRGB).
bool SoftwareRasterSupports(const SDL_Surface* target);

// Draws the parallelogram corners[0..3] (top-left, top-right, bottom-right, bottom-left of the picture, in
// target pixels) filled with `source` (ARGB8888) region `sourceRect`, modulated by `modulate`, cut to
// `clip` (target pixels). The corners must form a parallelogram (corners[2] = corners[1] + corners[3] -
// corners[0]); false (and nothing drawn) otherwise or when a format is not supported.
// A quad drawn later whose part (u0..u1, v0..v1 across it, 0..1) is sure to come out opaque, inside `clip`:
// the pixels it will cover are skipped, since whatever is drawn there now would be painted over.
struct OpaqueCover {
    Vec2 corners[4];
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    SDL_Rect clip{};
};

// `only` (when given) limits the pixels written further without changing them: each pixel inside comes out
// exactly as drawing the whole quad cut to `clip` would make it (redrawing part of a kept picture).
bool DrawTexturedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect,
                      const Vec2 (&corners)[4], SDL_Color modulate, const OpaqueCover* cover = nullptr,
                      const SDL_Rect* only = nullptr);

// True when DrawTexturedQuad would draw this (formats supported, corners a parallelogram).
bool CanDrawTexturedQuad(const SDL_Surface* target, const SDL_Surface* source, const Vec2 (&corners)[4]);

// The part of `sourceRect` whose bilinear samples are sure to be opaque, as fractions across it, for a quad
// of that source drawn with full opacity; false when there is none worth using.
bool OpaqueInterior(SDL_Surface* source, const Rect& sourceRect, float& u0, float& v0, float& u1, float& v1);

// "Source over" as SDL's own software blits work it out, bit for bit, only faster (SDL's blend with a
// colour or opacity is a plain loop of divisions). The arithmetic is SDL's (checked against it by
// BlendsMatchSdl): without modulation each channel is (s * a >> 8) + (d * (255 - a) >> 8), alpha taking 255
// for a, with a = 0 and a = 255 leaving the target or taking the source; with modulation s = s * m / 255,
// then s = s * a / 255 and d = s + (255 - a) * d / 255 (alpha: a + (255 - a) * d / 255). A blended fill is
// d = (255 - a) * d / 255 + c * a / 255 (alpha: (255 - a) * d / 255 + a).

// True when the blends below give exactly what SDL's own blits give here, on sample pixels (worked out
// once): where they do not (another SDL), the renderer leaves the blending to SDL.
bool BlendsMatchSdl();

// SDL_BlitSurface of the ARGB8888 `source` region (sx, sy, w, h) to (dx, dy) of `target` (ARGB8888) with
// blending and the colour and opacity modulation `modulate`, cut to `clip` and the target. The region must
// lie inside the source.
void BlendCopy(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* source, int sx, int sy, int w,
               int h, int dx, int dy, SDL_Color modulate);

// BlendCopy of a w x h picture whose every row is one colour, given as those colours (`rows`, one a row):
// each pixel comes out as BlendCopy of the whole picture makes it.
void BlendRows(SDL_Surface* target, const SDL_Rect& clip, const std::uint32_t* rows, int w, int h, int dx,
               int dy, SDL_Color modulate);

// A blended fill of `rect` with `color`, cut to `clip` and the target (ARGB8888), as SDL_BlendFillRect.
void BlendFill(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color);

}  // namespace Engine

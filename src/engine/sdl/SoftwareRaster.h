#pragma once
// A textured-quad filler for drawing straight into a picture in memory, used by the SDL renderer when SDL
// draws in software: SDL's own triangle filler spends about 100 ns a pixel on a turned card, this one a
// small fraction of that. Bilinear sampling clamped to the source rectangle (no bleeding between atlas
// frames), colour and opacity modulation, and the usual "source over" blending.
#include <SDL.h>

#include "engine/Math.h"

namespace Engine {

// True for the pixel formats DrawTexturedQuad writes (32-bit ARGB and XRGB).
bool SoftwareRasterSupports(const SDL_Surface* target);

// Draws the parallelogram corners[0..3] (top-left, top-right, bottom-right, bottom-left of the picture, in
// target pixels) filled with `source` (ARGB8888) region `sourceRect`, modulated by `modulate`, cut to
// `clip` (target pixels). The corners must form a parallelogram (corners[2] = corners[1] + corners[3] -
// corners[0]); false (and nothing drawn) otherwise or when a format is not supported.
bool DrawTexturedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect,
                      const Vec2 (&corners)[4], SDL_Color modulate);

}  // namespace Engine

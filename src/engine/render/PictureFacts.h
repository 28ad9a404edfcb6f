#pragma once
// What the accelerated renderer learns of a decoded picture before it makes its texture: whether every pixel
// is opaque, else which blocks of it are, and for an opaque picture larger than the screen that picture
// filtered down to the screen's size as the GPU filters it drawn whole. Plain work on pixels, so it can be
// done on a helper thread while the renderer is still being made.
#include <vector>

#include "engine/render/TextEngine.h"  // SurfacePtr

namespace Engine {

// Opaque parts are known by blocks of this many pixels a side.
constexpr int kOpaqueBlock = 4;

struct PictureFacts {
    int outputWidth = 0, outputHeight = 0;  // the screen these facts were learnt for
    bool opaque = false;
    // Not opaque throughout: whether each block is, a row of blocksWide at a time (the blocks at the
    // picture's right and bottom edges hold what is left of it there).
    std::vector<bool> opaqueBlocks;
    int blocksWide = 0, blocksHigh = 0;
    // Opaque and larger than the screen (at least as large both ways): the picture at the screen's size.
    SurfacePtr fitted;

    bool For(int outW, int outH) const { return outW == outputWidth && outH == outputHeight; }
};

// The facts of an ARGB8888 picture (not one that must be locked) on a screen of outW x outH pixels (no
// fitted copy when the size is not known: 0).
PictureFacts LearnPicture(const SDL_Surface* argb, int outW, int outH);

// The picture at w x h, each pixel filtered as the GPU filters the whole picture drawn over w x h pixels:
// linearly between the four texels around the sample point of the pixel's centre (no mipmaps).
SurfacePtr ScaledAsDrawn(const SDL_Surface* src, int w, int h);

}  // namespace Engine

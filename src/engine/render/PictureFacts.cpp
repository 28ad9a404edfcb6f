#include "engine/render/PictureFacts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Engine {

namespace {

const std::uint32_t* Row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// Whether every pixel of an ARGB8888 picture is opaque (a row's alphas are and-ed together: a loop the
// compiler makes wide).
bool AllOpaque(const SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const std::uint32_t* row = Row(s, y);
        std::uint32_t all = 0xffffffffu;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        if ((all >> 24) != 0xff) return false;
    }
    return true;
}

// Which blocks of kOpaqueBlock x kOpaqueBlock pixels of an ARGB8888 picture are opaque throughout (those at
// its right and bottom edges hold what is left of the picture there).
void OpaqueBlocks(const SDL_Surface* s, std::vector<bool>& blocks, int& wide, int& high) {
    static_assert(kOpaqueBlock == 4, "a block's row is and-ed as four pixels");
    wide = (s->w + kOpaqueBlock - 1) / kOpaqueBlock;
    high = (s->h + kOpaqueBlock - 1) / kOpaqueBlock;
    blocks.assign(static_cast<std::size_t>(wide) * high, true);
    std::vector<std::uint32_t> alphas(static_cast<std::size_t>(wide));  // a row of blocks' alphas and-ed
    const int whole = s->w / kOpaqueBlock;
    for (int by = 0; by < high; ++by) {
        std::fill(alphas.begin(), alphas.end(), 0xffffffffu);
        for (int y = by * kOpaqueBlock; y < std::min(s->h, (by + 1) * kOpaqueBlock); ++y) {
            const std::uint32_t* row = Row(s, y);
            for (int bx = 0; bx < whole; ++bx) {
                const std::uint32_t* p = row + bx * kOpaqueBlock;
                alphas[static_cast<std::size_t>(bx)] &= p[0] & p[1] & p[2] & p[3];
            }
            for (int x = whole * kOpaqueBlock; x < s->w; ++x)
                alphas[static_cast<std::size_t>(whole)] &= row[x];
        }
        const std::size_t at = static_cast<std::size_t>(by) * wide;
        for (int bx = 0; bx < wide; ++bx)
            if ((alphas[static_cast<std::size_t>(bx)] >> 24) != 0xff)
                blocks[at + static_cast<std::size_t>(bx)] = false;
    }
}

}  // namespace

PictureFacts LearnPicture(const SDL_Surface* argb, int outW, int outH) {
    PictureFacts facts;
    facts.outputWidth = outW;
    facts.outputHeight = outH;
    facts.opaque = AllOpaque(argb);
    if (!facts.opaque) {
        OpaqueBlocks(argb, facts.opaqueBlocks, facts.blocksWide, facts.blocksHigh);
        return facts;
    }
    if (outW > 0 && outH > 0 && argb->w >= outW && argb->h >= outH && (argb->w > outW || argb->h > outH))
        facts.fitted = ScaledAsDrawn(argb, outW, outH);
    return facts;
}

SurfacePtr ScaledAsDrawn(const SDL_Surface* src, int w, int h) {
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    struct Tap {
        int i0 = 0, i1 = 0;
        std::uint32_t f = 0;  // weight of i1, in 1/256
    };
    auto taps = [](int from, int to) {
        std::vector<Tap> t(static_cast<std::size_t>(to));
        const double k = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double u = std::clamp((i + 0.5) * k - 0.5, 0.0, from - 1.0);
            const int i0 = static_cast<int>(std::floor(u));
            t[static_cast<std::size_t>(i)] = {i0, std::min(i0 + 1, from - 1),
                                              static_cast<std::uint32_t>(std::lround((u - i0) * 256))};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(src->w, w), ys = taps(src->h, h);
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * src->pitch);
    };
    for (int y = 0; y < h; ++y) {
        const Tap& ty = ys[static_cast<std::size_t>(y)];
        const std::uint32_t *a = row(ty.i0), *b = row(ty.i1);
        auto* o = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * out->pitch);
        // Per channel: top = c00 (256 - fx) + c01 fx, bottom likewise, and the pixel's channel
        // (top (256 - fy) + bottom fy + 2^15) >> 16. Two channels at a time: the horizontal sums (at most
        // 255 * 256) in the 16-bit halves of a 32-bit word, the vertical ones (under 2^24) in the 32-bit
        // halves of a 64-bit word; no half carries into the next, so every channel comes out as alone.
        constexpr std::uint32_t kPair = 0x00ff00ffu;
        constexpr std::uint64_t kHalf = 0x0000800000008000ull;
        auto spread = [](std::uint32_t v) {
            return static_cast<std::uint64_t>(v & 0xffffu) | static_cast<std::uint64_t>(v >> 16) << 32;
        };
        const std::uint64_t fy = ty.f, gy = 256 - ty.f;
        for (int x = 0; x < w; ++x) {
            const Tap& tx = xs[static_cast<std::size_t>(x)];
            const std::uint32_t p00 = a[tx.i0], p01 = a[tx.i1], p10 = b[tx.i0], p11 = b[tx.i1];
            const std::uint32_t fx = tx.f, gx = 256 - tx.f;
            const std::uint32_t topEven = (p00 & kPair) * gx + (p01 & kPair) * fx;
            const std::uint32_t topOdd = (p00 >> 8 & kPair) * gx + (p01 >> 8 & kPair) * fx;
            const std::uint32_t bottomEven = (p10 & kPair) * gx + (p11 & kPair) * fx;
            const std::uint32_t bottomOdd = (p10 >> 8 & kPair) * gx + (p11 >> 8 & kPair) * fx;
            const std::uint64_t even = spread(topEven) * gy + spread(bottomEven) * fy + kHalf;
            const std::uint64_t odd = spread(topOdd) * gy + spread(bottomOdd) * fy + kHalf;
            o[x] = static_cast<std::uint32_t>((even >> 16 & 0xff) | (even >> 48 & 0xff) << 16 |
                                              (odd >> 16 & 0xff) << 8 | (odd >> 48 & 0xff) << 24);
        }
    }
    return out;
}

}  // namespace Engine

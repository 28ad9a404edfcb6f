/*
 * Blends pixels straight into 32-bit surfaces: copies, rows of one colour, fills, and textured
 * parallelograms with bilinear filtering. The copy and fill functions cut their rectangle with
 * CutTo, then pass whole rows to a row function that works on four pixels at a time with SSE2 and
 * finishes singly; both paths must give the same bits. Their truncating arithmetic is meant to
 * equal SDL's, which BlendsMatchSdl checks once by drawing the same pictures both ways.
 * DrawTexturedQuad has rounded arithmetic of its own, and can leave out pixels that an opaque
 * cover, whose interior OpaqueInterior can find, will paint over.
 */
#include "engine/sdl/SoftwareRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Engine {

namespace {
// x / 255, rounded, for x in 0..65025.
inline std::uint32_t Div255(std::uint32_t x) {
    // Two shifts stand in for the division. For 383 (1.502 times 255): 383 + 128 = 511, 511 >> 8 =
    // 1, and (511 + 1) >> 8 = 2, where Div255Floor gives 1.
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}
// x / 255, truncated, for x in 0..65535.
inline std::uint32_t Div255Floor(std::uint32_t x) {
    // 0x8081 is 2^23 / 255 rounded up, and 65535 times it still fits in 32 unsigned bits.
    return (x * 0x8081u) >> 23;
}

// One pixel of a blended copy without modulation.
inline std::uint32_t BlendPlain(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    // The two shortcuts are part of the result, not just faster: the sums below divide by 256, so
    // an opaque 255 would come out as 254 and a clear pixel would darken the target.
    if (a == 0) return d;
    if (a == 255) return s;
    const std::uint32_t inv = 255 - a;
    std::uint32_t out = 0;
    // Each product is shifted down before the sum, as in the vector path. 200 at alpha 128 over
    // 100 gives (200 * 128 >> 8) + (100 * 127 >> 8) = 100 + 49 = 149.
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((((s >> shift) & 0xff) * a >> 8) + (((d >> shift) & 0xff) * inv >> 8)) << shift;
    // Source alpha is weighted by 255 instead of by itself: alpha 128 over an opaque target gives
    // 127 + 126 = 253.
    return out | std::min<std::uint32_t>(255, (a * 255 >> 8) + ((d >> 24) * inv >> 8)) << 24;
}

// One pixel of a blended copy with modulation (m: 0xAARRGGBB of the modulation).
inline std::uint32_t BlendModulated(std::uint32_t s, std::uint32_t d, std::uint32_t m) {
    // Tint first, then multiply by the tinted alpha, truncating at every step; joining the steps
    // into one division would change low bits. 200 untinted, alpha 128 tinted by 128: a = 64, c =
    // 50, and over 100 the rest is 100 * 191 / 255 = 74, so 124.
    const std::uint32_t a = Div255Floor((s >> 24) * (m >> 24)), inv = 255 - a;
    std::uint32_t out = (a + Div255Floor(inv * (d >> 24))) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = Div255Floor(Div255Floor(((s >> shift) & 0xff) * ((m >> shift) & 0xff)) * a);
        out |= (c + Div255Floor(inv * ((d >> shift) & 0xff))) << shift;
    }
    return out;
}

// One pixel of a blended fill (c: the colour's channels times its opacity, as 0xAARRGGBB with the opacity).
inline std::uint32_t BlendFillPixel(std::uint32_t d, std::uint32_t c, std::uint32_t inv) {
    // Alpha goes through the same sum as the colours, since the top byte of `c` is the opacity
    // itself. The two terms cannot pass 255 together, so nothing carries into the next channel.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (Div255Floor(inv * ((d >> shift) & 0xff)) + ((c >> shift) & 0xff)) << shift;
    return out;
}

#if defined(__SSE2__)
// x / 255, truncated, in each 16-bit lane (x up to 65535).
inline __m128i Div255Lanes(__m128i x) {
    // mulhi already drops 16 bits and the shift 7 more, which makes the 23 of Div255Floor. The
    // lanes are taken as unsigned.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}
// Each pixel's alpha in all four of its 16-bit lanes (lanes of two pixels).
inline __m128i AlphaLanes(__m128i px16) {
    // Alpha is the top byte of a pixel, so once widened it sits in lane 3 of each group of four.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
#endif

void BlendRowPlain(std::uint32_t* dst, const std::uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // ORed into the alpha lanes below, it makes the factor there 255 whatever the alpha is, as
    // BlendPlain weights it.
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(0xff);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alpha = _mm_and_si128(s, alphaMask);
        const __m128i none = _mm_cmpeq_epi32(alpha, zero);
        const __m128i full = _mm_cmpeq_epi32(alpha, alphaMask);
        const int noneBits = _mm_movemask_epi8(none), fullBits = _mm_movemask_epi8(full);
        // Four clear pixels leave the target as it is, without even reading it; four opaque ones
        // are copied as they stand.
        if (noneBits == 0xffff) continue;
        if (fullBits == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // Takes two pixels widened to 16 bits a channel. Products reach at most 255 * 255 = 65025,
        // so the low halves that mullo keeps are the whole products, and the logical shift treats
        // them as unsigned.
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i a = AlphaLanes(s16);
            const __m128i fa = _mm_or_si128(a, alphaLane);  // 255 for the alpha channel
            // For values 0 to 255, XOR with 255 is the same as 255 minus the value.
            const __m128i inv = _mm_xor_si128(a, ff);
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, fa), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(d16, inv), 8));
        };
        __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                       half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        // In a mixed group the clear pixels take the target and the opaque ones the source
        // unchanged, which are BlendPlain's two shortcuts pixel by pixel.
        out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(none, full), out),
                           _mm_or_si128(_mm_and_si128(none, d), _mm_and_si128(full, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    // Takes the one to three pixels left after the groups, or the whole row without SSE2: of 10
    // pixels, 8 go in two groups and the last 2 here.
    for (; i < n; ++i) dst[i] = BlendPlain(src[i], dst[i]);
}

// Needs no tests for clear or opaque pixels: dividing by a true 255 gives 255 * d / 255 = d at
// alpha 0, and the tinted source itself at alpha 255.
void BlendRowModulated(std::uint32_t* dst, const std::uint32_t* src, int n, std::uint32_t m) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
    const __m128i ff = _mm_set1_epi16(0xff);
    // The tint widened like the pixels, so each lane meets its own channel, alpha included.
    const __m128i mod = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(m)), zero);
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i sm = Div255Lanes(_mm_mullo_epi16(s16, mod));  // modulated
            const __m128i a = AlphaLanes(sm);
            // In the alpha lane the factor is 255, so the alpha comes through the division
            // unchanged.
            const __m128i premultiplied = Div255Lanes(_mm_mullo_epi16(sm, _mm_or_si128(a, alphaLane)));
            const __m128i rest = Div255Lanes(_mm_mullo_epi16(d16, _mm_xor_si128(a, ff)));
            return _mm_add_epi16(premultiplied, rest);
        };
        const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                             half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) dst[i] = BlendModulated(src[i], dst[i], m);
}

// `c` must already hold the channels times the opacity, and `inv` must be 255 minus that opacity,
// as BlendFill works them out; otherwise the sum can pass 255 and spill into the next channel.
void BlendRowFill(std::uint32_t* dst, int n, std::uint32_t c, std::uint32_t inv) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Added after the division, since the multiplication by the opacity was done once for the
    // whole fill.
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(c)), _mm_set1_epi32(0));
    const __m128i invLanes = _mm_set1_epi16(static_cast<short>(inv));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        auto half = [&](__m128i d16) {
            return _mm_add_epi16(Div255Lanes(_mm_mullo_epi16(d16, invLanes)), colour);
        };
        const __m128i out =
            _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero)), half(_mm_unpackhi_epi8(d, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) dst[i] = BlendFillPixel(dst[i], c, inv);
}

// The rectangle cut to the clip and the target; false when nothing is left.
bool CutTo(const SDL_Surface* target, const SDL_Rect& clip, SDL_Rect& r) {
    // Cuts `r` in place. Callers find how far the source is shifted by comparing it with the
    // corner they started from, and they stop on false, as an empty rectangle gives.
    const SDL_Rect all{0, 0, target->w, target->h};
    SDL_Rect inside{};
    return SDL_IntersectRect(&clip, &all, &inside) == SDL_TRUE &&
           SDL_IntersectRect(&r, &inside, &r) == SDL_TRUE;
}

bool WorkOutBlendsMatchSdl() {
    // Every alpha with a spread of channel values, on targets of every alpha; SDL blends them, and so do
    // the functions here.
    constexpr int kW = 256, kH = 64;
    using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    // ARGB8888, the layout the blending functions shift their channels by.
    auto make = [] {
        return Surface(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888),
                       SDL_FreeSurface);
    };
    Surface src = make(), base = make(), theirs = make(), ours = make();
    // A surface that cannot be made counts as no match, since nothing was shown to agree.
    if (!src || !base || !theirs || !ours) return false;
    // A fixed start makes the pictures the same on each run. It must not be zero, or these shifts
    // and XORs would give zero for ever.
    std::uint32_t seed = 0x9E3779B9u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return seed;
    };
    for (int y = 0; y < kH; ++y) {
        auto* s = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch);
        auto* d =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(base->pixels) + y * base->pitch);
        for (int x = 0; x < kW; ++x) {
            // The column is the alpha, so the 256 columns hold every value from 0 to 255, with 64
            // rows of differing colours for each.
            s[x] = (static_cast<std::uint32_t>(x) << 24) | (next() & 0xffffff);
            d[x] = next();
        }
    }
    // Compares row by row and just the pixels, as the pitch may leave padding at the end of a row.
    auto same = [&] {
        for (int y = 0; y < kH; ++y)
            if (std::memcmp(static_cast<std::uint8_t*>(theirs->pixels) + y * theirs->pitch,
                            static_cast<std::uint8_t*>(ours->pixels) + y * ours->pitch, kW * 4) != 0)
                return false;
        return true;
    };
    // Needed before each case: blending has changed both targets, and a difference or a faded
    // picture would carry over into the next comparison.
    auto reset = [&] {
        for (SDL_Surface* t : {theirs.get(), ours.get()})
            for (int y = 0; y < kH; ++y)
                std::memcpy(static_cast<std::uint8_t*>(t->pixels) + y * t->pitch,
                            static_cast<std::uint8_t*>(base->pixels) + y * base->pitch, kW * 4);
    };
    const SDL_Rect all{0, 0, kW, kH};
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    // The first tint is all 255 and takes the plain path in BlendCopy; the others take the
    // modulated one, down to a tint that is wholly clear.
    for (const SDL_Color m :
         {SDL_Color{255, 255, 255, 255}, SDL_Color{255, 255, 255, 77}, SDL_Color{200, 31, 255, 255},
          SDL_Color{13, 250, 128, 190}, SDL_Color{0, 0, 0, 0}}) {
        reset();
        SDL_SetSurfaceColorMod(src.get(), m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(src.get(), m.a);
        // A fresh copy for each blit, because SDL writes the clipped rectangle back into it.
        SDL_Rect to = all;
        if (SDL_BlitSurface(src.get(), nullptr, theirs.get(), &to) != 0) return false;
        BlendCopy(ours.get(), all, src.get(), 0, 0, kW, kH, 0, 0, m);
        if (!same()) return false;
    }
    // Fills are compared through a software renderer that draws straight into `theirs`, so `same`
    // can test the result as it does for the blits.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs.get());
    if (!renderer) return false;
    bool ok = true;
    for (const SDL_Color c :
         {SDL_Color{0, 0, 0, 128}, SDL_Color{250, 17, 99, 1}, SDL_Color{31, 200, 255, 254}}) {
        reset();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        // 249 pixels wide, which is 62 groups of four and one over, so the single-pixel tail is
        // tested too. The border around it shows up any pixel written outside the rectangle.
        const SDL_Rect r{3, 2, kW - 7, kH - 5};
        SDL_RenderFillRect(renderer, &r);
        // SDL may queue drawing commands; they have to reach the surface before it is compared.
        SDL_RenderFlush(renderer);
        BlendFill(ours.get(), all, r, c);
        // A mismatch does not leave the loop by a return, so the renderer is destroyed below,
        // before the surface it draws into is freed.
        ok = ok && same();
    }
    SDL_DestroyRenderer(renderer);
    return ok;
}

}  // namespace

bool BlendsMatchSdl() {
    // A function-local static is worked out on the first call, and C++ makes other threads that
    // arrive meanwhile wait for the result.
    static const bool match = WorkOutBlendsMatchSdl();
    return match;
}

// Just the target side is clipped: the part of the source that is read must lie inside it. Neither
// surface is locked here, so both must have pixels that can be reached without a lock.
void BlendCopy(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* source, int sx, int sy, int w,
               int h, int dx, int dy, SDL_Color mod) {
    SDL_Rect r{dx, dy, w, h};
    if (!CutTo(target, clip, r)) return;
    const std::uint32_t m =
        (std::uint32_t{mod.a} << 24) | (std::uint32_t{mod.r} << 16) | (std::uint32_t{mod.g} << 8) | mod.b;
    // The two paths round differently, so the choice shows in the pixels: a channel of 255 at
    // alpha 128 adds 127 on the plain path (>> 8) and 128 on the modulated one (/ 255).
    const bool plain = m == 0xffffffffu;
    const auto* srcBase = static_cast<const std::uint8_t*>(source->pixels);
    auto* dstBase = static_cast<std::uint8_t*>(target->pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* d =
            reinterpret_cast<std::uint32_t*>(dstBase + static_cast<std::ptrdiff_t>(y) * target->pitch) + r.x;
        // What the clip took off on the left and top is skipped in the source too: with dx -5 and
        // the target's edge at 0, r.x is 0 and reading starts at column sx + 5.
        const auto* s = reinterpret_cast<const std::uint32_t*>(
                            srcBase + static_cast<std::ptrdiff_t>(sy + y - dy) * source->pitch) +
                        (sx + r.x - dx);
        if (plain)
            BlendRowPlain(d, s, r.w);
        else
            BlendRowModulated(d, s, r.w, m);
    }
}

void BlendRows(SDL_Surface* target, const SDL_Rect& clip, const std::uint32_t* rows, int w, int h, int dx,
               int dy, SDL_Color mod) {
    SDL_Rect r{dx, dy, w, h};
    if (!CutTo(target, clip, r)) return;
    const std::uint32_t m =
        (std::uint32_t{mod.a} << 24) | (std::uint32_t{mod.r} << 16) | (std::uint32_t{mod.g} << 8) | mod.b;
    const bool plain = m == 0xffffffffu;
    // Each row blended from a row of its colour, as wide as the part drawn: the very calls BlendCopy makes.
    thread_local std::vector<std::uint32_t> row;
    // Each thread has its own buffer, as bands may blend on several at once; it keeps its storage
    // between calls, so later ones seldom allocate.
    row.resize(static_cast<std::size_t>(r.w));
    auto* dstBase = static_cast<std::uint8_t*>(target->pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* d =
            reinterpret_cast<std::uint32_t*>(dstBase + static_cast<std::ptrdiff_t>(y) * target->pitch) + r.x;
        // Colours are counted from the top of the uncut rectangle, so a clipped top skips its
        // colours instead of shifting them down. `rows` needs an entry for each row that is drawn.
        std::fill(row.begin(), row.end(), rows[y - dy]);
        if (plain)
            BlendRowPlain(d, row.data(), r.w);
        else
            BlendRowModulated(d, row.data(), r.w, m);
    }
}

void BlendFill(SDL_Surface* target, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color) {
    SDL_Rect r = rect;
    if (!CutTo(target, clip, r)) return;
    const std::uint32_t a = color.a, inv = 255 - a;
    // Multiplied out once for the whole rectangle: 250 at opacity 128 becomes 125, and over a
    // target of 100 the pixel is 125 + 100 * 127 / 255 = 125 + 49 = 174.
    const std::uint32_t c = (a << 24) | (Div255Floor(color.r * a) << 16) | (Div255Floor(color.g * a) << 8) |
                            Div255Floor(color.b * a);
    auto* dstBase = static_cast<std::uint8_t*>(target->pixels);
    for (int y = r.y; y < r.y + r.h; ++y)
        BlendRowFill(
            reinterpret_cast<std::uint32_t*>(dstBase + static_cast<std::ptrdiff_t>(y) * target->pitch) + r.x,
            r.w, c, inv);
}

bool SoftwareRasterSupports(const SDL_Surface* target) {
    // Both formats keep red, green and blue at the same bits, so one set of shifts serves them.
    // RGB888 has no alpha in its top byte, which DrawTexturedQuad allows for.
    return target && (target->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                      target->format->format == SDL_PIXELFORMAT_RGB888);
}

bool CanDrawTexturedQuad(const SDL_Surface* target, const SDL_Surface* source, const Vec2 (&c)[4]) {
    if (!SoftwareRasterSupports(target) || source == nullptr ||
        source->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    // The texture mapping is built from three corners, so the fourth must be where they put it, to
    // within 0.05 pixel: a parallelogram. With (0, 0), (10, 2) and (-2, 10) as corners 0, 1 and 3,
    // corner 2 has to be (8, 12).
    const Vec2 far = c[1] + (c[3] - c[0]);
    return std::abs(far.x - c[2].x) <= 0.05f && std::abs(far.y - c[2].y) <= 0.05f;
}

// Finds the inner part of a picture that is opaque even after filtering and gives it as fractions
// of the source rectangle, the form OpaqueCover uses. On false the four results are left unset.
bool OpaqueInterior(SDL_Surface* source, const Rect& sourceRect, float& u0, float& v0, float& u1, float& v1) {
    if (source == nullptr || source->format->format != SDL_PIXELFORMAT_ARGB8888 || sourceRect.w < 8 ||
        sourceRect.h < 8)
        return false;
    const int sx0 = std::clamp(static_cast<int>(std::floor(sourceRect.x)), 0, source->w - 1);
    const int sy0 = std::clamp(static_cast<int>(std::floor(sourceRect.y)), 0, source->h - 1);
    // The last texel is inclusive: x 10 and width 20 give columns 10 to 29. Clamping from sx0
    // keeps at least one column.
    const int sx1 =
        std::clamp(static_cast<int>(std::ceil(sourceRect.x + sourceRect.w)) - 1, sx0, source->w - 1);
    const int sy1 =
        std::clamp(static_cast<int>(std::ceil(sourceRect.y + sourceRect.h)) - 1, sy0, source->h - 1);
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    const auto* base = static_cast<const std::uint8_t*>(source->pixels);
    auto opaque = [&](int x0, int y0, int x1, int y1) {  // inclusive
        for (int y = y0; y <= y1; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(base + y * source->pitch);
            for (int x = x0; x <= x1; ++x)
                if ((row[x] >> 24) != 0xff) return false;
        }
        return true;
    };
    // The smallest even inset (rounded corners, soft edges) inside which every texel is opaque.
    const int limit = std::min(sx1 - sx0, sy1 - sy0) / 4;
    // Grows by one texel on all four sides at once and stops at a quarter of the shorter side: a
    // 20-texel side gives (29 - 10) / 4 = 4 as the largest inset tried.
    int inset = 0;
    while (inset <= limit && !opaque(sx0 + inset, sy0 + inset, sx1 - inset, sy1 - inset)) ++inset;
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    // Tested after the unlock, so that a picture without an opaque middle is not left locked.
    if (inset > limit) return false;
    // A sample at texel position t (centres at +0.5) reads texels floor(t) and floor(t) + 1; one more texel
    // of margin keeps clear of rounding in the fixed-point stepping.
    const float tx0 = static_cast<float>(sx0 + inset + 1), tx1 = static_cast<float>(sx1 - inset - 2);
    const float ty0 = static_cast<float>(sy0 + inset + 1), ty1 = static_cast<float>(sy1 - inset - 2);
    // The margins may have used up what was left of a small picture.
    if (tx0 >= tx1 || ty0 >= ty1) return false;
    // Turns texel positions back into fractions, the reverse of the sum in DrawTexturedQuad, hence
    // the + 0.5. For x 10, width 20 and an inset of 2, tx0 is 13 and tx1 is 25, so u0 = 3.5 / 20 =
    // 0.175 and u1 = 15.5 / 20 = 0.775.
    u0 = (tx0 + 0.5f - sourceRect.x) / sourceRect.w;
    u1 = (tx1 + 0.5f - sourceRect.x) / sourceRect.w;
    v0 = (ty0 + 0.5f - sourceRect.y) / sourceRect.h;
    v1 = (ty1 + 0.5f - sourceRect.y) / sourceRect.h;
    return true;
}

bool DrawTexturedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect,
                      const Vec2 (&c)[4], SDL_Color mod, const OpaqueCover* cover, const SDL_Rect* only) {
    // False means that this function cannot draw the quad and has touched nothing. The later
    // returns give true, also where there is simply nothing to draw.
    if (!CanDrawTexturedQuad(target, source, c)) return false;
    // The edges from corner 0 along the picture's width and height. Their cross product is the
    // signed area and the divisor of the mapping below; a mirrored quad makes it negative, which
    // works as well.
    const Vec2 ex = c[1] - c[0], ey = c[3] - c[0];
    const float det = ex.x * ey.y - ex.y * ey.x;
    if (std::abs(det) < 1e-6f) return true;  // no area: nothing to draw
    if (mod.a == 0 || sourceRect.w <= 0 || sourceRect.h <= 0) return true;

    // The source rectangle, clamped inside the picture.
    const int sx0 = std::clamp(static_cast<int>(std::floor(sourceRect.x)), 0, source->w - 1);
    const int sy0 = std::clamp(static_cast<int>(std::floor(sourceRect.y)), 0, source->h - 1);
    const int sx1 =
        std::clamp(static_cast<int>(std::ceil(sourceRect.x + sourceRect.w)) - 1, sx0, source->w - 1);
    const int sy1 =
        std::clamp(static_cast<int>(std::ceil(sourceRect.y + sourceRect.h)) - 1, sy0, source->h - 1);

    // Bounding box of the quad, cut to the clip and the target.
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    for (const auto& p : c) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // Worked out by hand because the results are half-open ends, [clipX0, clipX1) and [clipY0,
    // clipY1), that the row loop uses directly.
    const int clipX0 = std::max(0, clip.x), clipY0 = std::max(0, clip.y);
    const int clipX1 = std::min(target->w, clip.x + clip.w), clipY1 = std::min(target->h, clip.y + clip.h);
    int y0 = std::max(clipY0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(clipY1, static_cast<int>(std::ceil(maxY)));
    // Rows are worked out one by one: leaving rows out changes nothing on the others.
    if (only) y0 = std::max(y0, only->y), y1 = std::min(y1, only->y + only->h);
    if (y0 >= y1 || clipX0 >= clipX1) return true;

    // (u, v) in [0, 1) across the quad: u = a*x + b*y + e, v = f*x + g*y + h for a pixel centre (x, y).
    const float a = ey.y / det, b = -ey.x / det, f = -ex.y / det, g = ex.x / det;
    // The offsets put corner 0 at (0, 0). For an unturned quad at (10, 20), 40 wide and 20 high, a
    // = 20 / 800 = 0.025 and e = -0.25, so x = 30 gives u = 0.5, the middle.
    const float e = -(a * c[0].x + b * c[0].y), h = -(f * c[0].x + g * c[0].y);

    // The same for the cover, when there is one that can be used.
    float ca = 0, cb = 0, ce = 0, cf = 0, cg = 0, ch = 0;
    bool covered = false;
    if (cover) {
        const Vec2 cex = cover->corners[1] - cover->corners[0], cey = cover->corners[3] - cover->corners[0];
        const float cdet = cex.x * cey.y - cex.y * cey.x;
        // A cover with next to no area is ignored; the quad is then drawn in full, which costs
        // time but loses no pixel.
        if (std::abs(cdet) > 1e-3f) {
            ca = cey.y / cdet, cb = -cey.x / cdet, cf = -cex.y / cdet, cg = cex.x / cdet;
            ce = -(ca * cover->corners[0].x + cb * cover->corners[0].y);
            ch = -(cf * cover->corners[0].x + cg * cover->corners[0].y);
            covered = true;
        }
    }

    const bool keepAlpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    const bool plainModulate = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    // Limits for the sampling position in 16.16 fixed point. They keep filtering from taking in
    // texels beside the source rectangle, such as a neighbour in the same picture.
    const std::int64_t minTexX = std::int64_t{sx0} << 16, maxTexX = std::int64_t{sx1} << 16;
    const std::int64_t minTexY = std::int64_t{sy0} << 16, maxTexY = std::int64_t{sy1} << 16;
    const std::uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    const auto* srcBase = static_cast<const std::uint8_t*>(source->pixels);
    const int srcPitch = source->pitch;

    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    auto* dstBase = static_cast<std::uint8_t*>(target->pixels);
    for (int y = y0; y < y1; ++y) {
        // Pixels are tested at their centres, half a pixel in, for rows as for columns.
        const float py = y + 0.5f;
        // The span of x where 0 <= u < 1 and 0 <= v < 1 on this row.
        float lo = static_cast<float>(clipX0), hi = static_cast<float>(clipX1);
        // Narrows [lo, hi] to the x that satisfy the condition. With slope -0.1, offset 5 and the
        // range 0 to 1, the ends come out as 50 and 40, and the swap makes that 40 to 50.
        auto limit = [](float& lo, float& hi, float slope, float offset, float from,
                        float to) {  // from <= slope * x + offset < to
            // With no slope the value is the same along the whole row, so the row is either
            // untouched or emptied; hi = lo - 1 stays empty through later calls, which can only
            // narrow it.
            if (std::abs(slope) < 1e-12f) {
                if (offset < from || offset >= to) hi = lo - 1;
                return;
            }
            float xa = (from - offset) / slope, xb = (to - offset) / slope;
            if (xa > xb) std::swap(xa, xb);
            lo = std::max(lo, xa);
            hi = std::min(hi, xb);
        };
        limit(lo, hi, a, b * py + e, 0, 1);
        limit(lo, hi, f, g * py + h, 0, 1);
        // The first pixel whose centre is at or past `lo`, and below it the first at or past `hi`,
        // which is left out. A span of 10 to 50 covers pixels 10 to 49, and a centre exactly on an
        // edge that two quads share belongs to one of them.
        int xStart = std::max(clipX0, static_cast<int>(std::ceil(lo - 0.5f)));
        int xEnd = std::min(clipX1, static_cast<int>(std::ceil(hi - 0.5f)));
        if (xStart >= xEnd) continue;
        // Pixels [skipFrom, skipTo) of the row are painted over by the cover: not drawn now.
        int skipFrom = xEnd, skipTo = xEnd;
        // The cover is itself clipped, so outside its clip it hides nothing and the quad must be
        // drawn there.
        if (covered && y >= cover->clip.y && y < cover->clip.y + cover->clip.h) {
            float clo = static_cast<float>(cover->clip.x),
                  chi = static_cast<float>(cover->clip.x + cover->clip.w);
            // The same solving, with the cover's mapping and its opaque part as the limits instead
            // of 0 to 1.
            limit(clo, chi, ca, cb * py + ce, cover->u0, cover->u1);
            limit(clo, chi, cf, cg * py + ch, cover->v0, cover->v1);
            // Whole pixels whose centres lie inside, one pixel in from each end.
            const int from = static_cast<int>(std::ceil(clo - 0.5f)) + 1;
            const int to = static_cast<int>(std::floor(chi - 0.5f));  // exclusive: one in from the end
            // A cover from 20 to 40 gives from = 21 and to = 39, so pixels 21 to 38 are skipped;
            // the spare pixel at each end allows for rounding. When the gap misses the row's span,
            // nothing is skipped.
            if (from < to && to > xStart && from < xEnd) {
                skipFrom = std::max(from, xStart);
                skipTo = std::min(to, xEnd);
            }
        }
        auto* row = reinterpret_cast<std::uint32_t*>(dstBase + y * target->pitch);
        // Texel coordinates move by a constant step along the row (16.16 fixed point).
        const float startX = xStart + 0.5f;
        // The - 0.5 moves from texel edges to texel centres: a 40-texel picture drawn 40 pixels
        // wide has u * 40 = 0.5 at its first pixel, so position 0 with no share of the next texel.
        const float tx0 = sourceRect.x + (a * startX + b * py + e) * sourceRect.w - 0.5f;
        const float ty0 = sourceRect.y + (f * startX + g * py + h) * sourceRect.h - 0.5f;
        std::int64_t tx = static_cast<std::int64_t>(tx0 * 65536.0f),
                     ty = static_cast<std::int64_t>(ty0 * 65536.0f);
        // Truncated to 1/65536 of a texel, so a small error grows with the distance from xStart:
        // 0.3 becomes 19660 where 19660.8 was meant. A pixel's texel thus depends on where its row
        // started, which the region handling below has to respect.
        const std::int64_t stepX = static_cast<std::int64_t>(a * sourceRect.w * 65536.0f);
        const std::int64_t stepY = static_cast<std::int64_t>(f * sourceRect.h * 65536.0f);
        if (only) {
            // Whole steps from the row's own start: the texel position of every pixel stays the same.
            const int from = std::max(xStart, only->x);
            tx += stepX * (from - xStart), ty += stepY * (from - xStart);
            xStart = from;
            xEnd = std::min(xEnd, only->x + only->w);
            if (xStart >= xEnd) continue;
            // A gap that began left of the region is cut to its first column. One that ended
            // before it keeps its old start, and the test before the spans then finds no gap.
            if (skipTo > xStart) skipFrom = std::max(skipFrom, xStart);
        }
        // One pixel at texel position (tx, ty).
        auto pixel = [&](int x, std::int64_t tx, std::int64_t ty) {
            // Bilinear sample at the texel grid (centres at +0.5), clamped to the source rectangle.
            const std::int64_t fx = std::clamp(tx, minTexX, maxTexX), fy = std::clamp(ty, minTexY, maxTexY);
            // The upper bits are the texel and the lower 16 the fraction, of which the top 8 bits
            // serve as weight: a quarter gives 64 of 256.
            const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            // At the last column or row the neighbour is the texel itself, so the edge colour is
            // repeated.
            const int ix1 = std::min(ix + 1, sx1), iy1 = std::min(iy + 1, sy1);
            const std::uint32_t wx = static_cast<std::uint32_t>((fx >> 8) & 0xff);
            const std::uint32_t wy = static_cast<std::uint32_t>((fy >> 8) & 0xff);
            const std::uint32_t* r0 = reinterpret_cast<const std::uint32_t*>(srcBase + iy * srcPitch);
            const std::uint32_t* r1 = reinterpret_cast<const std::uint32_t*>(srcBase + iy1 * srcPitch);
            const std::uint32_t t00 = r0[ix], t10 = r0[ix1], t01 = r1[ix], t11 = r1[ix1];
            std::uint32_t texel;
            if (t00 == t10 && t00 == t01 && t00 == t11) {
                texel = t00;  // inside a flat area: no filtering needed
            } else {
                // Two channels at a time: 0x00RR00BB and 0x00AA00GG lanes.
                auto lerp2 = [](std::uint32_t p, std::uint32_t q, std::uint32_t w) {
                    // Two channels share one multiplication: they are 16 bits apart and a weighted
                    // sum is at most 255 * 256 = 65280, so the lower one cannot carry into the
                    // upper.
                    const std::uint32_t rb = ((p & 0xff00ff) * (256 - w) + (q & 0xff00ff) * w) >> 8;
                    const std::uint32_t ag =
                        (((p >> 8) & 0xff00ff) * (256 - w) + ((q >> 8) & 0xff00ff) * w) >> 8;
                    return (rb & 0xff00ff) | ((ag & 0xff00ff) << 8);
                };
                texel = lerp2(lerp2(t00, t10, wx), lerp2(t01, t11, wx), wy);
            }
            std::uint32_t sa = texel >> 24, sr = (texel >> 16) & 0xff, sg = (texel >> 8) & 0xff,
                          sb = texel & 0xff;
            if (!plainModulate) {
                // The tint comes after filtering, and alpha is tinted with the rest, so the tests
                // for clear and opaque below see the final opacity.
                sa = Div255(sa * ma), sr = Div255(sr * mr), sg = Div255(sg * mg), sb = Div255(sb * mb);
            }
            if (sa == 0) return;
            if (sa == 255) {
                row[x] = 0xff000000u | (sr << 16) | (sg << 8) | sb;
                return;
            }
            const std::uint32_t d = row[x];
            const std::uint32_t inv = 255 - sa;
            // Both products are summed before a single rounded division, unlike the copies above:
            // 200 at alpha 128 over 100 is (25600 + 12700) / 255 = 150, where BlendPlain gives
            // 149.
            const std::uint32_t r = Div255(sr * sa + ((d >> 16) & 0xff) * inv);
            const std::uint32_t gg = Div255(sg * sa + ((d >> 8) & 0xff) * inv);
            const std::uint32_t bb = Div255(sb * sa + (d & 0xff) * inv);
            // On a target without alpha the top byte is set to 255 instead of being blended.
            const std::uint32_t outA = keepAlpha ? sa + Div255((d >> 24) * inv) : 0xff;
            row[x] = (outA << 24) | (r << 16) | (gg << 8) | bb;
        };
#if defined(__SSE2__)
        // One pixel's four texels and weights.
        struct Texels {
            // The texel at the sample's whole position, then its right, lower and diagonal
            // neighbours.
            std::uint32_t t00, t10, t01, t11;
            int wx, wy;
        };
        auto fetch = [&](std::int64_t tx, std::int64_t ty) {
            // The clamping and weights must stay the same as in `pixel`; otherwise a pixel would
            // change with its place in a group of four.
            const std::int64_t fx = std::clamp(tx, minTexX, maxTexX), fy = std::clamp(ty, minTexY, maxTexY);
            const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            const int ix1 = std::min(ix + 1, sx1), iy1 = std::min(iy + 1, sy1);
            const std::uint32_t* r0 = reinterpret_cast<const std::uint32_t*>(srcBase + iy * srcPitch);
            const std::uint32_t* r1 = reinterpret_cast<const std::uint32_t*>(srcBase + iy1 * srcPitch);
            return Texels{r0[ix],
                          r0[ix1],
                          r1[ix],
                          r1[ix1],
                          static_cast<int>((fx >> 8) & 0xff),
                          static_cast<int>((fy >> 8) & 0xff)};
        };
        // Four pixels at once, the same arithmetic in 16-bit lanes (the flat-area, clear and opaque
        // shortcuts above give what the full sums give, but a clear texel leaves the pixel as it was).
        auto four = [&](int x, std::int64_t tx, std::int64_t ty) {
            // (Gathered into registers straight away: going through memory stalls on every load.)
            const Texels p0 = fetch(tx, ty), p1 = fetch(tx + stepX, ty + stepY),
                         p2 = fetch(tx + 2 * stepX, ty + 2 * stepY),
                         p3 = fetch(tx + 3 * stepX, ty + 3 * stepY);
            // _mm_set_epi32 takes the highest lane first, so the reversed order puts the first
            // pixel lowest, where the load and store of the row have it.
            auto lanes = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
                return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b),
                                     static_cast<int>(a));
            };
            const __m128i a00 = lanes(p0.t00, p1.t00, p2.t00, p3.t00);
            const __m128i a10 = lanes(p0.t10, p1.t10, p2.t10, p3.t10);
            const __m128i a01 = lanes(p0.t01, p1.t01, p2.t01, p3.t01);
            const __m128i a11 = lanes(p0.t11, p1.t11, p2.t11, p3.t11);
            const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
            const __m128i zero = _mm_setzero_si128();
            // Every texel clear: each pixel stays as it is (what the sums below give).
            const __m128i anyAlpha =
                _mm_and_si128(_mm_or_si128(_mm_or_si128(a00, a10), _mm_or_si128(a01, a11)), alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(anyAlpha, zero)) == 0xffff) return;
            // Each pixel inside a flat opaque area, drawn untinted: the sums give the texel itself.
            if (plainModulate) {
                // One target pixel is in each 32-bit lane, and each must have four equal, opaque
                // texels. A single exception sends the whole group through the sums.
                const __m128i same =
                    _mm_and_si128(_mm_cmpeq_epi32(a00, a10),
                                  _mm_and_si128(_mm_cmpeq_epi32(a00, a01), _mm_cmpeq_epi32(a00, a11)));
                const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(a00, alphaMask), alphaMask);
                if (_mm_movemask_epi8(_mm_and_si128(same, opaque)) == 0xffff) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), a00);
                    return;
                }
            }
            // The weights in the 16-bit lanes of each pixel's channels (two pixels a vector).
            const __m128i wxPairs = [&] {
                // Doubles each weight to w0 w0 w1 w1 w2 w2 w3 w3. `half` doubles it once more, so
                // that all four channels of a pixel have its weight.
                const __m128i w = _mm_set_epi32(p3.wx, p2.wx, p1.wx, p0.wx);
                const __m128i w16 = _mm_packs_epi32(w, w);
                return _mm_unpacklo_epi16(w16, w16);
            }();
            const __m128i wyPairs = [&] {
                const __m128i w = _mm_set_epi32(p3.wy, p2.wy, p1.wy, p0.wy);
                const __m128i w16 = _mm_packs_epi32(w, w);
                return _mm_unpacklo_epi16(w16, w16);
            }();
            const __m128i full = _mm_set1_epi16(256), ff = _mm_set1_epi16(0xff);
            const __m128i alphaLane = _mm_set_epi16(0xff, 0, 0, 0, 0xff, 0, 0, 0);
            const __m128i mod16 =
                _mm_set_epi16(static_cast<short>(ma), static_cast<short>(mr), static_cast<short>(mg),
                              static_cast<short>(mb), static_cast<short>(ma), static_cast<short>(mr),
                              static_cast<short>(mg), static_cast<short>(mb));
            // Works in 16 bits because the largest input, 65025, plus 128 and the added high byte
            // comes to 65407, still below 65536.
            auto div255 = [](__m128i v) {  // Div255 in each lane
                const __m128i t = _mm_add_epi16(v, _mm_set1_epi16(128));
                return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            };
            // The weights add up to 256, so a sum is at most 65280 and fits an unsigned lane; the
            // logical shift reads it that way.
            auto lerp = [&](__m128i p, __m128i q, __m128i w) {
                return _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(full, w)), _mm_mullo_epi16(q, w)), 8);
            };
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            // Handles two of the four pixels: k picks the weights, 0 for the low pair and anything
            // else for the high pair. It returns the blended channels and also the tinted texels,
            // whose alpha is needed once both halves are packed.
            auto half = [&](__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i d16, int k) {
                const __m128i wx16 =
                    k == 0 ? _mm_unpacklo_epi32(wxPairs, wxPairs) : _mm_unpackhi_epi32(wxPairs, wxPairs);
                const __m128i wy16 =
                    k == 0 ? _mm_unpacklo_epi32(wyPairs, wyPairs) : _mm_unpackhi_epi32(wyPairs, wyPairs);
                __m128i t = lerp(lerp(p00, p10, wx16), lerp(p01, p11, wx16), wy16);
                if (!plainModulate) t = div255(_mm_mullo_epi16(t, mod16));
                const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3)),
                                                       _MM_SHUFFLE(3, 3, 3, 3));
                // The alpha lane takes sa * 255 + da * inv: divided, sa + Div255(da * inv).
                const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(t, _mm_or_si128(sa, alphaLane)),
                                                  _mm_mullo_epi16(d16, _mm_xor_si128(sa, ff)));
                return std::make_pair(div255(sum), t);
            };
            const auto lo =
                half(_mm_unpacklo_epi8(a00, zero), _mm_unpacklo_epi8(a10, zero), _mm_unpacklo_epi8(a01, zero),
                     _mm_unpacklo_epi8(a11, zero), _mm_unpacklo_epi8(d, zero), 0);
            const __m128i hiD = _mm_unpackhi_epi8(d, zero);
            const auto hi = half(_mm_unpackhi_epi8(a00, zero), _mm_unpackhi_epi8(a10, zero),
                                 _mm_unpackhi_epi8(a01, zero), _mm_unpackhi_epi8(a11, zero), hiD, 2);
            __m128i out = _mm_packus_epi16(lo.first, hi.first);
            // Done before clear pixels are put back, so that they keep the top byte they had, as
            // `pixel` leaves it by returning early.
            if (!keepAlpha) out = _mm_or_si128(out, alphaMask);
            // Looks at alpha after filtering and tinting, which can be 0 even where some of the
            // four texels were not clear.
            const __m128i clear =
                _mm_cmpeq_epi32(_mm_and_si128(_mm_packus_epi16(lo.second, hi.second), alphaMask), zero);
            out = _mm_or_si128(_mm_andnot_si128(clear, out), _mm_and_si128(clear, d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
        };
#endif
        // The pixels [from, to) of the row, each at whole steps from the row's start.
        auto span = [&](int from, int to) {
            // Counted from xStart instead of carried on from the previous span, so pixels after a
            // gap get the texels they would have had without it.
            std::int64_t sx = tx + stepX * (from - xStart), sy = ty + stepY * (from - xStart);
            int x = from;
#if defined(__SSE2__)
            for (; x + 4 <= to; x += 4, sx += stepX * 4, sy += stepY * 4) four(x, sx, sy);
#endif
            // Finishes what does not fill a group of four. Since both paths agree bit for bit, it
            // does not matter where a span is split.
            for (; x < to; ++x, sx += stepX, sy += stepY) pixel(x, sx, sy);
        };
        // Without a gap, both ends are xEnd: the first span is the whole row and the second is
        // empty.
        int gapFrom = xEnd, gapTo = xEnd;
        if (skipFrom >= xStart && skipFrom < xEnd && skipTo > skipFrom)
            gapFrom = skipFrom, gapTo = std::min(skipTo, xEnd);
        span(xStart, gapFrom);
        span(gapTo, xEnd);
    }
    // Rows with nothing to draw leave by `continue`, and the returns inside the lambdas end just
    // those, so each lock taken above is released here.
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

}  // namespace Engine

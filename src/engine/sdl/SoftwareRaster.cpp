#include "engine/sdl/SoftwareRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {

namespace {
// x / 255, rounded, for x in 0..65025.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}
}  // namespace

bool SoftwareRasterSupports(const SDL_Surface* target) {
    return target && (target->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                      target->format->format == SDL_PIXELFORMAT_RGB888);
}

bool CanDrawTexturedQuad(const SDL_Surface* target, const SDL_Surface* source, const Vec2 (&c)[4]) {
    if (!SoftwareRasterSupports(target) || source == nullptr ||
        source->format->format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    const Vec2 far = c[1] + (c[3] - c[0]);
    return std::abs(far.x - c[2].x) <= 0.05f && std::abs(far.y - c[2].y) <= 0.05f;
}

bool OpaqueInterior(SDL_Surface* source, const Rect& sourceRect, float& u0, float& v0, float& u1, float& v1) {
    if (source == nullptr || source->format->format != SDL_PIXELFORMAT_ARGB8888 || sourceRect.w < 8 ||
        sourceRect.h < 8)
        return false;
    const int sx0 = std::clamp(static_cast<int>(std::floor(sourceRect.x)), 0, source->w - 1);
    const int sy0 = std::clamp(static_cast<int>(std::floor(sourceRect.y)), 0, source->h - 1);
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
    int inset = 0;
    while (inset <= limit && !opaque(sx0 + inset, sy0 + inset, sx1 - inset, sy1 - inset)) ++inset;
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    if (inset > limit) return false;
    // A sample at texel position t (centres at +0.5) reads texels floor(t) and floor(t) + 1; one more texel
    // of margin keeps clear of rounding in the fixed-point stepping.
    const float tx0 = static_cast<float>(sx0 + inset + 1), tx1 = static_cast<float>(sx1 - inset - 2);
    const float ty0 = static_cast<float>(sy0 + inset + 1), ty1 = static_cast<float>(sy1 - inset - 2);
    if (tx0 >= tx1 || ty0 >= ty1) return false;
    u0 = (tx0 + 0.5f - sourceRect.x) / sourceRect.w;
    u1 = (tx1 + 0.5f - sourceRect.x) / sourceRect.w;
    v0 = (ty0 + 0.5f - sourceRect.y) / sourceRect.h;
    v1 = (ty1 + 0.5f - sourceRect.y) / sourceRect.h;
    return true;
}

bool DrawTexturedQuad(SDL_Surface* target, const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect,
                      const Vec2 (&c)[4], SDL_Color mod, const OpaqueCover* cover, const SDL_Rect* only) {
    if (!CanDrawTexturedQuad(target, source, c)) return false;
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
    const int clipX0 = std::max(0, clip.x), clipY0 = std::max(0, clip.y);
    const int clipX1 = std::min(target->w, clip.x + clip.w), clipY1 = std::min(target->h, clip.y + clip.h);
    int y0 = std::max(clipY0, static_cast<int>(std::floor(minY)));
    int y1 = std::min(clipY1, static_cast<int>(std::ceil(maxY)));
    // Rows are worked out one by one: leaving rows out changes nothing on the others.
    if (only) y0 = std::max(y0, only->y), y1 = std::min(y1, only->y + only->h);
    if (y0 >= y1 || clipX0 >= clipX1) return true;

    // (u, v) in [0, 1) across the quad: u = a*x + b*y + e, v = f*x + g*y + h for a pixel centre (x, y).
    const float a = ey.y / det, b = -ey.x / det, f = -ex.y / det, g = ex.x / det;
    const float e = -(a * c[0].x + b * c[0].y), h = -(f * c[0].x + g * c[0].y);

    // The same for the cover, when there is one that can be used.
    float ca = 0, cb = 0, ce = 0, cf = 0, cg = 0, ch = 0;
    bool covered = false;
    if (cover) {
        const Vec2 cex = cover->corners[1] - cover->corners[0], cey = cover->corners[3] - cover->corners[0];
        const float cdet = cex.x * cey.y - cex.y * cey.x;
        if (std::abs(cdet) > 1e-3f) {
            ca = cey.y / cdet, cb = -cey.x / cdet, cf = -cex.y / cdet, cg = cex.x / cdet;
            ce = -(ca * cover->corners[0].x + cb * cover->corners[0].y);
            ch = -(cf * cover->corners[0].x + cg * cover->corners[0].y);
            covered = true;
        }
    }

    const bool keepAlpha = target->format->format == SDL_PIXELFORMAT_ARGB8888;
    const bool plainModulate = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
    const std::int64_t minTexX = std::int64_t{sx0} << 16, maxTexX = std::int64_t{sx1} << 16;
    const std::int64_t minTexY = std::int64_t{sy0} << 16, maxTexY = std::int64_t{sy1} << 16;
    const std::uint32_t mr = mod.r, mg = mod.g, mb = mod.b, ma = mod.a;
    const auto* srcBase = static_cast<const std::uint8_t*>(source->pixels);
    const int srcPitch = source->pitch;

    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    auto* dstBase = static_cast<std::uint8_t*>(target->pixels);
    for (int y = y0; y < y1; ++y) {
        const float py = y + 0.5f;
        // The span of x where 0 <= u < 1 and 0 <= v < 1 on this row.
        float lo = static_cast<float>(clipX0), hi = static_cast<float>(clipX1);
        auto limit = [](float& lo, float& hi, float slope, float offset, float from,
                        float to) {  // from <= slope * x + offset < to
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
        int xStart = std::max(clipX0, static_cast<int>(std::ceil(lo - 0.5f)));
        int xEnd = std::min(clipX1, static_cast<int>(std::ceil(hi - 0.5f)));
        if (xStart >= xEnd) continue;
        // Pixels [skipFrom, skipTo) of the row are painted over by the cover: not drawn now.
        int skipFrom = xEnd, skipTo = xEnd;
        if (covered && y >= cover->clip.y && y < cover->clip.y + cover->clip.h) {
            float clo = static_cast<float>(cover->clip.x),
                  chi = static_cast<float>(cover->clip.x + cover->clip.w);
            limit(clo, chi, ca, cb * py + ce, cover->u0, cover->u1);
            limit(clo, chi, cf, cg * py + ch, cover->v0, cover->v1);
            // Whole pixels whose centres lie inside, one pixel in from each end.
            const int from = static_cast<int>(std::ceil(clo - 0.5f)) + 1;
            const int to = static_cast<int>(std::floor(chi - 0.5f));  // exclusive: one in from the end
            if (from < to && to > xStart && from < xEnd) {
                skipFrom = std::max(from, xStart);
                skipTo = std::min(to, xEnd);
            }
        }
        auto* row = reinterpret_cast<std::uint32_t*>(dstBase + y * target->pitch);
        // Texel coordinates move by a constant step along the row (16.16 fixed point).
        const float startX = xStart + 0.5f;
        const float tx0 = sourceRect.x + (a * startX + b * py + e) * sourceRect.w - 0.5f;
        const float ty0 = sourceRect.y + (f * startX + g * py + h) * sourceRect.h - 0.5f;
        std::int64_t tx = static_cast<std::int64_t>(tx0 * 65536.0f),
                     ty = static_cast<std::int64_t>(ty0 * 65536.0f);
        const std::int64_t stepX = static_cast<std::int64_t>(a * sourceRect.w * 65536.0f);
        const std::int64_t stepY = static_cast<std::int64_t>(f * sourceRect.h * 65536.0f);
        if (only) {
            // Whole steps from the row's own start: the texel position of every pixel stays the same.
            const int from = std::max(xStart, only->x);
            tx += stepX * (from - xStart), ty += stepY * (from - xStart);
            xStart = from;
            xEnd = std::min(xEnd, only->x + only->w);
            if (xStart >= xEnd) continue;
            if (skipTo > xStart) skipFrom = std::max(skipFrom, xStart);
        }
        for (int x = xStart; x < xEnd; ++x, tx += stepX, ty += stepY) {
            if (x == skipFrom) {
                const int jump = skipTo - skipFrom;
                tx += stepX * (jump - 1), ty += stepY * (jump - 1);
                x = skipTo - 1;
                continue;
            }
            // Bilinear sample at the texel grid (centres at +0.5), clamped to the source rectangle.
            const std::int64_t fx = std::clamp(tx, minTexX, maxTexX), fy = std::clamp(ty, minTexY, maxTexY);
            const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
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
                sa = Div255(sa * ma), sr = Div255(sr * mr), sg = Div255(sg * mg), sb = Div255(sb * mb);
            }
            if (sa == 0) continue;
            if (sa == 255) {
                row[x] = 0xff000000u | (sr << 16) | (sg << 8) | sb;
                continue;
            }
            const std::uint32_t d = row[x];
            const std::uint32_t inv = 255 - sa;
            const std::uint32_t r = Div255(sr * sa + ((d >> 16) & 0xff) * inv);
            const std::uint32_t gg = Div255(sg * sa + ((d >> 8) & 0xff) * inv);
            const std::uint32_t bb = Div255(sb * sa + (d & 0xff) * inv);
            const std::uint32_t outA = keepAlpha ? sa + Div255((d >> 24) * inv) : 0xff;
            row[x] = (outA << 24) | (r << 16) | (gg << 8) | bb;
        }
    }
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return true;
}

}  // namespace Engine

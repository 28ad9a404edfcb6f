// The software renderer's own blends and kept scaled copies must give SDL's pixels exactly: the blend
// functions against SDL's blits over every alpha, channel and target value, and whole drawings (fills with
// fractional edges, tinted and faded copies, scaled copies cut by their clip or reaching off the picture,
// scaled copies kept as the colours of their rows) with the renderer's own blits on and off.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "PixelSupport.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SoftwareRaster.h"

using namespace Engine;

namespace {

using EngineTest::Argb;
using EngineTest::Differences;
using EngineTest::Next;
using EngineTest::Row;

TEST(SoftwareBlend, MatchesSdlOnThisSdl) {
    EXPECT_TRUE(BlendsMatchSdl());
}

// Every (alpha, source channel, target channel) of a copy without modulation, on all four channels.
TEST(SoftwareBlend, PlainCopyMatchesSdlForEveryValue) {
    constexpr int kSide = 4096;  // 2^24 pixels: source alpha, source value, target value
    SurfacePtr src = Argb(kSide, kSide), theirs = Argb(kSide, kSide), ours = Argb(kSide, kSide);
    ASSERT_TRUE(src && theirs && ours);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>(y) * kSide + x;
            const std::uint32_t a = i >> 16, v = (i >> 8) & 0xff, w = i & 0xff;
            Row(src.get(), y)[x] = a << 24 | v << 16 | w << 8 | (v ^ w);
            Row(theirs.get(), y)[x] = Row(ours.get(), y)[x] = w << 24 | w << 16 | v << 8 | (255 - w);
        }
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    ASSERT_EQ(SDL_BlitSurface(src.get(), nullptr, theirs.get(), nullptr), 0);
    BlendCopy(ours.get(), {0, 0, kSide, kSide}, src.get(), 0, 0, kSide, kSide, 0, 0, {255, 255, 255, 255});
    EXPECT_EQ(Differences(theirs.get(), ours.get()), 0);
}

// Tinted and faded copies, and blended fills, over random pixels (and fully clear and opaque ones).
TEST(SoftwareBlend, ModulatedCopiesAndFillsMatchSdl) {
    constexpr int kW = 1024, kH = 512;
    SurfacePtr src = Argb(kW, kH), base = Argb(kW, kH), theirs = Argb(kW, kH), ours = Argb(kW, kH);
    ASSERT_TRUE(src && base && theirs && ours);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint32_t s = Next(seed);
            if (x % 8 == 0) s |= 0xff000000u;
            if (x % 8 == 1) s &= 0x00ffffffu;
            Row(src.get(), y)[x] = s;
            Row(base.get(), y)[x] = Next(seed);
        }
    auto reset = [&] {
        for (SDL_Surface* t : {theirs.get(), ours.get()})
            for (int y = 0; y < kH; ++y) std::memcpy(Row(t, y), Row(base.get(), y), kW * 4);
    };
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    const SDL_Color mods[] = {{255, 255, 255, 1}, {255, 255, 255, 254}, {0, 0, 0, 0},
                              {1, 128, 255, 255}, {200, 31, 255, 77},   {255, 255, 254, 255},
                              {13, 250, 128, 190}};
    for (const SDL_Color m : mods) {
        SCOPED_TRACE(testing::Message()
                     << "modulate " << int(m.r) << " " << int(m.g) << " " << int(m.b) << " " << int(m.a));
        reset();
        SDL_SetSurfaceColorMod(src.get(), m.r, m.g, m.b);
        SDL_SetSurfaceAlphaMod(src.get(), m.a);
        // A part of the source to a place cut by the clip.
        SDL_Rect from{5, 7, 900, 400}, to{-20, 130, 0, 0};
        SDL_Rect clip{0, 100, 700, 300};
        SDL_SetClipRect(theirs.get(), &clip);
        ASSERT_EQ(SDL_BlitSurface(src.get(), &from, theirs.get(), &to), 0);
        BlendCopy(ours.get(), clip, src.get(), 5, 7, 900, 400, -20, 130, m);
        EXPECT_EQ(Differences(theirs.get(), ours.get()), 0);
    }
    SDL_SetClipRect(theirs.get(), nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(theirs.get());
    ASSERT_NE(renderer, nullptr);
    const SDL_Color fills[] = {
        {0, 0, 0, 1}, {0, 0, 0, 128}, {250, 17, 99, 200}, {255, 255, 255, 254}, {9, 8, 7, 0}};
    for (const SDL_Color c : fills) {
        SCOPED_TRACE(testing::Message()
                     << "fill " << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a));
        reset();
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        const SDL_Rect r{-3, 20, kW - 100, kH};
        SDL_RenderFillRect(renderer, &r);
        SDL_RenderFlush(renderer);
        BlendFill(ours.get(), {0, 0, kW, kH}, r, c);
        EXPECT_EQ(Differences(theirs.get(), ours.get()), 0);
    }
    SDL_DestroyRenderer(renderer);
}

// A picture whose every row is one colour, kept as those colours, blends as the whole picture.
TEST(SoftwareBlend, RowsOfOneColourBlendAsTheirWholePicture) {
    constexpr int kW = 300, kH = 200;
    SurfacePtr picture = Argb(kW, kH), base = Argb(kW, kH), whole = Argb(kW, kH), rows = Argb(kW, kH);
    ASSERT_TRUE(picture && base && whole && rows);
    std::uint32_t seed = 31;
    std::vector<std::uint32_t> colours(kH);
    for (int y = 0; y < kH; ++y) {
        colours[y] = Next(seed);
        if (y % 5 == 0) colours[y] |= 0xff000000u;
        if (y % 5 == 1) colours[y] &= 0x00ffffffu;
        std::fill_n(Row(picture.get(), y), kW, colours[y]);
        for (int x = 0; x < kW; ++x) Row(base.get(), y)[x] = Next(seed);
    }
    const SDL_Color mods[] = {{255, 255, 255, 255}, {255, 255, 255, 77}, {13, 250, 128, 190}};
    const SDL_Rect clips[] = {{0, 0, kW, kH}, {17, 60, 201, 97}};
    for (const SDL_Color m : mods)
        for (const SDL_Rect& clip : clips) {
            for (SDL_Surface* t : {whole.get(), rows.get()})
                for (int y = 0; y < kH; ++y) std::memcpy(Row(t, y), Row(base.get(), y), kW * 4);
            // Placed partly off the picture, the clip cutting into it.
            BlendCopy(whole.get(), clip, picture.get(), 0, 0, kW - 40, kH - 30, -9, 41, m);
            BlendRows(rows.get(), clip, colours.data(), kW - 40, kH - 30, -9, 41, m);
            EXPECT_EQ(Differences(whole.get(), rows.get()), 0)
                << int(m.r) << " " << int(m.g) << " " << int(m.b) << " " << int(m.a) << " clip " << clip.x;
        }
}

QuadCommand Quad(TextureInfo t, Rect source, float x, float y, float w, float h, Color color,
                 std::optional<RectI> clip = std::nullopt) {
    QuadCommand q;
    q.texture = t;
    q.source = source;
    q.corners[0] = {x, y};
    q.corners[1] = {x + w, y};
    q.corners[2] = {x + w, y + h};
    q.corners[3] = {x, y + h};
    q.color = color;
    q.clip = clip;
    return q;
}

// The same drawing through a renderer with its own blits and one leaving everything to SDL.
TEST(SoftwareBlend, RendererDrawsTheSamePixelsAsSdlAlone) {
    constexpr int kW = 300, kH = 400;
    SurfacePtr picture = Argb(64, 48);
    ASSERT_TRUE(picture);
    std::uint32_t seed = 777;
    for (int y = 0; y < picture->h; ++y)
        for (int x = 0; x < picture->w; ++x) {
            const int edge = std::min({x, y, picture->w - 1 - x, picture->h - 1 - y});
            const std::uint32_t a = edge == 0 ? 0 : edge < 3 ? 60 * edge : 255;
            Row(picture.get(), y)[x] = a << 24 | (Next(seed) & 0xffffff);
        }
    // A panel's middle: a gradient down it, every row one colour, some of them partly clear.
    SurfacePtr gradient = Argb(40, 30);
    ASSERT_TRUE(gradient);
    for (int y = 0; y < gradient->h; ++y)
        std::fill_n(Row(gradient.get(), y), gradient->w,
                    static_cast<std::uint32_t>(y < 4 ? 50 * y : 255) << 24 | (Next(seed) & 0xffffff));
    std::unique_ptr<SdlRenderer> sides[2];
    for (int i = 0; i < 2; ++i) {
        sides[i] = SdlRenderer::CreateOffscreen(kW, kH);
        ASSERT_TRUE(sides[i]);
        sides[i]->SetOwnBlits(i == 0);
    }
    const Rect whole{0, 0, 64, 48}, part{6, 4, 30, 20};
    const Color plain = Color::White(), faded{1, 1, 1, 0.4f}, tinted{0.9f, 0.3f, 0.6f, 0.8f};
    for (int frame = 0; frame < 2; ++frame) {
        for (auto& side : sides) {
            const TextureInfo t = side->AddTexture("picture", picture.get());
            ASSERT_TRUE(t.Valid());
            const TextureInfo g = side->AddTexture("gradient", gradient.get());
            ASSERT_TRUE(g.Valid());
            side->BeginFrame({}, Color{0.2f, 0.4f, 0.3f, 1});
            const float shift = frame * 0.37f;
            side->DrawQuad(Quad(t, whole, 10 + shift, 10, 64, 48, plain));       // straight
            side->DrawQuad(Quad(t, whole, 40.6f, 30.2f, 64, 48, tinted));        // straight, tinted
            side->DrawQuad(Quad(t, part, 20, 70, 97.5f + shift, 61.3f, faded));  // scaled
            side->DrawQuad(Quad(t, whole, 150, 60, 120, 90, tinted, RectI{0, 0, 200, 400}));  // cut by clip
            side->DrawQuad(
                Quad(t, whole, 180, 200, 200, 150, plain, RectI{170, 190, 80, 80}));         // off the edge
            side->DrawQuad(Quad(t, whole, -30.5f, 330, 90, 100, faded));                     // off the edge
            side->DrawQuad(Quad({}, {}, 5.7f, 150.2f, 120.6f, 0.4f, Color{0, 0, 0, 0.5f}));  // under a pixel
            side->DrawQuad(
                Quad({}, {}, -8.2f, 160.9f, 200.3f, 70.8f, Color{1, 0.5f, 0, 0.3f}, RectI{0, 0, 150, 400}));
            side->DrawQuad(Quad(t, part, 60, 180, 29.2f, 19.8f, plain));  // scaled down
            // Rows of one colour scaled up, faded and tinted, and scaled down.
            side->DrawQuad(Quad(g, {0, 0, 40, 30}, 100, 210, 183.4f + shift, 171.2f, plain));
            side->DrawQuad(Quad(g, {3, 2, 30, 25}, 20, 250, 251, 97.6f, tinted));
            side->DrawQuad(Quad(g, {0, 0, 40, 30}, 230, 340, 27.5f, 21, faded));
            side->EndFrame();
        }
        EXPECT_EQ(Differences(sides[0]->OffscreenSurface(), sides[1]->OffscreenSurface()), 0)
            << "frame " << frame;
    }
}

}  // namespace

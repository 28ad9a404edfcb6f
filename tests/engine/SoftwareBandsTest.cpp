// A region drawn in bands on several threads must come out exactly as the same drawings made one after
// another over the whole region: fills, copies, blended copies, rows and fills, and turned quads (with the
// parts a later opaque quad covers left out), on bands of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "PixelSupport.h"
#include "engine/render/Image.h"
#include "engine/sdl/SoftwareBands.h"
#include "engine/sdl/SoftwareRaster.h"

using namespace Engine;

namespace {

using EngineTest::Argb;
using EngineTest::Differences;
using EngineTest::Next;
using EngineTest::Row;

// A card-like picture: clear corners, soft edges, an opaque inside with flat areas and detail.
SurfacePtr Card(int w, int h, std::uint32_t seed) {
    SurfacePtr s = Argb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            const std::uint32_t a = edge == 0 ? 0 : edge < 4 ? 60 * edge : 255;
            const std::uint32_t rgb = (x / 8 + y / 8) % 3 == 0 ? 0xf0f0f0 : Next(seed) & 0xffffff;
            Row(s.get(), y)[x] = a << 24 | rgb;
        }
    return s;
}

// Turned corners of a w x h quad centred at (cx, cy).
void Turned(float cx, float cy, float w, float h, float degrees, Vec2 (&c)[4]) {
    const float r = degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
    const Vec2 ex{cs * w / 2, sn * w / 2}, ey{-sn * h / 2, cs * h / 2};
    const Vec2 at{cx, cy};
    c[0] = at - ex - ey, c[1] = at + ex - ey, c[2] = at + ex + ey, c[3] = at - ex + ey;
}

struct Scene {
    static constexpr int kW = 420, kH = 700;
    SurfacePtr felt = Argb(kW, kH), card = Card(70, 98, 5), other = Card(64, 90, 9);
    SDL_Rect region{13, 41, 380, 610};
    struct TurnedQuad {
        SDL_Surface* source;
        Rect sourceRect;
        Vec2 corners[4];
        SDL_Color color;
        SDL_Rect clip;
    };
    std::vector<TurnedQuad> quads;
    OpaqueCover cover;                 // the last quad's opaque inside, for the ones before it
    std::vector<std::uint32_t> shade;  // a panel's middle kept as the colours of its rows

    Scene() {
        std::uint32_t seed = 99;
        for (int y = 0; y < 230; ++y)
            shade.push_back(static_cast<std::uint32_t>(y % 7 * 40) << 24 | (Next(seed) & 0xffffff));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) Row(felt.get(), y)[x] = 0xff000000u | (Next(seed) & 0x3f7f3f);
        const SDL_Rect all{0, 0, kW, kH};
        for (int i = 0; i < 12; ++i) {
            TurnedQuad q{i % 2 ? card.get() : other.get(), {}, {}, {255, 255, 255, 255}, all};
            q.sourceRect = i % 2 ? Rect{0, 0, 70, 98} : Rect{2.5f, 1, 58, 85};
            Turned(60.f + 27 * i, 90.f + 45 * i, 140 + 3.f * i, 196, -40.f + 13 * i, q.corners);
            if (i % 3 == 1) q.color = {230, 200, 255, 170};  // tinted and faded
            if (i == 4) q.clip = {100, 150, 200, 180};       // cut by its clip
            quads.push_back(q);
        }
        const TurnedQuad& top = quads.back();
        std::copy(std::begin(top.corners), std::end(top.corners), std::begin(cover.corners));
        EXPECT_TRUE(OpaqueInterior(top.source, top.sourceRect, cover.u0, cover.v0, cover.u1, cover.v1));
        cover.clip = region;
    }

    // The drawings one after another, straight into `target`.
    void DrawDirect(SDL_Surface* target, bool between = false) const {
        const std::uint32_t clear = 0xff203040u;
        for (int y = region.y; y < region.y + region.h; ++y)
            std::fill_n(Row(target, y) + region.x, region.w, clear);
        BlendCopy(target, region, felt.get(), 0, 0, kW, kH, 0, 0, {255, 255, 255, 255});
        BlendFill(target, region, {30, 500, 300, 90}, {0, 0, 0, 100});
        BlendCopy(target, region, card.get(), 0, 0, 70, 98, 300, 20, {200, 255, 120, 200});
        BlendRows(target, region, shade.data(), 250, static_cast<int>(shade.size()), 40, 300,
                  {255, 255, 255, 180});
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const TurnedQuad& q = quads[i];
            DrawTexturedQuad(target, q.clip, q.source, q.sourceRect, q.corners, q.color,
                             i + 1 < quads.size() && i >= 8 ? &cover : nullptr, &region);
            if (i == 5 && between) Between(target);
        }
    }

    // A drawing between the quads (serial: drawn whole in its turn, between the bands before and after).
    void Between(SDL_Surface* target) const {
        BlendFill(target, region, {50, 200, 300, 260}, {200, 30, 90, 150});
    }

    // `target`: the picture the serial drawing goes to (none: left out).
    BandOps Record(SDL_Surface* target = nullptr) const {
        BandOps ops;
        ops.Fill(region, region, 0xff203040u);
        ops.Copy(region, felt.get(), 0, 0, {0, 0, kW, kH});  // paints over the clearing fill: that goes
        ops.BlendCopy(region, felt.get(), 0, 0, {0, 0, kW, kH}, {255, 255, 255, 255});
        ops.BlendFill(region, {30, 500, 300, 90}, {0, 0, 0, 100});
        ops.BlendCopy(region, card.get(), 0, 0, {300, 20, 70, 98}, {200, 255, 120, 200});
        ops.BlendRows(region, shade.data(), {40, 300, 250, static_cast<int>(shade.size())},
                      {255, 255, 255, 180});
        for (std::size_t i = 0; i < quads.size(); ++i) {
            const TurnedQuad& q = quads[i];
            ops.Quad(q.clip, q.source, q.sourceRect, q.corners, q.color,
                     i + 1 < quads.size() && i >= 8 ? &cover : nullptr, region);
            if (i == 5 && target) ops.Serial([this, target] { Between(target); });
        }
        return ops;
    }
};

// The start of every test picture: the same noise, so that what was not drawn shows too.
void Noise(SDL_Surface* s) {
    std::uint32_t seed = 4242;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) Row(s, y)[x] = Next(seed);
}

TEST(SoftwareBands, BandsOnThreadsGiveTheOnePassPicture) {
    const Scene scene;
    SurfacePtr once = Argb(Scene::kW, Scene::kH);
    Noise(once.get());
    scene.DrawDirect(once.get());
    const BandOps ops = scene.Record();
    // The felt's copy paints over the clearing fill wholly: the fill is dropped, nothing else.
    ASSERT_EQ(ops.Size(), 5 + scene.quads.size());
    EXPECT_EQ(ops.Ops().front().kind, BandOp::Kind::Copy);

    // With a drawing only SDL would make between the quads, drawn in its turn on the calling thread.
    SurfacePtr onceWith = Argb(Scene::kW, Scene::kH);
    Noise(onceWith.get());
    scene.DrawDirect(onceWith.get(), true);
    for (int threads : {1, 2, 4, 7}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        BandPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        SurfacePtr banded = Argb(Scene::kW, Scene::kH);
        const BandOps withSerial = scene.Record(banded.get());
        for (int round = 0; round < 3; ++round) {  // the threads serve region after region
            Noise(banded.get());
            pool.Draw(ops, banded.get(), scene.region, 0);
            EXPECT_EQ(Differences(once.get(), banded.get()), 0) << "round " << round;
            Noise(banded.get());
            pool.Draw(withSerial, banded.get(), scene.region, 0);
            EXPECT_EQ(Differences(onceWith.get(), banded.get()), 0) << "round " << round << ", serial";
        }
    }
    // Bands of any height, drawn in any order.
    for (int rows : {1, 3, 16, 97}) {
        SurfacePtr banded = Argb(Scene::kW, Scene::kH);
        Noise(banded.get());
        std::vector<int> starts;
        for (int y = scene.region.y; y < scene.region.y + scene.region.h; y += rows) starts.push_back(y);
        for (std::size_t i = starts.size(); i-- > 0;) ops.Draw(banded.get(), starts[i], starts[i] + rows);
        EXPECT_EQ(Differences(once.get(), banded.get()), 0) << rows << " rows a band";
    }
}

// Why the bands are rows and turned quads are cut with `only`: a turned quad's texel steps start at each
// row's own start, so cutting its clip (or its columns) moves its sampling; the comparison above sees that.
TEST(SoftwareBands, CuttingTurnedQuadsByTheirClipIsCaught) {
    const Scene scene;
    SurfacePtr once = Argb(Scene::kW, Scene::kH), cut = Argb(Scene::kW, Scene::kH);
    Noise(once.get());
    Noise(cut.get());
    const Scene::TurnedQuad& q = scene.quads[5];
    DrawTexturedQuad(once.get(), q.clip, q.source, q.sourceRect, q.corners, q.color, nullptr, &scene.region);
    // Columns by their clip: differs.
    for (int x = 0; x < Scene::kW; x += 37) {
        const SDL_Rect strip{x, 0, 37, Scene::kH};
        DrawTexturedQuad(cut.get(), strip, q.source, q.sourceRect, q.corners, q.color, nullptr,
                         &scene.region);
    }
    EXPECT_GT(Differences(once.get(), cut.get()), 0);
    // Columns by `only`, and rows either way: the same.
    Noise(cut.get());
    for (int x = 0; x < Scene::kW; x += 37) {
        const SDL_Rect only{std::max(x, scene.region.x), scene.region.y,
                            std::min(x + 37, scene.region.x + scene.region.w) - std::max(x, scene.region.x),
                            scene.region.h};
        if (only.w > 0)
            DrawTexturedQuad(cut.get(), q.clip, q.source, q.sourceRect, q.corners, q.color, nullptr, &only);
    }
    EXPECT_EQ(Differences(once.get(), cut.get()), 0);
}

}  // namespace

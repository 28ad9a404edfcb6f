#include "engine/render/PictureFacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/render/Image.h"

using namespace Engine;

namespace {
SurfacePtr Picture(int w, int h, std::uint32_t seed, bool opaque) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<std::uint32_t>(random()) | (opaque ? 0xff000000u : 0);
    }
    return s;
}

std::uint32_t& At(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// The GPU's filter of the whole picture drawn over w x h, one channel at a time.
std::uint32_t Filtered(SDL_Surface* s, int w, int h, int x, int y) {
    auto tap = [](int from, int to, int i, int& i0, int& i1) {
        const double u = std::clamp((i + 0.5) * from / to - 0.5, 0.0, from - 1.0);
        i0 = static_cast<int>(std::floor(u));
        i1 = std::min(i0 + 1, from - 1);
        return static_cast<std::uint32_t>(std::lround((u - i0) * 256));
    };
    int x0, x1, y0, y1;
    const std::uint32_t fx = tap(s->w, w, x, x0, x1), fy = tap(s->h, h, y, y0, y1);
    std::uint32_t px = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto ch = [&](int cx, int cy) { return (At(s, cx, cy) >> shift) & 0xffu; };
        const std::uint32_t top = ch(x0, y0) * (256 - fx) + ch(x1, y0) * fx;
        const std::uint32_t bottom = ch(x0, y1) * (256 - fx) + ch(x1, y1) * fx;
        px |= ((top * (256 - fy) + bottom * fy + (1u << 15)) >> 16) << shift;
    }
    return px;
}
}  // namespace

// Opaque throughout or not, and which blocks are, as each pixel says: a single clear pixel anywhere, in the
// partial blocks of the right and bottom edges too, and nearly opaque alphas.
TEST(PictureFacts, OpacityAndOpaqueBlocksFollowEveryPixel) {
    struct Case {
        int w, h, clearX, clearY;
        std::uint32_t alpha;
    };
    const Case cases[] = {{16, 12, -1, -1, 0},    {16, 12, 0, 0, 0},  {16, 12, 15, 11, 0x7f},
                          {18, 13, 17, 12, 0xfe}, {18, 13, 16, 5, 0}, {18, 13, 9, 12, 0},
                          {3, 2, 2, 1, 0},        {1, 1, 0, 0, 0xfe}, {1, 1, -1, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " clear at " << c.clearX << "," << c.clearY);
        SurfacePtr s = Picture(c.w, c.h, 7, true);
        if (c.clearX >= 0)
            At(s.get(), c.clearX, c.clearY) = (At(s.get(), c.clearX, c.clearY) & 0xffffff) | c.alpha << 24;
        const PictureFacts facts = LearnPicture(s.get(), 0, 0);
        EXPECT_EQ(facts.opaque, c.clearX < 0);
        if (facts.opaque) {
            EXPECT_TRUE(facts.opaqueBlocks.empty());
            continue;
        }
        ASSERT_EQ(facts.blocksWide, (c.w + 3) / 4);
        ASSERT_EQ(facts.blocksHigh, (c.h + 3) / 4);
        for (int by = 0; by < facts.blocksHigh; ++by)
            for (int bx = 0; bx < facts.blocksWide; ++bx)
                EXPECT_EQ(facts.opaqueBlocks[static_cast<std::size_t>(by * facts.blocksWide + bx)],
                          !(bx == c.clearX / 4 && by == c.clearY / 4))
                    << "block " << bx << "," << by;
    }
}

// An opaque picture larger than the screen is fitted to it exactly as the GPU filters it, channel by
// channel (whole and odd ratios, one way only); smaller, transparent or on an unknown screen: not fitted.
TEST(PictureFacts, FittedCopyIsTheGpusFilterOfEachChannel) {
    struct Case {
        int w, h, outW, outH;
        bool opaque, fitted;
    };
    const Case cases[] = {{64, 40, 32, 20, true, true},  {97, 53, 30, 41, true, true},
                          {50, 30, 50, 17, true, true},  {40, 40, 40, 40, true, false},
                          {40, 40, 41, 20, true, false}, {64, 40, 32, 20, false, false},
                          {64, 40, 0, 0, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " on " << c.outW << "x" << c.outH);
        SurfacePtr s = Picture(c.w, c.h, static_cast<std::uint32_t>(c.w * 31 + c.outW), c.opaque);
        const PictureFacts facts = LearnPicture(s.get(), c.outW, c.outH);
        EXPECT_TRUE(facts.For(c.outW, c.outH));
        ASSERT_EQ(facts.fitted != nullptr, c.fitted);
        if (!facts.fitted) continue;
        ASSERT_EQ(facts.fitted->w, c.outW);
        ASSERT_EQ(facts.fitted->h, c.outH);
        int differ = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x)
                differ += At(facts.fitted.get(), x, y) != Filtered(s.get(), c.outW, c.outH, x, y);
        EXPECT_EQ(differ, 0);
    }
    // Channels at their extremes (where a carry between them would show).
    SurfacePtr s = Picture(9, 7, 1, true);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) At(s.get(), x, y) = (x + y) % 2 ? 0xffffffffu : 0xff00ff00u;
    const PictureFacts facts = LearnPicture(s.get(), 4, 3);
    ASSERT_TRUE(facts.fitted);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(facts.fitted.get(), x, y), Filtered(s.get(), 4, 3, x, y));
}

// Pictures decoded ahead learn their facts for the screen named, before it or after they were handed over;
// taken for another screen they are learnt again by the renderer (For says so).
TEST(PictureFacts, PicturesDecodedAheadLearnForTheScreenAsked) {
    SurfacePtr opaque = Picture(48, 30, 3, true), clear = Picture(20, 20, 4, false);
    const std::string dir = testing::TempDir();
    ASSERT_TRUE(SavePng(opaque.get(), dir + "/facts_opaque.png"));
    ASSERT_TRUE(SavePng(clear.get(), dir + "/facts_clear.png"));
    const auto opaqueBytes = ReadFileBytes(dir + "/facts_opaque.png").value();
    const auto clearBytes = ReadFileBytes(dir + "/facts_clear.png").value();

    DecodeAhead(opaqueBytes);  // before the screen is known
    LearnAheadFor(24, 15);
    DecodeAhead(clearBytes);  // after
    DecodedPicture first = DecodePicture(opaqueBytes), second = DecodePicture(clearBytes);
    ASSERT_TRUE(first.pixels && first.facts && second.pixels && second.facts);
    EXPECT_TRUE(first.facts->For(24, 15));
    EXPECT_TRUE(first.facts->opaque);
    ASSERT_TRUE(first.facts->fitted);
    EXPECT_EQ(At(first.facts->fitted.get(), 5, 5), Filtered(first.pixels.get(), 24, 15, 5, 5));
    EXPECT_FALSE(second.facts->opaque);
    EXPECT_EQ(second.facts->blocksWide, 5);

    LearnAheadFor(0, 0);  // no more
    DecodeAhead(opaqueBytes);
    DecodedPicture plain = DecodePicture(opaqueBytes);
    ASSERT_TRUE(plain.pixels);
    EXPECT_FALSE(plain.facts.has_value());
    EXPECT_FALSE(DecodePicture(opaqueBytes).facts.has_value());  // decoded now, not ahead
    EXPECT_EQ(DecodedAheadCount(), 0u);
}

/*
 * Draws quads and texts through the SDL renderer into an offscreen picture of 200 x 200 pixels and
 * checks the captured pixels, the frame's statistics and the state of the caches. Each test gets a
 * fresh renderer from the fixture, so textures, cached texts and counts start empty. A frame goes
 * through one helper that begins it, runs the test's drawing commands, asks for a capture, ends
 * the frame and hands the picture back. Statistics are read after that helper returns and describe
 * the frame just ended, while textures and texts live on from frame to frame.
 */
#include "engine/sdl/SdlRenderer.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Image.h"

using namespace Engine;

namespace {

// Corners run clockwise from the top left, with y growing downwards: {10, 10, 50, 50} gives
// (10,10), (60,10), (60,60), (10,60). A texture's source rectangle is laid on them in the same
// order, so tests mirror or turn a picture just by moving the corners.
QuadCommand Solid(Rect r, Color c, std::optional<RectI> clip = std::nullopt) {
    QuadCommand q;
    q.corners[0] = {r.x, r.y};
    q.corners[1] = {r.x + r.w, r.y};
    q.corners[2] = {r.x + r.w, r.y + r.h};
    q.corners[3] = {r.x, r.y + r.h};
    q.color = c;
    q.clip = clip;
    return q;
}

// The corners follow the same order as in Solid; the box they form is what the text is aligned in.
TextCommand TextIn(Rect r, std::string s, float size, Color c, HAlign align = HAlign::Center) {
    TextCommand t;
    t.text = std::move(s);
    t.pixelSize = size;
    t.color = c;
    t.align = align;
    t.corners[0] = {r.x, r.y};
    t.corners[1] = {r.x + r.w, r.y};
    t.corners[2] = {r.x + r.w, r.y + r.h};
    t.corners[3] = {r.x, r.y + r.h};
    return t;
}

// A PNG file's bytes: a w x h picture whose left half is red and right half blue.
std::vector<std::uint8_t> TwoColourPng(int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    // The right half takes the rest of the width, so odd widths are covered too: a width of 3
    // splits into 1 and 2.
    SDL_Rect left{0, 0, w / 2, h}, right{w / 2, 0, w - w / 2, h};
    SDL_FillRect(s.get(), &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s.get(), &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    const auto path =
        std::filesystem::temp_directory_path() / ("spades_two_colour_" + std::to_string(getpid()) + ".png");
    // An ASSERT here would not compile, because it returns without a value and this function
    // returns bytes.
    EXPECT_TRUE(SavePng(s.get(), path.string()));
    auto bytes = ReadFileBytes(path.string());
    std::filesystem::remove(path);
    // Empty bytes stand for a file that could not be read, and a caller can test for them.
    return bytes.value_or(std::vector<std::uint8_t>{});
}

bool Near(Rgba c, int r, int g, int b, int tolerance = 6) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

class SdlRendererTest : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so the tests may use the renderer
    // without checking it.
    void SetUp() override {
        std::string error;
        renderer = SdlRenderer::CreateOffscreen(200, 200, &error);
        ASSERT_TRUE(renderer) << error;
        viewport = Viewport{};
        viewport.windowWidth = viewport.windowHeight = 200;
    }
    // The capture has to be requested before EndFrame and can be collected only after it. The
    // result may be null, so tests check it before reading pixels.
    SurfacePtr Frame(const std::function<void()>& draw, Color clear = Color::Black()) {
        renderer->BeginFrame(viewport, clear);
        draw();
        renderer->CaptureNextFrame();
        renderer->EndFrame();
        return renderer->TakeCapture();
    }
    // Pixels of the picture inside r whose ink is at least half-covered.
    static int Ink(SDL_Surface* s, RectI r, const std::function<bool(Rgba)>& isInk) {
        int n = 0;
        // The rectangle is half-open and is not cut to the picture here, so callers must keep it
        // within 200 x 200.
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (isInk(PixelAt(s, x, y))) ++n;
        return n;
    }
    std::unique_ptr<SdlRenderer> renderer;
    Viewport viewport;
};

}  // namespace

TEST_F(SdlRendererTest, SolidQuadsWithTintOpacityAndClipping) {
    auto pic = Frame([&] {
        renderer->DrawQuad(Solid({10, 10, 50, 50}, Color::Hex(0xff0000ff)));
        // Commands are painted in the order given: this white square has to come first for the
        // half-transparent blue to blend over it.
        renderer->DrawQuad(Solid({100, 10, 50, 50}, Color::White()));
        renderer->DrawQuad(Solid({100, 10, 50, 50}, Color{0, 0, 1, 0.5f}));  // half-transparent blue on white
        renderer->DrawQuad(Solid({100, 100, 80, 80}, Color{0, 1, 0, 1}, RectI{100, 100, 20, 20}));
        renderer->DrawQuad(Solid({10, 100, 50, 50}, Color::White(), RectI{10, 100, 0, 0}));  // clipped away
    });
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(PixelAt(pic.get(), 30, 30), 255, 0, 0));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 5, 5), 0, 0, 0));
    // Half of the white remains in red and green, 255 * 0.5 = 127.5, while blue gets a half from
    // each layer and stays at 255.
    EXPECT_TRUE(Near(PixelAt(pic.get(), 125, 35), 127, 127, 255, 8));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 110, 110), 0, 255, 0));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 150, 150), 0, 0, 0));  // outside the clip
    EXPECT_TRUE(Near(PixelAt(pic.get(), 30, 120), 0, 0, 0));   // empty clip draws nothing
    // Five quads were sent, but the one with the empty clip is not counted.
    EXPECT_EQ(renderer->Stats().quads, 4);
}

TEST_F(SdlRendererTest, RotatedQuadCoversItsCornersOnly) {
    // A square turned 45 degrees around (100, 100).
    QuadCommand q = Solid({}, Color{1, 1, 0, 1});
    // Top, right, bottom and left tip, each 40 pixels from the centre. A point is inside when its
    // x and y distances from (100, 100) add up to less than 40.
    q.corners[0] = {100, 60};
    q.corners[1] = {140, 100};
    q.corners[2] = {100, 140};
    q.corners[3] = {60, 100};
    auto pic = Frame([&] { renderer->DrawQuad(q); });
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(PixelAt(pic.get(), 100, 100), 255, 255, 0));
    // The distances are 0 + 34, so this is 6 pixels inside the top tip.
    EXPECT_TRUE(Near(PixelAt(pic.get(), 100, 66), 255, 255, 0));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 134, 100), 255, 255, 0));
    // Here they are 34 + 34 = 68, well outside, though a square spanning 60 to 140 would cover the
    // point.
    EXPECT_TRUE(Near(PixelAt(pic.get(), 66, 66), 0, 0, 0));  // the corner of the unturned square is empty
    EXPECT_TRUE(Near(PixelAt(pic.get(), 135, 135), 0, 0, 0));
}

TEST_F(SdlRendererTest, TexturesLoadOnceAndDrawSubRectangles) {
    const auto png = TwoColourPng(8, 4);
    ASSERT_FALSE(png.empty());
    int loads = 0;
    // Counting the calls shows whether a texture came from the cache or was loaded anew.
    auto load = [&]() -> std::optional<std::vector<std::uint8_t>> {
        ++loads;
        return png;
    };
    const TextureInfo t = renderer->GetTexture("Textures/two.png", load);
    ASSERT_TRUE(t.Valid());
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.height, 4);
    EXPECT_EQ(renderer->GetTexture("Textures/two.png", load).id, t.id);
    EXPECT_EQ(loads, 1);

    auto pic = Frame([&] {
        QuadCommand blue = Solid({0, 0, 60, 60}, Color::White());
        blue.texture = t;
        // The source is in pixels of the picture, not in fractions: x from 4 to 8 of a picture 8
        // wide.
        blue.source = {4, 0, 4, 4};  // the right (blue) half only
        renderer->DrawQuad(blue);
        QuadCommand red = Solid({100, 0, 60, 60}, Color{0.5f, 0.5f, 0.5f, 1});  // tinted darker
        red.texture = t;
        red.source = {0, 0, 4, 4};
        renderer->DrawQuad(red);
    });
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(PixelAt(pic.get(), 30, 30), 0, 0, 255));
    // The tint multiplies each channel: 255 * 0.5 is about 128 for red, and the zeros stay zero.
    EXPECT_TRUE(Near(PixelAt(pic.get(), 130, 30), 128, 0, 0, 8));

    // After ClearTextures the old id draws nothing and the picture loads again.
    renderer->ClearTextures();
    auto cleared = Frame([&] {
        QuadCommand q = Solid({0, 0, 60, 60}, Color::White());
        q.texture = t;
        q.source = {0, 0, 8, 4};
        renderer->DrawQuad(q);
    });
    EXPECT_TRUE(Near(PixelAt(cleared.get(), 30, 30), 0, 0, 0));
    EXPECT_TRUE(renderer->GetTexture("Textures/two.png", load).Valid());
    // Clearing also forgets the key, so the loader runs a second time.
    EXPECT_EQ(loads, 2);
}

TEST_F(SdlRendererTest, PicturesPreparedTogetherAreTheTexturesGetTextureFinds) {
    // Decoded side by side, made into textures at once: GetTexture then loads nothing, and the pixels are
    // those a texture decoded on its own has. A picture that cannot be decoded stays a failure.
    std::vector<Renderer::EncodedPicture> pictures{{"a.png", TwoColourPng(8, 4)},
                                                   {"b.png", TwoColourPng(6, 10)},
                                                   {"c.png", TwoColourPng(20, 2)},
                                                   {"bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3}}};
    // All four keys get a result here, the undecodable one included.
    renderer->PrepareTextures(pictures);
    int loads = 0;
    auto load = [&]() -> std::optional<std::vector<std::uint8_t>> {
        ++loads;
        return TwoColourPng(8, 4);
    };
    // The loader would return an 8 x 4 picture, so the height of 10 and the width of 20 below can
    // come only from the prepared pictures.
    const TextureInfo a = renderer->GetTexture("a.png", load);
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(8, 4));
    EXPECT_EQ(renderer->GetTexture("b.png", load).height, 10);
    EXPECT_EQ(renderer->GetTexture("c.png", load).width, 20);
    EXPECT_FALSE(renderer->GetTexture("bad.png", load).Valid());
    EXPECT_EQ(loads, 0);
    // This key was not prepared, so it takes the ordinary way through the loader and gives a
    // texture of the same content to compare with.
    const TextureInfo alone = renderer->GetTexture("alone.png", load);
    EXPECT_EQ(loads, 1);
    for (const TextureInfo& t : {a, alone}) {
        auto pic = Frame([&] {
            // The picture is enlarged ten times: x = 10 falls in source column 1, which is red,
            // and x = 70 in column 7, which is blue.
            QuadCommand q = Solid({0, 0, 80, 40}, Color::White());
            q.texture = t;
            q.source = {0, 0, 8, 4};
            renderer->DrawQuad(q);
        });
        ASSERT_TRUE(pic);
        EXPECT_TRUE(Near(PixelAt(pic.get(), 10, 20), 255, 0, 0));
        EXPECT_TRUE(Near(PixelAt(pic.get(), 70, 20), 0, 0, 255));
    }
    // Keys it has are left alone.
    std::vector<Renderer::EncodedPicture> again{{"a.png", TwoColourPng(3, 3)}, {"b.png", TwoColourPng(3, 3)}};
    renderer->PrepareTextures(again);
    // The second batch offers 3 x 3 pictures under the same keys. The unchanged id and width show
    // that the first texture was kept, so a TextureInfo handed out earlier still holds.
    EXPECT_EQ(renderer->GetTexture("a.png", load).id, a.id);
    EXPECT_EQ(renderer->GetTexture("a.png", load).width, 8);
}

TEST_F(SdlRendererTest, BrokenOrMissingPicturesGiveNoTexture) {
    int loads = 0;
    auto garbage = [&]() -> std::optional<std::vector<std::uint8_t>> {
        ++loads;
        return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 1, 2, 3};
    };
    EXPECT_FALSE(renderer->GetTexture("bad.png", garbage).Valid());
    EXPECT_FALSE(renderer->GetTexture("bad.png", garbage).Valid());
    EXPECT_EQ(loads, 1);  // a failure is remembered, not retried every frame
    // A loader may also report that there is no file by returning an empty optional.
    EXPECT_FALSE(
        renderer->GetTexture("missing.png", [] { return std::optional<std::vector<std::uint8_t>>{}; })
            .Valid());
    // Even a null loader is accepted for an unknown key and gives an invalid texture.
    EXPECT_FALSE(renderer->GetTexture("none.png", nullptr).Valid());
}

TEST_F(SdlRendererTest, TextInkIsLegibleInItsColourAndAligned) {
    const Rect box{0, 20, 200, 60};
    auto isYellow = [](Rgba c) { return c.r > 200 && c.g > 200 && c.b < 80; };
    // The threshold is low on purpose: the checks for empty areas must notice faint antialiased
    // edges too, while isYellow accepts only strongly covered pixels.
    auto isLit = [](Rgba c) { return c.r + c.g + c.b > 150; };
    for (const char* s : {"Spades", "♠♥♣♦", "黑桃王牌"}) {
        auto pic = Frame([&] { renderer->DrawText(TextIn(box, s, 36, Color{1, 1, 0, 1})); });
        ASSERT_TRUE(pic) << s;
        EXPECT_GT(Ink(pic.get(), {0, 20, 200, 60}, isYellow), 60) << s;
        // The box covers rows 20 to 79. These two areas end at row 17 and start at row 82, which
        // leaves two pixels of tolerance on either side.
        EXPECT_EQ(Ink(pic.get(), {0, 0, 200, 18}, isLit), 0) << s;    // nothing above the box
        EXPECT_EQ(Ink(pic.get(), {0, 82, 200, 118}, isLit), 0) << s;  // nor below
    }
    // Left- and right-aligned ink hugs its side.
    auto left = Frame([&] { renderer->DrawText(TextIn(box, "Nil", 30, Color::White(), HAlign::Left)); });
    auto right = Frame([&] { renderer->DrawText(TextIn(box, "Nil", 30, Color::White(), HAlign::Right)); });
    // Ink must be present near the wanted side and absent at the far one; the second check rules
    // out text that is centred or stretched over the box.
    EXPECT_GT(Ink(left.get(), {0, 20, 40, 60}, isLit), 20);
    EXPECT_EQ(Ink(left.get(), {150, 20, 50, 60}, isLit), 0);
    EXPECT_GT(Ink(right.get(), {160, 20, 40, 60}, isLit), 20);
    EXPECT_EQ(Ink(right.get(), {0, 20, 50, 60}, isLit), 0);
}

TEST_F(SdlRendererTest, TextTexturesAreCachedAcrossColoursAndFrames) {
    const Rect box{0, 0, 200, 50};
    Frame([&] { renderer->DrawText(TextIn(box, "Bags 3", 24, Color::White())); });
    // The count is per frame: one text was shaped in this one.
    EXPECT_EQ(renderer->Stats().textRenders, 1);
    auto red = Frame([&] { renderer->DrawText(TextIn(box, "Bags 3", 24, Color{1, 0, 0, 1})); });
    EXPECT_EQ(renderer->Stats().textRenders, 0);  // a new colour is a tint of the same texture
    EXPECT_GT(Ink(red.get(), {0, 0, 200, 50}, [](Rgba c) { return c.r > 200 && c.g < 60; }), 20);
    Frame([&] { renderer->DrawText(TextIn(box, "Bags 3", 30, Color::White())); });
    EXPECT_EQ(renderer->Stats().textRenders, 1);
    // The size is part of what identifies a cached text and the colour is not, so three frames
    // leave two entries: one at 24 and one at 30.
    EXPECT_EQ(renderer->TextCacheEntries(), 2u);
}

TEST_F(SdlRendererTest, TextCacheForgetsTheLongestUnusedTextsPastItsBudget) {
    renderer->SetTextCacheBudget(64 * 1024);
    const Rect box{0, 0, 200, 40};
    // Thirty different texts in one frame take more than the 65536 bytes allowed.
    Frame([&] {
        for (int i = 0; i < 30; ++i)
            renderer->DrawText(TextIn(box, "Round " + std::to_string(i), 24, Color::White()));
    });
    EXPECT_GT(renderer->TextCacheBytes(), 64u * 1024);  // the frame's own texts are never dropped
    // Only one text is in use now, so the other 29 may be dropped until the cache fits its budget
    // again.
    Frame([&] { renderer->DrawText(TextIn(box, "Round 29", 24, Color::White())); });
    EXPECT_LE(renderer->TextCacheBytes(), 64u * 1024);
    EXPECT_LT(renderer->TextCacheEntries(), 30u);
    Frame([&] { renderer->DrawText(TextIn(box, "Round 29", 24, Color::White())); });
    EXPECT_EQ(renderer->Stats().textRenders, 0);  // the text in use stayed
    // This text was last drawn in the first frame and was the first one there, which puts it among
    // the earliest to go.
    Frame([&] { renderer->DrawText(TextIn(box, "Round 0", 24, Color::White())); });
    EXPECT_EQ(renderer->Stats().textRenders, 1);  // an old one is shaped again
}

TEST_F(SdlRendererTest, TextCacheKeepsItsSpareBeyondTheTextsOnShow) {
    renderer->SetTextCacheBudget(64 * 1024);
    const Rect box{0, 0, 200, 40};
    auto texts = [&](const std::string& prefix) {
        for (int i = 0; i < 20; ++i)
            renderer->DrawText(TextIn(box, prefix + std::to_string(i), 24, Color::White()));
    };
    // Two frames with no text in common: once the second has ended, the twenty texts of the first
    // are merely spare.
    Frame([&] { texts("Round "); });
    Frame([&] { texts("Trick "); });
    const std::size_t onShow = renderer->TextBytesOnShow();
    ASSERT_GT(onShow, 64u * 1024);  // more than the spare on show
    // Those stay, and so does a spare's worth of the texts before them: they do not count against it.
    EXPECT_GT(renderer->TextCacheBytes(), onShow + 16u * 1024);
    // The budget limits the spare texts alone. With 100 KiB on show, for example, the total must
    // lie above 116 KiB and be at most 164 KiB.
    EXPECT_LE(renderer->TextCacheBytes(), onShow + 64u * 1024);
    // Drawing the same twenty again shapes nothing, so none of the texts on show was dropped to
    // meet the budget.
    Frame([&] { texts("Trick "); });
    EXPECT_EQ(renderer->Stats().textRenders, 0);
}

TEST_F(SdlRendererTest, MirroredAndTurnedPicturesKeepTheirOrientation) {
    const TextureInfo t = renderer->GetTexture("two", [] { return std::optional(TwoColourPng(8, 4)); });
    ASSERT_TRUE(t.Valid());
    auto pic = Frame([&] {
        // Mirrored left to right: blue on the left.
        QuadCommand mirrored = Solid({}, Color::White());
        mirrored.texture = t;
        mirrored.source = {0, 0, 8, 4};
        // Corners 0 and 3 carry the picture's left edge and now lie at x = 60, while its right
        // edge lies at x = 0.
        mirrored.corners[0] = {60, 0};
        mirrored.corners[1] = {0, 0};
        mirrored.corners[2] = {0, 60};
        mirrored.corners[3] = {60, 60};
        renderer->DrawQuad(mirrored);
        // Turned a quarter clockwise: the picture's left (red) half lies at the top.
        QuadCommand turned = mirrored;
        // The picture's top edge now runs down the right side, from (160,100) to (160,160), and
        // its left edge, between corners 0 and 3, lies along the top. Red therefore fills y from
        // 100 to 130 and blue the rest.
        turned.corners[0] = {160, 100};
        turned.corners[1] = {160, 160};
        turned.corners[2] = {100, 160};
        turned.corners[3] = {100, 100};
        renderer->DrawQuad(turned);
        // The same, cut by a clip that keeps only its upper third.
        turned.clip = RectI{0, 0, 200, 20};
        // Moved up by 100 the square covers y from 0 to 60, and the clip keeps rows 0 to 19, which
        // are all red.
        for (auto& c : turned.corners) c.y -= 100;
        renderer->DrawQuad(turned);
    });
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Near(PixelAt(pic.get(), 10, 30), 0, 0, 255));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 50, 30), 255, 0, 0));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 130, 110), 255, 0, 0));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 130, 150), 0, 0, 255));
    EXPECT_TRUE(Near(PixelAt(pic.get(), 130, 10), 255, 0, 0));
    // Without the clip this point would be blue, so black shows that turned quads are cut as well.
    EXPECT_TRUE(Near(PixelAt(pic.get(), 130, 40), 0, 0, 0));   // below the clip
    EXPECT_TRUE(Near(PixelAt(pic.get(), 170, 130), 0, 0, 0));  // beside the turned quad
    // The software renderer copies straight pictures and fills turned ones itself.
    EXPECT_EQ(renderer->Stats().rectDraws, 1);
    EXPECT_EQ(renderer->Stats().turnedDraws, 2);

    // A frame of an atlas never shows its neighbour: the red half turned 30 degrees has no blue edge.
    auto edge = Frame([&] {
        QuadCommand q = Solid({}, Color::White());
        q.texture = t;
        q.source = {0, 0, 4, 4};
        // Half-sides of 40 pixels along axes turned by 30 degrees (cosine 0.866, sine 0.5). Corner
        // 0, for example, lands at about (85.4, 45.4), and the whole square stays within 55 pixels
        // of the centre, inside the area counted below.
        const Vec2 centre{100, 100}, ex{0.866f * 40, 0.5f * 40}, ey{-0.5f * 40, 0.866f * 40};
        q.corners[0] = centre - ex - ey;
        q.corners[1] = centre + ex - ey;
        q.corners[2] = centre + ex + ey;
        q.corners[3] = centre - ex + ey;
        renderer->DrawQuad(q);
    });
    // The square is 80 x 80 = 6400 pixels, so 5000 leaves room for edge pixels that are only
    // partly covered.
    EXPECT_GT(Ink(edge.get(), {40, 40, 120, 120}, [](Rgba c) { return c.r > 200; }), 5000);
    // Blue begins in the column right after the source rectangle. A filter that read past the
    // rectangle's edge would mix some of it in, and even a trace above 8 fails.
    EXPECT_EQ(Ink(edge.get(), {40, 40, 120, 120}, [](Rgba c) { return c.b > 8; }), 0);
}

TEST_F(SdlRendererTest, NonFiniteCornersAreDropped) {
    auto pic = Frame([&] {
        QuadCommand q = Solid({0, 0, 50, 50}, Color::White());
        // One bad coordinate is enough for the whole quad to be dropped, before it is counted or
        // drawn.
        q.corners[2].x = std::numeric_limits<float>::quiet_NaN();
        renderer->DrawQuad(q);
    });
    EXPECT_EQ(renderer->Stats().quads, 0);
    EXPECT_TRUE(Near(PixelAt(pic.get(), 10, 10), 0, 0, 0));
}

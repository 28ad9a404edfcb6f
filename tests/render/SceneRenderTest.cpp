// A node scene drawn through the frame loop: headless (commands only) and through the SDL software
// renderer into a picture that is written as a PNG and checked pixel by pixel.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/App.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Image.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/SdlRenderer.h"

using namespace Engine;

namespace {

// 1080 x 2400 scene units in a 270 x 600 picture: 4 units per pixel.
constexpr int kWidth = 270;
constexpr int kHeight = 600;

Node& Box(Node& parent, const char* name, Vec2 position, Vec2 size, Color color) {
    Node& n = parent.CreateChild(name);
    n.position = position;
    n.size = size;
    n.Image().color = color;
    return n;
}

// Background, a red box in the middle, a blue box turned 45 degrees, a half-faded white box, a clipped
// panel whose child sticks out, texts in English, suit signs and Chinese, and an inactive box.
void BuildScene(Node& root) {
    Node& bg = root.CreateChild("Background");
    bg.Stretch();
    bg.Image().color = Color::Hex(0x0b3d2eff);
    Box(root, "Red", {0, 0}, {200, 200}, Color::Hex(0xff0000ff)).anchorMin = {0.5f, 0.5f};
    Node& blue = Box(root, "Blue", {-300, -600}, {200, 200}, Color::Hex(0x0000ffff));
    blue.rotation = 45;
    Node& faded = Box(root, "Faded", {300, -600}, {200, 200}, Color::White());
    faded.opacity = 0.5f;
    Node& panel = Box(root, "Panel", {0, -900}, {400, 100}, Color::Hex(0x333333ff));
    panel.clip = true;
    Box(panel, "Overflow", {0, 0}, {800, 40}, Color::Hex(0xffff00ff));
    Node& hidden = Box(root, "Hidden", {0, 600}, {200, 200}, Color::Hex(0xff00ffff));
    hidden.SetActive(false);

    Node& title = root.CreateChild("Title");
    title.position = {0, 900};
    title.size = {1000, 160};
    title.Text().text = "Spades ♠♥♣♦";
    title.Text().size = 110;
    title.Text().color = Color::Hex(0xffd700ff);
    Node& chinese = root.CreateChild("Chinese");
    chinese.position = {0, 700};
    chinese.size = {1000, 140};
    chinese.Text().text = "黑桃 · 叫牌";
    chinese.Text().size = 100;
    chinese.Text().color = Color::White();
}

Vec2 ScenePixel(const Viewport& vp, Vec2 centreOffset) {
    return vp.SceneToWindow(Vec2{540, 1200} + centreOffset);
}

bool Near(Rgba c, int r, int g, int b, int tolerance = 10) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

int CountInk(SDL_Surface* s, RectI r, const std::function<bool(Rgba)>& ink) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (ink(PixelAt(s, x, y))) ++n;
    return n;
}

}  // namespace

TEST(SceneRender, HeadlessRendererSeesEveryVisibleNodeOnce) {
    HeadlessRenderer renderer;
    App::Options options;
    options.renderer = &renderer;
    options.windowWidth = kWidth;
    options.windowHeight = kHeight;
    App app(std::move(options));
    BuildScene(app.Root());
    app.Step(1.0 / 120);
    ASSERT_EQ(renderer.FramesEnded(), 1u);
    // Background, red, blue, faded, panel, overflow: six quads (the inactive box is not drawn), two texts.
    EXPECT_EQ(renderer.Stats().quads, 6);
    EXPECT_EQ(renderer.Stats().texts, 2);
    ASSERT_EQ(renderer.Texts().size(), 2u);
    EXPECT_EQ(renderer.Texts()[0].text, "Spades ♠♥♣♦");
    EXPECT_NEAR(renderer.Texts()[0].pixelSize, 110.0f / 4, 0.01f);
    // The overflowing child carries the panel's clip rectangle (400 x 100 units = 100 x 25 pixels).
    const auto& overflow = renderer.Quads()[5];
    ASSERT_TRUE(overflow.clip.has_value());
    EXPECT_NEAR(overflow.clip->w, 100, 1);  // rounded outwards to whole pixels
    EXPECT_NEAR(overflow.clip->h, 25, 1);
    // Nothing changed: the next frame is not drawn again.
    app.Step(1.0 / 120);
    EXPECT_EQ(renderer.FramesEnded(), 1u);
    app.Root().Find("Red")->rotation = 10;
    app.Step(1.0 / 120);
    EXPECT_EQ(renderer.FramesEnded(), 2u);
}

TEST(SceneRender, SoftwareScreenshotShowsTheScene) {
    auto renderer = SdlRenderer::CreateOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    App::Options options;
    options.renderer = renderer.get();
    options.windowWidth = kWidth;
    options.windowHeight = kHeight;
    App app(std::move(options));
    BuildScene(app.Root());
    app.Step(1.0 / 120);

    const std::string path = std::string(SPADES_BINARY_DIR) + "/render_scene_test.png";
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(WriteScreenshot(app, *renderer, path, &error)) << error;
    SurfacePtr shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot) << IMG_GetError();
    ASSERT_EQ(shot->w, kWidth);
    ASSERT_EQ(shot->h, kHeight);
    const Viewport& vp = app.GetViewport();
    auto at = [&](Vec2 offset) {
        Vec2 p = ScenePixel(vp, offset);
        return PixelAt(shot.get(), static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(Near(at({0, 0}), 255, 0, 0));               // red box in the middle
    EXPECT_TRUE(Near(at({90, 90}), 255, 0, 0));             // its corner region
    EXPECT_TRUE(Near(at({130, 0}), 0x0b, 0x3d, 0x2e));      // background just beside it
    EXPECT_TRUE(Near(at({-300, -600}), 0, 0, 255));         // turned blue box: centre
    EXPECT_TRUE(Near(at({-300, -470}), 0, 0, 255));         // its top point reaches 141 units up
    EXPECT_TRUE(Near(at({-210, -510}), 0x0b, 0x3d, 0x2e));  // where the unturned corner would be
    // Half-faded white over the background.
    EXPECT_TRUE(Near(at({300, -600}), (255 + 0x0b) / 2, (255 + 0x3d) / 2, (255 + 0x2e) / 2, 6));
    EXPECT_TRUE(Near(at({0, -900}), 255, 255, 0));         // the child inside the panel
    EXPECT_TRUE(Near(at({300, -900}), 0x0b, 0x3d, 0x2e));  // clipped outside the panel
    EXPECT_TRUE(Near(at({0, 600}), 0x0b, 0x3d, 0x2e));     // the inactive box is not drawn

    // Text ink: gold title, white Chinese line, each inside its rectangle.
    const Vec2 titleTl = ScenePixel(vp, {-500, 980}), titleBr = ScenePixel(vp, {500, 820});
    const RectI titleBox{int(titleTl.x), int(titleTl.y), int(titleBr.x - titleTl.x),
                         int(titleBr.y - titleTl.y)};
    EXPECT_GT(CountInk(shot.get(), titleBox, [](Rgba c) { return c.r > 200 && c.g > 170 && c.b < 60; }), 150);
    const Vec2 zhTl = ScenePixel(vp, {-500, 770}), zhBr = ScenePixel(vp, {500, 630});
    const RectI zhBox{int(zhTl.x), int(zhTl.y), int(zhBr.x - zhTl.x), int(zhBr.y - zhTl.y)};
    EXPECT_GT(CountInk(shot.get(), zhBox, [](Rgba c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 150);
}

TEST(SceneRender, NineSlicedPictureKeepsItsBordersWhenStretched) {
    // A 30 x 30 frame: 10-pixel red border, blue middle.
    const auto folder = std::filesystem::temp_directory_path() / ("spades_nine_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 255, 0, 0, 255));
        SDL_Rect middle{10, 10, 10, 10};
        SDL_FillRect(s.get(), &middle, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        ASSERT_TRUE(SavePng(s.get(), (folder / "frame.png").string()));
    }
    auto renderer = SdlRenderer::CreateOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer);
    App::Options options;
    options.renderer = renderer.get();
    options.windowWidth = kWidth;
    options.windowHeight = kHeight;
    App app(std::move(options));
    app.Sprites().SetResolver(SpriteCache::FileResolver(folder.string()));
    Node& panel = app.Root().CreateChild("Panel");
    panel.size = {800, 400};  // 200 x 100 pixels
    ImagePart& image = panel.Image();
    image.sprite = "frame.png";
    image.borderLeft = image.borderRight = image.borderTop = image.borderBottom = 10;
    image.borderScale = 4;  // 40 units = 10 pixels on screen
    app.Step(1.0 / 120);
    std::string error;
    const std::string path = std::string(SPADES_BINARY_DIR) + "/render_nine_slice_test.png";
    ASSERT_TRUE(WriteScreenshot(app, *renderer, path, &error)) << error;
    SurfacePtr shot(IMG_Load(path.c_str()));
    ASSERT_TRUE(shot);
    // The panel spans pixels x 35..235, y 250..350.
    EXPECT_TRUE(Near(PixelAt(shot.get(), 135, 300), 0, 0, 255));  // middle stretched
    EXPECT_TRUE(Near(PixelAt(shot.get(), 215, 300), 0, 0, 255));  // 20 px from the right edge: middle
    for (auto [x, y] : {std::pair{38, 253}, {135, 253}, {232, 300}, {135, 347}, {38, 300}})
        EXPECT_TRUE(Near(PixelAt(shot.get(), x, y), 255, 0, 0)) << x << "," << y;  // borders keep 10 px
    EXPECT_TRUE(Near(PixelAt(shot.get(), 30, 300), 0, 0, 0));                      // outside
    std::filesystem::remove_all(folder);
}

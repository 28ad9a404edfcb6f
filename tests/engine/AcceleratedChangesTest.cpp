// The accelerated renderer keeps its picture between frames and draws a frame as its changes: every frame
// must come out as a whole frame of the same scene does, while things move, turn, fade, change order,
// appear and go. Runs on SDL's offscreen video driver with its GL renderer (skipped where it has none).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"

using namespace Engine;

namespace {
// Set once this process has loaded a GL driver (see __lsan_is_turned_off below).
std::atomic<bool> glDriverLoaded{false};
}  // namespace

// LeakSanitizer asks this at exit. Mesa's GL driver, loaded by these tests, leaves allocations it never
// frees (and unloads the code that made them, so they cannot be told apart by a suppression): in a process
// that loaded it, the leak check is off. Every test runs in its own process, so the others keep it.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() {
    return glDriverLoaded.load() ? 1 : 0;
}

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 800;

// Soft-edged picture with detail, so that filtering and blending show.
std::string WritePicture(const std::filesystem::path& dir, const std::string& name, int w, int h, int seed,
                         bool opaque) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            const std::uint32_t a = opaque ? 255 : edge == 0 ? 0 : edge == 1 ? 120 : 255;
            std::uint32_t r = (x * 255 / w + seed * 40) & 0xff, g = (y * 255 / h) & 0xff;
            std::uint32_t b = ((x ^ y) * 7 + seed * 90) & 0xff;
            if (edge < 4) r = g = b = 30;
            px[y * (s->pitch / 4) + x] = a << 24 | r << 16 | g << 8 | b;
        }
    const std::string path = (dir / name).string();
    EXPECT_TRUE(SavePng(s.get(), path));
    return path;
}

struct GlWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    ~GlWindow() {
        renderer.reset();
        if (window) SDL_DestroyWindow(window);
    }
    // False when there is no accelerated renderer to draw with.
    bool Open() {
        glDriverLoaded = true;
        window = SDL_CreateWindow("changes", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        if (!window) return false;
        PrepareAcceleratedRenderer();  // as the game's window makes it
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!r) return false;
        renderer = std::make_unique<SdlRenderer>(r, true);
        return true;
    }
};

// An app drawing through `gl`'s window, as a frame of changes or whole; null when there is no accelerated
// renderer to draw with.
std::unique_ptr<App> OpenApp(GlWindow& gl, bool changes) {
    if (!gl.Open()) return nullptr;
    gl.renderer->SetDrawChanges(changes);
    App::Options o;
    o.renderer = gl.renderer.get();
    o.windowWidth = kWidth;
    o.windowHeight = kHeight;
    return std::make_unique<App>(std::move(o));
}

// The same scene on an app of its own, drawn through its own window.
struct Side {
    GlWindow gl;
    std::unique_ptr<App> app;
    Node* cards[3] = {};
    Node* chip = nullptr;
    Node* label = nullptr;
    Node* strip = nullptr;
    Node* badge = nullptr;
    Node* dim = nullptr;
    Node* result = nullptr;
    Node* hidden = nullptr;

    bool Open(bool changes, const std::string& felt, float feltAlpha, const std::string& card,
              const std::string& panel) {
        app = OpenApp(gl, changes);
        if (!app) return false;
        Node& root = app->Root();
        // Under the felt: seen only through a faded one (it comes, changes and goes).
        hidden = &root.CreateChild("Hidden");
        hidden->Stretch();
        hidden->Image().color = Color{0.9f, 0.1f, 0.1f, 1};
        hidden->SetActive(false);
        Node& bg = root.CreateChild("Felt");
        bg.Stretch();
        bg.Image().sprite = felt;
        // Faded, the clear colour shows through (regions must be cleared); opaque, it covers them.
        bg.image->color = Color{1, 1, 1, feltAlpha};
        Node& box = root.CreateChild("Panel");
        box.position = {-200, 500};
        box.size = {520, 300};
        box.Image().sprite = panel;
        box.image->borderLeft = box.image->borderRight = box.image->borderTop = box.image->borderBottom = 10;
        box.image->color = Color{1, 1, 1, 0.85f};
        box.clip = true;
        strip = &box.CreateChild("Strip");
        strip->size = {700, 60};
        strip->Image().color = Color{0.9f, 0.8f, 0.1f, 0.7f};
        for (int i = 0; i < 3; ++i) {
            Node& c = root.CreateChild("Card" + std::to_string(i));
            c.position = {-300.f + 250 * i, -500};
            c.size = {240, 340};
            c.rotation = -20.f + 20 * i;
            c.Image().sprite = card;
            cards[i] = &c;
        }
        chip = &root.CreateChild("Chip");
        chip->position = {300, 200};
        chip->size = {90, 90};
        chip->Image().color = Color{0.2f, 0.4f, 1, 0.6f};
        label = &root.CreateChild("Label");
        label->position = {0, 900};
        label->size = {900, 140};
        label->Text().text = "Tricks 0 / 3";
        label->text->size = 70;
        // A backdrop over everything but the badge, faded in later (nothing to draw while clear).
        dim = &root.CreateChild("Dim");
        dim->Stretch();
        dim->Image().color = Color{0, 0, 0, 0.6f};
        dim->opacity = 0;
        // An opaque panel over the backdrop, shown and grown while it fades in.
        result = &root.CreateChild("Result");
        result->position = {0, 200};
        result->size = {600, 700};
        result->Image().sprite = felt;
        result->SetActive(false);
        badge = &root.CreateChild("Badge");
        badge->position = {350, -50};
        badge->size = {200, 80};
        badge->Text().text = "Nil";
        badge->text->size = 50;
        badge->text->color = Color{1, 0.3f, 0.3f, 1};
        badge->Canvas().sortingOrder = 5;
        return true;
    }

    // What happens on frame `f` (the same on both sides).
    void Act(int f) {
        if (f >= 2 && f <= 9) {
            const float k = (f - 1) / 8.f;
            cards[0]->position = {-300 + 400 * k, -500 + 800 * k};
            cards[0]->rotation = -20 + 55 * k;
            chip->opacity = 1 - 0.9f * k;
        }
        if (f == 10) cards[0]->SetAsFirstSibling();  // now under the felt: hidden
        if (f == 11) cards[0]->SetAsLastSibling();   // and back on top
        if (f == 14) label->text->text = "Tricks 1 / 3";
        if (f == 14) hidden->SetActive(true);
        if (f == 15) hidden->image->color = Color{0.1f, 0.9f, 0.1f, 1};
        if (f == 16) hidden->Destroy();
        if (f >= 14 && f <= 17) strip->position.x = 50.f * (f - 13);
        if (f == 18) cards[1]->Destroy();
        if (f == 20) badge->SetActive(false);
        if (f >= 20 && f <= 23) cards[2]->scale = {1 + 0.1f * (f - 19), 1 + 0.1f * (f - 19)};
        if (f == 24) badge->SetActive(true);
        if (f == 26) {
            chip->position = {-400, -1100};  // half off the screen
            label->scale = {1.4f, 1.4f};
        }
        if (f >= 28 && f < 36) cards[2]->rotation += 3;
        // The backdrop fades in over a scene that stays (then a card under it turns, and it fades on).
        if (f >= 36 && f <= 41) dim->opacity = 0.15f * (f - 35);
        if (f == 37) result->SetActive(true);
        if (f >= 38 && f <= 41) result->scale = {1 + 0.05f * (f - 37), 1 + 0.05f * (f - 37)};
        if (f == 42) cards[2]->rotation += 5;
        if (f == 43) dim->opacity = 1;
    }
};

// The largest difference of any channel between two pictures of the same size, and how many channels differ.
int WorstDifference(const SDL_Surface* a, const SDL_Surface* b, int* differ = nullptr) {
    int worst = 0, count = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* ra = static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch;
        const auto* rb = static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch;
        for (int i = 0; i < a->w * 4; ++i) {
            const int d = std::abs(ra[i] - rb[i]);
            worst = std::max(worst, d);
            count += d > 0;
        }
    }
    if (differ) *differ = count;
    return worst;
}

class AcceleratedChanges : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        if (!StartSdlVideo("offscreen", &error)) GTEST_SKIP() << "no offscreen video: " << error;
    }
};

// The felt: small and faded (stretched, blended over the clear colour) or a large opaque picture at full
// alpha (stored at the window's size, drawn without blending, regions under it not cleared).
struct FeltCase {
    const char* name;
    int width, height;
    float alpha;
};

class AcceleratedChangesOf : public AcceleratedChanges, public ::testing::WithParamInterface<FeltCase> {};

TEST_P(AcceleratedChangesOf, EveryFrameIsTheWholeFrame) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("spades-gl-changes-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const FeltCase& c = GetParam();
    const std::string felt = WritePicture(dir, "felt.png", c.width, c.height, 1, true);
    const std::string card = WritePicture(dir, "card.png", 60, 84, 2, false);
    const std::string panel = WritePicture(dir, "panel.png", 32, 32, 3, false);

    Side whole, changes;
    if (!whole.Open(false, felt, c.alpha, card, panel) || !changes.Open(true, felt, c.alpha, card, panel)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    }
    changes.gl.renderer->SetCountFilled(true);
    int partial = 0, compared = 0;
    long long redrawn = 0;
    for (int f = 0; f < 44; ++f) {
        for (Side* s : {&whole, &changes}) {
            s->Act(f);
            s->gl.renderer->CaptureNextFrame();
            s->app->Step(1.0 / 60);
        }
        const SdlRenderer::FrameStats& stats = changes.gl.renderer->Stats();
        // The fade changes the whole screen: after its first frame, what lies under the backdrop is
        // copied, not drawn again, and the frame is drawn as its changes.
        if (f >= 37 && f <= 41) {
            EXPECT_EQ(stats.regions, 1) << "frame " << f;
            // And the black backdrop is the copy darkened, not a pass of its own over it.
            EXPECT_EQ(stats.veiled, 1) << "frame " << f;
        }
        // Nor is the copy drawn where the opaque panel over it paints (the panel is 200 x 233 pixels or
        // more): the screen filled about once, not once and the panel again.
        if (f >= 38 && f <= 41) {
            EXPECT_LT(stats.filledPixels, kWidth * kHeight + 200 * 233 / 2) << "frame " << f;
        }
        // Under an opaque felt the screen under it comes, changes and goes unseen: only the strip and the
        // label are drawn again.
        if (c.alpha == 1.0f && f >= 14 && f <= 16) {
            EXPECT_GT(stats.regions, 0) << "frame " << f;
            EXPECT_LT(stats.regionPixels, kWidth * kHeight / 4) << "frame " << f;
        }
        if (stats.regions > 0) {
            ++partial;
            redrawn += stats.regionPixels;
        }
        SurfacePtr a = whole.gl.renderer->TakeCapture();
        SurfacePtr b = changes.gl.renderer->TakeCapture();
        ASSERT_EQ(!a, !b) << "only one side drew frame " << f;
        if (!a) continue;  // nothing changed: neither drew
        ++compared;
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        // (GL does not promise that drawing cut by a scissor is bit for bit the same: a step of a channel.)
        int differ = 0;
        const int worst = WorstDifference(a.get(), b.get(), &differ);
        ASSERT_LE(worst, 1) << "frame " << f << ": " << differ << " channels differ";
    }
    // Most frames were drawn as their changes, and those redrew far less than the whole screen.
    EXPECT_GE(compared, 30);
    EXPECT_GE(partial, 20);
    EXPECT_LT(redrawn, static_cast<long long>(partial) * kWidth * kHeight / 2);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Felts, AcceleratedChangesOf,
                         ::testing::Values(FeltCase{"SmallFaded", 90, 200, 0.9f},
                                           FeltCase{"LargeOpaque", 2 * kWidth, 2 * kHeight, 1.0f},
                                           FeltCase{"LargerOpaque", 3 * kWidth - 50, 2 * kHeight + 70, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new screen whose opaque felt comes over everything there was: the screen is drawn as one region, what
// lies under the felt cut away and no picture kept of it, and looks as the whole frame does.
TEST_F(AcceleratedChanges, NewScreenOverEverythingIsDrawnOnceWithNothingKept) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("spades-gl-screen-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string felt = WritePicture(dir, "felt.png", 2 * kWidth, 2 * kHeight, 1, true);
    const std::string card = WritePicture(dir, "card.png", 60, 84, 2, false);
    const std::string panel = WritePicture(dir, "panel.png", 32, 32, 3, false);
    Side whole, changes;
    if (!whole.Open(false, felt, 1.0f, card, panel) || !changes.Open(true, felt, 1.0f, card, panel)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    }
    changes.gl.renderer->SetCountFilled(true);
    for (int f = 0; f < 3; ++f) {
        for (Side* s : {&whole, &changes}) {
            if (f == 2) {
                Node& screen = s->app->Root().CreateChild("NewScreen");
                screen.Stretch();
                screen.Image().sprite = felt;
                Node& title = screen.CreateChild("Title");
                title.size = {300, 120};
                title.Image().sprite = panel;
            }
            s->gl.renderer->CaptureNextFrame();
            s->app->Step(1.0 / 60);
        }
        SurfacePtr a = whole.gl.renderer->TakeCapture();
        SurfacePtr b = changes.gl.renderer->TakeCapture();
        ASSERT_EQ(!a, !b) << "only one side drew frame " << f;
        if (!a) continue;  // nothing changed: neither drew
        int differ = 0;
        ASSERT_LE(WorstDifference(a.get(), b.get(), &differ), 1)
            << "frame " << f << ": " << differ << " differ";
    }
    const SdlRenderer::FrameStats& stats = changes.gl.renderer->Stats();
    EXPECT_EQ(stats.regions, 1);
    EXPECT_LT(stats.filledPixels, kWidth * kHeight * 13 / 10);  // the felt, the title and the badge over it
    std::filesystem::remove_all(dir);
}

// Changes far apart are drawn as regions of their own, in one pass: the felt and the cards each go to the GPU
// as one batch whatever region they lie in, cut to the regions by their corners, and every frame still comes
// out as the whole frame does (cards turned across a region's edge included).
TEST_F(AcceleratedChanges, RegionsApartShareTheirBatches) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("spades-gl-together-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string felt = WritePicture(dir, "felt.png", 2 * kWidth, 2 * kHeight, 1, true);
    const std::string card = WritePicture(dir, "card.png", 60, 84, 2, false);
    struct Scene {
        GlWindow gl;
        std::unique_ptr<App> app;
        Node* cards[3] = {};
        bool Open(bool changes, const std::string& felt, const std::string& card) {
            app = OpenApp(gl, changes);
            if (!app) return false;
            Node& bg = app->Root().CreateChild("Felt");
            bg.Stretch();
            bg.Image().sprite = felt;
            const Vec2 at[3] = {{-380, -1000}, {380, 1000}, {-100, 0}};
            for (int i = 0; i < 3; ++i) {
                Node& c = app->Root().CreateChild("Card" + std::to_string(i));
                c.position = at[i];
                c.size = {180, 250};
                c.Image().sprite = card;
                cards[i] = &c;
            }
            return true;
        }
        void Act(int f) {
            cards[0]->position.x += 7;
            cards[1]->position.y -= 5;
            cards[2]->rotation = 11.f * f;
            cards[2]->position.x = f % 2 ? -100.f : 150.f;
        }
    };
    Scene whole, changes;
    if (!whole.Open(false, felt, card) || !changes.Open(true, felt, card)) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    }
    int apart = 0;
    for (int f = 0; f < 12; ++f) {
        for (Scene* s : {&whole, &changes}) {
            if (f > 0) s->Act(f);
            s->gl.renderer->CaptureNextFrame();
            s->app->Step(1.0 / 60);
        }
        const SdlRenderer::FrameStats& stats = changes.gl.renderer->Stats();
        if (stats.regions >= 2) {
            ++apart;
            EXPECT_LE(stats.batches, 2) << "frame " << f << ": " << stats.regions << " regions";
        }
        SurfacePtr a = whole.gl.renderer->TakeCapture();
        SurfacePtr b = changes.gl.renderer->TakeCapture();
        ASSERT_TRUE(a && b) << "frame " << f;
        int differ = 0;
        ASSERT_LE(WorstDifference(a.get(), b.get(), &differ), 1)
            << "frame " << f << ": " << differ << " channels differ";
    }
    EXPECT_GE(apart, 8);
    std::filesystem::remove_all(dir);
}

// A background larger than the window is stored at the window's size, and drawn over the window it looks
// as the whole picture does drawn there by the GPU. Pictures with transparent pixels keep their size.
TEST_F(AcceleratedChanges, LargeBackgroundIsStoredAtTheWindowsSize) {
    GlWindow gl;
    if (!gl.Open()) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    for (const bool opaque : {true, false}) {
        SCOPED_TRACE(opaque ? "opaque" : "with transparent edges");
        const int w = 2 * kWidth + 90, h = 2 * kHeight + 30;
        SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture->pixels) +
                                                         y * picture->pitch);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = opaque || (x > 0 && y > 0) ? 255 : 0;
                row[x] =
                    a << 24 | ((x * 255 / w) & 0xff) << 16 | ((y * 5) & 0xff) << 8 | (((x ^ y) * 7) & 0xff);
            }
        }
        SdlRenderer& r = *gl.renderer;
        r.ClearTextures();
        const TextureInfo info = r.AddTexture(opaque ? "felt" : "sheet", picture.get());
        ASSERT_TRUE(info.Valid());
        EXPECT_EQ(info.width, w);  // sources are still given in the picture's pixels
        EXPECT_EQ(info.height, h);
        EXPECT_EQ(r.Caches().pictureBytes,
                  opaque ? std::size_t{kWidth} * kHeight * 4 : std::size_t(w) * h * 4);

        QuadCommand quad;
        quad.texture = info;
        quad.source = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        quad.corners[0] = {0, 0};
        quad.corners[1] = {kWidth, 0};
        quad.corners[2] = {kWidth, kHeight};
        quad.corners[3] = {0, kHeight};
        r.BeginFrame(Viewport::Fit(kWidth, kHeight), Color{0, 0, 0, 1});
        r.DrawQuad(quad);
        r.CaptureNextFrame();
        r.EndFrame();
        SurfacePtr drawn = r.TakeCapture();

        // The whole picture as a texture of its own, drawn by SDL the same way.
        r.BeforeTextureMade();
        SDL_Texture* full = SDL_CreateTextureFromSurface(r.Native(), picture.get());
        ASSERT_NE(full, nullptr);
        SDL_SetTextureBlendMode(full, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(full, SDL_ScaleModeLinear);
        SDL_SetRenderDrawColor(r.Native(), 0, 0, 0, 255);
        SDL_RenderClear(r.Native());
        SDL_RenderCopy(r.Native(), full, nullptr, nullptr);
        SurfacePtr expected = r.ReadPixels();
        SDL_DestroyTexture(full);
        ASSERT_TRUE(drawn && expected);
        int differ = 0;
        EXPECT_LE(WorstDifference(drawn.get(), expected.get(), &differ), 1) << differ << " channels differ";
    }
}

// A large sheet of sprites on a small window that is drawn at half its size or less for a while is stored at
// half its size from then on, and looks the same; one drawn larger than that keeps its size.
TEST_F(AcceleratedChanges, SheetDrawnSmallIsStoredAtHalfItsSize) {
    GlWindow gl;
    if (!gl.Open()) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    SdlRenderer& r = *gl.renderer;
    const int w = 640, h = 600;  // with transparent texels, so never a background
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(picture->pixels) +
                                                     y * picture->pitch);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = (x / 40 + y / 40) % 3 == 0 ? 0 : 255;
            row[x] = a << 24 | ((x * 3) & 0xff) << 16 | ((y * 5) & 0xff) << 8 | (((x ^ y) * 7) & 0xff);
        }
    }
    for (const float largest : {0.45f, 0.8f}) {
        SCOPED_TRACE(largest);
        r.ClearTextures();
        const TextureInfo info = r.AddTexture(largest < 0.5f ? "small" : "large", picture.get());
        ASSERT_TRUE(info.Valid());
        auto frame = [&](float scale) {
            QuadCommand quad;
            quad.texture = info;
            quad.source = {0, 0, static_cast<float>(w), static_cast<float>(h)};
            quad.corners[0] = {10, 20};
            quad.corners[1] = {10 + w * scale, 20};
            quad.corners[2] = {10 + w * scale, 20 + h * scale};
            quad.corners[3] = {10, 20 + h * scale};
            r.BeginFrame(Viewport::Fit(kWidth, kHeight), Color{0.1f, 0.3f, 0.2f, 1});
            r.DrawQuad(quad);
            r.CaptureNextFrame();
            r.EndFrame();
            return r.TakeCapture();
        };
        SurfacePtr first = frame(largest);
        SurfacePtr before = frame(0.45f);
        for (int f = 0; f < 300; ++f) frame(0.45f);
        SurfacePtr after = frame(0.45f);
        ASSERT_TRUE(first && before && after);
        const bool halved = largest < 0.5f;
        EXPECT_EQ(r.Caches().pictureBytes, std::size_t(halved ? (w / 2) * (h / 2) : w * h) * 4);
        // Drawn from the halved sheet, edges move by a step or a few; no more than that, and only there.
        int differ = 0, far = 0;
        WorstDifference(before.get(), after.get(), &differ);
        for (int y = 0; y < before->h; ++y)
            for (int x = 0; x < before->w * 4; ++x) {
                const int d =
                    std::abs(static_cast<const std::uint8_t*>(before->pixels)[y * before->pitch + x] -
                             static_cast<const std::uint8_t*>(after->pixels)[y * after->pitch + x]);
                far += d > 24;
            }
        if (halved) {
            EXPECT_GT(differ, 0);
        } else {
            EXPECT_EQ(differ, 0);
        }
        EXPECT_LT(far, before->w * before->h * 4 / 100) << differ << " channels differ";
    }
}

// Pictures and texts are made between drawings (a text first shown, a sheet stored at half its size): the
// picture drawn before one is made must still be drawn with its texels after it, not in its colour alone.
TEST_F(AcceleratedChanges, PicturesMadeBetweenDrawingsKeepTheirTexels) {
    GlWindow gl;
    if (!gl.Open()) GTEST_SKIP() << "no accelerated renderer: " << SDL_GetError();
    SdlRenderer& r = *gl.renderer;
    auto plain = [](std::uint32_t argb) {
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_FillRect(s.get(), nullptr, argb);
        return s;
    };
    SurfacePtr redPixels = plain(0xc0ff0000), bluePixels = plain(0xff0000ff);  // red blended, blue opaque
    const TextureInfo red = r.AddTexture("red", redPixels.get());
    ASSERT_TRUE(red.Valid());
    auto quad = [&](const TextureInfo& t, float x) {
        QuadCommand q;
        q.texture = t;
        q.source = {0, 0, 32, 32};
        q.corners[0] = {x, 40};
        q.corners[1] = {x + 64, 40};
        q.corners[2] = {x + 64, 104};
        q.corners[3] = {x, 104};
        return q;
    };
    TextCommand text;
    text.text = "Nil";
    text.pixelSize = 30;
    text.corners[0] = {0, 200};
    text.corners[1] = {200, 200};
    text.corners[2] = {200, 260};
    text.corners[3] = {0, 260};
    r.BeginFrame(Viewport::Fit(kWidth, kHeight), Color{0, 0, 0, 1});
    r.DrawQuad(quad(red, 10));
    r.EndFrame();
    const TextureInfo blue = r.AddTexture("blue", bluePixels.get());  // made after red was drawn
    ASSERT_TRUE(blue.Valid());
    r.BeginFrame(Viewport::Fit(kWidth, kHeight), Color{0, 0, 0, 1});
    r.DrawQuad(quad(red, 10));
    r.DrawText(text);  // its texture made here, after red's drawing went to SDL
    r.DrawQuad(quad(red, 100));
    r.DrawQuad(quad(blue, 190));
    r.CaptureNextFrame();
    r.EndFrame();
    SurfacePtr shot = r.TakeCapture();
    ASSERT_TRUE(shot);
    for (const int x : {40, 130}) {
        const Rgba p = PixelAt(shot.get(), x, 70);
        SCOPED_TRACE(x);
        EXPECT_NEAR(p.r, 0xc0, 2);  // red at 0xc0 alpha over black
        EXPECT_LE(p.g, 2);
        EXPECT_LE(p.b, 2);
    }
    EXPECT_EQ(PixelAt(shot.get(), 220, 70), (Rgba{0, 0, 255, 255}));
}

}  // namespace

// The software renderer draws a frame as its changes: every frame must come out exactly as a whole frame
// of the same scene does, pixel for pixel, while things move, turn, fade, change order, appear and go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"

using namespace Engine;

namespace {

constexpr int kWidth = 360;  // 3 scene units per pixel (the felt as large as the game's)
constexpr int kHeight = 800;

// A picture with soft edges and detail (so that filtering and scaling show): transparent corners, a
// gradient, a frame, `seed` varies the colours.
std::string WritePicture(const std::filesystem::path& dir, const std::string& name, int w, int h, int seed,
                         bool opaque) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            std::uint32_t a = opaque ? 255 : edge == 0 ? 0 : edge == 1 ? 120 : 255;
            std::uint32_t r = (x * 255 / w + seed * 40) & 0xff, g = (y * 255 / h) & 0xff;
            std::uint32_t b = ((x ^ y) * 7 + seed * 90) & 0xff;
            if (edge < 4) r = g = b = 30;
            px[y * (s->pitch / 4) + x] = a << 24 | r << 16 | g << 8 | b;
        }
    const std::string path = (dir / name).string();
    EXPECT_TRUE(SavePng(s.get(), path));
    return path;
}

// The same scene on an app of its own, drawn through its own renderer.
struct Side {
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<App> app;
    Node* cards[3] = {};
    Node* chip = nullptr;
    Node* label = nullptr;
    Node* strip = nullptr;
    Node* badge = nullptr;
    Node* box = nullptr;

    // bandThreads: the threads that draw each region's bands (every region in bands, however small).
    Side(bool changes, const std::string& felt, const std::string& card, const std::string& panel,
         int bandThreads = 1) {
        renderer = SdlRenderer::CreateOffscreen(kWidth, kHeight);
        renderer->SetDrawChanges(changes);
        renderer->SetBandThreads(bandThreads, 0);
        App::Options o;
        o.renderer = renderer.get();
        o.windowWidth = kWidth;
        o.windowHeight = kHeight;
        app = std::make_unique<App>(std::move(o));
        Node& root = app->Root();
        Node& bg = root.CreateChild("Felt");
        bg.Stretch();
        bg.Image().sprite = felt;
        Node& box = root.CreateChild("Panel");
        box.position = {-200, 500};
        box.size = {520, 300};
        box.Image().sprite = panel;
        box.image->borderLeft = box.image->borderRight = box.image->borderTop = box.image->borderBottom = 10;
        box.image->color = Color{1, 1, 1, 0.85f};
        box.clip = true;
        this->box = &box;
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
        badge = &root.CreateChild("Badge");
        badge->position = {350, -50};
        badge->size = {200, 80};
        badge->Text().text = "Nil";
        badge->text->size = 50;
        badge->text->color = Color{1, 0.3f, 0.3f, 1};
        badge->Canvas().sortingOrder = 5;
    }

    // What happens on frame `f` (the same on both sides; set directly, as tweens are shared by the apps).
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
        if (f >= 14 && f <= 17) strip->position.x = 50.f * (f - 13);
        if (f == 18) cards[1]->Destroy();
        if (f == 20) badge->SetActive(false);
        if (f >= 20 && f <= 23) cards[2]->scale = {1 + 0.1f * (f - 19), 1 + 0.1f * (f - 19)};
        if (f == 24) badge->SetActive(true);
        if (f == 26) {
            chip->position = {-400, -1100};  // half off the screen
            label->scale = {1.4f, 1.4f};     // the text drawn larger: a scaled copy
        }
        if (f >= 28) cards[2]->rotation += 3;
        if (f >= 30)
            box->size = {520.f + 37 * (f - 29), 300.f + 23 * (f - 29)};  // new scaled pieces each frame
    }
};

TEST(DrawChanges, EveryFrameIsTheWholeFramePixelForPixel) {
    const auto dir = std::filesystem::temp_directory_path() / ("spades-changes-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string felt = WritePicture(dir, "felt.png", 90, 200, 1, true);
    const std::string card = WritePicture(dir, "card.png", 60, 84, 2, false);
    const std::string panel = WritePicture(dir, "panel.png", 32, 32, 3, false);

    Side whole(false, felt, card, panel);
    Side changes(true, felt, card, panel);
    Side banded(true, felt, card, panel, 4);
    int partial = 0, recorded = 0;
    long long redrawn = 0;
    for (int f = 0; f < 36; ++f) {
        for (Side* s : {&whole, &changes, &banded}) {
            App* app = s->app.get();
            s->Act(f);
            app->Step(1.0 / 60);
        }
        const SdlRenderer::FrameStats& stats = changes.renderer->Stats();
        if (stats.regions > 0) {
            ++partial;
            redrawn += stats.regionPixels;
        }
        recorded += banded.renderer->Stats().recordedRegions;
        SDL_Surface* a = whole.renderer->OffscreenSurface();
        for (Side* s : {&changes, &banded}) {
            SDL_Surface* b = s->renderer->OffscreenSurface();
            int differ = 0;
            for (int y = 0; y < kHeight; ++y)
                differ += std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                                      static_cast<const char*>(b->pixels) + y * b->pitch, kWidth * 4) != 0;
            ASSERT_EQ(differ, 0) << "rows differ on frame " << f << (s == &banded ? " (in bands)" : "");
        }
    }
    // Most frames were drawn as their changes, and those redrew far less than the whole screen; most
    // regions were drawn in bands.
    EXPECT_GE(partial, 20);
    EXPECT_LT(redrawn, static_cast<long long>(partial) * kWidth * kHeight / 2);
    EXPECT_GE(recorded, partial);
    std::filesystem::remove_all(dir);
}

// A picture whose every row is one colour, a gradient from top to bottom with a sharp band (a panel's).
std::string WriteRowsPicture(const std::filesystem::path& dir, const std::string& name, int w, int h) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    auto* px = static_cast<std::uint32_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = y * 255 / h, g = y < h / 3 ? 200 : 20, b = (y * 37) & 0xff;
            px[y * (s->pitch / 4) + x] = 0xffu << 24 | r << 16 | g << 8 | b;
        }
    const std::string path = (dir / name).string();
    EXPECT_TRUE(SavePng(s.get(), path));
    return path;
}

// An app at the reference size (one scene unit a pixel, so that pictures land on whole pixels), drawn
// whole, with `sprite` on a node of its own and a tick in a corner that changes every frame, so that
// every frame is drawn.
struct TickingStage {
    static constexpr int kW = 1080, kH = 2400;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<App> app;
    Node* picture = nullptr;

    explicit TickingStage(const std::string& sprite) {
        renderer = SdlRenderer::CreateOffscreen(kW, kH);
        renderer->SetDrawChanges(false);
        App::Options o;
        o.renderer = renderer.get();
        o.windowWidth = kW;
        o.windowHeight = kH;
        app = std::make_unique<App>(std::move(o));
        picture = &app->Root().CreateChild("Picture");
        picture->Image().sprite = sprite;
        Node& tick = app->Root().CreateChild("Tick");
        tick.position = {-500, 1150};
        tick.size = {20, 20};
        tick.Image().color = Color{1, 0, 0, 1};
        app->AddFrameCallback(
            [&tick](const FrameTime& t) { tick.image->color.g = (t.frame % 2) ? 1.f : 0.f; });
    }
};

// A large opaque picture drawn scaled: at a size first shown it is drawn as it comes, at a size shown
// again from a copy scaled once (on a helper thread, from the first showing); both give the same pixels,
// for a picture of detail and for one kept as its rows' colours.
TEST(DrawChanges, ALargePictureAtANewSizeLooksAsItDoesAtRest) {
    const auto dir = std::filesystem::temp_directory_path() / ("spades-large-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string& picture :
         {WritePicture(dir, "panel.png", 70, 150, 4, true), WriteRowsPicture(dir, "rows.png", 30, 170)}) {
        SCOPED_TRACE(picture);
        constexpr int kW = TickingStage::kW, kH = TickingStage::kH;
        TickingStage restingStage(picture), movingStage(picture);
        SdlRenderer* restingRenderer = restingStage.renderer.get();
        SdlRenderer* movingRenderer = movingStage.renderer.get();
        App* restingApp = restingStage.app.get();
        App* movingApp = movingStage.app.get();
        Node* resting = restingStage.picture;
        Node* moving = movingStage.picture;
        for (int f = 0; f < 6; ++f) {
            const Vec2 size{800.f + 20 * f, 1600.f + 40 * f};  // each well over the large-picture size
            resting->size = size;
            restingApp->Step(1.0 / 60);  // shown once at this size...
            restingRenderer->FinishLargeCopies();
            restingApp->Step(1.0 / 60);  // ...and again, from its copy
            EXPECT_EQ(restingRenderer->Stats().largeCopies, 1) << "at size " << f;
            moving->size = {size.x + 2, size.y + 2};
            movingApp->Step(1.0 / 60);
            moving->size = size;
            movingApp->Step(1.0 / 60);  // a size on its way to the next
            movingRenderer->FinishLargeCopies();
            EXPECT_EQ(movingRenderer->Stats().largeCopies, 0) << "at size " << f;
            SDL_Surface* a = restingRenderer->OffscreenSurface();
            SDL_Surface* b = movingRenderer->OffscreenSurface();
            int differ = 0;
            for (int y = 0; y < kH; ++y)
                differ += std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                                      static_cast<const char*>(b->pixels) + y * b->pitch, kW * 4) != 0;
            ASSERT_EQ(differ, 0) << "rows differ at size " << f;
        }
    }
    std::filesystem::remove_all(dir);
}

// A picture let go while its scaled copy is being made waits for it (the copy reads its pixels), and a
// picture of the same address loaded again is scaled afresh.
TEST(DrawChanges, ALargePictureLetGoWhileItsCopyIsMade) {
    const auto dir = std::filesystem::temp_directory_path() / ("spades-letgo-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string picture = WritePicture(dir, "felt.png", 70, 150, 2, true);
    TickingStage stage(picture);
    SdlRenderer* renderer = stage.renderer.get();
    App& app = *stage.app;
    stage.picture->size = {900, 1900};
    for (int round = 0; round < 3; ++round) {
        app.Step(1.0 / 60);  // the copy starts being made...
        app.FreeCaches();    // ...and its picture goes at once
        app.Step(1.0 / 60);  // loaded again: a new picture, first shown
        renderer->FinishLargeCopies();
        app.Step(1.0 / 60);
        EXPECT_EQ(renderer->Stats().largeCopies, 1) << "round " << round;
    }
    std::filesystem::remove_all(dir);
}

// A large picture scaled through many sizes (a panel growing into place) keeps no copy of a size it has
// passed, each made on its helper thread before the next size is asked for; the size it comes to rest at
// gets its copy.
TEST(DrawChanges, ALargePictureScaledThroughSizesKeepsNoCopyOfThoseItPassed) {
    const auto dir = std::filesystem::temp_directory_path() / ("spades-grow-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string picture = WritePicture(dir, "photo.png", 70, 150, 3, true);
    TickingStage stage(picture);
    SdlRenderer* renderer = stage.renderer.get();
    App& app = *stage.app;
    Node& panel = *stage.picture;
    for (int f = 0; f < 12; ++f) {
        panel.size = {600.f + 20 * f, 1200.f + 40 * f};
        app.Step(1.0 / 60);
        renderer->FinishLargeCopies();
        EXPECT_LE(renderer->LargeCopiesPending(), 1u) << "at size " << f;
        EXPECT_EQ(renderer->Stats().largeCopies, 0) << "at size " << f;
    }
    app.Step(1.0 / 60);  // at rest: drawn again at the last size, from its copy
    EXPECT_EQ(renderer->Stats().largeCopies, 1);
    EXPECT_EQ(renderer->LargeCopiesPending(), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace

// Frame cost of a busy table screen (about three hundred nodes: cards from an atlas with their rank texts,
// nine-slice seat panels, chips and labels), headless and through the SDL software renderer, and the time
// from nothing to the first drawn frame. The budget of one frame at 120 Hz is 8.3 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/App.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"

using namespace Engine;

namespace {

// A 1024 x 512 atlas picture: 13 x 4 card faces of 78 x 120 pixels and a panel frame.
const std::vector<std::uint8_t>& AtlasPng() {
    static const std::vector<std::uint8_t> bytes = [] {
        SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 1024, 512, 32, SDL_PIXELFORMAT_ARGB8888));
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 0; rank < 13; ++rank) {
                SDL_Rect r{rank * 78, suit * 120, 76, 118};
                SDL_FillRect(s.get(), &r, SDL_MapRGBA(s->format, 250, 245, 235 - suit * 20, 255));
            }
        SDL_Rect frame{0, 480, 32, 32};
        SDL_FillRect(s.get(), &frame, SDL_MapRGBA(s->format, 40, 40, 60, 255));
        const auto path = std::filesystem::temp_directory_path() / "spades_bench_atlas.png";
        SavePng(s.get(), path.string());
        auto read = ReadFileBytes(path.string());
        std::filesystem::remove(path);
        return read.value_or(std::vector<std::uint8_t>{});
    }();
    return bytes;
}

// "Cards[12]" is frame 12 of the atlas; "Cards[frame]" the panel frame with 10-pixel borders.
SpriteResolver AtlasResolver() {
    return [](std::string_view address, Renderer& renderer) -> std::optional<Sprite> {
        Sprite s;
        s.texture = renderer.GetTexture("Cards.png", [] { return std::optional(AtlasPng()); });
        if (!s.texture.Valid()) return std::nullopt;
        const auto open = address.find('['), close = address.find(']');
        const std::string name(address.substr(open + 1, close - open - 1));
        if (name == "frame") {
            s.source = {0, 480, 32, 32};
            s.borderLeft = s.borderRight = s.borderTop = s.borderBottom = 10;
        } else {
            const int i = std::stoi(name);
            s.source = {static_cast<float>(i % 13 * 78), static_cast<float>(i / 13 * 120), 76, 118};
        }
        return s;
    };
}

int BuildTable(Node& root) {
    int nodes = 0;
    Node& bg = root.CreateChild("Background");
    bg.Stretch();
    bg.Image().color = Color::Hex(0x0d4a36ff);
    ++nodes;
    static const char* kRanks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    static const char* kSuits[] = {"♠", "♥", "♣", "♦"};
    for (int i = 0; i < 52; ++i) {
        Node& card = root.CreateChild("Card" + std::to_string(i));
        card.size = {156, 240};
        card.position = {-450.0f + (i % 13) * 75.0f, -900.0f + (i / 13) * 330.0f};
        card.rotation = (i % 13 - 6) * 3.0f;
        card.Image().sprite = "Cards[" + std::to_string(i) + "]";
        Node& rank = card.CreateChild("Rank");
        rank.anchorMin = rank.anchorMax = {0, 1};
        rank.pivot = {0, 1};
        rank.size = {80, 60};
        rank.Text().text = std::string(kRanks[i % 13]) + kSuits[i / 13];
        rank.Text().size = 40;
        rank.Text().color = i / 13 % 2 ? Color::Hex(0xc0392bff) : Color::Black();
        nodes += 2;
    }
    for (int p = 0; p < 8; ++p) {
        Node& panel = root.CreateChild("Panel" + std::to_string(p));
        panel.size = {420, 160};
        panel.position = {p % 2 ? 280.0f : -280.0f, 1000.0f - p / 2 * 200.0f};
        panel.Image().sprite = "Cards[frame]";
        panel.Image().borderLeft = panel.Image().borderRight = 10;
        panel.Image().borderTop = panel.Image().borderBottom = 10;
        Node& name = panel.CreateChild("Name");
        name.Stretch();
        name.Text().text = p % 2 ? "东家 · 叫牌 3" : "West · Bid 4";
        name.Text().size = 44;
        nodes += 2;
    }
    for (int c = 0; c < 120; ++c) {
        Node& chip = root.CreateChild("Chip" + std::to_string(c));
        chip.size = {24, 24};
        chip.position = {-500.0f + (c % 40) * 25.0f, 300.0f + (c / 40) * 30.0f};
        chip.Image().color = Color{0.9f, 0.7f - (c % 5) * 0.1f, 0.2f, 1};
        ++nodes;
    }
    for (int t = 0; t < 40; ++t) {
        Node& label = root.CreateChild("Label" + std::to_string(t));
        label.size = {240, 50};
        label.position = {-400.0f + (t % 4) * 260.0f, -1150.0f + (t / 4) * 40.0f};
        label.Text().text = t % 2 ? "Score " + std::to_string(t * 10) : "墩数 " + std::to_string(t);
        label.Text().size = 30;
        ++nodes;
    }
    return nodes;
}

// One frame that must be drawn: a card turns a little each time, so the picture always changes.
void RunFrames(benchmark::State& state, App& app, int nodes) {
    Node* card = app.Root().Find("Card0");
    app.Step(1.0 / 120);  // the first frame loads the atlas and shapes the texts
    for (auto _ : state) {
        card->rotation += 0.1f;
        app.Step(1.0 / 120);
    }
    state.counters["nodes"] = nodes;
    state.counters["budget_ms"] = 1000.0 / 120;
}

void BM_FrameHeadless(benchmark::State& state) {
    HeadlessRenderer renderer;
    renderer.SetKeepCommands(false);
    App::Options o;
    o.renderer = &renderer;
    o.windowWidth = 1080;
    o.windowHeight = 2400;
    App app(std::move(o));
    app.Sprites().SetResolver(AtlasResolver());
    const int nodes = BuildTable(app.Root());
    RunFrames(state, app, nodes);
    state.counters["quads"] = renderer.Stats().quads;
    state.counters["texts"] = renderer.Stats().texts;
}
BENCHMARK(BM_FrameHeadless)->Unit(benchmark::kMillisecond);

// Through SDL_Renderer's software rasteriser into an offscreen picture of the given size.
void BM_FrameSdlSoftware(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 20 / 9;
    auto renderer = SdlRenderer::CreateOffscreen(width, height);
    App::Options o;
    o.renderer = renderer.get();
    o.windowWidth = width;
    o.windowHeight = height;
    App app(std::move(o));
    app.Sprites().SetResolver(AtlasResolver());
    const int nodes = BuildTable(app.Root());
    RunFrames(state, app, nodes);
    state.counters["quads"] = renderer->Stats().quads;
    state.counters["turned"] = renderer->Stats().turnedDraws;
    // SPADES_BENCH_PICTURE=folder keeps the last frame as a PNG, to look at what was measured.
    if (const char* folder = std::getenv("SPADES_BENCH_PICTURE")) {
        renderer->CaptureNextFrame();
        app.Root().Find("Card0")->rotation += 0.1f;
        app.Step(1.0 / 120);
        if (auto picture = renderer->TakeCapture())
            SavePng(picture.get(), std::string(folder) + "/bench_table_" + std::to_string(width) + ".png");
    }
}
BENCHMARK(BM_FrameSdlSoftware)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

// Through the accelerated SDL renderer of a real (hidden) window, when a display is there (DISPLAY set,
// e.g. Xvfb): SDL_RenderGeometry batches, then the present. Skipped without a display.
void BM_FrameSdlAccelerated(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (set DISPLAY, e.g. under Xvfb)");
        return;
    }
    std::string error;
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 540, 1200, SDL_WINDOW_HIDDEN);
    SDL_Renderer* native = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!native) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return;
    }
    {
        SdlRenderer renderer(native, true);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(native, &info);
        state.SetLabel(info.name ? info.name : "?");
        App::Options o;
        o.renderer = &renderer;
        o.windowWidth = 540;
        o.windowHeight = 1200;
        App app(std::move(o));
        app.Sprites().SetResolver(AtlasResolver());
        const int nodes = BuildTable(app.Root());
        RunFrames(state, app, nodes);
        state.counters["batches"] = renderer.Stats().batches;
    }
    SDL_DestroyWindow(window);
}

// From nothing to the first frame on screen: the offscreen window and its software renderer, the app,
// the table, the atlas decode, the fonts opened and every text shaped, and the first frame drawn.
void BM_StartupToFirstFrame(benchmark::State& state) {
    std::string error;
    for (auto _ : state) {
        SdlWindow::Options wo;
        wo.width = 540;
        wo.height = 1200;
        wo.software = true;
        wo.vsync = false;
        auto window = SdlWindow::Create(wo, &error);
        App::Options o;
        o.renderer = &window->Renderer();
        o.windowWidth = window->PixelWidth();
        o.windowHeight = window->PixelHeight();
        App app(std::move(o));
        app.Sprites().SetResolver(AtlasResolver());
        BuildTable(app.Root());
        app.Step(0);
        benchmark::DoNotOptimize(app.FramesRendered());
    }
}
BENCHMARK(BM_FrameSdlAccelerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

void StartVideo() {
    // A real display when there is one (for the accelerated case), else the offscreen driver.
    std::string error;
    if (!StartSdlVideo(std::getenv("DISPLAY") ? "" : "offscreen", &error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    StartVideo();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

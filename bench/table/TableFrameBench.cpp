// One frame of the partnership table in the middle of a trick (a dealt round, three cards on the table,
// the human's hand marked playable, the boards and the seat pictures of the real layout and atlases),
// headless and through the SDL software renderer. The budget of one frame at 120 Hz is 8.3 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ads/AdService.h"
#include "ai/HeadlessMatch.h"
#include "content/LoaderHelper.h"
#include "content/RemoteServices.h"
#include "content/audio/AudioHelper.h"
#include "engine/App.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/Image.h"
#include "engine/sdl/SdlRenderer.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/AudioDevice.h"
#include "platform/Random.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/SceneTable.h"
#include "rules/MatchSettings.h"
#include "screens/MySceneManager.h"
#include "ui/ContentWidgets.h"

namespace {

using namespace Spades;

class StopAtPlay : public Data::MatchFlowListener {
  public:
    int stopAt = 0, plays = 0;
    void OnPlay(Data::MatchFlow& d, Data::Player&, int, int) override {
        if (++plays == stopAt) d.RequestStop();
    }
};

// The table alone: no match driver, no menu, no theme event, no advertisement.
struct TableAlone : Misc::TableDriver, Scenes::MenuScreen, Misc::RemoteContentStart {
    void StartDriver(Scenes::PlayScene&) override {}
    void OpenMenu() override {}
    void ScheduleRemoteContent(double) override {}
    struct NoThemeEvent : ThemeEvents {
        void Init() override {}
        std::optional<ThemeEventTable> EventTable(const std::string&) override { return std::nullopt; }
        bool NoticeOpen() override { return false; }
        void ShowNotice() override {}
    } themes;
    AdServiceStandIn ads;
    struct NoResults : Scenes::RoundResultHost {
        Scenes::AdPlacementStandIn placement;
        void OpenRating(std::function<void()> completion) override {
            if (completion) completion();
        }
        Scenes::RoundResultAds& Ads() override { return placement; }
    } results;
    Misc::PlayServices Services() { return {*this, *this, themes, ads, *this, results}; }
};

// The table of a play screen mid-trick, on an app drawing through `renderer`.
struct Table {
    TableAlone alone;
    Misc::PlayServices services = alone.Services();
    Data::PlainMatchSettings settings;
    std::unique_ptr<Data::ScopedMatchSettings> installed;
    std::unique_ptr<Engine::App> app;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes;
    std::vector<std::unique_ptr<Data::Player>> seats;
    std::unique_ptr<Data::TeamMatch> match;
    Scenes::PlayScene* scene = nullptr;

    Table(Engine::Renderer* renderer, int width, int height) {
        settings.tutorialRound = 9999;
        installed = std::make_unique<Data::ScopedMatchSettings>(settings);
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        Engine::App::Options o;
        o.renderer = renderer;
        o.windowWidth = width;
        o.windowHeight = height;
        app = std::make_unique<Engine::App>(std::move(o));
        Quillmere::Helpers::LoaderHelper::InstallInto(*app);
        scenes = std::make_unique<Quillmere::ScenesManager::SceneSystem>(*app);
        Scenes::RegisterPlayScenes(services);
        scene = Quillmere::ScenesManager::MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(
            Scenes::PlayScene_Team::kAddress);
        app->Step(1.0 / 120);

        Platform::SeedAllRandom(5);
        seats.push_back(std::make_unique<Data::Player>("me", "You", "2", true));
        seats.push_back(std::make_unique<Data::Player>("p1", "Mia", "9", false));
        seats.push_back(std::make_unique<Data::Player>("p2", "Leo", "1", false));
        seats.push_back(std::make_unique<Data::Player>("p3", "Ava", "11", false));
        match = std::make_unique<Data::TeamMatch>();
        std::vector<Data::Player*> list;
        for (auto& s : seats) list.push_back(s.get());
        Data::HeadlessMatch driver(*match, list);
        StopAtPlay stop;
        stop.stopAt = 3;  // three cards of the first trick on the table
        driver.AddListener(&stop);
        driver.PlayMatch();

        auto& view = scene->Bridge();
        scene->SetMatch(match.get());
        match->Observer = &scene->Observer();
        for (Data::Player* p : match->Players) {
            view.OnSeatAssigned(*p);
            view.OnSitDown(*p);
            p->OrderCards(false, false);
        }
        for (auto* team : {match->OurTeam, match->TheirTeam}) view.OnBoardNewRound(*team, team->Board, false);
        scene->UpdateBoard(false);
        std::vector<int> playable;
        for (auto* c : match->Players[0]->ToggleAvailableSuit(false)) playable.push_back(c->Index);
        view.ToggleAvailableSuit(0, playable, false, false);
        // Something moves every frame (as it does while the human drags a card), so each frame is drawn.
        scene->Table().SetSlotPulse(true);
        app->Step(1.0 / 120);  // the first frame loads the pictures and shapes the texts
    }
    ~Table() {
        match->Observer = nullptr;
        scenes.reset();
        app.reset();
        Scenes::UnregisterPlayScenes();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
    }
};

void Frames(benchmark::State& state, Table& t) {
    const auto before = t.app->FramesRendered();
    for (auto _ : state) t.app->Step(1.0 / 120);
    state.counters["drawn"] = static_cast<double>(t.app->FramesRendered() - before) / state.iterations();
    state.counters["budget_ms"] = 1000.0 / 120;
}

void BM_TableFrameHeadless(benchmark::State& state) {
    Engine::HeadlessRenderer renderer;
    renderer.SetKeepCommands(false);
    Table t(&renderer, 1080, 2400);
    Frames(state, t);
    state.counters["quads"] = renderer.Stats().quads;
    state.counters["texts"] = renderer.Stats().texts;
}
BENCHMARK(BM_TableFrameHeadless)->Unit(benchmark::kMillisecond);

void BM_TableFrameSdlSoftware(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 20 / 9;
    auto renderer = Engine::SdlRenderer::CreateOffscreen(width, height);
    if (!renderer) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    {
        Table t(renderer.get(), width, height);
        Frames(state, t);
        state.counters["quads"] = renderer->Stats().quads;
        // SPADES_BENCH_PICTURE=folder keeps the last frame as a PNG, to look at what was measured.
        if (const char* folder = std::getenv("SPADES_BENCH_PICTURE")) {
            renderer->CaptureNextFrame();
            t.app->Step(1.0 / 120);
            if (auto picture = renderer->TakeCapture())
                Engine::SavePng(picture.get(),
                                std::string(folder) + "/bench_midtrick_" + std::to_string(width) + ".png");
        }
    }
}
BENCHMARK(BM_TableFrameSdlSoftware)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

// Through the accelerated SDL renderer of a real (hidden) window, when a display is there (DISPLAY set,
// e.g. under Xvfb): the path the desktop game takes. Skipped without a display.
void BM_TableFrameSdlAccelerated(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display (set DISPLAY, e.g. under Xvfb)");
        return;
    }
    std::string error;
    if (!Engine::StartSdlVideo("", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 540, 1200, SDL_WINDOW_HIDDEN);
    SDL_Renderer* native = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!native) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return;
    }
    {
        Engine::SdlRenderer renderer(native, true);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(native, &info);
        state.SetLabel(info.name ? info.name : "?");
        Table t(&renderer, 540, 1200);
        Frames(state, t);
        state.counters["batches"] = renderer.Stats().batches;
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(BM_TableFrameSdlAccelerated)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

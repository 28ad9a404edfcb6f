/*
 * Builds a match driver on a node, wires its listeners and starts it, and runs whole autoplay
 * matches on top of that. Settings, seeded flag, trace and match count are function statics shared
 * by successive drivers, and SetDriverSettings resets them together, so it has to come before the
 * drivers it should affect. Both ways of starting a driver end in MakeDriver. The autoplay runs
 * step the app until a MatchEnd listener sets a local flag or the time limit passes, then detach
 * or destroy what still points at their locals.
 */
#include "play/PlayDriver.h"

#include <memory>

#include "content/RemoteServices.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "play/MatchTrace.h"
#include "play/table/PlayScene.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"

namespace Spades::Misc {

namespace {
DriverSettings& Settings() {
    static DriverSettings settings;
    return settings;
}
bool& Seeded() {
    static bool seeded = false;
    return seeded;
}
// The trace lives for the run: one trace across the play screens that follow each other.
std::unique_ptr<MatchTrace>& Trace() {
    static std::unique_ptr<MatchTrace> trace;
    return trace;
}
int& MatchNumber() {
    static int n = 0;
    return n;
}

// Counts the matches of the run for the trace (one counter, on every driver).
class MatchCounter : public GamePlayListener {
  public:
    void OnMatchStarted(Data::MatchFlow&) override { Count(); }
    void OnMatchResumed(Data::MatchFlow&) override { Count(); }

  private:
    static void Count() {
        // Resumed matches count too. MakeDriver adds this listener ahead of the trace, so that the
        // trace can have the new number before it writes its start line.
        ++MatchNumber();
        if (Trace()) Trace()->matchNumber = MatchNumber();
    }
};

// Tells an autoplay run when its match is over.
class MatchEnd : public GamePlayListener {
  public:
    explicit MatchEnd(bool* over) : over_(over) {}
    void OnMatchEnded(Data::MatchFlow&, Data::TeamRoundResult&) override { *over_ = true; }

  private:
    bool* over_;
};

MatchCounter& Counter() {
    static MatchCounter counter;
    return counter;
}
}  // namespace

void SetDriverSettings(DriverSettings settings) {
    // Begins a new run: the next driver seeds again, the next trace is built with the new sink,
    // and the first match is number 1 again.
    Settings() = std::move(settings);
    Seeded() = false;
    Trace().reset();
    MatchNumber() = 0;
}

const DriverSettings& GetDriverSettings() {
    return Settings();
}

GamePlayOptions DriverOptions(const DriverSettings& settings) {
    GamePlayOptions o;
    o.autoplay = settings.autoplay;
    if (settings.autoplay) o.autoContinueResults = settings.autoplayResultDelay;
    return o;
}

namespace {
GamePlay& MakeDriver(Engine::Node& root, TableView& view, Data::TableObserver* observer,
                     std::vector<GamePlayListener*> extra, GamePlayOptions options);
}

GamePlay& StartDriver(Engine::Node& root, TableView& view, Data::TableObserver* observer,
                      std::vector<GamePlayListener*> extra) {
    return MakeDriver(root, view, observer, std::move(extra), DriverOptions(Settings()));
}

void GameTableDriver::StartDriver(Scenes::PlayScene& scene) {
    using Quillmere::ScenesManager::TransitionScene;
    GamePlayOptions options = DriverOptions(Settings());
    // The callback keeps a handle instead of the scene reference and checks both the node and its
    // component, so a match change with no screen left to show it is ignored.
    Engine::NodeHandle screen = scene.GetNodeHandle();
    options.matchChanged = [screen](Data::TeamMatch* match) {
        if (Engine::Node* n = screen.Get())
            if (auto* s = n->GetComponent<Scenes::PlayScene>()) s->SetMatch(match);
    };
    options.openNextMatch = [](bool multiplayer) {
        if (multiplayer)
            TransitionScene::DelayTransition<Scenes::PlayScene_MultiTeam>(
                Scenes::PlayScene_MultiTeam::kAddress);
        else
            TransitionScene::DelayTransition<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);
    };
    options.tutorialFinished = [] {
        TransitionScene::DelayTransition<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);
    };
    // Capturing this pointer instead of the TableDriver means the callback depends only on the
    // RemoteContent staying alive.
    RemoteContent* remote = &remote_;
    options.flushContentCache = [remote] { remote->SaveBundleRecord(); };
    const DriverSettings& s = Settings();
    Data::GameData& data = Data::GameData::Get();
    if (s.autoplay && s.skipTutorial && data.playTeamModeTutorial()) {
        data.SkipTeamGameTutorial();  // (asks for the remote content itself)
    }
    GamePlay& driver = MakeDriver(*scene.Root(), scene.View(), &scene.Observer(), {}, std::move(options));
    // OnStart has already run inside MakeDriver, so the scene is given the driver's match here;
    // later changes arrive through matchChanged.
    scene.SetMatch(driver.Match());
}

namespace {
GamePlay& MakeDriver(Engine::Node& root, TableView& view, Data::TableObserver* observer,
                     std::vector<GamePlayListener*> extra, GamePlayOptions options) {
    const DriverSettings& s = Settings();
    Data::GameData& data = Data::GameData::Get();
    if (s.autoplay && s.skipTutorial && data.playTeamModeTutorial()) data.SkipTeamGameTutorial();
    GamePlay& driver = root.AddComponent<GamePlay>(view, GamePlayRecord::FromGameData(data), &data, observer,
                                                   std::move(options));
    driver.AddListener(&Counter());
    if (s.trace) {
        // Created by the first traced driver and reused by the following ones, so a run writes to
        // one trace. The driver gets a plain pointer; the static keeps ownership.
        if (!Trace()) Trace() = std::make_unique<MatchTrace>(s.traceWrite);
        driver.AddListener(Trace().get());
    }
    for (GamePlayListener* l : s.listeners) driver.AddListener(l);
    for (GamePlayListener* l : extra) driver.AddListener(l);
    // Seeding happens once per run: doing it for each driver would restart the random sequence at
    // every match. It comes right before OnStart so that nothing earlier in this function draws
    // from the seeded sequence.
    if (s.seed && !Seeded()) {
        Seeded() = true;
        Platform::SeedAllRandom(*s.seed);
    }
    // Comes last because the listeners added above would otherwise miss events raised while
    // starting.
    driver.OnStart();
    return driver;
}
}  // namespace

int RunHeadlessAutoplay(Engine::App& app, Data::GameData& data, const DriverSettings& settings,
                        TableView* view, Data::TableObserver* observer, double limitSeconds) {
    (void)data;  // the driver takes the instance; the caller has loaded it
    SetDriverSettings(settings);
    NullTableView plain;
    // The table without pictures takes its time from the engine clock, which the app's steps
    // advance.
    plain.now = [] { return Engine::CurrentTime().time; };
    TableView& table = view != nullptr ? *view : plain;
    bool over = false;
    MatchEnd ender(&over);
    Engine::Node& holder = app.Root().CreateChild("GamePlay");
    StartDriver(holder, table, observer, {&ender});
    const bool ended = app.RunUntil([&] { return over; }, limitSeconds);
    // The match-end write happens in the same step as the match-over event; one more frame settles it.
    app.Step(1.0 / app.TargetFrameRate());
    // The driver under this node refers to the locals ender and over, and possibly plain. The node
    // is destroyed and one more frame is run before they go out of scope.
    holder.Destroy();
    app.Step(1.0 / app.TargetFrameRate());
    if (!ended) Platform::LogError("GamePlay", "the autoplay match did not end in time");
    return ended ? 0 : 1;
}

}  // namespace Spades::Misc

namespace Spades::Misc {

int RunAutoplayOnScreen(Engine::App& app, const DriverSettings& settings, double limitSeconds) {
    bool over = false;
    MatchEnd ender(&over);
    DriverSettings s = settings;
    // The screen makes its own driver, so the end listener cannot be passed as an extra one; it
    // travels in the settings that MakeDriver reads.
    s.listeners.push_back(&ender);
    SetDriverSettings(s);
    if (Scenes::PlayScene::Instance == nullptr)
        Quillmere::ScenesManager::MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(
            Scenes::PlayScene_Team::kAddress);
    const bool ended = app.RunUntil([&] { return over; }, limitSeconds);
    app.Step(1.0 / app.TargetFrameRate());
    // The listener dies here: later drivers must not call it.
    DriverSettings rest = GetDriverSettings();
    std::erase(rest.listeners, static_cast<GamePlayListener*>(&ender));
    // Only the list is replaced. Going through SetDriverSettings would also drop the trace and
    // reset the seeded flag and the match count.
    Settings().listeners = rest.listeners;
    if (GamePlay::Instance != nullptr) GamePlay::Instance->RemoveListener(&ender);
    if (!ended) Platform::LogError("GamePlay", "the autoplay match did not end in time");
    return ended ? 0 : 1;
}

}  // namespace Spades::Misc

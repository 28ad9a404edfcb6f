#include "play/PlayDriver.h"

#include <memory>

#include "engine/App.h"
#include "engine/Node.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "play/MatchTrace.h"
#include "save/GameData.h"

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

// Counts the matches for the trace and tells when one is over.
class MatchCounter : public GamePlayListener {
  public:
    explicit MatchCounter(bool* over) : over_(over) {}
    void OnMatchStarted(Data::TeamMatch&, bool) override {
        ++MatchNumber();
        if (Trace()) Trace()->matchNumber = MatchNumber();
    }
    void OnMatchOver(Data::TeamMatch&) override {
        if (over_ != nullptr) *over_ = true;
    }

  private:
    bool* over_;
};

MatchCounter& Counter() {
    static MatchCounter counter(nullptr);
    return counter;
}
}  // namespace

void SetDriverSettings(DriverSettings settings) {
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

GamePlay& StartDriver(Engine::Node& root, TableView& view, Data::TableObserver* observer,
                      std::vector<GamePlayListener*> extra) {
    const DriverSettings& s = Settings();
    Data::GameData& data = Data::GameData::Get();
    if (s.autoplay && s.skipTutorial && data.playTeamModeTutorial()) data.SkipTeamGameTutorial();
    GamePlay& driver = root.AddComponent<GamePlay>(view, GamePlayRecord::FromGameData(data), &data, observer,
                                                   DriverOptions(s));
    driver.AddListener(&Counter());
    if (s.trace) {
        if (!Trace()) Trace() = std::make_unique<MatchTrace>(s.traceWrite);
        driver.AddListener(Trace().get());
    }
    for (GamePlayListener* l : extra) driver.AddListener(l);
    if (s.seed && !Seeded()) {
        Seeded() = true;
        Platform::SeedAllRandom(*s.seed);
    }
    driver.OnStart();
    return driver;
}

int RunHeadlessAutoplay(Engine::App& app, Data::GameData& data, const DriverSettings& settings,
                        TableView* view, Data::TableObserver* observer, double limitSeconds) {
    (void)data;  // the driver takes the instance; the caller has loaded it
    SetDriverSettings(settings);
    NullTableView plain;
    plain.now = [] { return Engine::CurrentTime().time; };
    TableView& table = view != nullptr ? *view : plain;
    bool over = false;
    MatchCounter ender(&over);
    Engine::Node& holder = app.Root().CreateChild("GamePlay");
    StartDriver(holder, table, observer, {&ender});
    const bool ended = app.RunUntil([&] { return over; }, limitSeconds);
    // The match-end write happens in the same step as the match-over event; one more frame settles it.
    app.Step(1.0 / app.TargetFrameRate());
    holder.Destroy();
    app.Step(1.0 / app.TargetFrameRate());
    if (!ended) Platform::LogError("GamePlay", "the autoplay match did not end in time");
    return ended ? 0 : 1;
}

}  // namespace Spades::Misc

#pragma once
// A private data folder and preference store for one test (GameData pointed at them), a frame loop on the
// manual clock, and a driver on the table without pictures that can be killed and made again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "platform/Random.h"
#include "play/GamePlay.h"
#include "play/TableView.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"

namespace PlayTest {

using namespace Spades;

// Records what the driver tells, with the game time of each event.
struct Recorder : Misc::GamePlayListener {
    struct Event {
        std::string kind;
        double time;
        int round = 0, seat = -1, value = -1, trick = 0;
    };
    std::vector<Event> events;
    int matchesOver = 0;
    static double Now() { return Engine::CurrentTime().time; }
    void OnMatchStarted(Data::MatchFlow& f) override { events.push_back({"match", Now(), f.Match().Round}); }
    void OnMatchResumed(Data::MatchFlow& f) override {
        events.push_back({"resumed", Now(), f.Match().Round});
    }
    void OnDealt(Data::MatchFlow& f, const std::vector<int>&) override {
        events.push_back({"deal", Now(), f.Match().Round});
    }
    void OnBid(Data::MatchFlow& f, Data::Player& s, int bid) override {
        events.push_back({"bid", Now(), f.Match().Round, s.PlayerIndex, bid});
    }
    void OnPlay(Data::MatchFlow& f, Data::Player& s, int card, int trick) override {
        events.push_back({"play", Now(), f.Match().Round, s.PlayerIndex, card, trick});
    }
    void OnTrickWon(Data::MatchFlow& f, int trick, Data::Player& w) override {
        events.push_back({"trick", Now(), f.Match().Round, w.PlayerIndex, -1, trick});
    }
    void OnRoundScored(Data::MatchFlow& f, Data::TeamRoundResult&) override {
        events.push_back({"scored", Now(), f.Match().Round});
    }
    void OnMatchEnded(Data::MatchFlow& f, Data::TeamRoundResult&) override {
        ++matchesOver;
        events.push_back({"over", Now(), f.Match().Round});
    }
    std::vector<Event> Of(const std::string& kind) const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    const Event* First(const std::string& kind) const {
        for (const auto& e : events)
            if (e.kind == kind) return &e;
        return nullptr;
    }
};

// The output lines of `spades-cli ARGS`.
inline std::vector<std::string> RunCli(const std::string& args) {
    std::vector<std::string> lines;
    FILE* pipe = ::popen((std::string(SPADES_CLI_PATH) + " " + args).c_str(), "r");
    if (pipe == nullptr) return lines;
    std::string current;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        current += buffer.data();
        if (!current.empty() && current.back() == '\n') {
            current.pop_back();
            lines.push_back(current);
            current.clear();
        }
    }
    ::pclose(pipe);
    return lines;
}

// The JSON Lines trace of `spades-cli play --seed N --matches 1 --trace`.
inline std::vector<std::string> RunCliTrace(std::uint64_t seed) {
    return RunCli("play --seed " + std::to_string(seed) + " --matches 1 --trace");
}

class PlayFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("spades-play-" + std::to_string(::getpid()) + "-" +
                                                         info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Platform::SetDataFolder(dir_.string());
        OpenStore();
        Data::GameData::DropInstance();
        app_ = std::make_unique<Engine::App>();
        Platform::SeedAllRandom(1234);
    }
    void TearDown() override {
        KillDriver();
        app_.reset();
        Data::GameData::DropInstance();
        Data::GameData::SetStore(nullptr);
        Data::MatchSettings::SetCurrent(nullptr);
        store_.reset();
        Platform::SetDataFolder("");
        std::filesystem::remove_all(dir_);
    }
    void OpenStore() {
        Data::GameData::SetStore(nullptr);
        store_.reset();
        std::string error;
        store_ = Platform::PrefsStore::Open((dir_ / "prefs.sqlite").string(), &error);
        ASSERT_TRUE(store_) << error;
        Data::GameData::SetStore(store_.get());
    }
    // A document with the teaching round skipped (real matches from the start).
    Data::GameData& Data() {
        Data::GameData& d = Data::GameData::Get();
        if (skipTutorial_ && d.playTeamModeTutorial()) d.SkipTeamGameTutorial();
        return d;
    }
    // A new table and driver on the current record.
    Misc::GamePlay& MakeDriver(Misc::GamePlayOptions options = {}) {
        view_ = std::make_unique<Misc::NullTableView>();
        view_->now = [] { return Engine::CurrentTime().time; };
        driver_ = std::make_unique<Misc::GamePlay>(*view_, Misc::GamePlayRecord::FromGameData(Data()),
                                                   &Data(), &observer_, std::move(options));
        driver_->AddListener(&rec_);
        return *driver_;
    }
    // The application dies: the driver and its table are gone, the document as last written stays.
    void KillDriver() {
        driver_.reset();
        view_.reset();
    }
    // A new run of the game: the instance is dropped and the document read again from the store file.
    void Restart() {
        KillDriver();
        Data::GameData::DropInstance();
        OpenStore();
    }
    bool Run(const std::function<bool()>& until, double limit = 3600) { return app_->RunUntil(until, limit); }
    // On the human's turn, taps the first playable card (the human's taps when autoplay is off).
    bool TapWhenDue() {
        if (!driver_ || driver_->Match() == nullptr) return false;
        Data::Player* me = M().GetMe();
        if (me == nullptr || me->State != Data::PlayerState::PlayTrick || !me->HandPokers) return false;
        int card = -1;
        me->HandPokers->EachPoker([&](Data::Poker* p) {
            if (card < 0 && p->Clickable) card = p->Index;
        });
        if (card < 0) return false;
        driver_->OnCardPress(card, {500, 300});
        driver_->OnCardRelease(card, {500, 300});
        return true;
    }
    Data::TeamMatch& M() { return *driver_->Match(); }
    Data::Player& Me() { return *M().GetMe(); }

    bool skipTutorial_ = true;
    std::filesystem::path dir_;
    std::unique_ptr<Platform::PrefsStore> store_;
    std::unique_ptr<Engine::App> app_;
    Misc::TimedTableObserver observer_;
    std::unique_ptr<Misc::NullTableView> view_;
    Recorder rec_;
    std::unique_ptr<Misc::GamePlay> driver_;
};

}  // namespace PlayTest

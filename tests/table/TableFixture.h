#pragma once
// A play screen on a manual-clock engine app over the build's packaged content, and a partnership match
// played by the computer players' advice up to a chosen point (a real deal, real bids, real tricks).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/HeadlessMatch.h"
#include "platform/Random.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerLayout.h"
#include "play/table/SceneTable.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"
#include "support/ScreenHarness.h"

namespace TableTest {

using Engine::Node;
using Engine::Vec2;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;
using Spades::Data::HeadlessMatch;
using Spades::Data::MatchFlow;
using Spades::Data::MatchFlowListener;
using Spades::Data::Player;
using Spades::Data::TeamMatch;
using Spades::Misc::PlayTable;
using Spades::Misc::PokerView;
using Spades::Scenes::PlayScene;
using Spades::Scenes::PlayScene_Team;

// Stops the headless driver at a chosen play (count of cards played, 1-based) or trick.
class StopAt : public MatchFlowListener {
  public:
    int stopAtPlay = -1;
    std::function<bool(MatchFlow&, Player&, int card)> stopWhen;
    int plays = 0;
    void OnPlay(MatchFlow& d, Player& seat, int card, int) override {
        ++plays;
        if (plays == stopAtPlay || (stopWhen && stopWhen(d, seat, card))) d.RequestStop();
    }
};

class TableFixture : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 120;

    // `window`: draw through SDL's offscreen software renderer (for pictures); otherwise nothing is drawn.
    void Open(bool window = false, bool multi = false) {
        settings_.tutorialRound = 9999;
        installed_ = std::make_unique<Spades::Data::ScopedMatchSettings>(settings_);
        TestHarness::Options o;
        o.window = window;
        h_ = std::make_unique<TestHarness::ScreenHarness>("table", o);
        if (!h_->skipped.empty()) GTEST_SKIP() << h_->skipped;
        app_ = h_->app.get();
        scene_ = h_->OpenPlayScreen(multi);
        ASSERT_NE(scene_, nullptr);
    }

    void TearDown() override {
        if (match_) match_->Observer = nullptr;
        h_.reset();
        installed_.reset();
    }

    void Frames(int n = 1) { h_->Frames(n); }
    void Run(double seconds) { h_->Run(seconds); }

    // A match of seed `seed` played by the advice until `stop` says so (or to the end).
    void PlayUntil(std::uint64_t seed, StopAt& stop) {
        Platform::SeedAllRandom(seed);
        seats_.clear();
        seats_.push_back(std::make_unique<Player>("me", "You", "2", true));
        seats_.push_back(std::make_unique<Player>("p1", "Mia", "9", false));
        seats_.push_back(std::make_unique<Player>("p2", "Leo", "1", false));
        seats_.push_back(std::make_unique<Player>("p3", "Ava", "11", false));
        match_ = std::make_unique<TeamMatch>();
        std::vector<Player*> seats;
        for (auto& s : seats_) seats.push_back(s.get());
        driver_ = std::make_unique<HeadlessMatch>(*match_, seats);
        driver_->AddListener(&stop);
        driver_->PlayMatch();
    }

    // The match as a resumed table shows it: seats, hands, table cards, boards and dots.
    void ShowMatch() {
        Spades::Misc::SceneTable& view = scene_->Bridge();
        scene_->SetMatch(match_.get());
        match_->Observer = &scene_->Observer();
        for (Player* p : match_->Players) {
            view.OnSeatAssigned(*p);
            view.OnSitDown(*p);
            p->OrderCards(false, false);
        }
        for (auto* team : {match_->OurTeam, match_->TheirTeam})
            view.OnBoardNewRound(*team, team->Board, false);
        view.OnBoardsShown(*match_);
        scene_->UpdateBoard(false);
        scene_->UpdateBag(false);
        if (match_->_biggestTrickPoker) view.OnBiggestRecalculated(*match_, match_->_biggestTrickPoker);
        Frames(2);
    }

    Player& Seat(int i) { return *match_->Players[static_cast<std::size_t>(i)]; }
    PlayTable& Table() { return scene_->Table(); }

    Spades::Data::PlainMatchSettings settings_;
    std::unique_ptr<Spades::Data::ScopedMatchSettings> installed_;
    std::unique_ptr<TestHarness::ScreenHarness> h_;
    Engine::App* app_ = nullptr;
    PlayScene* scene_ = nullptr;
    std::vector<std::unique_ptr<Player>> seats_;
    std::unique_ptr<TeamMatch> match_;
    std::unique_ptr<HeadlessMatch> driver_;
};

}  // namespace TableTest

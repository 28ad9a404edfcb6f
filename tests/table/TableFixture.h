#pragma once
// A play screen on a manual-clock engine app over the build's packaged content, and a partnership match
// played by the computer players' advice up to a chosen point (a real deal, real bids, real tricks).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/HeadlessMatch.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "engine/App.h"
#include "engine/sdl/SdlWindow.h"
#include "platform/AudioDevice.h"
#include "platform/Random.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerLayout.h"
#include "play/table/SceneTable.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"
#include "screens/MySceneManager.h"
#include "support/OffscreenWindow.h"
#include "ui/ContentWidgets.h"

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
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        Engine::App::Options options;
        if (window) {
            std::string error;
            window_ = TestFiles::MakeOffscreenWindow(1080, 2400, &error);
            if (!window_) GTEST_SKIP() << error;
            options.renderer = &window_->Renderer();
            options.windowWidth = window_->PixelWidth();
            options.windowHeight = window_->PixelHeight();
        }
        app_ = std::make_unique<Engine::App>(std::move(options));
        Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
        scenes_ = std::make_unique<SceneSystem>(*app_);
        Spades::Scenes::RegisterPlayScenes();
        if (multi)
            scene_ = MySceneManager::GetDefault().Navigation<Spades::Scenes::PlayScene_MultiTeam>(
                Spades::Scenes::PlayScene_MultiTeam::kAddress);
        else
            scene_ = MySceneManager::GetDefault().Navigation<PlayScene_Team>(PlayScene_Team::kAddress);
        ASSERT_NE(scene_, nullptr);
        Frames(2);
    }

    void TearDown() override {
        if (match_) match_->Observer = nullptr;
        PlayScene::Setup() = {};
        scenes_.reset();
        app_.reset();
        window_.reset();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        installed_.reset();
    }

    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) app_->Step(kFrame);
    }
    void Run(double seconds) { app_->RunFor(seconds); }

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
    std::unique_ptr<Engine::SdlWindow> window_;
    std::unique_ptr<Engine::App> app_;
    std::unique_ptr<SceneSystem> scenes_;
    PlayScene* scene_ = nullptr;
    std::vector<std::unique_ptr<Player>> seats_;
    std::unique_ptr<TeamMatch> match_;
    std::unique_ptr<HeadlessMatch> driver_;
};

}  // namespace TableTest

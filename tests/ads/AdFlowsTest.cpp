// The ads of the game exactly as `spades` composes it (GameParts::Standard with its GameAdService), against
// the house-ad network started by the test, on the manual clock, driven by taps: the bid dialog's redeal
// and its rewarded clip, the round result's interstitial under the placement policy with its input-busy
// gate and time-out, the banner and the consent form; and without a network, or with one that has no ad,
// play goes on.
//
// The network answers in real time while the game's clock is manual: where an answer is awaited the frames
// are paced (a few milliseconds of real time each), elsewhere they run as fast as they go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AdNetworkProcess.h"
#include "ads/GoogleAdHelper.h"
#include "ads/HouseAdDisplay.h"
#include "ads/MyVideoHelper.h"
#include "app/screens/MenuScene.h"
#include "content/localization/LocalizationHelper.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/HandPokers.h"
#include "screens/EscapeInputHelper.h"
#include "support/ScreenHarness.h"
#include "support/TablePlay.h"

namespace AdsTest {
namespace {

using Spades::GameAdService;
using Spades::GoogleAdHelper;
using Spades::HouseAdDisplay;
using Spades::MyVideoHelper;
using Spades::Data::GameData;
using Spades::Data::MatchState;
using Spades::Data::PlayerState;
using Spades::Misc::BidDialog_Team;
using Spades::Scenes::PlayScene;
using Spades::Scenes::TeamRoundResultScene;

std::string Text(const char* key) {
    return Quillmere::Localization::GetText(key);
}

class AdFlowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestHarness::Options o;
        o.manualWallClock = true;
        o.scenes = false;  // the composed root makes its own
        h_ = std::make_unique<TestHarness::ScreenHarness>("adflows", o);
        // A phone-sized window in pixels: half the reference canvas, so that pixels and scene units differ.
        Engine::App::Options window;
        window.windowWidth = 540;
        window.windowHeight = 1200;
        h_->MakeApp(&window);
        GameData::SetClocks([this] { return utc_; }, nullptr);
    }
    void TearDown() override {
        h_.reset();
        GameData::SetClocks(nullptr, nullptr);
        GameAdService::SetNetwork("");
    }

    // A player past the teaching round with `matches` finished matches; the game composed as `spades`
    // does with the ad network at `network` (empty: none) and started.
    void Start(const std::string& network, int matches) {
        GameData& data = GameData::Get();
        data.set_playTeamModeTutorial(false);
        data.CompleteTutorial("PlayedCardsTutorial");  // its tip would wait for a tap in round 2
        data.TotalMatch = matches;
        data.lastInterstitialAdTime = 0;
        GameAdService::SetNetwork(network);
        h_->Compose(Spades::GameParts::Standard(*h_->app));
        ASSERT_TRUE(h_->RunUntil([&] { return Table() != nullptr; }, 5.0));
    }
    GameAdService* Service() { return dynamic_cast<GameAdService*>(h_->game->Parts().ads.get()); }
    HouseAdDisplay* Display() { return Service() ? Service()->Display() : nullptr; }
    Engine::Node* FullScreen() { return Display() ? Display()->FullScreen() : nullptr; }
    // The SDK starts with the background sequence, 5 s after loading.
    void WaitForTheSdk() {
        h_->Run(5.0);
        ASSERT_TRUE(Paced([] { return GoogleAdHelper::Instance().rewardedAd != nullptr; }, 10))
            << "the SDK did not start";
    }

    // Frames of 1/60 s, each after a few milliseconds of real time, until `until` or `realSeconds` passed.
    bool Paced(const std::function<bool()>& until, double realSeconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!until()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            h_->app->Step(1.0 / 60);
        }
        return true;
    }

    PlayScene* Table() { return PlayScene::Instance; }
    Spades::Data::TeamMatch* Match() { return TestHarness::TableMatch(); }
    template <class T>
    T* Find() {
        std::vector<T*> found;
        h_->app->Root().GetComponentsInChildren(found);
        for (T* t : found)
            if (!t->GetNode().IsDestroying()) return t;
        return nullptr;
    }
    BidDialog_Team* OpenBidDialog() {
        if (!h_->RunUntil([&] { return Find<BidDialog_Team>() != nullptr; }, 60)) return nullptr;
        h_->Run(0.5);
        return Find<BidDialog_Team>();
    }
    // The human's cards.
    std::vector<int> Hand() {
        std::vector<int> cards;
        Match()->GetMe()->HandPokers->EachPoker([&](Spades::Data::Poker* p) { cards.push_back(p->Index); });
        return cards;
    }
    bool HumansTurn() { return TestHarness::HumansTurn(); }
    void PlayACard() { ASSERT_TRUE(TestHarness::TapFirstPlayableCard(*h_)); }
    // Bids (the dialog's confirm) and plays the round out by taps as round number `round` of the match;
    // answers when the round result is open and takes touches.
    // `atFirstTurn` runs at the human's first turn to play.
    TeamRoundResultScene* PlayRoundAs(int round, const std::function<void()>& atFirstTurn = {}) {
        BidDialog_Team* bid = OpenBidDialog();
        EXPECT_NE(bid, nullptr) << "no bid dialog for round " << round;
        if (!bid) return nullptr;
        h_->Tap(bid->ConfirmButton());
        Match()->Round = round;
        if (atFirstTurn) {
            if (!h_->RunUntil([&] { return HumansTurn(); }, 60)) return nullptr;
            h_->Run(0.3);
            atFirstTurn();
        }
        const bool shown = h_->RunUntil(
            [&] {
                if (HumansTurn()) PlayACard();
                return TeamRoundResultScene::Instance() != nullptr;
            },
            600);
        EXPECT_TRUE(shown)
            << "no result of round " << round << " state " << int(Match()->State) << " me "
            << int(Match()->GetMe()->State) << " top "
            << (Quillmere::ScenesManager::MySceneManager::GetDefault().GetTopScene()
                    ? Quillmere::ScenesManager::MySceneManager::GetDefault().GetTopScene()->GetNode().Name()
                    : "-");
        if (!shown) return nullptr;
        TeamRoundResultScene* result = TeamRoundResultScene::Instance();
        h_->RunUntil([&] { return !result->_busy; }, 20);
        h_->Run(0.1);
        return TeamRoundResultScene::Instance();
    }
    Engine::Node* Next(TeamRoundResultScene* s) { return s->GetNode().Find("Root/Buttons/Next"); }
    std::string CountdownText(TeamRoundResultScene* s) {
        Engine::Node* n = s->GetNode().Find("Root/Countdown");
        return n ? n->DisplayText() : "<missing>";
    }
    Quillmere::ScenesManager::EscapeInputHelper& Input() {
        return *Quillmere::ScenesManager::EscapeInputHelper::Instance();
    }

    std::unique_ptr<TestHarness::ScreenHarness> h_;
    int64_t utc_ = 639'000'000'000'000'000LL;
};

TEST_F(AdFlowsTest, TheRedealDealsAgainOnlyWhenTheClipRanToItsEnd) {
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched to its end" : "closed early");
        AdNetworkProcess network("normal", "--ad-length 1");
        ASSERT_FALSE(network.Url().empty());
        Start(network.Url(), 2);
        WaitForTheSdk();
        BidDialog_Team* bid = OpenBidDialog();
        ASSERT_NE(bid, nullptr);
        Engine::Node* redeal = bid->RedealPart();
        ASSERT_TRUE(redeal && redeal->Active());
        const std::vector<int> dealt = Hand();

        h_->Tap(redeal->Find("Button"));
        Engine::Node* loading = redeal->Find("Loading");
        ASSERT_NE(loading, nullptr);
        EXPECT_TRUE(loading->Active());
        EXPECT_EQ(loading->Find("Text")->DisplayText(), Text("loading_ad"));
        EXPECT_TRUE(Input().IsBusy(MyVideoHelper::kRewardedBusy)) << "input is held while the clip loads";

        ASSERT_TRUE(Paced([&] { return FullScreen() != nullptr; }, 10)) << "the clip did not show";
        EXPECT_FALSE(loading->Active());
        EXPECT_TRUE(Input().IsBusy(GameAdService::kBusyKey)) << "the back key is held while it shows";
        h_->Back();
        EXPECT_NE(FullScreen(), nullptr) << "the back key does not close the clip";

        if (watched) {
            h_->Run(1.5);  // the clip's length; it closes by itself with its reward
        } else {
            h_->Run(0.3);
            h_->Tap(FullScreen()->Find("Close"));
        }
        h_->Run(0.6);
        EXPECT_EQ(FullScreen(), nullptr);
        EXPECT_EQ(Match()->GetMe()->RestartRoundsCount, watched ? 1 : 0);
        EXPECT_FALSE(Input().IsBusy(GameAdService::kBusyKey));
        if (watched) {
            // The round is dealt again: the new bid dialog offers no second redeal.
            BidDialog_Team* again = OpenBidDialog();
            ASSERT_NE(again, nullptr);
            EXPECT_FALSE(again->RedealPart()->Active());
            EXPECT_NE(Hand(), dealt);
        } else {
            EXPECT_EQ(Find<BidDialog_Team>(), bid) << "no reward: the same dialog";
            EXPECT_EQ(Hand(), dealt) << "no reward: the same deal";
            EXPECT_TRUE(redeal->Find("Button")->Button().interactable);
            EXPECT_EQ(redeal->Find("Message")->DisplayText(), "");
        }
        h_->game.reset();
    }
}

TEST_F(AdFlowsTest, WithoutAnAdPlayGoesOn) {
    AdNetworkProcess nofill("nofill"), error("error");
    ASSERT_FALSE(nofill.Url().empty());
    ASSERT_FALSE(error.Url().empty());
    struct Case {
        const char* name;
        std::string network;
    } cases[] = {{"no network", ""},
                 {"nothing listens", "http://127.0.0.1:1"},
                 {"no fill", nofill.Url()},
                 {"server error", error.Url()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.network, 1);
        h_->Run(5.0);
        Paced([] { return GoogleAdHelper::Instance().rewardedAd != nullptr; }, 2);
        EXPECT_EQ(Service()->Sdk() == nullptr, c.network.empty());

        // The redeal: no clip, the dialog says so at once and the deal stays.
        BidDialog_Team* bid = OpenBidDialog();
        ASSERT_NE(bid, nullptr);
        h_->Tap(bid->RedealPart()->Find("Button"));
        ASSERT_TRUE(Paced([&] { return !bid->RedealPart()->Find("Loading")->Active(); }, 5));
        EXPECT_EQ(bid->RedealPart()->Find("Message")->DisplayText(), Text("no_video"));
        EXPECT_EQ(FullScreen(), nullptr);
        EXPECT_FALSE(Input().IsBusying());

        // Round 3 of the match after the first finished one: an interstitial is due, none comes and the
        // next round is dealt.
        TeamRoundResultScene* result = PlayRoundAs(3);
        ASSERT_NE(result, nullptr);
        h_->Tap(Next(result));
        ASSERT_TRUE(Paced([&] { return TeamRoundResultScene::Instance() == nullptr; }, 8));
        EXPECT_NE(OpenBidDialog(), nullptr) << "the next round is dealt";
        EXPECT_EQ(GameData::Get().interstitialAdPlayedCount, 0);
        EXPECT_EQ(FullScreen(), nullptr);
        h_->game.reset();
    }
}

TEST_F(AdFlowsTest, TheInterstitialComesAtTheConfiguredRoundThenAfterItsSpacing) {
    AdNetworkProcess network("normal", "--ad-length 1");
    ASSERT_FALSE(network.Url().empty());
    Start(network.Url(), 1);  // the configuration: from round 3 of the match after the first finished one
    WaitForTheSdk();
    GameData& data = GameData::Get();

    // Round 2: none is due yet; the banner is (from match 1, round 2) and shows as the result closes.
    TeamRoundResultScene* result = PlayRoundAs(2);
    ASSERT_NE(result, nullptr);
    h_->Tap(Next(result));
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr) << "no interstitial: the result closes at once";
    EXPECT_FALSE(Input().IsBusy(MyVideoHelper::kInterstitialBusy));
    ASSERT_TRUE(Paced([&] { return Display()->Banner() != nullptr; }, 5)) << "the banner did not show";
    const int windowHeight = h_->app->GetViewport().windowHeight;
    EXPECT_GT(Service()->BannerHeightInPixels(), 0);
    EXPECT_LT(Service()->BannerHeightInPixels(), windowHeight * 0.15f);

    // Round 3: the menu's list ends above the banner; at the result "prepare_game" while the interstitial
    // loads, input ignored, then the interstitial over the result.
    result = PlayRoundAs(3, [&] {
        h_->Tap(Table()->Root()->Find("TopMenu/MenuButton"));
        h_->Run(0.4);
        ASSERT_NE(Spades::Scenes::MenuScene::Instance, nullptr);
        Engine::Node* list = Spades::Scenes::MenuScene::Instance->GetNode().Find("Root/List");
        ASSERT_NE(list, nullptr);
        const Engine::Rect lr = list->LocalRect(), br = Display()->Banner()->LocalRect();
        const float listBottom = list->LocalToWorld({lr.x, lr.y}).y;
        const float bannerTop = Display()->Banner()->LocalToWorld({br.x, br.y + br.h}).y;
        EXPECT_GT(bannerTop, 50.f);
        EXPECT_GE(listBottom, bannerTop - 0.5f);
        EXPECT_LT(listBottom, bannerTop + 120.f) << "the list is raised by the banner, not more";
        h_->Back();
        h_->Run(0.4);
        EXPECT_EQ(Spades::Scenes::MenuScene::Instance, nullptr);
    });
    ASSERT_NE(result, nullptr);
    h_->Tap(Next(result));
    EXPECT_EQ(CountdownText(result), Text("prepare_game"));
    EXPECT_TRUE(Input().IsBusy(MyVideoHelper::kInterstitialBusy));
    ASSERT_TRUE(Paced([&] { return FullScreen() != nullptr; }, 10)) << "the interstitial did not show";
    EXPECT_EQ(data.interstitialAdPlayedCount, 1);
    EXPECT_EQ(data.lastInterstitialAdTime, utc_);
    EXPECT_TRUE(Input().IsBusy(GameAdService::kBusyKey));
    h_->Run(3.0);
    EXPECT_EQ(TeamRoundResultScene::Instance(), result) << "the game waits behind the ad";
    h_->Tap(FullScreen()->Find("Close"));
    h_->Run(1.0);
    EXPECT_EQ(FullScreen(), nullptr);
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr) << "the result went on after the ad";
    EXPECT_FALSE(Input().IsBusy(GameAdService::kBusyKey));

    // Round 4, a minute later: within the first spacing (120 s) none comes.
    utc_ += 60LL * 10'000'000;
    result = PlayRoundAs(4);
    ASSERT_NE(result, nullptr);
    h_->Tap(Next(result));
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr);
    EXPECT_EQ(data.interstitialAdPlayedCount, 1);

    // Round 5, past the spacing: the next one.
    utc_ += 61LL * 10'000'000;
    result = PlayRoundAs(5);
    ASSERT_NE(result, nullptr);
    h_->Tap(Next(result));
    ASSERT_TRUE(Paced([&] { return FullScreen() != nullptr; }, 10));
    EXPECT_EQ(data.interstitialAdPlayedCount, 2);
}

TEST_F(AdFlowsTest, WhileTheInterstitialLoadsInputIsIgnoredUntilItsTimeOut) {
    AdNetworkProcess network("slow", "--slow-seconds 30");
    ASSERT_FALSE(network.Url().empty());
    Start(network.Url(), 1);
    WaitForTheSdk();
    TeamRoundResultScene* result = PlayRoundAs(3);
    ASSERT_NE(result, nullptr);
    h_->Tap(Next(result));
    EXPECT_EQ(CountdownText(result), Text("prepare_game"));

    // The slow network keeps its answer: taps (the details button) and the back key do nothing.
    h_->Run(2.0);
    h_->Tap(result->GetNode().Find("Root/Buttons/Details"));
    h_->Back();
    h_->Run(2.0);
    ASSERT_EQ(TeamRoundResultScene::Instance(), result);
    EXPECT_FALSE(result->detailsScene.Get()) << "the details did not open";
    EXPECT_TRUE(Input().IsBusy(MyVideoHelper::kInterstitialBusy));

    // At 5 s the load is given up and the result goes on, without an ad.
    h_->Run(1.2);
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr);
    EXPECT_FALSE(Input().IsBusy(MyVideoHelper::kInterstitialBusy));
    EXPECT_FALSE(MyVideoHelper::loadingInterstitial);
    EXPECT_EQ(FullScreen(), nullptr);
    EXPECT_EQ(GameData::Get().interstitialAdPlayedCount, 0);
}

TEST_F(AdFlowsTest, TheConsentFormShowsOncePerRunWhereTheRegionRequiresIt) {
    AdNetworkProcess network("consent");
    ASSERT_FALSE(network.Url().empty());
    Start(network.Url(), 1);  // no interstitial is due in rounds 1 and 2
    WaitForTheSdk();
    TeamRoundResultScene* result = PlayRoundAs(1);
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(Paced([&] { return FullScreen() != nullptr; }, 10)) << "the consent form did not show";
    Engine::Node* agree = FullScreen()->Find("Panel/Agree");
    ASSERT_NE(agree, nullptr);
    EXPECT_TRUE(Input().IsBusy(HouseAdDisplay::kBusyKey));
    h_->Tap(agree);
    EXPECT_EQ(FullScreen(), nullptr);
    EXPECT_FALSE(Input().IsBusying());

    // No second form, neither now nor at the next round result.
    EXPECT_FALSE(Paced([&] { return FullScreen() != nullptr; }, 1.0));
    h_->Tap(Next(result));
    result = PlayRoundAs(2);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(Paced([&] { return FullScreen() != nullptr; }, 1.0));
}

}  // namespace
}  // namespace AdsTest

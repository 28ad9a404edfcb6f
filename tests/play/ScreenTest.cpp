// The driver on the real partnership play screen, headless: the human bids by tapping the bid dialog's
// confirm button, plays by tapping card nodes, and continues the round-end confirmation by its button;
// all taps are pointer events at the nodes. A killed screen resumes the saved match on a new one.
#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "app/dialogs/ConfirmScene.h"
#include "app/scenes/MySceneManager.h"
#include "app/scenes/TransitionScene.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioDevice.h"
#include "content/audio/AudioHelper.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "play/PlayDriver.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "support/ScreenHarness.h"

using namespace Spades;
using Data::MatchState;
using Data::PlayerState;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;

namespace {

class ScreenTest : public PlayTest::PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        Data();  // the teaching round skipped
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
        Misc::DriverSettings settings;
        settings.listeners = {&rec_};
        Misc::SetDriverSettings(settings);
    }
    void TearDown() override {
        CloseScreens();
        Platform::SetInternetReachabilityOverride(std::nullopt);
        Scenes::UnregisterPlayScenes();
        Misc::SetDriverSettings({});
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        AudioConfig::Reset();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        PlayFixture::TearDown();
    }
    void OpenScreens() {
        scenes_ = std::make_unique<SceneSystem>(*app_);
        RegisterScreens();
        scene_ =
            MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);
        ASSERT_NE(scene_, nullptr);
        app_->Step(kFrame);
        ASSERT_NE(Misc::GamePlay::Instance, nullptr);
    }
    // The play screens with the game's match driver and recording collaborators around the table.
    void RegisterScreens() {
        tableDriver_ = std::make_unique<Misc::GameTableDriver>(fakes_.remote, fakes_.remoteStart);
        services_ = std::make_unique<Misc::PlayServices>(
            Misc::PlayServices{*tableDriver_, fakes_.menu, fakes_.themes, fakes_.ads, fakes_.remoteStart});
        Scenes::RegisterPlayScenes(*services_);
    }
    void CloseScreens() {
        scenes_.reset();
        app_->Step(kFrame);
        scene_ = nullptr;
    }
    Data::TeamMatch* Match() const {
        return Misc::GamePlay::Instance ? Misc::GamePlay::Instance->Match() : nullptr;
    }

    void TapAt(Engine::Vec2 p) {
        app_->PostEvent(Engine::InputEvent::Down(p));
        app_->PostEvent(Engine::InputEvent::Up(p));
        app_->Step(kFrame);
    }
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        TapAt(node->LocalToWorld(node->LocalRect().Center()));
    }
    template <class T>
    T* Find() const {
        std::vector<T*> found;
        app_->Root().GetComponentsInChildren(found);
        return found.empty() ? nullptr : found.front();
    }
    // One step of the human at the table: answers what is open. True when it tapped something.
    bool Act() {
        if (auto* dialog = Find<Misc::BidDialog>();
            dialog && dialog->ConfirmButton() && dialog->ConfirmButton()->ActiveInHierarchy()) {
            Tap(dialog->ConfirmButton());
            ++bidsTapped;
            return true;
        }
        if (auto* confirm = dynamic_cast<Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene())) {
            if (Engine::Node* yes = confirm->GetNode().Find("Root/Buttons/Yes")) {
                app_->RunFor(0.5);  // the confirmation's scale-in
                Tap(yes);
                ++resultsTapped;
                return true;
            }
        }
        Data::TeamMatch* m = Match();
        if (m == nullptr || m->State != MatchState::PlayTrick) return false;
        Data::Player* me = m->GetMe();
        if (me == nullptr || me->State != PlayerState::PlayTrick) return false;
        // The topmost playable card of the hand is tapped where it shows: the hand's last playable card is
        // fully visible at its centre only when it is the last card, so tap its left strip.
        std::vector<Misc::PokerView*> cards;
        if (Scenes::PlayScene::Instance == nullptr) return false;
        Scenes::PlayScene::Instance->GetNode().GetComponentsInChildren(cards);
        Misc::PokerView* pick = nullptr;
        for (auto* v : cards) {
            Data::Poker* poker = nullptr;
            me->HandPokers->EachPoker([&](Data::Poker* p) {
                if (p->Index == v->CardIndex) poker = p;
            });
            if (poker != nullptr && poker->Clickable) pick = v;
        }
        if (pick == nullptr) return false;
        const Engine::Node& n = pick->GetNode();
        const Engine::Rect r = n.LocalRect();
        TapAt(n.LocalToWorld({r.x + r.w * 0.12f, r.y + r.h * 0.5f}));
        ++cardsTapped;
        return true;
    }

    static constexpr double kFrame = 1.0 / 120;
    TestHarness::Fakes fakes_;
    std::unique_ptr<Misc::GameTableDriver> tableDriver_;
    std::unique_ptr<Misc::PlayServices> services_;
    std::unique_ptr<SceneSystem> scenes_;
    Scenes::PlayScene* scene_ = nullptr;
    int bidsTapped = 0, cardsTapped = 0, resultsTapped = 0;
};

}  // namespace

TEST_F(ScreenTest, TheHumanPlaysAWholeMatchThroughTheScreenByPointerEvents) {
    OpenScreens();
    Scenes::PlayScene* first = Scenes::PlayScene::Instance;
    ASSERT_TRUE(Run(
        [&] {
            Act();
            return rec_.matchesOver == 1;
        },
        4 * 3600));
    const int rounds = static_cast<int>(rec_.Of("scored").size());
    EXPECT_EQ(bidsTapped, rounds);
    int humanPlays = 0;
    for (const auto& e : rec_.Of("play")) humanPlays += e.seat == 0 ? 1 : 0;
    EXPECT_EQ(humanPlays, 13 * rounds);
    EXPECT_EQ(rec_.Of("play").size(), 52u * rounds);
    // The match result's button opens a new partnership play screen through the transition screen, and a
    // new match is dealt there.
    ASSERT_TRUE(Run(
        [&] {
            Act();
            return Scenes::PlayScene::Instance != nullptr && Scenes::PlayScene::Instance != first &&
                   Match() != nullptr && Match()->State == MatchState::WaitBid;
        },
        60));
    EXPECT_EQ(resultsTapped, rounds);
    EXPECT_EQ(Match()->Round, 1);
}

TEST_F(ScreenTest, TheHintButtonRaisesTheAdvisedCard) {
    OpenScreens();
    ASSERT_TRUE(Run(
        [&] {
            if (Find<Misc::BidDialog>() != nullptr) Act();
            Data::TeamMatch* m = Match();
            return m != nullptr && m->State == MatchState::PlayTrick &&
                   m->GetMe()->State == PlayerState::PlayTrick;
        },
        600));
    app_->RunFor(0.3);
    Tap(scene_->HintButton());
    Data::Poker* hinted = Match()->GetMe()->_hintPoker;
    ASSERT_NE(hinted, nullptr);
    EXPECT_TRUE(hinted->Clickable);
}

TEST_F(ScreenTest, CardsDraggedByThePointerGoBackOrArePlayed) {
    OpenScreens();
    ASSERT_TRUE(Run(
        [&] {
            if (Find<Misc::BidDialog>() != nullptr) Act();
            Data::TeamMatch* m = Match();
            return m != nullptr && m->State == MatchState::PlayTrick &&
                   m->GetMe()->State == PlayerState::PlayTrick;
        },
        600));
    app_->RunFor(0.5);  // the hand has spread
    Data::Player& me = *Match()->GetMe();
    // The last card of the hand is drawn on top of the others: drag it by its centre.
    std::vector<Misc::PokerView*> cards;
    scene_->GetNode().GetComponentsInChildren(cards);
    Misc::PokerView* top = nullptr;
    Data::Poker* poker = nullptr;
    for (auto* v : cards)
        me.HandPokers->EachPoker([&](Data::Poker* p) {
            if (p->Index == v->CardIndex && p->Clickable) {
                top = v;
                poker = p;
            }
        });
    ASSERT_NE(top, nullptr);
    const Engine::Node& n = top->GetNode();
    const Engine::Rect r = n.LocalRect();
    auto drag = [&](float toY) {
        const Engine::Vec2 from = n.LocalToWorld({r.x + r.w * 0.12f, r.y + r.h * 0.5f});
        app_->PostEvent(Engine::InputEvent::Down(from));
        app_->Step(kFrame);
        for (int i = 1; i <= 20; ++i) {
            app_->PostEvent(Engine::InputEvent::Move({from.x, from.y + (toY - from.y) * i / 20.f}));
            app_->Step(kFrame);
        }
        app_->PostEvent(Engine::InputEvent::Up({from.x, toY}));
        app_->Step(kFrame);
    };
    Misc::TableView& view = scene_->View();
    const float slot = view.TableSlotY();
    const float start = view.CardPosition(poker->Index).y;
    ASSERT_LT(start, slot);
    drag(start + (slot - start) * 0.3f);  // not far enough
    EXPECT_EQ(me.State, PlayerState::PlayTrick);
    app_->RunFor(0.3);  // back in the hand
    EXPECT_NEAR(view.CardPosition(poker->Index).y, start, 1.0f);
    const int card = poker->Index;
    drag(slot + 40);  // up to the table slot
    EXPECT_EQ(me.State, PlayerState::WaitNextTrick);
    EXPECT_EQ(me.TableCard, card);
}

TEST_F(ScreenTest, AKilledScreenResumesTheMatchMidTrick) {
    OpenScreens();
    ASSERT_TRUE(Run(
        [&] {
            Act();
            Data::TeamMatch* m = Match();
            if (m == nullptr || m->State != MatchState::PlayTrick || m->CurrentRoundTricks.size() != 4)
                return false;
            int onTable = 0;
            for (auto* p : m->Players) onTable += p->TableCard >= 0 ? 1 : 0;
            return onTable == 2;
        },
        600));
    std::vector<int> table;
    for (auto* p : Match()->Players) table.push_back(p->TableCard);
    Data::GameData::Save();
    CloseScreens();
    Restart();
    Data();
    Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
    std::vector<std::string> restoreLog;
    Platform::ScopedLogListener capture([&](const Platform::LogRecord& r) {
        if (r.tag == "RestoreMatch") restoreLog.push_back(std::string(r.message));
    });
    const std::size_t resumeAt = rec_.events.size();
    OpenScreens();
    ASSERT_FALSE(restoreLog.empty());
    EXPECT_EQ(restoreLog.front(), "开始恢复游戏，当前状态PlayTrick");
    // The two cards are back on their slots, the match goes on from there to the end of the round.
    for (std::size_t i = 0; i < 4; ++i) {
        if (table[i] >= 0) {
            EXPECT_EQ(Match()->Players[i]->TableCard, table[i]);
        }
    }
    ASSERT_TRUE(Run(
        [&] {
            Act();
            return !rec_.Of("scored").empty();
        },
        600));
    // Two more cards finish the fourth trick.
    int plays = 0;
    for (std::size_t i = resumeAt; i < rec_.events.size() && rec_.events[i].kind != "trick"; ++i)
        plays += rec_.events[i].kind == "play" ? 1 : 0;
    EXPECT_EQ(plays, 2);
}

TEST_F(ScreenTest, AutoplayOnTheScreenPlaysTheToolsMatchForASeed) {
    scenes_ = std::make_unique<SceneSystem>(*app_);
    RegisterScreens();
    std::vector<std::string> lines;
    Misc::DriverSettings settings;
    settings.autoplay = true;
    settings.seed = 42;
    settings.trace = true;
    settings.traceWrite = [&](const std::string& line) { lines.push_back(line); };
    ASSERT_EQ(Misc::RunAutoplayOnScreen(*app_, settings), 0);
    // Every line, from the match start to the match end, as the headless tool plays it for the same seed.
    const std::vector<std::string> a = lines, b = PlayTest::RunCliTrace(42);
    ASSERT_GT(a.size(), 100u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
}

TEST_F(ScreenTest, TheMultiTeamTablePlaysARoundWithItsCountdown) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Data::GameData::Get().SwitchToMultiTeamGame();
    scenes_ = std::make_unique<SceneSystem>(*app_);
    RegisterScreens();
    scene_ = MySceneManager::GetDefault().Navigation<Scenes::PlayScene_MultiTeam>(
        Scenes::PlayScene_MultiTeam::kAddress);
    ASSERT_NE(scene_, nullptr);
    // The human does nothing but bid: every card of the human is played by the countdown after 16 s.
    ASSERT_TRUE(Run(
        [&] {
            if (Find<Misc::BidDialog>() != nullptr) Act();
            return !rec_.Of("scored").empty();
        },
        3600));
    ASSERT_NE(Match(), nullptr);
    EXPECT_TRUE(Match()->Multiplayer);
    const auto plays = rec_.Of("play");
    ASSERT_EQ(plays.size(), 52u);
    int human = 0;
    for (std::size_t i = 0; i < plays.size(); ++i) {
        if (plays[i].seat != 0) continue;
        ++human;
        if (i > 0 && plays[i].trick == plays[i - 1].trick) {
            // The human's turn began when the previous card had landed (0.6 s) and lasted 16 s.
            EXPECT_GE(plays[i].time - plays[i - 1].time, 16.0);
        }
    }
    EXPECT_EQ(human, 13);
}

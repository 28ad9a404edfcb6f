// The driver on the real partnership play screen, headless: the human bids by tapping the bid dialog's
// confirm button, plays by tapping card nodes, and continues the round-end confirmation by its button;
// all taps are pointer events at the nodes. A killed screen resumes the saved match on a new one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PlayTestSupport.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "platform/AudioDevice.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "play/PlayDriver.h"
#include "play/Tutorial.h"
#include "play/dialogs/BidDialog.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"
#include "support/ScreenHarness.h"
#include "ui/ContentWidgets.h"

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
        Quillmere::UI::UIs::RegisterContentWidgets();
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
        Quillmere::UI::UIs::RegisterContentWidgets();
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
        services_ = std::make_unique<Misc::PlayServices>(Misc::PlayServices{
            *tableDriver_, fakes_.menu, fakes_.themes, fakes_.ads, fakes_.remoteStart, fakes_.results});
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
        if (auto* result = Scenes::TeamRoundResultScene::Instance()) {
            // The result screen's button, once its opening has made it tappable.
            Engine::Node* next = result->GetNode().Find("Root/Buttons/Next");
            if (next && next->button && next->button->interactable && !result->_busy &&
                result == MySceneManager::GetDefault().GetTopScene()) {
                Tap(next);
                ++resultsTapped;
                app_->RunFor(0.5);  // its close effect
                return true;
            }
            return false;
        }
        // The card-register tip of the second round waits for a tap anywhere.
        if (Scenes::PlayScene::Instance != nullptr)
            if (Engine::Node* mask =
                    Scenes::PlayScene::Instance->GetNode().FindDescendant(Misc::Tutorial::kPlayedCardsMask);
                mask != nullptr && mask->button && mask->button->onClick) {
                Tap(mask);
                ++maskTaps;
                return true;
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

    // ---- the boards against the saved document ----------------------------------------------------------
    // The document as last written, when it changed since the last call.
    std::optional<nlohmann::json> NewSavedDocument() {
        std::string text = store_->GetString(Data::GameData::kPrefsKey);
        if (text == lastDocument_) return std::nullopt;
        lastDocument_ = std::move(text);
        auto j = nlohmann::json::parse(lastDocument_, nullptr, false);
        if (j.is_discarded() || !j.contains("game") || !j["game"].contains("match")) return std::nullopt;
        return j;
    }
    static std::string Signed(int v) { return v >= 0 ? "+" + std::to_string(v) : std::to_string(v); }
    static const nlohmann::json& SavedTeam(const nlohmann::json& doc, bool ours) {
        for (const auto& t : doc["game"]["match"]["Teams"])
            if (t["IsMyTeam"].get<bool>() == ours) return t;
        ADD_FAILURE() << "no team in the document";
        return doc["game"]["match"]["Teams"][0];
    }
    // The nil bonuses a team's seats earned at the end of the round (added after the board's last look).
    static int NilBonus(const nlohmann::json& doc, const nlohmann::json& team) {
        int bonus = 0;
        const int value = doc["game"]["match"]["NilScore"].get<int>();
        for (const auto& p : doc["game"]["Players"]) {
            bool member = false;
            for (const auto& id : team["Ids"]) member = member || id == p["PlayerId"];
            if (member && p["RoundBid"].get<int>() == 0 && p["RoundTricks"].get<int>() == 0)
                bonus += value * (p["BlindNil"].get<bool>() ? 2 : 1);
        }
        return bonus;
    }
    // The visible text of a team board's line ("" when hidden).
    std::string BoardLine(bool ours, const char* line) const {
        Engine::Node* board =
            Scenes::PlayScene::Instance ? Scenes::PlayScene::Instance->TeamBoard(ours) : nullptr;
        Engine::Node* n = board ? board->Find(line) : nullptr;
        return n && n->ActiveInHierarchy() ? n->Text().text : std::string{};
    }
    // The score board shows the teams' match scores of the document.
    void ExpectScoreBoard(const nlohmann::json& doc, const std::string& when) {
        Scenes::PlayScene* s = Scenes::PlayScene::Instance;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ScoreText(true), std::to_string(SavedTeam(doc, true)["MatchScore"].get<int>())) << when;
        EXPECT_EQ(s->ScoreText(false), std::to_string(SavedTeam(doc, false)["MatchScore"].get<int>()))
            << when;
    }
    // Each team board shows its tricks over its bid, or once the bid is met its score; at the round's end
    // the score before the nil bonuses.
    void ExpectTeamBoards(const nlohmann::json& doc, bool roundEnd, const std::string& when) {
        for (bool ours : {true, false}) {
            const auto& t = SavedTeam(doc, ours);
            const int score =
                t["RoundScore"].get<int>() + t["NilScore"].get<int>() - (roundEnd ? NilBonus(doc, t) : 0);
            const std::string side = ours ? " us" : " them";
            if (t["MeetBid"].get<bool>())
                EXPECT_EQ(BoardLine(ours, "row2"), Signed(score)) << when << side;
            else if (roundEnd)
                EXPECT_EQ(BoardLine(ours, "row"), Signed(score)) << when << side;
            else
                EXPECT_EQ(BoardLine(ours, "row"), std::to_string(t["RoundTricks"].get<int>()) + " / " +
                                                      std::to_string(t["RoundBid"].get<int>()))
                    << when << side;
        }
    }
    // Called every frame: when the driver has written the document after a trick or at a round's end, the
    // boards are checked against it.
    void CheckBoardsOnWrite() {
        const auto doc = NewSavedDocument();
        if (!doc) return;
        const auto& match = (*doc)["game"]["match"];
        const auto state = static_cast<MatchState>(match["State"].get<int>());
        const std::string when = "round " + std::to_string(match["Round"].get<int>()) + ", trick " +
                                 std::to_string(match["currentRoundTricks_team"].size()) + ", state " +
                                 Data::ToString(state);
        if (state == MatchState::PlayTrick && !match["currentRoundTricks_team"].empty()) {
            ExpectTeamBoards(*doc, false, when);
            ++trickChecks;
        } else if (state == MatchState::RoundOver || state == MatchState::MatchOver) {
            ExpectScoreBoard(*doc, when);
            ExpectTeamBoards(*doc, true, when);
            ++roundChecks;
        }
    }

    static constexpr double kFrame = 1.0 / 120;
    std::string lastDocument_;
    int trickChecks = 0, roundChecks = 0;
    TestHarness::Fakes fakes_;
    std::unique_ptr<Misc::GameTableDriver> tableDriver_;
    std::unique_ptr<Misc::PlayServices> services_;
    std::unique_ptr<SceneSystem> scenes_;
    Scenes::PlayScene* scene_ = nullptr;
    int bidsTapped = 0, cardsTapped = 0, resultsTapped = 0, maskTaps = 0;
};

}  // namespace

TEST_F(ScreenTest, TheHumanPlaysAWholeMatchThroughTheScreenByPointerEvents) {
    OpenScreens();
    Scenes::PlayScene* first = Scenes::PlayScene::Instance;
    ASSERT_TRUE(Run(
        [&] {
            CheckBoardsOnWrite();
            Act();
            return rec_.matchesOver == 1;
        },
        4 * 3600));
    const int rounds = static_cast<int>(rec_.Of("scored").size());
    // The boards were compared with the document after every trick but a round's last and every round.
    EXPECT_EQ(trickChecks, 12 * rounds);
    EXPECT_EQ(roundChecks, rounds);
    EXPECT_EQ(bidsTapped, rounds);
    int humanPlays = 0;
    for (const auto& e : rec_.Of("play")) humanPlays += e.seat == 0 ? 1 : 0;
    EXPECT_EQ(humanPlays, 13 * rounds);
    EXPECT_EQ(rec_.Of("play").size(), 52u * rounds);
    // The card-register tip came once, in the second round, and waited for the player's tap.
    EXPECT_EQ(maskTaps, rounds >= 2 ? 1 : 0);
    EXPECT_TRUE(Data::GameData::Get().IsTutorialCompleted(Misc::Tutorial::kPlayedCards));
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
    // The boards show the saved scores and tricks at once, and follow every trick after the resume.
    const auto saved = NewSavedDocument();
    ASSERT_TRUE(saved);
    ExpectScoreBoard(*saved, "resumed");
    ExpectTeamBoards(*saved, false, "resumed");
    ASSERT_TRUE(Run(
        [&] {
            CheckBoardsOnWrite();
            Act();
            return !rec_.Of("scored").empty() && roundChecks == 1;
        },
        600));
    EXPECT_EQ(trickChecks, 12 - 3);
    // Two more cards finish the fourth trick.
    int plays = 0;
    for (std::size_t i = resumeAt; i < rec_.events.size() && rec_.events[i].kind != "trick"; ++i)
        plays += rec_.events[i].kind == "play" ? 1 : 0;
    EXPECT_EQ(plays, 2);
}

TEST_F(ScreenTest, AScreenKilledOnTheRoundResultResumesWithTheScoredBoards) {
    OpenScreens();
    ASSERT_TRUE(Run(
        [&] {
            if (Match() != nullptr && Match()->State == MatchState::RoundOver &&
                Scenes::TeamRoundResultScene::Instance() != nullptr)
                return true;
            Act();
            return false;
        },
        600));
    Data::GameData::Save();
    CloseScreens();
    Restart();
    Data();
    Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
    OpenScreens();
    const auto saved = NewSavedDocument();
    ASSERT_TRUE(saved);
    ASSERT_EQ(static_cast<MatchState>((*saved)["game"]["match"]["State"].get<int>()), MatchState::RoundOver);
    ExpectScoreBoard(*saved, "resumed on the round result");
    // The next round is dealt; a seat's bid dots show only once it has bid in this round.
    ASSERT_EQ(Match()->Round, 2);
    int dotsChecked = 0;
    ASSERT_TRUE(Run(
        [&] {
            for (Data::Player* p : Match()->Players) {
                Engine::Node* seat =
                    scene_->GetNode().FindDescendant("Seat" + std::to_string(p->PlayerIndex));
                Engine::Node* dots = seat != nullptr ? seat->Find("BidDots") : nullptr;
                if (dots == nullptr) {
                    ADD_FAILURE() << "no bid dots at seat " << p->PlayerIndex;
                    return true;
                }
                if (p->State >= PlayerState::WaitPlayTrick) continue;
                EXPECT_FALSE(dots->ActiveInHierarchy()) << "seat " << p->PlayerIndex;
                ++dotsChecked;
            }
            CheckBoardsOnWrite();
            Act();
            return roundChecks == 1;
        },
        600));
    EXPECT_GT(dotsChecked, 0);
    EXPECT_EQ(trickChecks, 12);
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

// ---- the teaching round -------------------------------------------------------------------------------

namespace {

// Where and when each table tip first showed, and the last moment any tip was showing before it.
struct TipWatch {
    struct Seen {
        double at = -1;
        std::string layout;
        double lastBusyBefore = -1;  // the last frame another message was showing before this one came
    };
    std::map<std::string, Seen> seen;
    double lastBusy = -1;
    void Frame(const std::vector<std::string>& texts) {
        const double now = Engine::CurrentTime().time;
        for (const std::string& t : texts) {
            Seen& s = seen[t];
            if (s.at >= 0) continue;
            if (Misc::MessageBox* box = Misc::MessageBox::Find(t)) {
                s.at = now;
                s.layout = box->GetNode().Name();
                s.lastBusyBefore = lastBusy;
            }
        }
        if (Misc::MessageBox::HaveTipsShowing()) lastBusy = now;
    }
};

}  // namespace

TEST_F(ScreenTest, TheTeachingRoundIsDealtFromItsFileAndShowsEachTipAtItsMoment) {
    // A new installation: the teaching round is due.
    skipTutorial_ = false;
    Data::GameData::DropInstance();
    ASSERT_TRUE(Data::GameData::Get().playTeamModeTutorial());
    Data::GameData::Get().CompletedTutorials = {"HighestCardWinTutorial"};  // emptied when the round opens
    Quillmere::Helpers::LoaderTextAssets deals;  // the game's source: the content loader
    Data::GameData::UseTextAssets(&deals);
    Misc::DriverSettings settings;
    settings.autoplay = true;
    settings.skipTutorial = false;
    settings.listeners = {&rec_};
    Misc::SetDriverSettings(settings);
    OpenScreens();
    ASSERT_NE(Misc::Tutorial::_instance, nullptr);
    EXPECT_TRUE(Data::GameData::Get().CompletedTutorials.empty());

    const std::string highest =
        "The highest card of the suit led wins the trick, unless someone plays a spade.";
    const std::string leadNext = "You won the trick! The winner leads the next one.";
    const std::string spade = "Spades are trump: any spade beats every card of the other suits.";
    TipWatch watch;
    Scenes::ConfirmScene* welcome = nullptr;
    ASSERT_TRUE(Run(
        [&] {
            welcome = dynamic_cast<Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene());
            return welcome != nullptr;
        },
        60));
    // Every seat bid its file's bid (at least 1) before the welcome; nobody plays until "next".
    std::vector<int> bids;
    for (const auto& e : rec_.Of("bid")) bids.push_back(e.value);
    EXPECT_EQ(bids, (std::vector<int>{4, 2, 2, 2}));
    const std::vector<int> dealt = {12, 11, 10, 3, 25, 24, 18, 15, 51, 50, 43, 40, 39};
    std::vector<int> hand;
    Match()->GetMe()->HandPokers->EachPoker([&](Data::Poker* p) { hand.push_back(p->Index); });
    std::sort(hand.begin(), hand.end());
    std::vector<int> expected = dealt;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hand, expected);
    EXPECT_EQ(welcome->GetNode().FindDescendant("Title")->Text().text, "Welcome to Spades!");
    Engine::Node* next = welcome->GetNode().Find("Root/Buttons/Yes");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->FindDescendant("Label"), nullptr);
    EXPECT_EQ(next->FindDescendant("Label")->Text().text, "Next");
    EXPECT_FALSE(welcome->GetNode().Find("Root/Buttons/No")->Active());
    app_->RunFor(5);
    EXPECT_TRUE(rec_.Of("play").empty());
    Tap(next);
    const double tapped = Engine::CurrentTime().time;

    ASSERT_TRUE(Run(
        [&] {
            watch.Frame({highest, leadNext, spade});
            return !rec_.Of("scored").empty();
        },
        600));
    const auto plays = rec_.Of("play");
    const auto tricks = rec_.Of("trick");
    ASSERT_EQ(tricks.size(), 13u);
    EXPECT_GE(plays.front().time, tapped);
    EXPECT_EQ(plays.front().seat, 0);  // the file lets the player lead

    constexpr double kSlack = 0.05;
    // 1 s after the fourth card of the first trick, for 3 s.
    const auto& first = watch.seen[highest];
    EXPECT_NEAR(first.at, plays[3].time + 1.0, kSlack);
    const double highestDone = first.at + 3.0;
    // 1 s after the first trick the player won once the first tip was done.
    const auto leadTrick = std::find_if(tricks.begin(), tricks.end(), [&](const auto& t) {
        return t.seat == 0 && t.time >= highestDone - kSlack;
    });
    ASSERT_NE(leadTrick, tricks.end());
    EXPECT_NEAR(watch.seen[leadNext].at, leadTrick->time + 1.0, kSlack);
    // The first other trick won with a spade after that: once no message shows, 0.3 s, in the table's style.
    const auto spadeTrick = std::find_if(tricks.begin(), tricks.end(), [&](const auto& t) {
        if (t.time < highestDone - kSlack || &t == &*leadTrick) return false;
        for (const auto& p : plays)
            if (p.trick == t.trick && p.seat == t.seat) return Data::Poker::IsSpade(p.value);
        return false;
    });
    ASSERT_NE(spadeTrick, tricks.end());
    const auto& sp = watch.seen[spade];
    EXPECT_NEAR(sp.at, std::max(spadeTrick->time, sp.lastBusyBefore) + 0.3, kSlack);
    EXPECT_EQ(sp.layout, "MessageBoxTM");
    EXPECT_EQ(first.layout, "MessageBox");
    for (const char* name : {"HighestCardWinTutorial", "LeadNextTutorial", "SpadeTutorial"})
        EXPECT_TRUE(Data::GameData::Get().IsTutorialCompleted(name)) << name;

    // The team made its bid; after the banner an ordinary match opens on a new table without the tips.
    const Data::TeamMatch* round = Match();
    EXPECT_TRUE(round->OurTeam->MeetBid);
    Scenes::PlayScene* firstScreen = Scenes::PlayScene::Instance;
    ASSERT_TRUE(Run(
        [&] {
            return Scenes::PlayScene::Instance != nullptr && Scenes::PlayScene::Instance != firstScreen &&
                   Match() != nullptr && Match()->State == MatchState::WaitBid;
        },
        60));
    EXPECT_EQ(Misc::Tutorial::_instance, nullptr);
    EXPECT_FALSE(Data::GameData::Get().playTutorialFlagValue());
    EXPECT_EQ(Data::GameData::Get().TutorialRound, 2);
    Data::GameData::UseTextAssets(nullptr);
}

// The partner-nil explanation: a dialog with its title, the text with the match's nil value twice, the nil
// icon and one "OK" button.
TEST_F(ScreenTest, ThePartnerNilExplanationShowsTheNilValue) {
    OpenScreens();
    ASSERT_TRUE(Run([&] { return Match() != nullptr && Match()->State >= MatchState::WaitBid; }, 60));
    Misc::GamePlay::Instance->ShowParterNil();
    app_->RunFor(0.5);
    auto* dialog = dynamic_cast<Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene());
    ASSERT_NE(dialog, nullptr);
    Engine::Node& n = dialog->GetNode();
    EXPECT_EQ(n.Find("Root/Title")->Text().text, "Your Partner Bid Nil");
    const std::string nil = std::to_string(Match()->NilScore);
    EXPECT_NE(n.Find("Root/Content/Desc")
                  ->Text()
                  .text.find("your team scores " + nil +
                             "; if they take a trick, "
                             "your team loses " +
                             nil),
              std::string::npos);
    EXPECT_TRUE(n.Find("Root/Content/Icon")->Active());
    EXPECT_EQ(n.Find("Root/Content/Icon")->Image().sprite, "Textures/NotAtlasShared/NIL_icon.png");
    EXPECT_EQ(n.Find("Root/Buttons/Yes/Label")->Text().text, "OK");
    EXPECT_FALSE(n.Find("Root/Buttons/No")->Active());
    Tap(n.Find("Root/Buttons/Yes"));
    app_->RunFor(0.5);
    EXPECT_EQ(dynamic_cast<Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene()), nullptr);
}

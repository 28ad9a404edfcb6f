// The game exactly as `spades` composes it (GameParts::Standard; its remote content observed through a
// forwarding spy), driven by pointer events: every loading step runs, every button of the table reaches
// what it is for, every dialog of the table opens, and the parts that later work builds say in the log
// that they are stand-ins. A composition that lacks a part does not start.
#include <gmock/gmock.h>

#include <mutex>

#include "GameFixture.h"
#include "app/debug/DebugMenu.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/MenuScene.h"
#include "content/RemoteServices.h"
#include "platform/PlatformLog.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/results/TeamRoundResultScene.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/HandPokers.h"
#include "screens/dialogs/ConfirmScene.h"
#include "support/TablePlay.h"

namespace AppTest {
namespace {

using Spades::Data::MatchState;
using Spades::Data::PlayerState;
using Spades::Scenes::MenuScene;
using Spades::Scenes::PlayScene;

// Every line of the platform log while alive (where MyLogger's warnings and the stand-ins' lines go).
class PlatformLines {
  public:
    PlatformLines() {
        token_ = Platform::AddPlatformLogListener([this](const Platform::PlatformLogMessage& m) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(m.text);
        });
    }
    ~PlatformLines() { Platform::RemovePlatformLogListener(token_); }
    int Count(const std::string& part) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const std::string& l : lines_) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    int token_ = 0;
};

// Forwards to the game's remote content (as remote content, version check and theme events) and counts
// what reaches it: the composition with this in place behaves exactly as the game's.
struct RemoteSpy : Spades::RemoteContent, Spades::VersionCheck, Spades::ThemeEvents {
    std::shared_ptr<Spades::RemoteContent> remote;
    std::shared_ptr<Spades::VersionCheck> version;
    std::shared_ptr<Spades::ThemeEvents> themes;
    int tidies = 0, records = 0, starts = 0, checks = 0, inits = 0, tables = 0, notices = 0;
    void TidyTemporaryFiles() override {
        ++tidies;
        remote->TidyTemporaryFiles();
    }
    void SaveBundleRecord() override {
        ++records;
        remote->SaveBundleRecord();
    }
    void StartBackgroundSequence() override {
        ++starts;
        remote->StartBackgroundSequence();
    }
    Engine::Routine Run() override {
        ++checks;
        return version->Run();
    }
    void Init() override {
        ++inits;
        themes->Init();
    }
    std::optional<Spades::ThemeEventTable> EventTable(const std::string& style) override {
        ++tables;
        return themes->EventTable(style);
    }
    bool NoticeOpen() override {
        ++notices;
        return themes->NoticeOpen();
    }
    void ShowNotice() override { themes->ShowNotice(); }
};

class CompositionTest : public GameFixture {
  protected:
    // The game's parts with the spy around its remote content.
    Spades::App& StartObserved() {
        Spades::GameParts parts = Spades::GameParts::Standard(*engine_);
        spy_ = std::make_shared<RemoteSpy>();
        spy_->remote = parts.remoteContent;
        spy_->version = parts.versionCheck;
        spy_->themes = parts.themeEvents;
        parts.remoteContent = spy_;
        parts.versionCheck = spy_;
        parts.themeEvents = spy_;
        return h_->Compose(std::move(parts), std::make_unique<FakeDevice>(60, &deviceCalls_));
    }
    // The spy goes with the composed game, before the engine app its remote content runs on.
    void TearDown() override {
        spy_.reset();
        GameFixture::TearDown();
    }
    std::shared_ptr<RemoteSpy> spy_;
    PlayScene* Table() { return PlayScene::Instance; }
    Engine::Node* Find(const char* path) { return Table() ? Table()->Root()->Find(path) : nullptr; }
    Spades::Data::TeamMatch* Match() { return TestHarness::TableMatch(); }
    // A row of the open menu, scrolled into the middle of its list.
    Engine::Node* MenuRow(const std::string& path) {
        Engine::Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        Engine::Node* n = list->Find("Content/" + path);
        const float mid = list->LocalToWorld(list->LocalRect().Center()).y;
        list->Find("Content")->position.y += mid - n->LocalToWorld(n->LocalRect().Center()).y;
        engine_->Step(1.0 / 120);
        return n;
    }
    template <class T>
    T* FindComponent() {
        std::vector<T*> found;
        engine_->Root().GetComponentsInChildren(found);
        for (T* t : found)
            if (!t->GetNode().IsDestroying()) return t;
        return nullptr;
    }
    BaseScene* Top() { return MySceneManager::GetDefault().GetTopScene(); }
    bool HumansTurn() { return TestHarness::HumansTurn(); }
    // Taps the human's first playable card where it shows.
    void PlayACard() { ASSERT_TRUE(TestHarness::TapFirstPlayableCard(*h_)); }
};

TEST_F(CompositionTest, ThePlayedGameReachesEveryPartFromItsButtonsDialogsAndLoadingSteps) {
    PlatformLines log;
    Spades::Data::GameData::Get().set_playTeamModeTutorial(false);  // a player past the teaching round
    Spades::App& game = StartObserved();
    EXPECT_EQ(spy_->tidies, 1) << "kept downloads put in place at start";

    // Loading: every step runs and hands over to the partnership table.
    ASSERT_TRUE(h_->RunUntil([&] { return Table() != nullptr; }, 2.0));
    EXPECT_NE(dynamic_cast<Spades::Scenes::PlayScene_Team*>(Table()), nullptr);
    EXPECT_EQ(spy_->checks, 1);
    EXPECT_EQ(spy_->inits, 1);
    EXPECT_EQ(spy_->notices, 1);
    EXPECT_GE(spy_->tables, 1) << "the table asks for the event's look of its style";
    EXPECT_EQ(spy_->starts, 0);
    Run(5.0);
    EXPECT_EQ(spy_->starts, 1) << "the background sequence 5 s later";
    EXPECT_EQ(log.Count("No advertising SDK: the game goes on without ads"), 1)
        << "the ad service starts with it; without an ad network there is no SDK";

    // The bid dialog opens; its redeal asks the ad service (no ad network, no video: the dialog says so at
    // once).
    ASSERT_TRUE(h_->RunUntil([&] { return FindComponent<Spades::Misc::BidDialog_Team>() != nullptr; }, 60));
    auto* bid = FindComponent<Spades::Misc::BidDialog_Team>();
    Run(0.5);
    ASSERT_NE(bid->RedealPart(), nullptr);
    h_->Tap(bid->RedealPart()->Find("Button"));
    EXPECT_EQ(bid->RedealPart()->Find("Message")->DisplayText(),
              Quillmere::Localization::GetText("no_video"));
    h_->Tap(bid->ConfirmButton());

    // The menu button opens the menu; a customize row opens its page, the hidden debug gesture reaches
    // the (stand-in) debug menu; the back key closes each.
    ASSERT_TRUE(h_->RunUntil([&] { return HumansTurn(); }, 60));
    Run(0.3);
    h_->Tap(Find("TopMenu/MenuButton"));
    Run(0.3);
    ASSERT_NE(MenuScene::Instance, nullptr);
    h_->Tap(MenuRow("CustomizeGroup/CardFace"));
    Run(0.6);
    ASSERT_NE(Spades::Scenes::CustomizeScene::Instance, nullptr);
    EXPECT_EQ(Spades::Scenes::CustomizeScene::Instance->CurrentPage(),
              Spades::Scenes::CustomizeScene::CARD_FACE);
    h_->Back();
    Run(0.6);
    EXPECT_EQ(Spades::Scenes::CustomizeScene::Instance, nullptr);
    ASSERT_NE(MenuScene::Instance, nullptr);
    h_->Tap(MenuRow("AboutGroup/Title"));  // the group opens
    Run(0.4);
    for (bool debugButton : Spades::Scenes::DebugGestureSequence(MenuScene::kDebugRounds))
        h_->Tap(MenuRow(debugButton ? "AboutGroup/Version/DebugButton" : "AboutGroup/Version/VersionButton"));
    EXPECT_NE(Spades::Debug::DebugMenu::Instance(), nullptr) << "the debug gesture opens the debug menu";
    h_->Back();
    Run(0.3);
    EXPECT_EQ(MenuScene::Instance, nullptr);
    EXPECT_EQ(Top(), Table());

    // The hint button raises the advised card; a tap on the felt puts it back.
    h_->Tap(Table()->HintButton());
    EXPECT_NE(Match()->GetMe()->_hintPoker, nullptr);
    h_->TapAt({60, 1300});  // the felt at the left edge (the centre shows the last trick)
    EXPECT_EQ(Match()->GetMe()->_hintPoker, nullptr);

    // The register button opens the played-cards panel; its close button closes it.
    h_->Tap(Find("RegisterBtnArea/RegisterButton"));
    Run(0.4);
    EXPECT_TRUE(Table()->CardRegisterOpen());
    h_->Tap(Find("Register/Close"));
    Run(0.3);
    EXPECT_FALSE(Table()->CardRegisterOpen());

    // The new-game button opens the mode chooser; the back key closes it.
    h_->Tap(Find("TopMenu/NewGameButton"));
    auto* chooser = dynamic_cast<Spades::Scenes::ConfirmScene*>(Top());
    ASSERT_NE(chooser, nullptr);
    Run(0.5);
    h_->Back();
    Run(0.5);
    EXPECT_EQ(Top(), Table());

    // The round is played by taps; after every trick the bundle record is written (the stand-in says it
    // once), and the round result opens.
    ASSERT_TRUE(h_->RunUntil(
        [&] {
            if (HumansTurn()) PlayACard();
            return Spades::Scenes::TeamRoundResultScene::Instance() != nullptr;
        },
        600));
    EXPECT_EQ(Match()->State, MatchState::RoundOver);
    EXPECT_GE(spy_->records, 13) << "the bundle record after every trick";

    // Focus back on the multi-team table without a connection: the network dialog.
    Spades::Data::GameData::Get().SwitchToMultiTeamGame();
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::NotReachable);
    game.FocusChanged(true);
    game.FocusChanged(false);
    Advance(std::chrono::minutes(1));
    game.FocusChanged(true);
    EXPECT_NE(Spades::Scenes::ConfirmScene::NetWorkErrorScene(), nullptr);
}

TEST_F(CompositionTest, APartTheGameLacksStopsTheStartWithItsName) {
    struct Case {
        const char* name;
        void (*drop)(Spades::GameParts&);
    };
    for (Case c : {Case{"menu screen", [](Spades::GameParts& p) { p.menu.reset(); }},
                   Case{"ad service", [](Spades::GameParts& p) { p.ads.reset(); }},
                   Case{"text-asset source", [](Spades::GameParts& p) { p.textAssets.reset(); }},
                   Case{"remote content", [](Spades::GameParts& p) { p.remoteContent.reset(); }},
                   Case{"round result host", [](Spades::GameParts& p) { p.results.reset(); }}}) {
        Spades::GameParts parts = Spades::GameParts::Standard(*engine_);
        c.drop(parts);
        try {
            Spades::ComposeGame(*engine_, std::move(parts));
            ADD_FAILURE() << "composed without the " << c.name;
        } catch (const std::invalid_argument& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.name));
        }
        // Nothing was registered: no loading screen can be made.
        EXPECT_FALSE(Engine::HasComponentFactory("LoadingScene"));
    }
    EXPECT_TRUE(Spades::GameParts::Standard(*engine_).Missing().empty());
}

}  // namespace
}  // namespace AppTest

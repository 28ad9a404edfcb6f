// The testers' debug menu: made only by the menu's hidden gesture (driven by taps on the menu), then its
// controls by taps on the panel, and the log view's groups and filters on messages of the platform log.
#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "MenuFixture.h"
#include "app/RemoteContent.h"
#include "app/TableLinks.h"
#include "app/debug/DebugMenu.h"
#include "app/debug/DebugTools.h"
#include "content/localization/LocalizationHelper.h"
#include "content/remote/MySystemHelper.h"
#include "diagnostics/MyLogger.h"
#include "engine/sdl/Screenshot.h"
#include "platform/PlatformLog.h"
#include "play/GamePlay.h"
#include "play/dialogs/BidDialog.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "rules/HandPokers.h"
#include "rules/Poker.h"
#include "rules/Team.h"
#include "screens/dialogs/MessageBox.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace MenuTest {
namespace {

using Spades::Data::MatchState;
using Spades::Debug::DebugLog;
using Spades::Debug::DebugMenu;
using Spades::Debug::LogType;

class DebugMenuTest : public MenuFixture {
  protected:
    void SetUp() override {
        MenuFixture::SetUp();
        installedCapture_ = !Platform::PlatformLogCaptureInstalled();
        if (installedCapture_) Platform::InstallPlatformLogCapture();
        DebugLog::Shared().Clear();
    }
    void TearDown() override {
        DebugLog::Shared().Stop();
        DebugLog::Shared().Clear();
        if (installedCapture_) Platform::RemovePlatformLogCapture();
        MenuFixture::TearDown();
    }

    // The menu over the table, with the game's own host and its About group unfolded.
    void OpenGameMenu() {
        OpenTable();
        MenuScene::Open(gameHost_);
        Run(0.3);
        TapRow("AboutGroup/Title");
        Run(0.4);
    }
    // The game's own host, made as the composition makes it.
    Spades::GameCustomization customization_;
    Spades::GameDebugMenu debugMenu_;
    Spades::TableMenuHost gameHost_{customization_, debugMenu_};
    void GestureTap(bool debugButton) {
        TapRow(debugButton ? "AboutGroup/Version/DebugButton" : "AboutGroup/Version/VersionButton");
    }
    void Gesture() {
        for (bool debug : Spades::Scenes::DebugGestureSequence(MenuScene::kDebugRounds)) GestureTap(debug);
    }
    // The panel made by the gesture, its content shown on the tools page.
    DebugMenu* OpenTools() {
        OpenGameMenu();
        Gesture();
        DebugMenu* menu = DebugMenu::Instance();
        if (!menu) return nullptr;
        Tap(menu->Find("Handle"));
        Tap(menu->Find("Content/ToolsTab"));
        return menu;
    }
    Engine::Node* Tool(const std::string& path) {
        return DebugMenu::Instance()->Find("Content/ToolsPage/" + path);
    }
    int PanelsOnRoot() {
        int n = 0;
        for (const auto& child : app_->Root().Children()) n += child->Name() == "DebugMenu";
        return n;
    }

    bool installedCapture_ = false;
};

TEST_F(DebugMenuTest, OnlyTheWholeGestureMakesThePanelAndOnlyOnce) {
    OpenGameMenu();
    // Nothing of the panel exists in normal play.
    EXPECT_EQ(DebugMenu::Instance(), nullptr);
    // The sequence with its last tap on the wrong one of the two.
    auto sequence = Spades::Scenes::DebugGestureSequence(MenuScene::kDebugRounds);
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i) GestureTap(sequence[i]);
    GestureTap(!sequence.back());
    EXPECT_EQ(DebugMenu::Instance(), nullptr);
    EXPECT_EQ(PanelsOnRoot(), 0);

    Gesture();
    DebugMenu* menu = DebugMenu::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->ContentShown());
    ASSERT_NE(menu->Counter(), nullptr);
    EXPECT_TRUE(menu->Counter()->Shown());

    // The handle shows and hides the content; the panel lies over the menu and takes its touches.
    Tap(menu->Find("Handle"));
    EXPECT_TRUE(menu->ContentShown());
    Tap(menu->Find("Content/Close"));
    EXPECT_FALSE(menu->ContentShown());

    // A second gesture makes no second panel.
    Gesture();
    EXPECT_EQ(DebugMenu::Instance(), menu);
    EXPECT_EQ(PanelsOnRoot(), 1);

    // The counter counts the frames of real time.
    Run(1.2);
    EXPECT_GT(menu->Counter()->LastRate(), 100);
    EXPECT_LE(menu->Counter()->LastRate(), 121);
}

TEST_F(DebugMenuTest, TimeScaleTakesTheEnteredNumberAndHides) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    // The field takes a number from the clipboard; other text leaves it as it was.
    Platform::SetClipboardText("not a number");
    Tap(Tool("TimeScale/Input"));
    EXPECT_EQ(Tool("TimeScale/Input")->DisplayText(), "1");
    Platform::SetClipboardText("2.5");
    Tap(Tool("TimeScale/Input"));
    Tap(Tool("TimeScale/Plus"));
    EXPECT_EQ(Tool("TimeScale/Input")->DisplayText(), "3");
    Tap(Tool("TimeScale/Button"));
    EXPECT_DOUBLE_EQ(app_->TimeScale(), 3.0);
    EXPECT_FALSE(menu->ContentShown());
}

TEST_F(DebugMenuTest, DocumentGoesToTheClipboardAndComesBackOnlyWhenItIsOne) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    Data().MatchPoint = 500;
    Tap(Tool("GameProgress/CopyGameDataToClipboard"));
    const std::string copied = Platform::GetClipboardText();
    auto json = nlohmann::json::parse(copied);
    EXPECT_EQ(json["MatchPoint"], 500);
    EXPECT_EQ(copied, Data().ToString());

    // Junk on the clipboard changes nothing and says why.
    const std::string stored = h_->store->GetString(Spades::Data::GameData::kPrefsKey);
    Platform::SetClipboardText("{not json");
    Tap(Tool("GameProgress/SetGameDataFromClipboard"));
    EXPECT_EQ(h_->store->GetString(Spades::Data::GameData::kPrefsKey), stored);
    EXPECT_NE(Tool("Status")->DisplayText().find("no saved document"), std::string::npos);
    EXPECT_EQ(Data().MatchPoint, 500);

    // A document replaces the stored one, and the game goes on with it.
    json["MatchPoint"] = 250;
    Platform::SetClipboardText(json.dump());
    Tap(Tool("GameProgress/SetGameDataFromClipboard"));
    EXPECT_EQ(Data().MatchPoint, 250);
    EXPECT_FALSE(menu->ContentShown());
}

TEST_F(DebugMenuTest, SwitchesShowTheirStateInTheirLabels) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    // The internet switch cuts the game's every check, and gives it back to the device.
    const bool deviceOnline = Platform::IsInternetReachable();
    Tap(Tool("Tools/Internet/Toggle"));
    EXPECT_FALSE(Platform::IsInternetReachable());
    EXPECT_EQ(Tool("Tools/Internet/Toggle")->DisplayText(), "网络：关");
    Tap(Tool("Tools/Internet/Toggle"));
    EXPECT_EQ(Platform::IsInternetReachable(), deviceOnline);
    EXPECT_EQ(Tool("Tools/Internet/Toggle")->DisplayText(), "网络：开");

    Tap(Tool("OpenScenes/FPS"));
    EXPECT_FALSE(menu->Counter()->Shown());
    EXPECT_EQ(Tool("OpenScenes/FPS")->DisplayText(), "显示帧率");

    const std::string deal = "S2 S3 S4\nH2 H3";
    Platform::SetClipboardText(deal);
    Tap(Tool("GameProgress/ReadBoard"));
    EXPECT_EQ(menu->roundData, deal);
    EXPECT_EQ(Tool("GameProgress/ReadBoard")->DisplayText(), "清理牌局");
    Tap(Tool("GameProgress/ReadBoard"));
    EXPECT_EQ(menu->roundData, "");
    EXPECT_EQ(Tool("GameProgress/ReadBoard")->DisplayText(), "从剪切板读取牌局");

    EXPECT_EQ(Tool("Build/Text")
                  ->DisplayText()
                  .rfind("Version: " + Platform::ApplicationVersion() + "\nBuild: ", 0),
              0u);
}

TEST_F(DebugMenuTest, LogViewReplacesGroupsAndFiltersByLevelAndText) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    DebugLog::Shared().Clear();
    using Kind = Platform::PlatformLogKind;
    Platform::WritePlatformLog(Kind::Warning, "<group=net>first try", "at Net.Load");
    Platform::WritePlatformLog(Kind::Log, "[更多游戏] list shown");
    Platform::WritePlatformLog(Kind::Error, "<group=net>second try", "at Net.Retry");
    Platform::WritePlatformLog(Kind::Warning, DebugLog::kIgnored);
    Platform::WritePlatformLog(Kind::Log, "plain", DebugLog::kIgnored);
    Platform::WritePlatformLog(Kind::Warning, "<group=>empty group");
    Platform::WritePlatformLog(Kind::Warning, "<group=no end");

    const auto records = DebugLog::Shared().Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].group, "<group=net>");
    EXPECT_EQ(records[0].condition, "second try");
    EXPECT_EQ(records[0].stackTrace, "at Net.Retry");
    EXPECT_EQ(records[0].type, LogType::Error);
    EXPECT_EQ(records[2].group, "<group=>");
    EXPECT_EQ(records[3].condition, "<group=no end");

    Tap(menu->Find("Content/LogTab"));
    auto shown = [menu] {
        std::vector<std::string> texts;
        for (const auto& r : menu->ShownRecords()) texts.push_back(r.condition);
        return texts;
    };
    // Initially warnings and worse, newest first.
    EXPECT_EQ(shown(), (std::vector<std::string>{"<group=no end", "empty group", "second try"}));
    Tap(menu->Find("Content/Log/Level2"));
    EXPECT_EQ(shown(), std::vector<std::string>{"second try"});
    Tap(menu->Find("Content/Log/Level0"));
    EXPECT_EQ(shown().size(), 4u);
    Tap(menu->Find("Content/Log/FilterMoreGames"));
    EXPECT_EQ(shown(), std::vector<std::string>{"[更多游戏] list shown"});
    Platform::SetClipboardText("try");
    Tap(menu->Find("Content/Log/FilterClipboard"));
    EXPECT_EQ(shown(), std::vector<std::string>{"second try"});

    // A long run keeps the newest records only.
    DebugLog log;
    for (std::size_t i = 0; i <= DebugLog::kMaxRecords; ++i) log.Record(LogType::Log, std::to_string(i));
    ASSERT_EQ(log.Records().size(), DebugLog::kMaxRecords);
    EXPECT_EQ(log.Records().front().condition, "1");
    EXPECT_EQ(log.Records().back().condition, std::to_string(DebugLog::kMaxRecords));

    // A record's detail copies its time, text and stack trace.
    Tap(menu->Find("Content/Log/Row0"));
    EXPECT_TRUE(menu->Find("Content/Log/Detail")->Active());
    Tap(menu->Find("Content/Log/Detail/Copy"));
    const std::string copied = Platform::GetClipboardText();
    EXPECT_NE(copied.find("second try\nat Net.Retry"), std::string::npos);
    EXPECT_EQ(copied.rfind(records[0].now, 0), 0u);
}

TEST_F(DebugMenuTest, GameClockMovesByWholeUnitsAndGoesBackToTheSystemTime) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    Tap(Tool("ResetTime"));
    struct Step {
        const char* clipboard;  // taken by the field; null: the field is left as it is
        const char* unit;
        double offset;  // the clock's offset afterwards
        const char* status;
    };
    // The field is emptied by every move: a second tap of a unit asks for a number first.
    for (const Step& step : {Step{"2", "AddTime/Hour", 7200, ""}, Step{"-1", "AddTime/Day", 7200 - 86400, ""},
                             Step{"3", "AddTime/Minute", 7200 - 86400 + 180, ""},
                             Step{nullptr, "AddTime/Day", 7200 - 86400 + 180, "请输入整数"}}) {
        if (step.clipboard) {
            Platform::SetClipboardText(step.clipboard);
            Tap(Tool("AddTime/Input"));
        }
        Tool("Status")->Text().text = "";
        Tap(Tool(step.unit));
        EXPECT_DOUBLE_EQ(Spades::MySystemHelper::Offset(), step.offset) << step.unit;
        EXPECT_EQ(Tool("Status")->DisplayText(), step.status) << step.unit;
    }
    Tap(Tool("ResetTime"));
    EXPECT_DOUBLE_EQ(Spades::MySystemHelper::Offset(), 0);
    Frames(1);
    EXPECT_NE(Tool("Offset")->DisplayText().find("offset 0 s"), std::string::npos);
}

TEST_F(DebugMenuTest, QualityLevelStepsTheFrameRateAndTheCounterFollows) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    app_->SetTargetFrameRate(120);
    for (int rate : {30, 60, 120, 30}) {
        Tap(Tool("Render/QualityLevel"));
        EXPECT_EQ(app_->TargetFrameRate(), rate);
        EXPECT_EQ(Tool("Render/QualityLevel")->DisplayText(), "Quality: " + std::to_string(rate) + " fps");
    }
    Run(1.2);
    EXPECT_NEAR(menu->Counter()->LastRate(), 30, 2);
}

TEST_F(DebugMenuTest, TableControlsSayWhyWithoutATable) {
    // The plain table of the menu fixture has no match driver.
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    struct Case {
        const char* control;
        const char* status;
    };
    for (Case c : {Case{"Table/HintBid", "HintBid: no hand on the table"},
                   Case{"Table/DebugWin", "DebugWin: no table is open"},
                   Case{"Table/CardRegisterTutorial", "CardRegisterTutorial: no table is open"}}) {
        Tap(Tool(c.control));
        EXPECT_EQ(Tool("Status")->DisplayText(), c.status);
        EXPECT_TRUE(menu->ContentShown()) << c.control << " stays on the panel to show why";
    }
}

TEST_F(DebugMenuTest, ScreenShortcutsOpenWhatTheyName) {
    Spades::MyLogger::Init();  // the logger's warnings reach the platform log, as in the game
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    using Spades::Misc::MessageBox;
    auto text = [](const std::string& key) { return Quillmere::Localization::GetText(key); };
    const std::string heart =
        "♥ " +
        Quillmere::Localization::Format(
            text("must_same_suit"),
            text(Spades::Data::Poker::PokerSuit::GetSuitString(Spades::Data::Poker::PokerSuit::Heart)));
    // The message switch shows its tip, and takes it away again.
    Tap(Tool("OpenScenes/OpenMsg"));
    EXPECT_TRUE(MessageBox::Contains(heart));
    EXPECT_FALSE(menu->ContentShown());
    Tap(menu->Find("Handle"));
    Tap(Tool("OpenScenes/OpenMsg"));
    EXPECT_FALSE(MessageBox::HaveTipsShowing());

    struct Case {
        const char* control;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"OpenScenes/OpenRate",
         [&] { return dynamic_cast<Spades::Scenes::RateScene*>(Default().GetTopScene()) != nullptr; }},
        {"OpenScenes/OpenAdInspector",
         [&] {
             // Without an advertising SDK the helper says so, and the log view shows it.
             for (const auto& r : DebugLog::Shared().Records())
                 if (r.condition.find("No advertising SDK: no inspector") != std::string::npos) return true;
             return false;
         }},
    };
    for (const Case& c : cases) {
        if (!menu->ContentShown()) Tap(menu->Find("Handle"));
        Tap(menu->Find("Content/ToolsTab"));
        EXPECT_FALSE(c.shown()) << c.control;
        Tap(Tool(c.control));
        Run(0.5);
        EXPECT_TRUE(c.shown()) << c.control;
        EXPECT_FALSE(menu->ContentShown()) << c.control << " hides the panel";
    }
}

TEST_F(DebugMenuTest, PrintLoadedAssetBundleWritesEveryAssetToTheLogView) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    Tap(Tool("PrintLoadedAssetBundle"));
    const std::string status = Tool("Status")->DisplayText();
    int lines = 0;
    for (const auto& r : DebugLog::Shared().Records())
        lines += r.condition.rfind("[LoadedAssetBundle] ", 0) == 0;
    const int assets = std::atoi(status.c_str());
    EXPECT_EQ(status, std::to_string(assets) + " assets logged");
    // One line per asset, or the one line that says no bundle is loaded.
    EXPECT_EQ(lines, std::max(assets, 1));
}

// The debug menu in the game exactly as `spades` composes it, over the partnership table of a player past
// the teaching round: the table's controls act on the running match.
class DebugTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestHarness::Options o;
        o.manualWallClock = true;
        o.scenes = false;  // the composed root makes its own
        h_ = std::make_unique<TestHarness::ScreenHarness>("debug-table", o);
        Spades::Data::GameData::Get().set_playTeamModeTutorial(false);
        h_->Compose(Spades::GameParts::Standard(*h_->app));
        ASSERT_TRUE(h_->RunUntil([&] { return Table() != nullptr; }, 5.0));
    }
    void TearDown() override {
        Spades::Debug::DebugTools::SetFaceUp(false);
        Spades::Debug::DebugTools::SetDealText("");
        h_.reset();
    }

    Spades::Scenes::PlayScene* Table() { return Spades::Scenes::PlayScene::Instance; }
    Spades::Data::TeamMatch* Match() {
        Spades::Misc::GamePlay* d = Table() ? Table()->Driver() : nullptr;
        return d ? d->Match() : nullptr;
    }
    Spades::Misc::BidDialog* OpenBidDialog() {
        std::vector<Spades::Misc::BidDialog*> found;
        h_->app->Root().GetComponentsInChildren(found);
        for (auto* d : found)
            if (!d->Done() && !d->GetNode().IsDestroying()) return d;
        return nullptr;
    }
    bool HumansTurn() {
        Spades::Data::TeamMatch* m = Match();
        return m && m->State == MatchState::PlayTrick &&
               m->GetMe()->State == Spades::Data::PlayerState::PlayTrick;
    }
    // Bids 1 in the dialog and waits for the human's first card.
    void BidAndWaitForTheTricks() {
        ASSERT_TRUE(h_->RunUntil([&] { return OpenBidDialog() != nullptr; }, 60));
        h_->Run(0.5);
        h_->Tap(OpenBidDialog()->ConfirmButton());
        ASSERT_TRUE(h_->RunUntil([&] { return HumansTurn(); }, 60));
        h_->Run(0.3);
    }
    Engine::Node* MenuRow(const std::string& path) {
        Engine::Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        Engine::Node* n = list->Find("Content/" + path);
        const float mid = list->LocalToWorld(list->LocalRect().Center()).y;
        list->Find("Content")->position.y += mid - n->LocalToWorld(n->LocalRect().Center()).y;
        h_->Frames(1);
        return n;
    }
    // The table's menu button, the About group, the hidden gesture, the menu closed again.
    void MakeDebugMenu() {
        h_->Tap(Table()->Root()->Find("TopMenu/MenuButton"));
        h_->Run(0.3);
        ASSERT_NE(MenuScene::Instance, nullptr);
        h_->Tap(MenuRow("AboutGroup/Title"));
        h_->Run(0.4);
        for (bool debug : Spades::Scenes::DebugGestureSequence(MenuScene::kDebugRounds))
            h_->Tap(MenuRow(debug ? "AboutGroup/Version/DebugButton" : "AboutGroup/Version/VersionButton"));
        ASSERT_NE(DebugMenu::Instance(), nullptr);
        h_->Back();
        h_->Run(0.4);
        ASSERT_EQ(MenuScene::Instance, nullptr);
    }
    // The panel's handle, its tools page, then the control.
    void TapTool(const std::string& path) {
        DebugMenu* menu = DebugMenu::Instance();
        ASSERT_NE(menu, nullptr);
        if (!menu->ContentShown()) h_->Tap(menu->Find("Handle"));
        h_->Tap(menu->Find("Content/ToolsTab"));
        h_->Tap(menu->Find("Content/ToolsPage/" + path));
    }
    std::string Status() { return DebugMenu::Instance()->Find("Content/ToolsPage/Status")->DisplayText(); }
    // Whether every card in the computer seats' hands shows its face.
    int FaceDownOthers() {
        int down = 0;
        for (int seat = 1; seat < 4; ++seat)
            for (auto* v : Table()->Table().HandCards(seat)) down += v->FaceUp() ? 0 : 1;
        return down;
    }
    // The open table goes and a new one opens (its object may take the old one's address).
    bool TableReopens() {
        bool gone = false;
        return h_->RunUntil(
            [&] {
                gone = gone || Table() == nullptr;
                return gone && Table() != nullptr;
            },
            10);
    }
    int Advice() {
        int maxBid = 13;
        bool specify = false;
        return Match()->GetMe()->HintBidV2(maxBid, specify);
    }

    std::unique_ptr<TestHarness::ScreenHarness> h_;
};

TEST_F(DebugTableTest, FaceUpHintBidAndTheRegisterTipActOnTheRunningMatch) {
    BidAndWaitForTheTricks();
    MakeDebugMenu();
    ASSERT_GT(FaceDownOthers(), 0);

    // FaceUp turns the other hands over (and back); the panel goes to show the table.
    TapTool("Table/FaceUp");
    EXPECT_EQ(FaceDownOthers(), 0);
    EXPECT_FALSE(DebugMenu::Instance()->ContentShown());
    EXPECT_EQ(DebugMenu::Instance()->Find("Content/ToolsPage/Table/FaceUp")->DisplayText(), "FaceUp: on");

    // HintBid says the advice's bid for the hand held.
    TapTool("Table/HintBid");
    EXPECT_EQ(Status(), "HintBid: " + std::to_string(Advice()));

    // The register's tip shows over the table, pointing at its button; a tap anywhere closes it.
    TapTool("Table/CardRegisterTutorial");
    EXPECT_EQ(Status(), "CardRegisterTutorial: the tip shows");
    h_->Run(0.5);
    const std::string tip = Quillmere::Localization::GetText("tutorial_played_cards");
    EXPECT_TRUE(Spades::Misc::MessageBox::Contains(tip));
    ASSERT_NE(Table()->Root()->Find("PlayedCardsTutorialMask"), nullptr);
    h_->TapAt({540, 1200});
    h_->Run(0.5);
    EXPECT_EQ(Table()->Root()->Find("PlayedCardsTutorialMask"), nullptr);
    EXPECT_FALSE(Spades::Misc::MessageBox::Contains(tip));

    // SpadeBreak plays the table's own announcement.
    const std::string broken = Quillmere::Localization::GetText("spade_broken");
    EXPECT_FALSE(Spades::Misc::MessageBox::Contains(broken));
    TapTool("OpenScenes/SpadeBreak");
    h_->Run(0.3);
    EXPECT_TRUE(Spades::Misc::MessageBox::Contains(broken));

    TapTool("Table/FaceUp");
    EXPECT_GT(FaceDownOthers(), 0);
    EXPECT_EQ(DebugMenu::Instance()->Find("Content/ToolsPage/Table/FaceUp")->DisplayText(), "FaceUp: off");
}

TEST_F(DebugTableTest, DebugWinEndsTheMatchWonThroughTheResultAndTheNextDealStaysOpen) {
    BidAndWaitForTheTricks();
    MakeDebugMenu();
    TapTool("Table/FaceUp");
    const int pointsToWin = Match()->MatchPoint;
    // The next deals come from a deal text on the clipboard: seat 0 holds cards 0..12, and so on.
    std::string deal;
    for (int seat = 0; seat < 4; ++seat) {
        for (int k = 0; k < 13; ++k) deal += std::to_string(13 * seat + k) + (k < 12 ? " " : "\n");
        deal += "-1\n";
    }
    Platform::SetClipboardText(deal);
    TapTool("GameProgress/ReadBoard");

    TapTool("Table/DebugWin");
    EXPECT_FALSE(DebugMenu::Instance()->ContentShown());
    ASSERT_TRUE(
        h_->RunUntil([&] { return Spades::Scenes::TeamRoundResultScene::Instance() != nullptr; }, 10));
    auto* result = Spades::Scenes::TeamRoundResultScene::Instance();
    EXPECT_TRUE(result->matchOver);
    EXPECT_TRUE(result->Won());
    EXPECT_EQ(Match()->State, MatchState::MatchOver);
    EXPECT_GE(Match()->OurTeam->MatchScore, pointsToWin);
    EXPECT_GT(Match()->OurTeam->MatchScore, Match()->TheirTeam->MatchScore);
    for (const auto* p : Match()->Players) EXPECT_TRUE(p->HandCards.empty());
    EXPECT_TRUE(Table()->Table().HandCards(0).empty());

    // The result's button brings a new match; its deal lands face up in every hand, and HintBid selects
    // the advice in the bid dialog.
    ASSERT_TRUE(h_->RunUntil(
        [&] {
            Engine::Node* next = result->GetNode().Find("Root/Buttons/Next");
            return next && next->button && next->button->interactable;
        },
        10));
    h_->Tap(result->GetNode().Find("Root/Buttons/Next"));
    // A first won match asks for a rating first; its close button goes on to the new match.
    auto rating = [] {
        return dynamic_cast<Spades::Scenes::RateScene*>(
            Quillmere::ScenesManager::MySceneManager::GetDefault().GetTopScene());
    };
    ASSERT_TRUE(h_->RunUntil([&] { return rating() != nullptr && !rating()->Attention(); }, 10));
    h_->Tap(rating()->GetNode().Find("Root/Close"));
    ASSERT_TRUE(h_->RunUntil([&] { return OpenBidDialog() != nullptr; }, 60));
    EXPECT_EQ(Match()->Round, 1);
    h_->Run(0.5);
    EXPECT_EQ(FaceDownOthers(), 0);
    EXPECT_EQ(Table()->Table().HandCards(1).size(), 13u);
    std::vector<int> held = Match()->GetMe()->HandCards;
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    TapTool("Table/HintBid");
    EXPECT_EQ(Status(), "HintBid: " + std::to_string(Advice()));
    EXPECT_EQ(OpenBidDialog()->CurrentBid(), Advice());

    // During the bidding the win is refused and nothing changes.
    TapTool("Table/DebugWin");
    EXPECT_EQ(Status(), "DebugWin: only while the tricks are played");
    EXPECT_EQ(Match()->State, MatchState::WaitBid);
}

TEST_F(DebugTableTest, DataToolsRestartClearAndForgetTheBundleRecord) {
    BidAndWaitForTheTricks();
    MakeDebugMenu();
    DebugMenu* menu = DebugMenu::Instance();

    // The bundle hash record is forgotten.
    auto& bundles = dynamic_cast<Spades::GameRemoteContent&>(h_->game->Root().Remote()).Bundles();
    bundles.SetHash("cards", "0123abcd");
    ASSERT_FALSE(bundles.LoadData().empty());
    TapTool("ClearRemoteAssetsHash");
    EXPECT_EQ(Status(), "hash record cleared");
    EXPECT_TRUE(bundles.LoadData().empty());

    // RestartGame goes through the loading screen to a table again; the panel stays for the run.
    const int restarts = h_->game->Root().Restarts();
    TapTool("Tools/RestartGame");
    EXPECT_EQ(h_->game->Root().Restarts(), restarts + 1);
    ASSERT_TRUE(TableReopens());
    EXPECT_EQ(DebugMenu::Instance(), menu);
    EXPECT_FALSE(menu->ContentShown());

    // ClearData deletes every preference and starts over on a fresh document.
    Spades::Data::GameData::Get().MatchPoint = 500;
    Spades::Data::GameData::Save();
    h_->store->SetString("some_setting", "kept?");
    ASSERT_TRUE(h_->store->Flush());
    TapTool("ClearData");
    EXPECT_EQ(h_->store->GetString("some_setting"), "");
    EXPECT_NE(Spades::Data::GameData::Get().MatchPoint, 500);
    // A fresh player: the table plays the teaching round again.
    EXPECT_TRUE(Spades::Data::GameData::Get().playTeamModeTutorial());
    EXPECT_TRUE(h_->RunUntil([&] { return Match() != nullptr && Match()->IsTutorialMatch; }, 20));
}

// Pictures of the panel's two pages over the menu, drawn through SDL's offscreen software renderer, for a
// person to look at: <build>/screenshots/debug_menu_*.png.
class DebugMenuShotsTest : public DebugMenuTest {
  protected:
    void SetUp() override {
        DebugMenuTest::SetUp();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        if (!window_) GTEST_SKIP() << error;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        MakeApp(&ao);
    }
    void TearDown() override {
        DebugMenuTest::TearDown();
        window_.reset();
    }
    std::filesystem::path Shoot(const std::string& name) {
        const auto dir = std::filesystem::path(SPADES_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        const auto out = dir / ("debug_menu_" + name + ".png");
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, window_->Renderer(), out.string(), &error)) << error;
        return out;
    }
    std::unique_ptr<Engine::SdlWindow> window_;
};

TEST_F(DebugMenuShotsTest, BothPagesOverTheMenu) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    Frames(2);
    const auto tools = Shoot("tools");
    // The panel is dark over the light menu list.
    EXPECT_LT(TestFiles::Brightness(TestFiles::PixelOf(tools, 270, 1150)), 150);
    using Kind = Platform::PlatformLogKind;
    Platform::WritePlatformLog(Kind::Error, "<group=bundle>download failed: timeout", "at Bundles.Download");
    Platform::WritePlatformLog(Kind::Warning, "[更多游戏] list is empty");
    Platform::WritePlatformLog(Kind::Log, "round 3 dealt");
    Tap(menu->Find("Content/LogTab"));
    Tap(menu->Find("Content/Log/Level0"));
    Frames(2);
    Shoot("log");
    Tap(menu->Find("Content/Log/Row0"));
    Frames(2);
    Shoot("detail");
    Tap(menu->Find("Handle"));
    Frames(2);
    // Hidden, only the handle and the counter stay over the menu.
    EXPECT_GT(TestFiles::Brightness(TestFiles::PixelOf(Shoot("hidden"), 270, 1150)), 300);
}

TEST_F(DebugMenuShotsTest, ForceGcFreesTheCachedTexturesAndTheNextFrameDrawsThemAgain) {
    DebugMenu* menu = OpenTools();
    ASSERT_NE(menu, nullptr);
    Frames(2);
    const auto before = window_->Renderer().Caches();
    ASSERT_GT(before.pictures, 0u);
    ASSERT_GT(before.texts, 0u);
    const auto picture = Shoot("before_gc");

    Tap(Tool("Render/ForceGc"));
    const std::string status = Tool("Status")->DisplayText();
    EXPECT_EQ(status.rfind("ForceGc: freed " + std::to_string(before.pictures) + " pictures (", 0), 0u)
        << status;
    EXPECT_NE(status.find(std::to_string(before.texts) + " texts ("), std::string::npos) << status;
    // The frame after makes again what it shows: the same picture (the status line aside).
    Frames(2);
    EXPECT_GT(window_->Renderer().Caches().pictures, 0u);
    const auto after = Shoot("after_gc");
    for (auto [x, y] : {std::pair{270, 30}, std::pair{100, 200}, std::pair{270, 600}, std::pair{400, 400}})
        EXPECT_EQ(TestFiles::PixelOf(after, x, y), TestFiles::PixelOf(picture, x, y)) << x << "," << y;
}

// Pictures of the panel over the composed game's table at the phone size: <build>/screenshots/
// debug_table_*.png.
class DebugTableShotsTest : public DebugTableTest {
  protected:
    void SetUp() override {
        TestHarness::Options o;
        o.manualWallClock = true;
        o.scenes = false;
        o.window = true;
        o.width = 540;
        o.height = 1200;
        h_ = std::make_unique<TestHarness::ScreenHarness>("debug-table-shots", o);
        if (!h_->skipped.empty()) GTEST_SKIP() << h_->skipped;
        Spades::Data::GameData::Get().set_playTeamModeTutorial(false);
        h_->Compose(Spades::GameParts::Standard(*h_->app));
        ASSERT_TRUE(h_->RunUntil([&] { return Table() != nullptr; }, 5.0));
    }
    std::filesystem::path Shoot(const std::string& name) {
        const auto dir = std::filesystem::path(SPADES_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        const auto out = dir / ("debug_table_" + name + ".png");
        h_->Frames(2);
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*h_->app, h_->window->Renderer(), out.string(), &error)) << error;
        return out;
    }
};

TEST_F(DebugTableShotsTest, ThePanelOverTheTable) {
    BidAndWaitForTheTricks();
    MakeDebugMenu();
    DebugMenu* menu = DebugMenu::Instance();
    h_->Tap(menu->Find("Handle"));
    h_->Tap(menu->Find("Content/ToolsTab"));
    // A long refusal in the status line.
    Platform::SetClipboardText("{\"Games\": not a saved document at all, but a long line of text}");
    h_->Tap(menu->Find("Content/ToolsPage/GameProgress/SetGameDataFromClipboard"));
    const auto tools = Shoot("tools");
    // The panel is dark over the whole table, the handle and the counter above it.
    EXPECT_LT(TestFiles::Brightness(TestFiles::PixelOf(tools, 270, 1150)), 150);
    h_->Tap(menu->Find("Content/LogTab"));
    h_->Tap(menu->Find("Content/Log/Level0"));
    Shoot("log");
    TapTool("Table/FaceUp");
    Shoot("faceup");
}

}  // namespace
}  // namespace MenuTest

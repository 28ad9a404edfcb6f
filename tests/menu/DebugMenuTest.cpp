// The testers' debug menu: made only by the menu's hidden gesture (driven by taps on the menu), then its
// controls by taps on the panel, and the log view's groups and filters on messages of the platform log.
#include <nlohmann/json.hpp>

#include "MenuFixture.h"
#include "app/TableLinks.h"
#include "app/debug/DebugMenu.h"
#include "engine/sdl/Screenshot.h"
#include "platform/PlatformLog.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace MenuTest {
namespace {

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
    Tap(Tool("Tools/Internet/Toggle"));
    EXPECT_FALSE(menu->internetReachability);
    EXPECT_EQ(Tool("Tools/Internet/Toggle")->DisplayText(), "网络：关");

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

    // A record's detail copies its time, text and stack trace.
    Tap(menu->Find("Content/Log/Row0"));
    EXPECT_TRUE(menu->Find("Content/Log/Detail")->Active());
    Tap(menu->Find("Content/Log/Detail/Copy"));
    const std::string copied = Platform::GetClipboardText();
    EXPECT_NE(copied.find("second try\nat Net.Retry"), std::string::npos);
    EXPECT_EQ(copied.rfind(records[0].now, 0), 0u);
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
        Engine::App::Options ao;
        ao.renderer = &window_->Renderer();
        ao.windowWidth = window_->PixelWidth();
        ao.windowHeight = window_->PixelHeight();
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

}  // namespace
}  // namespace MenuTest

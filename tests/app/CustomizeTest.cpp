// The customization screens over the real partnership table: pages filled when first shown, the applied
// choice marked, the preview, and a confirmed choice re-skinning the table at once and kept after a
// restart; the theme event's styles as extra choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/TableLinks.h"
#include "app/screens/CustomizeScene.h"
#include "app/screens/LoadingScene.h"
#include "app/screens/MenuScene.h"
#include "content/LoaderHelper.h"
#include "content/StyleConfigs.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/App.h"
#include "engine/sdl/Screenshot.h"
#include "platform/AudioDevice.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "play/PlayDriver.h"
#include "play/table/PlayScene.h"
#include "play/table/PokerView.h"
#include "save/GameData.h"
#include "screens/BackgroundHelper.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "support/OffscreenWindow.h"
#include "support/ScreenHarness.h"
#include "support/TestFiles.h"

using namespace Spades;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;
using Scenes::CustomizePresentScene;
using Scenes::CustomizeScene;
namespace fs = std::filesystem;

namespace {

class FakeThemeEvent : public Scenes::ThemeStyleSource {
  public:
    bool open = false;
    int presets = 0;
    std::optional<Scenes::ThemeEventStyles> OpenEventStyles() override {
        if (!open) return std::nullopt;
        Scenes::ThemeEventStyles s;
        s.table = "table2";  // an event table drawn with a picture the game has
        s.tableThumbnail = "tablePlots/table2.jpg";
        s.tableIcon = "PlaySceneAtlas[icon_spade]";
        s.cardFace = "2";
        s.cardFaceIsRegular = true;
        s.cardBack = "back3";
        return s;
    }
    void PresetApplied() override { ++presets; }
};

class CustomizeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = TestFiles::FreshFolder("app", "customize");
        Platform::SetDataFolder(data_.string());
        OpenStore();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        MakeApp();
        if (!app_) GTEST_SKIP() << skipReason_;
        Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
        Data::GameData::Get().SkipTeamGameTutorial();
        scenes_ = std::make_unique<SceneSystem>(*app_);
        tableDriver_ = std::make_unique<Misc::GameTableDriver>(fakes_.remote, fakes_.remoteStart);
        services_ = std::make_unique<Misc::PlayServices>(Misc::PlayServices{
            *tableDriver_, fakes_.menu, fakes_.themes, fakes_.ads, fakes_.remoteStart, fakes_.results});
        Scenes::RegisterPlayScenes(*services_);
        Scenes::RegisterCustomizeScenes(&theme_);
        Misc::DriverSettings driver;
        driver.autoplay = Autoplay();
        Misc::SetDriverSettings(driver);
        table_ =
            MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);
        ASSERT_NE(table_, nullptr);
        // The round is dealt: the human's cards are in the hand.
        ASSERT_TRUE(app_->RunUntil([&] { return !HandCards().empty(); }, 60));
    }
    // The frame loop: headless here; the picture tests draw into an offscreen window.
    virtual void MakeApp() { app_ = std::make_unique<Engine::App>(); }
    // The advice plays the player's seat (the pictures show a round in play, not the bid dialog).
    virtual bool Autoplay() const { return false; }
    void TearDown() override {
        scenes_.reset();
        if (app_) app_->Step(0.01);
        Scenes::UnregisterPlayScenes();
        Misc::SetDriverSettings({});
        app_.reset();
        Scenes::RegisterCustomizeScenes(nullptr);
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        AudioConfig::Reset();
        Data::GameData::DropInstance();
        Data::GameData::SetStore(nullptr);
        store_.reset();
        Platform::PrefsStore::SetDefault(nullptr);
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    void OpenStore() {
        std::string error;
        store_ = Platform::PrefsStore::Open((data_ / "prefs.sqlite").string(), &error);
        ASSERT_TRUE(store_) << error;
        Data::GameData::SetStore(store_.get());
    }
    std::vector<Misc::PokerView*> HandCards() const {
        std::vector<Misc::PokerView*> cards;
        if (Engine::Node* hand = table_->Root()->Find("Seats/Seat0/Hand"))
            hand->GetComponentsInChildren(cards);
        return cards;
    }
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const Engine::Vec2 p = node->LocalToWorld(node->LocalRect().Center());
        app_->PostEvent(Engine::InputEvent::Down(p));
        app_->PostEvent(Engine::InputEvent::Up(p));
        app_->Step(1.0 / 120);
    }
    CustomizePresentScene* Preview() const {
        return dynamic_cast<CustomizePresentScene*>(MySceneManager::GetDefault().GetTopScene());
    }
    static bool Marked(const Engine::Node* entry) {
        const Engine::Node* check = entry ? entry->Find("Check") : nullptr;
        const Engine::Node* frame = entry ? entry->Find("Selected") : nullptr;
        return check && frame && check->Active() && frame->Active();
    }
    std::vector<std::string> MarkedEntries(const CustomizeScene& s, const std::string& page) const {
        std::vector<std::string> out;
        for (const std::string& n : s.EntryNames(page))
            if (Marked(s.Entry(page, n))) out.push_back(n);
        return out;
    }

    std::string skipReason_;
    fs::path data_;
    std::unique_ptr<Platform::PrefsStore> store_;
    std::unique_ptr<Engine::App> app_;
    TestHarness::Fakes fakes_;
    std::unique_ptr<Misc::GameTableDriver> tableDriver_;
    std::unique_ptr<Misc::PlayServices> services_;
    std::unique_ptr<SceneSystem> scenes_;
    Scenes::PlayScene* table_ = nullptr;
    FakeThemeEvent theme_;
};

TEST_F(CustomizeTest, PagesAreFilledWhenFirstShownWithTheAppliedChoiceMarked) {
    CustomizeScene* screen = CustomizeScene::Open(CustomizeScene::CARD_BACK);
    ASSERT_NE(screen, nullptr);
    app_->RunFor(0.5);
    EXPECT_EQ(CustomizeScene::Instance, screen);
    EXPECT_TRUE(screen->PageFilled(CustomizeScene::CARD_BACK));
    EXPECT_FALSE(screen->PageFilled(CustomizeScene::BACKGROUND));
    EXPECT_FALSE(screen->PageFilled(CustomizeScene::CARD_FACE));
    EXPECT_EQ(screen->EntryNames(CustomizeScene::CARD_BACK), BackStyleConfig::Load()->Styles);
    EXPECT_EQ(MarkedEntries(*screen, CustomizeScene::CARD_BACK),
              std::vector<std::string>{Data::GameData::Get().GetAppliedCardBackStyle()});
    // The table shows through: the dim layer is transparent while the screen is up.
    EXPECT_FLOAT_EQ(scenes_->Background().Alpha(), 0.f);

    Tap(screen->GetNode().Find("Tabs/Background"));
    EXPECT_EQ(screen->CurrentPage(), CustomizeScene::BACKGROUND);
    EXPECT_TRUE(screen->PageFilled(CustomizeScene::BACKGROUND));
    EXPECT_EQ(screen->EntryNames(CustomizeScene::BACKGROUND), TableStyleConfig::Load()->Styles);
    EXPECT_EQ(screen->Entry(CustomizeScene::BACKGROUND, "table2")->Find("Picture")->Image().sprite,
              "tablePlots/table2.jpg");
    EXPECT_FALSE(screen->GetNode().Find("Tabs/Background")->Button().interactable);
    EXPECT_TRUE(screen->GetNode().Find("Tabs/Card Back")->Button().interactable);
    EXPECT_FALSE(screen->GetNode().Find("Pages/Card Back")->Active());

    Tap(screen->GetNode().Find("Tabs/Card Face"));
    EXPECT_EQ(screen->EntryNames(CustomizeScene::CARD_FACE), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(MarkedEntries(*screen, CustomizeScene::CARD_FACE), std::vector<std::string>{"1"});
    // Each face entry shows cards of its own face.
    std::vector<Misc::PokerView*> samples;
    screen->Entry(CustomizeScene::CARD_FACE, "2")->GetComponentsInChildren(samples);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples[0]->GetNode().Find("Front/Face")->Image().sprite, "Poker2Atlas[Face]");

    // Asked again while open, the same screen turns to the page.
    EXPECT_EQ(CustomizeScene::Open(CustomizeScene::CARD_BACK), screen);
    EXPECT_EQ(screen->CurrentPage(), CustomizeScene::CARD_BACK);

    Tap(screen->GetNode().Find("Header/Close"));
    app_->RunFor(0.6);
    EXPECT_EQ(CustomizeScene::Instance, nullptr);
}

// A back confirmed in the preview goes to the document and to every card on the table at once, and is
// there after a restart; the face and the table stay.
TEST_F(CustomizeTest, AConfirmedBackReSkinsTheTableAtOnceAndOutlivesARestart) {
    CustomizeScene* screen = CustomizeScene::Open(CustomizeScene::CARD_BACK);
    app_->RunFor(0.5);
    Tap(screen->Entry(CustomizeScene::CARD_BACK, "back3"));
    CustomizePresentScene* preview = Preview();
    ASSERT_NE(preview, nullptr);
    app_->RunFor(0.5);
    EXPECT_EQ(preview->ShownCardBack(), "back3");
    EXPECT_EQ(preview->ShownBackground(), "table1");
    EXPECT_EQ(preview->GetNode().Find("Backs/Back2")->Image().sprite, "back3");

    Tap(preview->GetNode().Find("Buttons/Confirm"));
    Data::GameData& d = Data::GameData::Get();
    EXPECT_EQ(d.PokerBackStyle, "back3");
    EXPECT_EQ(d.PokerFaceStyle, "1");
    EXPECT_EQ(d.TableStyle, "table1");
    for (Misc::PokerView* card : HandCards())
        EXPECT_EQ(card->GetNode().Find("Back")->Image().sprite, "back3");
    EXPECT_EQ(MarkedEntries(*screen, CustomizeScene::CARD_BACK), std::vector<std::string>{"back3"});

    // A face and a table, each from its page.
    app_->RunFor(0.5);
    Tap(screen->GetNode().Find("Tabs/Card Face"));
    Tap(screen->Entry(CustomizeScene::CARD_FACE, "2"));
    app_->RunFor(0.5);
    Tap(Preview()->GetNode().Find("Buttons/Confirm"));
    app_->RunFor(0.5);
    Tap(screen->GetNode().Find("Tabs/Background"));
    Tap(screen->Entry(CustomizeScene::BACKGROUND, "table3"));
    app_->RunFor(0.5);
    Tap(Preview()->GetNode().Find("Buttons/Confirm"));
    app_->RunFor(0.5);
    EXPECT_EQ(table_->Root()->Find("Background")->Image().sprite, "table3");
    for (Misc::PokerView* card : HandCards())
        EXPECT_EQ(card->GetNode().Find("Front/Face")->Image().sprite, "Poker2Atlas[Face]");
    // The register's suit marks come from the new face too.
    EXPECT_EQ(table_->RegisterCell(0)->Find("Suit")->Image().sprite, "Poker2Atlas[Suit_1_s]");

    // Restart: the screens close (the table lets go of its match) and the document is read again from the
    // store.
    scenes_.reset();
    app_->Step(0.01);
    table_ = nullptr;
    Data::GameData::DropInstance();
    const Data::GameData& again = Data::GameData::Get();
    EXPECT_EQ(again.PokerBackStyle, "back3");
    EXPECT_EQ(again.PokerFaceStyle, "2");
    EXPECT_EQ(again.TableStyle, "table3");
}

TEST_F(CustomizeTest, CancelStoresNothingAndConfirmingTheAppliedChoiceKeepsItsMark) {
    CustomizeScene* screen = CustomizeScene::Open(CustomizeScene::BACKGROUND);
    app_->RunFor(0.5);
    Tap(screen->Entry(CustomizeScene::BACKGROUND, "table2"));
    app_->RunFor(0.5);
    EXPECT_EQ(Preview()->GetNode().Find("Background")->Image().sprite, "table2");
    Tap(Preview()->GetNode().Find("Buttons/Cancel"));
    app_->RunFor(0.5);
    EXPECT_EQ(Data::GameData::Get().TableStyle, "table1");
    EXPECT_EQ(MySceneManager::GetDefault().GetTopScene(), screen);

    Tap(screen->Entry(CustomizeScene::BACKGROUND, "table1"));
    app_->RunFor(0.5);
    Tap(Preview()->GetNode().Find("Buttons/Confirm"));
    EXPECT_EQ(Data::GameData::Get().TableStyle, "table1");
    EXPECT_EQ(MarkedEntries(*screen, CustomizeScene::BACKGROUND), std::vector<std::string>{"table1"});
}

// While a theme event is open: its table is an extra choice, stored as the event's table (the regular
// table stays); its three styles applied together make the preset.
TEST_F(CustomizeTest, ThemeEventStylesAreExtraChoicesStoredAsEventStyles) {
    theme_.open = true;
    CustomizeScene* screen = CustomizeScene::Open(CustomizeScene::BACKGROUND);
    app_->RunFor(0.5);
    auto names = screen->EntryNames(CustomizeScene::BACKGROUND);
    ASSERT_EQ(names.size(), TableStyleConfig::Load()->Styles.size() + 1);
    // The event's notice previews all three styles at once.
    CustomizePresentScene* preview = CustomizePresentScene::Open("table2", "2", "back3");
    ASSERT_NE(preview, nullptr);
    app_->RunFor(0.5);
    EXPECT_EQ(preview->GetNode().Find("BgIcon")->Image().sprite, "PlaySceneAtlas[icon_spade]");
    Tap(preview->GetNode().Find("Buttons/Confirm"));
    const Data::GameData& d = Data::GameData::Get();
    EXPECT_EQ(d.EventTableStyle, "table2");
    EXPECT_EQ(d.TableStyle, "table1");
    EXPECT_EQ(d.GetAppliedBackgroundStyle(), "table2");
    EXPECT_TRUE(d.HasThemeEventPreset);
    EXPECT_EQ(theme_.presets, 1);
}

// The menu's three customize rows open the screen on their pages, over the menu.
TEST_F(CustomizeTest, TheMenusCustomizeRowsOpenTheirPages) {
    Scenes::RegisterMenuScene();
    GameCustomization customization;
    GameDebugMenu debugMenu;
    TableMenuHost menuHost_(customization, debugMenu);  // as the game composes it
    struct Row {
        const char* path;
        const char* page;
    };
    for (const Row row : {Row{"CustomizeGroup/Background", CustomizeScene::BACKGROUND},
                          Row{"CustomizeGroup/CardFace", CustomizeScene::CARD_FACE},
                          Row{"CustomizeGroup/CardBack", CustomizeScene::CARD_BACK}}) {
        SCOPED_TRACE(row.path);
        Scenes::MenuScene* menu = Scenes::MenuScene::Open(menuHost_);
        ASSERT_NE(menu, nullptr);
        app_->RunFor(0.6);
        Engine::Node* rowNode = menu->GetNode().FindDescendant("CustomizeGroup");
        ASSERT_NE(rowNode, nullptr);
        // The group may start folded: unfold it by its title first.
        Engine::Node* target =
            rowNode->Find(std::string(row.path).substr(std::string("CustomizeGroup/").size()));
        ASSERT_NE(target, nullptr);
        if (!target->ActiveInHierarchy()) Tap(rowNode->Find("Title"));
        app_->RunFor(0.3);
        Tap(target);
        app_->RunFor(0.6);
        ASSERT_NE(CustomizeScene::Instance, nullptr);
        EXPECT_EQ(CustomizeScene::Instance->CurrentPage(), row.page);
        EXPECT_EQ(MySceneManager::GetDefault().GetTopScene(), CustomizeScene::Instance);
        Tap(CustomizeScene::Instance->GetNode().Find("Header/Close"));
        app_->RunFor(0.6);
        MySceneManager::GetDefault().Close(menu);
        app_->RunFor(0.6);
    }
}

TEST(AvatarConfigTest, AnIdInNoListGivesNoPicture) {
    AvatarConfig c;
    c.UserAvatars = {{"1", "avatar_1"}};
    c.Robot2Avatars = {{"9", "avatar_9"}, {"1", "other"}};
    EXPECT_EQ(c.GetSprite("1"), "avatar_1");  // the user list comes first
    EXPECT_EQ(c.GetSpriteAddress("9"), "AvatarsAtlas[avatar_9]");
    EXPECT_EQ(c.GetSprite("42"), "");
    EXPECT_EQ(c.GetSpriteAddress("42"), "");
}

}  // namespace

// ---- pictures --------------------------------------------------------------------------------------------

namespace {

// Pictures for a person to look at, in English and Chinese: each page of the customization screen, the
// preview, and the table in every face and every background. They go to <build>/screenshots/.
class CustomizeShotsTest : public CustomizeTest {
  protected:
    void MakeApp() override {
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &skipReason_);
        if (!window_) return;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        app_ = std::make_unique<Engine::App>(std::move(ao));
        app_->SetTargetFrameRate(30);
    }
    bool Autoplay() const override { return true; }
    void TearDown() override {
        CustomizeTest::TearDown();  // the app goes before its window
        window_.reset();
    }
    void Shoot(const std::string& name) {
        const fs::path dir = fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(
            Engine::WriteScreenshot(*app_, window_->Renderer(), (dir / (name + ".png")).string(), &error))
            << error;
    }
    std::unique_ptr<Engine::SdlWindow> window_;
};

TEST_F(CustomizeShotsTest, PagesPreviewAndTheTableInEveryStyle) {
    for (const char* language : {"English", "简体中文"}) {
        Quillmere::Localization::LanguageConfig::SelectLanguage(language);
        Quillmere::Localization::LocalizationHelper::Clear();
        const std::string lang = std::string(language) == "English" ? "en" : "zh";
        CustomizeScene* screen = CustomizeScene::Open(CustomizeScene::BACKGROUND);
        ASSERT_NE(screen, nullptr);
        app_->RunFor(0.6);
        Shoot("customize_" + lang + "_background");
        for (const char* page : {CustomizeScene::CARD_FACE, CustomizeScene::CARD_BACK}) {
            Tap(screen->GetNode().Find(std::string("Tabs/") + page));
            app_->RunFor(0.2);
            Shoot("customize_" + lang + "_" +
                  (page == std::string(CustomizeScene::CARD_FACE) ? "face" : "back"));
        }
        CustomizePresentScene::Open("table3", "2", "back4");
        app_->RunFor(0.6);
        Shoot("customize_" + lang + "_preview");
        Tap(Preview()->GetNode().Find("Buttons/Cancel"));
        app_->RunFor(0.6);
        Tap(screen->GetNode().Find("Header/Close"));
        app_->RunFor(0.6);
    }
    // The table itself in every face and every background (the faces on the first table, the tables with
    // the classic face), as the confirmed choices make it.
    Data::GameData& d = Data::GameData::Get();
    app_->RunFor(9);  // bids made, a few cards played
    for (const char* face : {"1", "2", "3"}) {
        d.SetPokerFaceStyle(face, false);
        app_->RunFor(0.1);
        Shoot(std::string("table_face_") + face);
    }
    d.SetPokerFaceStyle("1", false);
    const auto tables = TableStyleConfig::Load();
    ASSERT_TRUE(tables);
    for (const std::string& table : tables->Styles) {
        d.SetBackgroundStyle(table, false);
        app_->RunFor(0.1);
        Shoot("table_background_" + table);
    }
}

}  // namespace

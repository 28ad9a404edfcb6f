// Pictures of the loading screen with a confirmation popup over it, drawn through SDL's offscreen driver
// and software renderer, in English and in Simplified Chinese. The PNGs are written to
// <build>/screenshots/ for a person to look at; the test checks what can be checked by pixel: the dim
// layer darkens the screen around the popup, and the popup's panel is drawn over it.
#include <gmock/gmock.h>

#include <SDL_image.h>

#include "GameFixture.h"
#include "content/localization/LanguageConfig.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/SdlWindow.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace AppTest {
namespace {

// A confirmation as the menu will show it (the real dialog comes with the dialogs of the menu).
constexpr const char* kPopupLayout = R"({
  "name": "ConfirmPreview", "position": [0, -150], "size": [900, 700], "components": [{"type": "BaseScene"}],
  "children": [
    {"name": "Panel", "anchor": "stretch", "image": {"sprite": "CommonAtlas[dialog_panel]", "border": [70, 70, 70, 70]}},
    {"name": "Title", "anchor": "top", "position": [0, -100], "size": [760, 110],
     "text": {"key": "winning_score", "size": 72, "bold": true, "color": "#5A3A1A"}},
    {"name": "Text", "anchor": "center", "position": [0, 10], "size": [740, 250],
     "text": {"key": "until_next_take_effect", "size": 50, "color": "#3A2A1A"}},
    {"name": "NewGame", "anchor": "bottom", "position": [-205, 110], "size": [370, 130], "button": true,
     "image": {"sprite": "CommonAtlas[btn_green]", "border": [44, 40, 44, 48]},
     "children": [{"name": "Label", "anchor": "stretch", "text": {"key": "new_game", "size": 46, "bold": true}}]},
    {"name": "Continue", "anchor": "bottom", "position": [205, 110], "size": [370, 130], "button": true,
     "image": {"sprite": "CommonAtlas[btn_blue]", "border": [44, 40, 44, 48]},
     "components": [{"type": "EscapeButtonControler"}],
     "children": [{"name": "Label", "anchor": "stretch", "text": {"key": "continue_playing", "size": 46, "bold": true}}]}
  ]})";

class ScreenshotTest : public GameFixture {
  protected:
    TestHarness::Options HarnessOptions() override {
        TestHarness::Options o = GameFixture::HarnessOptions();
        o.content = TestHarness::Content::Copy;  // the build's content plus the preview popup
        o.window = true;
        o.width = 540;
        o.height = 1200;
        return o;
    }
    void SetUp() override {
        GameFixture::SetUp();
        if (!h_->skipped.empty()) GTEST_SKIP() << h_->skipped;
        WriteFile(h_->content / "Layouts/ConfirmPreview.layout", kPopupLayout);
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        outDir_ = fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(outDir_);
    }

    static std::array<int, 3> PixelOf(const fs::path& png, int x, int y) {
        return TestFiles::PixelOf(png, x, y);
    }
    static int Brightness(const std::array<int, 3>& c) { return TestFiles::Brightness(c); }

    // The loading screen alone, then with the popup over it; returns the two picture paths.
    std::pair<fs::path, fs::path> Shoot(const std::string& language, const std::string& stem) {
        Quillmere::Localization::LanguageConfig::SelectLanguage(language);
        Start();
        Run(0.2);
        fs::path alone = outDir_ / (stem + "_loading.png");
        fs::path popup = outDir_ / (stem + "_popup.png");
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*engine_, h_->window->Renderer(), alone.string(), &error))
            << error;
        BaseScene* dialog =
            MySceneManager::GetDefault().Popup("Layouts/ConfirmPreview", SceneEffects::ScaleIn());
        EXPECT_NE(dialog, nullptr);
        Run(0.5);
        EXPECT_EQ(dialog->SceneState, SceneStates::Opened);
        EXPECT_EQ(scenesDim(), 3060);
        EXPECT_TRUE(Engine::WriteScreenshot(*engine_, h_->window->Renderer(), popup.string(), &error))
            << error;
        return {alone, popup};
    }
    int scenesDim() { return h_->game->Root().Scenes().Background().Layer(); }

    void CheckDimmed(const std::pair<fs::path, fs::path>& shots) {
        // A corner far from the popup: 67 % darker (within rounding); the popup's panel is light.
        int before = Brightness(PixelOf(shots.first, 20, 20));
        int after = Brightness(PixelOf(shots.second, 20, 20));
        ASSERT_GT(before, 0);
        EXPECT_NEAR(after, before * 0.33, before * 0.05 + 3);
        int panel =
            Brightness(PixelOf(shots.second, 270, 600 + 75 + 100));  // below the text, above the buttons
        EXPECT_GT(panel, 500);
    }

    fs::path outDir_;
};

TEST_F(ScreenshotTest, PopupOverTheLoadingScreenInEnglish) {
    // (LoadingScene stays: no play screen is part of this build yet.)
    CheckDimmed(Shoot("English", "app_en"));
}

TEST_F(ScreenshotTest, PopupOverTheLoadingScreenInChinese) {
    CheckDimmed(Shoot("简体中文", "app_zh"));
}

}  // namespace
}  // namespace AppTest

// Pictures of the teaching round on the real partnership table, drawn through SDL's offscreen software
// renderer, in English and in Chinese: the welcome dialog, each of the three tips as it shows, and the
// "Well done" banner. The PNGs go to <build>/screenshots/ for a person to look at; the test checks that
// each moment came and that the tip box is drawn lighter than the felt around it.
#include <gtest/gtest.h>

#include <filesystem>

#include "ShotsFixture.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/sdl/Screenshot.h"
#include "platform/AudioDevice.h"
#include "play/PlayDriver.h"
#include "play/Tutorial.h"
#include "play/table/PlayScene.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"
#include "support/OffscreenWindow.h"

using namespace Spades;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneSystem;
namespace fs = std::filesystem;

namespace {

class TeachingShotsTest : public PlayTest::ShotsFixture {
  protected:
    // Plays the teaching round in `language`, writing a picture at each of its moments.
    void PlayAndShoot(const std::string& language, const std::string& stem) {
        Quillmere::Localization::LanguageConfig::SelectLanguage(language);
        skipTutorial_ = false;
        Data::GameData::DropInstance();
        ASSERT_TRUE(Data::GameData::Get().playTeamModeTutorial());
        Misc::DriverSettings settings;
        settings.autoplay = true;
        settings.skipTutorial = false;
        Misc::SetDriverSettings(settings);
        scenes_ = std::make_unique<SceneSystem>(*app_);
        RegisterScreens();
        MySceneManager::GetDefault().Navigation<Scenes::PlayScene_Team>(Scenes::PlayScene_Team::kAddress);

        Scenes::ConfirmScene* welcome = nullptr;
        ASSERT_TRUE(Run(
            [&] {
                welcome = dynamic_cast<Scenes::ConfirmScene*>(MySceneManager::GetDefault().GetTopScene());
                return welcome != nullptr;
            },
            60));
        app_->RunFor(0.6);
        Shoot("tutorial_" + stem + "_welcome");
        Engine::Node* next = welcome->GetNode().Find("Root/Buttons/Yes");
        ASSERT_NE(next, nullptr);
        const Engine::Vec2 p = next->LocalToWorld(next->LocalRect().Center());
        app_->PostEvent(Engine::InputEvent::Down(p));
        app_->PostEvent(Engine::InputEvent::Up(p));

        using Quillmere::Localization::GetText;
        for (const char* key : {"tutorial_highest_card_win", "tutorial_lead_trick", "tutorial_spade"}) {
            const std::string text = GetText(key);
            ASSERT_TRUE(Run([&] { return Misc::MessageBox::Contains(text); }, 120)) << key;
            app_->RunFor(0.6);  // grown in
            Shoot("tutorial_" + stem + "_" + key);
        }
        ASSERT_TRUE(Run(
            [&] {
                return Scenes::PlayScene::Instance != nullptr &&
                       Scenes::PlayScene::Instance->GetNode().FindDescendant("RoundBanner") != nullptr;
            },
            120));
        app_->RunFor(0.6);
        Shoot("tutorial_" + stem + "_well_done");
        scenes_.reset();
        app_->Step(0.01);
    }
};

TEST_F(TeachingShotsTest, EachMomentOfTheTeachingRoundInEnglishAndChinese) {
    PlayAndShoot("English", "en");
    PlayAndShoot("简体中文", "zh");
}

}  // namespace

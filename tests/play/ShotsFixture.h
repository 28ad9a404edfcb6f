#pragma once
// The real partnership table drawn through SDL's offscreen software renderer, for the tests that write
// pictures of it to <build>/screenshots/ for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PlayTestSupport.h"
#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "engine/sdl/Screenshot.h"
#include "platform/AudioDevice.h"
#include "play/PlayDriver.h"
#include "play/table/PlayScene.h"
#include "screens/MySceneManager.h"
#include "screens/TransitionScene.h"
#include "support/OffscreenWindow.h"
#include "support/ScreenHarness.h"

namespace PlayTest {

class ShotsFixture : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        if (!window_) GTEST_SKIP() << error;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        app_ = std::make_unique<Engine::App>(std::move(ao));
        app_->SetTargetFrameRate(15);  // every frame is drawn in software: few frames keep the test short
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
        Spades::Data::GameData::UseTextAssets(&deals_);
        outDir_ = std::filesystem::path(SPADES_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(outDir_);
    }
    void TearDown() override {
        scenes_.reset();
        if (app_) app_->Step(0.01);
        screens_.reset();
        Spades::Misc::SetDriverSettings({});
        Spades::Data::GameData::UseTextAssets(nullptr);
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        PlayFixture::TearDown();  // the app goes before its window
        window_.reset();
    }
    // The play screens with the game's driver and recording collaborators (registered anew).
    void RegisterScreens() {
        screens_.reset();  // (its end unregisters the screens: before the new one registers them)
        screens_ = std::make_unique<TestHarness::GameTableScreens>();
    }
    // Writes the screen as <build>/screenshots/<name>.png.
    std::filesystem::path Shoot(const std::string& name) {
        std::filesystem::path path = outDir_ / (name + ".png");
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, window_->Renderer(), path.string(), &error)) << error;
        return path;
    }

    std::unique_ptr<Engine::SdlWindow> window_;
    Quillmere::Helpers::LoaderTextAssets deals_;  // the game's source of deal files: the content loader
    std::unique_ptr<TestHarness::GameTableScreens> screens_;
    std::unique_ptr<Quillmere::ScenesManager::SceneSystem> scenes_;
    std::filesystem::path outDir_;
};

}  // namespace PlayTest

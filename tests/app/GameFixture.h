#pragma once
// The game's root on a manual-clock engine app, over the packaged content of the build, with a fresh
// data folder and preference store, a silent sound output, a device of the test's own and a wall clock
// the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/App.h"
#include "app/screens/LoadingScene.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "diagnostics/MyLogger.h"
#include "platform/AudioDevice.h"
#include "platform/Device.h"
#include "platform/PrefsStore.h"
#include "save/GameData.h"
#include "ui/ContentWidgets.h"

namespace AppTest {

class FakeDevice : public Spades::DeviceSettings {
  public:
    explicit FakeDevice(int hz, std::vector<std::string>* calls) : hz_(hz), calls_(calls) {}
    int RefreshRate() override { return hz_; }
    void KeepScreenOn() override { calls_->push_back("KeepScreenOn"); }
    void LockPortrait() override { calls_->push_back("LockPortrait"); }
    void SingleTouch() override { calls_->push_back("SingleTouch"); }
    std::string SustainedPerformanceMode() override {
        calls_->push_back("SustainedPerformanceMode");
        return "unsupported";
    }

  private:
    int hz_;
    std::vector<std::string>* calls_;
};

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = FreshFolder("game-data");
        Platform::SetDataFolder(data_.string());
        Spades::MyLogger::SetDataFolder(data_.string());
        store_ = Platform::PrefsStore::Open((data_ / "prefs.sqlite").string());
        ASSERT_TRUE(store_);
        Spades::Data::GameData::SetStore(store_.get());
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        now_ = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 50));
        Quillmere::Program::SetClock([this] { return now_; });
        engine_ = std::make_unique<Engine::App>();
    }
    void TearDown() override {
        game_.reset();
        Spades::MusicManager::DestroyInstance();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        engine_.reset();
        Spades::Scenes::LoadingScene::Steps() = {};
        Quillmere::Program::SetClock({});
        Platform::SetInternetReachabilityOverride(std::nullopt);
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetStore(nullptr);
        Spades::MyLogger::Shutdown();
        store_.reset();
        Platform::PrefsStore::SetDefault(nullptr);  // the next test opens its own data folder
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    // Builds the root and runs its start steps.
    Spades::App& Start(int refreshHz = 60) {
        game_ = Spades::StartGame(*engine_, std::make_unique<FakeDevice>(refreshHz, &deviceCalls_));
        return *game_;
    }
    void Advance(std::chrono::system_clock::duration d) { now_ += d; }
    void Run(double seconds) { engine_->RunFor(seconds); }

    std::filesystem::path data_;
    std::unique_ptr<Platform::PrefsStore> store_;
    std::chrono::system_clock::time_point now_;
    std::vector<std::string> deviceCalls_;
    std::unique_ptr<Engine::App> engine_;
    std::unique_ptr<Spades::App> game_;
};

}  // namespace AppTest

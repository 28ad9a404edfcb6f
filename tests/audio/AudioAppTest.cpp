// The sound manager driven by the game's frame loop (manual clock): it attaches itself to the running
// app, follows its frames and scaled time, and attaches again to the next app when one replaces it.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/audio/AudioHelper.h"
#include "engine/App.h"
#include "platform/PrefsStore.h"

using Quillmere::Helpers::AudioClip;
using Quillmere::Helpers::AudioHelper;
namespace fs = std::filesystem;

namespace {

class AudioAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs_ = fs::temp_directory_path() / ("spades-audio-app-" + std::to_string(::getpid()) + ".sqlite");
        fs::remove(prefs_);
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open(prefs_.string()));
        AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
    }
    void TearDown() override {
        AudioHelper::DestroyInstance();
        AudioHelper::UseDevice(nullptr);
        Platform::PrefsStore::SetDefault(nullptr);
        fs::remove(prefs_);
    }
    static std::shared_ptr<const AudioClip> Clip(const std::string& name, double length) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->length = length;
        return clip;
    }
    fs::path prefs_;
};

TEST_F(AudioAppTest, FollowsTheFramesAndScaledTimeOfTheRunningApp) {
    Engine::App app;
    auto& sound = AudioHelper::GetSound();
    auto clip = Clip("Licensing", 0.5);
    app.RunFor(0.1);
    EXPECT_NE(sound.Play(clip), nullptr);
    EXPECT_EQ(sound.Play(clip), nullptr);
    app.RunFor(1.0 / app.TargetFrameRate());
    EXPECT_NE(sound.Play(clip), nullptr);
    EXPECT_EQ(sound.soundEffects.size(), 2u);

    bool done = false;
    app.RunFor(1.0 / app.TargetFrameRate());
    sound.Play(clip, -1, [&] { done = true; });
    app.SetTimeScale(0.5);  // the call-back waits for the clip's length of game time
    app.RunFor(0.9);
    EXPECT_FALSE(done);
    app.RunFor(0.15);
    EXPECT_TRUE(done);
}

TEST_F(AudioAppTest, AttachesAgainToANewApp) {
    bool done = false;
    {
        Engine::App first;
        AudioHelper::GetSound();
        first.RunFor(0.1);
    }
    Engine::App second;
    auto& sound = AudioHelper::GetSound();
    sound.Play(Clip("Ding", 0.3), -1, [&] { done = true; });
    second.RunFor(0.35);
    EXPECT_TRUE(done);
}

}  // namespace

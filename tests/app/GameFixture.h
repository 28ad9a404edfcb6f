#pragma once
// The game's root composed with recording parts on a manual-clock engine app, over the packaged content of
// the build, with a fresh data folder and preference store, a silent sound output, a device of the test's
// own and a wall clock the test moves (the shared screen harness).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"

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
    virtual TestHarness::Options HarnessOptions() {
        TestHarness::Options o;
        o.manualWallClock = true;
        o.scenes = false;  // the root makes its own
        return o;
    }
    void SetUp() override {
        h_ = std::make_unique<TestHarness::ScreenHarness>("game", HarnessOptions());
        data_ = h_->data;
        store_ = h_->store.get();
        engine_ = h_->app.get();
    }
    void TearDown() override { h_.reset(); }

    // Composes the root with recording parts and runs its start steps.
    Spades::App& Start(int refreshHz = 60) {
        parts_ = TestHarness::RecordingParts::Make();
        return h_->Compose(std::move(parts_.parts), std::make_unique<FakeDevice>(refreshHz, &deviceCalls_));
    }
    // Composes the root exactly as `spades` does and runs its start steps.
    Spades::App& StartStandard() {
        return h_->Compose(Spades::GameParts::Standard(*engine_),
                           std::make_unique<FakeDevice>(60, &deviceCalls_));
    }
    void Advance(std::chrono::system_clock::duration d) { h_->Advance(d); }
    void Run(double seconds) { h_->Run(seconds); }

    std::unique_ptr<TestHarness::ScreenHarness> h_;
    std::filesystem::path data_;
    Platform::PrefsStore* store_ = nullptr;
    Engine::App* engine_ = nullptr;
    std::vector<std::string> deviceCalls_;
    TestHarness::RecordingParts parts_;  // the last composed root's parts (owned by the root)
};

}  // namespace AppTest

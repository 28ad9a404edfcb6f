#pragma once
// The screen stack on a manual-clock engine app over a content folder made for the test (the layouts a
// test writes, plus the game's transition curtain) and a fresh data folder (the shared screen harness).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ScreenHarness.h"

namespace AppTest {

namespace fs = std::filesystem;
using namespace Quillmere::ScenesManager;

inline fs::path FreshFolder(const std::string& stem) {
    return TestFiles::FreshFolder("app", stem);
}
using TestFiles::WriteFile;

// Layouts the screen-stack tests open.
inline constexpr const char* kBaseLayout = R"({"name": "Play", "anchor": "stretch",
  "components": [{"type": "BaseScene"}],
  "children": [{"name": "Button", "size": [200, 100], "button": true, "image": {"color": "#FFFFFF"}}]})";
inline constexpr const char* kPopupLayout = R"({"name": "Popup", "size": [600, 400],
  "components": [{"type": "BaseScene"}],
  "children": [{"name": "Ok", "size": [200, 100], "button": true, "image": {"color": "#FFFFFF"}}]})";
inline constexpr const char* kFullLayout = R"({"name": "Full", "anchor": "stretch",
  "components": [{"type": "BaseScene", "IsFullScreen": true}]})";
inline constexpr const char* kEscLayout = R"({"name": "Esc", "size": [600, 400],
  "components": [{"type": "BaseScene"}],
  "children": [{"name": "Close", "size": [100, 100], "button": true,
                "components": [{"type": "EscapeButtonControler"}]},
               {"name": "BackgroundCanvas", "anchor": "stretch", "canvas": 0}]})";

class AppFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        TestHarness::Options o;
        o.content = TestHarness::Content::Empty;
        h_ = std::make_unique<TestHarness::ScreenHarness>("app", o);
        content_ = h_->content;
        data_ = h_->data;
        WriteFile(content_ / "Layouts/Play.layout", kBaseLayout);
        WriteFile(content_ / "Layouts/Popup.layout", kPopupLayout);
        WriteFile(content_ / "Layouts/Full.layout", kFullLayout);
        WriteFile(content_ / "Layouts/Esc.layout", kEscLayout);
        WriteFile(content_ / "Layouts/Bare.layout", R"({"name": "Bare", "size": [300, 300]})");
        fs::copy_file(fs::path(SPADES_SOURCE_DIR) / "assets/Layouts/TransitionScene.layout",
                      content_ / "Layouts/TransitionScene.layout");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        app_ = h_->app.get();
        scenes_ = h_->scenes.get();
    }
    void TearDown() override { h_.reset(); }

    static constexpr double kFrame = 1.0 / 120;
    void Frames(int n = 1) { h_->Frames(n); }
    void Run(double seconds) { h_->Run(seconds); }
    // One frame with the back key down.
    void Back() { h_->Back(); }
    // A tap at a scene point (press and release in one frame).
    void Tap(Engine::Vec2 p) { h_->TapAt(p); }
    MySceneManager& Default() { return MySceneManager::GetDefault(); }
    MySceneManager& Front() { return MySceneManager::GetFront(); }
    BackgroundHelper& Dim() { return scenes_->Background(); }
    EscapeInputHelper& Escape() { return scenes_->Escape(); }

    // States a screen raised, in order.
    static std::shared_ptr<std::vector<std::string>> Record(BaseScene* scene) {
        auto states = std::make_shared<std::vector<std::string>>();
        scene->AddListener([states](const std::string& s, BaseScene&) { states->push_back(s); });
        return states;
    }

    std::unique_ptr<TestHarness::ScreenHarness> h_;
    fs::path content_, data_;
    Engine::App* app_ = nullptr;
    SceneSystem* scenes_ = nullptr;
};

}  // namespace AppTest

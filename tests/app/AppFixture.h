#pragma once
// A manual-clock engine app with the screen stack on it, over a packaged content folder made for the test
// (the game's own layouts copied in, plus the layouts a test writes) and a fresh data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/LoaderHelper.h"
#include "engine/App.h"
#include "platform/DataFolder.h"
#include "platform/PrefsStore.h"
#include "screens/MySceneManager.h"
#include "support/TestFiles.h"
#include "ui/ContentWidgets.h"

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
        content_ = FreshFolder("content");
        data_ = FreshFolder("data");
        Platform::SetDataFolder(data_.string());
        WriteFile(content_ / "Layouts/Play.layout", kBaseLayout);
        WriteFile(content_ / "Layouts/Popup.layout", kPopupLayout);
        WriteFile(content_ / "Layouts/Full.layout", kFullLayout);
        WriteFile(content_ / "Layouts/Esc.layout", kEscLayout);
        WriteFile(content_ / "Layouts/Bare.layout", R"({"name": "Bare", "size": [300, 300]})");
        fs::copy_file(fs::path(SPADES_SOURCE_DIR) / "assets/Layouts/TransitionScene.layout",
                      content_ / "Layouts/TransitionScene.layout");
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(content_.string());
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        app_ = std::make_unique<Engine::App>();
        scenes_ = std::make_unique<SceneSystem>(*app_);
    }
    void TearDown() override {
        scenes_.reset();
        app_.reset();
        Platform::PrefsStore::SetDefault(nullptr);  // the next test opens its own data folder
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        std::error_code ec;
        fs::remove_all(content_, ec);
        fs::remove_all(data_, ec);
    }

    static constexpr double kFrame = 1.0 / 120;
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) app_->Step(kFrame);
    }
    void Run(double seconds) { app_->RunFor(seconds); }
    // One frame with the back key down.
    void Back() {
        app_->PostEvent(Engine::InputEvent::Back());
        app_->Step(kFrame);
    }
    // A tap at a scene point (press and release in one frame).
    void Tap(Engine::Vec2 p) {
        app_->PostEvent(Engine::InputEvent::Down(p));
        app_->PostEvent(Engine::InputEvent::Up(p));
        app_->Step(kFrame);
    }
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

    fs::path content_, data_;
    std::unique_ptr<Engine::App> app_;
    std::unique_ptr<SceneSystem> scenes_;
};

}  // namespace AppTest

#pragma once
// A manual-clock engine app with the screen stack, over a copy of the build's packaged content (the
// game's layouts, atlases and texts) plus a plain table screen, with a fresh data folder, preference store
// and a silent sound output. Taps are pointer events at the centre of a node.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Tween.h"
#include "support/ScreenHarness.h"

namespace DialogTest {

namespace fs = std::filesystem;
using namespace Quillmere::ScenesManager;

using TestFiles::WriteFile;

// A table to open the dialogs over.
inline constexpr const char* kTableLayout = R"({"name": "Table", "anchor": "stretch",
  "components": [{"type": "BaseScene"}],
  "children": [{"name": "Felt", "anchor": "stretch", "image": {"sprite": "table1"}}]})";

class DialogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        TestHarness::Options o;
        o.content = TestHarness::Content::Copy;
        h_ = std::make_unique<TestHarness::ScreenHarness>("dialogs", o);
        content_ = h_->content;
        data_ = h_->data;
        WriteFile(content_ / "Layouts/TestTable.layout", kTableLayout);
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        app_ = h_->app.get();
        scenes_ = h_->scenes.get();
    }
    // A new engine app and screen stack made with the options.
    void MakeApp(Engine::App::Options* options) {
        h_->MakeApp(options);
        app_ = h_->app.get();
        scenes_ = h_->scenes.get();
    }
    void TearDown() override {
        h_.reset();
        app_ = nullptr;
        scenes_ = nullptr;
    }

    static constexpr double kFrame = 1.0 / 120;
    void Frames(int n = 1) { h_->Frames(n); }
    void Run(double seconds) { h_->Run(seconds); }
    void Back() { h_->Back(); }
    // A tap at the centre of a node (press and release in one frame).
    void Tap(const Engine::Node* node) { h_->Tap(node); }
    void Tap(BaseScene* scene, const std::string& path) {
        ASSERT_NE(scene, nullptr);
        Engine::Node* node = scene->GetNode().Find(path);
        ASSERT_NE(node, nullptr) << path;
        Tap(node);
    }
    // Opens the plain table as the only screen of the default layer.
    BaseScene* OpenTable() {
        BaseScene* table = MySceneManager::GetDefault().Navigation("Layouts/TestTable");
        Frames(2);
        return table;
    }
    MySceneManager& Default() { return MySceneManager::GetDefault(); }
    Spades::Data::GameData& Data() { return Spades::Data::GameData::Get(); }

    std::unique_ptr<TestHarness::ScreenHarness> h_;
    fs::path content_, data_;
    Engine::App* app_ = nullptr;
    SceneSystem* scenes_ = nullptr;
};

}  // namespace DialogTest

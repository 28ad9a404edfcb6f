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

#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/App.h"
#include "engine/Tween.h"
#include "platform/AudioDevice.h"
#include "platform/DataFolder.h"
#include "platform/Device.h"
#include "platform/PrefsStore.h"
#include "save/GameData.h"
#include "screens/MySceneManager.h"
#include "support/TestFiles.h"
#include "ui/ContentWidgets.h"

namespace DialogTest {

namespace fs = std::filesystem;
using namespace Quillmere::ScenesManager;

inline fs::path FreshFolder(const std::string& stem) {
    return TestFiles::FreshFolder("dialogs", stem);
}
using TestFiles::WriteFile;

// A table to open the dialogs over.
inline constexpr const char* kTableLayout = R"({"name": "Table", "anchor": "stretch",
  "components": [{"type": "BaseScene"}],
  "children": [{"name": "Felt", "anchor": "stretch", "image": {"sprite": "table1"}}]})";

class DialogFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        content_ = FreshFolder("content");
        data_ = FreshFolder("data");
        Platform::SetDataFolder(data_.string());
        fs::copy(fs::path(SPADES_BINARY_DIR) / "assets", content_,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        WriteFile(content_ / "Layouts/TestTable.layout", kTableLayout);
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(content_.string());
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Localization::LanguageConfig::SelectLanguage("English");
        Quillmere::Localization::LocalizationHelper::Clear();
        store_ = Platform::PrefsStore::Open((data_ / "prefs.sqlite").string());
        ASSERT_TRUE(store_);
        Spades::Data::GameData::SetStore(store_.get());
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        MakeApp(nullptr);
    }
    void MakeApp(Engine::App::Options* options) {
        scenes_.reset();
        app_.reset();
        app_ = options ? std::make_unique<Engine::App>(std::move(*options)) : std::make_unique<Engine::App>();
        scenes_ = std::make_unique<SceneSystem>(*app_);
        Quillmere::Helpers::LoaderHelper::InstallInto(*app_);
    }
    void TearDown() override {
        scenes_.reset();
        app_.reset();
        Quillmere::Helpers::AudioHelper::DestroyInstance();
        Spades::AudioConfig::Reset();
        Platform::SetInternetReachabilityOverride(std::nullopt);
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetStore(nullptr);
        store_.reset();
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
    void Back() {
        app_->PostEvent(Engine::InputEvent::Back());
        app_->Step(kFrame);
    }
    // A tap at the centre of a node (press and release in one frame).
    void Tap(const Engine::Node* node) {
        ASSERT_NE(node, nullptr);
        Engine::Vec2 p = node->LocalToWorld(node->LocalRect().Center());
        app_->PostEvent(Engine::InputEvent::Down(p));
        app_->PostEvent(Engine::InputEvent::Up(p));
        app_->Step(kFrame);
    }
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

    fs::path content_, data_;
    std::unique_ptr<Platform::PrefsStore> store_;
    std::unique_ptr<Engine::App> app_;
    std::unique_ptr<SceneSystem> scenes_;
};

}  // namespace DialogTest

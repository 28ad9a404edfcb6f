#pragma once
// A packaged content folder, a data folder and a content folder in a fresh temporary place; the local
// content server serving the content folder on 127.0.0.1 (a free port, stopped with the fixture); a frame
// loop on a manual clock whose frames advance the web requests; and the remote services on top.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "ContentServer.h"
#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "content/ServerConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "content/remote/ApplicationVersionHelper.h"
#include "content/remote/AssetbundleHelper.h"
#include "engine/App.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/WebRequest.h"
#include "support/TestFiles.h"

namespace RemoteTest {

namespace fs = std::filesystem;

// Collects the lines written to the logging facade.
class LogLines {
  public:
    LogLines()
        : listener_([this](const Platform::LogRecord& r) {
              std::lock_guard lock(mutex_);
              lines_.push_back(std::string(Platform::LogLevelName(r.level)) + " " + std::string(r.message));
          }) {}
    std::vector<std::string> All() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int Count(const std::string& part) {
        int n = 0;
        for (const auto& l : All())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }
    std::string Dump() {
        std::string out;
        for (const auto& l : All()) out += l + "\n";
        return out;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    Platform::ScopedLogListener listener_;
};

inline long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class RemoteFixture : public ::testing::Test {
  public:
    // The server's storage folder for this version of the game.
    static constexpr const char* kStorage = "storage/1.0.0/Spades-GooglePlay/";

  protected:
    void SetUp() override {
        base_ =
            TestFiles::FreshFolder("remote", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        packaged_ = base_ / "assets";
        data_ = base_ / "data";
        content_ = base_ / "content";
        fs::create_directories(packaged_);
        fs::create_directories(data_);
        fs::create_directories(content_ / kStorage);
        Platform::SetDataFolder(data_.string());
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open((data_ / "prefs.sqlite").string()));
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(packaged_.string());
        Quillmere::Helpers::PlatformStringHelper::Reset();
        Spades::StreamAssetHelper::Reset();
        Spades::ServerConfig::Reset();
        // The packaged manifest (the bundle check needs it) and a packaged catalog without bundles.
        WriteBundle(packaged_ / "Bundles/GooglePlay/asset_bundles.assetbundle", {{"asset_bundles.txt", ""}});
        Write(packaged_ / "catalog.json", R"({"bundles": []})");
        Write(packaged_ / "Configs/ServerConfig.asset", R"({"StorageServer": "", "MoreGamesServer": ""})");
        Write(content_ / "more_games/com.quillmere.spades.txt", "GooglePlay,1.0.0,1.0.0\n");
        Quillmere::Helpers::LoaderHelper::Instance().Init();

        server_ = std::make_unique<SpadesTools::ContentServer>(content_.string());
        ASSERT_GT(server_->Start(), 0);
        Spades::ServerConfig::OverrideContentServer(server_->BaseUrl());

        // Short stall limits, so a server that stops answering fails within a second or two.
        limits_.lowSpeedBytesPerSecond = 200;
        limits_.lowSpeedSeconds = 1;
        limits_.connectTimeoutSeconds = 2;
        limits_.totalTimeoutSeconds = 20;
        limits_.maxBundleBytes = 1 << 20;
        limits_.maxFileBytes = 1 << 20;
        MakeServices();
    }

    void TearDown() override {
        runner_.reset();
        bundles_.reset();
        versions_.reset();
        if (web_) web_->AbortAll();
        if (app_) app_->RemoveFrameCallback(frameCallback_);
        web_.reset();
        app_.reset();
        server_->Stop();
        Spades::ServerConfig::OverrideContentServer("");
        Spades::ServerConfig::Reset();
        Spades::StreamAssetHelper::Reset();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot({});
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Platform::PrefsStore::SetDefault(nullptr);
        Platform::SetDataFolder({});
        fs::remove_all(base_);
    }

    // (Re)makes the frame loop and the services, as a new start of the game does.
    void MakeServices() {
        runner_.reset();
        bundles_.reset();
        versions_.reset();
        if (app_) app_->RemoveFrameCallback(frameCallback_);
        web_.reset();
        app_.reset();
        app_ = std::make_unique<Engine::App>(Engine::App::Options{});
        web_ = std::make_unique<Platform::WebRequestService>();
        frameCallback_ = app_->AddFrameCallback([this](const Engine::FrameTime&) { web_->Update(); });
        versions_ = std::make_unique<Spades::ApplicationVersionHelper>(*web_, limits_);
        bundles_ = std::make_unique<Spades::AssetbundleHelper>(
            *web_, *versions_, [this] { ++adsStarted_; }, limits_);
        runner_ = std::make_unique<Engine::RoutineRunner>();
    }

    // Frames of `frame` seconds of game time until the predicate holds; false after `gameLimit` seconds of
    // game time or 30 s of real time.
    bool Drive(const std::function<bool()>& done, double gameLimit = 600, double frame = 0.25) {
        auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        double start = app_->Time().unscaledTime;
        while (!done()) {
            if (app_->Time().unscaledTime - start > gameLimit || std::chrono::steady_clock::now() > realLimit)
                return false;
            app_->Step(frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }
    // Runs a routine to its end.
    bool RunToEnd(Engine::Routine routine, double gameLimit = 600) {
        auto id = runner_->Start("test", std::move(routine));
        return Drive([&] { return !runner_->IsRunning(id); }, gameLimit);
    }

    static void Write(const fs::path& path, const std::string& text) { TestFiles::WriteFile(path, text); }
    static void WriteBundle(const fs::path& path,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string error;
        ASSERT_TRUE(SpadesTools::WriteZipArchive(path.string(), entries, &error)) << error;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Publishes a bundle on the server and lists it in the server's manifest with its hash.
    void Serve(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        WriteBundle(content_ / kStorage / name, entries);
        manifest_ += name + "," + SpadesTools::ContentHash(Read(content_ / kStorage / name)) + "\n";
        WriteBundle(content_ / kStorage / "asset_bundles.assetbundle", {{"asset_bundles.txt", manifest_}});
    }
    void ServeManifestText(const std::string& text) {
        manifest_ = text;
        WriteBundle(content_ / kStorage / "asset_bundles.assetbundle", {{"asset_bundles.txt", manifest_}});
    }
    // Files anywhere under the test's folder except the data, packaged and content folders: what a hostile
    // server might have made the game write elsewhere.
    std::vector<std::string> FilesOutsideTheDataFolder() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(base_)) {
            auto rel = fs::relative(e.path(), base_).generic_string();
            if (rel.rfind("data", 0) == 0 || rel.rfind("assets", 0) == 0 || rel.rfind("content", 0) == 0)
                continue;
            out.push_back(rel);
        }
        return out;
    }

    fs::path base_, packaged_, data_, content_;
    std::string manifest_;
    Spades::RemoteLimits limits_;
    std::unique_ptr<SpadesTools::ContentServer> server_;
    std::unique_ptr<Engine::App> app_;
    Engine::App::CallbackId frameCallback_ = 0;
    std::unique_ptr<Platform::WebRequestService> web_;
    std::unique_ptr<Spades::ApplicationVersionHelper> versions_;
    std::unique_ptr<Spades::AssetbundleHelper> bundles_;
    int adsStarted_ = 0;
    LogLines log_;
    std::unique_ptr<Engine::RoutineRunner> runner_;
};

}  // namespace RemoteTest

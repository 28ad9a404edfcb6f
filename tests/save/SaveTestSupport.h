#pragma once
// A private data folder and preference store for one test, with GameData pointed at them and reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "rules/MatchSettings.h"
#include "save/GameData.h"

namespace SaveTest {

class SaveFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() / ("spades-save-" + std::to_string(::getpid()) + "-" +
                                                         info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Platform::SetDataFolder(dir_.string());
        OpenStore();
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetClocks([this] { return utcTicks_; }, [this] { return realtime_; });
    }
    void TearDown() override {
        Spades::Data::GameData::DropInstance();
        Spades::Data::GameData::SetStore(nullptr);
        Spades::Data::GameData::SetClocks(nullptr, nullptr);
        Spades::Data::MatchSettings::SetCurrent(nullptr);  // back to the rules' defaults
        store_.reset();
        Platform::SetDataFolder("");
        std::filesystem::remove_all(dir_);
    }

    // (Re)opens the store file, as a new run of the game would.
    void OpenStore() {
        Spades::Data::GameData::SetStore(nullptr);
        store_.reset();
        std::string error;
        store_ = Platform::PrefsStore::Open((dir_ / "prefs.sqlite").string(), &error);
        ASSERT_TRUE(store_) << error;
        Spades::Data::GameData::SetStore(store_.get());
    }

    // A restart: the instance is dropped and the store opened again from its file.
    Spades::Data::GameData& Restart() {
        Spades::Data::GameData::DropInstance();
        OpenStore();
        return Spades::Data::GameData::Get();
    }

    std::filesystem::path dir_;
    std::unique_ptr<Platform::PrefsStore> store_;
    int64_t utcTicks_ = 638000000000000000LL;
    float realtime_ = 0.f;
};

// Collects log lines "tag|message" while alive.
class LogCapture {
  public:
    LogCapture()
        : listener_([this](const Platform::LogRecord& r) {
              lines.push_back(std::string(r.tag) + "|" + std::string(r.message));
          }) {}
    bool Has(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    bool HasPrefix(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::vector<std::string> lines;

  private:
    Platform::ScopedLogListener listener_;
};

}  // namespace SaveTest

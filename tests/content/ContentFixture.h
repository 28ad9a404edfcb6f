/*
 * ContentFixture points the process-wide content state (data folder, default preference store,
 * packaged root, loader, localization) at folders made for one test, and puts it back to empty
 * afterwards. Tests write files under these folders and call Restart to have the loader start
 * again over them. Because that state is shared by the whole process, two such tests cannot
 * overlap within it. LogCollector lets a test count what was logged meanwhile.
 */
#pragma once
// A packaged content folder and a data folder in a fresh temporary place, the preference store in it,
// and helpers that write content files, pictures and bundles.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "content/ServerConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "ui/ContentWidgets.h"

namespace ContentTest {

namespace fs = std::filesystem;

// The first bytes of a PNG file: enough for its header to tell the size.
inline std::vector<uint8_t> PngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // Width and height are written as four bytes each, highest first: 300 becomes 0, 0, 1, 44.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return b;
}

// A zip archive holding the given entries.
inline void WriteZip(const fs::path& path, const std::map<std::string, std::string>& entries) {
    fs::create_directories(path.parent_path());
    int error = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> keep;  // sources point at these buffers until zip_close
    // Reserving up front stops the vector from moving its strings. A short string keeps its text
    // inside itself, so a move would leave libzip with a dangling pointer.
    keep.reserve(entries.size());
    for (const auto& [name, content] : entries) {
        keep.push_back(content);
        zip_source_t* source = zip_source_buffer(archive, keep.back().data(), keep.back().size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // libzip reads the buffers and writes the archive only here, so keep must still be alive.
    ASSERT_EQ(zip_close(archive), 0);
}

// Collects the warnings written to the logging facade.
class LogCollector {
  public:
    LogCollector()
        : listener_([this](const Platform::LogRecord& r) {
              // The record's texts are copied into an owned string, so nothing kept here depends
              // on the record after the call.
              std::lock_guard lock(mutex_);
              lines_.push_back(std::string(Platform::LogLevelName(r.level)) + " " + std::string(r.tag) +
                               ": " + std::string(r.message));
          }) {}
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t CountContaining(const std::string& part) {
        size_t n = 0;
        // Lines takes the lock and returns a copy. Locking here as well would deadlock, as the
        // mutex is not recursive.
        for (const auto& l : Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last, so it starts listening after the mutex and the list exist and stops before
    // they are destroyed.
    Platform::ScopedLogListener listener_;
};

class ContentFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("spades_content_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a crashed earlier run with the same pid and test name may have left.
        fs::remove_all(base_);
        packaged_ = base_ / "assets";
        data_ = base_ / "data";
        fs::create_directories(packaged_);
        fs::create_directories(data_);
        Platform::SetDataFolder(data_.string());
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open((data_ / "prefs.sqlite").string()));
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(packaged_.string());
        Quillmere::Helpers::PlatformStringHelper::Reset();
        Spades::ServerConfig::Reset();
        // Init comes after the folders, store and packaged root are set, so the loader starts on
        // this test's places.
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Localization::LocalizationHelper::Clear();
    }
    void TearDown() override {
        Quillmere::Localization::LocalizationHelper::Clear();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot({});
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Helpers::PlatformStringHelper::Reset();
        // The default store is let go before its database file is deleted with the folder.
        Platform::PrefsStore::SetDefault(nullptr);
        Platform::SetDataFolder({});
        fs::remove_all(base_);
    }

    static void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        Write(path, std::string(bytes.begin(), bytes.end()));
    }
    void Packaged(const std::string& address, const std::string& text) { Write(packaged_ / address, text); }
    // Runs the loader's Init again while files, preferences and folders stay as they are. Unlike
    // SetUp, it does not register the widgets again.
    void Restart() { Quillmere::Helpers::LoaderHelper::Instance().Init(); }
    Quillmere::Helpers::LoaderHelper& Loader() { return Quillmere::Helpers::LoaderHelper::Instance(); }

    fs::path base_, packaged_, data_;
};

}  // namespace ContentTest

#pragma once
// An asset bundle: a zip archive whose entries are assets named by their addresses
// ("Configs/ThemeEventConfig.csv", "XmasAtlas.png", ...). A bundle stays open while it is loaded; reads
// copy one entry out. Opening a file that is not a readable archive gives an absent bundle.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace Quillmere::Helpers {

class AssetBundle {
  public:
    // Opens the archive at path; absent (and error filled) when it is missing or not a zip archive.
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // Opens an archive held in memory (the bytes are copied).
    static std::unique_ptr<AssetBundle> LoadFromMemory(const std::vector<uint8_t>& bytes,
                                                       std::string* error = nullptr);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The file name the bundle was opened from ("themeevent_xmas.bundle"); empty for a memory bundle.
    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }

    bool Contains(const std::string& assetName) const;
    // Every asset (file entry) of the archive, in archive order; folder entries are left out.
    std::vector<std::string> GetAllAssetNames() const;
    // An entry larger than this is not read (its header's size is not trusted with memory).
    static constexpr size_t kMaxEntryBytes = size_t(64) << 20;
    std::optional<std::vector<uint8_t>> ReadBytes(const std::string& assetName,
                                                  size_t maxBytes = kMaxEntryBytes) const;
    std::optional<std::string> ReadText(const std::string& assetName, size_t maxBytes = kMaxEntryBytes) const;
    // Reads every entry through to its end in small pieces, so a damaged archive (data that fails its
    // check sum, a short entry, an entry over maxEntryBytes) is found before it is used. False with error
    // filled.
    bool Verify(std::string* error = nullptr, size_t maxEntryBytes = kMaxEntryBytes) const;

    // Only the two loaders above make bundles.
    class Key {
        friend class AssetBundle;
        Key() = default;
    };
    AssetBundle(Key, zip* archive, std::string path, std::shared_ptr<std::vector<uint8_t>> memory);

  private:
    zip* archive_ = nullptr;
    std::string path_;
    std::string name_;
    std::shared_ptr<std::vector<uint8_t>> memory_;  // backing store of a memory bundle
};

}  // namespace Quillmere::Helpers

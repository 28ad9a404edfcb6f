#pragma once
// Remote asset bundles: in the background, fetch a newer catalog and every bundle whose content hash
// changed from the storage endpoint into the data folder, and remember each stored bundle's hash. The
// loader switches to the downloaded catalog and bundles at the next start (or restart); a download that
// finishes while a bundle of its name is in use waits in "<name>.tmp" until HandleTemAssetFiles puts it
// in place at the next start.
//
//   Platform::WebRequestService web;                     // advanced by the frame loop
//   ApplicationVersionHelper versions(web);
//   AssetbundleHelper bundles(web, versions, [] { /* start the ad service */ });
//   bundles.HandleTemAssetFiles();                       // at start, before LoaderHelper::Init
//   runner.Start("NetworkActivity", bundles.NetworkActivity());
//
// Every failure is logged and retried after GetWaitForSeconds, without limit. Names from manifests are
// plain file names (no "/", "\" or ".."), so nothing is written outside the data folder; answers, files
// and bundles have size ceilings (RemoteLimits), and a downloaded bundle is read through once (every
// entry's check sum) before it is stored.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/AssetBundle.h"
#include "content/remote/RemoteRequests.h"
#include "engine/Routine.h"

namespace Platform {
class WebRequestService;
}

namespace Spades {

class ApplicationVersionHelper;

enum class AssetbundleDownloadStates : int32_t { TemInLocal = 0, Success = 1, Fail = 2, None = 3 };

// The result slot shared by the caller and one download.
struct AssetbundleConfig {
    // The bundle the download left loaded (the caller releases it), or absent.
    std::unique_ptr<Quillmere::Helpers::AssetBundle> asset_bundle;
    // TemInLocal: the loader's bundle of the same name that is in use (not owned, never released here).
    Quillmere::Helpers::AssetBundle* bundle_in_use = nullptr;
    AssetbundleDownloadStates downloadState = AssetbundleDownloadStates::None;
};

struct AssetBundleData {
    std::string asset_bundle;
    std::string hash;
};

struct AssetbundleDataContainer {
    std::vector<AssetBundleData> asset_bundles;
};

// A manifest table in file order (the first line for a name wins).
using ManifestTable = std::vector<std::pair<std::string, std::string>>;

// The package lists "build_bundle_both" and "build_bundle_local" (packaged text files, one bundle file
// name a line). Read once, on first use.
class StreamAssetHelper {
  public:
    static StreamAssetHelper& Instance();
    static void Reset();  // reads the lists again on next use (tests, restart)

    std::vector<std::string> builds_files_both;
    std::vector<std::string> builds_local;

    bool IsAtLocal(const std::string& fileName) const;
    bool IsAtBoth(const std::string& fileName) const;
    bool IsAtStreamAsset(const std::string& fileName) const {
        return IsAtBoth(fileName) || IsAtLocal(fileName);
    }

  private:
    StreamAssetHelper();
};

class AssetbundleHelper {
  public:
    static constexpr const char* kManifestBundle = "asset_bundles.assetbundle";
    static constexpr const char* kManifestText = "asset_bundles.txt";
    static constexpr const char* kHashRecordKey = "tolvane_asset_bundle_data";
    static constexpr const char* kCatalogFile = "catalog.json";

    // startAds: the first step of the background sequence (the advertising service's start).
    AssetbundleHelper(Platform::WebRequestService& web, ApplicationVersionHelper& versions,
                      std::function<void()> startAds = {}, RemoteLimits limits = {});

    // The whole background sequence: ads, version file, catalog, bundle check.
    Engine::Routine NetworkActivity();
    // The bundle check; runs at most once per process.
    Engine::Routine DownloadAssetbundles();
    // Fetches one plain file into the data folder.
    Engine::Routine DownloadFile(std::string fileName, int retry_number, float progress,
                                 std::string error_type);
    // Fetches one bundle; the outcome is left in config.
    Engine::Routine DownloadFromAzure(std::string string_asset_bundle, AssetbundleConfig* asset_bundle_config,
                                      std::string internalName, std::string error_type, float progress,
                                      int retry_number);
    // At start, before the loader: kept downloads listed in the data folder's manifest take their names.
    void HandleTemAssetFiles();

    // Manifest tables of a loaded manifest bundle (empty without "asset_bundles.txt").
    ManifestTable LoadHashFromAssetbundle(const Quillmere::Helpers::AssetBundle& bundle) const;
    ManifestTable LoadInternaleNameFromBundle(const Quillmere::Helpers::AssetBundle& bundle) const;
    // Parses manifest text (also used by the tables above).
    ManifestTable ParseManifest(const std::string& text, size_t fields) const;

    // The hash record ("tolvane_asset_bundle_data", Base64 JSON).
    std::optional<std::string> GetHash(const std::string& name);
    void SetHash(const std::string& name, const std::string& hash);
    std::optional<AssetBundleData> GetData(const std::string& name);
    void AddData(const AssetBundleData& data);
    std::map<std::string, AssetBundleData> LoadData() const;
    void FlushData();
    void ClearAssetsHash();

    // The file is in the data folder or in a package list.
    bool IsAtLocal(const std::string& fileName) const;
    // Base, runtime version, bundle root and file name, joined with slashes.
    std::string StorageAddress(const std::string& fileName) const;

    bool Downloading() const { return downloading; }
    const RemoteLimits& Limits() const { return limits_; }

    // A plain file name: not empty, no "/", "\", ".." or control characters.
    static bool IsPlainFileName(const std::string& name);

  private:
    Platform::WebRequestService& web_;
    ApplicationVersionHelper& versions_;
    std::function<void()> startAds_;
    RemoteLimits limits_;
    bool downloading = false;
    std::optional<std::map<std::string, AssetBundleData>> asset_bundles_data;
};

// The file is in the data folder or in a package list (AssetbundleHelper::IsAtLocal).
bool IsBundleAtLocal(const std::string& fileName);

// JSON form of the hash record.
std::string ToJson(const AssetbundleDataContainer& container);
std::optional<AssetbundleDataContainer> ContainerFromJson(const std::string& text);
// The "Url" of an endpoint answer; empty when the body is not such an object.
std::string ParseDownloadUrl(const std::string& body);
// Writes the bytes under name in the data folder through a temporary file and a rename, so a kill
// leaves the old file or the new one. False (and a warning) on failure.
bool SaveDataFile(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace Spades

/*
 * Chooses the catalog in use and decides which file a bundle location leads to. The start resets
 * the shared catalog, flag and redirection table, tries the downloaded catalog, and falls back to
 * the packaged one. Parsing expands the runtime path token first, because the redirection table is
 * keyed by expanded locations. Bundles without an asset list are then opened once to learn their
 * addresses, which has to happen after redirection is installed.
 */
#include "content/CatalogHelper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/AssetBundle.h"
#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace Quillmere::Helpers {

std::map<std::string, std::string> IDTransformer::InternalIdMap;
bool IDTransformer::installed_ = false;

// The installed flag is separate from the table: with redirection off, a location comes back
// unchanged even if the table has an entry for it.
std::string IDTransformer::Transform(const std::string& location) {
    if (!installed_) return location;
    auto it = InternalIdMap.find(location);
    return it == InternalIdMap.end() ? location : it->second;
}

namespace {
ContentCatalog g_catalog;
bool g_downloaded = false;

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself contains the token
    // cannot be expanded again and again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Reads the asset names of the bundles the catalog does not list.
void FillUnlistedAssets(ContentCatalog& catalog) {
    for (auto& bundle : catalog.bundles) {
        if (bundle.assetsListed) continue;
        std::string error;
        // The location goes through the redirection, so the names come from the same file that
        // later reads will open. The archive closes again at the end of the loop pass.
        auto archive = AssetBundle::LoadFromFile(IDTransformer::Transform(bundle.internalId), &error);
        if (!archive) {
            Platform::LogWarn("CatalogHelper", "Bundle '" + bundle.internalId + "' cannot be read: " + error);
            // An unreadable bundle stays in the catalog with no addresses, so its assets are
            // looked for among the loose files.
            continue;
        }
        bundle.assets = archive->GetAllAssetNames();
    }
    // Parse built the index before these names were known, so it has to be rebuilt.
    catalog.Index();
}
}  // namespace

std::optional<ContentCatalog> ContentCatalog::Parse(const std::string& text, const std::string& runtimePath,
                                                    std::string* error) {
    // The false argument turns off exceptions; bad JSON comes back as a discarded value instead.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    ContentCatalog catalog;
    auto bundles = json.find("bundles");
    // A catalog without "bundles" is valid and empty, while one bundle without a text "id" rejects
    // the whole catalog.
    if (bundles != json.end()) {
        if (!bundles->is_array()) {
            if (error) *error = "\"bundles\" is not a list";
            return std::nullopt;
        }
        for (const auto& entry : *bundles) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
                if (error) *error = "a bundle without an \"id\"";
                return std::nullopt;
            }
            CatalogBundle bundle;
            bundle.internalId = entry["id"].get<std::string>();
            ReplaceAll(bundle.internalId, CatalogHelper::kRuntimePathToken, runtimePath);
            auto assets = entry.find("assets");
            if (assets != entry.end() && assets->is_array()) {
                // An empty list also counts as listed, so that bundle is not opened to look for
                // names.
                bundle.assetsListed = true;
                for (const auto& a : *assets)
                    if (a.is_string()) bundle.assets.push_back(a.get<std::string>());
            }
            catalog.bundles.push_back(std::move(bundle));
        }
    }
    catalog.Index();
    return catalog;
}

// The map stores positions in bundles, so it must be rebuilt after bundles are added, removed or
// reordered. If bundles 0 and 1 both list "a.png", emplace keeps 0.
void ContentCatalog::Index() {
    addressToBundle.clear();
    for (size_t i = 0; i < bundles.size(); ++i)
        for (const auto& a : bundles[i].assets) addressToBundle.emplace(a, i);
}

std::string CatalogHelper::RuntimePath() {
    return LoaderHelper::PackagedRoot() + "/" + kRuntimeFolderName;
}

std::string CatalogHelper::PlatformFolder() {
    return PlatformHelper::GetPlatformString();
}

const ContentCatalog& CatalogHelper::Current() {
    return g_catalog;
}

bool CatalogHelper::UsingDownloadedCatalog() {
    return g_downloaded;
}

void CatalogHelper::InitIDTransform() {
    IDTransformer::InternalIdMap.clear();
    std::string dataFolder = Platform::DataFolder();
    std::error_code ec;
    std::vector<std::string> files;
    // Errors go to ec instead of being thrown; a folder that cannot be opened ends the loop at
    // once and leaves the table empty.
    for (fs::directory_iterator it(dataFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());  // directory order is arbitrary; keep the table stable
    for (auto path : files) {
        if (!EndsWithIgnoreCase(path, ".bundle")) continue;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string fileName = path.substr(path.find_last_of('/') + 1);
        // The key must match a catalog location letter for letter once its token is expanded. With
        // root "assets" and platform folder "GooglePlay", "x.bundle" gets the key
        // "assets/Bundles/GooglePlay/x.bundle".
        std::string key = RuntimePath() + "/" + PlatformFolder() + "/" + fileName;
        IDTransformer::InternalIdMap.emplace(key, dataFolder + "/" + fileName);  // first entry wins
    }
}

void CatalogHelper::Init() {
    g_catalog = ContentCatalog{};
    g_downloaded = false;
    IDTransformer::InternalIdMap.clear();
    // Redirection starts switched off, so if the packaged catalog ends up in use, its bundles are
    // read from the package even when the data folder holds files of the same name.
    IDTransformer::Uninstall();

    std::string downloaded = Platform::DataPath(kCatalogFileName);
    if (auto text = ReadFile(downloaded)) {
        std::string error;
        if (auto catalog = ContentCatalog::Parse(*text, RuntimePath(), &error)) {
            g_catalog = std::move(*catalog);
            g_downloaded = true;
            InitIDTransform();
            // Must come before the asset names are filled in, or unlisted bundles would be read at
            // their packaged locations.
            IDTransformer::Install();
            FillUnlistedAssets(g_catalog);
            return;
        }
        Platform::LogError("CatalogHelper", "Downloaded catalog '" + downloaded + "' is not valid (" + error +
                                                "); the packaged catalog is used");
    }

    // With no usable catalog here either, the current one stays empty and addresses are served
    // from loose files.
    std::string packaged = LoaderHelper::PackagedRoot() + "/" + kCatalogFileName;
    if (auto text = ReadFile(packaged)) {
        std::string error;
        if (auto catalog = ContentCatalog::Parse(*text, RuntimePath(), &error)) {
            g_catalog = std::move(*catalog);
            FillUnlistedAssets(g_catalog);
        } else {
            Platform::LogError("CatalogHelper", "Packaged catalog '" + packaged + "' is not valid: " + error);
        }
    }
}

}  // namespace Quillmere::Helpers

#pragma once
// The content catalog: which asset bundles exist and which addresses each one holds.
//
// Packaged content lives in the assets folder next to the executable (or SPADES_ASSETS_DIR): loose files
// named by their addresses, an optional packaged "catalog.json", and packaged bundles under the runtime
// folder "<assets>/Bundles/<platform>/". A downloaded "catalog.json" in the data folder replaces the
// packaged catalog at the next start; bundle locations are then redirected to the bundles downloaded into
// the data folder (IDTransformer).
//
// Catalog file:
//   {"bundles": [{"id": "{RuntimePath}/GooglePlay/themeevent_xmas.bundle",
//                 "assets": ["XmasAtlas.png", "XmasAtlas.json", ...]}]}
// "{RuntimePath}" stands for the runtime folder; "assets" may be left out, and the bundle's own entries
// are then read from the archive when the catalog starts. An address held by a catalog bundle is served
// from it; every other address from the loose packaged files.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Quillmere::Helpers {

struct CatalogBundle {
    std::string internalId;           // location of the bundle file, "{RuntimePath}" already replaced
    std::vector<std::string> assets;  // addresses it holds (filled from the archive when not listed)
    bool assetsListed = false;
};

struct ContentCatalog {
    std::vector<CatalogBundle> bundles;
    std::map<std::string, size_t> addressToBundle;  // first bundle listing an address wins

    // Parses a catalog text; absent with error filled when it is not a catalog.
    static std::optional<ContentCatalog> Parse(const std::string& text, const std::string& runtimePath,
                                               std::string* error = nullptr);
    void Index();  // rebuilds addressToBundle from bundles
};

// The bundle redirection table: packaged bundle location → downloaded file.
class IDTransformer {
  public:
    static std::map<std::string, std::string> InternalIdMap;
    // The location to load: the mapped file for a key of the table, the location itself otherwise.
    static std::string Transform(const std::string& location);
    static void Install() { installed_ = true; }
    static void Uninstall() { installed_ = false; }
    static bool Installed() { return installed_; }

  private:
    static bool installed_;
};

class CatalogHelper {
  public:
    static constexpr const char* kCatalogFileName = "catalog.json";
    static constexpr const char* kRuntimeFolderName = "Bundles";
    static constexpr const char* kRuntimePathToken = "{RuntimePath}";

    // The catalog start: the downloaded catalog with redirection when the data folder holds one, the
    // packaged catalog otherwise. Runs again on every restart of the application.
    static void Init();
    // Clears the redirection table and adds one entry per ".bundle" file of the data folder.
    static void InitIDTransform();

    // The catalog in use (empty before Init).
    static const ContentCatalog& Current();
    // True when the catalog in use is the downloaded one.
    static bool UsingDownloadedCatalog();

    // "<packaged root>/Bundles": the catalog's runtime folder inside the package.
    static std::string RuntimePath();
    // The platform's subfolder of the runtime folder.
    static std::string PlatformFolder();
};

}  // namespace Quillmere::Helpers

#pragma once
// The local content server: answers the game's storage and more-games endpoints from a content folder,
// on 127.0.0.1 only, the way the live servers do.
//
// Content folder:
//   <root>/storage/<version>/Spades-GooglePlay/<file>    catalog.json, the manifest bundle, bundles
//   <root>/more_games/<package identifier>.txt           the version file
// Endpoints:
//   GET /container/spades/storage/<version>/Spades-GooglePlay/<file>  {"Url": "<base>/files/storage/..."}
//   GET /plinket/more_games/<package>.txt                             {"Url": "<base>/files/more_games/..."}
//   GET /files/<path>                                                 the file itself
// A file that does not exist answers 404. Paths with ".." or a back slash are refused (400).
//
// For tests the server can misbehave on purpose (SetFault): no answer, 500, an empty or a file: "Url",
// a truncated body, flipped bytes, a body that never ends, a body at a few bytes per second. Every
// request is recorded with its headers.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace SpadesTools {

enum class Fault {
    None,
    NoAnswer,     // the answer never comes (until the server stops, at most 20 s)
    ServerError,  // 500 Internal Server Error
    EmptyUrl,     // endpoints answer {"Url": ""}
    FileUrl,      // endpoints answer a file: address
    Truncated,    // files: half the announced body, then the connection closes
    FlipBytes,    // files: bytes of the body inverted
    Endless,      // files: a chunked body that never ends (until the server stops)
    Slow,         // files: two bytes a second
};

// Names used on the command line: none, no-answer, 500, empty-url, file-url, truncated, flip, endless,
// slow. Absent for an unknown name.
bool ParseFault(const std::string& name, Fault& fault);

struct ServedRequest {
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
};

class ContentServer {
  public:
    explicit ContentServer(std::string root);
    ~ContentServer();  // stops
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds 127.0.0.1 on `port` (0: a free port the system picks) and serves on a thread of its own.
    // Returns the port, or 0 when it cannot bind.
    int Start(int port = 0);
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    // The storage endpoint's base address for the game's configuration.
    std::string StorageBase() const { return BaseUrl() + "/container/spades/storage"; }

    // The next `count` requests whose path contains `pathPart` (empty: every request) get the fault;
    // count < 0: all of them until changed. Fault::None clears it.
    void SetFault(Fault fault, int count = -1, std::string pathPart = {});
    // Every answer sets a cookie (to check that clients clear them).
    void SetCookieOnAnswers(bool on) { cookies_ = on; }

    std::vector<ServedRequest> Requests() const;
    // Requests whose path contains the part.
    int CountRequests(const std::string& pathPart) const;

  private:
    Fault TakeFault(const std::string& path);
    void Record(const std::string& path, std::map<std::string, std::string> headers);  // names lower-cased
    std::string Resolve(const std::string& relative) const;  // "" when outside the root or missing

    std::string root_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> cookies_{false};
    mutable std::mutex mutex_;
    Fault fault_ = Fault::None;
    int faultCount_ = 0;
    std::string faultPath_;
    std::vector<ServedRequest> requests_;
};

// ---- Publishing --------------------------------------------------------------------------------------

struct PublishOptions {
    std::string assets;                // the packaged content folder (build/assets)
    std::vector<std::string> bundles;  // further bundle files or folders of bundles to publish
    std::string out;                   // the content folder to fill
    std::string version = "1.0.0";     // the game's version text used in storage addresses
    std::string packageId = "com.quillmere.spades";
    // Card backs to publish: address (the style name, "back4") → picture file. They travel in
    // "cardbacks_remote.bundle" together with the card-back style list, extended by the new names.
    std::vector<std::pair<std::string, std::string>> cardBacks;
    // The version file's line "GooglePlay,<store>,<support>" (support "0.0" when not given); not written
    // when store is empty.
    std::string storeVersion;
    std::string supportVersion;
};

// Fills out/storage/... with the bundles, a catalog.json that lists them and the manifest bundle
// "asset_bundles.assetbundle" with each bundle's content hash; and out/more_games/... with the version
// file. False with error filled when something cannot be read or written.
bool Publish(const PublishOptions& options, std::string* error);

// The content hash written into manifests: 16 hex digits of FNV-1a (64 bit) over the bytes.
std::string ContentHash(const std::string& bytes);

// Writes a zip archive with the given entries (name → bytes).
bool WriteZipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                     std::string* error);

// A bundle of every file below root, entries named by their paths below it ("/" separated), in sorted
// order so that the same files give the same bytes.
bool PackFolder(const std::string& root, const std::string& out, std::string* error);

// The manifest bundle: "asset_bundles.txt" with a "<file name>,<hash>" line per bundle.
bool WriteManifest(const std::string& out, const std::vector<std::string>& bundles, std::string* error);

}  // namespace SpadesTools

#include "ContentServer.h"

#include <httplib.h>
#include <zip.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace SpadesTools {

namespace {
constexpr const char* kBundleRoot = "Spades-GooglePlay";
constexpr const char* kManifestName = "asset_bundles.assetbundle";
constexpr const char* kManifestText = "asset_bundles.txt";
constexpr const char* kCardBackBundle = "cardbacks_remote.bundle";
constexpr const char* kBackStyles = "Configs/BackStyleConfig.asset";
// Upper limit of the NoAnswer wait: 400 sleeps of 50 ms, after which the handler gives up and
// sends a 500.
constexpr auto kLongestStall = std::chrono::seconds(20);

// False means the file could not be opened. An empty file is a success with empty bytes: copying
// from an empty buffer only sets the fail bit of ss, which is not looked at.
bool ReadFileBytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    // The error code is not checked here: if the folder could not be made, opening the file fails
    // and the result is false.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

// httplib keeps headers in a multimap, so a name can come more than once; here the last value
// wins.
std::map<std::string, std::string> LowerHeaders(const httplib::Headers& headers) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : headers) {
        std::string lower = name;
        // The unsigned char parameter matters: std::tolower is undefined for a negative char.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        out[lower] = value;
    }
    return out;
}

void SleepFor(std::chrono::milliseconds ms) {
    std::this_thread::sleep_for(ms);
}
}  // namespace

// Leaves fault untouched for an unknown name, so the caller must look at the result before using
// it.
bool ParseFault(const std::string& name, Fault& fault) {
    static const std::map<std::string, Fault> kNames = {
        {"none", Fault::None},          {"no-answer", Fault::NoAnswer}, {"500", Fault::ServerError},
        {"empty-url", Fault::EmptyUrl}, {"file-url", Fault::FileUrl},   {"truncated", Fault::Truncated},
        {"flip", Fault::FlipBytes},     {"endless", Fault::Endless},    {"slow", Fault::Slow}};
    auto it = kNames.find(name);
    if (it == kNames.end()) return false;
    fault = it->second;
    return true;
}

std::string ContentHash(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // 16 digits and the terminator. The zero padding keeps the width fixed, so a hash of 0xab
    // still takes 16 characters.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

ContentServer::ContentServer(std::string root) : root_(std::move(root)) {}

ContentServer::~ContentServer() {
    Stop();
}

std::string ContentServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void ContentServer::SetFault(Fault fault, int count, std::string pathPart) {
    // The three fields change under one lock, so a handler cannot pair the new fault with the old
    // count or path.
    std::lock_guard lock(mutex_);
    fault_ = fault;
    faultCount_ = count;
    faultPath_ = std::move(pathPart);
}

// Decides whether this request misbehaves and uses up one count if so. With
// SetFault(Fault::Truncated, 2, "/files/") the first two matching requests get the fault (2, 1, 0)
// and the third gets None; other paths leave the count alone.
Fault ContentServer::TakeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (fault_ == Fault::None || faultCount_ == 0) return Fault::None;
    if (!faultPath_.empty() && path.find(faultPath_) == std::string::npos) return Fault::None;
    // A negative count is not reduced, so it lasts until the next SetFault().
    if (faultCount_ > 0) --faultCount_;
    return fault_;
}

void ContentServer::Record(const std::string& path, std::map<std::string, std::string> headers) {
    ServedRequest r;
    r.path = path;
    r.headers = std::move(headers);
    // The entry is built before the lock is taken, which keeps the locked part to one push_back.
    // Nothing empties the list, so counts carry on over a restart.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

// Returns a copy, since handlers may append to the list as soon as the lock is released.
std::vector<ServedRequest> ContentServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int ContentServer::CountRequests(const std::string& pathPart) const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const ServedRequest& r) {
        return r.path.find(pathPart) != std::string::npos;
    }));
}

// Turns a request's relative path into a file path below root_, or "" when it is refused or is not
// a regular file. Callers treat both cases as not found.
std::string ContentServer::Resolve(const std::string& relative) const {
    if (relative.empty() || relative.find('\\') != std::string::npos || relative.front() == '/') return {};
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        // Compares whole segments: "a/../b" is cut into "a", ".." and "b" and refused at the
        // second, while "a..b/c" passes.
        if (relative.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    fs::path path = fs::path(root_) / relative;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    return path.string();
}

int ContentServer::Start(int port) {
    // Ends an earlier run first. Stop() leaves stopping_ true, so the flag must be cleared after
    // this call, or stalls and endless bodies would end at once.
    Stop();
    stopping_ = false;
    server_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *server_;
    s.set_keep_alive_max_count(20);
    // An idle kept-alive connection holds one of httplib's worker threads, so it is dropped after
    // a second.
    s.set_keep_alive_timeout(1);

    // Endpoint answers: the real address of a file, or a refusal.
    auto endpoint = [this](const std::string& folder) {
        // folder is captured by value because the handler outlives the call that makes it.
        return [this, folder](const httplib::Request& req, httplib::Response& res) {
            Record(req.path, LowerHeaders(req.headers));
            if (cookies_)
                res.set_header("Set-Cookie", "session=" + std::to_string(req.path.size()) + "; Path=/");
            // Taken before the file is looked up, so a missing file uses up a count too. So does a
            // fault that only concerns bodies, such as Truncated, which has no effect here; a path
            // part of "/files/" aims it at the downloads.
            Fault fault = TakeFault(req.path);
            std::string relative = folder + "/" + req.matches[1].str();
            if (fault == Fault::NoAnswer) {
                // Sleeps in short steps so that Stop(), which has to wait for running handlers, is
                // held up by about 50 ms and not by the full stall.
                for (auto waited = std::chrono::milliseconds(0); !stopping_ && waited < kLongestStall;
                     waited += std::chrono::milliseconds(50))
                    SleepFor(std::chrono::milliseconds(50));
                res.status = 500;
                return;
            }
            if (fault == Fault::ServerError) {
                res.status = 500;
                res.set_content("{}", "application/json");
                return;
            }
            // Checked before the address faults are applied, so a missing file answers 404 even
            // under EmptyUrl or FileUrl.
            if (Resolve(relative).empty()) {
                res.status = 404;
                res.set_content("{}", "application/json");
                return;
            }
            // Repeats the relative path after /files/, where the handler below resolves it against
            // the same root: "storage/1.0.0/x" becomes "<base>/files/storage/1.0.0/x".
            std::string url = BaseUrl() + "/files/" + relative;
            if (fault == Fault::EmptyUrl) url.clear();
            if (fault == Fault::FileUrl) url = "file://" + Resolve(relative);
            res.set_content(nlohmann::json{{"Url", url}}.dump(), "application/json");
        };
    };
    s.Get(R"(/container/spades/storage/(.+))", endpoint("storage"));
    s.Get(R"(/plinket/more_games/(.+))", endpoint("more_games"));

    s.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        Record(req.path, LowerHeaders(req.headers));
        if (cookies_) res.set_header("Set-Cookie", "file=1; Path=/");
        Fault fault = TakeFault(req.path);
        std::string path = Resolve(req.matches[1].str());
        if (path.empty()) {
            res.status = 404;
            return;
        }
        // Shared ownership, because httplib calls the content providers below after this handler
        // has returned; a local string would be gone by then.
        auto body = std::make_shared<std::string>();
        if (!ReadFileBytes(path, *body)) {
            res.status = 500;
            return;
        }
        // EmptyUrl and FileUrl concern the endpoints only; here they reach the default case and
        // the file is sent unchanged.
        switch (fault) {
            case Fault::NoAnswer:
                for (auto waited = std::chrono::milliseconds(0); !stopping_ && waited < kLongestStall;
                     waited += std::chrono::milliseconds(50))
                    SleepFor(std::chrono::milliseconds(50));
                res.status = 500;
                return;
            case Fault::ServerError:
                res.status = 500;
                return;
            case Fault::FlipBytes:
                // Every byte of the middle half inverted: the archive's data no longer matches its checks.
                for (size_t i = body->size() / 4; i < body->size() * 3 / 4; ++i)
                    (*body)[i] = char(~(*body)[i]);
                break;
            case Fault::Truncated:
                res.set_content_provider(body->size(), "application/octet-stream",
                                         [body](size_t offset, size_t, httplib::DataSink& sink) {
                                             // A 100 byte file is announced as 100 bytes, but only
                                             // the first 50 are sent.
                                             size_t half = body->size() / 2;
                                             if (offset < half)
                                                 sink.write(body->data() + offset, half - offset);
                                             return false;  // closes the connection early
                                         });
                return;
            case Fault::Endless:
                res.set_chunked_content_provider("application/octet-stream",
                                                 [this](size_t, httplib::DataSink& sink) {
                                                     static const std::string chunk(64 * 1024, 'x');
                                                     // Checked before each chunk, as this body has no end
                                                     // of its own: it stops with the server or when a
                                                     // write fails because the client has gone.
                                                     if (stopping_) return false;
                                                     return sink.write(chunk.data(), chunk.size());
                                                 });
                return;
            case Fault::Slow:
                res.set_content_provider(body->size(), "application/octet-stream",
                                         [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (stopping_) return false;
                                             SleepFor(std::chrono::milliseconds(500));
                                             // One byte per call, after half a second's sleep: a
                                             // 120 byte file takes a minute. httplib calls again
                                             // with the advanced offset until the announced size
                                             // is reached.
                                             size_t n = std::min<size_t>(1, body->size() - offset);
                                             return sink.write(body->data() + offset, n);
                                         });
                return;
            default:
                break;
        }
        res.set_content(*body, "application/octet-stream");
    });

    // The two binding calls report differently, one with a bool and the other with the port or a
    // negative number. Both end up as a positive port or as failure below.
    port_ = port > 0 ? (s.bind_to_port("127.0.0.1", port) ? port : 0) : s.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        port_ = 0;
        server_.reset();
        return 0;
    }
    // Started only after port_ is set, since the handlers read it through BaseUrl().
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the loop runs would be lost (the server would then listen for ever): wait for it.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) SleepFor(std::chrono::milliseconds(1));
    return port_;
}

// May be called repeatedly or without a Start(). The order matters: the flag releases stalled
// handlers, stop() ends the listening loop, join() waits for the thread, and only then is the
// server that thread uses destroyed.
void ContentServer::Stop() {
    stopping_ = true;
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

// ---- Publishing --------------------------------------------------------------------------------------

bool WriteZipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                     std::string* error) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    for (const auto& [name, bytes] : entries) {
        // libzip frees a malloc'd copy when freep is set (an empty entry has no buffer to own).
        void* copy = nullptr;
        if (!bytes.empty()) {
            copy = std::malloc(bytes.size());
            std::memcpy(copy, bytes.data(), bytes.size());
        }
        // On success the source owns the copy and frees it; when no source could be made, the copy
        // is still ours and is freed on the next line.
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), copy != nullptr);
        if (!source) std::free(copy);
        // A successful add hands the source to the archive; after a failed one it must be freed
        // here. The overwrite flag makes a repeated name replace the earlier entry.
        zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            if (error) *error = "cannot add " + name + " to " + path;
            zip_discard(archive);
            return false;
        }
        // A fixed time stamp: the same entries make the same archive, so its content hash only changes
        // with its content.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 1704067200, 0);
    }
    // The data is read and written only now, so the buffers must live until this call. A failed
    // close leaves the archive open, hence the discard.
    if (zip_close(archive) != 0) {
        if (error) *error = "cannot write " + path + ": " + zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

bool PackFolder(const std::string& root, const std::string& out, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        if (error) *error = "no folder " + root;
        return false;
    }
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), root, ec).generic_string());
    // Directory iteration has no fixed order, so without the sort the same files could give
    // different archive bytes and another content hash.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& name : names) {
        std::string bytes;
        if (!ReadFileBytes((fs::path(root) / name).string(), bytes)) {
            if (error) *error = "cannot read " + name;
            return false;
        }
        entries.emplace_back(name, std::move(bytes));
    }
    return WriteZipArchive(out, entries, error);
}

// Lines keep the order of the arguments and carry the bare file name: "/tmp/a.bundle" gives
// "a.bundle,<hash>". With no bundles the archive still holds the text entry, with nothing in it.
bool WriteManifest(const std::string& out, const std::vector<std::string>& bundles, std::string* error) {
    std::string text;
    for (const auto& path : bundles) {
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) {
            if (error) *error = "cannot read " + path;
            return false;
        }
        text += fs::path(path).filename().string() + "," + ContentHash(bytes) + "\n";
    }
    return WriteZipArchive(out, {{kManifestText, text}}, error);
}

bool Publish(const PublishOptions& o, std::string* error) {
    // Returns false so that callers can write "return fail(...)"; error may be null.
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    fs::path dest = fs::path(o.out) / "storage" / o.version / kBundleRoot;
    std::error_code ec;
    fs::create_directories(dest, ec);
    if (ec) return fail("cannot create " + dest.string() + ": " + ec.message());

    // Which bundles to publish: the packaged ones, then the extra ones (a later file of the same name
    // wins).
    std::map<std::string, fs::path> bundles;
    auto take = [&](const fs::path& p) {
        if (p.extension() == ".bundle" && fs::is_regular_file(p, ec)) bundles[p.filename().string()] = p;
    };
    std::vector<std::string> sources;
    if (!o.assets.empty()) sources.push_back((fs::path(o.assets) / "Bundles" / "GooglePlay").string());
    sources.insert(sources.end(), o.bundles.begin(), o.bundles.end());
    for (const auto& source : sources) {
        if (fs::is_directory(source, ec)) {
            for (const auto& entry : fs::directory_iterator(source, ec)) take(entry.path());
        } else if (fs::is_regular_file(source, ec)) {
            take(source);
        } else if (source != sources.front() || o.assets.empty()) {
            // Only the packaged folder, first in the list when assets is given, may be absent. A
            // source the caller named must exist.
            return fail("no bundle or folder " + source);
        }
    }

    std::vector<std::pair<std::string, std::string>> written;  // file name → bytes
    for (const auto& [name, path] : bundles) {
        std::string bytes;
        if (!ReadFileBytes(path.string(), bytes)) return fail("cannot read " + path.string());
        written.emplace_back(name, std::move(bytes));
    }

    // New card backs, with the style list that names them.
    if (!o.cardBacks.empty()) {
        nlohmann::json styles = {{"Styles", nlohmann::json::array({"back1", "back2", "back3"})}};
        std::string text;
        if (!o.assets.empty() && ReadFileBytes((fs::path(o.assets) / kBackStyles).string(), text)) {
            // With exceptions turned off, bad JSON gives a discarded value, which is not an
            // object, so the built-in list stays. A usable file is kept whole, with its other
            // keys.
            auto parsed = nlohmann::json::parse(text, nullptr, false);
            if (parsed.is_object() && parsed.contains("Styles") && parsed["Styles"].is_array())
                styles = parsed;
        }
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& [address, file] : o.cardBacks) {
            // The address becomes the entry's name inside the archive, so it must be a single path
            // segment.
            if (address.empty() || address.find_first_of("/\\") != std::string::npos || address == "..")
                return fail("a card back needs a plain name: '" + address + "'");
            std::string bytes;
            if (!ReadFileBytes(file, bytes)) return fail("cannot read " + file);
            entries.emplace_back(address, std::move(bytes));
            auto& list = styles["Styles"];
            // A style that is already listed is not added again; if one address is given twice,
            // the later picture replaces the earlier entry in the archive.
            if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
        }
        entries.emplace_back(kBackStyles, styles.dump(2) + "\n");
        std::string path = (dest / kCardBackBundle).string();
        std::string why;
        if (!WriteZipArchive(path, entries, &why)) return fail(why);
        std::string bytes;
        ReadFileBytes(path, bytes);
        // Drops a bundle of the same name picked up from the sources, so that the new one alone is
        // written and gets a single manifest line.
        std::erase_if(written, [](const auto& w) { return w.first == kCardBackBundle; });
        written.emplace_back(kCardBackBundle, std::move(bytes));
    }

    // The catalog: the packaged one's bundles, then every published bundle it does not list.
    nlohmann::json catalog = {{"bundles", nlohmann::json::array()}};
    std::string packagedCatalog;
    if (!o.assets.empty() && ReadFileBytes((fs::path(o.assets) / "catalog.json").string(), packagedCatalog)) {
        auto parsed = nlohmann::json::parse(packagedCatalog, nullptr, false);
        if (parsed.is_object() && parsed.contains("bundles") && parsed["bundles"].is_array())
            catalog = parsed;
    }
    for (const auto& [name, bytes] : written) {
        std::string id = "{RuntimePath}/GooglePlay/" + name;
        auto& list = catalog["bundles"];
        // Entries are matched by their full id text. The is_object() test comes first because
        // value() throws on any other kind of JSON.
        bool listed = std::any_of(list.begin(), list.end(), [&](const nlohmann::json& b) {
            return b.is_object() && b.value("id", std::string()) == id;
        });
        if (!listed) list.push_back({{"id", id}});
    }

    std::string manifest;
    // Hashes the same bytes it writes, so a manifest line matches its file. The catalog and the
    // manifest itself are not listed.
    for (const auto& [name, bytes] : written) {
        if (!WriteFileBytes(dest / name, bytes)) return fail("cannot write " + (dest / name).string());
        manifest += name + "," + ContentHash(bytes) + "\n";
    }
    if (!WriteFileBytes(dest / "catalog.json", catalog.dump(2) + "\n"))
        return fail("cannot write the catalog");
    std::string why;
    // Comes after the bundles and the catalog, so a failure there returns before a new manifest
    // could name files that were not written.
    if (!WriteZipArchive((dest / kManifestName).string(), {{kManifestText, manifest}}, &why))
        return fail(why);

    // A support version without a store version is ignored. Store "1.2.0" alone gives
    // "GooglePlay,1.2.0,0.0".
    if (!o.storeVersion.empty()) {
        std::string line = "GooglePlay," + o.storeVersion + "," +
                           (o.supportVersion.empty() ? std::string("0.0") : o.supportVersion) + "\n";
        if (!WriteFileBytes(fs::path(o.out) / "more_games" / (o.packageId + ".txt"), line))
            return fail("cannot write the version file");
    }
    return true;
}

}  // namespace SpadesTools

/*
 * Keeps the asset bundles of the data folder in step with the storage server. NetworkActivity runs
 * the sequence: version file, catalog, then DownloadAssetbundles, which fetches the remote
 * manifest bundle, compares its hashes with the known ones and has DownloadFromAzure fetch what
 * differs. The known hashes live in asset_bundles_data, loaded on first use and written back to
 * the preferences as JSON. A bundle whose namesake is loaded stays as a .tmp file, which
 * HandleTemAssetFiles later moves into place.
 */
#include "content/remote/AssetbundleHelper.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "content/CatalogHelper.h"
#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "content/ServerConfig.h"
#include "content/remote/ApplicationVersionHelper.h"
#include "platform/DataFolder.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/WebRequest.h"
#include "save/FileHelper.h"
#include "save/PrefsHelper.h"

namespace fs = std::filesystem;

namespace Spades {

using Quillmere::Helpers::AssetBundle;
using Quillmere::Helpers::FileHelper;
using Quillmere::Helpers::LoaderHelper;

namespace {
constexpr const char* kTag = "AssetbundleHelper";

void Warn(const std::string& text) {
    Platform::LogWarn(kTag, text);
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    return s;
}

// Trims both ends, but at the front only spaces and tabs, since callers pass single lines.
std::string Trim(std::string s) {
    s = TrimEnd(std::move(s));
    size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// Splits at line feeds and drops one carriage return before each, so Windows line ends read alike.
// Text that ends in a line feed gives an empty last line, which callers must skip.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Quotes have no meaning here and empty fields are kept: "a,,b" gives three fields, and a line
// without a comma gives one.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    return fields;
}

// Returns a pointer into the table, valid only until the table changes, or null. The scan is
// linear and the first match counts.
const std::string* Find(const ManifestTable& table, const std::string& name) {
    for (const auto& [n, v] : table)
        if (n == name) return &v;
    return nullptr;
}

std::string PackagedBundleFolder() {
    return Quillmere::Helpers::CatalogHelper::RuntimePath() + "/" +
           Quillmere::Helpers::CatalogHelper::PlatformFolder();
}

// The loader's loaded bundle that names the same file, if any.
AssetBundle* LoadedBundleNamed(const std::string& name) {
    // IsSameFile does the matching, so the two spellings may differ; the lookup then uses the
    // loader's own spelling.
    auto& loader = LoaderHelper::Instance();
    for (const auto& loaded : loader.LoadedBundleNames())
        if (FileHelper::IsSameFile(loaded, name)) return loader.FindLoadedBundle(loaded);
    return nullptr;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception;
// folders give false too.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

const char* TrueFalse(bool v) {
    return v ? "True" : "False";
}

// The wait before the next attempt, on the frame loop's clock.
Engine::Routine RetryWait(int retry_number) {
    co_await Engine::Seconds(GetWaitForSeconds(retry_number));
}
}  // namespace

// ---- records -----------------------------------------------------------------------------------------

std::string ToJson(const AssetbundleDataContainer& container) {
    // ordered_json keeps the fields in the order written here, where plain json would sort them.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& d : container.asset_bundles)
        list.push_back({{"asset_bundle", d.asset_bundle}, {"hash", d.hash}});
    return nlohmann::ordered_json{{"asset_bundles", list}}.dump();
}

// Tells a broken record (nullopt) from an empty list. Rows that are not objects are skipped, and a
// field that is missing or not a string stays empty.
std::optional<AssetbundleDataContainer> ContainerFromJson(const std::string& text) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto list = json.find("asset_bundles");
    if (list == json.end() || !list->is_array()) return std::nullopt;
    AssetbundleDataContainer container;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        AssetBundleData d;
        if (auto n = entry.find("asset_bundle"); n != entry.end() && n->is_string()) d.asset_bundle = *n;
        if (auto h = entry.find("hash"); h != entry.end() && h->is_string()) d.hash = *h;
        container.asset_bundles.push_back(std::move(d));
    }
    return container;
}

// Takes the address out of an answer such as {"Url": "..."}; the key is case-sensitive. Anything
// else, bad JSON included, gives an empty string, which the download loops treat as a refusal and
// try again.
std::string ParseDownloadUrl(const std::string& body) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return {};
    auto url = json.find("Url");
    if (url == json.end() || !url->is_string()) return {};
    return url->get<std::string>();
}

// Writes a .part file first and then renames it over the target, so a write that fails leaves the
// previous file untouched. On failure it logs, tries to remove the .part file and returns false.
bool SaveDataFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = Platform::DataPath(name);
    std::string part = path + ".part";
    {
        // The stream lives in a block of its own so that it is closed before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushed before the test, because buffered bytes may fail to reach the disk only at this
        // point.
        out.flush();
        if (!out) {
            Warn("无法保存文件：" + path);
            std::error_code ec;
            fs::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) {
        Warn("无法保存文件：" + path + " " + ec.message());
        fs::remove(part, ec);
        return false;
    }
    return true;
}

// ---- package lists -------------------------------------------------------------------------------------

namespace {
// Holds the shared instance, so that the lists are read on first use and Reset can drop them.
std::unique_ptr<StreamAssetHelper>& StreamInstance() {
    static std::unique_ptr<StreamAssetHelper> instance;
    return instance;
}

// Reads one file name per line; blank lines are dropped and a missing list counts as empty.
std::vector<std::string> ReadList(const char* address) {
    std::vector<std::string> out;
    std::string path = LoaderHelper::PackagedRoot() + "/" + address;
    if (!Exists(path)) return out;
    for (auto& line : SplitLines(FileHelper::ReadText(path))) {
        line = Trim(line);
        if (!line.empty()) out.push_back(line);
    }
    return out;
}
}  // namespace

StreamAssetHelper& StreamAssetHelper::Instance() {
    auto& instance = StreamInstance();
    if (!instance) instance.reset(new StreamAssetHelper());
    return *instance;
}

// The next Instance call reads both lists again. References obtained earlier dangle after this.
void StreamAssetHelper::Reset() {
    StreamInstance().reset();
}

StreamAssetHelper::StreamAssetHelper()
    : builds_files_both(ReadList("build_bundle_both")), builds_local(ReadList("build_bundle_local")) {}

bool StreamAssetHelper::IsAtLocal(const std::string& fileName) const {
    return std::any_of(builds_local.begin(), builds_local.end(),
                       [&](const std::string& e) { return FileHelper::IsSameFile(e, fileName); });
}

// The bundle named after the root path counts as listed even when the list does not mention it.
bool StreamAssetHelper::IsAtBoth(const std::string& fileName) const {
    if (FileHelper::IsSameFile(fileName,
                               Quillmere::Helpers::PlatformHelper::GetBundleRootPath() + ".assetbundle"))
        return true;
    return std::any_of(builds_files_both.begin(), builds_files_both.end(),
                       [&](const std::string& e) { return FileHelper::IsSameFile(e, fileName); });
}

// ---- the helper ----------------------------------------------------------------------------------------

AssetbundleHelper::AssetbundleHelper(Platform::WebRequestService& web, ApplicationVersionHelper& versions,
                                     std::function<void()> startAds, RemoteLimits limits)
    : web_(web), versions_(versions), startAds_(std::move(startAds)), limits_(limits) {}

// Guards names that become a path in the data folder or part of an address. Two dots in a row are
// refused anywhere, so "a..b" fails as well as "../a"; separators, colons and control characters
// are refused too.
bool AssetbundleHelper::IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes above 0x7F, as in UTF-8 names, could be negative and would count
        // as control characters.
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
}

// Joins base, application version, root path and file name, after cutting slashes from the end of
// the base so that none is doubled. Each application version thus has a folder of its own on the
// server.
std::string AssetbundleHelper::StorageAddress(const std::string& fileName) const {
    std::string base = ServerConfig::Get().StorageServer;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + Platform::ApplicationVersion() + "/" +
           Quillmere::Helpers::PlatformHelper::GetBundleRootPath() + "/" + fileName;
}

// Looks for a downloaded copy in the data folder first, then asks the packaged lists. A name that
// is not plain skips the disk test.
bool IsBundleAtLocal(const std::string& fileName) {
    if (AssetbundleHelper::IsPlainFileName(fileName) && Exists(Platform::DataPath(fileName))) return true;
    return StreamAssetHelper::Instance().IsAtStreamAsset(fileName);
}

bool AssetbundleHelper::IsAtLocal(const std::string& fileName) const {
    return IsBundleAtLocal(fileName);
}

// Keeps the name and the last of the requested fields of each line: from "a,h1,x", fields = 2
// gives a with h1 and fields = 3 gives a with x. Lines with too few fields are skipped, and
// further fields are ignored.
ManifestTable AssetbundleHelper::ParseManifest(const std::string& text, size_t fields) const {
    ManifestTable table;
    for (const auto& line : SplitLines(text)) {
        if (line.find(',') == std::string::npos) continue;
        auto f = SplitFields(line);
        if (f.size() < fields) continue;
        const std::string& name = f[0];
        if (!IsPlainFileName(name)) continue;  // nothing may be written outside the data folder
        if (Find(table, name)) continue;       // the first line for a name wins
        // Tested after the duplicate check, so a repeated name neither takes up a place nor sets
        // off the warning.
        if (table.size() >= limits_.maxManifestEntries) {
            Warn("manifest has more than " + std::to_string(limits_.maxManifestEntries) +
                 " entries; the rest is ignored");
            break;
        }
        table.emplace_back(name, TrimEnd(f[fields - 1]));
    }
    return table;
}

ManifestTable AssetbundleHelper::LoadHashFromAssetbundle(const AssetBundle& bundle) const {
    auto text = bundle.ReadText(kManifestText, limits_.maxManifestTextBytes);
    if (!text) {
        // A bundle without the text passes silently; one that has it but cannot deliver it is
        // logged. Both give an empty table.
        if (bundle.Contains(kManifestText)) Warn(std::string(kManifestText) + " is too large or damaged");
        return {};
    }
    return ParseManifest(*text, 2);
}

// Lines with just a name and a hash are left out, so this table can be shorter than the hash
// table. DownloadAssetbundles passes an empty internal name for a bundle that is missing here.
ManifestTable AssetbundleHelper::LoadInternaleNameFromBundle(const AssetBundle& bundle) const {
    auto text = bundle.ReadText(kManifestText, limits_.maxManifestTextBytes);
    return text ? ParseManifest(*text, 3) : ManifestTable{};
}

// An absent or broken record gives an empty map, so the bundle check falls back to its other
// sources of known hashes. Of two entries with the same name, emplace keeps the first.
std::map<std::string, AssetBundleData> AssetbundleHelper::LoadData() const {
    std::map<std::string, AssetBundleData> map;
    std::string text = Quillmere::Helpers::PrefsHelper::GetString(kHashRecordKey);
    if (text.empty()) return map;
    auto container = ContainerFromJson(text);
    if (!container) return map;
    for (auto& d : container->asset_bundles) map.emplace(d.asset_bundle, d);
    return map;
}

// Loads the record on first use and answers from memory afterwards; a name without an entry gives
// nullopt.
std::optional<AssetBundleData> AssetbundleHelper::GetData(const std::string& name) {
    if (!asset_bundles_data) asset_bundles_data = LoadData();
    auto it = asset_bundles_data->find(name);
    if (it == asset_bundles_data->end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> AssetbundleHelper::GetHash(const std::string& name) {
    auto d = GetData(name);
    if (!d) return std::nullopt;
    return d->hash;
}

// Changes the map in memory only; the entry reaches the preferences with the next FlushData,
// whereas SetHash flushes by itself.
void AssetbundleHelper::AddData(const AssetBundleData& data) {
    if (!asset_bundles_data) asset_bundles_data = LoadData();
    (*asset_bundles_data)[data.asset_bundle] = data;
}

void AssetbundleHelper::SetHash(const std::string& name, const std::string& hash) {
    if (!asset_bundles_data) asset_bundles_data = LoadData();
    auto& entry = (*asset_bundles_data)[name];
    entry.asset_bundle = name;
    entry.hash = hash;
    FlushData();
}

// Writes the whole map, not just the last change. If the record was not loaded yet there is
// nothing to write, and the stored one stays as it is.
void AssetbundleHelper::FlushData() {
    if (!asset_bundles_data) return;
    AssetbundleDataContainer container;
    for (const auto& [name, d] : *asset_bundles_data) container.asset_bundles.push_back(d);
    Quillmere::Helpers::PrefsHelper::SetString(kHashRecordKey, ToJson(container));
    Platform::PrefsStore::Default().Flush();
}

// An empty map is assigned instead of resetting the optional: after a reset FlushData would return
// early and the stored record would survive.
void AssetbundleHelper::ClearAssetsHash() {
    asset_bundles_data = std::map<std::string, AssetBundleData>{};
    FlushData();
}

// ---- downloads -----------------------------------------------------------------------------------------

Engine::Routine AssetbundleHelper::NetworkActivity() {
    if (startAds_) startAds_();
    co_await Engine::NextFrame();
    // Each step waits for the one before it, so the bundle check starts only when the version file
    // and catalog routines have ended.
    co_await versions_.DownloadVersionFile("", 0, 0);
    co_await DownloadFile(kCatalogFile, 0, 0, "");
    co_await DownloadAssetbundles();
}

// The retries of the three downloads below are loops: each round is the next attempt, with the error
// tag and progress of the one before.
Engine::Routine AssetbundleHelper::DownloadFile(std::string fileName, int retry_number, float progress,
                                                std::string error_type) {
    // Ends once the file is fetched, whether or not it could be saved, and also on an abort, an
    // empty storage address or a name that is not plain. Other outcomes wait and go round again.
    for (;; ++retry_number) {
        if (ServerConfig::Get().StorageServer.empty()) co_return;
        if (!IsPlainFileName(fileName)) co_return;
        std::string url = StorageAddress(fileName);
        web_.ClearCookies(url);
        auto options = limits_.Options(limits_.maxAnswerBytes);
        options.headers = IdentificationHeaders(Platform::ApplicationVersion(), progress, error_type);
        auto request = web_.Get(url, options);
        co_await WaitFor(request);
        Warn("下载地址：" + url);
        if (request->GetResult() == Platform::WebRequest::Result::Aborted) co_return;
        if (!request->Succeeded() || request->Body().empty()) {
            Warn("connect error");
            co_await RetryWait(retry_number);
            progress = 0;
            error_type = "connect error";
            continue;
        }
        std::string real = ParseDownloadUrl(request->Text());
        if (real.empty()) {
            Warn("shield user");
            co_await RetryWait(retry_number);
            progress = 0;
            error_type = "shield user";
            continue;
        }
        Warn("真实下载地址：" + real);
        web_.ClearCookies(real);
        auto download = web_.Get(real, limits_.Options(limits_.maxFileBytes));
        co_await WaitFor(download);
        if (download->GetResult() == Platform::WebRequest::Result::Aborted) co_return;
        if (download->Succeeded()) {
            if (SaveDataFile(fileName, download->Body())) Warn("下载成功：" + fileName);
            co_return;
        }
        Warn(download->Error());
        co_await RetryWait(retry_number);
        progress = download->DownloadProgress();
        error_type = download->Error();
    }
}

// Fetches one bundle into a .tmp file, checks it and moves it into place. The outcome is left in
// config: Success, TemInLocal with bundle_in_use when a namesake is loaded, or Fail. Fail is also
// set between attempts, so the state is final only once the routine has ended. config is a plain
// pointer and must outlive the routine.
Engine::Routine AssetbundleHelper::DownloadFromAzure(std::string name, AssetbundleConfig* config,
                                                     std::string internalName, std::string error_type,
                                                     float progress, int retry_number) {
    using Result = Platform::WebRequest::Result;
    using States = AssetbundleDownloadStates;
    if (!IsPlainFileName(name)) {
        config->downloadState = States::Fail;
        co_return;
    }
    const std::string finalPath = Platform::DataPath(name);
    const std::string tmpPath = finalPath + ".tmp";
    for (;; ++retry_number) {
        Warn("<color=green>" + name + "</color> 开始下载资源");
        Warn("连接服务器下载:<color=green>" + name + "</color>");
        std::string url = StorageAddress(name);
        auto options = limits_.Options(limits_.maxAnswerBytes);
        options.headers = IdentificationHeaders(Platform::ApplicationVersion(), progress, error_type);
        auto request = web_.Get(url, options);
        co_await WaitFor(request);
        if (request->GetResult() == Result::Aborted) {
            config->downloadState = States::Fail;
            co_return;
        }
        if (!request->Succeeded() || request->Body().empty()) {
            config->downloadState = States::Fail;
            Warn("无法连接到下载服务器:<color=green>" + name + "</color>,错误信息：" + url + " " +
                 request->Error());
            co_await RetryWait(retry_number);
            error_type = "connect error";
            progress = 0;
            continue;
        }
        std::string real = ParseDownloadUrl(request->Text());
        if (real.empty()) {
            config->downloadState = States::Fail;
            Warn("你已经被服务器屏蔽下载: " + name);
            co_await RetryWait(retry_number);
            error_type = "shield user";
            progress = 0;
            continue;
        }
        web_.ClearCookies(real);
        auto fileOptions = limits_.Options(limits_.maxBundleBytes);
        // The body goes to tmpPath, away from the installed file, which stays usable until the new
        // one has been checked.
        fileOptions.bodyFile = tmpPath;
        auto download = web_.Get(real, fileOptions);
        co_await WaitFor(download);
        if (download->GetResult() == Result::Aborted) {
            config->downloadState = States::Fail;
            co_return;
        }
        if (!download->Succeeded()) {
            config->downloadState = States::Fail;
            Warn("下载<color=green>" + name + "</color>失败: " + download->Error());
            co_await RetryWait(retry_number);
            error_type = download->Error();
            progress = download->DownloadProgress();
            continue;
        }
        // The loader may know the bundle under its internal name, so that name is looked up when
        // the manifest gives one.
        const std::string inMemory = internalName.empty() ? name : internalName;
        if (AssetBundle* inUse = LoadedBundleNamed(inMemory)) {
            // A loaded bundle does not get its file replaced. The download stays as .tmp for
            // HandleTemAssetFiles, and no further attempt is made.
            config->bundle_in_use = inUse;
            config->downloadState = States::TemInLocal;
            Warn("下载<color=green>" + name +
                 "</color>完成,但内存中有同名bundle，保留临时文件，下次游戏启动时检测");
            co_return;
        }
        if (!Exists(tmpPath)) {
            config->downloadState = States::Fail;
            Warn("下载<color=green>" + name + "</color>完成,但加载失败");
            co_await RetryWait(retry_number);
            error_type = "decompress error";
            // The transfer itself was complete, so the next request reports full progress together
            // with the error.
            progress = 1;
            continue;
        }
        std::string why;
        auto bundle = AssetBundle::LoadFromFile(tmpPath, &why);
        // Opening the file is not enough, Verify has to pass as well. A file that fails is
        // removed, and the next round fetches it again.
        if (!bundle || !bundle->Verify(&why, limits_.maxBundleBytes)) {
            // Released first, because some systems refuse to remove a file that is still open.
            bundle.reset();
            config->downloadState = States::Fail;
            Warn("下载<color=green>" + name + "</color>完成,但解压失败");
            Platform::LogInfo(kTag, why);
            std::error_code ec;
            fs::remove(tmpPath, ec);
            co_await RetryWait(retry_number);
            error_type = "decompress error";
            progress = 1;
            continue;
        }
        // The file moves under the open bundle; it stays readable (same file, new name).
        std::error_code ec;
        fs::remove(finalPath, ec);
        fs::rename(tmpPath, finalPath, ec);
        // If the move did not work, the bundle is opened from the .tmp file: the caller still gets
        // a bundle to read, although the state below becomes Fail.
        config->asset_bundle = AssetBundle::LoadFromFile(Exists(finalPath) ? finalPath : tmpPath);
        bundle.reset();
        co_await Engine::NextFrame();
        const bool saved = Exists(finalPath);
        Warn(fmt::format("下载成功: <color=green>{0}</color> ，是否保存成功：{1}", name, TrueFalse(saved)));
        config->downloadState = saved ? States::Success : States::Fail;
        co_return;
    }
}

Engine::Routine AssetbundleHelper::DownloadAssetbundles() {
    using States = AssetbundleDownloadStates;
    // The flag is set before the first wait, so a second call made while this one is running
    // returns at once.
    if (downloading) co_return;
    downloading = true;
    Warn("======资源开始下载======");
    if (ServerConfig::Get().StorageServer.empty()) {
        Platform::LogInfo(kTag, "no storage server: the bundle check ends");
        co_return;
    }

    // The packaged manifest: the default hashes.
    ManifestTable defaults, internals;
    {
        // Without the packaged manifest the check ends here. The block closes the bundle again
        // before the first wait, which is possible because the tables hold copies of the texts.
        auto packaged = AssetBundle::LoadFromFile(PackagedBundleFolder() + "/" + kManifestBundle);
        if (!packaged) co_return;
        defaults = LoadHashFromAssetbundle(*packaged);
        internals = LoadInternaleNameFromBundle(*packaged);
    }
    co_await Engine::NextFrame();

    AssetbundleConfig config;
    const std::string* found = Find(internals, kManifestBundle);
    std::string manifestInternal;
    // Copied because found points into internals, which is replaced after the download.
    if (found) manifestInternal = *found;
    co_await DownloadFromAzure(kManifestBundle, &config, manifestInternal, "", 0, 0);
    std::unique_ptr<AssetBundle> manifest = std::move(config.asset_bundle);
    // There is no bundle, for example, after an abort or when the manifest is in use and its
    // download waits as .tmp; this run then compares nothing.
    if (!manifest) co_return;
    ManifestTable remote = LoadHashFromAssetbundle(*manifest);
    internals = LoadInternaleNameFromBundle(*manifest);
    if (remote.empty()) {
        Platform::LogError(kTag, "remote_hash_assetbundles == null");
    } else {
        // (An index and copies: GCC 12 mishandles structured bindings that live across a co_await.)
        for (size_t i = 0; i < remote.size(); ++i) {
            const std::string name = remote[i].first;
            const std::string remoteHash = remote[i].second;
            // Bundles on the local list come with the package and are not fetched, whatever hash
            // the server has.
            if (StreamAssetHelper::Instance().IsAtLocal(name)) continue;
            std::string internalName;
            if (const std::string* internal = Find(internals, name)) internalName = *internal;
            // A bundle that is neither in the data folder nor packaged is fetched without
            // comparing hashes.
            if (!IsAtLocal(name)) {
                config.downloadState = States::None;
                co_await DownloadFromAzure(name, &config, internalName, "", 0, 0);
                SetHash(name, remoteHash);
                config.asset_bundle.reset();
                co_await Engine::NextFrame();
                continue;
            }
            // The first source with a hash wins: the record, then a .txt file beside the bundle,
            // then the packaged manifest. If only the manifest has one, say h1, a remote h1 skips
            // the download and a remote h2 starts it.
            std::string known = GetHash(name).value_or("");
            if (known.empty()) known = FileHelper::ReadText(Platform::DataPath(name + ".txt"));
            if (known.empty())
                if (const std::string* d = Find(defaults, name)) known = *d;
            if (known == remoteHash) {
                Warn("因为本地服务器一致忽略下载：" + name);
                continue;
            }
            config.downloadState = States::None;
            co_await DownloadFromAzure(name, &config, internalName, "", 0, 0);
            // After TemInLocal or Fail the old hash stays, so the bundle still counts as changed
            // in a later run unless HandleTemAssetFiles has recorded the new hash by then.
            if (config.downloadState == States::Success) {
                SetHash(name, remoteHash);
                // Only the file on disk is wanted here, so the open bundle is let go before the
                // next download.
                config.asset_bundle.reset();
            }
            co_await Engine::NextFrame();
        }
    }
    manifest.reset();
    Warn("======所有资源开始成功======");
}

// Moves bundles that DownloadFromAzure left as .tmp into place. It belongs before the loader opens
// those bundles, since being loaded is why they were left aside. Without a manifest bundle in the
// data folder it does nothing.
void AssetbundleHelper::HandleTemAssetFiles() {
    const std::string folder = Platform::DataFolder();
    ManifestTable hashes;
    {
        // The block closes the manifest early, as its own file may be among those replaced below.
        auto manifest = AssetBundle::LoadFromFile(folder + "/" + kManifestBundle);
        if (!manifest) return;
        hashes = LoadHashFromAssetbundle(*manifest);
    }
    // The paths are collected first because the loop below removes and renames files in this same
    // folder. Sorting gives a fixed order, which directory iteration does not promise.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().ends_with("bundle.tmp"))
            files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // stem() drops only the last extension: "a.assetbundle.tmp" gives "a.assetbundle", the
        // form in which the manifest lists it.
        const std::string n = file.stem().string();
        const std::string* hash = Find(hashes, n);
        // A file the manifest does not list is neither moved nor removed.
        if (!hash) continue;
        std::string why;
        auto bundle = AssetBundle::LoadFromFile(file.string(), &why);
        // A damaged download is removed, or it would fail again in each later run; the bundle
        // already installed stays in place.
        if (!bundle || !bundle->Verify(&why, limits_.maxBundleBytes)) {
            bundle.reset();
            Warn("解压<color=green>" + n + "</color>失败");
            fs::remove(file, ec);
            continue;
        }
        bundle.reset();
        std::string path = file.string();
        // Cuts the four characters of ".tmp", which the filter above guarantees to be there.
        std::string target = path.substr(0, path.size() - 4);
        fs::remove(target, ec);
        fs::rename(file, target, ec);
        Warn(fmt::format("保存资源: <color=green>{0}</color> 成功：{1}", n, TrueFalse(Exists(target))));
        SetHash(n, *hash);
    }
}

}  // namespace Spades

/*
 * Turns content addresses into shared assets. Requests end in one raw read, which starts the
 * catalog on first use, checks the address, tries the bundle that lists it and then the loose
 * file. Pictures, atlases and sprites are built on top of that read and remembered through weak
 * references, so a second request shares the live object without keeping it loaded. Atlases used
 * for rendering are the exception: they are held until the next Init. Init drops the caches and
 * closes the bundles before it reloads the catalog.
 */
#include "content/LoaderHelper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/CatalogHelper.h"
#include "platform/Device.h"
#include "platform/Log.h"

namespace fs = std::filesystem;

namespace Quillmere::Helpers {

namespace {
constexpr const char* kTag = "LoaderHelper";
std::string g_packagedRoot;

// Addresses come from content (layouts, catalogs, configuration); one that could leave the content
// folder is refused.
bool IsSafeAddress(const std::string& address) {
    if (address.empty() || address.front() == '/' || address.front() == '\\') return false;
    if (address.find('\\') != std::string::npos || address.find(':') != std::string::npos) return false;
    size_t start = 0;
    while (start <= address.size()) {
        size_t end = address.find('/', start);
        if (end == std::string::npos) end = address.size();
        if (address.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Gives the live asset or null. An entry whose asset has been released is removed on the way, and
// the caller then loads it anew.
template <class T>
std::shared_ptr<const T> FromCache(std::map<std::string, std::weak_ptr<const T>>& cache,
                                   const std::string& address) {
    auto it = cache.find(address);
    if (it == cache.end()) return nullptr;
    auto held = it->second.lock();
    if (!held) cache.erase(it);
    return held;
}

// Drops cache entries whose assets were released, so the maps do not grow without bound.
template <class T>
void Prune(std::map<std::string, std::weak_ptr<const T>>& cache) {
    std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
}

// Removes the UTF-8 byte order mark, which would otherwise become part of the first word of the
// text, such as the first column name of a CSV file.
void StripBom(std::string& text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
}
}  // namespace

bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    // Without this check the backward comparison would run past the start of a text shorter than
    // the suffix.
    if (suffix.size() > text.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the casts.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// Splits "Atlas[sprite]" at the last '['. "PlaySceneAtlas[di]" has 18 characters with the bracket
// at 14, so the sprite name is the 18 - 14 - 2 = 2 characters from 15. An empty atlas or sprite
// name, as in "[di]" or "A[]", gives an absent result, and callers then treat the address as a
// plain one.
std::optional<AtlasAddress> ParseAtlasAddress(const std::string& address) {
    if (address.size() < 3 || address.back() != ']') return std::nullopt;
    size_t open = address.rfind('[');
    if (open == std::string::npos || open == 0 || open + 1 >= address.size() - 1) return std::nullopt;
    return AtlasAddress{address.substr(0, open), address.substr(open + 1, address.size() - open - 2)};
}

// Defined with the engine glue (LoaderHelperEngine.cpp).
void ForgetEngineTextures();

LoaderHelper& LoaderHelper::Instance() {
    static LoaderHelper instance;
    return instance;
}

// The first match wins: the path set by SetPackagedRoot, a non-empty environment variable, the
// "assets" folder beside the program if it exists, and last "assets" relative to the working
// directory. The folder name is appended directly to the program folder, so that path has to end
// in a separator.
std::string LoaderHelper::PackagedRoot() {
    if (!g_packagedRoot.empty()) return g_packagedRoot;
    if (const char* env = std::getenv("SPADES_ASSETS_DIR"); env && *env) return env;
    if (std::string base = Platform::ProgramFolder(); !base.empty()) {
        std::string path = base + "assets";
        std::error_code ec;
        if (fs::is_directory(path, ec)) return path;
    }
    return "assets";
}

// Trailing separators are cut because callers append "/" themselves; a lone "/" is kept. An empty
// path removes the override. Catalog locations already expanded keep the former root until Init
// runs again.
void LoaderHelper::SetPackagedRoot(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    g_packagedRoot = std::move(path);
    Instance().ForgetLayouts();  // the same addresses may hold other layouts there
}

// Assets still held elsewhere survive this, since the picture, atlas and sprite caches do not own
// them, but later requests load new objects. Bundle pointers handed out earlier become invalid
// here.
void LoaderHelper::Init() {
    bundles_.clear();
    renderAtlases_.clear();
    pictures_.clear();
    atlases_.clear();
    sprites_.clear();
    ForgetLayouts();
    // The catalog start uses just the static PackagedRoot of this class, so it does not re-enter
    // Init while the initialized flag is still unset.
    CatalogHelper::Init();
    initialized_ = true;
    ForgetEngineTextures();
}

std::string LoaderHelper::WithLayoutSuffix(std::string address) {
    if (!EndsWithIgnoreCase(address, kLayoutSuffix)) address += kLayoutSuffix;
    return address;
}

std::string LoaderHelper::WithConfigSuffix(std::string address) {
    if (!EndsWithIgnoreCase(address, kConfigSuffix)) address += kConfigSuffix;
    return address;
}

// Opens a bundle once and keeps it open. The map is keyed by the redirected path, so two locations
// leading to the same path share one archive. The map owns the bundle, and the returned pointer is
// valid until UnloadBundle removes it or Init runs. A failed open is not remembered: the next
// request tries again and logs again.
AssetBundle* LoaderHelper::LoadBundle(const std::string& location) {
    std::string path = IDTransformer::Transform(location);
    auto it = bundles_.find(path);
    if (it != bundles_.end()) return it->second.get();
    std::string error;
    auto bundle = AssetBundle::LoadFromFile(path, &error);
    if (!bundle) {
        Platform::LogWarn(kTag, "Bundle '" + path + "' cannot be loaded: " + error);
        return nullptr;
    }
    AssetBundle* raw = bundle.get();
    bundles_.emplace(path, std::move(bundle));
    return raw;
}

AssetBundle* LoaderHelper::FindLoadedBundle(const std::string& fileName) {
    for (auto& [path, bundle] : bundles_)
        if (bundle->Name() == fileName) return bundle.get();
    return nullptr;
}

// Closes the bundles with that file name, whatever folder they came from. Assets already read from
// them stay valid because reads copy the bytes out. The catalog is untouched, so a later request
// for one of its addresses opens the bundle again.
bool LoaderHelper::UnloadBundle(const std::string& fileName) {
    ForgetLayouts();
    return std::erase_if(bundles_, [&](const auto& entry) { return entry.second->Name() == fileName; }) > 0;
}

std::vector<std::string> LoaderHelper::LoadedBundleNames() const {
    std::vector<std::string> names;
    for (const auto& [path, bundle] : bundles_) names.push_back(bundle->Name());
    return names;
}

std::optional<std::vector<uint8_t>> LoaderHelper::ReadLoose(const std::string& address) {
    std::string path = PackagedRoot() + "/" + address;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    // Opening at the end makes tellg return the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // Read whole at once (a byte at a time through stream iterators costs milliseconds per picture).
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // An empty file skips the read and gives an empty vector, which callers can tell from the
    // absent result of a missing file.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

// The path shared by text, bytes, pictures and atlas tables. With warn false, a refused or missing
// address is not logged here, which suits callers that probe several names; a bundle that fails to
// open is still logged.
std::optional<std::vector<uint8_t>> LoaderHelper::ReadRaw(const std::string& address, bool warn) {
    if (!initialized_) Init();
    if (!IsSafeAddress(address)) {
        if (warn) Platform::LogWarn(kTag, "Refused content address '" + address + "'");
        return std::nullopt;
    }
    const auto& catalog = CatalogHelper::Current();
    if (auto it = catalog.addressToBundle.find(address); it != catalog.addressToBundle.end()) {
        if (AssetBundle* bundle = LoadBundle(catalog.bundles[it->second].internalId)) {
            if (auto bytes = bundle->ReadBytes(address)) return bytes;
        }
    }
    // Reached as well when the listed bundle cannot be opened or does not yield the entry, so a
    // loose file of the same address acts as a fallback.
    if (auto bytes = ReadLoose(address)) return bytes;
    if (warn) Platform::LogWarn(kTag, "Missing asset '" + address + "'");
    return std::nullopt;
}

std::optional<std::string> LoaderHelper::GetText(const std::string& address) {
    auto bytes = ReadRaw(address, true);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    StripBom(text);
    return text;
}

std::optional<std::vector<uint8_t>> LoaderHelper::GetBytes(const std::string& address) {
    return ReadRaw(address, true);
}

// An atlas address counts as existing only if its frame table holds the sprite, which means
// loading the atlas. Other addresses are answered by reading the whole asset and dropping it, so
// this costs as much as a load.
bool LoaderHelper::Exists(const std::string& address) {
    if (auto atlas = ParseAtlasAddress(address)) {
        auto loaded = LoadAtlas(atlas->atlas, false);
        return loaded && loaded->frames.count(atlas->sprite);
    }
    // count comes first because operator[] would add an empty entry for an unknown address.
    if (keptLayouts_.count(address) || (heldLayouts_.count(address) && !heldLayouts_[address].expired()))
        return true;
    return ReadRaw(address, false).has_value();
}

template <>
std::shared_ptr<const TextAsset> LoaderHelper::GetAsset<TextAsset>(const std::string& address) {
    auto text = GetText(address);
    if (!text) return nullptr;
    // Text and binary assets are not cached: two requests give two separate objects.
    return std::make_shared<const TextAsset>(TextAsset{address, std::move(*text)});
}

template <>
std::shared_ptr<const BinaryAsset> LoaderHelper::GetAsset<BinaryAsset>(const std::string& address) {
    auto bytes = ReadRaw(address, true);
    if (!bytes) return nullptr;
    return std::make_shared<const BinaryAsset>(BinaryAsset{address, std::move(*bytes)});
}

std::shared_ptr<const Picture> LoaderHelper::LoadPicture(const std::string& address, bool warn) {
    if (auto held = FromCache(pictures_, address)) return held;
    auto bytes = ReadRaw(address, warn);
    if (!bytes) return nullptr;
    auto picture = std::make_shared<Picture>();
    picture->address = address;
    // The size has to be taken before the bytes are moved into the picture.
    auto size = ReadPictureSize(*bytes);
    picture->width = size[0];
    picture->height = size[1];
    picture->bytes = std::move(*bytes);
    // The picture is still returned and cached with size 0 x 0, so callers must not take a
    // non-null result as proof of a readable picture.
    if (picture->width == 0) Platform::LogWarn(kTag, "Asset '" + address + "' is not a PNG or JPEG picture");
    Prune(pictures_);
    pictures_[address] = picture;
    return picture;
}

template <>
std::shared_ptr<const Picture> LoaderHelper::GetAsset<Picture>(const std::string& address) {
    return LoadPicture(address, true);
}

// warn covers just the missing frame table. A broken table or a missing picture is logged either
// way, and both make the atlas absent.
std::shared_ptr<const SpriteAtlas> LoaderHelper::LoadAtlas(const std::string& address, bool warn) {
    if (auto held = FromCache(atlases_, address)) return held;
    // An atlas "Name" is the frame table "Name.json" with the picture "Name.png", at the content root
    // or in the "Atlases" folder.
    std::string base;
    std::optional<std::vector<uint8_t>> table;
    // The content root wins over the "Atlases" folder. The picture is then taken from the place
    // where the table was found, so the two cannot come from different folders.
    for (const std::string& candidate : {address, "Atlases/" + address}) {
        if ((table = ReadRaw(candidate + ".json", false))) {
            base = candidate;
            break;
        }
    }
    if (!table) {
        if (warn) Platform::LogWarn(kTag, "Missing atlas '" + address + "'");
        return nullptr;
    }
    auto json = nlohmann::json::parse(table->begin(), table->end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("frames") || !json["frames"].is_object()) {
        Platform::LogWarn(kTag, "Atlas '" + address + "' has no valid frame table");
        return nullptr;
    }
    auto picture = LoadPicture(base + ".png", true);
    if (!picture) return nullptr;
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->address = address;
    atlas->picture = picture;
    for (const auto& [name, f] : json["frames"].items()) {
        if (!f.is_object()) continue;
        SpriteFrame frame;
        frame.rect = {f.value("x", 0), f.value("y", 0), f.value("w", 0), f.value("h", 0)};
        // A bad frame is skipped and the rest of the atlas still loads. In a picture 100 wide, x
        // 90 with w 10 ends at 100 and passes, while w 11 ends at 101 and is dropped. If the
        // picture's size is unknown, its right and bottom edges cannot be checked and only the
        // signs are.
        if (frame.rect.w <= 0 || frame.rect.h <= 0 || frame.rect.x < 0 || frame.rect.y < 0 ||
            (picture->width > 0 && (frame.rect.x + frame.rect.w > picture->width ||
                                    frame.rect.y + frame.rect.h > picture->height))) {
            Platform::LogWarn(kTag, "Atlas '" + address + "': frame '" + name + "' lies outside the picture");
            continue;
        }
        // A border that is not a list of exactly four leaves all sides at 0; a non-numeric item
        // leaves its own side at 0 and a negative number becomes 0.
        if (auto b = f.find("border"); b != f.end() && b->is_array() && b->size() == 4) {
            for (size_t i = 0; i < 4; ++i)
                if ((*b)[i].is_number()) frame.border[i] = std::max(0, (*b)[i].get<int>());
        }
        // The same pattern for the pivot, whose missing parts stay at the centre, 0.5.
        if (auto p = f.find("pivot"); p != f.end() && p->is_array() && p->size() == 2) {
            for (size_t i = 0; i < 2; ++i)
                if ((*p)[i].is_number()) frame.pivot[i] = (*p)[i].get<float>();
        }
        atlas->frames.emplace(name, frame);
    }
    Prune(atlases_);
    // Stored under the requested name even when the files came from "Atlases/", so the next
    // request finds it without probing both places.
    atlases_[address] = atlas;
    return atlas;
}

template <>
std::shared_ptr<const SpriteAtlas> LoaderHelper::GetAsset<SpriteAtlas>(const std::string& address) {
    return LoadAtlas(address, true);
}

// Accepts both address forms: "Atlas[sprite]" cuts a frame out of an atlas, and any other address
// becomes a sprite covering the whole picture. The sprite owns a reference to the picture but not
// to the atlas, so the atlas may be released while the sprite lives on.
std::shared_ptr<const Sprite> LoaderHelper::LoadSprite(const std::string& address) {
    if (auto held = FromCache(sprites_, address)) return held;
    std::shared_ptr<const Sprite> sprite;
    if (auto parts = ParseAtlasAddress(address)) {
        auto atlas = LoadAtlas(parts->atlas, true);
        if (!atlas) return nullptr;
        sprite = atlas->GetSprite(parts->sprite);
        if (!sprite) {
            Platform::LogWarn(kTag, "Atlas '" + parts->atlas + "' has no sprite '" + parts->sprite + "'");
            return nullptr;
        }
    } else {
        auto picture = LoadPicture(address, true);
        if (!picture) return nullptr;
        auto whole = std::make_shared<Sprite>();
        whole->name = address;
        whole->picture = picture;
        // An unreadable picture header gives an empty rectangle here.
        whole->rect = {0, 0, picture->width, picture->height};
        sprite = whole;
    }
    Prune(sprites_);
    sprites_[address] = sprite;
    return sprite;
}

template <>
std::shared_ptr<const Sprite> LoaderHelper::GetAsset<Sprite>(const std::string& address) {
    return LoadSprite(address);
}

// Keeps the atlas itself loaded until the next Init, so repeated drawing does not read and parse
// its files again whenever the last sprite is released. Atlas sprites are made new on each call
// and bypass the sprite cache; plain picture addresses take the normal cached path.
std::shared_ptr<const Sprite> LoaderHelper::GetSpriteForRendering(const std::string& address) {
    auto parts = ParseAtlasAddress(address);
    if (!parts) return LoadSprite(address);
    auto& atlas = renderAtlases_[parts->atlas];
    if (!atlas) atlas = LoadAtlas(parts->atlas, true);
    if (!atlas) {
        // The lookup above added an empty slot; removing it leaves no null atlas in the map, and
        // the next call tries the load again.
        renderAtlases_.erase(parts->atlas);
        return nullptr;
    }
    auto sprite = atlas->GetSprite(parts->sprite);
    if (!sprite)
        Platform::LogWarn(kTag, "Atlas '" + parts->atlas + "' has no sprite '" + parts->sprite + "'");
    return sprite;
}

// Lists the bundles that are open at this moment plus the loose files; catalog bundles not opened
// yet do not contribute. An empty predicate accepts every name.
std::vector<std::string> LoaderHelper::GetAllAssetNames(
    const std::function<bool(const std::string&)>& predicate) {
    if (!initialized_) Init();
    std::vector<std::string> names;
    auto take = [&](const std::string& name) {
        if (!predicate || predicate(name)) names.push_back(name);
    };
    for (const auto& [path, bundle] : bundles_)
        for (const auto& name : bundle->GetAllAssetNames()) take(name);
    std::error_code ec;
    fs::path root(PackagedRoot());
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Paths are made relative to the root with forward slashes, the form addresses have.
        take(fs::relative(it->path(), root, ec).generic_string());
    }
    std::sort(names.begin(), names.end());
    // unique removes only neighbouring duplicates, hence the sort. A name found both in a bundle
    // and as a loose file is listed once, though the predicate has seen it twice.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace Quillmere::Helpers

#pragma once
// LoaderHelper: the game's single entry point to content. Every asset is fetched by its address, a
// path-like string ("Configs/ThemeEventConfig.csv", "Music/Music.mp3"); a sprite inside an atlas is
// the atlas address followed by the sprite name in square brackets ("PlaySceneAtlas[di]").
//
// Loads are synchronous. A missing address gives an absent asset (nullptr) and a warning in the log,
// never a crash. Assets are shared: the loader keeps weak references, so an asset loaded twice while held
// is the same object, and it is released when its last holder lets go.
//
// Where content comes from: see CatalogHelper.h.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetBundle.h"
#include "content/Assets.h"

namespace Engine {
class App;
class Node;
class Renderer;
}  // namespace Engine

namespace Quillmere::Helpers {

class LoaderHelper {
  public:
    static constexpr const char* kLayoutSuffix = ".layout";
    static constexpr const char* kConfigSuffix = ".asset";  // configuration objects (ScriptConfig)

    static LoaderHelper& Instance();

    // The catalog start (CatalogHelper::Init); also drops loaded bundles and cached assets. Called at
    // application start, right after kept downloads are put in place, and on every restart.
    void Init();
    bool Initialized() const { return initialized_; }

    // Supported T: TextAsset, BinaryAsset, Picture, Sprite, SpriteAtlas.
    // Sprite accepts "Atlas[sprite]" and plain picture addresses (the whole picture is the sprite).
    template <class T>
    std::shared_ptr<const T> GetAsset(const std::string& address);
    // The same, for a picture outside all atlases ("Textures/NotAtlasShared/NIL_icon.png").
    template <class T>
    std::shared_ptr<const T> GetAssetDirect(const std::string& address) {
        return GetAsset<T>(address);
    }

    // The sprite the renderer asks for. Atlases used for drawing stay loaded until the next Init, so the
    // sprites of one atlas do not each read its frame table and picture again.
    std::shared_ptr<const Sprite> GetSpriteForRendering(const std::string& address);

    // Shorthands.
    std::optional<std::string> GetText(const std::string& address);
    std::optional<std::vector<uint8_t>> GetBytes(const std::string& address);
    bool Exists(const std::string& address);

    // Builds the layout at address (".layout" appended when missing, ignoring case) under parent.
    // Absent when the layout is missing or cannot be built.
    Engine::Node* InstantiateTemplate(std::string address, Engine::Node* parent,
                                      bool instantiateInWorldSpace = false);
    // The layout at address (".layout" appended when missing, ignoring case) as parsed; null when it is
    // missing or not valid JSON. A layout of at most kKeptLayoutBytes (a card's, a dialog's: made again and
    // again) is read and parsed once and kept until the content changes (Init, UnloadBundle, a new
    // packaged root); a larger one is kept only while someone holds it.
    std::shared_ptr<const nlohmann::json> ParsedLayout(std::string address);
    static constexpr std::size_t kKeptLayoutBytes = 16 * 1024;
    // Releases an instance made by InstantiateTemplate (destroyed at the end of the frame).
    void DestroyTemplateInstance(Engine::Node* instance);
    // The address with the layout suffix appended unless it already ends with it (ignoring case).
    static std::string WithLayoutSuffix(std::string address);
    // The same for the configuration-object suffix.
    static std::string WithConfigSuffix(std::string address);

    // Connects the engine to content: sprite addresses of images resolve through this loader (atlases,
    // bundles) and texts with a key are looked up in "normal_regions". Called by the application once its
    // App exists; the widget types that layouts name are registered by the widget library
    // (Quillmere::UI::UIs::RegisterContentWidgets).
    static void InstallInto(Engine::App& app);
    // The pictures the layout at address draws (every image sprite it names), read now and decoded on
    // helper threads (Engine::DecodeAhead): the start of the game asks for the loading screen's while the
    // window opens. Returns how many pictures were handed over.
    int DecodeLayoutPicturesAhead(std::string address);
    // The image sprites the layout at address names (each once, in layout order); empty when it has none
    // or cannot be read.
    std::vector<std::string> LayoutSprites(std::string address);
    // The same for the pictures of these sprite addresses. A picture goes once in the run, however many
    // of its sprites are named and however often: the renderer keeps what it took. With a renderer, the
    // pictures it has made textures of already are left out. In turn: one picture decoded after another
    // (Engine::DecodeAheadInTurn), for pictures wanted long after (a lower peak of memory).
    int DecodePicturesAhead(const std::vector<std::string>& sprites,
                            const Engine::Renderer* renderer = nullptr, bool inTurn = false);
    // Whether the picture of one of these sprite addresses is still being decoded ahead.
    bool DecodingAhead(const std::vector<std::string>& sprites);

    // Names of every asset of every loaded bundle and of the packaged loose content that satisfy the
    // predicate, sorted.
    std::vector<std::string> GetAllAssetNames(const std::function<bool(const std::string&)>& predicate = {});

    // Bundles, by file name (the last part of their location).
    AssetBundle* LoadBundle(const std::string& location);  // location before redirection
    AssetBundle* FindLoadedBundle(const std::string& fileName);
    bool UnloadBundle(const std::string& fileName);
    std::vector<std::string> LoadedBundleNames() const;

    // The packaged content folder: SetPackagedRoot, else SPADES_ASSETS_DIR, else "assets" beside the
    // executable, else "assets" in the working folder.
    static std::string PackagedRoot();
    static void SetPackagedRoot(std::string path);  // empty returns to the default choice

  private:
    LoaderHelper() = default;
    std::optional<std::vector<uint8_t>> ReadRaw(const std::string& address, bool warn);
    std::optional<std::vector<uint8_t>> ReadLoose(const std::string& address);
    std::shared_ptr<const Picture> LoadPicture(const std::string& address, bool warn);
    std::shared_ptr<const SpriteAtlas> LoadAtlas(const std::string& address, bool warn);
    std::shared_ptr<const Sprite> LoadSprite(const std::string& address);
    void ForgetLayouts();

    bool initialized_ = false;
    std::vector<std::string> decodedAhead_;  // picture addresses handed to DecodeAhead (kept by Init)
    std::map<std::string, std::unique_ptr<AssetBundle>> bundles_;  // by resolved file path
    std::map<std::string, std::shared_ptr<const SpriteAtlas>> renderAtlases_;
    std::map<std::string, std::weak_ptr<const Picture>> pictures_;
    std::map<std::string, std::weak_ptr<const SpriteAtlas>> atlases_;
    std::map<std::string, std::weak_ptr<const Sprite>> sprites_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>> keptLayouts_;  // ParsedLayout's small ones
    std::map<std::string, std::weak_ptr<const nlohmann::json>> heldLayouts_;    // and the larger ones
};

template <>
std::shared_ptr<const TextAsset> LoaderHelper::GetAsset<TextAsset>(const std::string& address);
template <>
std::shared_ptr<const BinaryAsset> LoaderHelper::GetAsset<BinaryAsset>(const std::string& address);
template <>
std::shared_ptr<const Picture> LoaderHelper::GetAsset<Picture>(const std::string& address);
template <>
std::shared_ptr<const Sprite> LoaderHelper::GetAsset<Sprite>(const std::string& address);
template <>
std::shared_ptr<const SpriteAtlas> LoaderHelper::GetAsset<SpriteAtlas>(const std::string& address);

// Splits "Atlas[sprite]" into its two parts; absent for a plain address.
struct AtlasAddress {
    std::string atlas;
    std::string sprite;
};
std::optional<AtlasAddress> ParseAtlasAddress(const std::string& address);

// True when text ends with suffix, ignoring ASCII case.
bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix);

}  // namespace Quillmere::Helpers

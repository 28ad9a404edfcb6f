// The parts of LoaderHelper that meet the engine: templates (layouts), the sprite resolver and the text
// lookup of the node tree.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "content/LoaderHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/App.h"
#include "engine/Layout.h"
#include "engine/Renderer.h"
#include "engine/render/Image.h"
#include "platform/Log.h"

namespace Quillmere::Helpers {

// Does nothing while no App is current, and the renderer is checked separately because an App may
// have none. Resolved sprites carry a texture, so the sprite cache is emptied together with the
// textures it refers to.
void ForgetEngineTextures() {
    // A new catalog may hold other pictures under the same addresses.
    if (Engine::App* app = Engine::App::Current()) {
        app->Sprites().Clear();
        if (Engine::Renderer* renderer = app->GetRenderer()) renderer->ClearTextures();
    }
}

// A null parent means the root of the current App; with no App either, nothing is built and null
// is returned.
Engine::Node* LoaderHelper::InstantiateTemplate(std::string address, Engine::Node* parent,
                                                bool instantiateInWorldSpace) {
    (void)instantiateInWorldSpace;  // layouts are always placed in their parent's space
    address = WithLayoutSuffix(std::move(address));
    if (!parent) {
        Engine::App* app = Engine::App::Current();
        if (!app) {
            Platform::LogWarn("LoaderHelper", "No parent for the template '" + address + "'");
            return nullptr;
        }
        parent = &app->Root();
    }
    // This shared pointer keeps the layout alive during the build, which matters for a large
    // layout that the loader itself holds only weakly.
    const std::shared_ptr<const nlohmann::json> layout = ParsedLayout(address);
    if (!layout) return nullptr;
    std::string error;
    Engine::Node* node = Engine::BuildLayout(*layout, *parent, &error);
    if (!node) Platform::LogError("LoaderHelper", "Template '" + address + "' cannot be built: " + error);
    return node;
}

// Both maps are keyed by the suffixed address, so "Card" and "Card.layout" share one entry.
std::shared_ptr<const nlohmann::json> LoaderHelper::ParsedLayout(std::string address) {
    address = WithLayoutSuffix(std::move(address));
    if (auto kept = keptLayouts_.find(address); kept != keptLayouts_.end()) return kept->second;
    // An entry whose last holder has let go fails to lock; the layout is then read again and the
    // expired entry overwritten below.
    if (auto held = heldLayouts_.find(address); held != heldLayouts_.end())
        if (auto layout = held->second.lock()) return layout;
    auto text = GetText(address);
    if (!text) return nullptr;
    // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw. A
    // failure is not stored, so each later call reads the text and logs again.
    auto parsed = std::make_shared<nlohmann::json>(nlohmann::json::parse(*text, nullptr, false));
    if (parsed->is_discarded()) {
        Platform::LogError("LoaderHelper",
                           "Template '" + address + "' cannot be built: the layout is not valid JSON");
        return nullptr;
    }
    std::shared_ptr<const nlohmann::json> layout = std::move(parsed);
    // The size of the text decides, not that of the parsed tree: 16384 bytes is still kept, 16385
    // is only held weakly.
    if (text->size() <= kKeptLayoutBytes)
        keptLayouts_[address] = layout;
    else
        heldLayouts_[address] = layout;
    return layout;
}

// Layouts already handed out stay valid through their holders' shared pointers; only the next
// ParsedLayout reads the content again.
void LoaderHelper::ForgetLayouts() {
    keptLayouts_.clear();
    heldLayouts_.clear();
}

void LoaderHelper::DestroyTemplateInstance(Engine::Node* instance) {
    if (instance) instance->Destroy();
}

namespace {
// Walks depth first, a node before its children, and adds an address only at its first appearance:
// sprites a, b, a give a, b. A node without a usable image still has its children visited.
void CollectSprites(const nlohmann::json& node, std::vector<std::string>& out) {
    if (!node.is_object()) return;
    if (auto image = node.find("image"); image != node.end() && image->is_object())
        if (auto sprite = image->find("sprite"); sprite != image->end() && sprite->is_string()) {
            const std::string& address = sprite->get_ref<const std::string&>();
            if (!address.empty() && std::find(out.begin(), out.end(), address) == out.end())
                out.push_back(address);
        }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
        for (const auto& child : *children) CollectSprites(child, out);
}
}  // namespace

std::vector<std::string> LoaderHelper::LayoutSprites(std::string address) {
    std::vector<std::string> sprites;
    // The addresses are copied out, so the result does not depend on the layout staying loaded.
    if (const auto layout = ParsedLayout(std::move(address))) CollectSprites(*layout, sprites);
    return sprites;
}

int LoaderHelper::DecodeLayoutPicturesAhead(std::string address) {
    return DecodePicturesAhead(LayoutSprites(std::move(address)));
}

int LoaderHelper::DecodePicturesAhead(const std::vector<std::string>& sprites,
                                      const Engine::Renderer* renderer, bool inTurn) {
    int handed = 0;
    for (const std::string& sprite : sprites) {
        if (sprite.empty()) continue;
        auto found = GetSpriteForRendering(sprite);
        if (!found || !found->picture || found->picture->bytes.empty()) continue;
        // Duplicates are judged by picture, not by sprite: "Atlas[a]" and "Atlas[b]" cut from one
        // picture hand it over once.
        const std::string& picture = found->picture->address;
        // Tested before the address is recorded, so a picture skipped for its existing texture can
        // still be handed over later, once that texture is gone.
        if (renderer != nullptr && renderer->HasTexture(picture)) continue;
        if (std::find(decodedAhead_.begin(), decodedAhead_.end(), picture) != decodedAhead_.end()) continue;
        decodedAhead_.push_back(picture);
        if (inTurn)
            Engine::DecodeAheadInTurn(found->picture->bytes);
        else
            Engine::DecodeAhead(found->picture->bytes);
        ++handed;
    }
    return handed;
}

// Stops at the first picture still in work. Sprites are resolved as for drawing, so asking may
// itself load an atlas or picture.
bool LoaderHelper::DecodingAhead(const std::vector<std::string>& sprites) {
    for (const std::string& sprite : sprites) {
        if (sprite.empty()) continue;
        auto found = GetSpriteForRendering(sprite);
        if (found && found->picture && Engine::DecodingAhead(found->picture->bytes)) return true;
    }
    return false;
}

void LoaderHelper::InstallInto(Engine::App& app) {
    app.Sprites().SetResolver([](std::string_view address,
                                 Engine::Renderer& renderer) -> std::optional<Engine::Sprite> {
        auto sprite = Instance().GetSpriteForRendering(std::string(address));
        if (!sprite || !sprite->picture) return std::nullopt;
        // The byte source captures this shared pointer, so the picture lives as long as the
        // callback does. Textures are requested under the picture's address, which lets sprites of
        // one atlas share a texture.
        std::shared_ptr<const Picture> picture = sprite->picture;
        Engine::TextureInfo texture = renderer.GetTexture(
            picture->address, [picture]() -> std::optional<std::vector<uint8_t>> { return picture->bytes; });
        if (!texture.Valid()) return std::nullopt;
        Engine::Sprite out;
        out.texture = texture;
        PixelRect r = sprite->rect;
        // Falls back to the whole texture: for one of 256 by 128 the source becomes 0, 0, 256,
        // 128.
        if (r.w <= 0 || r.h <= 0) r = {0, 0, texture.width, texture.height};  // header size unknown
        out.source = {float(r.x), float(r.y), float(r.w), float(r.h)};
        // The border array is ordered left, top, right, bottom.
        out.borderLeft = float(sprite->border[0]);
        out.borderTop = float(sprite->border[1]);
        out.borderRight = float(sprite->border[2]);
        out.borderBottom = float(sprite->border[3]);
        return out;
    });
    Engine::SetTextLookup([](std::string_view key) { return Localization::GetText(std::string(key), ""); });
}

}  // namespace Quillmere::Helpers

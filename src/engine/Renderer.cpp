#include "engine/Renderer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/Log.h"

namespace Engine {

// The tighter axis decides the scale, and the scene grows along the other. A 1080x1920 window
// without a safe area gives min(1, 0.8) = 0.8, so sceneSize is 1350x2400.
Viewport Viewport::Fit(int windowWidth, int windowHeight, std::optional<RectI> safeArea) {
    Viewport v;
    // At least one pixel each way, so a window reported as 0x0 still gives a positive scale to
    // divide by.
    v.windowWidth = std::max(1, windowWidth);
    v.windowHeight = std::max(1, windowHeight);
    RectI safe = safeArea.value_or(RectI{0, 0, v.windowWidth, v.windowHeight});
    if (safe.w <= 0 || safe.h <= 0) safe = RectI{0, 0, v.windowWidth, v.windowHeight};
    v.safeArea = safe;
    v.scale = std::min(safe.w / kReferenceWidth, safe.h / kReferenceHeight);
    if (v.scale <= 0) v.scale = 1;
    v.sceneSize = {v.windowWidth / v.scale, v.windowHeight / v.scale};
    return v;
}

// The y axis flips, so the minimum y comes from the bottom right corner. With scale 1, a window
// 2560 high and a safe area of y 80, h 2400, the top maps to 2480 and the bottom to 80.
Rect Viewport::SafeAreaScene() const {
    Vec2 topLeft = WindowToScene({static_cast<float>(safeArea.x), static_cast<float>(safeArea.y)});
    Vec2 bottomRight = WindowToScene(
        {static_cast<float>(safeArea.x + safeArea.w), static_cast<float>(safeArea.y + safeArea.h)});
    return Rect::FromMinMax({topLeft.x, bottomRight.y}, {bottomRight.x, topLeft.y});
}

SpriteCache::SpriteCache() : resolver_(FileResolver({})) {}

void SpriteCache::SetResolver(SpriteResolver resolver) {
    resolver_ = std::move(resolver);
    // Sprites and remembered failures of the old resolver go, which ends the pointers Find
    // returned.
    entries_.clear();
}

// The returned pointer refers to the map's own element: later insertions leave it valid, Clear and
// SetResolver do not.
const Sprite* SpriteCache::Find(std::string_view address, Renderer& renderer) {
    if (address.empty()) return nullptr;
    auto it = entries_.find(address);
    // Only unknown addresses are deferred; one already in the cache, even as a failure, is
    // answered as usual.
    if (it == entries_.end() && deferring_) {
        if (std::find(deferred_.begin(), deferred_.end(), address) == deferred_.end())
            deferred_.emplace_back(address);
        return nullptr;
    }
    if (it == entries_.end()) {
        std::optional<Sprite> sprite;
        if (resolver_) {
            try {
                sprite = resolver_(address, renderer);
            } catch (const std::exception& e) {
                Platform::LogError("Sprite",
                                   std::string("resolving ") + std::string(address) + ": " + e.what());
            }
        }
        if (!sprite) Platform::LogWarn("Sprite", "no sprite at address " + std::string(address));
        // A failure is stored as an empty optional, so the resolver is not run again and the
        // warning is not repeated until the cache is cleared.
        it = entries_.emplace(std::string(address), std::move(sprite)).first;
    }
    return it->second ? &*it->second : nullptr;
}

void SpriteCache::Clear() {
    entries_.clear();
}

void SpriteCache::BeginDeferring() {
    deferring_ = true;
    deferred_.clear();
}

std::vector<std::string> SpriteCache::EndDeferring() {
    deferring_ = false;
    return std::exchange(deferred_, {});
}

namespace {
// Stands in for the renderer while a resolver runs only to learn which pictures it would load: it keeps
// the encoded bytes of each texture asked for and draws nothing.
class PictureCollector final : public Renderer {
  public:
    explicit PictureCollector(std::vector<Renderer::EncodedPicture>& out) : out_(out) {}
    void BeginFrame(const Viewport&, Color) override {}
    void DrawQuad(const QuadCommand&) override {}
    void DrawText(const TextCommand&) override {}
    void EndFrame() override {}
    // Returns an invalid texture even after keeping the bytes, so FileResolver's lambda gives up
    // right after the load. Prepare ignores that result.
    TextureInfo GetTexture(std::string_view key,
                           const std::function<std::optional<std::vector<std::uint8_t>>()>& load) override {
        const bool seen = std::any_of(out_.begin(), out_.end(), [&](const auto& p) { return p.key == key; });
        if (!seen && load)
            if (auto bytes = load()) out_.push_back({std::string(key), std::move(*bytes)});
        return {};
    }
    void ClearTextures() override {}
    Vec2 MeasureText(std::string_view, std::string_view, float, bool, float) override { return {}; }

  private:
    std::vector<Renderer::EncodedPicture>& out_;
};
}  // namespace

// Leaves entries_ untouched: only the renderer learns of the pictures, and Find still has to
// resolve each address.
void SpriteCache::Prepare(const std::vector<std::string>& addresses, Renderer& renderer) {
    if (!resolver_) return;
    std::vector<Renderer::EncodedPicture> pictures;
    PictureCollector collector(pictures);
    for (const std::string& address : addresses) {
        if (address.empty() || entries_.count(address)) continue;
        try {
            resolver_(address, collector);
        } catch (const std::exception&) {
            // Find resolves it again and reports the error.
        }
    }
    if (!pictures.empty()) renderer.PrepareTextures(pictures);
}

// The root is moved into the returned function, which therefore does not depend on the caller's
// string.
SpriteResolver SpriteCache::FileResolver(std::string root) {
    return [root = std::move(root)](std::string_view address, Renderer& renderer) -> std::optional<Sprite> {
        std::filesystem::path path(address);
        if (path.is_relative() && !root.empty()) path = std::filesystem::path(root) / path;
        std::string key = path.string();
        // The loader captures locals by reference, so it may only be called during this GetTexture
        // call. The file is read only if the renderer calls it.
        TextureInfo texture = renderer.GetTexture(key, [&]() -> std::optional<std::vector<std::uint8_t>> {
            std::ifstream in(path, std::ios::binary);
            if (!in) return std::nullopt;
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        });
        if (!texture.Valid()) return std::nullopt;
        Sprite sprite;
        sprite.texture = texture;
        sprite.source = {0, 0, static_cast<float>(texture.width), static_cast<float>(texture.height)};
        return sprite;
    };
}

}  // namespace Engine

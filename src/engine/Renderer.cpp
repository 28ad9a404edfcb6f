#include "engine/Renderer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Log.h"

namespace Engine {

Viewport Viewport::Fit(int windowWidth, int windowHeight, std::optional<RectI> safeArea) {
    Viewport v;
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

Rect Viewport::SafeAreaScene() const {
    Vec2 topLeft = WindowToScene({static_cast<float>(safeArea.x), static_cast<float>(safeArea.y)});
    Vec2 bottomRight = WindowToScene(
        {static_cast<float>(safeArea.x + safeArea.w), static_cast<float>(safeArea.y + safeArea.h)});
    return Rect::FromMinMax({topLeft.x, bottomRight.y}, {bottomRight.x, topLeft.y});
}

SpriteCache::SpriteCache() : resolver_(FileResolver({})) {}

void SpriteCache::SetResolver(SpriteResolver resolver) {
    resolver_ = std::move(resolver);
    entries_.clear();
}

const Sprite* SpriteCache::Find(std::string_view address, Renderer& renderer) {
    if (address.empty()) return nullptr;
    auto it = entries_.find(address);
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
        it = entries_.emplace(std::string(address), std::move(sprite)).first;
    }
    return it->second ? &*it->second : nullptr;
}

void SpriteCache::Clear() {
    entries_.clear();
}

SpriteResolver SpriteCache::FileResolver(std::string root) {
    return [root = std::move(root)](std::string_view address, Renderer& renderer) -> std::optional<Sprite> {
        std::filesystem::path path(address);
        if (path.is_relative() && !root.empty()) path = std::filesystem::path(root) / path;
        std::string key = path.string();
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

/*
 * Counts and records draw commands instead of drawing them. BeginFrame resets the counters and the
 * working lists, DrawQuad and DrawText fill them, and EndFrame swaps the lists into the place
 * where Quads and Texts read them. Textures live outside this cycle: GetTexture runs the loader on
 * the first request for a key and keeps the result until ClearTextures.
 */
#include "engine/render/HeadlessRenderer.h"

#include "engine/render/Image.h"
#include "platform/Log.h"

namespace Engine {

HeadlessRenderer::HeadlessRenderer() = default;
HeadlessRenderer::~HeadlessRenderer() = default;

void HeadlessRenderer::BeginFrame(const Viewport& viewport, Color clearColor) {
    viewport_ = viewport;
    clear_ = clearColor;
    // The frame number has to survive the reset of the other counters.
    const auto frame = stats_.frame + 1;
    stats_ = {};
    stats_.frame = frame;
    lastTexture_ = 0;
    quads_.clear();
    texts_.clear();
    inFrame_ = true;
}

void HeadlessRenderer::DrawQuad(const QuadCommand& quad) {
    if (quad.clip && (quad.clip->w <= 0 || quad.clip->h <= 0)) {
        ++stats_.clippedOut;
        return;
    }
    ++stats_.quads;
    if (quad.texture.Valid()) {
        ++stats_.texturedQuads;
        // Ids start at 1 and the frame starts with 0, so the first textured quad counts too:
        // textures 1, 1, 2 give two switches. An untextured quad leaves the last id as it was.
        if (quad.texture.id != lastTexture_) ++stats_.textureSwitches;
        lastTexture_ = quad.texture.id;
    }
    if (keep_) quads_.push_back(quad);
}

void HeadlessRenderer::DrawText(const TextCommand& text) {
    if (text.clip && (text.clip->w <= 0 || text.clip->h <= 0)) {
        ++stats_.clippedOut;
        return;
    }
    ++stats_.texts;
    lastTexture_ = 0;  // a text is its own texture
    if (keep_) texts_.push_back(text);
}

void HeadlessRenderer::EndFrame() {
    // A second EndFrame in a row would otherwise swap the older lists back in.
    if (!inFrame_) return;
    inFrame_ = false;
    ++framesEnded_;
    lastQuads_.swap(quads_);
    lastTexts_.swap(texts_);
}

TextureInfo HeadlessRenderer::GetTexture(
    std::string_view key, const std::function<std::optional<std::vector<std::uint8_t>>()>& load) {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    ++loads_;
    TextureInfo info;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (load) bytes = load();
    if (bytes) {
        std::string error;
        if (auto surface = DecodeImage(*bytes, &error)) {
            info = {nextTexture_++, surface->w, surface->h};
        } else {
            Platform::LogWarn("Renderer", "Picture " + std::string(key) + " cannot be decoded: " + error);
        }
    }
    // A failed load is stored as well, so a broken picture is not loaded again at each request.
    textures_.emplace(std::string(key), info);
    return info;
}

void HeadlessRenderer::ClearTextures() {
    // The id counter runs on, so a picture loaded again gets a new id.
    textures_.clear();
}

Renderer::CacheUse HeadlessRenderer::Caches() const {
    // Texts are measured, never turned into textures here.
    CacheUse use;
    for (const auto& [key, info] : textures_) {
        if (!info.Valid()) continue;
        ++use.pictures;
        // Four bytes per pixel: a 100 x 50 picture counts as 20000.
        use.pictureBytes += static_cast<std::size_t>(info.width) * info.height * 4;
    }
    return use;
}

Vec2 HeadlessRenderer::MeasureText(std::string_view text, std::string_view font, float pixelSize, bool bold,
                                   float maxWidth) {
    return text_.Measure(text, font, pixelSize, bold, maxWidth);
}

}  // namespace Engine

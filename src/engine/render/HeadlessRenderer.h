#pragma once
// A renderer without pixels. It accepts every command the node tree produces, counts them per frame and
// keeps the last frame's commands, so tests (and the --headless game) can check what would be drawn.
// Pictures are still decoded, so a broken picture is an invalid texture exactly as with SDL; texts are
// measured with the real fonts (SDL_ttf needs no window).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "engine/render/TextEngine.h"

namespace Engine {

class HeadlessRenderer final : public Renderer {
  public:
    struct FrameStats {
        std::uint64_t frame = 0;  // frames begun so far (this one included)
        int quads = 0;            // every quad
        int texturedQuads = 0;    // quads with a texture
        int texts = 0;
        int clippedOut = 0;       // commands dropped because their clip rectangle is empty
        int textureSwitches = 0;  // changes of texture between consecutive quads (a batching measure)
    };

    HeadlessRenderer();
    ~HeadlessRenderer() override;

    void BeginFrame(const Viewport& viewport, Color clearColor) override;
    void DrawQuad(const QuadCommand& quad) override;
    void DrawText(const TextCommand& text) override;
    void EndFrame() override;
    TextureInfo GetTexture(std::string_view key,
                           const std::function<std::optional<std::vector<std::uint8_t>>()>& load) override;
    void ClearTextures() override;
    bool HasTexture(std::string_view key) const override { return textures_.find(key) != textures_.end(); }
    CacheUse Caches() const override;
    Vec2 MeasureText(std::string_view text, std::string_view font, float pixelSize, bool bold,
                     float maxWidth) override;

    // The frame being drawn (or the last one once EndFrame ran).
    const FrameStats& Stats() const { return stats_; }
    std::uint64_t FramesEnded() const { return framesEnded_; }
    // Commands of the last finished frame, in drawing order.
    const std::vector<QuadCommand>& Quads() const { return lastQuads_; }
    const std::vector<TextCommand>& Texts() const { return lastTexts_; }
    const Viewport& LastViewport() const { return viewport_; }
    Color LastClearColor() const { return clear_; }
    // Textures made so far (failed loads are remembered too, as invalid).
    std::size_t TextureCount() const { return textures_.size(); }
    // How many times `load` was called (each key loads once until ClearTextures).
    int TextureLoads() const { return loads_; }
    // Keep the command lists (on by default; benchmarks turn it off to measure the walk alone).
    void SetKeepCommands(bool keep) { keep_ = keep; }

  private:
    TextEngine text_;
    Viewport viewport_;
    Color clear_;
    FrameStats stats_;
    std::uint64_t framesEnded_ = 0;
    std::uint32_t lastTexture_ = 0;
    bool keep_ = true;
    bool inFrame_ = false;
    std::vector<QuadCommand> quads_, lastQuads_;
    std::vector<TextCommand> texts_, lastTexts_;
    std::map<std::string, TextureInfo, std::less<>> textures_;
    std::uint32_t nextTexture_ = 1;
    int loads_ = 0;
};

}  // namespace Engine

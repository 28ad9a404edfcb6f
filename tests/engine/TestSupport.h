#pragma once
// Helpers shared by the engine tests: an app on a manual clock and a renderer that records commands.
#include <map>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Renderer.h"
#include "platform/Log.h"

namespace EngineTest {

class RecordingRenderer : public Engine::Renderer {
  public:
    int frames = 0;
    std::vector<Engine::QuadCommand> quads;
    std::vector<Engine::TextCommand> texts;
    std::map<std::string, std::pair<int, int>> pictureSizes;  // key → size; missing keys fail to load

    void BeginFrame(const Engine::Viewport&, Engine::Color) override {
        quads.clear();
        texts.clear();
    }
    void DrawQuad(const Engine::QuadCommand& q) override { quads.push_back(q); }
    void DrawText(const Engine::TextCommand& t) override { texts.push_back(t); }
    void EndFrame() override { ++frames; }
    Engine::TextureInfo GetTexture(
        std::string_view key, const std::function<std::optional<std::vector<std::uint8_t>>()>&) override {
        auto it = pictureSizes.find(std::string(key));
        if (it == pictureSizes.end()) return {};
        return {static_cast<std::uint32_t>(std::distance(pictureSizes.begin(), it) + 1), it->second.first,
                it->second.second};
    }
    void ClearTextures() override {}
    Engine::Vec2 MeasureText(std::string_view text, std::string_view, float pixelSize, bool, float) override {
        return {pixelSize * 0.5f * static_cast<float>(text.size()), pixelSize};
    }
};

// Collects log lines of one level (and tag, when given).
struct LogCapture {
    std::vector<std::string> lines;
    Platform::ScopedLogListener listener;
    explicit LogCapture(Platform::LogLevel level, std::string tag = {})
        : listener([this, level, tag](const Platform::LogRecord& r) {
              if (r.level == level && (tag.empty() || r.tag == tag)) lines.emplace_back(r.message);
          }) {}
};

constexpr double kFrame = 1.0 / 120;

}  // namespace EngineTest

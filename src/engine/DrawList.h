#pragma once
// The scene flattened into renderer commands in drawing order (canvas sorting order, then tree order).
#include <cstdint>
#include <vector>

#include "engine/Node.h"
#include "engine/Renderer.h"

namespace Engine {

struct DrawItem {
    enum class Kind : std::uint8_t { Quad, Text };
    Kind kind = Kind::Quad;
    int sortingOrder = 0;
    NodeHandle node;
    QuadCommand quad;  // Kind::Quad
    TextCommand text;  // Kind::Text
};

// The same drawing (kind, picture, place, colour, clip; texts: text and style too).
bool SameDrawing(const DrawItem& a, const DrawItem& b);

class DrawList {
  public:
    // Walks the active tree. Sprites are resolved through the cache and renderer when both are given;
    // without them images draw as plain coloured quads of their colour (enough for tests and logic).
    void Build(const Node& root, const Viewport& viewport, Renderer* renderer, SpriteCache* sprites);
    void Submit(Renderer& renderer) const;
    const std::vector<DrawItem>& Items() const { return items_; }
    std::size_t Size() const { return items_.size(); }
    // Same commands (used to skip drawing frames whose picture did not change).
    bool SameAs(const DrawList& other) const;
    // Items of one node (tests).
    std::vector<const DrawItem*> ItemsOf(const Node& node) const;

  private:
    std::vector<DrawItem> items_;
};

}  // namespace Engine

#pragma once
// Node trees described in JSON (content files with the suffix ".layout"). The format is documented in
// engine/README.md. The builder does not care where the text came from: the content layer fetches a
// layout by address and calls BuildLayout.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/Node.h"

namespace Engine {

// Builds the tree; null with a message naming the offending node path when the description is invalid.
std::unique_ptr<Node> BuildLayoutTree(const nlohmann::json& layout, std::string* error = nullptr);
// Builds the tree and appends it under `parent`. Nothing is attached when the description is invalid
// (null returned, error logged under the tag "Layout").
Node* BuildLayout(const nlohmann::json& layout, Node& parent, std::string* error = nullptr);
// Parses the text first (invalid JSON: null and an error).
Node* BuildLayout(std::string_view text, Node& parent, std::string* error = nullptr);

// Components named in layouts ("components": [{"type": "Name", ...}]) are made by registered
// factories, which receive the node and the component's JSON object. A factory may throw
// std::exception to reject its properties (the whole layout fails).
using ComponentFactory = std::function<void(Node& node, const nlohmann::json& properties)>;
void RegisterComponent(std::string type, ComponentFactory factory);
// Forgets a factory (layouts naming the type fail again until it is registered anew).
void UnregisterComponent(std::string_view type);
bool HasComponentFactory(std::string_view type);

// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with channels 0..1; absent when malformed.
std::optional<Color> ParseColor(const nlohmann::json& value);

}  // namespace Engine

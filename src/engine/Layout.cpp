/*
 * Turns a JSON layout into a tree of nodes and attaches it to a parent. BuildNode recurses through
 * the objects: it applies the anchor preset, the plain keys and the margins, then builds the
 * children and finally the components, which may refer to those children. The readers check types
 * and throw a LayoutError carrying the node's path; unknown keys are errors too, so a misspelt key
 * is reported rather than ignored. BuildLayoutTree turns exceptions into a null result and a
 * message, and the BuildLayout overloads add logging and attach the finished tree. Component types
 * come from a name-to-factory map shared by the whole program.
 */
#include "engine/Layout.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/Easing.h"
#include "engine/ScrollView.h"
#include "platform/Log.h"

namespace Engine {

using nlohmann::json;

namespace {

void AddScrollView(Node& node, const json& props);

// A local static is created on first use, so RegisterComponent also works from the initialiser of
// another global. std::less<> lets the map be searched with a string_view without building a
// string.
std::map<std::string, ComponentFactory, std::less<>>& Factories() {
    static std::map<std::string, ComponentFactory, std::less<>> factories = {
        {"ScrollView", AddScrollView},
    };
    return factories;
}

// A type of its own, so that BuildNode can tell a message that already carries a path from an
// exception thrown by a component factory.
struct LayoutError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The path is empty just for errors found before the root node has a path of its own, such as a
// root that is not an object.
[[noreturn]] void Fail(const std::string& path, const std::string& message) {
    throw LayoutError((path.empty() ? std::string("(root)") : path) + ": " + message);
}

// Numbers beyond this are certainly mistakes (and would overflow pixel arithmetic).
constexpr double kLargestNumber = 1e6;

// The range is checked on the double, before narrowing to float. The limit itself is accepted:
// 1000000 and -1000000 pass, 1000001 fails.
float ReadNumber(const json& v, const std::string& path, const char* key) {
    if (!v.is_number()) Fail(path, std::string("'") + key + "' must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || std::abs(d) > kLargestNumber)
        Fail(path, std::string("'") + key + "' is out of range");
    return static_cast<float>(d);
}

// With allowScalar a single number fills both axes, so "scale": 0.5 gives (0.5, 0.5). Without it a
// bare number is an error.
Vec2 ReadVec2(const json& v, const std::string& path, const char* key, bool allowScalar = false) {
    if (allowScalar && v.is_number()) {
        float f = ReadNumber(v, path, key);
        return {f, f};
    }
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        Fail(path, std::string("'") + key + "' must be [x, y]" + (allowScalar ? " or a number" : ""));
    return {ReadNumber(v[0], path, key), ReadNumber(v[1], path, key)};
}

bool ReadBool(const json& v, const std::string& path, const char* key) {
    if (!v.is_boolean()) Fail(path, std::string("'") + key + "' must be true or false");
    return v.get<bool>();
}

std::string ReadString(const json& v, const std::string& path, const char* key) {
    if (!v.is_string()) Fail(path, std::string("'") + key + "' must be a string");
    return v.get<std::string>();
}

// ParseColor reports bad input as an empty optional; here that becomes an error with path and key.
Color ReadColor(const json& v, const std::string& path, const char* key) {
    auto c = ParseColor(v);
    if (!c) Fail(path, std::string("'") + key + "' must be \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)]");
    return *c;
}

// Each preset is a pair of anchorMin and anchorMax, with y growing upwards (top is 1). Where the
// two differ on an axis the node stretches along it and its size there is reset to 0. For
// "topStretch", (0, 1) to (1, 1), size.x becomes 0 and size.y keeps its value. This must run
// before the "size" key is read, or it would erase the size the layout gives.
void ApplyAnchorPreset(Node& node, const std::string& preset, const std::string& path) {
    static const std::map<std::string, std::pair<Vec2, Vec2>> presets = {
        {"stretch", {{0, 0}, {1, 1}}},
        {"center", {{0.5f, 0.5f}, {0.5f, 0.5f}}},
        {"top", {{0.5f, 1}, {0.5f, 1}}},
        {"bottom", {{0.5f, 0}, {0.5f, 0}}},
        {"left", {{0, 0.5f}, {0, 0.5f}}},
        {"right", {{1, 0.5f}, {1, 0.5f}}},
        {"topLeft", {{0, 1}, {0, 1}}},
        {"topRight", {{1, 1}, {1, 1}}},
        {"bottomLeft", {{0, 0}, {0, 0}}},
        {"bottomRight", {{1, 0}, {1, 0}}},
        {"topStretch", {{0, 1}, {1, 1}}},
        {"bottomStretch", {{0, 0}, {1, 0}}},
        {"middleStretch", {{0, 0.5f}, {1, 0.5f}}},
        {"leftStretch", {{0, 0}, {0, 1}}},
        {"rightStretch", {{1, 0}, {1, 1}}},
        {"centerStretch", {{0.5f, 0}, {0.5f, 1}}},
    };
    auto it = presets.find(preset);
    if (it == presets.end()) Fail(path, "unknown anchor preset '" + preset + "'");
    node.anchorMin = it->second.first;
    node.anchorMax = it->second.second;
    // A stretched axis fills its parent unless the layout gives a size or margins.
    if (node.anchorMin.x != node.anchorMax.x) node.size.x = 0;
    if (node.anchorMin.y != node.anchorMax.y) node.size.y = 0;
}

HAlign ReadHAlign(const json& v, const std::string& path) {
    std::string s = ReadString(v, path, "align");
    if (s == "left") return HAlign::Left;
    if (s == "center") return HAlign::Center;
    if (s == "right") return HAlign::Right;
    Fail(path, "'align' must be \"left\", \"center\" or \"right\"");
}

VAlign ReadVAlign(const json& v, const std::string& path) {
    std::string s = ReadString(v, path, "valign");
    if (s == "top") return VAlign::Top;
    if (s == "middle") return VAlign::Middle;
    if (s == "bottom") return VAlign::Bottom;
    Fail(path, "'valign' must be \"top\", \"middle\" or \"bottom\"");
}

// The short form, a plain string, sets just the sprite and leaves the other fields as they are. In
// an object, keys that are left out keep their values as well.
void ReadImage(Node& node, const json& v, const std::string& path) {
    ImagePart& img = node.Image();
    if (v.is_string()) {
        img.sprite = v.get<std::string>();
        return;
    }
    if (!v.is_object()) Fail(path, "'image' must be a sprite address or an object");
    for (const auto& [key, value] : v.items()) {
        if (key == "sprite")
            img.sprite = ReadString(value, path, "sprite");
        else if (key == "color")
            img.color = ReadColor(value, path, "color");
        else if (key == "border") {
            // The order is left, bottom, right, top, the same as for "margins".
            if (!value.is_array() || value.size() != 4)
                Fail(path, "'border' must be [left, bottom, right, top]");
            img.borderLeft = ReadNumber(value[0], path, "border");
            img.borderBottom = ReadNumber(value[1], path, "border");
            img.borderRight = ReadNumber(value[2], path, "border");
            img.borderTop = ReadNumber(value[3], path, "border");
        } else if (key == "borderScale")
            img.borderScale = ReadNumber(value, path, "borderScale");
        else if (key == "preserveAspect")
            img.preserveAspect = ReadBool(value, path, "preserveAspect");
        else if (key == "raycastTarget")
            img.raycastTarget = ReadBool(value, path, "raycastTarget");
        else if (key == "flipX")
            img.flipX = ReadBool(value, path, "flipX");
        else if (key == "flipY")
            img.flipY = ReadBool(value, path, "flipY");
        else
            Fail(path, "unknown image key '" + key + "'");
    }
}

// A plain string is shorthand for the "text" field. It does not set "key", which needs the object
// form.
void ReadText(Node& node, const json& v, const std::string& path) {
    TextPart& t = node.Text();
    if (v.is_string()) {
        t.text = v.get<std::string>();
        return;
    }
    if (!v.is_object()) Fail(path, "'text' must be a string or an object");
    for (const auto& [key, value] : v.items()) {
        if (key == "text")
            t.text = ReadString(value, path, "text");
        else if (key == "key")
            t.key = ReadString(value, path, "key");
        else if (key == "font")
            t.font = ReadString(value, path, "font");
        else if (key == "size")
            t.size = ReadNumber(value, path, "size");
        else if (key == "color")
            t.color = ReadColor(value, path, "color");
        else if (key == "align")
            t.align = ReadHAlign(value, path);
        else if (key == "valign")
            t.valign = ReadVAlign(value, path);
        else if (key == "wrap")
            t.wrap = ReadBool(value, path, "wrap");
        else if (key == "bold")
            t.bold = ReadBool(value, path, "bold");
        else if (key == "raycastTarget")
            t.raycastTarget = ReadBool(value, path, "raycastTarget");
        else
            Fail(path, "unknown text key '" + key + "'");
    }
}

// Accepts true for a button with its defaults, false for no button, or an object with settings.
void ReadButton(Node& node, const json& v, const std::string& path) {
    ButtonPart& b = node.Button();
    if (v.is_boolean()) {
        // The part was requested above, before the value was looked at, so false has to remove it
        // again.
        if (!v.get<bool>()) node.button.reset();
        return;
    }
    if (!v.is_object()) Fail(path, "'button' must be true or an object");
    for (const auto& [key, value] : v.items()) {
        if (key == "interactable")
            b.interactable = ReadBool(value, path, "interactable");
        else
            Fail(path, "unknown button key '" + key + "'");
    }
}

// A bare integer is shorthand for sortingOrder. A number with a fraction or decimal point, such as
// 2.0, is not an integer to the JSON library and is rejected in both forms.
void ReadCanvas(Node& node, const json& v, const std::string& path) {
    CanvasPart& c = node.Canvas();
    if (v.is_number_integer()) {
        c.sortingOrder = v.get<int>();
        return;
    }
    if (!v.is_object()) Fail(path, "'canvas' must be a sorting order or an object");
    for (const auto& [key, value] : v.items()) {
        if (key == "sortingOrder") {
            if (!value.is_number_integer()) Fail(path, "'sortingOrder' must be an integer");
            c.sortingOrder = value.get<int>();
        } else if (key == "raycast")
            c.raycast = ReadBool(value, path, "raycast");
        else
            Fail(path, "unknown canvas key '" + key + "'");
    }
}

// {"type": "ScrollView", "horizontal": false, "vertical": true, "inertia": true, "elasticity": 0.1,
//  "decelerationRate": 0.135, "enabled": true, "content": "Content"}
void AddScrollView(Node& node, const json& props) {
    auto& view = node.AddComponent<ScrollView>();
    for (const auto& [key, value] : props.items()) {
        // The factory receives the whole component object, so "type" has to be skipped or it would
        // end up as an unknown key.
        if (key == "type") continue;
        // The four switches share one type check; the conditional expression below yields a
        // reference to the matching field, which is then assigned.
        if (key == "horizontal" || key == "vertical" || key == "inertia" || key == "enabled") {
            if (!value.is_boolean()) throw std::invalid_argument("'" + key + "' must be true or false");
            bool b = value.get<bool>();
            (key == "horizontal" ? view.horizontal
             : key == "vertical" ? view.vertical
             : key == "inertia"  ? view.inertia
                                 : view.enabled) = b;
        } else if (key == "elasticity" || key == "decelerationRate") {
            // Both ends of the range are allowed. The type test comes first because get<double>()
            // throws on a value that is not a number.
            if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > 10)
                throw std::invalid_argument("'" + key + "' must be a number from 0 to 10");
            (key == "elasticity" ? view.elasticity : view.decelerationRate) = value.get<float>();
        } else if (key == "content") {
            if (!value.is_string()) throw std::invalid_argument("'content' must be a child path");
            // Resolved once the children exist (components are made after them).
            Node* content = node.Find(value.get<std::string>());
            // A wrong child path fails the whole layout instead of leaving a view without the
            // content it was asked to have.
            if (!content) throw std::invalid_argument("no child '" + value.get<std::string>() + "'");
            view.SetContent(*content);
        } else {
            throw std::invalid_argument("unknown key '" + key + "'");
        }
    }
}

// Builds one node with everything below it. The index is the zero-based place among its siblings
// and is used just for error paths. If anything throws, the unique_ptr frees the part built so
// far, children included.
std::unique_ptr<Node> BuildNode(const json& v, const std::string& parentPath, std::size_t index) {
    if (!v.is_object()) Fail(parentPath, "node #" + std::to_string(index) + " must be an object");
    std::string name;
    // The node has no path yet, so a bad name is reported under the parent's path.
    if (auto it = v.find("name"); it != v.end()) name = ReadString(*it, parentPath, "name");
    // Unnamed nodes appear by index: the second child of "Menu" is "Menu/#1", and an unnamed root
    // is "#0". The path is therefore never empty below this point, and an empty parentPath means
    // the root.
    std::string path = parentPath.empty()
                           ? (name.empty() ? "#" + std::to_string(index) : name)
                           : parentPath + "/" + (name.empty() ? "#" + std::to_string(index) : name);
    auto node = std::make_unique<Node>(name);
    Node& n = *node;
    // The anchor preset first, so explicit anchors override it whatever the key order.
    if (auto it = v.find("anchor"); it != v.end())
        ApplyAnchorPreset(n, ReadString(*it, path, "anchor"), path);
    // Margins are remembered here and applied after the loop, because they need the final pivot.
    // JSON objects are iterated in alphabetical order, so "margins" comes before "pivot".
    const json* margins = nullptr;
    for (const auto& [key, value] : v.items()) {
        // These keys are handled outside the loop. They are skipped here so that they do not reach
        // the unknown key error at the end of the chain.
        if (key == "name" || key == "anchor" || key == "children" || key == "components") continue;
        if (key.starts_with("_") || key == "comment") continue;  // notes for the author
        if (key == "active")
            n.SetActive(ReadBool(value, path, "active"));
        else if (key == "anchorMin")
            n.anchorMin = ReadVec2(value, path, "anchorMin");
        else if (key == "anchorMax")
            n.anchorMax = ReadVec2(value, path, "anchorMax");
        else if (key == "pivot")
            n.pivot = ReadVec2(value, path, "pivot");
        else if (key == "position")
            n.position = ReadVec2(value, path, "position");
        else if (key == "size")
            n.size = ReadVec2(value, path, "size");
        else if (key == "margins")
            margins = &value;
        else if (key == "scale")
            n.scale = ReadVec2(value, path, "scale", true);
        else if (key == "rotation")
            n.rotation = ReadNumber(value, path, "rotation");
        else if (key == "opacity")
            n.opacity = ReadNumber(value, path, "opacity");
        else if (key == "blocksInput")
            n.blocksInput = ReadBool(value, path, "blocksInput");
        else if (key == "clip")
            n.clip = ReadBool(value, path, "clip");
        else if (key == "image")
            ReadImage(n, value, path);
        else if (key == "text")
            ReadText(n, value, path);
        else if (key == "button")
            ReadButton(n, value, path);
        else if (key == "canvas")
            ReadCanvas(n, value, path);
        else
            Fail(path, "unknown key '" + key + "'");
    }
    // Runs last, so margins replace both "size" and "position" when a layout gives them together.
    if (margins) {
        // Distances from the anchor rectangle: [left, bottom, right, top].
        const json& m = *margins;
        if (!m.is_array() || m.size() != 4) Fail(path, "'margins' must be [left, bottom, right, top]");
        float l = ReadNumber(m[0], path, "margins"), b = ReadNumber(m[1], path, "margins");
        float r = ReadNumber(m[2], path, "margins"), t = ReadNumber(m[3], path, "margins");
        // Size is relative to the anchor rectangle, so margins make it negative. With [10, 20, 30,
        // 40] and pivot (0.5, 0.5) the size is (-40, -60) and the position (10, 20) + (-20, -30) =
        // (-10, -10). With pivot (0, 0) the position is simply (10, 20).
        n.size = {-(l + r), -(b + t)};
        n.position = Vec2{l, b} + n.size.Scaled(n.pivot);
    }
    // Children come before components, because a component may look one up by path, as the
    // "content" of a ScrollView does.
    if (auto it = v.find("children"); it != v.end()) {
        if (!it->is_array()) Fail(path, "'children' must be an array");
        std::size_t i = 0;
        for (const json& child : *it) n.AddChild(BuildNode(child, path, i++));
    }
    if (auto it = v.find("components"); it != v.end()) {
        if (!it->is_array()) Fail(path, "'components' must be an array");
        for (const json& c : *it) {
            // Checked here once, so that factories can rely on getting an object with a string
            // "type".
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                Fail(path, "each component must be an object with a \"type\"");
            std::string type = c["type"].get<std::string>();
            auto& factories = Factories();
            auto f = factories.find(type);
            if (f == factories.end()) Fail(path, "unknown component type '" + type + "'");
            try {
                f->second(n, c);
            } catch (const LayoutError&) {
                // Already has its path; wrapping it again would put a second path in front.
                throw;
            } catch (const std::exception& e) {
                // Gives a message such as "Menu/List: component 'ScrollView': 'content' must be a
                // child path".
                Fail(path, "component '" + type + "': " + e.what());
            }
        }
    }
    return node;
}

}  // namespace

// Returns an empty optional for anything malformed and leaves the reporting to the caller. Hex
// digits may be in either case; array entries must lie within 0..1.
std::optional<Color> ParseColor(const json& v) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        // The lengths include the '#': 7 for RRGGBB and 9 for RRGGBBAA.
        if (s.size() != 7 && s.size() != 9) return std::nullopt;
        if (s[0] != '#') return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            char c = s[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        // Without alpha digits the colour is opaque: "#FF8000" is read as 0xFF8000 and becomes
        // 0xFF8000FF.
        if (s.size() == 7) value = value << 8 | 0xff;
        return Color::Hex(value);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        // Starts at 1 throughout, so an array of three numbers gets alpha 1.
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return std::nullopt;
            c[i] = v[i].get<float>();
            if (c[i] < 0 || c[i] > 1) return std::nullopt;
        }
        return Color{c[0], c[1], c[2], c[3]};
    }
    return std::nullopt;
}

// Builds a tree that has no parent yet; the caller owns it. On failure the result is null and the
// message goes to error, which may be null and is left untouched on success.
std::unique_ptr<Node> BuildLayoutTree(const json& layout, std::string* error) {
    try {
        return BuildNode(layout, "", 0);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// The tree is attached once it is complete, so a faulty layout leaves the parent unchanged. The
// returned pointer does not own the node; the parent does.
Node* BuildLayout(const json& layout, Node& parent, std::string* error) {
    std::string message;
    auto tree = BuildLayoutTree(layout, &message);
    if (!tree) {
        Platform::LogError("Layout", message);
        if (error) *error = message;
        return nullptr;
    }
    return &parent.AddChild(std::move(tree));
}

Node* BuildLayout(std::string_view text, Node& parent, std::string* error) {
    // The false turns off parse exceptions; bad text then yields a discarded value, which is
    // tested next.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        std::string message = "the layout is not valid JSON";
        Platform::LogError("Layout", message);
        if (error) *error = message;
        return nullptr;
    }
    return BuildLayout(parsed, parent, error);
}

// Registering a name again replaces the earlier factory, the built-in "ScrollView" included. Trees
// that are already built are not affected, since factories run just while a layout is being built.
void RegisterComponent(std::string type, ComponentFactory factory) {
    Factories()[std::move(type)] = std::move(factory);
}

// Does nothing for an unknown type. The entry is found first and erased by iterator, because
// erasing by key would need a std::string.
void UnregisterComponent(std::string_view type) {
    auto it = Factories().find(type);
    if (it != Factories().end()) Factories().erase(it);
}

bool HasComponentFactory(std::string_view type) {
    return Factories().contains(type);
}

}  // namespace Engine

#pragma once
// The node tree of the scene.
//
// A Node owns its children (unique_ptr) and carries a rectangle geometry in the manner of an anchored UI
// rectangle, an opacity that multiplies down the tree, and optional parts: image, text, button, canvas and
// clip. Components (game objects such as screens or card views) can be attached to a node and die with it.
//
// Geometry (scene units, y up):
//   - The parent's rectangle spans [-pivot*size, (1-pivot)*size] in the parent's local space.
//   - anchorMin / anchorMax are fractions of the parent rectangle; the node's size along an axis is
//     parentSize * (anchorMax - anchorMin) + size (so `size` is the plain size when the anchors meet and
//     a margin when they stretch).
//   - The node's pivot sits at the point lerp(anchorMin, anchorMax, pivot) of the parent rectangle,
//     offset by `position` (the anchored position).
//   - Around its pivot the node is scaled (per axis) and rotated (degrees, counter-clockwise).
//
// Drawing order: depth first, parent before children, children in sibling order. A node with a canvas
// part starts a sorting group: everything under it draws at the canvas's sorting order, above every lower
// sorting order wherever it sits in the tree (ties keep tree order). Input hits the topmost node.
//
// Lifetime: Destroy() is deferred to the end of the frame (Node::FlushDestroyed, called by the app).
// Anything that keeps a node across frames holds a NodeHandle (an id and a generation); it resolves to
// null once the node is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/Math.h"

namespace Engine {

class Node;

// A weak reference to a node: an index into the live-node table and the generation of that slot.
struct NodeHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 = null handle

    Node* Get() const;
    Node* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const NodeHandle&) const = default;
    bool IsNull() const { return generation == 0; }
};

// Sprite picture. `sprite` is a content address ("PlaySceneAtlas[di]", "Textures/Bg.png").
struct ImagePart {
    std::string sprite;  // empty: a plain coloured rectangle
    Color color = Color::White();
    // Nine-slice borders in sprite pixels (left, bottom, right, top); all zero = plain stretch.
    float borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    // Scene units per sprite pixel for the borders.
    float borderScale = 1;
    bool preserveAspect = false;  // fit the sprite inside the rectangle keeping its aspect
    bool raycastTarget = false;   // hit by input (blocks what lies below) even without a button
    bool flipX = false, flipY = false;

    bool Sliced() const { return borderLeft > 0 || borderBottom > 0 || borderRight > 0 || borderTop > 0; }
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// Text drawn in the node's rectangle. When `key` is set the text shown is looked up through the text
// lookup hook (SetTextLookup) at drawing time; otherwise `text` is shown as it stands.
struct TextPart {
    std::string text;
    std::string key;
    std::string font;  // font family; empty = the default game font
    float size = 40;   // glyph height in scene units
    Color color = Color::White();
    HAlign align = HAlign::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    bool bold = false;
    bool raycastTarget = false;
};

struct PointerEvent {
    Vec2 position;       // scene units (world space)
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the previous pointer event
};

// Makes the node a target for the pointer. Callbacks run on the main thread during the input phase.
struct ButtonPart {
    bool interactable = true;
    std::function<void()> onClick;  // press and release on this same node
    std::function<void(const PointerEvent&)> onPress;
    std::function<void(const PointerEvent&)> onDrag;     // pointer moved while this node holds the press
    std::function<void(const PointerEvent&)> onRelease;  // the press ends (wherever the pointer is)
};

// Starts a sorting group.
struct CanvasPart {
    int sortingOrder = 0;
    bool raycast = true;  // false: nothing under this canvas receives input (its touches fall through)
};

// Attached game object. Destroyed with its node (before the node's children).
class Component {
  public:
    virtual ~Component() = default;
    Node& GetNode() const { return *node_; }
    NodeHandle GetNodeHandle() const;
    // Called once the component is attached to its node (GetNode() works from here on).
    virtual void OnAttached() {}
    // A copy for Node::Clone; components that return null (the default) are not copied.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  private:
    friend class Node;
    Node* node_ = nullptr;
};

// Text lookup for TextPart::key (set by the localization layer). Without a hook the key itself shows.
using TextLookup = std::function<std::string(std::string_view key)>;
void SetTextLookup(TextLookup lookup);
std::string LookupText(std::string_view key);

class Node {
  public:
    explicit Node(std::string name = {});
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeHandle Handle() const { return handle_; }
    // Number of live nodes (for leak checks in tests).
    static std::size_t LiveCount();

    // --- Name and tree --------------------------------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    std::size_t ChildCount() const { return children_.size(); }
    Node* Child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }

    // Takes ownership; index < 0 or past the end appends. Returns the child.
    Node& AddChild(std::unique_ptr<Node> child, int index = -1);
    Node& CreateChild(std::string name, int index = -1);
    // Removes this node from its parent and hands it over (null when it has no parent).
    std::unique_ptr<Node> Detach();
    // Moves this node under another parent (keeping its local geometry). Fails (false) for a node without
    // a parent, or when newParent is this node or one of its descendants.
    bool SetParent(Node& newParent, int index = -1);
    // The same, keeping the node's place, rotation and scale in the world (as far as the new parent's
    // transform allows: a skewing parent cannot be undone by scale and rotation).
    bool SetParentKeepWorld(Node& newParent, int index = -1);
    // A deep copy without a parent: geometry, active flag, parts (callbacks included), children (except
    // those being destroyed) and the components whose Clone() gives a copy.
    std::unique_ptr<Node> Clone() const;

    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Path of child names separated by '/', e.g. "Selector/14"; the first child of each name is taken.
    // An empty path is this node. Null when missing.
    Node* Find(std::string_view path) const;
    // Depth-first search of the whole subtree (excluding this node) for a name.
    Node* FindDescendant(std::string_view name) const;
    // Names from the root (excluding it) down to this node, '/'-separated.
    std::string Path() const;
    bool IsDescendantOf(const Node& ancestor) const;

    // --- Active flag ----------------------------------------------------------------------------------
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;

    // --- Geometry -------------------------------------------------------------------------------------
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};  // anchored position
    Vec2 size{100, 100};  // size, or margin for stretched anchors
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise
    float opacity = 1;   // multiplies down the tree

    // Anchors 0..1 on both axes and no margin: fills the parent.
    void Stretch();
    // The parent's rectangle size (the reference canvas size for a root node).
    Vec2 ParentSize() const;
    // Actual width and height.
    Vec2 RectSize() const;
    // Sets `size` so that RectSize() becomes the given size under the current anchors.
    void SetRectSize(Vec2 rectSize);
    // The rectangle in the node's own local space (pivot at the origin).
    Rect LocalRect() const;
    // Transform from this node's local space to its parent's local space.
    Affine LocalTransform() const;
    // Transform from local space to world (scene) space.
    Affine WorldTransform() const;
    Vec2 LocalToWorld(Vec2 p) const { return WorldTransform().Apply(p); }
    Vec2 WorldToLocal(Vec2 p) const { return WorldTransform().Inverse().Apply(p); }
    // The pivot in world space; setting it moves `position`.
    Vec2 WorldPosition() const;
    void SetWorldPosition(Vec2 world);
    // The anchored position that would put the pivot at a world point.
    Vec2 WorldToAnchoredPosition(Vec2 world) const;
    // Opacity of this node multiplied by its ancestors'.
    float WorldOpacity() const;
    // Root-level nodes use this as their parent size (the app sets it from the window).
    static void SetRootSize(Vec2 size);
    static Vec2 RootSize();

    // --- Parts ----------------------------------------------------------------------------------------
    std::optional<ImagePart> image;
    std::optional<TextPart> text;
    std::optional<ButtonPart> button;
    std::optional<CanvasPart> canvas;
    bool clip = false;         // descendants are cut to this node's rectangle
    bool blocksInput = false;  // hit by the pointer like a raycast target (an input blocker)

    ImagePart& Image() { return image ? *image : image.emplace(); }
    TextPart& Text() { return text ? *text : text.emplace(); }
    ButtonPart& Button() { return button ? *button : button.emplace(); }
    CanvasPart& Canvas() { return canvas ? *canvas : canvas.emplace(); }

    // The text this node shows: the lookup of its key, else its literal text.
    std::string DisplayText() const;

    // --- Components -----------------------------------------------------------------------------------
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AttachComponent(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This node or the nearest ancestor holding a T.
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    // Depth first, this node included.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        if (auto* t = GetComponent<T>()) out.push_back(t);
        for (const auto& child : children_) child->GetComponentsInChildren(out);
    }
    void AttachComponent(std::unique_ptr<Component> component);
    // Destroys the component now (unless it is not attached here).
    void RemoveComponent(Component* component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // --- Destruction ----------------------------------------------------------------------------------
    // Marks the node for destruction at the end of the frame. A node without a parent is only marked (its
    // owner frees it); IsDestroying() is true from this call on.
    void Destroy();
    bool IsDestroying() const { return destroying_; }
    // Frees every node marked by Destroy() (the app calls this at the end of each frame).
    static void FlushDestroyed();

  private:
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    NodeHandle handle_;
    bool active_ = true;
    bool destroying_ = false;
};

}  // namespace Engine

template <>
struct std::hash<Engine::NodeHandle> {
    std::size_t operator()(const Engine::NodeHandle& h) const noexcept {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(h.generation) << 32 | h.index);
    }
};

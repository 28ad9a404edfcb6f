/*
 * Implements the scene's node tree: ownership, lookup by path, anchored geometry, attached
 * components and deferred destruction. Parents own children through unique_ptr, while one
 * process-wide registry maps handles to live nodes and also holds the root size, the text hook and
 * the destruction queue. Geometry is computed on demand by walking up to the root, with nothing
 * cached, so a changed anchor or size shows in the next query. Destroy() only queues a handle;
 * FlushDestroyed() later detaches and frees the node. Nothing here locks, so calls must not
 * overlap between threads.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Log.h"

namespace Engine {

namespace {

// The live-node table: slot i holds the node with handle {i, generation} while it lives.
struct Slot {
    Node* node = nullptr;
    // Bumped both when a node takes the slot and when it leaves, so a handle to an earlier
    // occupant no longer matches.
    std::uint32_t generation = 0;
};

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 unused: index 0 never names a node
    // Indices of vacated slots, reused last in, first out; `slots` itself never shrinks.
    std::vector<std::uint32_t> free;
    std::size_t live = 0;
    // Handles rather than pointers, so a node freed by other means before the flush resolves to
    // null instead of dangling.
    std::vector<NodeHandle> pendingDestroy;
    Vec2 rootSize{1080, 2400};
    TextLookup lookup;
};

// Built on first use, which happens inside the first Node constructor at the latest, so the
// registry outlives nodes with static storage.
Registry& Reg() {
    static Registry registry;
    return registry;
}

}  // namespace

// A handle resolves only while its generation equals the slot's. For example, the first node in
// slot 1 gets {1, 1}; its death moves the slot to 2 and the next node there gets {1, 3}, so {1, 1}
// stays null.
Node* NodeHandle::Get() const {
    if (generation == 0) return nullptr;
    auto& reg = Reg();
    if (index >= reg.slots.size()) return nullptr;
    const Slot& slot = reg.slots[index];
    return slot.generation == generation ? slot.node : nullptr;
}

NodeHandle Component::GetNodeHandle() const {
    return node_ ? node_->Handle() : NodeHandle{};
}

void SetTextLookup(TextLookup lookup) {
    Reg().lookup = std::move(lookup);
}

std::string LookupText(std::string_view key) {
    auto& lookup = Reg().lookup;
    if (lookup) return lookup(key);
    return std::string(key);
}

Node::Node(std::string name) : name_(std::move(name)) {
    auto& reg = Reg();
    std::uint32_t index;
    if (!reg.free.empty()) {
        index = reg.free.back();
        reg.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(reg.slots.size());
        reg.slots.push_back({});
    }
    // Taken only after the push_back above, which may reallocate the table.
    Slot& slot = reg.slots[index];
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;  // wrapped: never hand out the null generation
    slot.node = this;
    handle_ = {index, slot.generation};
    ++reg.live;
}

Node::~Node() {
    // Components first (they may look at the node and its children), then children, last to first.
    while (!components_.empty()) components_.pop_back();
    while (!children_.empty()) children_.pop_back();
    // The slot is cleared last, so handles to this node still resolve while its components and
    // children are being destroyed. The slot reference is fetched here because those destructors
    // may create nodes and reallocate the table.
    auto& reg = Reg();
    Slot& slot = reg.slots[handle_.index];
    slot.node = nullptr;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    reg.free.push_back(handle_.index);
    --reg.live;
}

std::size_t Node::LiveCount() {
    return Reg().live;
}

// `child` must not be null. An index inside the list inserts before the sibling now at that place.
Node& Node::AddChild(std::unique_ptr<Node> child, int index) {
    Node& ref = *child;
    if (child->parent_) {
        Platform::LogError("Node", "AddChild: the node already has a parent");
    }
    child->parent_ = this;
    if (index < 0 || static_cast<std::size_t>(index) >= children_.size())
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    return ref;
}

Node& Node::CreateChild(std::string name, int index) {
    return AddChild(std::make_unique<Node>(std::move(name)), index);
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // Ownership is moved out before the erase, which would otherwise delete this node. A caller
    // that drops the result destroys the node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

bool Node::SetParent(Node& newParent, int index) {
    // Refusing itself and its descendants keeps the tree free of ownership cycles.
    if (!parent_ || &newParent == this || newParent.IsDescendantOf(*this)) return false;
    auto self = Detach();
    // The index counts siblings after the detach: under the same parent, moving A of [A, B, C] to
    // index 2 finds [B, C] and gives [B, C, A].
    newParent.AddChild(std::move(self), index);
    return true;
}

bool Node::SetParentKeepWorld(Node& newParent, int index) {
    if (!parent_ || &newParent == this || newParent.IsDescendantOf(*this)) return false;
    // Must be read before the move, since the world transform depends on the old parent.
    Affine world = WorldTransform();
    Vec2 pivotWorld = world.Apply({0, 0});
    SetParent(newParent, index);
    // Local linear part = parent⁻¹ × world, split into rotation and per-axis scale.
    Affine local = newParent.WorldTransform().Inverse() * world;
    // The first column of the linear part is the rotated x axis, so its length is the x scale and
    // its angle the rotation. The determinant divided by it gives the y scale with its sign: a =
    // 0, b = 2, c = -3, d = 0 yields 90 degrees and scale {2, 3}. A mirrored node therefore gets a
    // negative y scale, never a negative x.
    float sx = std::sqrt(local.a * local.a + local.b * local.b);
    if (sx > 0) {
        rotation = std::atan2(local.b, local.a) * 180.0f / std::numbers::pi_v<float>;
        scale = {sx, local.Determinant() / sx};
    }
    // Comes after the move because the anchored position is relative to the new parent. `size` is
    // left alone, so a stretched node takes its extent from the new parent.
    SetWorldPosition(pivotWorld);
    return true;
}

// The destroying flag is not carried over. Children are copied before components, so OnAttached()
// of a copied component sees the copied children, but its node has no parent yet.
std::unique_ptr<Node> Node::Clone() const {
    auto copy = std::make_unique<Node>(name_);
    copy->active_ = active_;
    copy->anchorMin = anchorMin;
    copy->anchorMax = anchorMax;
    copy->pivot = pivot;
    copy->position = position;
    copy->size = size;
    copy->scale = scale;
    copy->rotation = rotation;
    copy->opacity = opacity;
    copy->image = image;
    copy->text = text;
    copy->button = button;
    copy->canvas = canvas;
    copy->clip = clip;
    copy->blocksInput = blocksInput;
    for (const auto& child : children_)
        if (!child->destroying_) copy->AddChild(child->Clone());
    for (const auto& component : components_)
        if (auto c = component->Clone()) copy->AttachComponent(std::move(c));
    return copy;
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    int current = SiblingIndex();
    int last = static_cast<int>(siblings.size()) - 1;
    // `index` is the place in the final order: moving A of [A, B, C, D] to 2 gives [B, C, A, D].
    // Out-of-range values clamp to the ends, which SetAsLastSibling() relies on.
    int target = std::clamp(index, 0, last);
    if (target == current) return;
    auto self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, std::move(self));
}

void Node::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}
void Node::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;  // "A//B" and a trailing '/' are tolerated
        const Node* next = nullptr;
        // The search does not backtrack: if two children are called "A" and only the second has a
        // "B", "A/B" gives null.
        for (const auto& child : current->children_)
            if (child->name_ == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::FindDescendant(std::string_view name) const {
    // Each child's subtree is searched before the next sibling, so a deep match under the first
    // child wins over a direct second child.
    for (const auto& child : children_) {
        if (child->name_ == name) return child.get();
        if (Node* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

// The root yields an empty string. With duplicate sibling names, Find() on this path may return a
// different node.
std::string Node::Path() const {
    std::vector<const Node*> chain;
    for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name_;
    }
    return path;
}

bool Node::IsDescendantOf(const Node& ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == &ancestor) return true;
    return false;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_) return false;
    return true;
}

void Node::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    position = {0, 0};
    size = {0, 0};
}

void Node::SetRootSize(Vec2 size) {
    Reg().rootSize = size;
}
Vec2 Node::RootSize() {
    return Reg().rootSize;
}

Vec2 Node::ParentSize() const {
    return parent_ ? parent_->RectSize() : Reg().rootSize;
}

// Recurses through ParentSize() up to the root. A parent 1080 wide, anchors 0 to 1 and size.x -40
// give 1040; nothing clamps a negative result.
Vec2 Node::RectSize() const {
    Vec2 parent = ParentSize();
    return {parent.x * (anchorMax.x - anchorMin.x) + size.x, parent.y * (anchorMax.y - anchorMin.y) + size.y};
}

void Node::SetRectSize(Vec2 rectSize) {
    Vec2 parent = ParentSize();
    // Inverts RectSize(): with a parent 1080 wide and anchors 0.25 to 0.75 the anchors supply 540,
    // so a width of 600 stores 60.
    size = {rectSize.x - parent.x * (anchorMax.x - anchorMin.x),
            rectSize.y - parent.y * (anchorMax.y - anchorMin.y)};
}

Rect Node::LocalRect() const {
    Vec2 s = RectSize();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

namespace {
// Where the pivot sits in the parent's local space, before `position` is added.
Vec2 AnchorReference(const Node& node) {
    Vec2 parentSize;
    Vec2 parentPivot{0, 0};
    if (const Node* parent = node.Parent()) {
        parentSize = parent->RectSize();
        parentPivot = parent->pivot;
    } else {
        parentSize = Node::RootSize();
    }
    // A stretched node's reference point depends on its own pivot, so changing the pivot shifts
    // it. With both x anchors at 1, a parent pivot of 0.5 and a parent width of 200, the result is
    // (1 - 0.5) * 200 = 100.
    Vec2 anchor{Lerp(node.anchorMin.x, node.anchorMax.x, node.pivot.x),
                Lerp(node.anchorMin.y, node.anchorMax.y, node.pivot.y)};
    // Parent rectangle minimum corner is -parentPivot * parentSize. A root's parent space is the
    // window with its origin at the bottom-left.
    return (anchor - parentPivot).Scaled(parentSize);
}
}  // namespace

Affine Node::LocalTransform() const {
    // Affine products apply the right factor first, so a point is scaled, then rotated, then
    // moved; another order would let the scale distort the rotation or the offset.
    Vec2 at = AnchorReference(*this) + position;
    Affine t = Affine::Translate(at);
    if (rotation != 0) t = t * Affine::Rotate(rotation);
    if (scale.x != 1 || scale.y != 1) t = t * Affine::Scale(scale);
    return t;
}

Affine Node::WorldTransform() const {
    Affine t = LocalTransform();
    // Each ancestor multiplies from the left, because its transform applies after those below it.
    for (const Node* n = parent_; n; n = n->parent_) t = n->LocalTransform() * t;
    return t;
}

Vec2 Node::WorldPosition() const {
    return WorldTransform().Apply({0, 0});
}

Vec2 Node::WorldToAnchoredPosition(Vec2 world) const {
    // Undoes LocalTransform()'s placement, where the pivot lands at the anchor reference plus
    // `position`. A parent with a singular transform inverts to the identity, so the world point
    // is then taken as parent-local.
    Vec2 inParent = parent_ ? parent_->WorldTransform().Inverse().Apply(world) : world;
    return inParent - AnchorReference(*this);
}

void Node::SetWorldPosition(Vec2 world) {
    position = WorldToAnchoredPosition(world);
}

float Node::WorldOpacity() const {
    float o = 1;
    for (const Node* n = this; n; n = n->parent_) o *= n->opacity;
    return o;
}

std::string Node::DisplayText() const {
    if (!text) return {};
    if (!text->key.empty()) return LookupText(text->key);
    return text->text;
}

void Node::AttachComponent(std::unique_ptr<Component> component) {
    component->node_ = this;
    Component* added = component.get();
    components_.push_back(std::move(component));
    // Runs last, when the node pointer is set and GetComponent() can already find the component.
    // The raw pointer stays valid even if OnAttached() attaches more components and the vector
    // grows.
    added->OnAttached();
}

void Node::RemoveComponent(Component* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [component](const auto& c) { return c.get() == component; });
    if (it == components_.end()) return;
    // Held until the function returns, so the component's destructor runs when the list no longer
    // contains it.
    std::unique_ptr<Component> doomed = std::move(*it);
    components_.erase(it);
}

void Node::Destroy() {
    // Keeps a node from being queued twice.
    if (destroying_) return;
    destroying_ = true;
    Reg().pendingDestroy.push_back(handle_);
}

void Node::FlushDestroyed() {
    auto& reg = Reg();
    // Destroying a node can mark more nodes (a component's destructor); loop until none are left.
    while (!reg.pendingDestroy.empty()) {
        // Swapping the queue out lets destructors call Destroy() without invalidating the loop;
        // their nodes are freed in the next pass of this same call.
        std::vector<NodeHandle> batch;
        batch.swap(reg.pendingDestroy);
        for (NodeHandle h : batch) {
            Node* node = h.Get();  // null when an ancestor in this batch already took it
            if (!node || !node->parent_) continue;
            std::unique_ptr<Node> doomed = node->Detach();
            doomed.reset();
        }
    }
}

}  // namespace Engine

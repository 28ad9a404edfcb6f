/*
 * Lays a string out on an arc by giving each character its own copy of a template node. SetText
 * drops the nodes of the previous text, splits the new one into UTF-8 characters, clones the
 * template per character and turns each clone about a common point. The clones are remembered as
 * handles, which Characters resolves again at each call.
 */
#include "ui/RoundLabel.h"

#include "engine/Math.h"

namespace Quillmere::UI::UIs {

// Works recursively, and the caller owns the returned tree, which has no parent yet. Components on
// the source are not carried over.
std::unique_ptr<Engine::Node> CloneNodeTree(const Engine::Node& source) {
    auto copy = std::make_unique<Engine::Node>(source.Name());
    copy->SetActive(source.Active());
    copy->anchorMin = source.anchorMin;
    copy->anchorMax = source.anchorMax;
    copy->pivot = source.pivot;
    copy->position = source.position;
    copy->size = source.size;
    copy->scale = source.scale;
    copy->rotation = source.rotation;
    copy->opacity = source.opacity;
    copy->image = source.image;
    copy->text = source.text;
    copy->button = source.button;
    copy->canvas = source.canvas;
    copy->clip = source.clip;
    copy->blocksInput = source.blocksInput;
    for (const auto& child : source.Children())
        if (!child->IsDestroying()) copy->AddChild(CloneNodeTree(*child));
    return copy;
}

std::vector<std::string> SplitCharacters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3, 0xF0 means 4. A stray
        // continuation byte counts as one character, so the loop always advances.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off at the end of the text yields the bytes that are left.
        if (i + len > text.size()) len = text.size() - i;
        out.push_back(text.substr(i, len));
        i += len;
    }
    return out;
}

Engine::Node* RoundLabel::Template() const {
    return GetNode().Find(templatePath);
}

std::vector<Engine::Node*> RoundLabel::Characters() const {
    std::vector<Engine::Node*> out;
    for (const auto& h : characters_)
        if (Engine::Node* n = h.Get(); n && !n->IsDestroying()) out.push_back(n);
    return out;
}

void RoundLabel::SetText(const std::string& text) {
    text_ = text;
    Engine::Node& label = GetNode();
    Engine::Node* tmpl = Template();
    // Destroy the active children (the characters shown before); the inactive template stays.
    for (const auto& child : label.Children())
        if (child->Active() && child.get() != tmpl && !child->IsDestroying()) child->Destroy();
    // Cleared before the early return, so without a template Characters() is empty while Text()
    // still gives the new text.
    characters_.clear();
    if (!tmpl) return;

    auto chars = SplitCharacters(text);
    const float n = static_cast<float>(chars.size());
    // Where the template's pivot sits in the label's space.
    Engine::Vec2 pivot0 = tmpl->LocalTransform().Apply({0, 0});
    for (size_t i = 0; i < chars.size(); ++i) {
        auto clone = CloneNodeTree(*tmpl);
        clone->SetName(tmpl->Name() + "_" + std::to_string(i));
        // Besides making the clone visible, this lets the next SetText find it, since that
        // destroys active children only.
        clone->SetActive(true);
        clone->Text().text = chars[i];
        clone->Text().key.clear();
        // With 4 characters and 10 degrees the angles are 15, 5, -5 and -15; a single character
        // gets 0.
        float angle = single_angle * (n - 1) / 2 - static_cast<float>(i) * single_angle;
        Engine::Vec2 moved = point + Engine::Affine::Rotate(angle).ApplyVector(pivot0 - point);
        // Adds only the shift, because position need not equal pivot0, for instance when the
        // anchors are not at the parent's origin.
        clone->position += moved - pivot0;
        clone->rotation += angle;
        Engine::Node& added = label.AddChild(std::move(clone));
        characters_.push_back(added.Handle());
    }
}

}  // namespace Quillmere::UI::UIs

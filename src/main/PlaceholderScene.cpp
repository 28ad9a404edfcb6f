/*
 * Builds the scene by adding child nodes to the given root: a stretched background, three centred
 * text lines and a card whose click handler plays a short scale animation.
 */
#include "main/PlaceholderScene.h"

#include "engine/Tween.h"

namespace Spades {

namespace {
Engine::Node& Label(Engine::Node& parent, const char* name, const char* text, float y, float size,
                    Engine::Color color) {
    // Both anchors sit at the parent's centre, so y is an offset from there, and the box is 1.6
    // times the text size high (120 gives 192).
    Engine::Node& n = parent.CreateChild(name);
    n.anchorMin = n.anchorMax = {0.5f, 0.5f};
    n.position = {0, y};
    n.size = {1000, size * 1.6f};
    n.Text().text = text;
    n.Text().size = size;
    n.Text().color = color;
    return n;
}
}  // namespace

void BuildPlaceholderScene(Engine::Node& root) {
    using Engine::Color;
    Engine::Node& felt = root.CreateChild("Table");
    felt.Stretch();
    felt.Image().color = Color::Hex(0x0d4a36ff);

    Label(root, "Title", "Spades ♠♥♣♦", 700, 120, Color::Hex(0xf2d06bff));
    Label(root, "Subtitle", "黑桃 · 单人搭档赛", 540, 72, Color::White());

    Engine::Node& card = root.CreateChild("Card");
    card.size = {300, 420};
    card.position = {0, -100};
    card.Image().color = Color::Hex(0xfaf7f0ff);
    Engine::Node& pip = card.CreateChild("Pip");
    pip.Stretch();
    pip.Text().text = "A♠";
    pip.Text().size = 150;
    pip.Text().color = Color::Hex(0x1a1a1aff);
    // The handler holds a handle, not a reference, and tests it at each click. Scale restarts from
    // 0.85, so repeated taps never add up.
    card.Button().onClick = [handle = card.Handle()] {
        if (Engine::Node* n = handle.Get()) {
            n->scale = {0.85f, 0.85f};
            Engine::Tween::Scale(*n, 1.0f, 0.35).SetEase(Engine::Ease::OutBack);
        }
    };

    Label(root, "Hint", "Tap the card", -500, 56, Color::Hex(0xcfe3d9ff));
}

}  // namespace Spades

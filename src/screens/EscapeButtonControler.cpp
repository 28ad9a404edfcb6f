/*
 * Ties a screen's back action to one button's click, reaching the button through its node handle
 * so that an action outliving the button does nothing.
 */
#include "screens/EscapeButtonControler.h"

#include "screens/BaseScene.h"

namespace Quillmere::ScenesManager {

void EscapeButtonControler::Bind() {
    BaseScene* scene = GetNode().GetComponentInParent<BaseScene>();
    if (!scene) return;
    Engine::NodeHandle handle = GetNodeHandle();
    // The screen holds a single action, so the last button bound replaces an earlier one.
    scene->OnEscClick = [handle] {
        if (Engine::Node* n = handle.Get())
            if (auto* self = n->GetComponent<EscapeButtonControler>()) self->Press();
    };
}

bool EscapeButtonControler::Press() const {
    const Engine::Node& node = GetNode();
    if (!node.ActiveInHierarchy() || node.IsDestroying()) return false;
    if (!node.button || !node.button->interactable || !node.button->onClick) return false;
    auto click = node.button->onClick;  // the click may destroy the button
    click();
    return true;
}

}  // namespace Quillmere::ScenesManager

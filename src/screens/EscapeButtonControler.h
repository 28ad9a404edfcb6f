#pragma once
// EscapeButtonControler: placed on a button inside a screen, it makes the back key press that button.
// When created (or when its screen is attached) it sets the enclosing screen's OnEscClick to an action
// that clicks the button, which acts only while the button is active and interactable.
#include "engine/Node.h"

namespace Quillmere::ScenesManager {

class EscapeButtonControler : public Engine::Component {
  public:
    // Binds the enclosing screen's back action (no effect when no screen encloses the button yet; the
    // screen binds it when it is attached).
    void Bind();
    // Clicks the button when it is active and interactable; true when it did.
    bool Press() const;
};

}  // namespace Quillmere::ScenesManager

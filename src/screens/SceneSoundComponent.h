#pragma once
// The open and close sounds of a screen, for layouts: {"type": "SceneSound"} on the screen's root node.
// "Opening" plays the Popup clip, "Closing" the Close clip (through the sound configuration).
#include "content/audio/MyAudioHelper.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class SceneSoundComponent : public Engine::Component, public Quillmere::ScenesManager::SceneAttachListener {
  public:
    void OnSceneAttached(Quillmere::ScenesManager::BaseScene& scene) override;

  private:
    SceneSound sound_;
};

// Registers the component type "SceneSound" for layouts (harmless to repeat).
void RegisterSceneSound();

}  // namespace Spades::Scenes

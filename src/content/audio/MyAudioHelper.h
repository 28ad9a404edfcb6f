#pragma once
// The one call game code uses for a sound effect, and the two components that play the screens' and
// buttons' sounds.
#include <string_view>

#include "content/audio/AudioConfig.h"

namespace Engine {
class Node;
}

namespace Spades {

class MyAudioHelper {
  public:
    // AudioHelper::Play(sound, duration) without call-back or fades. Game callers pass -1.
    static void PlaySound(const AudioClipPtr& sound, double duration = -1);
};

// Plays the open and close sounds of a screen: the screen passes its events ("Opening", "Closing", ...).
class SceneSound {
  public:
    static constexpr std::string_view kOpening = "Opening";
    static constexpr std::string_view kClosing = "Closing";
    void OnSceneEvent(std::string_view event) const;
};

// The click of a button: plays ButtonClick when the pointer goes down on a button that accepts input.
class ButtonSound {
  public:
    // Adds the click to the node's button (keeping what its press did before).
    static void Attach(Engine::Node& button);
    static void OnPointerDown(bool acceptsInput);
};

}  // namespace Spades

/*
 * Plays the short effects of screens and buttons: scene events and pointer presses pick a sound
 * from AudioConfig and pass it through PlaySound to the shared sound manager.
 */
#include "content/audio/MyAudioHelper.h"

#include "content/audio/AudioHelper.h"
#include "engine/Node.h"

namespace Spades {

void MyAudioHelper::PlaySound(const AudioClipPtr& sound, double duration) {
    Quillmere::Helpers::AudioHelper::GetSound().Play(sound, duration, {}, false, false);
}

void SceneSound::OnSceneEvent(std::string_view event) const {
    if (event == kOpening) MyAudioHelper::PlaySound(AudioConfig::Load().Popup, -1);
    if (event == kClosing) MyAudioHelper::PlaySound(AudioConfig::Load().Close, -1);
}

void ButtonSound::OnPointerDown(bool acceptsInput) {
    if (acceptsInput) MyAudioHelper::PlaySound(AudioConfig::Load().ButtonClick, -1);
}

void ButtonSound::Attach(Engine::Node& button) {
    Engine::ButtonPart& part = button.Button();
    auto previous = std::move(part.onPress);
    // The handler keeps a handle instead of a pointer, so a press after the node is gone plays no
    // click, yet the earlier handler still runs. interactable is read at the press, not here.
    Engine::NodeHandle handle = button.Handle();
    part.onPress = [handle, previous = std::move(previous)](const Engine::PointerEvent& e) {
        if (Engine::Node* node = handle.Get()) OnPointerDown(node->button && node->button->interactable);
        if (previous) previous(e);
    };
}

}  // namespace Spades

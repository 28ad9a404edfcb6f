#include "screens/SceneSoundComponent.h"

namespace Spades::Scenes {

void SceneSoundComponent::OnSceneAttached(Quillmere::ScenesManager::BaseScene& scene) {
    // The component lives on the screen's node, so it outlives every event of the screen.
    scene.AddListener([this](const std::string& state, Quillmere::ScenesManager::BaseScene&) {
        sound_.OnSceneEvent(state);
    });
}

void RegisterSceneSound() {
    Engine::RegisterComponent("SceneSound", [](Engine::Node& node, const nlohmann::json&) {
        node.AddComponent<SceneSoundComponent>();
    });
}

}  // namespace Spades::Scenes

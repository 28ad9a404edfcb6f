/*
 * Forwards the menu's requests to the customization screen and the debug menu.
 */
#include "app/MenuServices.h"

#include "app/debug/DebugMenu.h"
#include "app/screens/CustomizeScene.h"
#include "engine/App.h"

namespace Spades {

void GameCustomization::Open(const std::string& page) {
    Scenes::CustomizeScene::Open(page);
}

void GameDebugMenu::Open() {
    // Without a running engine app, nothing opens.
    if (Engine::App* engine = Engine::App::Current()) Debug::DebugMenu::Create(*engine);
}

}  // namespace Spades

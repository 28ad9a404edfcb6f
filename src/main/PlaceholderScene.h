#pragma once
// A small scene shown until the game's own start-up (the loading screen) takes over: the table felt, the
// title with the suit signs, a Chinese line, and a card that springs when tapped.
#include "engine/Node.h"

namespace Spades {

void BuildPlaceholderScene(Engine::Node& root);

}  // namespace Spades

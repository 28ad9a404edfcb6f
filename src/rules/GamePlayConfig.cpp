/*
 * Load and Set share one function-local static, so a reference from Load sees later Set calls.
 */
#include "rules/GamePlayConfig.h"

namespace Spades::Data {

namespace {
GamePlayConfig& Instance() {
    static GamePlayConfig config;
    return config;
}
}  // namespace

const GamePlayConfig& GamePlayConfig::Load() {
    return Instance();
}

void GamePlayConfig::Set(const GamePlayConfig& config) {
    Instance() = config;
}

}  // namespace Spades::Data

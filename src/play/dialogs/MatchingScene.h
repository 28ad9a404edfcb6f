#pragma once
// MatchingScene: the opponent search the multi-team table shows before a match. It says
// "seatch_opponent" for 3 s (longer while the network-error dialog that its close button opens is up),
// then shows full connection strength and "opponent_found" for 2 s.
//
//   co_await MatchingScene::Run();   // opens the search, runs it to its end and closes it
#include "engine/Routine.h"
#include "screens/BaseScene.h"

namespace Spades::Scenes {

class MatchingScene : public Quillmere::ScenesManager::BaseScene {
  public:
    static constexpr const char* kAddress = "Layouts/SearchOpponent";
    static constexpr double kSearch = 3.0;
    static constexpr double kRecheck = 3.0;
    static constexpr double kFound = 2.0;

    void Awake() override;
    // The search; the caller closes the screen afterwards.
    Engine::Routine OnStart();
    // Opens the search on the default layer (scale-in), runs OnStart and closes it (scale-out).
    static Engine::Routine Run();
    bool Found() const { return found_; }

  private:
    static Engine::Routine Search(Engine::NodeHandle self);
    bool found_ = false;
};

}  // namespace Spades::Scenes

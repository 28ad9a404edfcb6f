#pragma once
// The round end's plain confirmation, shown until the round result screens exist: both teams' round scores
// and match totals in two bars, and one button that continues the match as the result screen would.
#include <functional>
#include <string>

namespace Spades::Data {
struct TeamRoundResult;
}

namespace Spades::Scenes {
class ConfirmScene;
}

namespace Spades::Misc {

inline constexpr const char* kRoundEndAddress = "Layouts/RoundEndConfirm";

// Title: "play_result_title_relaxed" with the round; at the match end "you_won" or "you_lost".
std::string RoundEndTitle(const Data::TeamRoundResult& result, bool matchOver);
// A round score as the board shows it: "+62", "0", "-50".
std::string SignedScore(int value);
// Pops up the confirmation (scale-in); its button (or the back key) closes it and runs onContinue once.
Scenes::ConfirmScene* ShowRoundEndConfirm(const Data::TeamRoundResult& result, bool matchOver,
                                          std::function<void()> onContinue);
// Closes the open round-end confirmation without running its continuation (false when none is open).
bool CloseRoundEndConfirm();

}  // namespace Spades::Misc

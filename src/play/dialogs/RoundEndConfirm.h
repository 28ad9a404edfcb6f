#pragma once
// The round end's plain confirmation, shown until the round result screens exist: both teams' round scores
// and match totals, and one button that continues the match as the result screen would.
#include <functional>
#include <string>

namespace Spades::Data {
struct TeamRoundResult;
}

namespace Spades::Scenes {
class ConfirmScene;
}

namespace Spades::Misc {

// The text the confirmation shows (one line per team, the human's team first).
std::string RoundEndText(const Data::TeamRoundResult& result);
// Title: "play_result_title_relaxed" with the round; at the match end "you_won" or "you_lost".
std::string RoundEndTitle(const Data::TeamRoundResult& result, bool matchOver);
// Pops up the confirmation (scale-in); its button (or the back key) closes it and runs onContinue once.
Scenes::ConfirmScene* ShowRoundEndConfirm(const Data::TeamRoundResult& result, bool matchOver,
                                          std::function<void()> onContinue);

}  // namespace Spades::Misc

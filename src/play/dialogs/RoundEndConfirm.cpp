#include "play/dialogs/RoundEndConfirm.h"

#include <memory>

#include "app/dialogs/ConfirmScene.h"
#include "content/localization/LocalizationHelper.h"
#include "rules/Team.h"

namespace Spades::Misc {

using Quillmere::Localization::GetFormat;
using Quillmere::Localization::GetText;

namespace {
std::string Signed(int value) {
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

const Data::Team* TeamOf(const Data::TeamRoundResult& result, bool mine) {
    for (const auto& team : result.Teams)
        if (team && team->IsMyTeam == mine) return team.get();
    return nullptr;
}
}  // namespace

std::string RoundEndText(const Data::TeamRoundResult& result) {
    std::string text;
    for (bool mine : {true, false}) {
        const Data::Team* team = TeamOf(result, mine);
        if (!team) continue;
        if (!text.empty()) text += "\n";
        text += GetText(mine ? "us" : "them") + "   " + GetText("score_table_hand_score") + " " +
                Signed(team->TotalRoundScore()) + "   " + GetText("score_table_total_score") + " " +
                std::to_string(team->MatchScore);
    }
    return text;
}

std::string RoundEndTitle(const Data::TeamRoundResult& result, bool matchOver) {
    if (matchOver) {
        const Data::Team* us = TeamOf(result, true);
        const Data::Team* them = TeamOf(result, false);
        bool won = us && them && us->MatchScore > them->MatchScore;
        return GetText(won ? "you_won" : "you_lost");
    }
    return GetFormat("play_result_title_relaxed", "normal_regions", result.Round);
}

Scenes::ConfirmScene* ShowRoundEndConfirm(const Data::TeamRoundResult& result, bool matchOver,
                                          std::function<void()> onContinue) {
    auto once = std::make_shared<std::function<void()>>(std::move(onContinue));
    return Scenes::ConfirmScene::Show(RoundEndTitle(result, matchOver), RoundEndText(result),
                                      GetText(matchOver ? "new_game" : "next"), "",
                                      [once](const std::string&) {
                                          auto run = std::move(*once);
                                          *once = nullptr;
                                          if (run) run();
                                      });
}

}  // namespace Spades::Misc

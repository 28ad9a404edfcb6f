/*
 * Fills and opens a simple two-team score dialog at the end of a round and remembers it in g_open,
 * so that it can be closed from outside. The continuation runs from the dialog's answer, or at
 * once when the dialog cannot be made. CloseRoundEndConfirm takes the other way out: it closes the
 * dialog and leaves the continuation unrun.
 */
#include "play/dialogs/RoundEndConfirm.h"

#include <memory>

#include "content/localization/LocalizationHelper.h"
#include "rules/Team.h"
#include "screens/MySceneManager.h"
#include "screens/SceneEffects.h"
#include "screens/dialogs/ConfirmScene.h"

namespace Spades::Misc {

using Engine::Node;
using Quillmere::Localization::GetFormat;
using Quillmere::Localization::GetText;
using Quillmere::ScenesManager::MySceneManager;
using Quillmere::ScenesManager::SceneEffects;
using Scenes::ConfirmScene;

namespace {
Engine::NodeHandle g_open;

// Gives the first team of the wanted side, or null when the result lacks it. The pointer belongs
// to the result and must not outlive it.
const Data::Team* TeamOf(const Data::TeamRoundResult& result, bool mine) {
    for (const auto& team : result.Teams)
        if (team && team->IsMyTeam == mine) return team.get();
    return nullptr;
}

void SetText(Node& root, const std::string& path, const std::string& text) {
    if (Node* n = root.Find(path)) {
        n->Text().key.clear();
        n->Text().text = text;
    }
}
}  // namespace

std::string SignedScore(int value) {
    return value > 0 ? "+" + std::to_string(value) : std::to_string(value);
}

std::string RoundEndTitle(const Data::TeamRoundResult& result, bool matchOver) {
    if (matchOver) {
        const Data::Team* us = TeamOf(result, true);
        const Data::Team* them = TeamOf(result, false);
        // Only a strictly higher total wins: 500 against 500, or a missing team, gives "you_lost".
        bool won = us && them && us->MatchScore > them->MatchScore;
        return GetText(won ? "you_won" : "you_lost");
    }
    return GetFormat("play_result_title_relaxed", "normal_regions", result.Round);
}

ConfirmScene* ShowRoundEndConfirm(const Data::TeamRoundResult& result, bool matchOver,
                                  std::function<void()> onContinue) {
    auto* scene = MySceneManager::GetDefault().Popup<ConfirmScene>(kRoundEndAddress, SceneEffects::ScaleIn());
    if (!scene) {
        // Without the confirmation the match still goes on.
        if (onContinue) onContinue();
        return nullptr;
    }
    Node& root = scene->GetNode();
    for (bool mine : {true, false}) {
        const Data::Team* team = TeamOf(result, mine);
        std::string row = std::string("Root/Content/Scores/") + (mine ? "Us" : "Them");
        SetText(root, row + "/Round", team ? SignedScore(team->TotalRoundScore()) : "");
        SetText(root, row + "/Total", team ? std::to_string(team->MatchScore) : "");
    }
    // Copies of the answer callback share this one continuation, so emptying it below counts for
    // all of them.
    auto once = std::make_shared<std::function<void()>>(std::move(onContinue));
    scene->OnStart(RoundEndTitle(result, matchOver), "", GetText(matchOver ? "new_game" : "next"), "",
                   [once](const std::string&) {
                       // The handle is cleared and the continuation taken out before it runs,
                       // because it may open the next confirmation; clearing afterwards would
                       // forget that new dialog.
                       g_open = {};
                       auto run = std::move(*once);
                       *once = nullptr;
                       if (run) run();
                   });
    g_open = scene->GetNodeHandle();
    return scene;
}

bool CloseRoundEndConfirm() {
    // The node is fetched before the handle is cleared. A second call therefore finds nothing and
    // returns false.
    Node* n = g_open.Get();
    g_open = {};
    auto* scene = n && !n->IsDestroying() ? n->GetComponent<ConfirmScene>() : nullptr;
    return scene && scene->CloseScaleOut();
}

}  // namespace Spades::Misc

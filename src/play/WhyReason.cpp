// "Why did my partner do that?": a computer seat's card on the table, held down, shows the reason the
// seat chose it - the rule of the lists that fired, or for the expert player the sampled average that
// decided - as a sentence in the player's language.
#include "ai/Reasons.h"
#include "content/localization/LocalizationHelper.h"
#include "play/GamePlay.h"
#include "rules/Match.h"
#include "rules/Player.h"

namespace Spades::Misc {

void GamePlay::OnTableCardLongPress(int card) {
    if (_match == nullptr) return;
    for (Data::Player* seat : _match->Players) {
        if (seat == nullptr || seat->IsMe || seat->TableCard != card) continue;
        const Data::SeatReason* why = seat->ReasonFor(card);
        const char* key = why != nullptr ? Ai::ReasonKey(*why) : nullptr;
        if (key == nullptr) return;
        const std::string sentence = Ai::FormatReason(Quillmere::Localization::GetText(key), *why);
        view_.ShowReason(seat->PlayerIndex, card, sentence);
        return;
    }
}

}  // namespace Spades::Misc

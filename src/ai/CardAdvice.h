#pragma once
// The card advice of the computer players, beside HandPokers::Hint (declared with the hand model):
// the human seat's hint, the discard choice on precomputed remaining numbers, and the information line.
#include <string>

#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/Player.h"

namespace Spades::Data {

// The advice for a seat on its turn in the match it sits in: HandPokers::Hint with the match's current
// trick starter and SpadesBroken, no match argument and simulate = false. This is what the human's hint
// button, the human's play countdown and the computer seats' turn ask. nullptr without a hand or cards.
// Inline: every computer seat's card goes through it.
inline Poker* HintCard(Player& seat) {
    if (!seat.HandPokers) return nullptr;
    const Match* match = seat._match;
    Player* starter = match != nullptr ? match->GetTrickStarter() : nullptr;
    const bool broken = match != nullptr && match->SpadesBroken;
    return seat.HandPokers->Hint(seat, starter, broken, nullptr, false);
}

// The discard choice (first step that yields a card): the smallest side card of the shortest suit among
// the side cards that are not sure winners; else the smallest side card of a suit that `next` or
// `previous` has shown out of; else the smallest side card; else nullptr (spades only).
Poker* DiscardChoice(const HandPokers& hand, const RemainingMasks& remaining, const Player* next,
                     const Player* previous);

namespace HintDetail {
// Set by HandPokers::Hint on every card it chooses.
extern thread_local constinit const char* lastHintRule;
}  // namespace HintDetail

// The message template of the rule that chose the last card on this thread (one of HintTexts), nullptr
// before any. The "why" of a computer seat's card is read from it, on every card.
inline const char* LastHintRule() {
    return HintDetail::lastHintRule;
}

// Fills a message template: {0} trick number, {1} seat index, {2} and {3} cards in their text form
// (an absent card is written as nothing).
std::string FormatHintLine(const char* text, int trickNumber, int seatIndex, const Poker* arg2,
                           const Poker* arg3);

}  // namespace Spades::Data

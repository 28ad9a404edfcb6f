#pragma once
// Why a computer seat chose its bid or card: a translation key and the values its sentence names.
// The sentence is looked up by key when it is shown (English and Chinese texts under assets/), and
// FormatReason fills its placeholders:
//   {0} the card (its short text, e.g. ♠A) or the bid the reason is about
//   {1} {2} other cards named by the reason (the winning card, the runner-up card)
//   {3} {4} {5} numbers (sampled deals, average points, a margin, a share in percent)
// Keeping the reason as plain values makes recording one for every decision cost next to nothing.
#include <array>
#include <string>

#include "ai/CardAdvice.h"
#include "rules/SeatBrain.h"

namespace Spades::Ai {

using SeatReason = Data::SeatReason;

// The translation key of a reason (for a rule lists' card, the key of the rule that decided); nullptr
// when there is none.
const char* ReasonKey(const SeatReason& reason);

// Fills the placeholders of `sentence` (the translated text of reason.key) with the reason's values.
std::string FormatReason(const std::string& sentence, const SeatReason& reason);

// The reason of the card advice's rule that decided last on this thread (the rule lists of the
// computer players), with the chosen and the winning card. key nullptr when no rule decided yet.
inline SeatReason RuleCardReason(int card, int winningCard) {
    SeatReason r;
    r.rule = Data::LastHintRule();
    r.subject = card;
    r.cards = {winningCard, -1};
    return r;
}
// The reason of a bid given by the bid advice for a hand (card indices), naming its four terms.
SeatReason RuleBidReason(int bid, unsigned long long handMask, bool predetermined);

// Every key of the reasons' texts (and the title of the reason panel), for the check that both languages
// carry each.
const std::array<const char*, 58>& AllReasonKeys();

}  // namespace Spades::Ai

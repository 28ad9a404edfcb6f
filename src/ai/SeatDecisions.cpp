/*
 * Decides a computer seat's bid and card and stores the reason with the seat. A brain set on the
 * seat comes first, then the default brain its match and settings give it, and the rule lists
 * answer when there is no brain or the brain returns no card. ExpertBrain adapts the expert player
 * to this interface: it builds a view of the seat, asks for a choice and turns a chosen index back
 * into a card object of the hand.
 */
#include "ai/SeatDecisions.h"

#include <algorithm>
#include <string_view>

#include "ai/CardAdvice.h"
#include "ai/Reasons.h"
#include "ai/SeatView.h"
#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/MatchSettings.h"
#include "rules/Player.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

namespace {

SeatBrain* BrainOf(const Player& seat) {
    return seat.Brain != nullptr ? seat.Brain : Ai::DefaultBrainFor(seat);
}

// Returns -1 when no card is winning yet. A winning card already collected belongs to a finished
// trick and does not count either.
int WinningCardOf(const Player& seat) {
    const Match* m = seat._match;
    if (m == nullptr || m->_biggestTrickPoker == nullptr || m->_biggestTrickPoker->Collected) return -1;
    return m->_biggestTrickPoker->Index;
}

// Card reasons are appended, one for each decided card, whereas the bid reason is overwritten.
void Record(Player& seat, int card, const SeatReason& why) {
    seat.CardReasons.emplace_back(card, why);
}

}  // namespace

Poker* DecideCard(Player& seat) {
    // When the brain returns nullptr, its `why` is dropped with this scope and the rule lists
    // decide instead.
    if (SeatBrain* brain = BrainOf(seat)) {
        SeatReason why;
        if (Poker* card = brain->Card(seat, why)) {
            Record(seat, card->Index, why);
            return card;
        }
    }
    Poker* card = HintCard(seat);
    // HintCard has to run first: RuleCardReason reads the rule that decided last on this thread.
    if (card != nullptr) Record(seat, card->Index, Ai::RuleCardReason(card->Index, WinningCardOf(seat)));
    return card;
}

int DecideBid(Player& seat, int advice, bool specify) {
    if (!specify) {
        if (SeatBrain* brain = BrainOf(seat)) {
            SeatReason why;
            // Keeps a brain's answer within the 13 tricks of a round; 15 would be stored as 13.
            const int bid = std::clamp(brain->Bid(seat, advice, why), 0, 13);
            seat.BidReason = why;
            return bid;
        }
    }
    Ai::CardMask hand = 0;
    for (int c : seat.HandCards)
        if (c >= 0 && c < 52) hand |= Ai::Bit(c);
    seat.BidReason = Ai::RuleBidReason(advice, hand, specify);
    return advice;
}

}  // namespace Spades::Data

namespace Spades::Ai {

int ExpertBrain::Bid(Data::Player& seat, int /*advice*/, Data::SeatReason& why) {
    const ExpertChoice choice = player_.ChooseBid(ViewOf(seat));
    why = choice.reason;
    return choice.value;
}

Data::Poker* ExpertBrain::Card(Data::Player& seat, Data::SeatReason& why) {
    if (!seat.HandPokers) return nullptr;
    const ExpertChoice choice = player_.ChooseCard(ViewOf(seat));
    if (choice.value < 0) return nullptr;
    Data::Poker* found = nullptr;
    seat.HandPokers->EachPoker([&](Data::Poker* p) {
        if (p->Index == choice.value) found = p;
    });
    // Checks the choice against the seat's own hand and playable suits. On a mismatch `why` stays
    // untouched and the nullptr sends DecideCard to the rule lists.
    const std::vector<int> legal = seat.AvailableSuits();
    if (found == nullptr || std::find(legal.begin(), legal.end(), found->Suit()) == legal.end()) {
        Platform::LogError("Expert", "the expert chose a card the seat cannot play: " +
                                         Data::Poker::ToString(choice.value) + " for " + seat.ToString());
        return nullptr;
    }
    why = choice.reason;
    return found;
}

namespace {
// The expert of this thread, made on first use; out of line, so that the checks before it stay small
// enough to sit in every card's decision.
[[gnu::noinline]] ExpertBrain* ThreadExpertBrain() {
    // One expert serves all the seats decided on this thread, so its state carries over between
    // them, and the pointer must not outlive the thread.
    thread_local ExpertBrain brain;
    return &brain;
}
}  // namespace

Data::SeatBrain* DefaultBrainFor(const Data::Player& seat) {
    // Only a partnership match seats its players in teams.
    if (seat.IsMe || seat._match == nullptr || seat._match->IsTutorialMatch || seat.team == nullptr)
        return nullptr;
    const auto* match = static_cast<const Data::TeamMatch*>(seat._match);
    const bool expert = seat.IsPartner ? Data::MatchSettings::Current().ExpertPartner()
                                       : std::string_view(match->Mode) == "Hard";
    return expert ? ThreadExpertBrain() : nullptr;
}

}  // namespace Spades::Ai

/*
 * Decides whether a restored match is consistent enough to play on, and returns a description of
 * the first fault found. The checks go from the outside in: state, seats and teams, then, for a
 * hand in play, the cards. Later steps index and dereference what earlier ones have proved, so
 * their order matters. The match itself is only read.
 */
#include "save/Resume.h"

#include <algorithm>
#include <array>
#include <set>

#include "platform/Log.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

namespace {

bool ValidMatchState(MatchState s) {
    // The bounds are tied to the enumeration, so a state added beyond 7 would be refused until
    // this range grows.
    return static_cast<int>(s) >= 0 && static_cast<int>(s) <= 7;
}
bool ValidPlayerState(PlayerState s) {
    return static_cast<int>(s) >= 0 && static_cast<int>(s) <= 5;
}
bool ValidCard(int c) {
    return c >= 0 && c <= 51;
}
}  // namespace

std::optional<std::string> CheckRestoredMatch(const TeamMatch& m) {
    if (!ValidMatchState(m.State)) return "state " + std::to_string(static_cast<int>(m.State));
    // A new match is accepted at once, before seats and teams are looked at.
    if (m.State == MatchState::NewMatch) return std::nullopt;
    if (m.Players.size() != 4 || m.OurTeam == nullptr || m.TheirTeam == nullptr)
        return "seats or teams damaged";
    std::set<std::string> ids;
    for (size_t i = 0; i < m.Players.size(); ++i) {
        const Player* p = m.Players[i];
        if (p == nullptr) return "a seat is missing";
        if (!ValidPlayerState(p->State)) return "seat state " + std::to_string(static_cast<int>(p->State));
        // insert reports false for an id already in the set, which is how a duplicate shows.
        if (!ids.insert(p->PlayerId).second) return "two seats share an id";
        if (p->IsMe != (i == 0)) return "the human is not seat 0";
    }
    // Relies on the order of the MatchState values: states before DealCards may still have a round
    // below 1.
    if (m.Round < 1 && m.State >= MatchState::DealCards) return "round " + std::to_string(m.Round);

    const bool dealt = m.State == MatchState::WaitBid || m.State == MatchState::PlayTrick ||
                       m.State == MatchState::TrickOver;
    // In the other states the cards are not examined, and the match passes on its seats and round
    // alone.
    if (!dealt) return std::nullopt;

    if (m.CurrentRoundTricks.size() > 13) return "more than 13 trick records";
    if (m.GetTrickStarter() == nullptr) return "trick starter is no seat";

    std::array<int, 52> seen{};
    // Counts a card in hands and tricks alike, failing on its second sighting. The range test must
    // come first because the card indexes the array.
    auto count = [&](int card) -> bool {
        if (!ValidCard(card)) return false;
        return ++seen[card] == 1;
    };
    std::multiset<int> hands;
    for (const Player* p : m.Players) {
        if (p->HandCards.size() > 13) return "a hand holds more than 13 cards";
        for (int c : p->HandCards) {
            if (!count(c)) return "card " + std::to_string(c) + " is out of range or held twice";
            hands.insert(c);
        }
    }
    for (size_t t = 0; t < m.CurrentRoundTricks.size(); ++t) {
        const Trick* trick = m.CurrentRoundTricks[t].get();
        if (trick == nullptr) return "a trick record is missing";
        if (trick->PlayerSteps.size() > 4) return "a trick holds more than four cards";
        // Only the last trick record may be unfinished.
        if (t + 1 < m.CurrentRoundTricks.size() && !trick->IsCompleted())
            return "an earlier trick is incomplete";
        for (const auto& step : trick->PlayerSteps) {
            if (step.Seat < 0 || step.Seat >= static_cast<int>(m.Players.size()))
                return "a trick step names no seat";
            if (!count(step.Card))
                return "played card " + std::to_string(step.Card) + " is out of range or twice";
        }
    }
    // Duplicates have already been refused, so a count other than 1 here means a card that turned
    // up nowhere.
    for (int c = 0; c < 52; ++c)
        if (seen[c] != 1) return "the hands and tricks do not hold all 52 cards";

    // Comparing multisets ignores the order of the cards but still notices one listed twice.
    std::multiset<int> remaining(m.RemainingCards.begin(), m.RemainingCards.end());
    if (remaining != hands) return "the remaining cards are not the cards in the hands";

    // Cards on the table belong to the current trick, played by their seats.
    const Trick* current = m.CurrentTrick();
    for (size_t seat = 0; seat < m.Players.size(); ++seat) {
        const Player* p = m.Players[seat];
        // A value of -1 means that the seat has no card on the table.
        if (p->TableCard == -1) continue;
        if (!ValidCard(p->TableCard) || current == nullptr) return "a table card outside the current trick";
        bool found = std::any_of(current->PlayerSteps.begin(), current->PlayerSteps.end(),
                                 [&](const PlayerStepData& s) {
                                     return s.Seat == static_cast<int>(seat) && s.Card == p->TableCard;
                                 });
        if (!found) return "a table card outside the current trick";
    }
    // Every seat of the trick being played has its card on the table, and every hand holds what the
    // tricks left it: 13 less one per finished trick, less one when it played to the current trick.
    size_t finished = 0;
    for (const auto& t : m.CurrentRoundTricks)
        if (t->IsCompleted()) ++finished;
    // Stays null when the current trick is complete; that trick is then already counted in
    // finished and must not be taken off a hand twice.
    const Trick* open = current != nullptr && !current->IsCompleted() ? current : nullptr;
    for (size_t seat = 0; seat < m.Players.size(); ++seat) {
        const Player* p = m.Players[seat];
        bool played = false;
        if (open != nullptr) {
            for (const auto& s : open->PlayerSteps) {
                if (s.Seat != static_cast<int>(seat)) continue;
                // The loop above went from table to trick; this one goes from trick to table, and
                // also refuses a second card by the same seat.
                if (played || p->TableCard != s.Card)
                    return "a card of the current trick is not on the table";
                played = true;
            }
        }
        // With five finished tricks, a seat that has played to the sixth must hold 7 cards: 7 + 5
        // + 1 = 13. One still to play holds 8.
        if (p->HandCards.size() + finished + (played ? 1 : 0) != 13)
            return "a hand does not hold the cards the tricks left it";
    }
    // After the bidding every seat has bid.
    if (m.State != MatchState::WaitBid) {
        for (const Player* p : m.Players)
            if (p->State < PlayerState::WaitPlayTrick) return "a seat has not bid";
    }
    return std::nullopt;
}

}  // namespace Spades::Data

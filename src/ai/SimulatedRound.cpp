/*
 * Plays the current round out on clones, using the bid and card advice for all four seats, and
 * reports bids and tricks. Each clone first bids and is then linked to the other clones, so that
 * no step of the play reaches a real player. The trick loop passes cards from hand to table,
 * tracks the winning card and lets its owner lead next. It ends after 13 tricks, when a hand is
 * empty or when no card is advised.
 */
#include "ai/SimulatedRound.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/Player.h"

namespace Spades::Data {

namespace {

// Removes one occurrence at most and does nothing when the value is absent.
void RemoveFirst(std::vector<int>& list, int value) {
    if (auto it = std::find(list.begin(), list.end(), value); it != list.end()) list.erase(it);
}

// The copy whose PlayerIndex equals that of `real`, or by seat position when `real` is missing.
Player* CopyOf(const std::vector<std::unique_ptr<Player>>& copies, const Player* real, int fallbackSeat) {
    const int index = real != nullptr ? real->PlayerIndex : fallbackSeat;
    for (const auto& c : copies)
        if (c->PlayerIndex == index) return c.get();
    // Wraps the position into 0..3: seat 3's next is 4, which becomes 0, and seat 2's previous is
    // 5, which becomes 1.
    return copies[static_cast<size_t>(((fallbackSeat % 4) + 4) % 4)].get();
}

}  // namespace

SimulatedRoundResult SimulatePlay(const Match& match) {
    SimulatedRoundResult result;
    if (match.Players.size() != 4 || std::any_of(match.Players.begin(), match.Players.end(),
                                                 [](const Player* p) { return p == nullptr; })) {
        Platform::LogWarn("SimulatePlay", "the match has no four seats; nothing simulated");
        return result;
    }

    // 1. Copies of the match and the seats; each copy bids its advice.
    std::unique_ptr<Match> copyMatch = match.Clone();
    std::vector<std::unique_ptr<Player>> copies;
    for (const Player* real : match.Players) {
        std::unique_ptr<Player> copy = real->SimulatePlayClone();
        // A clone without card objects gets them from its card indices. Their owner must be the
        // clone, because the trick winner is found through Owner; the clone's address stays the
        // same when its unique_ptr moves into the vector.
        if (!copy->HandPokers) {
            std::vector<std::unique_ptr<Poker>> pokers;
            for (int card : copy->HandCards)
                if (card >= 0 && card <= 51)
                    pokers.push_back(std::make_unique<Poker>(card, copy.get(), copy->PlayerIndex));
            copy->HandPokers = std::make_unique<HandPokers>(std::move(pokers), true);
        }
        int maxBid = 13;
        bool specify = false;
        copy->RoundBid = copy->HintBidV2(maxBid, specify);
        copies.push_back(std::move(copy));
    }

    // 2. Links between the copies.
    for (size_t i = 0; i < 4; ++i) {
        // Linking needs a second pass, since a seat's neighbours may be cloned after it.
        const Player* real = match.Players[i];
        Player* copy = copies[i].get();
        const int seat = static_cast<int>(i);
        copy->Next = CopyOf(copies, real->Next, seat + 1);
        copy->Previous = CopyOf(copies, real->Previous, seat + 3);
        copy->Partner = CopyOf(copies, real->Partner, seat + 2);
    }

    // 3. The round starter leads; spades start unbroken.
    Player* leader = copies[0].get();
    for (const auto& c : copies)
        if (c->PlayerId == match.RoundStarter) leader = c.get();
    bool spadesBroken = false;

    // 4. The tricks, while every copy holds a card.
    auto everyoneHolds = [&] {
        // Checked before each trick, so hands of 13, 13, 12 and 13 cards give at most 12 tricks.
        return std::all_of(copies.begin(), copies.end(),
                           [](const auto& c) { return c->HandPokers->Count() > 0; });
    };
    for (int trick = 0; trick < 13 && everyoneHolds(); ++trick) {
        // Resetting TablePoker destroys the last trick's cards. That is why the leader is carried
        // over as a player and `winning` starts again from nullptr.
        for (const auto& c : copies) {
            c->TableCard = -1;
            c->TablePoker.reset();
        }
        Player* seat = leader;
        Poker* winning = nullptr;
        bool complete = true;
        for (int k = 0; k < 4; ++k) {
            Poker* card = seat->HandPokers->Hint(*seat, leader, spadesBroken, copyMatch.get(), true);
            if (card == nullptr) {
                complete = false;
                break;
            }
            // The index is read before Out hands the card over; from then on TablePoker owns it,
            // and `winning` points there.
            const int index = card->Index;
            seat->TablePoker = seat->HandPokers->Out(card);
            seat->TableCard = index;
            RemoveFirst(seat->HandCards, index);
            // Keeps the cloned match in step, because the next seat's hint is given that match.
            copyMatch->RemoveRemainingCard(index);
            if (Poker::IsSpade(index)) spadesBroken = true;
            // The first card wins until a later one beats it, so the order of play matters to this
            // comparison.
            if (winning == nullptr || seat->TablePoker->BigThan(*winning)) winning = seat->TablePoker.get();
            seat = seat->Next;
        }
        // An unfinished trick counts for nobody, yet cards already laid in it have left their
        // hands and show up in CardsPlayed.
        if (!complete || winning == nullptr) break;
        Player* winner = winning->Owner;
        if (winner == nullptr) break;
        ++winner->RoundTricks;
        leader = winner;
        ++result.Tricks;
    }

    // 5. Each seat's bid and tricks.
    for (size_t i = 0; i < 4; ++i) {
        const Player& c = *copies[i];
        SimulatedSeat& out = result.Seats[i];
        out.PlayerIndex = c.PlayerIndex;
        out.RoundBid = c.RoundBid;
        out.RoundTricks = c.RoundTricks;
        // The clone starts with the real hand, so the difference is what it played: 13 real cards
        // and none left give 13.
        out.CardsPlayed = static_cast<int>(match.Players[i]->HandCards.size() - c.HandCards.size());
        Platform::LogInfo("SimulatePlay", "玩家" + std::to_string(c.PlayerIndex) + "：叫分" +
                                              std::to_string(c.RoundBid) + "，得分" +
                                              std::to_string(c.RoundTricks) + "。");
    }
    // Valid means the simulation ran; it is also true when play stopped early, so Tricks tells how
    // far it got.
    result.Valid = true;
    return result;
}

}  // namespace Spades::Data

#pragma once
// Player: one seat of a match. The four seats are owned by the per-mode record (save layer) and shared by
// pointer with the match; a seat points to its match, team and neighbours (rebuilt after a load).
// The seat owns its hand model (HandPokers, which owns the seat's card objects) and the card object it has
// put on the table (TablePoker) until the trick is cleared.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rules/MatchState.h"
#include "rules/Poker.h"
#include "rules/SeatBrain.h"

namespace Spades::Data {

class HandPokers;
class Match;
class Team;

// Whether two seat ids are the same text. The walks of the match ask this several times per card; the ids
// are compared eight letters at a time without a library call.
inline bool SameId(const std::string& a, const std::string& b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t u = 0;
        uint64_t v = 0;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v) return false;
    }
    for (; i < n; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

class Player {
  public:
    Player();
    Player(std::string playerId, std::string nickname, std::string avatar, bool isMe);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // ---- saved ----
    std::string PlayerId;  // the human's own identifier; computer seats a 32-hex-digit GUID text
    std::string Nickname;  // computer seats "Player1".."Player3"
    std::string Avatar;
    PlayerState State = PlayerState::None;
    std::vector<int> HandCards;  // cards held, in the order taken
    int TableCard = -1;          // card played to the current trick, -1 when none
    int PlayerIndex = 0;         // seat index 0..3
    bool IsMe = false;
    bool IsPartner = false;
    int RoundTricks = 0;
    int RoundBid = 0;  // 0 is nil
    int MatchScore = 0;
    int RoundScore = 0;
    int MatchBag = 0;
    bool HaveBid = false;
    bool HaveDealBlindNil = false;
    bool NilBroken = false;
    bool BlindNil = false;
    std::vector<int> RunOutSuits;  // suits the seat failed to follow this round, each once
    int RestartRoundsCount = 0;

    // ---- not saved ----
    Team* team = nullptr;
    std::unique_ptr<::Spades::Data::HandPokers> HandPokers;  // the hand as card objects grouped by suit
    std::unique_ptr<Poker> TablePoker;                       // the object of TableCard
    Match* _match = nullptr;
    Player* Previous = nullptr;
    Player* Next = nullptr;
    Player* Partner = nullptr;
    float _waitForSpadesBrokenTime = 0.f;  // the spades-broken wait of this seat's last card
    Poker* _hintPoker = nullptr;           // card highlighted by the hint button
    SeatBrain* Brain = nullptr;            // decides for the seat instead of the rule lists (not owned)
    SeatReason BidReason;                  // why the seat bid what it bid this round
    // Why the seat played each of its cards this round (card index, reason), in playing order.
    std::vector<std::pair<int, SeatReason>> CardReasons;

    // The reason recorded for a card this seat played this round, nullptr when none.
    const SeatReason* ReasonFor(int card) const {
        for (const auto& [c, why] : CardReasons)
            if (c == card) return &why;
        return nullptr;
    }

    // State >= WaitPlayTrick and RoundBid == 0.
    bool IsNil() const { return State >= PlayerState::WaitPlayTrick && RoundBid == 0; }
    // "Player {0} HandCard {1} State {2}"
    std::string ToString() const;

    void NewMatch() { RestartRoundsCount = 0; }
    // Seat index and match; the table binds the seat's elements (observer).
    void AssignSeat(int playerIndex, Match* match);
    void JoinTeam(Team* t);
    void SitDown();
    // Previous = (i+3)%4, Next = (i+1)%4, Partner = (i+2)%4 of the match's seat list.
    void RecordOthers();
    void TakeCard(int cardIndex) { HandCards.push_back(cardIndex); }
    void NewRound();

    // Copy for result records: ids, names, flags, team, tricks, bid, scores, NilBroken and Next (the same
    // seat); hand empty and State None.
    std::unique_ptr<Player> Clone() const;
    // The fields Clone() copies, into `copy`, an earlier Clone() of a seat that nothing has changed since.
    void CopyInto(Player& copy) const;
    // Clone() plus a copy of HandCards and a copied hand owned by the copy.
    std::unique_ptr<Player> SimulatePlayClone() const;

    // Data steps of making the seat's card objects: with existing objects they are re-sorted; otherwise one
    // card object per HandCards entry builds the hand model. Dealing: State = WaitBid. Resuming with a
    // TableCard >= 0 and no table object: a face-up, unclickable table object is made.
    void OrderCards(bool dealing, bool sortDesc);

    // The legal-play rule for this seat now: the suits it may play (leading: no spades while they are not
    // broken unless it holds only spades; following: the led suit when held, else any suit).
    std::vector<int> AvailableSuits() const;
    // Marks the seat's card objects playable (Clickable) by that rule, or none with forceUnavailable;
    // returns the playable cards in the hand's visit order.
    std::vector<Poker*> ToggleAvailableSuit(bool forceUnavailable);

    // The seat's bid (a computer seat's advice or the human's choice): RoundBid, HaveBid, the team's bid,
    // the nil counters of the match, State = WaitPlayTrick.
    void ApplyBid(int bid);

    // Plays a card object of this seat's hand (Player.PutCard data steps); returns the seconds to wait.
    float PutCard(Poker* card, float delay);
    // The seat's part of the end of a trick; returns the seconds its collect animation takes.
    float TrickOver();
    void WinTrick();
    // End of the trick's collect animation: State = WaitPlayTrick, the table card object is removed.
    void ClearTableCard();
    // Per-seat round end.
    void RoundOver(bool& nilSuccess);
    // The seat's own round figure; consumes MatchBag in threes (-30 each).
    int TotalRoundScore();

    // Bid advice (computer players, defined in ai/BidAdvice.cpp): the advised bid, maxBid = 13,
    // specify = the bid came from a predetermined deal.
    int HintBidV2(int& maxBid, bool& specify) const;

  private:
    // Card objects taken off the table, reused for the next deal (saves an allocation per card).
    // A fixed place for them: keeping one or taking one back is a pointer move and a count.
    std::array<std::unique_ptr<Poker>, 13> _spareCards;
    int _spareCount = 0;
    // A card object of this seat: a spare one when there is one (inline, a deal makes 13), else a new one.
    std::unique_ptr<Poker> MakeCard(int index) {
        if (_spareCount == 0) return NewCard(index);
        std::unique_ptr<Poker> card = std::move(_spareCards[static_cast<size_t>(--_spareCount)]);
        *card = Poker(index, this, PlayerIndex);
        return card;
    }
    std::unique_ptr<Poker> NewCard(int index);
    void RetireTableCard() {
        if (TablePoker) KeepTableCard();
    }
    // The table card object goes back to the spare objects (the match forgets it as the winning card).
    void KeepTableCard();
};

}  // namespace Spades::Data

#pragma once
// Match: one game from the first deal until a side reaches the end condition. Holds the round counter,
// the rule settings copied at NewMatch, the starters, the spades-broken flag, the current round's trick
// records and the remaining-card bookkeeping. The four seats are owned elsewhere (per-mode record).
//
// Settings are read from MatchSettings::Current() (rules/MatchSettings.h); what the table shows goes
// through Observer (rules/TableObserver.h), nullptr headless.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/HandPokers.h"
#include "rules/MatchState.h"
#include "rules/Player.h"
#include "rules/Poker.h"
#include "rules/RemainingCards.h"
#include "rules/TableObserver.h"
#include "rules/Trick.h"

namespace Spades::Data {

class TeamMatch;

// The saved id of the seat that leads the current trick (Match::TrickStarter), with the position of that
// seat kept beside it. Every write goes through assignment or clear(), which forget the position; the
// match finds the seat again on the next look-up, so the walks of a trick never compare ids.
class TrickStarterId {
  public:
    TrickStarterId() = default;
    TrickStarterId& operator=(const std::string& id) {
        id_ = id;  // the storage of the id is kept
        seat_ = -1;
        return *this;
    }
    TrickStarterId& operator=(std::string&& id) {
        id_ = std::move(id);
        seat_ = -1;
        return *this;
    }
    operator const std::string&() const { return id_; }
    const std::string& str() const { return id_; }
    bool empty() const { return id_.empty(); }
    void clear() {
        id_.clear();
        seat_ = -1;
    }
    friend bool operator==(const TrickStarterId& a, const std::string& b) { return a.id_ == b; }
    // As assignment; an id of the same length (the seats' ids are) is copied over the kept one in place,
    // eight letters at a time.
    void Assign(const std::string& id) {
        const size_t n = id.size();
        if (n != id_.size() || n > 64 || &id == &id_) {
            *this = id;
            return;
        }
        char* to = id_.data();
        const char* from = id.data();
        size_t i = 0;
        for (; i + 8 <= n; i += 8) std::memcpy(to + i, from + i, 8);
        for (; i < n; ++i) to[i] = from[i];
        seat_ = -1;
    }

  private:
    friend class Match;
    std::string id_;
    mutable int seat_ = -1;                       // position in Match::Players, -1 = not looked up
    mutable const Player* seatObject_ = nullptr;  // the seat found there
};

class Match {
  public:
    // A predetermined deal: each seat's 13 cards, optionally its bid and the first leader.
    // Constructed from a deal text (see the parser in Match.cpp); format errors are logged as warnings
    // with the tag "SpecifyRound" and leave vaildData false. Never throws.
    struct SpecifyRound {
        bool vaildData = false;
        int StarterIndex = -1;                  // first leader's seat index, -1 = not fixed
        std::map<int, std::vector<int>> Cards;  // seat 0..3 -> card indices in deal order
        std::map<int, int> Bids;                // seat 0..3 -> fixed bid, -1 = not fixed

        SpecifyRound();
        explicit SpecifyRound(std::string_view roundData);
        // Every seat's list holds 13 cards (the deal then uses the record instead of a shuffle).
        bool HasFullHands() const;
    };

    virtual ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // ---- saved ----
    std::string Id;
    bool Multiplayer = false;
    MatchState State = MatchState::NewMatch;
    int Round = 0;
    int MatchPoint = 0;
    int MercyScore = 0;
    int NilScore = 0;
    RemainingCardList RemainingCards;
    TrickStarterId TrickStarter;
    std::string RoundStarter;
    bool SpadesBroken = false;
    bool SandbagEnabled = false;
    int NilSuccess = 0;
    int NilRounds = 0;
    int Shutouts = 0;
    std::vector<SavedTeamTrick> currentRoundTricks_team;  // the saved form of CurrentRoundTricks

    // ---- not saved ----
    std::vector<std::unique_ptr<Trick>> CurrentRoundTricks;
    std::vector<Player*> Players;  // index = seat index; the human is seat 0
    Poker* _biggestTrickPoker = nullptr;
    bool IsTutorialMatch = false;
    std::optional<SpecifyRound> SpecifyRoundData;
    TableObserver* Observer = nullptr;  // the table; nullptr headless

    Trick* CurrentTrick() const {
        return CurrentRoundTricks.empty() ? nullptr : CurrentRoundTricks.back().get();
    }

    // ---- virtual operations ----
    // Before saving: currentRoundTricks_team = the saved form of CurrentRoundTricks (each seat named by the
    // PlayerId of its place in Players) when its first record is a TeamTrick, else empty. A loaded saved
    // form not bound to restored seats since (RestoreData, or a record changed) is kept as it was read.
    virtual void OnBeforeSerialize();
    // After loading: CurrentRoundTricks = the records of currentRoundTricks_team, in order, their seats
    // found by id among the current Players; RestoreData finds them again among the restored seats. An id
    // no seat has becomes seat -1 (the resume check refuses such a match).
    virtual void OnAfterDeserialize();
    // A new empty match of the same kind with copies of the remaining-card lists.
    virtual std::unique_ptr<Match> Clone() const = 0;
    // Orders the seats so the human is seat 0 (rotation), RestartRoundsCount = 0.
    virtual void PlayerJoin(const std::vector<Player*>& players);
    virtual void AssignSeat();
    virtual void NewMatch();
    virtual void NewRound();
    virtual int GetMinSpadeScore() const = 0;
    virtual float DealCardsCompleted() { return 0.f; }
    // This match as a partnership match, nullptr for any other kind (asked on every trick won and bid).
    virtual TeamMatch* AsTeamMatch() { return nullptr; }
    virtual void RestoreBid(bool completeBid) = 0;
    virtual float CompleteBid() { return 0.f; }
    virtual void RoundOver() = 0;
    // At load time: rebuild the seat list and links from the per-mode record's seats (and the trick records'
    // seats from the loaded saved form).
    virtual void RestoreData(const std::vector<Player*>& seats) = 0;
    void RestoreData(const std::vector<std::unique_ptr<Player>>& seats);

    // ---- seats and turn order ----
    Player* GetPlayer(int index) const;
    Player* GetMe() const;
    Player* GetTrickStarter() const {
        const int pos = FindTrickStarter();
        return pos >= 0 ? Players[pos] : nullptr;
    }
    Player* GetRoundStarter() const;
    // The seat after `player` (by PlayerId); nullptr when it is not seated.
    Player* NextPlayer(const Player* player) const;
    // Position of the trick starter in Players, 0 when no seat matches.
    int TrickStarterPosition() const {
        const int pos = FindTrickStarter();
        return pos >= 0 ? pos : 0;
    }
    // The four seats in turn order from the trick starter.
    template <class F>
    void EachPlayer(F&& action) const {
        const int n = static_cast<int>(Players.size());
        const int start = TrickStarterPosition();  // 0 <= start < n: a seat's place wraps round once
        for (int i = 0; i < n; ++i) action(Players[start + i < n ? start + i : start + i - n]);
    }

    // Lazy walk in turn order from the trick starter, keeping the seats that pass the predicate; the
    // predicate is tested when the walk reaches a seat.
    class PlayerWalk {
      public:
        class iterator {
          public:
            iterator(const PlayerWalk* walk, int step) : walk_(walk), step_(step) { Settle(); }
            Player* operator*() const { return walk_->At(step_); }
            iterator& operator++() {
                ++step_;
                Settle();
                return *this;
            }
            bool operator==(const iterator& other) const { return step_ == other.step_; }
            bool operator!=(const iterator& other) const { return step_ != other.step_; }

          private:
            void Settle() {
                while (step_ < walk_->count_ && !walk_->Passes(step_)) ++step_;
            }
            const PlayerWalk* walk_;
            int step_;
        };
        // A plain function (a lambda without captures): the walk is made on every trick.
        using Predicate = bool (*)(Player*);
        PlayerWalk(const Match& match, Predicate predicate);
        iterator begin() const { return iterator(this, 0); }
        iterator end() const { return iterator(this, count_); }

      private:
        // 0 <= start_ < count_ and 0 <= step < count_: the place wraps round once at most.
        Player* At(int step) const {
            const int at = start_ + step;
            return match_.Players[at < count_ ? at : at - count_];
        }
        bool Passes(int step) const { return predicate_ == nullptr || predicate_(At(step)); }
        const Match& match_;
        Predicate predicate_;
        int start_ = 0;
        int count_ = 0;
    };
    PlayerWalk AllPlayers(PlayerWalk::Predicate predicate = nullptr) const;

    // Takes the trick records of a finished match of the same kind, emptied, for this match's rounds (a
    // session that plays match after match makes them once). The finished match keeps no records.
    void TakeSpareRecords(Match& finished);

    // Text of the tutorial deal file "TutorialRounds/{0:000}.txt" for the settings' tutorial round.
    std::optional<std::string> GetTutorialRound() const;
    void ClearSeats();

    // ---- deck ----
    // Deals the round (predetermined or shuffled) and returns the dealt cards in dealing order.
    std::vector<int> DealCards();
    // Raises the human's spade score in a shuffled deck to GetMinSpadeScore().
    void CheckDeck(std::vector<int>& deck);
    // Suit 1..4 -> the numbers of RemainingCards of that suit, in RemainingCards order, each once (all four
    // suits present; entries outside 0..51 are passed by). Read from RemainingCards on every call.
    std::map<int, std::vector<int>> RemainingCardsGroupBySuit() const;
    // RemainingNumbers() rebuilt from RemainingCards: needed after RemainingCards was changed from outside (a
    // load, a test's table).
    void RebuildRemainingCardsGroupBySuit();
    // No card remaining: RemainingNumbers() empty (RemainingCards is cleared by the caller).
    void ResetRemainingCardsGroupBySuit();
    // A card is no longer remaining: its first entry in RemainingCards and its number in RemainingNumbers()
    // go.
    void RemoveRemainingCard(int cardIndex) {
        if (RemainingCards.Remove(cardIndex) && cardIndex >= 0 && cardIndex <= 51)
            remainingNumbers_.bySuit[Poker::GetSuit(cardIndex)] &=
                static_cast<uint16_t>(~(1u << Poker::GetNumber(cardIndex)));
    }
    // RemainingCardsGroupBySuit() as bit masks, kept up to date by the operations that change
    // RemainingCards (the computer players read it on every card).
    const RemainingMasks& RemainingNumbers() const { return remainingNumbers_; }

    // ---- tricks ----
    // Records a played card: spades broken, winning card, remaining cards, trick step.
    void PutCard(Poker* card, float delay, bool& isBig, float& waitForSpadesBroken);
    // Opens a new trick record when fewer than 13 exist and there is none, or the current one is complete
    // and every seat waits for the next trick. Returns whether a record was opened.
    bool OpenTrickIfNeeded();
    // State = TrickOver; the winner leads next.
    void TrickOver();
    Player* GetBiggestPokerOwner() const {
        return _biggestTrickPoker != nullptr ? _biggestTrickPoker->Owner : nullptr;
    }
    // End of the collect animation of a finished trick: while the tutorial runs a trick of the human's
    // partner also counts on the human's RoundTricks; every seat returns to WaitPlayTrick and its table
    // card object is removed.
    void ClearTrick();
    // Recomputes the winning card from the table cards in turn order from the trick starter.
    void ReCalcBiggestPoker();

  protected:
    Match() = default;
    // After the seats are restored: CurrentRoundTricks built again from a loaded saved form, its seats found
    // among Players; nothing when the records were not loaded or have changed since.
    void BindLoadedTricks();
    // A new trick record of this match's kind; nullptr when the kind keeps no records.
    virtual std::unique_ptr<Trick> NewTrickRecord() const { return nullptr; }
    void CopyRemainingCardsTo(Match& copy) const;

  private:
    // Position of the trick starter in Players, -1 when no seat matches. The seat found for the current id
    // is taken while it still sits there (the starter changes once per trick, the walks ask many times).
    int FindTrickStarter() const {
        const int known = TrickStarter.seat_;
        if (known >= 0 && known < static_cast<int>(Players.size()) &&
            Players[known] == TrickStarter.seatObject_)
            return known;
        return SearchTrickStarter();
    }
    // FindTrickStarter by the id, remembering the seat found.
    int SearchTrickStarter() const;
    // TrickStarter = the id of `seat` (nullptr: no starter), its position kept when it sits in Players.
    void SetTrickStarter(const Player* seat);
    // The seat index of a seat id among Players, -1 when none is seated with it.
    int SeatOfId(const std::string& id) const;
    void RecordsFromSavedForm();
    RemainingMasks remainingNumbers_;
    // currentRoundTricks_team was loaded and the records not bound to restored seats or changed since: the
    // saved form is what a save writes, and RestoreData binds it to the restored seats.
    bool loadedTricks_ = false;
    std::vector<std::unique_ptr<Trick>> spareTricks_;  // emptied records reused by the next round
};

}  // namespace Spades::Data

/*
 * Carries one seat through a round: NewRound empties it, OrderCards builds card objects from the
 * card numbers, ApplyBid records the bid, PutCard and TrickOver run for each trick, and RoundOver
 * scores. Card numbers (HandCards, TableCard) and card objects (HandPokers, TablePoker) describe
 * the same cards and must change together. Objects leaving the table go to a small spare store and
 * are reused by the next deal. The seat reports steps to the match's observer when there is one;
 * without a match or observer the data steps still run.
 */
#include "rules/Player.h"

#include <algorithm>

#include "rules/CollectionExtensions.h"
#include "rules/HandPokers.h"
#include "rules/Match.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"

namespace Spades::Data {

namespace {
// Null for a seat without a match, such as a clone, so copies never notify the table.
TableObserver* ObserverOf(const Player& p) {
    return p._match != nullptr ? p._match->Observer : nullptr;
}
TeamMatch* TeamMatchOf(const Player& p) {
    return p._match != nullptr ? p._match->AsTeamMatch() : nullptr;
}
}  // namespace

Player::Player() = default;

Player::Player(std::string playerId, std::string nickname, std::string avatar, bool isMe)
    : PlayerId(std::move(playerId)), Nickname(std::move(nickname)), Avatar(std::move(avatar)), IsMe(isMe) {}

// A seat does not reach into its match when it goes away: the match and the seats are owned side by side
// by the per-mode record and may be destroyed in either order.
Player::~Player() = default;

std::string Player::ToString() const {
    return "Player " + std::to_string(PlayerIndex) + " HandCard " + std::to_string(HandCards.size()) +
           " State " + Spades::Data::ToString(State);
}

void Player::AssignSeat(int playerIndex, Match* match) {
    PlayerIndex = playerIndex;
    // The match must be set first, because the observer is looked up through it.
    _match = match;
    if (TableObserver* o = ObserverOf(*this)) o->OnSeatAssigned(*this);
}

void Player::JoinTeam(Team* t) {
    if (t != nullptr) t->AddPlayer(this);
}

void Player::SitDown() {
    if (TableObserver* o = ObserverOf(*this)) o->OnSitDown(*this);
}

void Player::RecordOthers() {
    // Neighbours stay unchanged unless the match has exactly four seats. Seat 1 gets 0 as
    // Previous, 2 as Next and 3 as Partner.
    if (_match == nullptr || _match->Players.size() != 4) return;
    const auto& seats = _match->Players;
    Previous = seats[(PlayerIndex + 3) % 4];
    Next = seats[(PlayerIndex + 1) % 4];
    Partner = seats[(PlayerIndex + 2) % 4];
}

// Resets the per-round fields only. MatchBag is left alone, so extra tricks carry over into later
// rounds until TotalRoundScore consumes them.
void Player::NewRound() {
    HandCards.clear();
    if (HandPokers) HandPokers->Clear();
    RunOutSuits.clear();
    TableCard = -1;
    NilBroken = false;
    HaveBid = false;
    HaveDealBlindNil = false;
    BlindNil = false;
    RoundTricks = 0;
    RoundBid = 0;
    State = PlayerState::WaitPoker;
    _hintPoker = nullptr;
    BidReason = {};
    CardReasons.clear();
    if (TableObserver* o = ObserverOf(*this)) o->OnSeatNewRound(*this);
    // Comes after the observer call, so the observer still sees the old table card object.
    RetireTableCard();
}

std::unique_ptr<Poker> Player::NewCard(int index) {
    return std::make_unique<Poker>(index, this, PlayerIndex);
}

void Player::KeepTableCard() {
    // The match holds a plain pointer to the winning card. It is dropped here because the object
    // may soon be reused as a different card or freed.
    if (_match != nullptr && _match->_biggestTrickPoker == TablePoker.get())
        _match->_biggestTrickPoker = nullptr;
    // At most 13 objects are kept; with the store full, the reset below frees this one.
    if (_spareCount < static_cast<int>(_spareCards.size()))
        _spareCards[static_cast<size_t>(_spareCount++)] = std::move(TablePoker);
    TablePoker.reset();
}

std::unique_ptr<Player> Player::Clone() const {
    auto copy = std::make_unique<Player>(PlayerId, Nickname, Avatar, IsMe);
    CopyInto(*copy);
    return copy;
}

// Fields not listed keep whatever the target already had, which is why the target should be an
// untouched earlier clone. Team and Next are copied as pointers, so the copy refers to the
// original team and seat.
void Player::CopyInto(Player& copy) const {
    if (&copy == this) return;
    copy.PlayerId = PlayerId;
    copy.Nickname = Nickname;
    copy.Avatar = Avatar;
    copy.IsMe = IsMe;
    copy.PlayerIndex = PlayerIndex;
    copy.IsPartner = IsPartner;
    copy.team = team;
    copy.RoundTricks = RoundTricks;
    copy.RoundBid = RoundBid;
    copy.RoundScore = RoundScore;
    copy.NilBroken = NilBroken;
    copy.MatchScore = MatchScore;
    copy.Next = Next;
}

std::unique_ptr<Player> Player::SimulatePlayClone() const {
    auto copy = Clone();
    copy->HandCards = HandCards;
    // The copied card objects are given the new seat as owner, not this one.
    if (HandPokers) copy->HandPokers = HandPokers->Clone(copy.get());
    return copy;
}

void Player::OrderCards(bool dealing, bool sortDesc) {
    if (HandPokers && HandPokers->Count() > 0) {
        HandPokers->Sort(sortDesc);
    } else {
        // The same as building a new hand from the cards in order; the emptied hand object is reused.
        if (!HandPokers) HandPokers = std::make_unique<::Spades::Data::HandPokers>();
        // Distinct cards 0..51 (every deal) go straight into their places.
        uint64_t cards = 0;
        bool distinct = HandPokers->Cards() == 0;
        for (int card : HandCards) {
            const uint64_t bit = card >= 0 && card <= 51 ? uint64_t{1} << card : 0;
            // One bit per card: a repeated or out-of-range number clears the flag for good and
            // sends the hand down the slower path, which skips out-of-range numbers but keeps
            // duplicates.
            distinct = distinct && bit != 0 && (cards & bit) == 0;
            cards |= bit;
        }
        if (distinct) {
            HandPokers->FillSorted(cards, sortDesc, [this](int card) { return MakeCard(card); });
        } else {
            for (int card : HandCards) {
                if (card < 0 || card > 51) continue;
                HandPokers->Add(MakeCard(card));
            }
            HandPokers->Sort(sortDesc);
        }
    }
    if (dealing) {
        State = PlayerState::WaitBid;
    } else if (TableCard >= 0 && TableCard <= 51 && !TablePoker) {
        TablePoker = MakeCard(TableCard);
        TablePoker->Clickable = false;
    }
    if (TableObserver* o = ObserverOf(*this)) o->OnCardsOrdered(*this, dealing);
}

std::vector<int> Player::AvailableSuits() const {
    if (!HandPokers || _match == nullptr) return {};
    const Player* starter = _match->GetTrickStarter();
    // With no known starter the seat is treated as leading.
    const bool isStarter = starter == nullptr || starter == this;
    const int trickSuit = starter != nullptr ? Poker::GetSuit(starter->TableCard) : 1;
    return HandPokers->GetAvailableSuits(isStarter, trickSuit, _match->SpadesBroken).ToVector();
}

std::vector<Poker*> Player::ToggleAvailableSuit(bool forceUnavailable) {
    if (!HandPokers) return {};
    // An empty suit list is how every card gets marked unplayable.
    return HandPokers->ToggleAvailableSuit(forceUnavailable ? std::vector<int>{} : AvailableSuits());
}

// Call once per bid, since a nil bid raises a match counter each time. The human's nil goes to
// NilRounds; other seats are counted only in a team match, split by IsPartner.
void Player::ApplyBid(int bid) {
    RoundBid = bid;
    if (RoundBid == 0) {
        if (IsMe) {
            if (_match != nullptr) ++_match->NilRounds;
        } else if (TeamMatch* tm = TeamMatchOf(*this)) {
            if (IsPartner)
                ++tm->PartnerNilRounds;
            else
                ++tm->OpponentNilRounds;
        }
    }
    HaveBid = true;
    if (team != nullptr) team->Bid(bid);
    State = PlayerState::WaitPlayTrick;
}

float Player::PutCard(Poker* card, float delay) {
    if (card == nullptr) return 0.f;
    TableObserver* o = ObserverOf(*this);
    if (_match != nullptr && _match->Multiplayer && o != nullptr) o->OnCountdownStopped(*this, false);

    // The number is kept because the object is about to leave the hand; after that, the parameter
    // is only compared by address.
    const int index = card->Index;
    if (_match != nullptr) {
        // The starter is the seat whose id is the match's TrickStarter: this seat when it is that seat.
        // A card off the led suit is looked at further (most cards follow it).
        const Player* starter = _match->GetTrickStarter();
        // A seat that plays off the led suit shows it holds none of it, so that suit is recorded.
        // The leader itself is excluded, both by pointer and by id.
        if (starter != nullptr && starter != this && starter->TableCard >= 0) {
            const int led = Poker::GetSuit(starter->TableCard);
            if (Poker::GetSuit(index) != led && !SameId(starter->PlayerId, PlayerId))
                CollectionExtensions::TryDistinctAdd(RunOutSuits, led);
        }
    }

    TableCard = index;
    std::unique_ptr<Poker> table = HandPokers ? HandPokers->Out(card) : nullptr;
    if (!table) table = MakeCard(index);  // not an object of this hand
    // The previous table object is retired only after the new one has been obtained, and before
    // TablePoker is overwritten, which would otherwise destroy it instead of saving it.
    RetireTableCard();
    TablePoker = std::move(table);
    TablePoker->Owner = this;
    TablePoker->Clickable = false;
    if (_hintPoker == card) _hintPoker = nullptr;
    if (auto it = std::find(HandCards.begin(), HandCards.end(), index); it != HandCards.end())
        HandCards.erase(it);

    State = PlayerState::WaitNextTrick;

    bool isBig = false;
    float wait = 0.f;
    // The match may set isBig and a wait time; the flight below needs isBig, so this call comes
    // first.
    if (_match != nullptr) _match->PutCard(TablePoker.get(), delay, isBig, wait);
    _waitForSpadesBrokenTime = wait;

    const float flight = o != nullptr ? o->PlayCardFlight(*this, *TablePoker, delay, isBig) : 0.f;
    // Flight and wait overlap, so the longer one counts: 0.4 and 1.0 give 1.0.
    return std::max(flight, wait);
}

float Player::TrickOver() {
    TableCard = -1;
    if (!TablePoker) return 0.f;
    TablePoker->Collected = true;
    Player* winner = _match != nullptr ? _match->GetBiggestPokerOwner() : nullptr;
    // Only the seat owning the winning card counts the trick, so calling this on all four seats
    // credits it once. Table cards must not be cleared before then, as retiring the winning card
    // makes the match forget it.
    if (winner == this) WinTrick();
    TableObserver* o = ObserverOf(*this);
    if (o == nullptr) return 0.f;
    // Distance in seats after the winner: seat 0 with winner 3 gives (0 - 3 + 4) % 4 = 1, and the
    // winner gets 0.
    const int order = winner != nullptr ? (PlayerIndex - winner->PlayerIndex + 4) % 4 : 0;
    return o->CollectCardFlight(*this, winner, order);
}

void Player::WinTrick() {
    ++RoundTricks;
    // Compared after the increment: with a bid of 3, the fourth trick is the first to add a bag.
    if (RoundTricks > RoundBid) ++MatchBag;
    // Must be worked out before NilBroken is overwritten, so only the first trick of a nil bidder
    // reports the failure.
    const bool nilFailed = RoundBid == 0 && !NilBroken;
    NilBroken = RoundBid == 0;
    TableObserver* o = ObserverOf(*this);
    if (nilFailed && IsMe && o != nullptr) o->OnHumanNilBusted(*this);
    if (team != nullptr && TeamMatchOf(*this) != nullptr) {
        bool justMeetBid = false;
        team->WinTrick(nilFailed, this, justMeetBid);
    }
    if (o != nullptr) o->OnTrickWon(*this, nilFailed);
}

void Player::ClearTableCard() {
    State = PlayerState::WaitPlayTrick;
    RetireTableCard();
}

void Player::RoundOver(bool& nilSuccess) {
    if (_match != nullptr && _match->Multiplayer) {
        if (TableObserver* o = ObserverOf(*this)) o->OnCountdownStopped(*this, true);
    }
    RestartRoundsCount = 0;
    nilSuccess = RoundBid == 0 && RoundTricks == 0;
    // Needs State from the finished round and uses up MatchBag, so run it once per round and
    // before NewRound.
    RoundScore = TotalRoundScore();
    if (nilSuccess) {
        if (IsMe) {
            if (_match != nullptr) ++_match->NilSuccess;
        } else if (TeamMatch* tm = TeamMatchOf(*this)) {
            if (IsPartner)
                ++tm->PartnerNilSuccess;
            else
                ++tm->OpponentNilSuccess;
        }
    }
}

int Player::TotalRoundScore() {
    const int b = RoundBid;
    const int t = RoundTricks;
    // Bid 4 with 3 tricks gives -40; with 6 tricks it gives 40 + 2 = 42.
    int score = t < b ? -10 * b : 10 * b + (t - b);
    // RoundBid is also 0 before bidding, so State is checked to tell a real nil bid from no bid
    // yet. A blind nil doubles the figure.
    if (b == 0 && State >= PlayerState::WaitPlayTrick && _match != nullptr)
        score += _match->NilScore * (BlindNil ? 2 : 1);
    // Whole threes are charged and the remainder is carried on: 7 bags cost 60 and leave 1.
    if (MatchBag >= 3) {
        score -= 30 * (MatchBag / 3);
        MatchBag %= 3;
    }
    return score;
}

}  // namespace Spades::Data

/*
 * Carries one game through its rounds: seats are ordered, a leader is chosen, thirteen cards per
 * seat are dealt, and the played cards are folded into trick records. NewMatch empties Players, so
 * PlayerJoin has to follow it and precede NewRound, which picks the leader from the seats, and
 * DealCards, which fills their hands. Within a trick, OpenTrickIfNeeded adds a record, PutCard
 * writes to it and tracks the winning card, TrickOver makes that card's owner the next leader, and
 * ClearTrick forgets the card, so it must come last. RemainingCards and remainingNumbers_ hold the
 * same cards in two forms and have to change together.
 */
#include "rules/Match.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <typeinfo>

#include "platform/Log.h"
#include "rules/CollectionExtensions.h"
#include "rules/MatchSettings.h"

namespace Spades::Data {

namespace CE = CollectionExtensions;

Match::~Match() = default;

// ---------------------------------------------------------------------------------------------------------
// Saving and loading
// ---------------------------------------------------------------------------------------------------------

void Match::OnBeforeSerialize() {
    // A saved id that matched no seat at load became seat -1, for which idOf gives the empty id,
    // so rewriting the form here would lose the original id.
    if (loadedTricks_) return;  // the saved form as read, its seats not bound since
    // Cleared ahead of the early returns, so a round without team tricks does not save the tricks
    // of an earlier save.
    currentRoundTricks_team.clear();
    if (CurrentRoundTricks.empty()) return;
    const Trick* first = CurrentRoundTricks.front().get();
    // The exact type is compared, so a class derived from TeamTrick also leaves the saved form
    // empty. Only the first record decides; the cast in the loop below passes over later records
    // of another kind.
    if (first == nullptr || typeid(*first) != typeid(TeamTrick)) return;
    // Static because idOf returns a reference, which has to stay valid after the lambda has
    // returned.
    static const std::string kNoSeat;
    auto idOf = [this](int seat) -> const std::string& {
        if (seat < 0 || seat >= static_cast<int>(Players.size()) || Players[seat] == nullptr) return kNoSeat;
        return Players[seat]->PlayerId;
    };
    for (const auto& trick : CurrentRoundTricks) {
        if (const auto* t = dynamic_cast<const TeamTrick*>(trick.get()))
            currentRoundTricks_team.push_back(SavedTeamTrick::From(*t, idOf));
    }
}

int Match::SeatOfId(const std::string& id) const {
    for (size_t i = 0; i < Players.size(); ++i)
        if (Players[i] != nullptr && Players[i]->PlayerId == id) return static_cast<int>(i);
    return -1;
}

void Match::OnAfterDeserialize() {
    // The seats may not be restored yet at this point. The flag tells BindLoadedTricks to repeat
    // the id look-up once they are, and keeps a save in between from touching the saved form.
    loadedTricks_ = true;
    RecordsFromSavedForm();
}

void Match::RecordsFromSavedForm() {
    // Starting from an empty list lets this run twice, at load and again at binding, without
    // doubling the tricks.
    CurrentRoundTricks.clear();
    auto seatOf = [this](const std::string& id) { return SeatOfId(id); };
    for (const auto& t : currentRoundTricks_team)
        CurrentRoundTricks.push_back(std::make_unique<TeamTrick>(t.ToRecord(seatOf)));
}

void Match::BindLoadedTricks() {
    // PutCard and OpenTrickIfNeeded drop the flag when they change the records, so a rebuild here
    // cannot overwrite play that happened after the load.
    if (!loadedTricks_) return;
    RecordsFromSavedForm();
    loadedTricks_ = false;  // bound to the restored seats, the records are what a save writes from now on
}

void Match::RestoreData(const std::vector<std::unique_ptr<Player>>& seats) {
    std::vector<Player*> raw;
    raw.reserve(seats.size());
    // The pointers are borrowed: the caller's vector keeps ownership, so the seats must outlive
    // their use by the match.
    for (const auto& s : seats) raw.push_back(s.get());
    RestoreData(raw);
}

void Match::CopyRemainingCardsTo(Match& copy) const {
    // The list and its masks are copied as a pair, so the copy needs no rebuild.
    copy.RemainingCards = RemainingCards;
    copy.remainingNumbers_ = remainingNumbers_;
}

std::map<int, std::vector<int>> Match::RemainingCardsGroupBySuit() const {
    std::map<int, std::vector<int>> groups;
    for (int suit : Poker::PokerSuit::GetAllSuit()) groups[suit].reserve(13);
    for (int card : RemainingCards) {
        if (card < 0 || card > 51) continue;
        CE::TryDistinctAdd(groups[Poker::GetSuit(card)], Poker::GetNumber(card));
    }
    return groups;
}

void Match::ResetRemainingCardsGroupBySuit() {
    remainingNumbers_ = {};
}

void Match::RebuildRemainingCardsGroupBySuit() {
    ResetRemainingCardsGroupBySuit();
    for (int card : RemainingCards) {
        // The range is tested before the card is used as an index and a shift. Card 0 is number 1
        // of suit 1 and sets bit 1 of bySuit[1]; a repeated card sets the same bit again and
        // changes nothing.
        if (card >= 0 && card <= 51)
            remainingNumbers_.bySuit[Poker::GetSuit(card)] |=
                static_cast<uint16_t>(1u << Poker::GetNumber(card));
    }
}

void Match::TakeSpareRecords(Match& finished) {
    // Taking from itself would append to spareTricks_ while walking it. The kinds must be equal
    // because OpenTrickIfNeeded uses a spare in place of a record from NewTrickRecord.
    if (&finished == this || typeid(finished) != typeid(*this)) return;
    for (auto& trick : finished.CurrentRoundTricks) {
        if (!trick) continue;
        trick->Reset();
        spareTricks_.push_back(std::move(trick));
    }
    finished.CurrentRoundTricks.clear();
    // These were already reset when they entered the other match's spares, so they are only moved.
    for (auto& trick : finished.spareTricks_)
        if (trick) spareTricks_.push_back(std::move(trick));
    finished.spareTricks_.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Seats
// ---------------------------------------------------------------------------------------------------------

void Match::PlayerJoin(const std::vector<Player*>& players) {
    int me = -1;
    for (size_t i = 0; i < players.size(); ++i) {
        if (players[i] != nullptr && players[i]->IsMe) {
            me = static_cast<int>(i);
            break;
        }
    }
    if (me < 0) Platform::LogWarn("Match", "PlayerJoin: no seat of the human in the seat list");
    Players.clear();
    const int n = static_cast<int>(players.size());
    const int start = me < 0 ? 0 : me;
    // With the human at index 2 of four, the order becomes 2, 3, 0, 1: neighbours stay neighbours
    // and only the starting point moves. Without a human, start is 0 and the order is kept.
    for (int i = 0; i < n; ++i) Players.push_back(players[(start + i) % n]);
    for (Player* p : Players)
        if (p != nullptr) p->RestartRoundsCount = 0;
}

void Match::AssignSeat() {
    for (size_t i = 0; i < Players.size(); ++i) Players[i]->AssignSeat(static_cast<int>(i), this);
}

Player* Match::GetPlayer(int index) const {
    if (index < 0 || index >= static_cast<int>(Players.size())) return nullptr;
    return Players[index];
}

Player* Match::GetMe() const {
    for (Player* p : Players)
        if (p->IsMe) return p;
    return nullptr;
}

Player* Match::GetRoundStarter() const {
    for (Player* p : Players)
        if (SameId(p->PlayerId, RoundStarter)) return p;
    return nullptr;
}

Player* Match::NextPlayer(const Player* player) const {
    if (player == nullptr || Players.empty()) return nullptr;
    const int n = static_cast<int>(Players.size());
    // The seat is matched by id, not by pointer, and the last seat is followed by the first.
    for (int i = 0; i < n; ++i)
        if (SameId(Players[i]->PlayerId, player->PlayerId)) return Players[(i + 1) % n];
    return nullptr;
}

int Match::SearchTrickStarter() const {
    const int n = static_cast<int>(Players.size());
    for (int i = 0; i < n; ++i) {
        if (SameId(Players[i]->PlayerId, TrickStarter.str())) {
            // Both cache fields are mutable, so a const look-up can fill them. Keeping the seat
            // pointer beside the position lets FindTrickStarter notice when another seat has taken
            // that place.
            TrickStarter.seat_ = i;
            TrickStarter.seatObject_ = Players[i];
            return i;
        }
    }
    // A miss is not remembered, so the next look-up searches again; TrickStarterPosition turns it
    // into 0.
    return -1;
}

void Match::SetTrickStarter(const Player* seat) {
    if (seat == nullptr) {
        TrickStarter.clear();
        return;
    }
    // The winner of a trick often led it: its id is kept then, not copied again.
    if (TrickStarter.seatObject_ != seat || TrickStarter.seat_ < 0 ||
        !SameId(TrickStarter.id_, seat->PlayerId))
        TrickStarter.Assign(seat->PlayerId);
    const int n = static_cast<int>(Players.size());
    // PlayerIndex is relied on only when Players holds this very seat there. Filling the cache now
    // spares the next walk the search by id.
    if (seat->PlayerIndex >= 0 && seat->PlayerIndex < n && Players[seat->PlayerIndex] == seat) {
        TrickStarter.seat_ = seat->PlayerIndex;
        TrickStarter.seatObject_ = seat;
    }
}

// The start and the seat count are fixed here, so a new trick starter does not bend a walk under
// way. The match is held by reference and must outlive the walk, and Players must not shrink
// meanwhile.
Match::PlayerWalk::PlayerWalk(const Match& match, Predicate predicate)
    : match_(match),
      predicate_(predicate),
      start_(match.TrickStarterPosition()),
      count_(static_cast<int>(match.Players.size())) {}

Match::PlayerWalk Match::AllPlayers(PlayerWalk::Predicate predicate) const {
    return PlayerWalk(*this, predicate);
}

std::optional<std::string> Match::GetTutorialRound() const {
    const int round = MatchSettings::Current().TutorialRound();
    std::string number = std::to_string(round);
    // Pads to three digits: 7 becomes 007 and 42 becomes 042, while 1234 stays as it is. A
    // negative round is not padded.
    if (round >= 0 && number.size() < 3) number.insert(0, 3 - number.size(), '0');
    return MatchSettings::Current().LoadTextAsset("TutorialRounds/" + number + ".txt");
}

void Match::ClearSeats() {
    if (Observer != nullptr) Observer->OnClearSeats(*this);
}

// ---------------------------------------------------------------------------------------------------------
// New match, new round
// ---------------------------------------------------------------------------------------------------------

void Match::NewMatch() {
    const MatchSettings& settings = MatchSettings::Current();
    Round = 0;
    RoundStarter.clear();
    TrickStarter.clear();
    MatchPoint = settings.MatchPoint();
    MercyScore = settings.MercyScore();
    SandbagEnabled = settings.SandbagEnabled();
    // The first tutorial round gives 50 whatever the match point; otherwise a 500-point match
    // gives 100 and a 300-point match 50.
    if (settings.TutorialRound() == 1)
        NilScore = 50;
    else
        NilScore = settings.MatchPoint() == 500 ? 100 : 50;
    NilSuccess = 0;
    NilRounds = 0;
    Shutouts = 0;
    Players.clear();
}

void Match::NewRound() {
    const MatchSettings& settings = MatchSettings::Current();
    ++Round;

    IsTutorialMatch = settings.PlayTeamModeTutorial();
    if (IsTutorialMatch) {
        const std::optional<std::string> text = GetTutorialRound();
        // A missing tutorial text still creates a record, from empty text. The starter then comes
        // from that record or from the random pick, not from the previous round's order.
        SpecifyRoundData.emplace(text ? std::string_view(*text) : std::string_view());
    } else if (const std::string replay = settings.ReplayDealText(); !replay.empty()) {
        SpecifyRoundData.emplace(replay);
    } else {
        const std::string debugText = settings.DebugDealText();
        if (!debugText.empty()) SpecifyRoundData.emplace(debugText);
    }

    Player* starter = nullptr;
    if (SpecifyRoundData) {
        if (SpecifyRoundData->StarterIndex != -1) {
            starter = GetPlayer(SpecifyRoundData->StarterIndex);
            if (starter == nullptr)
                Platform::LogWarn("SpecifyRound", "starter seat " +
                                                      std::to_string(SpecifyRoundData->StarterIndex) +
                                                      " is not a seat; a random seat leads");
        }
    } else {
        // The lead moves one seat on from the last round's starter. If no seat matches
        // RoundStarter, the null passes through NextPlayer and the random pick below decides.
        starter = NextPlayer(GetRoundStarter());
    }
    if (starter == nullptr) starter = CE::RandomElement(Players);

    if (starter != nullptr)
        RoundStarter = starter->PlayerId;  // the storage of the id is kept
    else
        RoundStarter.clear();
    SetTrickStarter(starter);
    SpadesBroken = false;
    RemainingCards.clear();
    ResetRemainingCardsGroupBySuit();
    for (auto& trick : CurrentRoundTricks) {
        // Records are emptied before they are kept, because OpenTrickIfNeeded hands a spare out
        // without resetting it.
        trick->Reset();
        spareTricks_.push_back(std::move(trick));
    }
    CurrentRoundTricks.clear();
    loadedTricks_ = false;
    // Left set, this would make PutCard weigh the new round's first card against one from the last
    // round.
    _biggestTrickPoker = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Deck
// ---------------------------------------------------------------------------------------------------------

namespace {
// Thirteen cards per seat, every index 0..51, none repeated.
bool IsProperDeal(const Match::SpecifyRound& record) {
    bool seen[52] = {};
    for (int seat = 0; seat < 4; ++seat) {
        auto it = record.Cards.find(seat);
        if (it == record.Cards.end() || it->second.size() != 13) return false;
        for (int c : it->second) {
            // The range test has to come before seen[c] is read. Four seats with thirteen distinct
            // cards in 0..51 make exactly the whole deck, so no separate check for missing cards
            // is needed.
            if (c < 0 || c > 51 || seen[c]) return false;
            seen[c] = true;
        }
    }
    return true;
}
}  // namespace

std::vector<int> Match::DealCards() {
    RemainingCards.clear();
    ResetRemainingCardsGroupBySuit();
    for (Player* p : Players) p->HandCards.clear();

    // A replayed deal taken up from the saved state (the record is not saved) is read again.
    if (!SpecifyRoundData && !IsTutorialMatch) {
        const std::string replay = MatchSettings::Current().ReplayDealText();
        if (!replay.empty()) SpecifyRoundData.emplace(replay);
    }
    // Four seats are required because the record's hands are handed out by seat index 0 to 3.
    bool predetermined = SpecifyRoundData && SpecifyRoundData->HasFullHands() && Players.size() == 4;
    if (predetermined && !IsProperDeal(*SpecifyRoundData)) {
        // A deal with card indices out of range or repeated cannot be played; deal a shuffled deck.
        Platform::LogWarn("SpecifyRound",
                          "predetermined deal is not a proper deal of the 52 cards; shuffling");
        predetermined = false;
    }
    std::vector<int> dealt;
    dealt.reserve(52);
    if (predetermined) {
        for (int seat = 0; seat < 4; ++seat) Players[seat]->HandCards = SpecifyRoundData->Cards.at(seat);
        // The returned order goes round the table, one card per seat: dealt[5] is seat 1's second
        // card. The shuffled branch returns each seat's thirteen in one block instead.
        for (int i = 0; i < 13; ++i)
            for (int seat = 0; seat < 4; ++seat) dealt.push_back(SpecifyRoundData->Cards.at(seat)[i]);
    } else {
        dealt.resize(52);
        std::iota(dealt.begin(), dealt.end(), 0);
        CE::Shuffle(dealt);
        // Runs before the hands are cut, since it swaps cards inside the deck.
        CheckDeck(dealt);
        const size_t seats = std::min<size_t>(Players.size(), 4);
        for (size_t s = 0; s < seats; ++s)
            Players[s]->HandCards.assign(dealt.begin() + static_cast<std::ptrdiff_t>(s * 13),
                                         dealt.begin() + static_cast<std::ptrdiff_t>(s * 13 + 13));
        // Cards no seat received are dropped, so two seats leave 26 remaining cards and not 52.
        dealt.resize(seats * 13);
    }
    // Every dealt card is a distinct card 0..51, taken in this order: the remaining cards are the deal.
    RemainingCards.Deal(dealt);
    // The remaining numbers of each suit: the dealt cards' bits, suit by suit (bit n for number n).
    uint64_t cards = 0;
    // Needs 64 bits, as card indices reach 51.
    for (int card : dealt) cards |= uint64_t{1} << card;
    // Each suit fills thirteen consecutive bits. For suit 2 the shift by 13 brings card 13 to bit
    // 0, the mask cuts off the higher suits, and the last shift puts it at bit 1, its number.
    for (int suit = 1; suit <= 4; ++suit)
        remainingNumbers_.bySuit[suit] = static_cast<uint16_t>(((cards >> (13 * (suit - 1))) & 0x1FFFu) << 1);
    State = MatchState::WaitBid;
    return dealt;
}

void Match::CheckDeck(std::vector<int>& deck) {
    // The human's block may start as late as 39, so a shorter deck could be read past its end; it
    // is left unchanged.
    if (deck.size() < 52) return;
    const int min = GetMinSpadeScore();
    int mePos = 0;
    for (size_t i = 0; i < Players.size(); ++i)
        if (Players[i]->IsMe) mePos = static_cast<int>(i);
    const int start = 13 * mePos;

    // The spade numbers in the human's thirteen; the score is their sum. Most deals have enough, and no
    // list of the missing numbers is made for them.
    unsigned held = 0;
    for (int i = start; i < start + 13; ++i) {
        if (Poker::IsSpade(deck[i])) held |= 1u << Poker::GetNumber(deck[i]);
    }
    int score = 0;
    for (int n = 1; n <= 13; ++n)
        if (((held >> n) & 1u) != 0) score += n;
    if (score >= min) return;

    std::vector<int> missing;  // the numbers not held, in order
    missing.reserve(13);
    for (int n = 1; n <= 13; ++n)
        if (((held >> n) & 1u) == 0) missing.push_back(n);
    // Each pass swaps one missing spade in for a non-spade, so the deck keeps its 52 cards. With a
    // minimum of 10 and spades 2 and 5 held, the score is 7; drawing 1 gives 8, then drawing 4
    // gives 12 and ends the loop. With all thirteen held, the score is 91 and missing is empty.
    while (score < min && !missing.empty()) {
        const int b = CE::RandomPop(missing);
        int k = start;
        for (int i = start; i < start + 13; ++i) {
            // While a number is missing, the thirteen cannot all be spades, so a card to give away
            // is found. The spade put there is skipped on the next pass.
            if (!Poker::IsSpade(deck[i])) {
                k = i;
                break;
            }
        }
        // Spade number b has card index b - 1. It is not among the human's cards, so the swap
        // reaches outside their block.
        const auto spadePos = std::find(deck.begin(), deck.end(), b - 1) - deck.begin();
        std::swap(deck[k], deck[spadePos]);
        score += b;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tricks
// ---------------------------------------------------------------------------------------------------------

void Match::PutCard(Poker* card, float delay, bool& isBig, float& waitForSpadesBroken) {
    isBig = false;
    waitForSpadesBroken = 0.f;
    if (card == nullptr) return;

    if (!SpadesBroken && Poker::IsSpade(card->Index)) {
        SpadesBroken = true;
        // Nonzero only for the card that breaks spades: 2.25 on top of the delay.
        waitForSpadesBroken = delay + 0.15f + 1.3f + 0.2f + 0.6f;
        // This call comes before the winning card, the remaining cards and the trick record are
        // updated; OnCardPut below comes after all of them.
        if (Observer != nullptr) Observer->OnSpadesBroken(*this, *card, delay);
    }

    // A collected card belongs to a finished trick and no longer competes, so the next card wins
    // without a comparison.
    if (_biggestTrickPoker == nullptr || _biggestTrickPoker->Collected ||
        card->BigThan(*_biggestTrickPoker)) {
        isBig = true;
        _biggestTrickPoker = card;
    }

    RemoveRemainingCard(card->Index);

    if (Trick* trick = CurrentTrick(); trick != nullptr && card->Owner != nullptr) {
        trick->PutCard(*card->Owner, isBig);
        // The records now hold more than the loaded form, so the next save must be written from
        // them.
        loadedTricks_ = false;
    }

    if (Observer != nullptr) {
        if (card->Owner != nullptr && card->Owner->IsMe) Observer->OnHumanCardPlayed(*this, *card);
        Observer->OnCardPut(*this, *card);
    }
}

bool Match::OpenTrickIfNeeded() {
    // Thirteen cards per seat allow thirteen tricks in a round.
    if (CurrentRoundTricks.size() >= 13) return false;
    const Trick* current = CurrentTrick();
    bool open = current == nullptr;
    if (!open && current->IsCompleted()) {
        open = std::all_of(Players.begin(), Players.end(),
                           [](const Player* p) { return p->State == PlayerState::WaitPlayTrick; });
    }
    if (!open) return false;
    std::unique_ptr<Trick> record;
    if (!spareTricks_.empty()) {  // records of an earlier round of this match, emptied
        record = std::move(spareTricks_.back());
        spareTricks_.pop_back();
    } else {
        record = NewTrickRecord();
    }
    // A kind that keeps no records gives null here. PutCard then finds no current trick and skips
    // the step, while the winning card is still tracked.
    if (!record) return false;
    // Stores -1 when no seat matches, not the 0 that TrickStarterPosition would give. SpadesBroken
    // is taken as it stands before the trick's first card.
    record->TrickStarter = FindTrickStarter();
    record->SpadesBroken = SpadesBroken;
    record->PlayerSteps.reserve(4);
    CurrentRoundTricks.push_back(std::move(record));
    loadedTricks_ = false;
    return true;
}

void Match::TrickOver() {
    State = MatchState::TrickOver;
    // Without a winning card, or with one that has no owner, the previous starter keeps the lead.
    if (_biggestTrickPoker != nullptr && _biggestTrickPoker->Owner != nullptr) {
        SetTrickStarter(_biggestTrickPoker->Owner);
    }
}

void Match::ReCalcBiggestPoker() {
    Poker* previous = _biggestTrickPoker;
    Poker* biggest = nullptr;
    // The walk begins at the trick starter, so the led card is the first to beat and each later
    // card is compared with the best so far.
    EachPlayer([&](Player* seat) {
        Poker* table = seat->TablePoker.get();
        if (table == nullptr || table->Collected) return;
        if (biggest == nullptr || table->BigThan(*biggest)) biggest = table;
    });
    _biggestTrickPoker = biggest;
    // The observer hears only of a change, and gets null when no uncollected card is left on the
    // table.
    if (biggest != previous && Observer != nullptr) Observer->OnBiggestRecalculated(*this, biggest);
}

}  // namespace Spades::Data

namespace Spades::Data {

void Match::ClearTrick() {
    // The winner is read first, because the loop below removes the table cards and with them the
    // card that names its owner.
    Player* winner = GetBiggestPokerOwner();
    if (winner != nullptr && IsTutorialMatch && winner->IsPartner) {
        if (Player* me = GetMe()) ++me->RoundTricks;
    }
    for (Player* p : Players) p->ClearTableCard();
    // The card it pointed to may be gone after ClearTableCard, and PutCard would otherwise read it
    // on the next play.
    _biggestTrickPoker = nullptr;
}

}  // namespace Spades::Data

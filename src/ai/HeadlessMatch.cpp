#include "ai/HeadlessMatch.h"

#include <algorithm>

#include "ai/CardAdvice.h"
#include "platform/Log.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"

namespace Spades::Data {

namespace {
constexpr float kComputerPlayDelay = 0.3f;
}

HeadlessMatch::HeadlessMatch(TeamMatch& match, std::vector<Player*> seats)
    : match_(match), seats_(std::move(seats)) {}

// ---------------------------------------------------------------------------------------------------------
// Main loop
// ---------------------------------------------------------------------------------------------------------

HeadlessMatch::Result HeadlessMatch::PlayMatch() {
    while (true) {
        if (stop_) return Result::Stopped;
        if (!Step()) break;
    }
    if (failed_) return Result::Failed;
    return Result::MatchOver;
}

bool HeadlessMatch::Step() {
    if (failed_ || over_) return false;
    switch (match_.State) {
        case MatchState::NewMatch:
            NewMatchStep();
            break;
        case MatchState::WaitPlayer:
            WaitPlayerStep(false);
            break;
        case MatchState::DealCards:
            DealCardsStep(false);
            break;
        case MatchState::WaitBid:
            WaitBidStep(false);
            break;
        case MatchState::PlayTrick:
            if (!PlayTrickStep()) failed_ = true;
            break;
        case MatchState::TrickOver:
            TrickOverStep();
            break;
        case MatchState::RoundOver:
            // The round result screen's continuation opens the next round.
            match_.NewRound();
            break;
        case MatchState::MatchOver:
            over_ = true;
            break;
        default:
            failed_ = true;
            break;
    }
    return !failed_ && !over_;
}

// ---------------------------------------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------------------------------------

void HeadlessMatch::NewMatchStep() {
    match_.NewMatch();
    match_.TrickStarter.clear();
    if (match_.Players.empty())
        match_.PlayerJoin(seats_);
    else
        match_.AssignSeat();
    match_.State = MatchState::WaitPlayer;
    for (auto* l : listeners_) l->OnMatchStarted(*this);
}

void HeadlessMatch::WaitPlayerStep(bool restore) {
    for (Player* p : match_.Players) {
        p->SitDown();
        p->RecordOthers();
    }
    if (restore) return;
    match_.State = MatchState::DealCards;
    match_.NewRound();
}

void HeadlessMatch::DealCardsStep(bool restore) {
    std::vector<int> dealt;
    if (!restore) dealt = match_.DealCards();
    const bool sortDesc = MatchSettings::Current().SortCardsDesc();
    match_.EachPlayer([&](Player* p) { p->OrderCards(!restore, sortDesc); });
    if (restore) {
        match_.ReCalcBiggestPoker();
        return;
    }
    match_.DealCardsCompleted();
    for (auto* l : listeners_) l->OnDealt(*this, dealt);
}

void HeadlessMatch::MakeBid(Player& seat) {
    int maxBid = 13;
    bool specify = false;
    const int advice = seat.HintBidV2(maxBid, specify);
    // The human bids what the advice recommends, as the bid dialog's countdown would; computer seats
    // bid the advice itself.
    seat.ApplyBid(std::clamp(advice, 0, maxBid));
    for (auto* l : listeners_) l->OnBid(*this, seat, seat.RoundBid);
}

void HeadlessMatch::WaitBidStep(bool restore) {
    if (match_.IsTutorialMatch) {
        // The teaching round: every seat bids its predetermined bid, at least 1.
        if (!match_.SpecifyRoundData) {
            const auto text = match_.GetTutorialRound();
            match_.SpecifyRoundData.emplace(text ? std::string_view(*text) : std::string_view());
        }
        for (Player* p : match_.Players) {
            const auto it = match_.SpecifyRoundData->Bids.find(p->PlayerIndex);
            const int bid = std::max(1, it != match_.SpecifyRoundData->Bids.end() ? it->second : 1);
            p->RoundBid = bid;
            p->State = PlayerState::WaitPlayTrick;
            p->HaveBid = true;
            if (p->team != nullptr) p->team->Bid(bid);
            for (auto* l : listeners_) l->OnBid(*this, *p, bid);
        }
        match_.CompleteBid();
        match_.State = MatchState::PlayTrick;
        return;
    }
    const bool someoneToBid = std::any_of(match_.Players.begin(), match_.Players.end(), [](const Player* p) {
        return p->State < PlayerState::WaitPlayTrick;
    });
    if (someoneToBid) {
        for (Player* p : match_.AllPlayers()) {
            if (p->State < PlayerState::WaitPlayTrick) MakeBid(*p);
            if (stop_) return;  // stopped during the bidding, as when the game is interrupted
        }
        match_.CompleteBid();
    }
    if (!restore) match_.State = MatchState::PlayTrick;
}

bool HeadlessMatch::PlayTrickStep() {
    if (match_.State != MatchState::PlayTrick) return true;
    if (match_.CurrentRoundTricks.size() < 13) match_.OpenTrickIfNeeded();
    const int trickNumber = static_cast<int>(match_.CurrentRoundTricks.size());

    for (Player* seat : match_.AllPlayers([](Player* p) { return p->State == PlayerState::WaitPlayTrick; })) {
        if (match_.State != MatchState::PlayTrick) break;
        seat->State = PlayerState::PlayTrick;
        Poker* card = HintCard(*seat);
        if (card == nullptr) {
            seat->State = PlayerState::WaitPlayTrick;
            Platform::LogError("HeadlessMatch", "the advice gave no card for " + seat->ToString());
            return false;
        }
        for (auto* l : listeners_) l->OnPlay(*this, *seat, card->Index, trickNumber);
        seat->PutCard(card, seat->IsMe ? 0.f : kComputerPlayDelay);
        if (stop_) return true;  // stopped in the middle of the trick, as when the game is interrupted
    }
    if (match_.State != MatchState::PlayTrick) return true;

    match_.EachPlayer([](Player* p) { p->TrickOver(); });
    match_.TrickOver();
    match_.ClearTrick();
    ++tricksPlayed_;
    if (Player* winner = match_.GetTrickStarter()) {
        for (auto* l : listeners_) l->OnTrickWon(*this, trickNumber, *winner);
    }
    return true;
}

void HeadlessMatch::TrickOverStep() {
    const bool cardsLeft = std::any_of(match_.Players.begin(), match_.Players.end(),
                                       [](const Player* p) { return !p->HandCards.empty(); });
    if (cardsLeft) {
        match_.State = MatchState::PlayTrick;
        for (auto* l : listeners_) l->OnAfterTrick(*this);
        return;
    }
    if (match_.State != MatchState::TrickOver) return;
    match_.RoundOver();

    if (match_.OurTeam != nullptr && match_.OurTeam->MeetBid) ++match_.TeamBidsMet;
    if (match_.OurTeam != nullptr && match_.OurTeam->RoundTricks > 12) ++match_.Shutouts;
    if (match_.TheirTeam != nullptr && match_.TheirTeam->MeetBid) ++match_.OpponentBidsMet;

    TeamRoundResult result;
    result.isTutorial = MatchSettings::Current().PlayTeamModeTutorial();
    result.Round = match_.Round;
    result.MatchPoint = match_.MatchPoint;
    result.GameDiffculty = match_.Mode;
    for (auto& t : match_.Teams) {
        result.Teams.push_back(t->Clone());
        t->MatchScoreDisplay = t->MatchScore;
    }
    for (auto* l : listeners_) l->OnRoundScored(*this, result);

    if (match_.State == MatchState::MatchOver) {
        for (auto* l : listeners_) l->OnMatchEnded(*this, result);
        over_ = true;
    } else if (match_.State == MatchState::RoundOver) {
        for (auto* l : listeners_) l->OnRoundEnded(*this, result);
        if (!stop_) match_.NewRound();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Resume
// ---------------------------------------------------------------------------------------------------------

void HeadlessMatch::Restore() {
    static constexpr std::string_view kTag = "RestoreMatch";
    if (match_.State != MatchState::NewMatch)
        Platform::LogInfo(kTag, "开始恢复游戏，当前状态" + ToString(match_.State));
    match_.IsTutorialMatch = MatchSettings::Current().PlayTeamModeTutorial();
    if (match_.State == MatchState::MatchOver) {
        match_.State = MatchState::NewMatch;
        return;
    }
    if (match_.State == MatchState::NewMatch) return;
    if (!match_.Players.empty()) {
        Platform::LogInfo(kTag, "AssignSeat");
        match_.AssignSeat();
    } else {
        // A saved match whose seats cannot be rebuilt is replaced by a new one.
        Platform::LogWarn(kTag, "no seats to restore; starting a new match");
        match_.State = MatchState::NewMatch;
        return;
    }
    if (match_.State > MatchState::WaitPlayer) {
        Platform::LogInfo(kTag, "WaitPlayer");
        WaitPlayerStep(true);
    }
    if (match_.State == MatchState::RoundOver) {
        match_.ClearSeats();
        match_.NewRound();
    }
    if (match_.State > MatchState::DealCards) {
        Platform::LogInfo(kTag, "DealCards");
        DealCardsStep(true);
    }
    if (match_.State == MatchState::WaitBid) {
        match_.RestoreBid(false);
        WaitBidStep(true);
        return;
    }
    if (match_.State == MatchState::PlayTrick || match_.State == MatchState::TrickOver) {
        Platform::LogInfo(kTag, "WaitBid");
        match_.RestoreBid(true);
    }
    if (match_.State == MatchState::PlayTrick) {
        std::erase_if(match_.CurrentRoundTricks,
                      [](const std::unique_ptr<Trick>& t) { return t->PlayerSteps.empty(); });
        for (Player* p : match_.Players) {
            if (p->State == PlayerState::PlayTrick ||
                (p->State == PlayerState::WaitNextTrick && p->TableCard == -1)) {
                Platform::LogInfo(kTag, "Player at " + std::to_string(p->PlayerIndex) + " state from " +
                                            ToString(p->State) + " to " +
                                            ToString(PlayerState::WaitPlayTrick));
                p->State = PlayerState::WaitPlayTrick;
            }
        }
    } else if (match_.State == MatchState::TrickOver) {
        const bool cardsLeft = std::any_of(match_.Players.begin(), match_.Players.end(),
                                           [](const Player* p) { return !p->HandCards.empty(); });
        if (cardsLeft) {
            for (Player* p : match_.Players) p->State = PlayerState::WaitPlayTrick;
            match_.State = MatchState::PlayTrick;
        }
    }
}

}  // namespace Spades::Data

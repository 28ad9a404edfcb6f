/*
 * Keeps the score of one partnership and writes it to the three board lines that the observer
 * shows. The round figures build up from NewRound through Bid and WinTrick to RoundOver, which
 * adds them to MatchScore. MeetBid is the switch between the two ways a trick scores and between
 * the two looks of the board. Without a match or an observer the board calls are skipped and the
 * timed ones return 0.
 */
#include "rules/Team.h"

#include "rules/CollectionExtensions.h"
#include "rules/Match.h"
#include "rules/Player.h"

namespace Spades::Data {

namespace {
BoardLines RoundStartLook() {
    BoardLines lines;
    lines.row2 = {true, "···"};
    return lines;
}
}  // namespace

// Defined here, where Player.h is included, because destroying _ownedPlayers needs the complete
// Player type and the header only declares it.
Team::~Team() = default;

TableObserver* Team::Observer() const {
    return Match != nullptr ? Match->Observer : nullptr;
}

void Team::AddPlayer(Player* player) {
    if (player == nullptr) return;
    Players.push_back(player);
    player->team = this;
    CollectionExtensions::TryDistinctAdd(Ids, player->PlayerId);
}

void Team::AssignSeat() {}

void Team::NewRound() {
    // Sandbag and MatchScore are not reset, since both carry over from round to round.
    SandbagScore = 0;
    SandbagFaildCurRound = false;
    MeetBid = false;
    RoundBag = 0;
    RoundBid = 0;
    RoundTricks = 0;
    RoundScore = 0;
    NilScore = 0;
    Board = RoundStartLook();
    if (TableObserver* o = Observer()) o->OnBoardChanged(*this, Board, false);
}

void Team::Bid(int bid) {
    RoundBid += bid;
    RoundScore = -10 * RoundBid;
    // Two nil bids leave no tricks to reach, so the bid counts as met before play and WinTrick
    // scores the first trick as an extra one. HaveBid keeps the zero of a seat that has not bid
    // yet from passing as a nil.
    if (Players.size() == 2 && Players[0]->HaveBid && Players[1]->HaveBid && Players[0]->RoundBid == 0 &&
        Players[1]->RoundBid == 0)
        MeetBid = true;
    UpdateBid();
}

void Team::UpdateBid() {
    if (Match != nullptr && Match->IsTutorialMatch) return;
    Board.row.Visible = false;
    Board.row1 = {true, "team_bid"};
    Board.row2 = {true, std::to_string(RoundBid)};
    if (TableObserver* o = Observer()) o->OnBoardChanged(*this, Board, true);
}

void Team::OnPlayerSelectBid(int bid) {
    Board.row.Visible = false;
    Board.row1 = {true, "team_bid"};
    // Only a preview: RoundBid stays as it is until Bid() is called. With 3 already bid and 4
    // selected the board shows 7.
    Board.row2 = {true, std::to_string(RoundBid + bid)};
    if (TableObserver* o = Observer()) o->OnBoardChanged(*this, Board, true);
}

float Team::BidCompleted(bool anim) {
    if (MeetBid) {
        Board.row.Visible = false;
        Board.row1 = {true, "bid_met"};
        Board.row2 = {true, GetBoardScore()};
    } else {
        Board.row = {true, "0 / " + std::to_string(RoundBid)};
        Board.row1.Visible = false;
        Board.row2.Visible = false;
    }
    TableObserver* o = Observer();
    return o != nullptr ? o->OnBoardChanged(*this, Board, anim) : 0.f;
}

float Team::UpdateBoard() {
    // Reads the flag left by the last WinTrick, so it must run after it. The caption is set once,
    // on the trick that meets the bid; later tricks change only the value.
    if (justMeetBid) {
        Board.row.Visible = false;
        Board.row1 = {true, "bid_met"};
        Board.row2 = {true, GetBoardScore()};
    } else if (MeetBid) {
        Board.row2 = {true, GetBoardScore()};
    } else {
        Board.row = {true, std::to_string(RoundTricks) + " / " + std::to_string(RoundBid)};
    }
    TableObserver* o = Observer();
    return o != nullptr ? o->OnBoardChanged(*this, Board, true) : 0.f;
}

std::string Team::GetBoardScore() const {
    const int v = RoundScore + NilScore;
    return v >= 0 ? "+" + std::to_string(v) : std::to_string(v);
}

void Team::WinTrick(bool nilFailed, Player* player, bool& justMeetBidOut) {
    justMeetBidOut = false;
    ++RoundTricks;
    // With a bid of 4 the score stays at -40 for three tricks, the fourth sets it to 40 without a
    // bag, and the fifth makes it 41 and adds a bag when sandbags are enabled.
    if (MeetBid) {
        ++RoundScore;
        if (Match != nullptr && Match->SandbagEnabled) {
            ++RoundBag;
            ++Sandbag;
        }
    } else if (RoundTricks >= RoundBid) {
        justMeetBidOut = true;
        MeetBid = true;
        RoundScore = 10 * RoundBid;
    }
    justMeetBid = justMeetBidOut;
    if (nilFailed) {
        const int nil = Match != nullptr ? Match->NilScore : 0;
        const bool blind = player != nullptr && player->IsMe && player->BlindNil;
        NilScore -= nil * (blind ? 2 : 1);
    }
}

void Team::RoundOver() {
    if (!MeetBid) {
        Board.row = {true, GetBoardScore()};
        if (TableObserver* o = Observer()) o->OnBoardChanged(*this, Board, true);
    }
    // Each full ten bags cost 100 points and the rest carry over: 23 bags give -200 and leave 3.
    if (Match != nullptr && Match->SandbagEnabled && Sandbag >= 10) {
        SandbagScore -= 100 * (Sandbag / 10);
        Sandbag %= 10;
        SandbagFaildCurRound = true;
    }
    if (!MeetBid) RoundScore = -10 * RoundBid;
    for (Player* p : Players) {
        bool nilSuccess = false;
        p->RoundOver(nilSuccess);
        if (nilSuccess) NilScore += (Match != nullptr ? Match->NilScore : 0) * (p->BlindNil ? 2 : 1);
    }
    // Adds to the running total, so this must run once per round, and after the loop above has put
    // the nil bonuses into NilScore.
    MatchScore += RoundScore + NilScore + SandbagScore;
}

std::unique_ptr<Team> Team::Clone() const {
    auto copy = std::make_unique<Team>();
    CopyInto(*copy);
    return copy;
}

void Team::CopyInto(Team& copy) const {
    copy.Id = Id;
    copy.Ids.clear();
    copy.IsMyTeam = IsMyTeam;
    copy.RoundScore = RoundScore;
    copy.NilScore = NilScore;
    copy.RoundBid = RoundBid;
    copy.RoundBag = RoundBag;
    copy.RoundTricks = RoundTricks;
    copy.MatchScore = MatchScore;
    copy.MatchScoreDisplay = MatchScoreDisplay;
    copy.Sandbag = Sandbag;
    copy.SandbagFaildCurRound = SandbagFaildCurRound;
    copy.MeetBid = MeetBid;
    copy.justMeetBid = false;
    copy.SandbagScore = SandbagScore;
    // With no match, Observer() returns nullptr, so scoring done on the copy does not reach the
    // table.
    copy.Match = nullptr;
    copy.Opponents = nullptr;
    copy.Board = {};
    // A different seat count, as on a first copy, makes new seat objects; otherwise the existing
    // ones are refilled in place. Players is rebuilt afterwards because it holds raw pointers into
    // _ownedPlayers.
    if (copy._ownedPlayers.size() != Players.size()) {
        copy._ownedPlayers.clear();
        copy._ownedPlayers.reserve(Players.size());
        for (const Player* p : Players) copy._ownedPlayers.push_back(p->Clone());
    } else {
        for (size_t i = 0; i < Players.size(); ++i) Players[i]->CopyInto(*copy._ownedPlayers[i]);
    }
    copy.Players.clear();
    for (const auto& p : copy._ownedPlayers) copy.Players.push_back(p.get());
}

float Team::NewRoundEffect(bool newMatch) {
    Board = RoundStartLook();
    TableObserver* o = Observer();
    return o != nullptr ? o->OnBoardNewRound(*this, Board, newMatch) : 0.f;
}

}  // namespace Spades::Data

#pragma once
// TableObserver: what the rules would show or play on the table.
//
// The records do their data steps themselves and tell the table through this interface. The play layer
// implements it (card nodes, seat frames, boards, messages, sounds); headless (tests, spades-cli) the
// match's Observer is nullptr and the rules behave exactly the same. Methods returning float return the
// seconds the table needs for that step (the driver waits for it); the defaults return 0 or the value
// named in the comment so that a table that overrides only some methods keeps the rules' timings.
#include <string>

namespace Spades::Data {

class Match;
class Player;
class Poker;
class Team;

// One text line of a team board: visible or hidden, and its text (a localization key where noted).
struct BoardLine {
    bool Visible = false;
    std::string Text;
    bool operator==(const BoardLine&) const = default;
};

// The three lines of a team board: row (tricks over bid), row1 (caption key), row2 (value).
struct BoardLines {
    BoardLine row;
    BoardLine row1;
    BoardLine row2;
    bool operator==(const BoardLines&) const = default;
};

class TableObserver {
  public:
    virtual ~TableObserver() = default;

    // ---- seats ----
    // Player::AssignSeat: bind the seat's table elements and set their initial look from the saved state.
    virtual void OnSeatAssigned(Player& /*seat*/) {}
    // Match::AssignSeat: the team boards are bound (partnership matches).
    virtual void OnBoardsAssigned(Match& /*match*/) {}
    // Player::SitDown: show the avatar picture.
    virtual void OnSitDown(Player& /*seat*/) {}
    // Player::NewRound: empty the hand area, destroy the table card object.
    virtual void OnSeatNewRound(Player& /*seat*/) {}
    // Match::ClearSeats: bid dots, nil badge, bid bubble hidden; hand area emptied.
    virtual void OnClearSeats(Match& /*match*/) {}
    // Player::OrderCards: the seat's card objects were made (dealing) or re-sorted.
    virtual void OnCardsOrdered(Player& /*seat*/, bool /*dealing*/) {}
    // Player::PutCard step 1 / Player::RoundOver: a Multiplayer seat's countdown stops (and clears).
    virtual void OnCountdownStopped(Player& /*seat*/, bool /*clearDesk*/) {}

    // ---- playing a card ----
    // Match::PutCard: spades were broken by `card`; the announcement starts `delay` + 0.15 s later.
    virtual void OnSpadesBroken(Match& /*match*/, Poker& /*card*/, float /*delay*/) {}
    // Match::PutCard: the human has played a card (hint button disabled, lead-card tip removed).
    virtual void OnHumanCardPlayed(Match& /*match*/, Poker& /*card*/) {}
    // Match::PutCard: any card played (tutorial told, lead-card reminder reset).
    virtual void OnCardPut(Match& /*match*/, Poker& /*card*/) {}
    // Player::PutCard step 6: the card's flight to the table; returns its length.
    virtual float PlayCardFlight(Player& /*seat*/, Poker& /*card*/, float /*delay*/, bool /*isBig*/) {
        return 0.f;
    }
    // Match::ReCalcBiggestPoker: the winning card changed; dim every other table card.
    virtual void OnBiggestRecalculated(Match& /*match*/, Poker* /*biggest*/) {}

    // ---- end of a trick ----
    // Player::TrickOver: the seat's table card flies to the winner's collect position; `order` is the
    // seat's distance after the winner (0 = the winner). Returns the animation's length.
    virtual float CollectCardFlight(Player& /*seat*/, Player* /*winner*/, int /*order*/) { return 0.f; }
    // Player::WinTrick: the human's nil was busted (messages removed, "tutorial_busted_nil" for 2 s).
    virtual void OnHumanNilBusted(Player& /*seat*/) {}
    // Player::WinTrick: the seat took a trick (tutorial told).
    virtual void OnTrickWon(Player& /*seat*/, bool /*nilFailed*/) {}

    // ---- team boards ----
    // A board changed its lines; `pulse` asks for the 0.45 s pulse. Returns the seconds that takes.
    virtual float OnBoardChanged(Team& /*team*/, const BoardLines& /*lines*/, bool /*pulse*/) { return 0.f; }
    // Team::NewRoundEffect: the board's round-start look; `grow` in the first round of a match (grow from
    // nothing in 0.1 s; the tutorial keeps the other team's board hidden). Returns its length.
    virtual float OnBoardNewRound(Team& /*team*/, const BoardLines& /*lines*/, bool /*grow*/) { return 0.f; }
    // TeamMatch::DealCardsCompleted: the boards' area is shown.
    virtual void OnBoardsShown(Match& /*match*/) {}
};

}  // namespace Spades::Data

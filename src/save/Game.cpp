/*
 * Looks up seats, clears counters and creates matches for the game records. GetMatch makes a match
 * with a new Id on first demand, then returns that same object until it is replaced. The record
 * owns its match, so NewMatch destroys the old one and leaves earlier pointers to it dangling.
 */
#include "save/Game.h"

#include "platform/Guid.h"
#include "save/GameData.h"

namespace Spades::Data {

Player* Game::FindPlayer(const std::function<bool(const Player&)>& predicate) const {
    for (const auto& p : Players)
        if (p && predicate(*p)) return p.get();
    return nullptr;
}

std::vector<Player*> Game::PlayerList() const {
    std::vector<Player*> list;
    list.reserve(Players.size());
    // Empty seats stay in as nullptr, so list positions equal seat positions.
    for (const auto& p : Players) list.push_back(p.get());
    return list;
}

void Game::ResetStatistics() {
    Won = Lost = Rounds = HighScore = TotalScore = 0;
    CurrentWinningStreak = LongestWinningStreak = 0;
    NilSuccess = NilRounds = Shutouts = MostRoundsPerGame = 0;
}

std::unique_ptr<TeamMatch> TeamGame::MakeMatch() const {
    auto m = std::make_unique<TeamMatch>();
    // A record without an Owner gets "Normal".
    m->Mode = (Owner != nullptr && Owner->HardMode) ? "Hard" : "Normal";
    m->Multiplayer = MutilPlayer;
    return m;
}

TeamMatch* TeamGame::GetMatch() {
    if (!match) {
        match = MakeMatch();
        match->Id = Platform::NewGuid();
    }
    return match.get();
}

void TeamGame::NewMatch() {
    // A later GetMatch finds this match and adds no Id to it.
    match = MakeMatch();
}

void TeamGame::ResetStatistics() {
    Game::ResetStatistics();
    TeamBidsMet = OpponentBidsMet = 0;
    PartnerNilSuccess = PartnerNilRounds = OpponentNilSuccess = OpponentNilRounds = 0;
}

SoloMatch* SoloGame::GetMatch() {
    if (!match) {
        match = std::make_unique<SoloMatch>();
        match->Id = Platform::NewGuid();
        match->Multiplayer = MutilPlayer;
    }
    return match.get();
}

void SoloGame::NewMatch() {
    match = std::make_unique<SoloMatch>();
    match->Multiplayer = MutilPlayer;
}

}  // namespace Spades::Data

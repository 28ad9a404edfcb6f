#pragma once
// SavePoints: what the match driver does to the saved state while a partnership match runs, as a
// listener of the headless driver (rules/HeadlessMatch.h): the document is written after every trick
// that leaves cards in the hands, at every round end and at match end; the round and match counters of
// GameData are updated before those writes. spades-cli's --data-dir mode and the tests drive matches
// with it; the play screen's driver makes the same calls at the same points.
#include "ai/HeadlessMatch.h"

namespace Spades::Data {

class GameData;

class SavePoints : public MatchDriverListener {
  public:
    explicit SavePoints(GameData& data) : data_(data) {}

    // State PlayTrick again after a trick: write the document.
    void OnAfterTrick(HeadlessMatch& driver) override;
    // The round was scored: the tutorial or total round counter; the result's MatchCount.
    void OnRoundScored(HeadlessMatch& driver, TeamRoundResult& result) override;
    // State RoundOver: write the document.
    void OnRoundEnded(HeadlessMatch& driver, TeamRoundResult& result) override;
    // State MatchOver: the match's tallies into the statistics record, then write the document.
    void OnMatchEnded(HeadlessMatch& driver, TeamRoundResult& result) override;

  protected:
    GameData& data_;
};

}  // namespace Spades::Data

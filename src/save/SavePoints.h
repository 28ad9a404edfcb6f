#pragma once
// SavePoints: what the match flow's save points do to the saved state while a partnership match runs, for
// every driver (the play screen's and the headless one): the document is written after every trick that
// leaves cards in the hands, at every round end and at match end; the round and match counters of GameData
// are updated before those writes.
#include <functional>

#include "rules/MatchFlow.h"

namespace Spades::Data {

class GameData;

class SavePoints : public MatchFlowListener {
  public:
    // `data` null: no counters, only the writes. `write` absent: GameData::Save().
    explicit SavePoints(GameData* data, std::function<void()> write = {})
        : data_(data), write_(std::move(write)) {}
    explicit SavePoints(GameData& data) : SavePoints(&data) {}

    // State PlayTrick again after a trick: write the document.
    void OnAfterTrick(MatchFlow& flow) override;
    // The round was scored: the tutorial or total round counter (not for a replayed deal's practice
    // round); the result's MatchCount.
    void OnRoundScored(MatchFlow& flow, TeamRoundResult& result) override;
    // State RoundOver: a replayed deal's practice round is over (GameData::FinishReplay: the kept match is
    // back in the same objects, at the result of the round it was replayed from); write the document.
    void OnRoundEnded(MatchFlow& flow, TeamRoundResult& result) override;
    // State MatchOver: the match's tallies into the statistics record, then write the document.
    void OnMatchEnded(MatchFlow& flow, TeamRoundResult& result) override;

  protected:
    void Write();
    GameData* data_;
    std::function<void()> write_;
};

}  // namespace Spades::Data

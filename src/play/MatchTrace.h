#pragma once
// MatchTrace: the JSON Lines trace of a match played at the table, one object per line, with the events
// and fields of `spades-cli play --trace`: match_start, deal, bid, play (with the advice's last "Hint"
// line), trick, round_over and match_over.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "play/GamePlay.h"

namespace Platform {
class ScopedLogListener;
}

namespace Spades::Misc {

class MatchTrace : public GamePlayListener {
  public:
    // Lines go to `write` (each without its newline); the default writes to stdout.
    explicit MatchTrace(std::function<void(const std::string&)> write = {});
    ~MatchTrace() override;

    int matchNumber = 1;

    void OnMatchStarted(Data::MatchFlow& flow) override;
    void OnMatchResumed(Data::MatchFlow& flow) override;
    void OnDealt(Data::MatchFlow& flow, const std::vector<int>& dealt) override;
    void OnBid(Data::MatchFlow& flow, Data::Player& seat, int bid) override;
    void OnPlay(Data::MatchFlow& flow, Data::Player& seat, int card, int trick) override;
    void OnTrickWon(Data::MatchFlow& flow, int trick, Data::Player& winner) override;
    void OnRoundScored(Data::MatchFlow& flow, Data::TeamRoundResult& result) override;
    void OnMatchEnded(Data::MatchFlow& flow, Data::TeamRoundResult& result) override;

  private:
    void Emit(const std::string& line);
    std::function<void(const std::string&)> write_;
    std::string lastHint_;
    std::unique_ptr<Platform::ScopedLogListener> hintCapture_;
};

}  // namespace Spades::Misc

#include "play/MatchTrace.h"

#include "platform/Log.h"
#include "rules/MatchTraceLines.h"

namespace Spades::Misc {

MatchTrace::MatchTrace(std::function<void(const std::string&)> write) : write_(std::move(write)) {
    hintCapture_ = std::make_unique<Platform::ScopedLogListener>([this](const Platform::LogRecord& r) {
        if (r.tag == "Hint") lastHint_ = std::string(r.message);
    });
}

MatchTrace::~MatchTrace() = default;

void MatchTrace::Emit(const std::string& line) {
    if (write_) {
        write_(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void MatchTrace::OnMatchStarted(Data::TeamMatch& m, bool resumed) {
    Emit(Data::TraceMatchStart(m, matchNumber, resumed));
}

void MatchTrace::OnDealt(Data::TeamMatch& m) {
    Emit(Data::TraceDeal(m));
}

void MatchTrace::OnBid(Data::TeamMatch& m, Data::Player& seat, int bid) {
    Emit(Data::TraceBid(m, seat, bid));
}

void MatchTrace::OnPlay(Data::TeamMatch& m, Data::Player& seat, int card, int trick) {
    Emit(Data::TracePlay(m, seat, card, trick, lastHint_));
    lastHint_.clear();
}

void MatchTrace::OnTrickWon(Data::TeamMatch& m, int trick, Data::Player& winner) {
    Emit(Data::TraceTrick(m, trick, winner));
}

void MatchTrace::OnRoundScored(Data::TeamMatch& m, Data::TeamRoundResult& /*result*/) {
    Emit(Data::TraceRoundOver(m));
}

void MatchTrace::OnMatchOver(Data::TeamMatch& m) {
    Emit(Data::TraceMatchOver(m, matchNumber));
}

}  // namespace Spades::Misc

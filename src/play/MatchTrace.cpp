/*
 * Turns the driver's match events into trace lines: the handlers get their text from the
 * Data::Trace functions and pass it to Emit, which hands it to the caller's sink or, without one,
 * prints it to stdout. A log listener runs alongside and keeps the latest message tagged Hint for
 * the next play line. The match number is not advanced here; it is set from outside.
 */
#include "play/MatchTrace.h"

#include "platform/Log.h"
#include "rules/MatchTraceLines.h"

namespace Spades::Misc {

MatchTrace::MatchTrace(std::function<void(const std::string&)> write) : write_(std::move(write)) {
    // The callback writes to lastHint_ through this. hintCapture_ is declared after lastHint_, so
    // it is destroyed first and never outlives the string.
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

void MatchTrace::OnMatchStarted(Data::MatchFlow& f) {
    Emit(Data::TraceMatchStart(f.Match(), matchNumber, false));
}

void MatchTrace::OnMatchResumed(Data::MatchFlow& f) {
    Emit(Data::TraceMatchStart(f.Match(), matchNumber, true));
}

void MatchTrace::OnDealt(Data::MatchFlow& f, const std::vector<int>& /*dealt*/) {
    Emit(Data::TraceDeal(f.Match()));
}

void MatchTrace::OnBid(Data::MatchFlow& f, Data::Player& seat, int bid) {
    Emit(Data::TraceBid(f.Match(), seat, bid));
}

void MatchTrace::OnPlay(Data::MatchFlow& f, Data::Player& seat, int card, int trick) {
    Emit(Data::TracePlay(f.Match(), seat, card, trick, lastHint_));
    // Cleared so that a later play without a new hint does not repeat this advice.
    lastHint_.clear();
}

void MatchTrace::OnTrickWon(Data::MatchFlow& f, int trick, Data::Player& winner) {
    Emit(Data::TraceTrick(f.Match(), trick, winner));
}

void MatchTrace::OnRoundScored(Data::MatchFlow& f, Data::TeamRoundResult& /*result*/) {
    Emit(Data::TraceRoundOver(f.Match()));
}

void MatchTrace::OnMatchEnded(Data::MatchFlow& f, Data::TeamRoundResult& /*result*/) {
    Emit(Data::TraceMatchOver(f.Match(), matchNumber));
}

}  // namespace Spades::Misc

#pragma once
// `spades-cli play`: plays partnership matches headless, every seat on the advice.
//
// Extension seam (for the saved-state layer's `--data-dir` mode, added as its own .cpp file):
// register a PlayExtension with a static PlayExtensionRegistration<T>. The play command calls
// AddOptions on its subcommand before parsing; after parsing it asks every extension for a session
// (MakeSession); the first non-null session replaces the built-in one (four fresh seats, a new
// TeamMatch per match, settings from the flags). The play loop is:
//
//   session = extension session or built-in; install session.Settings(); seed the random sources
//   (--seed, after the seats exist, so the seed pins the draws from the first match's NewMatch on);
//   for k = 1..M:
//       the first match: HeadlessMatch driver(session.CurrentMatch(), session.Seats()); each later one:
//       driver.NextMatch(session.CurrentMatch(), session.Seats()) (the same driver, as a new one would play)
//       listeners: the trace/summary printer, then session.Listener() (save points: OnAfterTrick,
//       OnRoundEnded, OnMatchEnded; it may call driver.RequestStop(), e.g. after K tricks)
//       when the match is not in NewMatch (loaded mid-match): driver.Restore()
//       driver.PlayMatch(); Stopped ends the loop; Failed exits 1
//       session.StartNewMatch()   (the record replaces its match by a fresh one)
//   session.Finish()
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/HeadlessMatch.h"
#include "rules/MatchSettings.h"

namespace CLI {
class App;
}

namespace SpadesCli {

struct PlayOptions {
    std::optional<uint64_t> seed;
    int matches = 1;
    int points = 250;
    bool mercy = false;
    bool sandbag = false;
    std::string dealFile;
    std::string dealText;  // the deal file's text, read and checked before any session is made
    bool trace = false;
    bool hard = false;           // the opponents play as the expert player; new matches count as "Hard"
    bool expertPartner = false;  // the human's partner plays as the expert player
};

class PlaySession {
  public:
    virtual ~PlaySession() = default;
    // The per-mode record's four seats.
    virtual std::vector<Spades::Data::Player*> Seats() = 0;
    // The match to drive now (a loaded match may be in any state).
    virtual Spades::Data::TeamMatch& CurrentMatch() = 0;
    // After a match is over: the record starts a new match.
    virtual void StartNewMatch() = 0;
    // The settings the rules read while this session plays.
    virtual Spades::Data::MatchSettings& Settings() = 0;
    // Save points and stop requests; nullptr for none.
    virtual Spades::Data::MatchFlowListener* Listener() { return nullptr; }
    // True when nothing is to be played at all (a stop after 0 tricks): the loop ends before the first
    // step and Finish follows.
    virtual bool StopBeforePlay() { return false; }
    // After the last match or a stop (`stopped`); false with `error` set makes the command exit 1.
    virtual bool Finish(bool /*stopped*/, std::string& /*error*/) { return true; }
};

class PlayExtension {
  public:
    virtual ~PlayExtension() = default;
    virtual void AddOptions(CLI::App& play) = 0;
    // A session when this extension's options were given, else nullptr. On bad input set `error` and
    // return nullptr: the command prints it as one line and exits with `exitCode` (2 unless set).
    virtual std::unique_ptr<PlaySession> MakeSession(const PlayOptions& options, std::string& error,
                                                     int& exitCode) = 0;
};

std::vector<std::unique_ptr<PlayExtension>>& PlayExtensions();

template <class T>
struct PlayExtensionRegistration {
    PlayExtensionRegistration() { PlayExtensions().push_back(std::make_unique<T>()); }
};

// Settings from the play flags: winning score, mercy (-200 or off), sandbag, the deal text as the
// debug deal; the tutorial counts as finished, so the nil value follows the winning score.
void ApplyPlayOptions(const PlayOptions& options, Spades::Data::PlainMatchSettings& settings);

// Checks a deal text for spades-cli: it must parse without a warning, list 13 cards 0..51 per seat with
// no card repeated, and name a starter seat 0..3 (or none). Returns an empty string when it is good,
// else the reason in English (with the game's own log text in parentheses when the parser gave one).
std::string CheckDealText(const std::string& text);

// The largest deal file read (a deal text is a few hundred bytes).
constexpr size_t kMaxDealFileBytes = 64 * 1024;
// A match dealt from a fixed deal that no team can end stops after this many rounds.
constexpr int kFixedDealRoundLimit = 200;

}  // namespace SpadesCli

/*
 * Plays whole matches without a screen and reports them as summaries or as a JSON Lines trace. Run
 * checks the seed and the deal file, takes a session from an extension or builds the default one,
 * installs its settings and then seeds the random sources. A single HeadlessMatch is carried from
 * match to match. Printer, RoundLimit and the session's own listener hang on that driver and turn
 * its events into output, a stop after too many rounds, or save points. Finish runs after the loop
 * however it ended, and totals are printed only when the exit code is still good.
 */
#include "PlayCommand.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "CommandRegistry.h"
#include "ExpertSeats.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rules/MatchTraceLines.h"

namespace SpadesCli {

using namespace Spades::Data;

// The list lives inside the function so that it exists at the first call. Registrations are static
// objects in other source files and may run before the statics of this one.
std::vector<std::unique_ptr<PlayExtension>>& PlayExtensions() {
    static std::vector<std::unique_ptr<PlayExtension>> extensions;
    return extensions;
}

void ApplyPlayOptions(const PlayOptions& options, PlainMatchSettings& settings) {
    settings.matchPoint = options.points;
    // INT_MIN lies below any score a match can reach in practice, which turns the mercy rule off
    // without a separate flag.
    settings.mercyScore = options.mercy ? -200 : INT_MIN;
    settings.sandbag = options.sandbag;
    settings.tutorialRound = 9999;
    settings.playTeamModeTutorial = false;
    settings.debugDealText = options.dealText;
}

// Parses first and looks at the cards only when the record is marked valid. Parser errors are
// reported with the parser's own text, while the range and repeat checks below build their own
// messages.
std::string CheckDealText(const std::string& text) {
    std::string warning;
    Match::SpecifyRound record;
    {
        // The listener lives only for this block, so it hears just this parse. The first message
        // is kept, as later ones may merely follow from it, and it is copied because it must
        // outlast the log record.
        Platform::ScopedLogListener capture([&](const Platform::LogRecord& r) {
            if (r.tag == "SpecifyRound" && warning.empty()) warning = std::string(r.message);
        });
        record = Match::SpecifyRound(text);
    }
    if (!record.vaildData) {
        if (warning.empty()) return "the deal text is not valid";
        // The parser's own texts, said in English too.
        std::string english = "the deal text is not valid";
        if (warning.find("缺少行") != std::string::npos) {
            english = "the deal text has too few lines";
        } else if (warning.size() > 6 && warning.rfind("玩家", 0) == 0) {
            // The two characters of the prefix take 6 bytes in UTF-8, so the player's name starts
            // at byte 6 and runs up to "的". For "玩家2的牌行" that character is at byte 7 and 7 - 6 = 1
            // byte gives "2". If it is missing, the count becomes huge and substr takes the rest
            // of the text.
            const std::string who = warning.substr(6, warning.find("的") - 6);
            // When neither word is found the general sentence set above stands.
            if (warning.find("牌行") != std::string::npos)
                english = "the card line of player " + who + " is malformed";
            if (warning.find("出价行") != std::string::npos)
                english = "the bid line of player " + who + " is malformed";
        }
        return english + " (" + warning + ")";
    }
    bool seen[52] = {};
    for (int seat = 0; seat < 4; ++seat) {
        for (int card : record.Cards.at(seat)) {
            // The range test has to come before seen[card] is read, since the card is used
            // directly as an index into 52 flags.
            if (card < 0 || card > 51)
                return "card index " + std::to_string(card) + " of seat " + std::to_string(seat) +
                       " is out of range 0..51";
            // One set of flags serves all four seats, so a card held by two seats is caught as
            // well as one listed twice in a hand.
            if (seen[card]) return "card index " + std::to_string(card) + " is repeated";
            seen[card] = true;
        }
    }
    // -1 means that the text names no starter, so it passes along with 0 to 3.
    if (record.StarterIndex < -1 || record.StarterIndex > 3)
        return "starter seat " + std::to_string(record.StarterIndex) + " is not a seat 0..3";
    return {};
}

namespace {

// ---------------------------------------------------------------------------------------------------------
// The built-in session: the seats of a new partnership record, a new match per match.
// ---------------------------------------------------------------------------------------------------------

class DefaultSession : public PlaySession {
  public:
    // Seats go in by table order: the human is seat 0 and the loop adds seats 1 to 3. i == 1 lands
    // on seat 2, opposite the human, and is therefore the partner. The third argument comes out as
    // "3", "1" and "5" for i = 0, 1 and 2.
    explicit DefaultSession(const PlayOptions& options) {
        ApplyPlayOptions(options, settings_);
        seats_.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 0; i < 3; ++i) {
            auto seat = std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i + 1),
                                                 i == 1 ? "1" : std::to_string(3 + i), false);
            seat->IsPartner = i == 1;
            seats_.push_back(std::move(seat));
        }
        StartNewMatch();
    }
    // The pointers are borrowed. The session keeps the players, and the list does not change after
    // the constructor, so they hold for the session's life.
    std::vector<Player*> Seats() override {
        std::vector<Player*> out;
        for (auto& s : seats_) out.push_back(s.get());
        return out;
    }
    // The reference ends with the next StartNewMatch, which is why the play loop asks for it again
    // for every match.
    TeamMatch& CurrentMatch() override { return *match_; }
    void StartNewMatch() override {
        // The new match is built beside the old one because TakeSpareRecords needs the old one
        // alive. The first call, from the constructor, has no match to take records from.
        auto next = std::make_unique<TeamMatch>();
        if (match_) next->TakeSpareRecords(*match_);  // the trick records are made once per session
        match_ = std::move(next);
    }
    MatchSettings& Settings() override { return settings_; }

  private:
    PlainMatchSettings settings_;
    std::vector<std::unique_ptr<Player>> seats_;
    std::unique_ptr<TeamMatch> match_;
};

// ---------------------------------------------------------------------------------------------------------
// Output: JSON Lines with --trace, else a summary per match and totals.
// ---------------------------------------------------------------------------------------------------------

class Printer : public MatchFlowListener {
  public:
    explicit Printer(bool trace) : trace_(trace) {}

    // Set by Run before each match starts; the trace and the summary both print it.
    int matchNumber = 0;
    int won = 0;
    int lost = 0;
    long rounds = 0;
    long usTotal = 0;
    long themTotal = 0;
    // Filled by the log listener in Run when a hint is logged, and used up by the next OnPlay.
    std::string lastHint;

    // Writes by length, so the line goes out whole whatever bytes it holds. Output stays in the
    // stdio buffer until Run flushes it.
    void Emit(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }

    void EmitMatchStart(TeamMatch& m, bool resumed) {
        if (trace_) Emit(TraceMatchStart(m, matchNumber, resumed));
    }

    void OnMatchStarted(MatchFlow& d) override { EmitMatchStart(d.Match(), false); }
    void OnMatchResumed(MatchFlow& d) override { EmitMatchStart(d.Match(), true); }

    void OnDealt(MatchFlow& d, const std::vector<int>& /*dealt*/) override {
        if (trace_) Emit(TraceDeal(d.Match()));
    }

    void OnBid(MatchFlow& d, Player& seat, int bid) override {
        if (trace_) Emit(TraceBid(d.Match(), seat, bid));
    }

    void OnPlay(MatchFlow& d, Player& seat, int card, int trick) override {
        if (!trace_) return;
        Emit(TracePlay(d.Match(), seat, card, trick, lastHint));
        // Cleared once written, so that a later play without a hint of its own does not show this
        // one.
        lastHint.clear();
    }

    void OnTrickWon(MatchFlow& d, int trick, Player& winner) override {
        if (trace_) Emit(TraceTrick(d.Match(), trick, winner));
    }

    void OnRoundScored(MatchFlow& d, TeamRoundResult& /*result*/) override {
        if (trace_) Emit(TraceRoundOver(d.Match()));
    }

    // Called by Run and not by the driver. It must come before StartNewMatch, because the default
    // session destroys the finished match there.
    void MatchFinished(TeamMatch& m) {
        // A team that is not set counts as 0 points, so the totals can still be added up.
        const int us = m.OurTeam != nullptr ? m.OurTeam->MatchScore : 0;
        const int them = m.TheirTeam != nullptr ? m.TheirTeam->MatchScore : 0;
        const bool win = m.OurTeamWon();
        (win ? won : lost) += 1;
        rounds += m.Round;
        usTotal += us;
        themTotal += them;
        if (trace_) {
            Emit(TraceMatchOver(m, matchNumber));
        } else {
            std::printf("Match %d: us %d, them %d after %d rounds - %s\n", matchNumber, us, them, m.Round,
                        win ? "won" : "lost");
        }
    }

    void PrintTotals() {
        // With --trace stdout carries JSON Lines only, and a plain totals line would break a
        // reader of it.
        if (trace_) return;
        const int played = won + lost;
        std::printf("Totals: %d matches, %d won, %d lost, %ld rounds", played, won, lost, rounds);
        // When no match was finished there is nothing to divide by, so the averages are left out.
        // Two matches with 260 and 241 points for us print 250.5.
        if (played > 0)
            std::printf(", average score us %.1f them %.1f", static_cast<double>(usTotal) / played,
                        static_cast<double>(themTotal) / played);
        std::printf("\n");
    }

  private:
    bool trace_;
};

// A match dealt from a fixed deal may never end (every seat bids and takes what nobody can score on):
// it is stopped after kFixedDealRoundLimit rounds.
class RoundLimit : public MatchFlowListener {
  public:
    bool reached = false;
    void OnRoundScored(MatchFlow& d, TeamRoundResult& /*result*/) override {
        // A match that is already over in the last allowed round is left alone and counts as a
        // normal end.
        if (d.Match().Round >= kFixedDealRoundLimit && d.Match().State != MatchState::MatchOver) {
            // The stop itself looks like any other, so this flag tells Run the reason. It is not
            // reset, as Run leaves the loop once it is set.
            reached = true;
            d.RequestStop();
        }
    }
};

// ---------------------------------------------------------------------------------------------------------
// The command
// ---------------------------------------------------------------------------------------------------------

class PlayCommand : public Command {
  public:
    const char* Name() const override { return "play"; }
    const char* Description() const override {
        return "Play partnership matches to their end, every seat on the advice";
    }

    // CLI11 writes the parsed values straight into the members bound here, so this object must
    // outlive the parse. The seed is bound as text and converted in Run, which lets ParseSeed
    // check the full 64-bit range and Run word the error.
    void Setup(CLI::App& sub) override {
        seedOption_ = sub.add_option("--seed", seedText_,
                                     "Seed of the random sources, 0 to 2^64-1 (default: from the clock)");
        sub.add_option("--matches", options_.matches, "Number of matches to play (at least 1)")
            ->check(CLI::Validator(
                [](std::string& value) {
                    int n = 0;
                    return CLI::detail::lexical_cast(value, n) && n >= 1
                               ? std::string()
                               : "--matches must be at least 1, not " + value;
                },
                "N>=1"));
        sub.add_option("--points", options_.points, "Winning score")->check(CLI::IsMember({250, 500}));
        sub.add_flag("--mercy", options_.mercy, "Mercy rule: a team at -200 ends the match");
        sub.add_flag("--sandbag", options_.sandbag, "Sandbag penalty: 100 points per ten bags");
        sub.add_option("--deal", options_.dealFile, "Deal every round from this deal text file");
        sub.add_flag("--trace", options_.trace, "JSON Lines trace of every event on stdout");
        sub.add_flag("--hard", options_.hard, "Hard mode: the opponents play as the expert player");
        sub.add_flag("--expert-partner", options_.expertPartner, "The partner plays as the expert player");
        // Extensions add their options before the command line is parsed, so they are recognised
        // and listed like the built-in ones.
        for (auto& extension : PlayExtensions()) extension->AddOptions(sub);
    }

    int Run() override {
        // Asks whether the option was given and not whether the text is empty, so an empty seed is
        // refused and not taken as none.
        if (seedOption_ != nullptr && seedOption_->count() > 0) {
            options_.seed = ParseSeed(seedText_);
            if (!options_.seed)
                return UsageError("--seed must be a whole number from 0 to 18446744073709551615, not " +
                                  seedText_);
        }
        if (!options_.dealFile.empty()) {
            std::ifstream in(options_.dealFile, std::ios::binary);
            if (!in) return UsageError("cannot read deal file " + options_.dealFile);
            // Read at most one byte past the limit: a device or a huge file is refused, not read for ever.
            std::string text(kMaxDealFileBytes + 1, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            // A short read is the normal case and sets the stream's fail bit, so the byte count
            // decides. With the limit at 65536 the buffer holds 65537: a file of exactly 65536
            // bytes passes, and one that fills the buffer is too large.
            text.resize(static_cast<size_t>(in.gcount()));
            if (text.size() > kMaxDealFileBytes)
                return UsageError("deal file " + options_.dealFile + " is larger than " +
                                  std::to_string(kMaxDealFileBytes) + " bytes");
            options_.dealText = std::move(text);
            const std::string problem = CheckDealText(options_.dealText);
            if (!problem.empty()) return UsageError("bad deal file " + options_.dealFile + ": " + problem);
        }

        // Starts after the deal check, so a parser warning reaches the user once, inside the usage
        // error, and not as a log line too.
        LogLinesToStderr warnings;
        std::unique_ptr<PlaySession> session;
        // Extensions are asked in the order they registered, and the first session wins. An error
        // ends the command even if a session came with it, with the usage code unless the
        // extension set another.
        for (auto& extension : PlayExtensions()) {
            std::string error;
            int errorExit = kExitUsage;
            session = extension->MakeSession(options_, error, errorExit);
            if (!error.empty()) return Fail(errorExit, error);
            if (session) break;
        }
        if (!session) session = std::make_unique<DefaultSession>(options_);

        // The session is declared earlier and so destroyed later, which keeps its settings alive
        // for as long as they are installed.
        ScopedMatchSettings installed(session->Settings());
        if (options_.seed) Platform::SeedAllRandom(*options_.seed);
        // Without --seed the expert seats are given the value 1.
        ExpertSeats experts(session->Seats(), options_.hard, options_.expertPartner,
                            options_.seed.value_or(1));

        Printer printer(options_.trace);
        // Declared after printer so that it is destroyed first; the listener holds a reference to
        // printer.
        std::unique_ptr<Platform::ScopedLogListener> hintCapture;
        if (options_.trace) {
            hintCapture =
                std::make_unique<Platform::ScopedLogListener>([&printer](const Platform::LogRecord& r) {
                    // A newer hint replaces an older one, so the play shows the last hint logged
                    // before it.
                    if (r.tag == "Hint") printer.lastHint = std::string(r.message);
                });
        }

        int exitCode = kExitOk;
        // A stop here skips the loop, yet Finish still runs and is told of it.
        bool stopped = session->StopBeforePlay();
        RoundLimit roundLimit;
        // Empty at first because the driver needs a match to be built on, which the first pass
        // supplies.
        std::optional<HeadlessMatch> driver;  // one driver for the session, moved on from match to match
        MatchFlowListener* sessionListener = nullptr;
        for (int k = 1; k <= options_.matches && !stopped; ++k) {
            printer.matchNumber = k;
            TeamMatch& match = session->CurrentMatch();
            // Only a match that has not begun is marked. One loaded midway keeps the mode it was
            // started with.
            if (options_.hard && match.State == MatchState::NewMatch) match.Mode = "Hard";
            if (!driver) {
                driver.emplace(match, session->Seats());
                driver->AddListener(&printer);
                if (!options_.dealText.empty()) driver->AddListener(&roundLimit);
            } else {
                driver->NextMatch(match, session->Seats());
            }
            // The session's listener is asked for every match; the one of the match before gives way to it.
            if (MatchFlowListener* extra = session->Listener(); extra != sessionListener) {
                driver->RemoveListener(sessionListener);
                driver->AddListener(extra);
                sessionListener = extra;
            }
            // Comes after the listeners are in place, so that they are there from the first event
            // of a resumed match.
            if (match.State != MatchState::NewMatch) driver->Restore();
            const HeadlessMatch::Result result = driver->PlayMatch();
            // Tested before the result, because this stop is also made through RequestStop. Taken
            // as an ordinary stop it would leave the exit code good.
            if (roundLimit.reached) {
                std::cerr << "spades-cli: match " << k << " on the deal of " << options_.dealFile
                          << " has no winner after " << kFixedDealRoundLimit << " rounds; it was stopped"
                          << std::endl;
                exitCode = kExitFailure;
                stopped = true;
                break;
            }
            // A requested stop is not a failure: the exit code stays good and totals are printed,
            // but the unfinished match is not counted in them.
            if (result == HeadlessMatch::Result::Stopped) {
                stopped = true;
                break;
            }
            if (result == HeadlessMatch::Result::Failed) {
                std::cerr << "spades-cli: match " << k << " could not be played to its end" << std::endl;
                exitCode = kExitFailure;
                break;
            }
            printer.MatchFinished(match);
            // Runs after the last match too, so Finish finds the session with a fresh match and
            // not a finished one.
            session->StartNewMatch();
        }
        std::fflush(stdout);
        std::string error;
        // Reached after failed matches as well. If Finish fails, its error decides the exit code
        // and no totals are printed.
        if (!session->Finish(stopped, error)) {
            std::cerr << "spades-cli: " << error << std::endl;
            return kExitFailure;
        }
        if (exitCode == kExitOk) printer.PrintTotals();
        std::fflush(stdout);
        return exitCode;
    }

  private:
    std::string seedText_;
    // Owned by the CLI app; Run only asks it whether --seed was given.
    CLI::Option* seedOption_ = nullptr;
    PlayOptions options_;
};

CommandRegistration<PlayCommand> registration;

}  // namespace
}  // namespace SpadesCli

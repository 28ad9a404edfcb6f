// `spades-cli simulate [--seed N] [--rounds R]`: the simulated-round diagnostic on fresh deals.
// Each round is dealt as the game deals it (random first starter, then the next seat), and the
// diagnostic lets the four seats bid and play it out on copies. Printed per round: each seat's bid and
// tricks taken; at the end a summary per seat (rounds, bids, tricks, bids made, nil bids and nils made).
// The diagnostic's own log lines ("玩家{0}：叫分{1}，得分{2}。") are printed too with --log.
#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandRegistry.h"
#include "ai/HeadlessMatch.h"
#include "ai/SimulatedRound.h"
#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"
#include "rules/TeamMatch.h"

namespace SpadesCli {

namespace {

using namespace Spades::Data;

// One match and one driver serve all rounds. The driver steps the match up to the bidding,
// SimulatePlay plays that deal out on copies, and NewRound then moves the untouched match on to
// the next deal.
class SimulateCommand : public Command {
  public:
    const char* Name() const override { return "simulate"; }
    const char* Description() const override {
        return "Simulated-round diagnostic: every seat bids and plays fresh deals by the advice, on copies";
    }
    void Setup(CLI::App& sub) override {
        seedOption_ = sub.add_option("--seed", seedText_,
                                     "Seed of the random sources, 0 to 2^64-1 (default: from the clock)");
        sub.add_option("--rounds", rounds_, "Number of fresh deals to simulate (at least 1)");
        sub.add_flag("--log", log_, "Also print the diagnostic's own log lines");
    }

    int Run() override {
        // This also keeps the averages at the end from dividing by zero.
        if (rounds_ < 1) return UsageError("--rounds must be at least 1");
        std::optional<uint64_t> seed;
        // The option converts to true when it was given on the command line.
        if (*seedOption_) {
            seed = ParseSeed(seedText_);
            if (!seed)
                return UsageError("--seed must be a whole number from 0 to 18446744073709551615, not " +
                                  seedText_);
        }
        PlainMatchSettings settings;
        settings.tutorialRound = 9999;  // the teaching round is over: ordinary deals
        // Installed before the players and the match exist, so everything below runs under these
        // settings. The settings object is declared first and outlives the scope.
        ScopedMatchSettings scoped(settings);

        std::vector<std::unique_ptr<Player>> owned;
        owned.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 1; i < 4; ++i)
            owned.push_back(std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i),
                                                     std::to_string(i), false));
        std::vector<Player*> seats;
        for (auto& s : owned) seats.push_back(s.get());
        // Seeding follows the creation of the players, so the deals for a given seed do not depend
        // on what their ids drew.
        if (seed) Platform::SeedAllRandom(*seed);

        TeamMatch match;
        HeadlessMatch driver(match, seats);
        // Runs while SimulatePlay is working, so with --log the diagnostic's lines for a round
        // appear above that round's result line.
        Platform::ScopedLogListener print([this](const Platform::LogRecord& r) {
            if (log_ && r.tag == "SimulatePlay" && r.level == Platform::LogLevel::Info)
                std::cout << r.message << '\n';
        });
        struct Totals {
            int bids = 0, tricks = 0, made = 0, nils = 0, nilsMade = 0;
        };
        std::array<Totals, 4> totals{};
        for (int round = 1; round <= rounds_; ++round) {
            // The first round needs no call, as the driver starts the new match itself.
            if (round > 1) match.NewRound();  // a fresh deal, the next seat starts
            // The step count is bounded so that a match which does not get to the bidding ends in
            // the error below and not in an endless loop.
            for (int guard = 0; guard < 8 && match.State != MatchState::WaitBid; ++guard) driver.Step();
            if (match.State != MatchState::WaitBid) {
                std::cerr << "spades-cli: round " << round << " could not be dealt" << std::endl;
                return kExitFailure;
            }
            const SimulatedRoundResult result = SimulatePlay(match);
            if (!result.Valid) {
                std::cerr << "spades-cli: round " << round << " could not be simulated" << std::endl;
                return kExitFailure;
            }
            std::cout << "Round " << round << " (" << result.Tricks << " tricks):";
            for (const SimulatedSeat& seat : result.Seats) {
                const int i = seat.PlayerIndex;
                // The index is used for both the totals and the seat name, so anything outside the
                // four seats is skipped first.
                if (i < 0 || i > 3) continue;
                std::cout << (i == 0 ? " " : ", ") << SeatName(i) << " bid " << seat.RoundBid << " took "
                          << seat.RoundTricks;
                Totals& t = totals[static_cast<size_t>(i)];
                t.bids += seat.RoundBid;
                t.tricks += seat.RoundTricks;
                // A bid of 0 is a nil and is counted apart from the other bids: it is made only
                // with no tricks at all. Bid 3 and took 4 adds to made, while bid 0 and took 1
                // adds to nils alone.
                if (seat.RoundBid == 0) {
                    ++t.nils;
                    if (seat.RoundTricks == 0) ++t.nilsMade;
                } else if (seat.RoundTricks >= seat.RoundBid) {
                    ++t.made;
                }
            }
            std::cout << '\n';
        }
        std::cout << "Summary of " << rounds_ << (rounds_ == 1 ? " round" : " rounds") << ":\n";
        for (int i = 0; i < 4; ++i) {
            const Totals& t = totals[static_cast<size_t>(i)];
            // Nils are taken out of the ordinary bids, so 10 rounds with 2 nils read "bids made x
            // of 8" and "nils made y of 2". The longest label, "Opponent (seat 1):", has 18
            // characters, so a width of 19 keeps the columns in line.
            std::printf(
                "  %-19s average bid %.2f, average tricks %.2f, bids made %d of %d, nils made %d of %d\n",
                (SeatName(i) + ":").c_str(), static_cast<double>(t.bids) / rounds_,
                static_cast<double>(t.tricks) / rounds_, t.made, rounds_ - t.nils, t.nilsMade, t.nils);
        }
        // Both printf and cout were used. The standard streams are synchronised by default, which
        // keeps their lines in order, and both are flushed before returning.
        std::fflush(stdout);
        std::cout.flush();
        return kExitOk;
    }

  private:
    // The index must be 0 to 3, as it is not checked here. Seats 1 and 3 share a name, and the
    // number tells them apart.
    static std::string SeatName(int index) {
        static const char* const kNames[] = {"You", "Opponent", "Partner", "Opponent"};
        return std::string(kNames[index]) + " (seat " + std::to_string(index) + ")";
    }
    std::string seedText_;
    bool log_ = false;
    int rounds_ = 1;
    CLI::Option* seedOption_ = nullptr;
};

CommandRegistration<SimulateCommand> registration;

}  // namespace

}  // namespace SpadesCli

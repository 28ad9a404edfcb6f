// `spades-cli simulate [--seed N] [--rounds R]`: the simulated-round diagnostic on fresh deals.
// Each round is dealt as the game deals it (random first starter, then the next seat), and the
// diagnostic lets the four seats bid and play it out on copies; its lines ("玩家{0}：叫分{1}，得分{2}。",
// one per seat in seat order) are printed on stdout.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <memory>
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

class SimulateCommand : public Command {
  public:
    const char* Name() const override { return "simulate"; }
    const char* Description() const override {
        return "Simulated-round diagnostic: every seat bids and plays fresh deals by the advice, on copies";
    }
    void Setup(CLI::App& sub) override {
        seedOption_ = sub.add_option("--seed", seed_, "Seed of the random sources (default: from the clock)");
        sub.add_option("--rounds", rounds_, "Number of fresh deals to simulate (at least 1)");
    }

    int Run() override {
        if (rounds_ < 1) return UsageError("--rounds must be at least 1");
        PlainMatchSettings settings;
        settings.tutorialRound = 9999;  // the teaching round is over: ordinary deals
        ScopedMatchSettings scoped(settings);

        std::vector<std::unique_ptr<Player>> owned;
        owned.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 1; i < 4; ++i)
            owned.push_back(std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i),
                                                     std::to_string(i), false));
        std::vector<Player*> seats;
        for (auto& s : owned) seats.push_back(s.get());
        if (*seedOption_) Platform::SeedAllRandom(seed_);

        TeamMatch match;
        HeadlessMatch driver(match, seats);
        Platform::ScopedLogListener print([](const Platform::LogRecord& r) {
            if (r.tag == "SimulatePlay" && r.level == Platform::LogLevel::Info)
                std::cout << r.message << '\n';
        });
        for (int round = 1; round <= rounds_; ++round) {
            if (round > 1) match.NewRound();  // a fresh deal, the next seat starts
            for (int guard = 0; guard < 8 && match.State != MatchState::WaitBid; ++guard) driver.Step();
            if (match.State != MatchState::WaitBid) {
                std::cerr << "spades-cli: round " << round << " could not be dealt" << std::endl;
                return kExitFailure;
            }
            if (!SimulatePlay(match).Valid) {
                std::cerr << "spades-cli: round " << round << " could not be simulated" << std::endl;
                return kExitFailure;
            }
        }
        std::cout.flush();
        return kExitOk;
    }

  private:
    uint64_t seed_ = 0;
    int rounds_ = 1;
    CLI::Option* seedOption_ = nullptr;
};

CommandRegistration<SimulateCommand> registration;

}  // namespace

}  // namespace SpadesCli

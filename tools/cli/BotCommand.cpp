// `spades-cli bot --stdio`: the expert player as an outside bot. It reads one view per line on stdin
// (the JSON Lines protocol of BotProtocol.h) and answers each with one line: {"bid": n} or {"card": i},
// with the reason as "why". A line it cannot use is answered with {"error": "..."} and the bot goes on.
#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "BotProtocol.h"
#include "CommandRegistry.h"
#include "ai/ExpertPlayer.h"

namespace SpadesCli {

namespace {

class BotCommand : public Command {
  public:
    const char* Name() const override { return "bot"; }
    const char* Description() const override {
        return "The expert player as an outside bot: a seat's view in, a bid or a card out (JSON Lines)";
    }

    void Setup(CLI::App& sub) override {
        sub.add_flag("--stdio", stdio_, "Speak the protocol on stdin and stdout")->required();
        sub.add_option("--seed", seed_, "Seed of the expert's sampling");
    }

    int Run() override {
        Spades::Ai::ExpertPlayer expert(seed_);
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::string error;
            nlohmann::json answer;
            const auto view = ViewFromLine(line, error);
            if (!view) {
                answer["error"] = error;
            } else if (view->Bidding()) {
                const auto choice = expert.ChooseBid(*view);
                answer["bid"] = choice.value;
                if (choice.reason.key != nullptr) answer["why"] = choice.reason.key;
            } else if (view->Legal() == 0) {
                answer["error"] = "the seat has no card it may play";
            } else {
                const auto choice = expert.ChooseCard(*view);
                answer["card"] = choice.value;
                if (choice.reason.key != nullptr) answer["why"] = choice.reason.key;
            }
            std::cout << answer.dump() << std::endl;
        }
        return kExitOk;
    }

  private:
    bool stdio_ = false;
    uint64_t seed_ = 0x5eed;
};

CommandRegistration<BotCommand> registration;

}  // namespace
}  // namespace SpadesCli

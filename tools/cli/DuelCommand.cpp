// `spades-cli duel`: two players against each other in the duplicate format. Every deal sequence is
// played twice with the same cards: once with player A in seats 0 and 2 and player B in seats 1 and 3,
// once the other way round, so the luck of the cards cancels out. A player is "rules" (the rule lists
// of the game's computer players), "expert" (the expert player) or "bot:COMMAND" (an outside program
// speaking the JSON Lines protocol of BotProtocol.h).
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BotProtocol.h"
#include "CommandRegistry.h"
#include "PlayCommand.h"
#include "ai/CardAdvice.h"
#include "ai/HeadlessMatch.h"
#include "ai/Reasons.h"
#include "ai/SeatDecisions.h"
#include "ai/SeatView.h"
#include "platform/Guid.h"
#include "platform/Random.h"
#include "rules/HandPokers.h"
#include "rules/MatchSettings.h"
#include "rules/Team.h"

namespace SpadesCli {

using namespace Spades::Data;

namespace {

// Plays pairs of headless matches between two players and prints how often each won, how its
// rounds went and how long its decisions took. DuelCommand::Run owns the four seats, two
// DuelBrains per side and one SideStats per side; for the second match of a pair it hands the
// brains to the other seats and seeds the random source with the same value. During a match the
// brains add decision times and DuelListener adds round and match counts to the same SideStats,
// which PrintSide reads at the end. Brains need their stats set before the first decision.
struct SideStats {
    std::string name;
    long matches = 0;
    long won = 0;
    long rounds = 0;
    long set = 0;
    long bags = 0;
    long nilTried = 0;
    long nilMade = 0;
    std::vector<double> bidMs;
    std::vector<double> cardMs;
};

// Nearest-rank quantile: sorts the caller's vector in place and takes the value at rank ceil(q *
// size), counted from 1. With q = 0.5, five values give rank 3, index 2; four values give rank 2,
// index 1, the lower of the middle two. An empty vector gives 0.
double Quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t k = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
    return v[std::min(v.size() - 1, k > 0 ? k - 1 : 0)];
}

// One seat's player, timed.
class DuelBrain : public SeatBrain {
  public:
    enum class Kind { Rules, Expert, Bot };
    // The expert and the bot process object are both built whatever the kind; kind_ decides which
    // of them is used.
    DuelBrain(Kind kind, std::string command, uint64_t seed, const Spades::Ai::ExpertOptions& options)
        : kind_(kind), expert_(seed, options), bot_(std::move(command)) {}

    bool Start(std::string& error) { return kind_ != Kind::Bot || bot_.Start(error); }
    // Reaches only the expert's generator. A bot is told nothing about seeds, and its process is
    // not started again between matches.
    void Reseed(uint64_t seed) { expert_.Player().Reseed(seed); }
    // The pointer is borrowed, and Bid and Card dereference it without a test, so it must be set
    // before play and outlive the brain's last decision.
    void SetStats(SideStats* stats) { stats_ = stats; }
    const std::string& Error() const { return error_; }

    int Bid(Player& seat, int advice, SeatReason& why) override {
        const auto t0 = Clock::now();
        // The rules player bids the advice unchanged.
        int bid = advice;
        if (kind_ == Kind::Expert) {
            bid = expert_.Bid(seat, advice, why);
        } else if (kind_ == Kind::Bot) {
            bid = AskBot(seat, true);
            // AskBot's failure value -1 also lands here. Fail keeps the earlier, more exact
            // message, and the advice stands in as a legal bid until Run looks at Error() after
            // the match.
            if (bid < 0 || bid > 13) {
                Fail("the bot bid " + std::to_string(bid) + ", not a bid 0..13");
                bid = advice;
            }
        }
        Record(stats_->bidMs, t0);
        return bid;
    }

    // Returns null when no card was found; for a bot, error_ is then set as well, which makes Run
    // give up the duel.
    Poker* Card(Player& seat, SeatReason& why) override {
        const auto t0 = Clock::now();
        Poker* card = nullptr;
        if (kind_ == Kind::Expert) {
            card = expert_.Card(seat, why);
        } else if (kind_ == Kind::Rules) {
            card = HintCard(seat);
            if (card != nullptr) why = Spades::Ai::RuleCardReason(card->Index, -1);
        } else {
            const int index = AskBot(seat, false);
            if (index >= 0) card = Playable(seat, index);
            // An empty error_ means the bot did answer, but with a card that is not held or not
            // allowed. The range test keeps Poker::ToString to indexes 0 to 51; other numbers are
            // printed as they are.
            if (card == nullptr && error_.empty())
                Fail("the bot played " +
                     (index >= 0 && index < 52 ? Poker::ToString(index) : std::to_string(index)) +
                     ", which seat " + std::to_string(seat.PlayerIndex) + " cannot play now");
        }
        // For a bot the measured time includes building the view, the exchange with its process
        // and parsing the answer.
        Record(stats_->cardMs, t0);
        return card;
    }

  private:
    using Clock = std::chrono::steady_clock;

    static void Record(std::vector<double>& into, Clock::time_point t0) {
        into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }

    // Keeps the first message, since later failures are often only consequences of it.
    void Fail(const std::string& message) {
        if (error_.empty()) error_ = message;
    }

    // Turns a card index into the seat's own Poker object. The card must be in the hand and its
    // suit among those the seat may play now; otherwise the result is null.
    static Poker* Playable(Player& seat, int index) {
        if (!seat.HandPokers) return nullptr;
        const std::vector<int> legal = seat.AvailableSuits();
        Poker* found = nullptr;
        seat.HandPokers->EachPoker([&](Poker* p) {
            if (p->Index == index && std::find(legal.begin(), legal.end(), p->Suit()) != legal.end())
                found = p;
        });
        return found;
    }

    int AskBot(Player& seat, bool bid) {
        // After one failure the bot is not asked again; the rest of the match gets -1 at once.
        if (!error_.empty()) return -1;
        Spades::Ai::SeatView view = Spades::Ai::ViewOf(seat);
        // For a bid request the seat's own entry is overwritten with -1, so a value already
        // standing there does not reach the bot as if it had bid.
        if (bid) view.bids[static_cast<size_t>(view.seat)] = -1;
        std::string answer;
        std::string error;
        if (!bot_.Ask(ViewToLine(view), answer, error)) {
            Fail(error);
            return -1;
        }
        const auto parsed = AnswerFromLine(answer, bid, error);
        if (!parsed) {
            Fail("the bot \"" + bot_.Command() + "\" answered badly: " + error);
            return -1;
        }
        return parsed->value;
    }

    Kind kind_;
    Spades::Ai::ExpertBrain expert_;
    BotProcess bot_;
    SideStats* stats_ = nullptr;
    std::string error_;
};

// Counts the rounds and the match's end for the two sides of one game.
class DuelListener : public MatchFlowListener {
  public:
    // The first argument is the side counted as OurTeam, the second the side counted as TheirTeam.
    // Run swaps them for the second game so that the counts follow the player, not the seats.
    DuelListener(SideStats* team0, SideStats* team1) : sides_{team0, team1} {}
    bool finished = false;

    void OnRoundScored(MatchFlow& d, TeamRoundResult& /*result*/) override {
        TeamMatch& m = d.Match();
        for (int t = 0; t < 2; ++t) {
            const Team* team = t == 0 ? m.OurTeam : m.TheirTeam;
            if (team == nullptr) continue;
            SideStats& s = *sides_[t];
            ++s.rounds;
            if (!team->MeetBid) ++s.set;
            // Bags count only when the bid was met: bid 5 with 7 tricks adds 2, while bid 5 with 4
            // tricks adds nothing here and one to set.
            s.bags += team->MeetBid ? team->RoundTricks - team->RoundBid : 0;
            // Nil is counted per player, so one side can add two attempts in a round. It is made
            // only with no trick taken.
            for (const Player* p : team->Players) {
                if (p->RoundBid != 0) continue;
                ++s.nilTried;
                if (p->RoundTricks == 0) ++s.nilMade;
            }
        }
    }
    // Ends matches that would otherwise go on too long. Without a call of OnMatchEnded, finished
    // stays false and Run counts the match as unfinished; its rounds stay in the statistics.
    void OnRoundEnded(MatchFlow& d, TeamRoundResult& /*result*/) override {
        if (d.Match().Round >= kMaxRounds) d.RequestStop();
    }
    void OnMatchEnded(MatchFlow& d, TeamRoundResult& /*result*/) override {
        finished = true;
        const bool team0 = d.Match().OurTeamWon();
        ++sides_[0]->matches;
        ++sides_[1]->matches;
        // Exactly one side is credited, so the two won counts add up to the number of finished
        // matches.
        ++sides_[team0 ? 0 : 1]->won;
    }

  private:
    // The summary line in Run spells this number out as text, so change both together.
    static constexpr int kMaxRounds = 300;
    SideStats* sides_[2];
};

// Returns false for unknown text and for a bare "bot:" with no command. "bot:./x" gives the
// command "./x"; the other kinds leave command untouched.
bool ParsePlayer(const std::string& text, DuelBrain::Kind& kind, std::string& command) {
    if (text == "rules") {
        kind = DuelBrain::Kind::Rules;
        return true;
    }
    if (text == "expert") {
        kind = DuelBrain::Kind::Expert;
        return true;
    }
    if (text.rfind("bot:", 0) == 0 && text.size() > 4) {
        kind = DuelBrain::Kind::Bot;
        command = text.substr(4);
        return true;
    }
    return false;
}

void PrintSide(SideStats& s) {
    // At least 1, so that a side without a finished match does not divide by zero.
    const double n = static_cast<double>(std::max(1L, s.matches));
    const double p = static_cast<double>(s.won) / n;
    // Wilson score interval at 95 %.
    const double z = 1.96;
    // For 60 wins of 100, centre is about 0.596 and half about 0.094, which prints as 50.2 to 69.1
    // %. The centre is pulled from 0.6 towards one half, and more strongly with fewer matches.
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    const double rounds = static_cast<double>(std::max(1L, s.rounds));
    std::printf("%s: matches won %ld of %ld = %.1f %% (95 %% interval %.1f - %.1f %%)\n", s.name.c_str(),
                s.won, s.matches, 100 * p, 100 * (centre - half), 100 * (centre + half));
    std::printf(
        "%s: rounds %ld, rounds set %ld (%.1f %%), bags per round %.2f, nil bids made %ld / tried %ld\n",
        s.name.c_str(), s.rounds, s.set, 100.0 * static_cast<double>(s.set) / rounds,
        static_cast<double>(s.bags) / rounds, s.nilMade, s.nilTried);
    const size_t bids = s.bidMs.size();
    const size_t cards = s.cardMs.size();
    std::printf(
        "%s: decision time bid p50 %.3f ms p99 %.3f ms (%zu bids), card p50 %.3f ms p99 %.3f ms (%zu "
        "cards)\n",
        s.name.c_str(), Quantile(s.bidMs, 0.5), Quantile(s.bidMs, 0.99), bids, Quantile(s.cardMs, 0.5),
        Quantile(s.cardMs, 0.99), cards);
}

class DuelCommand : public Command {
  public:
    const char* Name() const override { return "duel"; }
    const char* Description() const override {
        return "Two players in the duplicate format: every deal played twice with the sides swapped";
    }

    void Setup(CLI::App& sub) override {
        sub.add_option("--a", a_, "Player A: rules, expert or bot:COMMAND")->required();
        sub.add_option("--b", b_, "Player B: rules, expert or bot:COMMAND")->required();
        sub.add_option("--pairs", pairs_, "Number of duplicate deal pairs (two matches each)")
            ->check(CLI::PositiveNumber);
        sub.add_option("--seed", seed_, "Seed of the first deal pair (pair k uses seed + k)");
        sub.add_option("--points", points_, "Winning score")->check(CLI::IsMember({250, 500}));
        sub.add_flag("--mercy", mercy_, "Mercy rule: a team at -200 ends the match");
        sub.add_flag("--sandbag", sandbag_, "Sandbag penalty: 100 points per ten bags");
        sub.add_flag("--progress", progress_, "A progress line on stderr every 100 pairs");
        // Tuning of the expert player (both sides when both are the expert).
        sub.add_option("--expert-card-budget", expert_.cardPlayBudget, "Card plays per card decision");
        sub.add_option("--expert-bid-deals", expert_.bidDeals, "Sampled deals per bid");
        sub.add_option("--expert-bag-value", expert_.bagValue,
                       "Points a bag costs in the expert's valuation");
        sub.add_option("--expert-nil-margin", expert_.nilMargin, "Points a nil must gain over the best bid");
    }

    int Run() override {
        DuelBrain::Kind kindA, kindB;
        std::string commandA, commandB;
        if (!ParsePlayer(a_, kindA, commandA)) return UsageError("--a must be rules, expert or bot:COMMAND");
        if (!ParsePlayer(b_, kindB, commandB)) return UsageError("--b must be rules, expert or bot:COMMAND");

        PlayOptions options;
        options.points = points_;
        options.mercy = mercy_;
        options.sandbag = sandbag_;
        PlainMatchSettings settings;
        ApplyPlayOptions(options, settings);
        // settings is declared before this guard and therefore destroyed after it, so it stays
        // valid for as long as it is installed.
        ScopedMatchSettings installed(settings);

        std::vector<std::unique_ptr<Player>> seats;
        seats.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 0; i < 3; ++i) {
            auto seat = std::make_unique<Player>(Platform::NewGuidDigits(), "Player" + std::to_string(i + 1),
                                                 std::to_string(3 + i), false);
            // i == 1 is the seat at index 2, opposite "me" at index 0, which makes seats 0 and 2
            // one team.
            seat->IsPartner = i == 1;
            seats.push_back(std::move(seat));
        }
        std::vector<Player*> seatList;
        for (auto& s : seats) seatList.push_back(s.get());

        SideStats statsA, statsB;
        statsA.name = "A " + a_;
        statsB.name = "B " + b_;
        // One brain per side and seat parity; each seat keeps its brain for the whole duel.
        std::vector<std::unique_ptr<DuelBrain>> brainsA, brainsB;
        // Brain i of a side takes the seat s with s / 2 == i: brain 0 plays seat 0 or 1, brain 1
        // plays seat 2 or 3, depending on the game.
        for (int i = 0; i < 2; ++i) {
            brainsA.push_back(
                std::make_unique<DuelBrain>(kindA, commandA, seed_ * 31 + static_cast<uint64_t>(i), expert_));
            brainsB.push_back(
                std::make_unique<DuelBrain>(kindB, commandB, seed_ * 37 + static_cast<uint64_t>(i), expert_));
        }
        for (auto* list : {&brainsA, &brainsB})
            for (auto& b : *list) {
                std::string error;
                // All brains start before the first match, so a bot that cannot be started ends
                // the duel with nothing played.
                if (!b->Start(error)) {
                    std::cerr << "spades-cli: " << error << std::endl;
                    return kExitFailure;
                }
            }
        for (auto& b : brainsA) b->SetStats(&statsA);
        for (auto& b : brainsB) b->SetStats(&statsB);

        for (int k = 0; k < pairs_; ++k) {
            for (int game = 0; game < 2; ++game) {
                // game 0: A in seats 0 and 2; game 1: B there. Same seed, so the same cards.
                auto& team0 = game == 0 ? brainsA : brainsB;
                auto& team1 = game == 0 ? brainsB : brainsA;
                for (int s = 0; s < 4; ++s) {
                    DuelBrain* brain = (s % 2 == 0 ? team0 : team1)[static_cast<size_t>(s / 2)].get();
                    // The seed depends on pair and seat, not on the player: with seed 1 the first
                    // pair uses 8 to 11, the second 16 to 19. In game 1 the brain in seat 0 thus
                    // gets the seed its opponent had there in game 0.
                    brain->Reseed((seed_ + static_cast<uint64_t>(k)) * 8 + static_cast<uint64_t>(s));
                }
                TeamMatch match;
                // Seats are joined in the order [me, P1, P2, P3]; the match's seat s is seatList[s].
                for (int s = 0; s < 4; ++s)
                    seatList[static_cast<size_t>(s)]->Brain =
                        (s % 2 == 0 ? team0 : team1)[static_cast<size_t>(s / 2)].get();
                // Seeded again for each game, just before the driver is built. A random draw made
                // in only one of the two games between here and the deal would give them different
                // cards.
                Platform::SeedAllRandom(seed_ + static_cast<uint64_t>(k));
                DuelListener listener(game == 0 ? &statsA : &statsB, game == 0 ? &statsB : &statsA);
                HeadlessMatch driver(match, seatList);
                driver.AddListener(&listener);
                const HeadlessMatch::Result result = driver.PlayMatch();
                // Bot errors are looked at before the result, because a bot's failure can also
                // spoil the match and its message names the cause.
                for (auto* list : {&brainsA, &brainsB})
                    for (auto& b : *list)
                        if (!b->Error().empty()) {
                            std::cerr << "spades-cli: pair " << k + 1 << ": " << b->Error() << std::endl;
                            // The brains are declared after the seats and so are destroyed first;
                            // clearing the pointers keeps the seats from holding dead ones. Each
                            // exit after play has begun does this.
                            for (Player* p : seatList) p->Brain = nullptr;
                            return kExitFailure;
                        }
                if (result == HeadlessMatch::Result::Failed) {
                    std::cerr << "spades-cli: pair " << k + 1 << " could not be played to its end"
                              << std::endl;
                    for (Player* p : seatList) p->Brain = nullptr;
                    return kExitFailure;
                }
                // Not failed, yet never reported as ended: the listener stopped it at the round
                // limit.
                if (!listener.finished) ++unfinished_;
            }
            if (progress_ && (k + 1) % 100 == 0)
                std::fprintf(stderr, "duel: %d pairs, A won %ld of %ld\n", k + 1, statsA.won, statsA.matches);
        }
        for (Player* p : seatList) p->Brain = nullptr;

        // The match count covers finished matches only: 100 pairs with 3 unfinished matches show
        // 197.
        std::printf("Duel: A %s vs B %s, %d deal pairs (%ld matches), %d points, sandbag %s, mercy %s\n",
                    a_.c_str(), b_.c_str(), pairs_, statsA.matches, points_, sandbag_ ? "on" : "off",
                    mercy_ ? "on" : "off");
        if (unfinished_ > 0) std::printf("Unfinished matches (stopped after 300 rounds): %d\n", unfinished_);
        PrintSide(statsA);
        PrintSide(statsB);
        std::fflush(stdout);
        return kExitOk;
    }

  private:
    std::string a_;
    std::string b_;
    int pairs_ = 100;
    // With the defaults the pairs use seeds 1 to 100, so a further run on fresh deals can start at
    // 101.
    uint64_t seed_ = 1;
    int points_ = 250;
    bool mercy_ = false;
    bool sandbag_ = false;
    bool progress_ = false;
    int unfinished_ = 0;
    Spades::Ai::ExpertOptions expert_;
};

CommandRegistration<DuelCommand> registration;

}  // namespace
}  // namespace SpadesCli

/*
 * Runs the play command and judges it from outside, by its output and exit code. With --trace the
 * CLI prints one JSON event per line; Lines parses them and CheckTrace replays them in order,
 * keeping its own hands, turn, tricks and scores and comparing each event with them. Fixed deals
 * are written to temporary files by WriteDeal, mostly from the text of OrderedDeal, which the
 * error cases damage in one place each.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "CliRun.h"
#include "rules/Poker.h"

namespace {

using nlohmann::json;
using Spades::Data::Poker;

using CliTest::CliRun;
using CliTest::RunCli;

// Empty lines are skipped. Any other line that is not JSON makes parse throw and fails the test,
// so stray text in a trace does not go unnoticed.
std::vector<json> Lines(const std::string& out) {
    std::vector<json> events;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) events.push_back(json::parse(line));
    }
    return events;
}

// The pid separates test programs running at once, but a name used twice in one program overwrites
// the earlier file. The caller deletes the file.
std::string WriteDeal(const std::string& name, const std::string& text) {
    const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << text;
    return path.string();
}

// Seat s holds cards 13s to 13s + 12, so seat 3 has 39 to 51. After each hand comes a bid line, 0
// for seat 1 and -1 for the others. A negative starter leaves out the final starter line.
std::string OrderedDeal(int starter = -1) {
    std::string text = "# every seat holds one suit\n";
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 13; ++i) text += std::to_string(s * 13 + i) + (i < 12 ? " " : "\n");
        text += (s == 1 ? "0" : "-1") + std::string("\n");
    }
    if (starter >= 0) text += std::to_string(starter) + "\n";
    return text;
}

// Replays a trace and checks the rules of every round.
void CheckTrace(const std::vector<json>& events, int matches) {
    int matchStarts = 0, matchOvers = 0;
    // nextSeat is the one seat allowed to act. The deal sets it to the starter, bids and plays
    // move it on by one, and a finished trick hands it to the winner.
    int round = 0, trick = 0, bids = 0, playsInTrick = 0, led = 0, nextSeat = -1;
    bool spadesBroken = false;
    std::array<std::vector<int>, 4> hands;
    std::array<int, 4> trickCards{};
    std::array<int, 2> tricksWon{};
    int lastState = 0;
    std::array<int, 2> score{};
    for (const json& e : events) {
        const std::string ev = e.at("event");
        if (ev == "match_start") {
            ++matchStarts;
            score = {0, 0};
            EXPECT_EQ(e.at("match").get<int>(), matchStarts);
            EXPECT_TRUE(e.contains("points") && e.contains("mercy") && e.contains("sandbag") &&
                        e.contains("nil_score"));
            // A match to 500 points values nil at 100; other lengths use 50.
            EXPECT_EQ(e.at("nil_score").get<int>(), e.at("points").get<int>() == 500 ? 100 : 50);
        } else if (ev == "deal") {
            round = e.at("round");
            trick = 0;
            bids = 0;
            spadesBroken = false;
            tricksWon = {0, 0};
            std::set<int> all;
            for (int s = 0; s < 4; ++s) {
                hands[s] = e.at("hands")[s].get<std::vector<int>>();
                EXPECT_EQ(hands[s].size(), 13u);
                all.insert(hands[s].begin(), hands[s].end());
            }
            // 52 different numbers whose smallest is 0 and largest is 51 can only be the full
            // deck, so no card is missing, doubled or out of range.
            EXPECT_EQ(all.size(), 52u);
            EXPECT_EQ(*all.begin(), 0);
            EXPECT_EQ(*all.rbegin(), 51);
            nextSeat = e.at("starter");
        } else if (ev == "bid") {
            EXPECT_EQ(e.at("round").get<int>(), round);
            EXPECT_EQ(e.at("seat").get<int>(), nextSeat);
            // Four bids bring the turn back to where it began: starter 2 gives 2, 3, 0, 1 and then
            // 2 again, who must lead the first trick.
            nextSeat = (nextSeat + 1) % 4;
            EXPECT_FALSE(e.at("blind").get<bool>());
            ++bids;
        } else if (ev == "play") {
            EXPECT_EQ(bids, 4);
            const int seat = e.at("seat");
            const int card = e.at("card");
            if (playsInTrick == 0) ++trick;
            EXPECT_EQ(e.at("trick").get<int>(), trick);
            EXPECT_EQ(seat, nextSeat);
            nextSeat = (seat + 1) % 4;
            auto& hand = hands[seat];
            auto it = std::find(hand.begin(), hand.end(), card);
            // The assertion leaves CheckTrace at once, so the erase below never gets an end
            // iterator.
            ASSERT_NE(it, hand.end()) << "seat " << seat << " played " << card << " it does not hold";
            const int suit = Poker::GetSuit(card);
            // The card being played is still in the hand while the suit rules are checked; it is
            // erased only afterwards.
            auto holds = [&](int s) {
                return std::any_of(hand.begin(), hand.end(), [&](int c) { return Poker::GetSuit(c) == s; });
            };
            if (playsInTrick == 0) {
                led = suit;
                if (suit == 1 && !spadesBroken) {
                    // Spades may be led before they are broken only from a hand of nothing but
                    // spades.
                    EXPECT_TRUE(std::all_of(hand.begin(), hand.end(), Poker::IsSpade));
                }
            } else if (suit != led) {
                // Playing another suit is allowed only when the seat has no card of the led suit.
                EXPECT_FALSE(holds(led));
            }
            // This comes after the lead check, so that a spade lead is judged by the state before
            // it and cannot excuse itself.
            if (suit == 1) spadesBroken = true;
            hand.erase(it);
            // Seat and card share one number: card 25 from seat 3 becomes 325, where / 100 gives
            // back the seat and % 100 the card. It works because cards stay below 100.
            trickCards[playsInTrick] = card + 100 * seat;
            EXPECT_FALSE(e.at("hint").get<std::string>().empty());
            // The Hint line of this decision: "<trick> Seat<seat> ...".
            const std::string prefix = std::to_string(trick) + " Seat" + std::to_string(seat) + " ";
            EXPECT_EQ(e.at("hint").get<std::string>().rfind(prefix, 0), 0u) << e.at("hint");
            ++playsInTrick;
        } else if (ev == "trick") {
            ASSERT_EQ(playsInTrick, 4);
            // The led card starts as the best, and the later ones are compared with the best so
            // far in playing order.
            int best = trickCards[0] % 100, winner = trickCards[0] / 100;
            for (int i = 1; i < 4; ++i) {
                if (Poker::BigThan(trickCards[i] % 100, best)) {
                    best = trickCards[i] % 100;
                    winner = trickCards[i] / 100;
                }
            }
            EXPECT_EQ(e.at("winner").get<int>(), winner);
            EXPECT_EQ(e.at("trick").get<int>(), trick);
            // Seats 0 and 2 form team 0, seats 1 and 3 team 1.
            ++tricksWon[winner % 2];
            nextSeat = winner;
            playsInTrick = 0;
        } else if (ev == "round_over") {
            EXPECT_EQ(trick, 13);
            const json& teams = e.at("teams");
            ASSERT_EQ(teams.size(), 2u);
            for (int t = 0; t < 2; ++t) {
                EXPECT_EQ(teams[t].at("RoundTricks").get<int>(), tricksWon[t]);
                EXPECT_TRUE(teams[t].contains("SandbagFaildCurRound"));
                // MatchScore is a running total: the round, nil and sandbag scores of this round
                // are added to those of the earlier rounds of the match.
                score[t] += teams[t].at("RoundScore").get<int>() + teams[t].at("NilScore").get<int>() +
                            teams[t].at("SandbagScore").get<int>();
                EXPECT_EQ(teams[t].at("MatchScore").get<int>(), score[t]);
                const int bid = teams[t].at("RoundBid"), took = teams[t].at("RoundTricks");
                // A team that bid 5 and took 4 scores -50; one that took 7 scores 50 + 2 = 52, a
                // point for each trick above the bid.
                if (took < bid) {
                    EXPECT_EQ(teams[t].at("RoundScore").get<int>(), -10 * bid);
                } else {
                    EXPECT_EQ(teams[t].at("RoundScore").get<int>(), 10 * bid + took - bid);
                }
            }
            const std::string state = e.at("state");
            EXPECT_TRUE(state == "RoundOver" || state == "MatchOver");
            // The state is kept so that match_over can insist that the round just before it ended
            // the match.
            lastState = state == "MatchOver" ? 7 : 6;
        } else if (ev == "match_over") {
            ++matchOvers;
            EXPECT_EQ(lastState, 7);
            EXPECT_EQ(e.at("rounds").get<int>(), round);
            EXPECT_EQ(e.at("us").get<int>(), score[0]);
            EXPECT_EQ(e.at("them").get<int>(), score[1]);
            // A level score is not a win.
            EXPECT_EQ(e.at("won").get<bool>(), e.at("us").get<int>() > e.at("them").get<int>());
        }
    }
    // These counts also catch an empty or cut-off trace, which would otherwise pass with little or
    // nothing checked.
    EXPECT_EQ(matchStarts, matches);
    EXPECT_EQ(matchOvers, matches);
}

TEST(PlayCommandTest, TraceFollowsTheRules) {
    // Several matches in one run also check that scores start again from zero at each match_start.
    const CliRun run = RunCli("play --seed 7 --matches 3 --trace");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    CheckTrace(Lines(run.out), 3);
}

TEST(PlayCommandTest, RuleFlagsReachTheMatch) {
    const CliRun run = RunCli("play --seed 3 --points 500 --mercy --sandbag --trace");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto events = Lines(run.out);
    // events[0] is read next, so an empty trace has to stop the test here.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].at("points"), 500);
    EXPECT_EQ(events[0].at("mercy"), -200);
    EXPECT_EQ(events[0].at("sandbag"), true);
    EXPECT_EQ(events[0].at("nil_score"), 100);
    CheckTrace(events, 1);

    const auto plain = Lines(RunCli("play --seed 3 --trace").out);
    // Without --mercy the limit is the smallest 32-bit integer. The literal is 64-bit because
    // 2147483648 does not fit a 32-bit int before the minus sign is applied.
    EXPECT_EQ(plain[0].at("mercy"), -2147483648LL);
    EXPECT_EQ(plain[0].at("sandbag"), false);
    EXPECT_EQ(plain[0].at("nil_score"), 50);
}

TEST(PlayCommandTest, OneSeedOneRun) {
    const CliRun a = RunCli("play --seed 11 --matches 2 --trace");
    const CliRun b = RunCli("play --seed 11 --matches 2 --trace");
    const CliRun c = RunCli("play --seed 12 --matches 2 --trace");
    EXPECT_EQ(a.out, b.out);
    // Equal output for equal seeds would also hold if the seed were ignored; the different seed
    // rules that out.
    EXPECT_NE(a.out, c.out);
    EXPECT_EQ(RunCli("play --seed 11 --matches 20").out, RunCli("play --seed 11 --matches 20").out);
}

TEST(PlayCommandTest, SummaryWithoutTrace) {
    const CliRun run = RunCli("play --seed 5 --matches 4");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Match 4:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Totals: 4 matches"), std::string::npos) << run.out;
}

TEST(PlayCommandTest, EveryRoundFromTheDealFile) {
    const std::string file = WriteDeal("deal_ok", OrderedDeal(2));
    const CliRun run = RunCli("play --seed 1 --trace --deal " + file);
    // The file is deleted before the assertion that may end the test, so a failed run leaves
    // nothing behind.
    std::filesystem::remove(file);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto events = Lines(run.out);
    CheckTrace(events, 1);
    int deals = 0;
    for (const json& e : events) {
        if (e.at("event") == "deal") {
            ++deals;
            EXPECT_EQ(e.at("starter"), 2);
            // Seat 3's line in the file starts with 3 * 13 = 39. Checking this at each deal event
            // shows that later rounds use the file too.
            EXPECT_EQ(e.at("hands")[3][0], 39);
        }
        if (e.at("event") == "bid" && e.at("seat") == 1) {
            EXPECT_EQ(e.at("bid"), 0);
        }
    }
    // Without a single deal event the checks in the loop would never have run.
    EXPECT_GE(deals, 1);
}

TEST(PlayCommandTest, BadArgumentsAndBadDealFilesExitTwoWithOneLine) {
    std::string outOfRange = OrderedDeal();
    // " 51" is the last card of seat 3. Changing it to 60 leaves the deck's range, and changing it
    // to 50 below makes a card appear twice.
    outOfRange.replace(outOfRange.find(" 51"), 3, " 60");
    std::string repeated = OrderedDeal();
    repeated.replace(repeated.find(" 51"), 3, " 50");
    std::string shortLine = OrderedDeal();
    // Seat 0 is left with 12 cards. The expected message calls it player 1, as it counts from one.
    shortLine.replace(shortLine.find(" 12"), 3, "");
    std::string badStarter = OrderedDeal(5);
    struct Case {
        std::string args;
        std::string mention;
    };
    std::vector<std::string> files;
    // Called while the table below is being built. It returns a copy of the path, so a later
    // growth of files cannot invalidate it.
    auto file = [&](const std::string& name, const std::string& text) {
        files.push_back(WriteDeal(name, text));
        return files.back();
    };
    const Case cases[] = {
        {"play --points 300", "300"},
        {"play --matches 0", "matches"},
        {"play --seed x", "seed"},
        {"play --unknown", "unknown"},
        {"", "subcommand"},
        {"play --deal /nonexistent/deal.txt", "cannot read"},
        {"play --deal " + file("deal_range", outOfRange), "60"},
        {"play --deal " + file("deal_repeat", repeated), "50 is repeated"},
        {"play --deal " + file("deal_short", shortLine), "玩家1的牌行格式不对！"},
        {"play --deal " + file("deal_starter", badStarter), "starter"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        // Nothing may reach stdout when the arguments or the deal are refused, so a reader of the
        // trace never sees half a result.
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.mention), std::string::npos) << c.args << ": " << run.err;
    }
    for (const auto& f : files) std::filesystem::remove(f);
}

}  // namespace

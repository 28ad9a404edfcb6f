#include "save/StatisticsRows.h"

#include <fmt/format.h>

#include "save/Game.h"

namespace Spades::Data {

namespace {
float Quotient(int a, int b) {
    return b == 0 ? 0.f : static_cast<float>(a) / static_cast<float>(b);
}
}  // namespace

std::string FormatPercent2(float fraction) {
    return fmt::format("{:.2f}%", static_cast<double>(fraction) * 100.0);
}

std::string FormatTwoDecimals(float value) {
    return fmt::format("{:.2f}", static_cast<double>(value));
}

std::vector<StatisticsRow> StatisticsRows(const TeamGame& r) {
    const int g = r.Won + r.Lost;
    return {
        {"Games won", fmt::format("{0} ({1})", r.Won, FormatPercent2(Quotient(r.Won, g)))},
        {"Games played", std::to_string(g)},
        {"Best score", std::to_string(r.HighScore)},
        {"Rounds completed", std::to_string(r.Rounds)},
        {"Average score", FormatTwoDecimals(Quotient(r.TotalScore, g))},
        {"Current winning streak", std::to_string(r.CurrentWinningStreak)},
        {"Best winning streak", std::to_string(r.LongestWinningStreak)},
        {"Team bids met",
         fmt::format("{0} ({1})", r.TeamBidsMet, FormatPercent2(Quotient(r.TeamBidsMet, r.Rounds)))},
        {"Most rounds per game", fmt::format("{0}", r.MostRoundsPerGame)},
        {"Average rounds per game", FormatTwoDecimals(Quotient(r.Rounds, g))},
    };
}

}  // namespace Spades::Data

#pragma once
// The rows of the statistics screen for one statistics record, as text.
#include <string>
#include <vector>

namespace Spades::Data {

class TeamGame;

struct StatisticsRow {
    std::string Name;  // the row's caption on the screen
    std::string Text;  // the value as shown
};

// Games won "{0} ({1:P2})", games played, best score, rounds completed, average score "{0:0.00}",
// current and best winning streak, team bids met "{0} ({1:P2})", most rounds per game, average rounds per
// game "{0:0.00}". Quotients in single precision, 0 when the divisor is 0.
std::vector<StatisticsRow> StatisticsRows(const TeamGame& record);

// "{0:P2}": the fraction as a percentage with two decimals ("100.00%").
std::string FormatPercent2(float fraction);
// "{0:0.00}".
std::string FormatTwoDecimals(float value);

}  // namespace Spades::Data

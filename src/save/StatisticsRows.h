#pragma once
// The rows of the statistics screen for one statistics record, as text.
#include <string>
#include <vector>

namespace Spades::Data {

class TeamGame;

// How numbers are written in a language: the decimal separator and where the percent sign goes.
struct NumberFormat {
    std::string decimal = ".";
    std::string percentPattern = "{0}%";  // {0}: the number
};
// The number format of a language tag ("en-US", "zh-CN", "de", "fr-FR"); the English one for a language
// this table does not know or an absent tag.
NumberFormat NumberFormatForLanguage(const std::string& tag);

struct StatisticsRow {
    std::string Name;  // the row's caption on the screen
    std::string Text;  // the value as shown
};

// Games won "{0} ({1:P2})", games played, best score, rounds completed, average score "{0:0.00}",
// current and best winning streak, team bids met "{0} ({1:P2})", most rounds per game, average rounds per
// game "{0:0.00}". Quotients in single precision, 0 when the divisor is 0.
// Numbers in the given format (English when none is given).
std::vector<StatisticsRow> StatisticsRows(const TeamGame& record, const NumberFormat& format = {});

// "{0:P2}": the fraction as a percentage with two decimals ("100.00%", "100,00 %").
std::string FormatPercent2(float fraction, const NumberFormat& format = {});
// "{0:0.00}".
std::string FormatTwoDecimals(float value, const NumberFormat& format = {});

}  // namespace Spades::Data

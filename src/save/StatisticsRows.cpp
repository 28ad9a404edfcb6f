/*
 * Turns the counters of one TeamGame into captioned text rows, with decimal separator and percent
 * sign chosen by language. StatisticsRows forms the quotients in float and hands them with the
 * NumberFormat to the two public formatters, which share TwoDecimals.
 */
#include "save/StatisticsRows.h"

#include <fmt/format.h>

#include "save/Game.h"

namespace Spades::Data {

namespace {
float Quotient(int a, int b) {
    return b == 0 ? 0.f : static_cast<float>(a) / static_cast<float>(b);
}
}  // namespace

NumberFormat NumberFormatForLanguage(const std::string& tag) {
    // "pt-BR" gives "pt"; a tag without a separator is taken whole, since substr accepts npos as a
    // length. The comparison below is case-sensitive, so "DE" gets the defaults.
    const std::string lang = tag.substr(0, tag.find_first_of("-_"));
    struct Entry {
        const char* lang;
        const char* decimal;
        const char* percent;
    };
    static const Entry table[] = {
        {"de", ",", "{0} %"}, {"fr", ",", "{0} %"}, {"es", ",", "{0} %"}, {"ru", ",", "{0} %"},
        {"it", ",", "{0}%"},  {"pt", ",", "{0}%"},  {"nl", ",", "{0}%"},  {"pl", ",", "{0}%"},
        {"tr", ",", "%{0}"},  {"sv", ",", "{0} %"}, {"id", ",", "{0}%"},  {"vi", ",", "{0}%"},
    };
    for (const Entry& e : table)
        if (lang == e.lang) return {e.decimal, e.percent};
    return {};
}

namespace {
std::string TwoDecimals(double value, const NumberFormat& format) {
    // This format writes a period whatever the locale, so there is one known character to replace.
    std::string s = fmt::format("{:.2f}", value);
    if (format.decimal != ".")
        if (auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, format.decimal);
    return s;
}
}  // namespace

// With the Turkish format 0.5 becomes the number "50,00" and then "%50,00".
std::string FormatPercent2(float fraction, const NumberFormat& format) {
    std::string pattern = format.percentPattern;
    const std::string number = TwoDecimals(static_cast<double>(fraction) * 100.0, format);
    if (auto at = pattern.find("{0}"); at != std::string::npos) pattern.replace(at, 3, number);
    return pattern;
}

std::string FormatTwoDecimals(float value, const NumberFormat& format) {
    return TwoDecimals(static_cast<double>(value), format);
}

std::vector<StatisticsRow> StatisticsRows(const TeamGame& r, const NumberFormat& nf) {
    // With 3 won and 1 lost g is 4, and the first row reads "3 (75.00%)" in the default format.
    // Average score and average rounds divide by g, while the share of team bids met divides by
    // rounds.
    const int g = r.Won + r.Lost;
    return {
        {"Games won", fmt::format("{0} ({1})", r.Won, FormatPercent2(Quotient(r.Won, g), nf))},
        {"Games played", std::to_string(g)},
        {"Best score", std::to_string(r.HighScore)},
        {"Rounds completed", std::to_string(r.Rounds)},
        {"Average score", FormatTwoDecimals(Quotient(r.TotalScore, g), nf)},
        {"Current winning streak", std::to_string(r.CurrentWinningStreak)},
        {"Best winning streak", std::to_string(r.LongestWinningStreak)},
        {"Team bids met",
         fmt::format("{0} ({1})", r.TeamBidsMet, FormatPercent2(Quotient(r.TeamBidsMet, r.Rounds), nf))},
        {"Most rounds per game", fmt::format("{0}", r.MostRoundsPerGame)},
        {"Average rounds per game", FormatTwoDecimals(Quotient(r.Rounds, g), nf)},
    };
}

}  // namespace Spades::Data

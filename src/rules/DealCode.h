#pragma once
// The deal of a round as the players can name it again: which seat holds which of the 52 cards, the
// short code the round result shows for it, and the predetermined-deal text that deals it once more.
//
//   if (auto deal = DealOfRound(match)) {
//       label = DealCode(*deal);              // "7KQ2MX4H": the same cards in the same seats, the same code
//       match.SpecifyRoundData.emplace(DealText(*deal));   // the same hands again
//   }
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Spades::Data {

class Match;

struct PlayedDeal {
    std::array<std::vector<int>, 4> hands;  // seat 0..3 (the human is seat 0): card indices, ascending
    int starter = -1;                       // the seat that led the round's first trick, -1 unknown

    bool operator==(const PlayedDeal&) const = default;
};

// The deal of the match's current round, put together from the cards played to its tricks and the cards
// still in the hands; nothing when the seats do not account for all 52 cards exactly once (no round
// dealt yet, a damaged record).
std::optional<PlayedDeal> DealOfRound(const Match& match);

// Eight characters of a 32-letter alphabet without I, L, O and U: a digest of which seat holds each card
// (the leader does not take part). Equal deals give equal codes; two deals sharing one code are very
// unlikely (one in about 10^12).
std::string DealCode(const PlayedDeal& deal);
constexpr std::size_t kDealCodeLength = 8;

// The predetermined-deal text of the deal (rules/SpecifyRound.cpp): four card lines, bids left to the
// seats, and the first leader's line when it is known.
std::string DealText(const PlayedDeal& deal);

}  // namespace Spades::Data

/*
 * Rebuilds the deal of a round by giving each card the seat that holds or played it, then turns
 * that deal into a short code or a replayable text. DealOfRound does the checking; DealCode and
 * DealText take the deal as it is given. The order of play within the round leaves no trace in the
 * hands.
 */
#include "rules/DealCode.h"

#include <algorithm>
#include <cstdint>

#include "rules/Match.h"

namespace Spades::Data {

std::optional<PlayedDeal> DealOfRound(const Match& match) {
    if (match.Players.size() != 4) return std::nullopt;
    int owner[52];
    std::fill(std::begin(owner), std::end(owner), -1);
    bool sound = true;
    // A bad or repeated card only clears sound, which is tested once hands and tricks have both
    // been entered.
    auto put = [&](int card, int seat) {
        if (card < 0 || card > 51 || owner[card] != -1) {
            sound = false;
            return;
        }
        owner[card] = seat;
    };
    auto seatOf = [&](const std::string& id) {
        for (int s = 0; s < 4; ++s)
            if (match.Players[s] != nullptr && match.Players[s]->PlayerId == id) return s;
        return -1;
    };
    for (int s = 0; s < 4; ++s) {
        if (match.Players[s] == nullptr) return std::nullopt;
        for (int card : match.Players[s]->HandCards) put(card, s);
    }
    for (const auto& trick : match.CurrentRoundTricks) {
        if (!trick) continue;
        for (const PlayerStepData& step : trick->PlayerSteps) {
            const int s = step.Seat >= 0 && step.Seat < 4 ? step.Seat : -1;
            if (s < 0) return std::nullopt;
            put(step.Card, s);
        }
    }
    if (!sound) return std::nullopt;
    PlayedDeal deal;
    // Going up by card index leaves each hand ascending, so equal deals compare equal whatever
    // order the cards were played in.
    for (int card = 0; card < 52; ++card) {
        if (owner[card] < 0) return std::nullopt;
        deal.hands[owner[card]].push_back(card);
    }
    for (const auto& hand : deal.hands)
        if (hand.size() != 13) return std::nullopt;
    // The first trick names its leader by seat; before any trick exists, the RoundStarter id is
    // looked up instead, giving -1 when no seat has it.
    if (!match.CurrentRoundTricks.empty() && match.CurrentRoundTricks.front()) {
        const int leader = match.CurrentRoundTricks.front()->TrickStarter;
        deal.starter = leader >= 0 && leader < 4 ? leader : -1;
    } else {
        deal.starter = seatOf(match.RoundStarter);
    }
    return deal;
}

std::string DealCode(const PlayedDeal& deal) {
    // FNV-1a over the seat of every card, folded to 40 bits: the same on every platform and build.
    std::uint8_t seatOf[52] = {};
    for (int s = 0; s < 4; ++s)
        for (int card : deal.hands[s])
            if (card >= 0 && card < 52) seatOf[card] = static_cast<std::uint8_t>(s);
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t seat : seatOf) {
        h ^= seat;
        h *= 1099511628211ull;
    }
    // Eight characters of 5 bits use only the low 40 bits, so the top 24 are mixed in first.
    h ^= h >> 40;
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    std::string code(kDealCodeLength, '0');
    // Filled from the right: lowest five bits of 10 make the last character 'A'.
    for (std::size_t i = 0; i < kDealCodeLength; ++i) {
        code[kDealCodeLength - 1 - i] = kAlphabet[h & 31u];
        h >>= 5;
    }
    return code;
}

std::string DealText(const PlayedDeal& deal) {
    std::string text = "# replayed deal " + DealCode(deal) + "\n";
    for (int s = 0; s < 4; ++s) {
        for (std::size_t i = 0; i < deal.hands[s].size(); ++i) {
            if (i > 0) text += ' ';
            text += std::to_string(deal.hands[s][i]);
        }
        text += "\n-1\n";
    }
    if (deal.starter >= 0) text += std::to_string(deal.starter) + "\n";
    return text;
}

}  // namespace Spades::Data

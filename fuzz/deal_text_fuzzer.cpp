// Fuzzes the deal-text parser: any text parses without fault; a record it calls valid has four seats of
// 13 cards; a valid record of 52 distinct cards deals exactly those cards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "rules/Match.h"
#include "rules/TeamMatch.h"

using namespace Spades::Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Match::SpecifyRound record(text);
    if (record.Cards.size() != 4 || record.Bids.size() != 4) std::abort();
    if (!record.vaildData) return 0;
    std::set<int> cards;
    for (int seat = 0; seat < 4; ++seat) {
        if (record.Cards.at(seat).size() != 13) std::abort();
        for (int c : record.Cards.at(seat)) cards.insert(c);
    }
    if (cards.size() != 52 || *cards.begin() != 0 || *cards.rbegin() != 51) return 0;

    // A proper deal of the 52 cards: dealing from it gives every seat its listed cards.
    std::vector<std::unique_ptr<Player>> seats;
    std::vector<Player*> raw;
    for (int i = 0; i < 4; ++i) {
        seats.push_back(std::make_unique<Player>("p" + std::to_string(i), "P", "1", i == 0));
        raw.push_back(seats.back().get());
    }
    TeamMatch match;
    match.NewMatch();
    match.PlayerJoin(raw);
    match.SpecifyRoundData = record;
    match.NewRound();
    match.DealCards();
    for (int seat = 0; seat < 4; ++seat)
        if (match.Players[seat]->HandCards != record.Cards.at(seat)) std::abort();
    return 0;
}

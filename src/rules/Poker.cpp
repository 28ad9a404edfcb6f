/*
 * Turns card indices into suit and number text and finds the strongest card of a set. The text
 * functions test their range before they index the tables, which count from zero while suits and
 * numbers count from one. The search for the winning card leans on BigThan from the header.
 */
#include "rules/Poker.h"

namespace Spades::Data {

namespace {
const std::array<const char*, 4> kSuitNames = {"Spade", "Heart", "Club", "Diamond"};
const std::array<const char*, 4> kSuitIcons = {"♠", "♥", "♣", "♦"};
const std::array<const char*, 13> kNumberTexts = {"2", "3",  "4", "5", "6", "7", "8",
                                                  "9", "10", "J", "Q", "K", "A"};
}  // namespace

const std::vector<int>& Poker::PokerSuit::GetAllSuit() {
    static const std::vector<int> all = {1, 2, 3, 4};
    return all;
}

std::string Poker::PokerSuit::GetSuitString(int suit) {
    if (suit < 1 || suit > 4) return "None";
    return kSuitNames[suit - 1];
}

std::string Poker::PokerSuit::GetSuitIcon(int suit) {
    if (suit < 1 || suit > 4) return "";
    return kSuitIcons[suit - 1];
}

std::string Poker::PokerNumber::GetNumberString(int number) {
    if (number < 1 || number > 13) return "0";
    return kNumberTexts[number - 1];
}

std::string Poker::ToString(int cardIndex) {
    return PokerSuit::GetSuitString(GetSuit(cardIndex)) + PokerNumber::GetNumberString(GetNumber(cardIndex));
}

std::string Poker::ToRecordString(int cardIndex) {
    const int slot = cardIndex / 13;
    // The sign is tested on cardIndex itself, since -1 / 13 truncates to 0 and would pick the
    // spade icon.
    std::string icon = (cardIndex >= 0 && slot >= 0 && slot < 4) ? kSuitIcons[slot] : "";
    return icon + PokerNumber::GetNumberString(GetNumber(cardIndex));
}

int Poker::BiggestNumber(int suit, const std::vector<int>& cards) {
    int best = -1;
    for (int c : cards) {
        if (GetSuit(c) == suit && GetNumber(c) > best) best = GetNumber(c);
    }
    return best;
}

Poker* Poker::Biggest(const std::vector<Poker*>& cards) {
    Poker* winner = nullptr;
    for (Poker* p : cards) {
        if (p == nullptr || p->Collected) continue;
        // A card of another suit cannot replace the winner unless it is a spade, so the first
        // remaining card sets the suit. With 14, 20, 30, 3 the winner goes 14, 20, 20, 3.
        if (winner == nullptr || p->BigThan(*winner)) winner = p;
    }
    return winner;
}

Poker* Poker::SimulateBiggest(const std::vector<Poker*>& cards) {
    return Biggest(cards);
}

}  // namespace Spades::Data

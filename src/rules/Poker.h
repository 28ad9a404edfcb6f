#pragma once
// Cards of the game. A card is one small integer, the card index 0..51:
//   suit   = index / 13 + 1   (1 spades - the permanent trump, 2 hearts, 3 clubs, 4 diamonds)
//   number = index % 13 + 1   (1 is the two ... 13 the ace)
// `Poker` is the card object of one seat's hand (owned by that hand); the table adds its visual side
// later through the table observer, the rules only read the fields below.
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Spades::Data {

class Player;

class Poker {
  public:
    // ---- card functions (class-wide) ----
    static constexpr int GetSuit(int cardIndex) { return cardIndex / 13 + 1; }
    static constexpr int GetNumber(int cardIndex) { return cardIndex % 13 + 1; }
    static constexpr int GetIndex(int suit, int number) { return (suit - 1) * 13 + (number - 1); }
    static constexpr bool IsSpade(int cardIndex) { return cardIndex >= 0 && cardIndex < 13; }

    struct PokerSuit {
        static constexpr int Spade = 1;
        static constexpr int Heart = 2;
        static constexpr int Club = 3;
        static constexpr int Diamond = 4;
        // 1, 2, 3, 4
        static const std::vector<int>& GetAllSuit();
        // "Spade", "Heart", "Club", "Diamond"; "None" outside 1..4
        static std::string GetSuitString(int suit);
        // "♠", "♥", "♣", "♦"; empty outside 1..4
        static std::string GetSuitIcon(int suit);
    };

    struct PokerNumber {
        // "2".."10", "J", "Q", "K", "A"; "0" outside 1..13
        static std::string GetNumberString(int number);
    };

    // Suit name + number text ("SpadeA", "Heart10") and icon + number text ("♠A", "♦10") of a card index.
    static std::string ToString(int cardIndex);
    static std::string ToRecordString(int cardIndex);

    // Highest number of `suit` among the card indices, -1 when none is of that suit.
    static int BiggestNumber(int suit, const std::vector<int>& cards);

    // Walks the cards in order, skipping absent (nullptr) and Collected ones; the first remaining card
    // wins, each later one replaces it when it BigThan the winner. nullptr when none qualifies.
    static Poker* Biggest(const std::vector<Poker*>& cards);
    // The same over simulation copies (card objects with no visual side).
    static Poker* SimulateBiggest(const std::vector<Poker*>& cards);

    // ---- card object ----
    Poker() = default;
    explicit Poker(int index, Player* owner = nullptr, int ownerIndex = -1)
        : Index(index), Owner(owner), OwnerIndex(ownerIndex) {}

    int Index = 0;
    Player* Owner = nullptr;  // the seat that holds or played the card (non-owning)
    int OwnerIndex = -1;      // that seat's index, kept in copies
    bool Collected = false;   // gathered to the trick winner; no longer counts for the trick
    bool Clickable = true;    // the human may play it now

    int Suit() const { return GetSuit(Index); }
    int Number() const { return GetNumber(Index); }

    // Whether this card beats `biggest`, the card that currently wins the trick:
    // same suit -> higher number wins; different suit -> wins exactly when this card is a spade.
    bool BigThan(const Poker& biggest) const { return BigThan(Index, biggest.Index); }
    static constexpr bool BigThan(int card, int biggest) {
        return card / 13 == biggest / 13 ? card > biggest : card < 13;
    }

    std::string ToString() const { return ToString(Index); }
    std::string ToRecordString() const { return ToRecordString(Index); }

    // A bare copy with only Index and OwnerIndex (for the computer players' simulations).
    std::unique_ptr<Poker> Clone() const { return std::make_unique<Poker>(Index, nullptr, OwnerIndex); }
};

}  // namespace Spades::Data

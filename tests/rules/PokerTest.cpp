/*
 * Checks the card model with fixed tables: a card is one index from 0 to 51, from which suit,
 * number and both text forms are worked out. The same index then feeds the comparison of two
 * cards, and the search for a trick's winner builds on that comparison, so an error in the
 * encoding would show in the later tests too.
 */
#include <gtest/gtest.h>

#include "rules/Poker.h"

using Spades::Data::Poker;

TEST(PokerTest, IndexEncodesSuitAndNumber) {
    struct Case {
        int index, suit, number;
        const char* text;
        const char* record;
    };
    // The index is (suit - 1) * 13 + number - 1: Heart10 is suit 2, number 9, so 13 + 8 = 21. The
    // rows include both ends of the deck and the step from 12 to 13, where the suit changes.
    const Case cases[] = {
        {0, 1, 1, "Spade2", "♠2"},     {12, 1, 13, "SpadeA", "♠A"},   {13, 2, 1, "Heart2", "♥2"},
        {21, 2, 9, "Heart10", "♥10"},  {25, 2, 13, "HeartA", "♥A"},   {36, 3, 11, "ClubQ", "♣Q"},
        {48, 4, 10, "DiamondJ", "♦J"}, {51, 4, 13, "DiamondA", "♦A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Poker::GetSuit(c.index), c.suit) << c.index;
        EXPECT_EQ(Poker::GetNumber(c.index), c.number) << c.index;
        EXPECT_EQ(Poker::GetIndex(c.suit, c.number), c.index);
        EXPECT_EQ(Poker::ToString(c.index), c.text);
        EXPECT_EQ(Poker::ToRecordString(c.index), c.record);
    }
}

TEST(PokerTest, NamesOutsideTheirRange) {
    EXPECT_EQ(Poker::PokerNumber::GetNumberString(0), "0");
    EXPECT_EQ(Poker::PokerNumber::GetNumberString(14), "0");
    EXPECT_EQ(Poker::PokerNumber::GetNumberString(1), "2");
    EXPECT_EQ(Poker::PokerNumber::GetNumberString(13), "A");
    EXPECT_EQ(Poker::PokerSuit::GetSuitString(5), "None");
    EXPECT_EQ(Poker::PokerSuit::GetSuitString(0), "None");
    EXPECT_EQ(Poker::PokerSuit::GetSuitString(3), "Club");
    EXPECT_EQ(Poker::PokerSuit::GetAllSuit(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(PokerTest, BigThanComparesWithTheWinningCard) {
    struct Case {
        int card, winning;
        bool beats;
    };
    const Case cases[] = {
        {0, 25, true},    // two of spades over the ace of hearts
        {25, 0, false},   // the ace of hearts never over a spade
        {50, 26, false},  // king of diamonds does not beat the two of clubs (no spade, other suit)
        {27, 26, true},   // higher club
        {26, 27, false},  // lower club
        {11, 12, false},  // king of spades under the ace
        {12, 11, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Poker(c.card).BigThan(Poker(c.winning)), c.beats) << c.card << " vs " << c.winning;
    }
}

TEST(PokerTest, BiggestSkipsAbsentAndCollectedCards) {
    Poker heartA(25), club2(26), spade3(2), heartK(24);
    EXPECT_EQ(Poker::Biggest({}), nullptr);
    // Null entries are passed over, so the king of hearts leads here; the ace beats it and the
    // club, being off suit, does not.
    EXPECT_EQ(Poker::Biggest({nullptr, &heartK, &heartA, &club2}), &heartA);
    EXPECT_EQ(Poker::Biggest({&club2, &heartA}), &club2);  // the first card leads; the heart never beats it
    EXPECT_EQ(Poker::Biggest({&heartA, &spade3, &heartK}), &spade3);
    spade3.Collected = true;
    EXPECT_EQ(Poker::SimulateBiggest({&heartA, &spade3, &heartK}), &heartA);
    heartA.Collected = heartK.Collected = true;
    EXPECT_EQ(Poker::Biggest({&heartA, &spade3, &heartK}), nullptr);
}

TEST(PokerTest, BiggestNumberOfASuit) {
    EXPECT_EQ(Poker::BiggestNumber(1, {}), -1);
    // The result is a number, not an index: card 25 is the ace of hearts, number 13. The spade 0
    // is ignored, and a suit with no card gives -1.
    EXPECT_EQ(Poker::BiggestNumber(2, {13, 25, 0}), 13);
    EXPECT_EQ(Poker::BiggestNumber(3, {13, 25, 0}), -1);
}

TEST(PokerTest, CloneCarriesOnlyIndexAndOwnerIndex) {
    Poker card(30, nullptr, 2);
    // Both flags are moved off their defaults, so the copy shows whether they were carried over.
    card.Collected = true;
    card.Clickable = false;
    auto copy = card.Clone();
    EXPECT_EQ(copy->Index, 30);
    EXPECT_EQ(copy->OwnerIndex, 2);
    EXPECT_FALSE(copy->Collected);
    EXPECT_TRUE(copy->Clickable);
}

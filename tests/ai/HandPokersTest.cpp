// The hand model: upkeep, walking order, the find queries with their tie-breaks, the sure-winner tests
// and the legal-suit rule.
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "AiTestSupport.h"

namespace {

using namespace AiTest;

TEST(HandPokers, EmptyHandAnswersNothing) {
    HandPokers hand;
    EXPECT_EQ(hand.Count(), 0);
    EXPECT_EQ(hand.Count(1), 0);
    EXPECT_EQ(hand.Count([](const Poker&) { return true; }), 0);
    EXPECT_FALSE(hand.HasSuit(4));
    EXPECT_EQ(hand.Find([](const Poker&) { return true; }), nullptr);
    EXPECT_EQ(hand.FindSmallest(), nullptr);
    EXPECT_EQ(hand.FindBiggest(), nullptr);
    EXPECT_EQ(hand.FindBiggestNumber(), nullptr);
    EXPECT_EQ(hand.FindLessSuitOrSmallest(HandPokers::AnyCard), nullptr);
    EXPECT_EQ(hand.FindLessSuitOrBiggest(HandPokers::AnyCard), nullptr);
    EXPECT_EQ(hand.FindAbsoluteBig(RemainingMasks{}, HandPokers::AnyCard), nullptr);
    EXPECT_EQ(hand.Last(), nullptr);
    EXPECT_THROW(hand.PokerAt(0), std::out_of_range);
    EXPECT_TRUE(hand.GetAvailableSuits(true, 1, false).empty());
    EXPECT_TRUE(hand.GetAvailableSuits(false, 2, true).empty());
    EXPECT_TRUE(hand.GetAllPokers().empty());
}

TEST(HandPokers, VisitOrderSortAndPositions) {
    // Given in a jumbled order; visit order is diamonds, clubs, hearts, spades.
    auto hand = MakeHand("S2 HA D3 SK C5 DQ H4", /*desc=*/true);
    EXPECT_EQ(Walk(*hand), "DiamondQ Diamond3 Club5 HeartA Heart4 SpadeK Spade2");
    hand->Sort(false);
    EXPECT_FALSE(hand->_desc);
    EXPECT_EQ(Walk(*hand), "Diamond3 DiamondQ Club5 Heart4 HeartA Spade2 SpadeK");
    EXPECT_EQ(Name(hand->PokerAt(0)), "Diamond3");
    EXPECT_EQ(Name(hand->PokerAt(6)), "SpadeK");
    EXPECT_THROW(hand->PokerAt(7), std::out_of_range);
    EXPECT_THROW(hand->PokerAt(-1), std::out_of_range);
    // Reverse of visit order, and Last walks suits 1..4 taking the end of the first non-empty list.
    std::string all;
    for (Poker* p : hand->GetAllPokers()) all += p->ToString() + " ";
    EXPECT_EQ(all, "SpadeK Spade2 HeartA Heart4 Club5 DiamondQ Diamond3 ");
    EXPECT_EQ(Name(hand->Last()), "SpadeK");
    auto noSpades = MakeHand("H2 H9 D4");
    EXPECT_EQ(Name(noSpades->Last()), "Heart2");
    int suits = 0;
    hand->EachSuit([&](int suit, const SuitPokers& list) {
        EXPECT_EQ(suit, HandPokers::_suitOrder[static_cast<size_t>(suits)]);
        EXPECT_EQ(list.size(), hand->Count(suit));
        ++suits;
    });
    EXPECT_EQ(suits, 4);
}

TEST(HandPokers, OutHandsTheCardOverAndAddRejectsBadCards) {
    auto hand = MakeHand("H5 H9 S2");
    Poker* h9 = hand->Find([](const Poker& p) { return p.Index == Idx("H9"); });
    ASSERT_NE(h9, nullptr);
    std::unique_ptr<Poker> out = hand->Out(h9);
    EXPECT_EQ(out.get(), h9);
    EXPECT_EQ(hand->Count(), 2);
    EXPECT_FALSE(hand->HasCard(2, Poker::GetNumber(Idx("H9"))));
    EXPECT_TRUE(hand->HasCard(2, Poker::GetNumber(Idx("H5"))));
    EXPECT_EQ(hand->Out(h9), nullptr);  // no longer held
    Poker stranger(Idx("H5"));
    EXPECT_EQ(hand->Out(&stranger), nullptr);  // same card, another object
    EXPECT_EQ(hand->Count(), 2);

    EXPECT_FALSE(hand->Add(std::make_unique<Poker>(52)));
    EXPECT_FALSE(hand->Add(std::make_unique<Poker>(-1)));
    EXPECT_FALSE(hand->Add(nullptr));
    HandPokers full;
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(full.Add(std::make_unique<Poker>(i)));
    EXPECT_FALSE(full.Add(std::make_unique<Poker>(5)));  // a fourteenth spade can only be a duplicate
    EXPECT_EQ(full.Count(), 13);
    hand->Clear();
    EXPECT_EQ(hand->Count(), 0);
}

TEST(HandPokers, AMovedHandTakesItsCardObjectsAlong) {
    auto hand = MakeHand("D3 H5 H9 S2");
    Poker* h5 = hand->PokerAt(2);
    HandPokers moved(std::move(*hand));
    EXPECT_EQ(Walk(moved), "Diamond3 Heart9 Heart5 Spade2");
    EXPECT_EQ(moved.PokerAt(2), h5);  // the same objects, not copies
    EXPECT_EQ(hand->Count(), 0);
    EXPECT_EQ(hand->Cards(), HandPokers::CardMask{0});  // the moved-from hand owns nothing any more
    // Moving over a hand that holds cards lets its own go (a leak or a double delete shows under ASan).
    HandPokers other;
    ASSERT_TRUE(other.Add(std::make_unique<Poker>(Idx("CA"))));
    other = std::move(moved);
    EXPECT_EQ(Walk(other), "Diamond3 Heart9 Heart5 Spade2");
    EXPECT_EQ(other.Out(h5).get(), h5);
    EXPECT_EQ(Walk(other), "Diamond3 Heart9 Spade2");
}

TEST(HandPokers, CloneIsAlwaysHigherFirstAndOwnedByTheCopy) {
    auto hand = MakeHand("H5 HA H9 S2", /*desc=*/false);
    hand->PokerAt(0)->Collected = true;
    Player copy;
    copy.PlayerIndex = 2;
    auto clone = hand->Clone(&copy);
    EXPECT_TRUE(clone->_desc);
    EXPECT_EQ(Walk(*clone), "HeartA Heart9 Heart5 Spade2");
    clone->EachPoker([&](Poker* p) {
        EXPECT_EQ(p->Owner, &copy);
        EXPECT_FALSE(p->Collected);
    });
    // The copies are new objects; the original keeps its own.
    EXPECT_NE(clone->PokerAt(0), hand->PokerAt(2));
    EXPECT_EQ(hand->Count(), 4);
}

struct SuitsCase {
    const char* hand;
    bool starter;
    int trickSuit;
    bool broken;
    std::vector<int> expected;
};

TEST(HandPokers, AvailableSuits) {
    const SuitsCase cases[] = {
        {"S2 S9 SA", true, 1, false, {1}},           // spades only may lead a spade unbroken
        {"S2 H4", true, 1, false, {2}},              // spades and one other suit: only the other
        {"S2 H4", true, 1, true, {2, 1}},            // broken: both
        {"S2 H4 D5 C6", true, 1, false, {4, 3, 2}},  // visit order
        {"S2 D5", false, 2, false, {4, 1}},          // void in the led suit: any, spades too
        {"S2 H4 D5", false, 2, false, {2}},          // holds the led suit: only that
        {"S2 S5", false, 3, false, {1}},             // void follower with spades only
    };
    for (const auto& c : cases) {
        auto hand = MakeHand(c.hand);
        EXPECT_EQ(hand->GetAvailableSuits(c.starter, c.trickSuit, c.broken).ToVector(), c.expected) << c.hand;
    }
}

TEST(HandPokers, ToggleAvailableSuitMarksPlayableCards) {
    auto hand = MakeHand("S2 H4 H9 D5");
    auto playable = hand->ToggleAvailableSuit(std::vector<int>{2});
    ASSERT_EQ(playable.size(), 2u);
    EXPECT_EQ(Name(playable[0]), "Heart9");
    hand->EachPoker([](Poker* p) { EXPECT_EQ(p->Clickable, p->Suit() == 2); });
    EXPECT_TRUE(hand->ToggleAvailableSuit(std::vector<int>{}).empty());
    hand->EachPoker([](Poker* p) { EXPECT_FALSE(p->Clickable); });
}

struct FindCase {
    const char* hand;
    const char* smallest;
    const char* biggest;
    const char* biggestNumber;
};

TEST(HandPokers, FindSmallestBiggestAndTies) {
    const FindCase cases[] = {
        {"D5 H5", "Diamond5", "Diamond5", "Diamond5"},  // equal numbers: the diamond first
        {"H5 S5", "Heart5", "Spade5", "Heart5"},        // spades visited last; a spade is always biggest
        {"HA S2", "Spade2", "Spade2", "HeartA"},        // FindBiggest prefers any spade
        {"C9 D9 H2", "Heart2", "Diamond9", "Diamond9"}, {"S3 SQ S7", "Spade3", "SpadeQ", "SpadeQ"},
    };
    for (const auto& c : cases) {
        auto hand = MakeHand(c.hand);
        EXPECT_EQ(Name(hand->FindSmallest()), c.smallest) << c.hand;
        EXPECT_EQ(Name(hand->FindBiggest()), c.biggest) << c.hand;
        EXPECT_EQ(Name(hand->FindBiggestNumber()), c.biggestNumber) << c.hand;
    }
    auto hand = MakeHand("D5 H5 HK SA C2");
    EXPECT_EQ(Name(hand->FindSmallest(SuitSet{3}, HandPokers::AnyCard)), "Diamond5");
    EXPECT_EQ(Name(hand->FindBiggest(SuitSet{1}, HandPokers::AnyCard)), "HeartK");
    EXPECT_EQ(Name(hand->FindBiggestNumber(SuitSet{1})), "HeartK");
    EXPECT_EQ(Name(hand->FindBiggest(2, [](const Poker& p) { return p.Number() < 10; })), "Heart5");
    EXPECT_EQ(Name(hand->FindSmallest(1)), "SpadeA");
    EXPECT_EQ(hand->FindSmallest(0), nullptr);
    EXPECT_EQ(Name(hand->Find([](const Poker& p) { return p.Suit() == 2; })), "HeartK");
}

TEST(HandPokers, ShortestSuitChoice) {
    auto notSpade = [](const Poker& p) { return p.Suit() != 1; };
    // One club, three diamonds, five spades: the club is the shortest passing suit.
    auto a = MakeHand("C9 D2 D3 D4 S2 S3 S4 S5 S6");
    EXPECT_EQ(Name(a->FindLessSuitOrSmallest(notSpade)), "Club9");
    EXPECT_EQ(Name(a->FindLessSuitOrBiggest(notSpade)), "Club9");
    // Two clubs and two diamonds: the lowest card of either, the diamond on equal numbers.
    auto b = MakeHand("C4 CK D4 DJ H2 H3 H5");
    EXPECT_EQ(Name(b->FindLessSuitOrSmallest(notSpade)), "Diamond4");
    EXPECT_EQ(Name(b->FindLessSuitOrBiggest(notSpade)), "ClubK");
    // The length counts every card of the suit, not only the passing ones.
    auto c = MakeHand("H2 H3 H4 D9 DQ");
    auto highOnly = [](const Poker& p) { return p.Number() >= 8; };  // D9 DQ pass, H none
    EXPECT_EQ(Name(c->FindLessSuitOrSmallest(highOnly)), "Diamond9");
    auto d = MakeHand("H2 HK DQ D3 D4");  // hearts (2) shorter than diamonds (3)
    auto bigCards = [](const Poker& p) { return p.Number() >= 11; };
    EXPECT_EQ(Name(d->FindLessSuitOrSmallest(bigCards)), "HeartK");
}

TEST(HandPokers, SureWinners) {
    Table t;
    auto rem = [&] { return RemainingMasks::From(t.match.RemainingCardsGroupBySuit()); };
    // Ace and king of hearts in hand: the ace.
    auto ak = MakeHand("HA HK D2");
    EXPECT_EQ(Name(ak->FindAbsoluteBig(rem(), HandPokers::AnyCard)), "HeartA");
    // King held with the ace: sure in its suit, but not a candidate of FindAbsoluteBig.
    Poker* king = ak->Find([](const Poker& p) { return p.Index == Idx("HK"); });
    EXPECT_TRUE(ak->IsAbsoluteBigInSuit(t.match.RemainingCardsGroupBySuit().at(2), *king));
    EXPECT_EQ(ak->FindAbsoluteBig(rem(), [](const Poker& p) { return p.Number() != 13; }), nullptr);
    // King without the ace, ace still out: no heart candidate.
    auto k = MakeHand("HK D2");
    EXPECT_EQ(k->FindAbsoluteBig(rem(), HandPokers::AnyCard), nullptr);
    EXPECT_FALSE(k->IsAbsoluteBigInSuit(t.match.RemainingCardsGroupBySuit().at(2), *k->FindBiggest(2)));
    // Once the ace is played the king is the sure winner.
    t.Played("HA");
    EXPECT_EQ(Name(k->FindAbsoluteBig(rem(), HandPokers::AnyCard)), "HeartK");
}

TEST(HandPokers, SureWinnerOrdering) {
    Table t;
    t.Played("DA DK");  // the queen of diamonds is the top diamond now
    auto rem = RemainingMasks::From(t.match.RemainingCardsGroupBySuit());
    // Singleton suit first (the club ace), over a longer suit's ace.
    EXPECT_EQ(Name(MakeHand("CA HA H2 H3")->FindAbsoluteBig(rem, HandPokers::AnyCard)), "ClubA");
    // Then a spade, over a side ace.
    EXPECT_EQ(Name(MakeHand("SA S2 HA H2")->FindAbsoluteBig(rem, HandPokers::AnyCard)), "SpadeA");
    // Then an ace over a non-ace of a shorter suit.
    EXPECT_EQ(Name(MakeHand("DQ D2 HA H2 H3")->FindAbsoluteBig(rem, HandPokers::AnyCard)), "HeartA");
    // Then the shorter suit; equal keys keep diamond, club, heart order.
    EXPECT_EQ(Name(MakeHand("CA C2 C3 HA H2")->FindAbsoluteBig(rem, HandPokers::AnyCard)), "HeartA");
    EXPECT_EQ(Name(MakeHand("CA C2 HA H2")->FindAbsoluteBig(rem, HandPokers::AnyCard)), "ClubA");
}

TEST(HandPokers, CanBigThanThisTrick) {
    const Poker heart(Idx("H9"));
    const Poker spade(Idx("S9"));
    EXPECT_TRUE(MakeHand("S2 D4")->CanBigThanThisTrick(heart));   // no hearts, a low spade
    EXPECT_FALSE(MakeHand("D4 C5")->CanBigThanThisTrick(heart));  // no hearts, no spades
    EXPECT_FALSE(MakeHand("H5 S2")->CanBigThanThisTrick(heart));  // follows low
    EXPECT_TRUE(MakeHand("HJ")->CanBigThanThisTrick(heart));
    EXPECT_FALSE(MakeHand("D4 H2")->CanBigThanThisTrick(spade));  // no spades at all
    EXPECT_FALSE(MakeHand("S2 S5")->CanBigThanThisTrick(spade));  // only lower spades
    EXPECT_TRUE(MakeHand("S2 SQ")->CanBigThanThisTrick(spade));
}

}  // namespace

namespace {

// Every mask query gives the card its object-walking query gives with the condition "the card's bit is
// in the mask": random hands (a card taken out again, hands that hold a card twice), random masks and
// remaining numbers.
TEST(HandPokers, MaskQueriesAgreeWithTheWalkingQueries) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        HandPokers hand;
        const int size = static_cast<int>(random() % 14);
        std::vector<int> deck(52);
        std::iota(deck.begin(), deck.end(), 0);
        std::shuffle(deck.begin(), deck.end(), random);
        for (int i = 0; i < size; ++i) hand.Add(std::make_unique<Poker>(deck[static_cast<size_t>(i)]));
        if (round % 5 == 0 && size > 0) hand.Add(std::make_unique<Poker>(deck[0]));  // a card held twice
        hand.Sort(round % 2 == 0);
        if (round % 3 == 0 && size > 1) hand.Out(hand.PokerAt(static_cast<int>(random() % hand.Count())));
        const HandPokers::CardMask mask = random() & random() & HandPokers::kAllCards;
        auto in = [&](const Poker& p) { return ((mask >> p.Index) & 1u) != 0; };
        RemainingMasks remaining;
        for (int s = 1; s <= 4; ++s) remaining.bySuit[static_cast<size_t>(s)] = random() & 0x3FFEu;
        const std::string where = Walk(hand) + " mask " + std::to_string(mask);
        EXPECT_EQ(hand.LowestOf(mask), hand.FindSmallest(in)) << where;
        EXPECT_EQ(hand.HighestOf(mask), hand.FindBiggest(in)) << where;
        for (int s = 1; s <= 4; ++s) {
            EXPECT_EQ(hand.LowestIn(s, mask), hand.FindSmallest(s, in)) << where;
            EXPECT_EQ(hand.HighestIn(s, mask), hand.FindBiggest(s, in)) << where;
        }
        EXPECT_EQ(hand.LessSuitLowest(mask), hand.FindLessSuitOrSmallest(in)) << where;
        EXPECT_EQ(hand.LessSuitHighest(mask), hand.FindLessSuitOrBiggest(in)) << where;
        EXPECT_EQ(hand.SureWinnerOf(remaining, mask), hand.FindAbsoluteBig(remaining, in)) << where;
        HandPokers::CardMask cards = 0;
        hand.EachPoker([&](Poker* p) { cards |= HandPokers::CardMask{1} << p->Index; });
        EXPECT_EQ(hand.Cards(), cards) << where;
    }
}

}  // namespace

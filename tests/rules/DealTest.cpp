/*
 * Tests how a match deals its 52 cards, tracks those still unplayed and raises the human's spades
 * to a configured minimum. A deal needs Seat, then NewRound, then DealCards, while CheckDeck works
 * on a deck passed to it after Seat. Hands and RemainingCards are compared with the dealt list or
 * with a plain vector changed in step. The configuration and the random seed are shared state, so
 * tests set what they depend on.
 */
#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "RulesFixture.h"
#include "rules/GamePlayConfig.h"

namespace Spades::Data::Testing {
namespace {

// Adds up the numbers of the spades, which run from 1 to 13, so the whole suit scores 91.
int SpadeScore(const std::vector<int>& cards) {
    int s = 0;
    for (int c : cards)
        if (Poker::IsSpade(c)) s += Poker::GetNumber(c);
    return s;
}

class DealTest : public MatchFixture {
  protected:
    // The configuration is global, so the defaults are put back to keep one test's minimum out of
    // the next test's deals.
    void TearDown() override { GamePlayConfig::Set(GamePlayConfig{}); }
    void SetMinSpades(int min) {
        GamePlayConfig config;
        config.MinSpades = min;
        GamePlayConfig::Set(config);
    }
};

TEST_F(DealTest, ShuffledDealGivesThirteenDistinctCardsToEverySeat) {
    Seat();
    match->NewRound();
    const std::vector<int> dealt = match->DealCards();
    EXPECT_EQ(match->State, MatchState::WaitBid);
    ASSERT_EQ(dealt.size(), 52u);
    EXPECT_EQ(std::set<int>(dealt.begin(), dealt.end()).size(), 52u);
    for (int s = 0; s < 4; ++s) {
        const auto& hand = match->Players[s]->HandCards;
        ASSERT_EQ(hand.size(), 13u);
        // Seat s takes deck[s*13 .. s*13+12], in order.
        EXPECT_TRUE(std::equal(hand.begin(), hand.end(), dealt.begin() + s * 13));
    }
    EXPECT_EQ(match->RemainingCards, dealt);
    ASSERT_EQ(match->RemainingCardsGroupBySuit().size(), 4u);
    int total = 0;
    for (int suit = 1; suit <= 4; ++suit) {
        const auto numbers = match->RemainingCardsGroupBySuit().at(suit);
        total += static_cast<int>(numbers.size());
        for (int c : dealt) {
            if (Poker::GetSuit(c) == suit) {
                EXPECT_NE(std::find(numbers.begin(), numbers.end(), Poker::GetNumber(c)), numbers.end());
            }
        }
    }
    // The loop finds every dealt card in its suit's group; a total of 52 then rules out extra
    // entries.
    EXPECT_EQ(total, 52);
}

// Played cards leave RemainingCards in any order, the rest keeping the deal order; a card played twice,
// a card not dealt and a list changed from outside (then searched) are handled the same way.
TEST_F(DealTest, RemovingRemainingCardsKeepsTheDealOrder) {
    Seat();
    match->NewRound();
    std::vector<int> expected = match->DealCards();
    // Applies the removal to the match and to a plain vector, then compares the two. The search
    // before erasing makes an absent card a no-op in the vector, as it must be in the match.
    auto remove = [&](int card) {
        match->RemoveRemainingCard(card);
        if (auto it = std::find(expected.begin(), expected.end(), card); it != expected.end())
            expected.erase(it);
        EXPECT_EQ(match->RemainingCards, expected) << "after card " << card;
        // bySuit holds a bit mask for a suit, with bit n standing for number n. The bit must be
        // clear after the removal, also when the card was already gone.
        const uint16_t bit = static_cast<uint16_t>(1u << Poker::GetNumber(card));
        EXPECT_EQ(match->RemainingNumbers().bySuit[Poker::GetSuit(card)] & bit, 0) << "after card " << card;
    };
    // The places refer to the list as already shortened: 51 is the last of 52 cards, then 0 is the
    // first of the remaining 51.
    for (int k : {51, 0, 25, 26, 13, 7, 40}) remove(expected[static_cast<size_t>(k) % expected.size()]);
    remove(expected.front());
    remove(expected.back());
    // Kept as a value, because expected.front() is a different card after the first removal.
    const int gone = expected.front();
    remove(gone);
    remove(gone);  // no longer remaining: nothing changes
    match->RemainingCards.insert(match->RemainingCards.begin(), gone);  // changed from outside
    expected.insert(expected.begin(), gone);
    remove(expected[5]);
    remove(gone);
    // The four suits are entered up front, so a suit with no cards left compares as an empty list
    // rather than a missing key.
    std::map<int, std::vector<int>> groups{{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    for (int c : expected) groups[Poker::GetSuit(c)].push_back(Poker::GetNumber(c));
    EXPECT_EQ(match->RemainingCardsGroupBySuit(), groups);
}

// Cards played between two readings of the list (a whole trick, a copy taken midway, then more cards) leave
// it together, the rest in deal order.
TEST_F(DealTest, CardsPlayedBetweenReadingsLeaveTogether) {
    Seat();
    match->NewRound();
    std::vector<int> expected = match->DealCards();
    // The cards are collected before the first removal because the places refer to the list as it
    // was on entry; erasing while looking them up would shift the later ones. RemainingCards is
    // not read here, so removals can pile up.
    auto play = [&](std::initializer_list<size_t> places) {
        std::vector<int> cards;
        for (size_t k : places) cards.push_back(expected[k]);
        for (int c : cards) {
            match->RemoveRemainingCard(c);
            expected.erase(std::find(expected.begin(), expected.end(), c));
        }
    };
    play({0, 51, 20, 30});
    RemainingCardList copy = match->RemainingCards;  // taken before the list was read
    play({0, 47, 10});
    EXPECT_EQ(match->RemainingCards, expected);
    // The copy was taken after four removals, 52 - 4 = 48, and the three cards played since must
    // not leave it.
    EXPECT_EQ(copy.size(), 48u);
    play({44, 1, 2, 3});
    match->RemoveRemainingCard(expected.front());
    // expected has not been changed yet, so its front is still the card removed by the call above.
    match->RemoveRemainingCard(expected.front());  // the same card again: no change the second time
    expected.erase(expected.begin());
    EXPECT_EQ(match->RemainingCards, expected);
    // Twelve cards have gone: 4 + 3 + 4 from the plays and one removed singly.
    EXPECT_EQ(match->RemainingCards.size(), 52u - 12u);
}

TEST_F(DealTest, SameSeedSameDeal) {
    Seat();
    match->NewRound();
    // Seeding right before each deal makes both start from the same random state; otherwise the
    // second would continue the first one's sequence.
    Platform::SeedAllRandom(77);
    const auto first = match->DealCards();
    Platform::SeedAllRandom(77);
    const auto second = match->DealCards();
    EXPECT_EQ(first, second);
    Platform::SeedAllRandom(78);
    EXPECT_NE(match->DealCards(), first);
}

TEST_F(DealTest, CheckDeckRaisesTheHumansSpadeScore) {
    Seat();
    // The human's thirteen hold no spade: every spade lies in the other seats.
    std::vector<int> deck;
    // Cards 0 to 12 are the spades, and the human has the first thirteen places, so this hand
    // starts with a spade score of 0.
    for (int c = 13; c < 26; ++c) deck.push_back(c);
    for (int c = 0; c < 13; ++c) deck.push_back(c);
    for (int c = 26; c < 52; ++c) deck.push_back(c);
    SetMinSpades(26);
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Platform::SeedAllRandom(seed);
        // A fresh copy for each seed, so that CheckDeck starts from the spadeless hand every time.
        std::vector<int> d = deck;
        match->CheckDeck(d);
        std::vector<int> mine(d.begin(), d.begin() + 13);
        EXPECT_GE(SpadeScore(mine), 26);
        EXPECT_GE(std::count_if(mine.begin(), mine.end(), Poker::IsSpade), 3);  // two spades give at most 25
        std::vector<int> sorted = d;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(52);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(sorted, all);  // still one deck of 52: 13 per seat
    }
}

TEST_F(DealTest, CheckDeckLeavesTheDeckAloneAtMinimumZeroAndStopsWhenSpadesRunOut) {
    Seat();
    std::vector<int> deck(52);
    std::iota(deck.begin(), deck.end(), 0);
    // Reversed, the deck starts with 51 down to 39, so the human again holds no spade.
    std::reverse(deck.begin(), deck.end());
    SetMinSpades(0);
    std::vector<int> d = deck;
    match->CheckDeck(d);
    EXPECT_EQ(d, deck);

    // No hand can reach 200, so the raising must end once the human holds the whole suit, 1 + 2 +
    // ... + 13 = 91.
    SetMinSpades(200);
    d = deck;
    match->CheckDeck(d);
    std::vector<int> mine(d.begin(), d.begin() + 13);
    EXPECT_EQ(SpadeScore(mine), 91);
}

TEST_F(DealTest, MinimumSpadeScoreByMatchKindAndRedeal) {
    GamePlayConfig config;
    // Three different values, so the result tells which setting was used.
    config.MinSpades = 5;
    config.MinSpades_Multi = 7;
    config.MinSpades_RestartRound = 26;
    GamePlayConfig::Set(config);
    Seat();
    EXPECT_EQ(match->GetMinSpadeScore(), 5);
    match->Multiplayer = true;
    EXPECT_EQ(match->GetMinSpadeScore(), 7);
    // Multiplayer is still on, so this shows that the redeal minimum takes precedence over it.
    match->GetMe()->RestartRoundsCount = 1;
    EXPECT_EQ(match->GetMinSpadeScore(), 26);
}

TEST_F(DealTest, PredeterminedDealGoesRoundTheTableCardByCard) {
    // The text has one block per seat: its thirteen cards, then a line with -1.
    std::string text;
    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 13; ++i) text += std::to_string(seat * 13 + i) + " ";
        text += "\n-1\n";
    }
    settings.debugDealText = text;
    Seat();
    match->NewRound();
    const auto dealt = match->DealCards();
    ASSERT_EQ(dealt.size(), 52u);
    // The dealt list takes the first card of each seat, then the second: 0, 13, 26, 39, 1. A hand
    // is therefore not a run of thirteen in it, as it is after a shuffled deal.
    EXPECT_EQ((std::vector<int>(dealt.begin(), dealt.begin() + 5)), (std::vector<int>{0, 13, 26, 39, 1}));
    for (int s = 0; s < 4; ++s) {
        std::vector<int> expected(13);
        std::iota(expected.begin(), expected.end(), s * 13);
        EXPECT_EQ(match->Players[s]->HandCards, expected);
    }
}

TEST_F(DealTest, ImproperPredeterminedDealIsShuffledInstead) {
    // The text has the right shape, 52 numbers in four blocks, but just thirteen different cards.
    std::string text;
    for (int seat = 0; seat < 4; ++seat) {
        for (int i = 0; i < 13; ++i) text += std::to_string(i) + " ";  // every seat the same spades
        text += "\n-1\n";
    }
    settings.debugDealText = text;
    Seat();
    // The capture is in place before the deal, so it can pick up what is logged when the text is
    // turned down.
    LogCapture log("SpecifyRound");
    match->NewRound();
    const auto dealt = match->DealCards();
    EXPECT_EQ(std::set<int>(dealt.begin(), dealt.end()).size(), 52u);
    EXPECT_FALSE(log.lines.empty());
}

}  // namespace
}  // namespace Spades::Data::Testing

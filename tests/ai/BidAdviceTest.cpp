// The bid advice: the four terms on worked hands, the cap, the low-hand and nil rules, predetermined bids.
#include <gtest/gtest.h>

#include "AiTestSupport.h"
#include "ai/BidAdvice.h"
#include "platform/Random.h"
#include "rules/CollectionExtensions.h"

namespace {

using namespace AiTest;

struct BidCase {
    const char* hand;
    int honours, shortSuits, spadeHonours, length;
    int opponentAdvice, humanAdvice;
};

TEST(BidAdvice, WorkedHands) {
    const BidCase cases[] = {
        // ♠AKQ ♥AKxx ♣xxx ♦xxx
        {"SA SK SQ HA HK H2 H3 C2 C3 C4 D2 D3 D4", 2, 0, 3, 0, 5, 5},
        // ♠Kx ♥- ♣Axxxxx ♦AKxxx
        {"SK S2 CA C2 C3 C4 C5 C6 DA DK D2 D3 D4", 3, 0, 1, 0, 4, 4},
        // ♠AKQJ1098 ♥AK ♣A ♦AKQ: 12, capped to 6
        {"SA SK SQ SJ S10 S9 S8 HA HK CA DA DK DQ", 5, 1, 6, 0, 6, 6},
        // ♠2..8 ♥Axx ♣xxx ♦-
        {"S2 S3 S4 S5 S6 S7 S8 HA H2 H3 C2 C3 C4", 1, 1, 0, 1, 3, 3},
        // ♠AQ ♥xxx ♣xxxx ♦xxxx
        {"SA SQ H2 H3 H4 C2 C3 C4 C5 D2 D3 D4 D5", 0, 0, 1, 0, 1, 1},
        // ♠Qx ♥xxxx ♣xxxx ♦xxx: 0 becomes 1 (holds the queen)
        {"SQ S2 H2 H3 H4 H5 C2 C3 C4 C5 D2 D3 D4", 0, 0, 0, 0, 1, 1},
        // ♠23 ♥2..7 ♣2..6: nil for an opponent, 1 for the human's side
        {"S2 S3 H2 H3 H4 H5 H6 H7 C2 C3 C4 C5 C6", 0, 0, 0, 0, 0, 1},
        // No spades: side honours only (AK of hearts in 5, ace of clubs)
        {"HA HK H2 H3 H4 CA C2 C3 C4 D2 D3 D4 D5", 3, 0, 0, 0, 3, 3},
        // A side suit of 9 holding ace and king adds nothing; the ace still lifts 0 to 1
        {"HA HK H2 H3 H4 H5 H6 H7 H8 S2 S3 C2 D2", 0, 0, 0, 0, 1, 1},
        // A side suit of 6 holding ace and king adds 1 (the king is not counted in 6..8)
        {"HA HK H2 H3 H4 H5 S2 S3 C2 C3 D2 D3 D4", 1, 0, 0, 0, 1, 1},
        // Four low spades, no short suits: length term from the unused budget
        {"S2 S3 S4 S5 H2 H3 H4 C2 C3 C4 D2 D3 D4", 0, 0, 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        auto hand = MakeHand(c.hand);
        const BidTerms t = BidTermsOf(*hand);
        EXPECT_EQ(t.SideHonours, c.honours) << c.hand;
        EXPECT_EQ(t.ShortSuits, c.shortSuits) << c.hand;
        EXPECT_EQ(t.SpadeHonours, c.spadeHonours) << c.hand;
        EXPECT_EQ(t.SpadeLength, c.length) << c.hand;
        EXPECT_EQ(AdviseBid(*hand, false), c.opponentAdvice) << c.hand;
        EXPECT_EQ(AdviseBid(*hand, true), c.humanAdvice) << c.hand;
    }
}

TEST(BidAdvice, SeatsAndPredeterminedBids) {
    Table t;
    const char* nilHand = "S2 S3 H2 H3 H4 H5 H6 H7 C2 C3 C4 C5 C6";
    for (int s = 0; s < 4; ++s) t.Hand(s, nilHand);
    int maxBid = 0;
    bool specify = true;
    EXPECT_EQ(t.Seat(0).HintBidV2(maxBid, specify), 1);  // the human is never advised nil
    EXPECT_EQ(maxBid, 13);
    EXPECT_FALSE(specify);
    EXPECT_EQ(t.Seat(2).HintBidV2(maxBid, specify), 1);  // nor is the partner
    EXPECT_EQ(t.Seat(1).HintBidV2(maxBid, specify), 0);  // an opponent bids nil
    // The partner's bid does not change the advice.
    t.Seat(3).RoundBid = 7;
    EXPECT_EQ(t.Seat(1).HintBidV2(maxBid, specify), 0);

    Match::SpecifyRound deal;
    deal.Bids = {{0, -1}, {1, 4}, {2, 0}, {3, 20}};
    t.match.SpecifyRoundData = deal;
    EXPECT_EQ(t.Seat(0).HintBidV2(maxBid, specify), 1);  // -1: the formula decides
    EXPECT_FALSE(specify);
    EXPECT_EQ(t.Seat(1).HintBidV2(maxBid, specify), 4);
    EXPECT_TRUE(specify);
    EXPECT_EQ(t.Seat(2).HintBidV2(maxBid, specify), 0);  // a fixed nil holds for the partner too
    EXPECT_TRUE(specify);
    EXPECT_EQ(t.Seat(3).HintBidV2(maxBid, specify), 13);  // clamped
    EXPECT_EQ(maxBid, 13);

    // A seat whose card objects are not made yet is advised from the cards it holds.
    Player bare;
    bare.HandCards = Cards("SA SK SQ HA HK H2 H3 C2 C3 C4 D2 D3 D4");
    EXPECT_EQ(bare.HintBidV2(maxBid, specify), 5);
    EXPECT_FALSE(specify);
}

TEST(BidAdvice, NeverAboveSixNorNilForTheHumanSide) {
    // Every deal of a fixed seed, every seat.
    Platform::Random random(2024);
    for (int deal = 0; deal < 300; ++deal) {
        std::vector<int> deck(52);
        for (int i = 0; i < 52; ++i) deck[static_cast<size_t>(i)] = i;
        CollectionExtensions::Shuffle(deck, random);
        for (int s = 0; s < 4; ++s) {
            std::vector<int> cards(deck.begin() + s * 13, deck.begin() + s * 13 + 13);
            auto hand = MakeHand(cards);
            const int opp = AdviseBid(*hand, false);
            const int human = AdviseBid(*hand, true);
            EXPECT_GE(opp, 0);
            EXPECT_LE(opp, 6);
            EXPECT_GE(human, 1);
            EXPECT_LE(human, 6);
            EXPECT_EQ(human, opp == 0 ? 1 : opp);
        }
    }
}

}  // namespace

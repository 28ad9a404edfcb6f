// The expert player: its sampled deals respect what the seat knows, and it makes the plain right choice
// where one exists (and says why).
#include <gtest/gtest.h>

#include <string>

#include "AiTestSupport.h"
#include "ai/ExpertPlayer.h"
#include "ai/SeatView.h"

namespace {

using namespace Spades::Ai;
using AiTest::Cards;
using AiTest::Idx;

CardMask Mask(const std::string& names) {
    CardMask m = 0;
    for (int c : Cards(names)) m |= Bit(c);
    return m;
}

// Seat 0 to play the last card of trick 1 with every bid made.
SeatView LastToPlay(const std::string& hand, const std::string& leader1, const std::string& partner2,
                    const std::string& right3) {
    SeatView v;
    v.seat = 0;
    v.hand = Mask(hand);
    v.leader = 1;
    v.trickCards = {-1, Idx(leader1), Idx(partner2), Idx(right3)};
    for (int s = 1; s < 4; ++s)
        v.playedBy[static_cast<size_t>(s)] = Bit(v.trickCards[static_cast<size_t>(s)]);
    v.bids = {3, 3, 3, 3};
    return v;
}

TEST(ExpertPlayer, SampledHandsKeepVoidsCountsAndKnownCards) {
    SeatView v;
    v.seat = 2;
    v.hand = Mask("SA SK H2 H3 C4 C5 D6 D7 D8 D9 D10 DJ");  // 12 cards: one trick played
    v.playedBy = {Mask("HA"), Mask("S2"), Mask("DQ"), Mask("DK")};
    v.tricksDone = 1;
    v.voids[1] = 1u << 1;  // seat 1 trumped the heart lead: no hearts
    v.bids = {2, 4, 3, 4};
    v.leader = 0;
    ExpertPlayer expert(3);
    const CardMask unseen = kAllCards & ~v.hand & ~v.Played();
    std::array<CardMask, 4> hands;
    CardMask seat1Seen = 0;
    for (int deal = 0; deal < 500; ++deal) {
        ASSERT_TRUE(expert.SampleHands(v, hands));
        EXPECT_EQ(hands[2], v.hand);
        EXPECT_EQ(hands[0] | hands[1] | hands[3], unseen);
        EXPECT_EQ(hands[0] & hands[1], 0u);
        EXPECT_EQ((hands[0] | hands[1]) & hands[3], 0u);
        for (int s : {0, 1, 3}) EXPECT_EQ(Count(hands[static_cast<size_t>(s)]), 12);
        EXPECT_EQ(hands[1] & SuitMask(1), 0u) << "seat 1 has shown out of hearts";
        seat1Seen |= hands[1];
    }
    // Every card seat 1 may hold turns up in its hand in some deal.
    EXPECT_EQ(seat1Seen, unseen & ~SuitMask(1));
}

TEST(ExpertPlayer, TakesTheTrickItNeedsAsCheaplyAsItCan) {
    // Opponents' K of hearts wins; holding the ace and the 2, the side needs its tricks: the ace.
    const SeatView v = LastToPlay("HA H2 S3 S4 C5 C6 C7 D8 D9 D10 DJ DQ DK", "H5", "H6", "HK");
    ExpertPlayer expert(1);
    const ExpertChoice c = expert.ChooseCard(v);
    EXPECT_EQ(c.value, Idx("HA"));
    ASSERT_NE(c.reason.key, nullptr);
    EXPECT_EQ(std::string(c.reason.key), "why_expert_card");
    EXPECT_GT(c.reason.values[0], 0.0);  // sampled deals
}

TEST(ExpertPlayer, ANilBidderStaysUnder) {
    SeatView v = LastToPlay("HK H2 S3 S4 C5 C6 C7 D8 D9 D10 DJ DQ C2", "H5", "H6", "HQ");
    v.bids = {0, 3, 4, 3};
    ExpertPlayer expert(2);
    EXPECT_EQ(expert.ChooseCard(v).value, Idx("H2"));
}

TEST(ExpertPlayer, AForcedCardNeedsNoSampling) {
    SeatView v = LastToPlay("H2 S3 S4 C5 C6 C7 D8 D9 D10 DJ DQ DK C2", "H5", "H6", "HQ");
    const ExpertChoice c = ExpertPlayer(4).ChooseCard(v);
    EXPECT_EQ(c.value, Idx("H2"));
    EXPECT_EQ(std::string(c.reason.key), "why_expert_only");
}

TEST(ExpertPlayer, BidsFollowTheHand) {
    struct Case {
        const char* hand;
        int low, high;  // the bid falls in low..high
    };
    const Case cases[] = {
        {"SA SK SQ SJ S10 S9 HA HK CA CK DA D2 D3", 9, 13},  // a rock
        {"S2 S3 H2 H3 H4 H5 C2 C3 C4 C5 D2 D3 D4", 0, 0},    // nothing at all: nil
        {"SA S5 S6 HA H7 H8 CK C9 C3 D4 D5 D6 D7", 2, 5},
    };
    for (const Case& c : cases) {
        SeatView v;
        v.seat = 1;
        v.hand = Mask(c.hand);
        v.leader = 0;
        v.bids = {3, -1, -1, -1};
        const ExpertChoice choice = ExpertPlayer(5).ChooseBid(v);
        EXPECT_GE(choice.value, c.low) << c.hand;
        EXPECT_LE(choice.value, c.high) << c.hand;
        ASSERT_NE(choice.reason.key, nullptr);
        EXPECT_EQ(std::string(choice.reason.key), choice.value == 0 ? "why_expert_nil" : "why_expert_bid");
    }
}

TEST(ExpertPlayer, EstimateBidReadsTheHandLikeTheBidAdvice) {
    // The worked hands of the bid advice (nil allowed here).
    EXPECT_EQ(EstimateBid(Mask("SA SK SQ HA HK H2 H3 C2 C3 C4 D2 D3 D4")), 5);
    EXPECT_EQ(EstimateBid(Mask("SK S2 CA C2 C3 C4 C5 C6 DA DK D2 D3 D4")), 4);
    EXPECT_EQ(EstimateBid(Mask("SA SK SQ SJ S10 S9 S8 HA HK CA DA DK DQ")), 6);
    EXPECT_EQ(EstimateBid(Mask("SQ S2 H2 H3 H4 H5 C2 C3 C4 C5 D2 D3 D4")), 1);
    EXPECT_EQ(EstimateBid(Mask("S2 S3 H2 H3 H4 H5 H6 H7 C2 C3 C4 C5 C6")), 0);
}

}  // namespace

// The hand fan's angles and gaps, and the computer hands' spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "play/table/PokerLayout.h"

namespace TableTest {
namespace {

using Spades::Misc::PokerLayout;

float Sum(const std::vector<float>& v) {
    return std::accumulate(v.begin(), v.end(), 0.f);
}

struct FanCase {
    const char* name;
    int count;
    std::vector<bool> playable;  // empty: all playable
    std::vector<float> gaps;     // expected gap after each card
};

class FanGaps : public ::testing::TestWithParam<FanCase> {};

TEST_P(FanGaps, GapsAndSpan) {
    const FanCase& c = GetParam();
    auto gaps = PokerLayout::FanGaps(c.count, c.playable);
    ASSERT_EQ(gaps.size(), c.gaps.size());
    for (std::size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], c.gaps[i], 1e-4) << "gap " << i;
    if (c.count > 1) {
        EXPECT_NEAR(Sum(gaps), std::min(1.6f * (c.count - 1), 14.4f), 1e-4);
    }
}

std::vector<float> Repeat(int n, float v) {
    return std::vector<float>(static_cast<std::size_t>(n), v);
}
std::vector<float> Join(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<bool> Playable(int count, std::initializer_list<int> which) {
    std::vector<bool> v(static_cast<std::size_t>(count), false);
    for (int i : which) v[static_cast<std::size_t>(i)] = true;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Hands, FanGaps,
    ::testing::Values(
        // Every card playable: equal gaps, 1.6 until the span reaches 14.4, then the span is shared.
        FanCase{"thirteen", 13, {}, Repeat(12, 1.2f)}, FanCase{"ten", 10, {}, Repeat(9, 1.6f)},
        FanCase{"five", 5, {}, Repeat(4, 1.6f)}, FanCase{"two", 2, {}, {1.6f}}, FanCase{"one", 1, {}, {}},
        FanCase{"all_flags_true", 13, std::vector<bool>(13, true), Repeat(12, 1.2f)},
        FanCase{"none_playable", 13, std::vector<bool>(13, false), Repeat(12, 1.2f)},
        // Four playable of thirteen: 1.6 after each, the other eight share 14.4 - 6.4 = 8.
        FanCase{"four_of_thirteen", 13, Playable(13, {0, 1, 2, 3}), Join(Repeat(4, 1.6f), Repeat(8, 1.0f))},
        // Two playable in the middle: 14.4 - 3.2 = 11.2 over ten unplayable gaps.
        FanCase{"two_middle", 13, Playable(13, {5, 6}),
                Join(Join(Repeat(5, 1.12f), Repeat(2, 1.6f)), Repeat(5, 1.12f))},
        // Seven playable: 14.4 - 11.2 leaves 0.64 per unplayable gap, too small: 1 each and the playable
        // ones share 14.4 - 5 = 9.4 (1.342857 each).
        FanCase{"seven_of_thirteen", 13, Playable(13, {0, 1, 2, 3, 4, 5, 6}),
                Join(Repeat(7, 9.4f / 7), Repeat(5, 1.0f))},
        // The last card has no gap: a playable last card changes nothing.
        FanCase{"last_only", 6, Playable(6, {5}), Repeat(5, 1.6f)},
        // A short hand keeps its span of 1.6 x (count - 1): the unplayable ones get 1.6 too.
        FanCase{"short_partly", 4, Playable(4, {1}), Repeat(3, 1.6f)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HumanFan, CardsSitOnTheArcTurnedAlongIt) {
    auto gaps = PokerLayout::FanGaps(13, Playable(13, {2, 3, 9}));
    auto places = PokerLayout::HumanFan(13, Playable(13, {2, 3, 9}));
    ASSERT_EQ(places.size(), 13u);
    // Centred: the first card turned left by half the span, the last right by the other half.
    EXPECT_NEAR(places.front().rotation, 7.2f, 1e-4);
    EXPECT_NEAR(places.back().rotation, -7.2f, 1e-4);
    const float deg = 3.14159265f / 180.f;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& p = places[i];
        // 3200 units from the centre 3200 below the hand's origin, in the direction of its rotation.
        EXPECT_NEAR(std::hypot(p.position.x, p.position.y + 3200.f), 3200.f, 0.05f);
        EXPECT_NEAR(p.position.x, -3200.f * std::sin(p.rotation * deg), 0.05f);
        if (i + 1 < places.size()) {
            EXPECT_NEAR(p.rotation - places[i + 1].rotation, gaps[i], 1e-4);
        }
    }
    // Left to right.
    for (std::size_t i = 1; i < places.size(); ++i) EXPECT_GT(places[i].position.x, places[i - 1].position.x);
}

TEST(HumanFan, SingleCardAtTheCentreUpright) {
    auto places = PokerLayout::HumanFan(1);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].rotation, 0.f);
    EXPECT_EQ(places[0].position, (Engine::Vec2{0, 0}));
    EXPECT_TRUE(PokerLayout::HumanFan(0).empty());
}

TEST(ComputerLine, EvenSpacingCappedBy88AndTheExtent) {
    // 400 wide, 13 cards: 400 / 12 = 33.3 apart, centred.
    auto wide = PokerLayout::ComputerLine(13, 400, true);
    EXPECT_NEAR(wide[1].position.x - wide[0].position.x, 400.f / 12, 1e-3);
    EXPECT_NEAR(wide.front().position.x, -200.f, 1e-3);
    EXPECT_NEAR(wide.back().position.x, 200.f, 1e-3);
    // Few cards in a long area: at most 88 apart.
    auto few = PokerLayout::ComputerLine(3, 1000, true);
    EXPECT_NEAR(few[1].position.x - few[0].position.x, 88.f, 1e-3);
    EXPECT_NEAR(few[1].position.x, 0.f, 1e-3);
    // Seats 1 and 3: along the height, first card at the top, turned across.
    auto tall = PokerLayout::ComputerLine(5, 100, false);
    EXPECT_NEAR(tall[0].position.y - tall[1].position.y, 25.f, 1e-3);
    EXPECT_EQ(tall[0].rotation, 90.f);
    EXPECT_EQ(PokerLayout::ComputerLine(1, 400, true)[0].position, (Engine::Vec2{0, 0}));
}

}  // namespace
}  // namespace TableTest

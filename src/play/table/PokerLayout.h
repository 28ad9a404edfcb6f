#pragma once
// PokerLayout: where the cards of a hand sit.
//
// The human's hand fans on an arc of radius 3200 whose centre lies 3200 units below the hand's origin; the
// fan spans min(1.6 x (count - 1), 14.4) degrees, centred, each card turned to follow the arc. With every
// card playable (or no list) the gaps are equal; otherwise a playable card is followed by a gap of 1.6 and
// the unplayable ones share what is left (or get 1 each when too little is left, the playable ones then
// sharing the rest), so that playable cards spread out and the others bunch together.
// Computer hands are spaced evenly along the hand area's width (seat 2) or height (seats 1 and 3), at most
// 88 units apart and never more than the extent / (count - 1).
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

namespace Spades::Misc {

struct CardPlace {
    Engine::Vec2 position;  // in the hand area's local space
    float rotation = 0;     // degrees, counter-clockwise
};

class PokerLayout {
  public:
    static constexpr float kRadius = 3200;
    static constexpr float kMaxGap = 1.6f;
    static constexpr float kMinGap = 1.0f;
    static constexpr float kMaxSpan = 14.4f;
    static constexpr float kComputerMaxSpacing = 88;
    static constexpr double kHumanMove = 0.25;
    static constexpr double kComputerMove = 0.1;

    // The gap (degrees) after each card but the last; `playable` empty: every card is playable.
    static std::vector<float> FanGaps(int count, const std::vector<bool>& playable = {});
    // The places of a human hand of that many cards.
    static std::vector<CardPlace> HumanFan(int count, const std::vector<bool>& playable = {});
    // The places of a computer hand along an extent (horizontal for seat 2, vertical otherwise; the first
    // card on the left / at the top).
    static std::vector<CardPlace> ComputerLine(int count, float extent, bool horizontal);

    // Lays the holders (children of the hand area, in hand order) out; moves are animated when `anim`.
    // `playable` as for FanGaps (ignored for computer hands).
    static void RefreshLayout(Engine::Node& handArea, bool human, bool horizontal,
                              const std::vector<bool>& playable, bool anim);
    // The place a holder of a hand of `count` cards at position `k` takes (used by deal flights).
    static CardPlace PlaceOf(const Engine::Node& handArea, bool human, bool horizontal, int k, int count,
                             const std::vector<bool>& playable = {});
};

}  // namespace Spades::Misc

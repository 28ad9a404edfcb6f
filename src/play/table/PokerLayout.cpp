/*
 * Turns a card count, and for the human's hand a list of playable flags, into a position and
 * rotation per card. The human's path first computes angular gaps, then walks them along the arc;
 * computer hands are spaced on a straight line from the hand area's size. One dispatcher picks
 * between the two, and both the single-place lookup and the full layout go through it, so a card
 * flown to a looked-up place lands where a layout with the same count and flags would put it.
 * Nothing is kept between calls.
 */
#include "play/table/PokerLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Tween.h"

namespace Spades::Misc {

std::vector<float> PokerLayout::FanGaps(int count, const std::vector<bool>& playable) {
    if (count <= 1) return {};
    const int gaps = count - 1;
    const float span = std::min(kMaxGap * static_cast<float>(gaps), kMaxSpan);
    std::vector<float> out(static_cast<std::size_t>(gaps), span / static_cast<float>(gaps));
    // A list whose length differs from the card count, the empty one included, is ignored rather
    // than indexed, so the loops below can't read past its end.
    if (playable.size() != static_cast<std::size_t>(count)) return out;
    // Only the gaps after cards 0 .. count-2 count: the last card has none.
    int playableGaps = 0;
    for (int i = 0; i < gaps; ++i) playableGaps += playable[static_cast<std::size_t>(i)] ? 1 : 0;
    const int unplayableGaps = gaps - playableGaps;
    if (playableGaps == 0 || unplayableGaps == 0) return out;  // all alike: equal gaps
    float playableGap = kMaxGap;
    // The flags matter only from 11 cards on: up to 9 gaps the span is 1.6 per gap, so this also
    // gives 1.6. With 13 cards and 3 playable gaps, the other 9 get (14.4 - 4.8) / 9, about 1.07.
    float unplayableGap =
        (span - kMaxGap * static_cast<float>(playableGaps)) / static_cast<float>(unplayableGaps);
    if (unplayableGap < kMinGap) {
        unplayableGap = kMinGap;
        // With 13 cards and 6 playable gaps the unplayable share would be 0.8, so it is raised to
        // 1 and the playable gaps become (14.4 - 6) / 6 = 1.4. The total stays 14.4.
        playableGap =
            (span - kMinGap * static_cast<float>(unplayableGaps)) / static_cast<float>(playableGaps);
    }
    for (int i = 0; i < gaps; ++i)
        out[static_cast<std::size_t>(i)] =
            playable[static_cast<std::size_t>(i)] ? playableGap : unplayableGap;
    return out;
}

std::vector<CardPlace> PokerLayout::HumanFan(int count, const std::vector<bool>& playable) {
    std::vector<CardPlace> places;
    if (count <= 0) return places;
    places.resize(static_cast<std::size_t>(count));
    if (count == 1) return places;  // a single card sits at the centre, upright
    std::vector<float> gaps = FanGaps(count, playable);
    float span = 0;
    for (float g : gaps) span += g;
    float angle = span / 2;  // the first card on the left, turned counter-clockwise
    constexpr float kDeg = std::numbers::pi_v<float> / 180.f;
    for (int i = 0; i < count; ++i) {
        auto& p = places[static_cast<std::size_t>(i)];
        p.rotation = angle;
        // Subtracting the radius puts the middle of the arc at y = 0, with the outer cards lower:
        // at 7.2 degrees the place is about (-401, -25).
        p.position = {-kRadius * std::sin(angle * kDeg), kRadius * std::cos(angle * kDeg) - kRadius};
        if (i < count - 1) angle -= gaps[static_cast<std::size_t>(i)];
    }
    return places;
}

std::vector<CardPlace> PokerLayout::ComputerLine(int count, float extent, bool horizontal) {
    std::vector<CardPlace> places;
    if (count <= 0) return places;
    places.resize(static_cast<std::size_t>(count));
    if (count == 1) return places;
    // 13 cards over an extent of 600 sit 50 apart, from -300 to 300.
    float spacing = std::min(kComputerMaxSpacing, extent / static_cast<float>(count - 1));
    float first = -spacing * static_cast<float>(count - 1) / 2;
    for (int i = 0; i < count; ++i) {
        float d = first + spacing * static_cast<float>(i);
        auto& p = places[static_cast<std::size_t>(i)];
        if (horizontal) {
            p.position = {d, 0};
        } else {
            p.position = {0, -d};  // from the top down
            p.rotation = 90;
        }
    }
    return places;
}

namespace {
std::vector<CardPlace> Places(const Engine::Node& area, bool human, bool horizontal, int count,
                              const std::vector<bool>& playable) {
    if (human) return PokerLayout::HumanFan(count, playable);
    Engine::Vec2 size = area.RectSize();
    return PokerLayout::ComputerLine(count, horizontal ? size.x : size.y, horizontal);
}
}  // namespace

CardPlace PokerLayout::PlaceOf(const Engine::Node& area, bool human, bool horizontal, int k, int count,
                               const std::vector<bool>& playable) {
    auto places = Places(area, human, horizontal, count, playable);
    // An index outside the hand yields the default place, the area's origin without rotation.
    if (k < 0 || k >= static_cast<int>(places.size())) return {};
    return places[static_cast<std::size_t>(k)];
}

void PokerLayout::RefreshLayout(Engine::Node& area, bool human, bool horizontal,
                                const std::vector<bool>& playable, bool anim) {
    std::vector<Engine::Node*> holders;
    for (const auto& child : area.Children())
        if (!child->IsDestroying()) holders.push_back(child.get());
    auto places = Places(area, human, horizontal, static_cast<int>(holders.size()), playable);
    const double duration = human ? kHumanMove : kComputerMove;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        Engine::Node& h = *holders[i];
        if (anim) {
            // Earlier tweens on the holder must end first, or they would compete with the new move
            // and rotation.
            Engine::Tweens::KillAll(h);
            Engine::Tween::Move(h, places[i].position, duration).SetEase(Engine::Ease::OutQuad);
            Engine::Tween::Rotate(h, places[i].rotation, duration).SetEase(Engine::Ease::OutQuad);
        } else {
            h.position = places[i].position;
            h.rotation = places[i].rotation;
        }
    }
}

}  // namespace Spades::Misc

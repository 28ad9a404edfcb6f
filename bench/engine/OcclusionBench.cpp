// The accelerated renderer's occlusion cutting: each card of a pile is cut apart from the opaque insides of
// the cards drawn over it, the pieces given their neighbours' corners and split into triangles, as a frame
// of the deal (a pile of backs fanned out a little) or of the hand (thirteen cards fanned on an arc) does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/Occlusion.h"

using namespace Engine;

namespace {

struct Card {
    Vec2 corners[4];
    std::vector<Vec2> cover;  // its opaque inside
};

Card MakeCard(Vec2 centre, float w, float h, float degrees) {
    const float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    auto at = [&](float x, float y) { return Vec2{centre.x + x * c - y * s, centre.y + x * s + y * c}; };
    Card card;
    card.corners[0] = at(-w / 2, -h / 2);
    card.corners[1] = at(w / 2, -h / 2);
    card.corners[2] = at(w / 2, h / 2);
    card.corners[3] = at(-w / 2, h / 2);
    const Vec2 inside[4] = {at(-w / 2 + 3, -h / 2 + 3), at(w / 2 - 3, -h / 2 + 3), at(w / 2 - 3, h / 2 - 3),
                            at(-w / 2 + 3, h / 2 - 3)};
    for (const CutCorner& k : QuadPiece(inside)) card.cover.push_back(k.p);
    return card;
}

// Cuts every card apart from the covers of those after it (at most 24 pieces, as the renderer keeps).
void CutAll(const std::vector<Card>& cards, benchmark::State& state) {
    std::vector<int> triangles;
    std::size_t made = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        std::vector<CutPiece> pieces{QuadPiece(cards[i].corners)};
        bool removed = false;
        for (std::size_t j = i + 1; j < cards.size(); ++j) {
            removed = SubtractConvex(pieces, cards[j].cover) || removed;
            if (pieces.empty() || pieces.size() > 24) break;
        }
        if (!removed || pieces.empty()) continue;
        ShareCorners(pieces);
        for (CutPiece& piece : pieces) {
            triangles.clear();
            FanTriangles(piece, triangles);
            made += triangles.size();
        }
    }
    benchmark::DoNotOptimize(made);
    state.counters["triangles"] = static_cast<double>(made) / 3;
}

void BM_CutDealPile(benchmark::State& state) {
    std::vector<Card> cards;
    for (int i = 0; i < 26; ++i)
        cards.push_back(MakeCard({120.f + 1.7f * i, 300.f + 0.6f * i}, 50, 71, i % 5 == 0 ? 0.f : 3.f * i));
    for (auto _ : state) CutAll(cards, state);
}
BENCHMARK(BM_CutDealPile)->Unit(benchmark::kMicrosecond);

void BM_CutHandFan(benchmark::State& state) {
    std::vector<Card> cards;
    for (int i = 0; i < 13; ++i) {
        const float degrees = -18.f + 3.f * i;
        cards.push_back(MakeCard({30.f + 38.f * i, 1060.f + std::abs(i - 6.f) * 4.f}, 110, 155, degrees));
    }
    for (auto _ : state) CutAll(cards, state);
}
BENCHMARK(BM_CutHandFan)->Unit(benchmark::kMicrosecond);

}  // namespace

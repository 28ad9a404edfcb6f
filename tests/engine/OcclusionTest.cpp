// Cutting a drawing apart from the opaque ones drawn over it: what is left must cover every point of the
// quad outside the covers exactly once, none inside them, carry the quad's own place across it, and meet
// edge to edge (no corner of a triangle in the middle of another's edge, where a GPU may fill a pixel twice
// or not at all).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/render/Occlusion.h"

using namespace Engine;

namespace {

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// A square of side `size` centred on `c`, turned by `degrees`, as a positive polygon.
std::vector<Vec2> Square(Vec2 c, float size, float degrees) {
    const float r = degrees * 3.14159265f / 180, h = size / 2;
    const Vec2 ex{std::cos(r) * h, std::sin(r) * h}, ey{-std::sin(r) * h, std::cos(r) * h};
    std::vector<Vec2> out{c - ex - ey, c + ex - ey, c + ex + ey, c - ex + ey};
    if (TwiceArea(out) < 0) std::swap(out[1], out[3]);
    return out;
}

bool Inside(const std::vector<Vec2>& polygon, Vec2 p) {
    for (std::size_t i = 0; i < polygon.size(); ++i)
        if (Cross(polygon[(i + 1) % polygon.size()] - polygon[i], p - polygon[i]) < 0) return false;
    return true;
}

struct Triangle {
    CutCorner a, b, c;
};

bool Inside(const Triangle& t, Vec2 p) {
    const float d1 = Cross(t.b.p - t.a.p, p - t.a.p), d2 = Cross(t.c.p - t.b.p, p - t.b.p),
                d3 = Cross(t.a.p - t.c.p, p - t.c.p);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

struct Case {
    const char* name;
    std::vector<std::vector<Vec2>> covers;
    bool cut;
};

class Subtract : public ::testing::TestWithParam<Case> {};

TEST_P(Subtract, LeavesTheRestOnceEdgeToEdge) {
    // A quad turned a little, its corners' places 0..1 across it.
    const Vec2 corners[4] = {{100, 100}, {300, 130}, {280, 330}, {80, 300}};
    std::vector<CutPiece> pieces{QuadPiece(corners)};
    bool removed = false;
    for (const auto& cover : GetParam().covers) removed = SubtractConvex(pieces, cover) || removed;
    EXPECT_EQ(removed, GetParam().cut);
    ShareCorners(pieces);
    std::vector<Triangle> triangles;
    for (CutPiece& piece : pieces) {
        std::vector<int> indices;
        FanTriangles(piece, indices);
        ASSERT_EQ(indices.size() % 3, 0u);
        for (std::size_t i = 0; i < indices.size(); i += 3)
            triangles.push_back({piece[static_cast<std::size_t>(indices[i])],
                                 piece[static_cast<std::size_t>(indices[i + 1])],
                                 piece[static_cast<std::size_t>(indices[i + 2])]});
    }
    // Every corner keeps the place across the quad that its position has there.
    const Vec2 ex = corners[1] - corners[0], ey = corners[3] - corners[0];
    for (const Triangle& t : triangles)
        for (const CutCorner& k : {t.a, t.b, t.c}) {
            const Vec2 at = corners[0] + ex * k.s + ey * k.t;
            EXPECT_NEAR(at.x, k.p.x, 1e-2f);
            EXPECT_NEAR(at.y, k.p.y, 1e-2f);
        }
    // Points of the quad: outside every cover in exactly one triangle, inside one in none.
    const std::vector<Vec2> quad{corners[0], corners[1], corners[2], corners[3]};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(60, 320), y(80, 350);
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec2 p{x(random), y(random)};
        int in = 0;
        for (const Triangle& t : triangles) in += Inside(t, p);
        bool covered = false;
        for (const auto& cover : GetParam().covers) covered = covered || Inside(cover, p);
        const int expected = Inside(quad, p) && !covered ? 1 : 0;
        outside += expected;
        ASSERT_EQ(in, expected) << "at " << p.x << ", " << p.y;
    }
    EXPECT_GT(outside, 0);
    // No corner of a triangle lies inside another's edge.
    for (const Triangle& t : triangles)
        for (auto [a, b] : {std::pair{t.a.p, t.b.p}, std::pair{t.b.p, t.c.p}, std::pair{t.c.p, t.a.p}}) {
            const Vec2 d = b - a;
            const float length = d.Length();
            for (const Triangle& u : triangles)
                for (const CutCorner& k : {u.a, u.b, u.c}) {
                    const Vec2 v = k.p - a;
                    const float along = (v.x * d.x + v.y * d.y) / (length * length);
                    if (along <= 1e-4f || along >= 1 - 1e-4f) continue;
                    EXPECT_GT(std::abs(Cross(d, v)) / length, 1e-2f)
                        << "corner " << k.p.x << ", " << k.p.y << " on the edge " << a.x << ", " << a.y
                        << " - " << b.x << ", " << b.y;
                }
        }
}

INSTANTIATE_TEST_SUITE_P(
    Covers, Subtract,
    ::testing::Values(Case{"Apart", {Square({500, 500}, 80, 10)}, false},
                      Case{"AcrossAnEdge", {Square({300, 220}, 120, 25)}, true},
                      Case{"Inside", {Square({190, 210}, 60, 40)}, true},
                      Case{"OverACorner", {Square({100, 100}, 90, 0)}, true},
                      // A fan: each card over the one before, the cuts of one meeting those of the next.
                      Case{"Fan",
                           {Square({170, 200}, 110, 5), Square({210, 215}, 110, 12),
                            Square({250, 235}, 110, 20)},
                           true},
                      Case{"Twice", {Square({150, 250}, 70, 30), Square({250, 150}, 70, 60)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Subtract, AllOfItUnderTheCoverLeavesNothing) {
    const Vec2 corners[4] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
    std::vector<CutPiece> pieces{QuadPiece(corners)};
    EXPECT_TRUE(SubtractConvex(pieces, Square({30, 25}, 100, 15)));
    EXPECT_TRUE(pieces.empty());
}

TEST(Subtract, CutToRectKeepsThePlaces) {
    // Mirrored (corners given the other way round): still a positive piece, places as given.
    const Vec2 corners[4] = {{50, 0}, {0, 0}, {0, 20}, {50, 20}};
    const CutPiece piece = CutToRect(QuadPiece(corners), 10, -5, 30, 10);
    ASSERT_EQ(piece.size(), 4u);
    EXPECT_GT(TwiceArea(piece), 0);
    for (const CutCorner& k : piece) {
        EXPECT_NEAR(k.s, (50 - k.p.x) / 50, 1e-5f);
        EXPECT_NEAR(k.t, k.p.y / 20, 1e-5f);
    }
}

}  // namespace

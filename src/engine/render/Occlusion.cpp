#include "engine/render/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {
namespace {

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Where the edge p -> q crosses the line through a along d (the sides v of p and q differ in sign).
CutCorner Crossing(const CutCorner& p, const CutCorner& q, float vp, float vq) {
    const float k = vp / (vp - vq);
    return {p.p + (q.p - p.p) * k, p.s + (q.s - p.s) * k, p.t + (q.t - p.t) * k};
}

// Splits `piece` along the line through a along d: `inside` gets the part on its left (cross >= 0), `outside`
// the rest; both get the same corners where the line crosses an edge.
void Split(const CutPiece& piece, Vec2 a, Vec2 d, CutPiece& inside, CutPiece& outside) {
    inside.clear();
    outside.clear();
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i < n; ++i) {
        const CutCorner& p = piece[i];
        const CutCorner& q = piece[(i + 1) % n];
        const float vp = Cross(d, p.p - a), vq = Cross(d, q.p - a);
        if (vp >= 0) inside.push_back(p);
        if (vp <= 0) outside.push_back(p);
        if ((vp > 0 && vq < 0) || (vp < 0 && vq > 0)) {
            const CutCorner x = Crossing(p, q, vp, vq);
            inside.push_back(x);
            outside.push_back(x);
        }
    }
    if (inside.size() < 3) inside.clear();
    if (outside.size() < 3) outside.clear();
}

// Whether every corner of `piece` lies on the outer side of some edge of `cover`, or every corner of the
// cover on the outer side of some edge of the piece: then they do not overlap.
bool Apart(const CutPiece& piece, const std::vector<Vec2>& cover) {
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const Vec2 a = cover[i], d = cover[(i + 1) % cover.size()] - a;
        if (std::all_of(piece.begin(), piece.end(),
                        [&](const CutCorner& c) { return Cross(d, c.p - a) <= 0; }))
            return true;
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const Vec2 a = piece[i].p, d = piece[(i + 1) % piece.size()].p - a;
        if (std::all_of(cover.begin(), cover.end(), [&](Vec2 c) { return Cross(d, c - a) <= 0; }))
            return true;
    }
    return false;
}

}  // namespace

float TwiceArea(const CutPiece& piece) {
    float sum = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) sum += Cross(piece[i].p, piece[(i + 1) % piece.size()].p);
    return sum;
}

float TwiceArea(const std::vector<Vec2>& polygon) {
    float sum = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
        sum += Cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    return sum;
}

CutPiece QuadPiece(const Vec2 (&c)[4]) {
    CutPiece piece{{c[0], 0, 0}, {c[1], 1, 0}, {c[2], 1, 1}, {c[3], 0, 1}};
    if (TwiceArea(piece) < 0) std::reverse(piece.begin(), piece.end());
    return piece;
}

CutPiece CutToRect(const CutPiece& piece, float x0, float y0, float x1, float y1) {
    // The rectangle's edges, turned as a positive polygon's (the inner side on their left).
    const Vec2 corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    CutPiece in = piece, out, rest;
    for (int i = 0; i < 4 && !in.empty(); ++i) {
        Split(in, corners[i], corners[(i + 1) % 4] - corners[i], rest, out);
        in = std::move(rest);
    }
    return in;
}

bool SubtractConvex(std::vector<CutPiece>& pieces, const std::vector<Vec2>& cover) {
    if (cover.size() < 3) return false;
    std::vector<CutPiece> out;
    out.reserve(pieces.size() + cover.size());
    bool removed = false;
    CutPiece inside, outside;
    // A piece whose bounds lie clear of the cover's is apart from it (the cheap test first).
    float cx0 = cover[0].x, cx1 = cx0, cy0 = cover[0].y, cy1 = cy0;
    for (Vec2 c : cover) {
        cx0 = std::min(cx0, c.x), cx1 = std::max(cx1, c.x);
        cy0 = std::min(cy0, c.y), cy1 = std::max(cy1, c.y);
    }
    auto clear = [&](const CutPiece& piece) {
        bool left = true, right = true, below = true, above = true;
        for (const CutCorner& c : piece) {
            left = left && c.p.x < cx0;
            right = right && c.p.x > cx1;
            below = below && c.p.y < cy0;
            above = above && c.p.y > cy1;
        }
        return left || right || below || above;
    };
    for (CutPiece& piece : pieces) {
        if (clear(piece) || Apart(piece, cover)) {
            out.push_back(std::move(piece));
            continue;
        }
        // Each edge of the cover in turn takes off what lies outside it; what lies inside them all goes.
        CutPiece rest = piece;
        const std::size_t first = out.size();
        for (std::size_t i = 0; i < cover.size() && !rest.empty(); ++i) {
            const Vec2 a = cover[i], d = cover[(i + 1) % cover.size()] - a;
            Split(rest, a, d, inside, outside);
            if (!outside.empty()) out.push_back(outside);
            rest = inside;
        }
        if (rest.empty() || std::abs(TwiceArea(rest)) < 1e-3f) {
            // Nothing (or nothing that holds a pixel) inside the cover: the piece stays whole.
            out.resize(first);
            out.push_back(std::move(piece));
            continue;
        }
        removed = true;
    }
    pieces = std::move(out);
    return removed;
}

void ShareCorners(std::vector<CutPiece>& pieces) {
    if (pieces.size() < 2) return;
    // Each piece's bounds: a corner more than kNear outside an edge's bounds cannot lie on it (one on it is
    // within a thousandth of a pixel of it), so the pieces whose bounds are farther are passed over.
    constexpr float kNear = 0.01f;
    struct Bounds {
        float x0, y0, x1, y1;
    };
    std::vector<Bounds> bounds(pieces.size());
    for (std::size_t j = 0; j < pieces.size(); ++j) {
        Bounds& b = bounds[j];
        b = {pieces[j].empty() ? 0 : pieces[j][0].p.x, pieces[j].empty() ? 0 : pieces[j][0].p.y, 0, 0};
        b.x1 = b.x0, b.y1 = b.y0;
        for (const CutCorner& c : pieces[j]) {
            b.x0 = std::min(b.x0, c.p.x), b.x1 = std::max(b.x1, c.p.x);
            b.y0 = std::min(b.y0, c.p.y), b.y1 = std::max(b.y1, c.p.y);
        }
    }
    std::vector<CutPiece> shared(pieces.size());
    std::vector<std::pair<float, CutCorner>> on;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const CutPiece& piece = pieces[i];
        CutPiece& to = shared[i];
        to.reserve(piece.size() * 2);
        for (std::size_t e = 0; e < piece.size(); ++e) {
            const CutCorner& a = piece[e];
            const CutCorner& b = piece[(e + 1) % piece.size()];
            to.push_back(a);
            const Vec2 d = b.p - a.p;
            const float length2 = d.x * d.x + d.y * d.y;
            if (length2 <= 0) continue;
            const float ex0 = std::min(a.p.x, b.p.x) - kNear, ex1 = std::max(a.p.x, b.p.x) + kNear;
            const float ey0 = std::min(a.p.y, b.p.y) - kNear, ey1 = std::max(a.p.y, b.p.y) + kNear;
            on.clear();
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                if (j == i) continue;
                const Bounds& o = bounds[j];
                if (o.x0 > ex1 || o.x1 < ex0 || o.y0 > ey1 || o.y1 < ey0) continue;
                for (const CutCorner& c : pieces[j]) {
                    const Vec2 v = c.p - a.p;
                    const float along = (v.x * d.x + v.y * d.y) / length2;
                    if (along <= 1e-5f || along >= 1 - 1e-5f) continue;
                    const float off = Cross(d, v);
                    if (off * off > 1e-6f * length2) continue;  // more than a thousandth of a pixel away
                    if (c.p == a.p || c.p == b.p) continue;
                    on.emplace_back(along, c);
                }
            }
            std::sort(on.begin(), on.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (std::size_t k = 0; k < on.size(); ++k)
                if (k == 0 || !(on[k].second.p == on[k - 1].second.p)) to.push_back(on[k].second);
        }
    }
    pieces = std::move(shared);
}

void FanTriangles(CutPiece& piece, std::vector<int>& out) {
    const int n = static_cast<int>(piece.size());
    if (n < 3) return;
    // A corner in line with its neighbours (one of another piece's, on this one's edge)?
    bool inLine = false;
    for (int i = 0; i < n && !inLine; ++i) {
        const Vec2 p = piece[static_cast<std::size_t>((i + n - 1) % n)].p;
        const Vec2 c = piece[static_cast<std::size_t>(i)].p,
                   q = piece[static_cast<std::size_t>((i + 1) % n)].p;
        const Vec2 u = c - p, v = q - c;
        const float turn = Cross(u, v);
        inLine = turn * turn <= 1e-8f * (u.x * u.x + u.y * u.y) * (v.x * v.x + v.y * v.y);
    }
    if (!inLine) {
        for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {0, i, i + 1});
        return;
    }
    // From a corner in its middle: a corner on the border may lie in line with the corners of its own
    // edges, and a triangle along them, empty, would leave the border there to the edge from corner to
    // corner past the ones in between (which a neighbour's edges meet).
    CutCorner centre;
    for (const CutCorner& c : piece) {
        centre.p += c.p;
        centre.s += c.s;
        centre.t += c.t;
    }
    centre.p = centre.p / static_cast<float>(n);
    centre.s /= static_cast<float>(n);
    centre.t /= static_cast<float>(n);
    piece.push_back(centre);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (piece[static_cast<std::size_t>(i)].p == piece[static_cast<std::size_t>(j)].p) continue;
        out.insert(out.end(), {n, i, j});
    }
}

}  // namespace Engine

#pragma once
// Cutting away the parts of a drawing that a later opaque drawing paints over.
//
// A quad is a convex polygon whose corners also carry their place across the quad (s along its top edge, t
// down its left edge, 0..1), so that the pieces left after a cut are drawn with the very texture
// coordinates the whole quad gives there. SubtractConvex cuts the part inside a convex cover out of a set of
// pieces: what is left of each piece is split along the cover's edges into convex pieces that share those
// cuts. ShareCorners then gives every piece the corners of its neighbours that lie on its edges, so that
// neighbours meet edge to edge, corner to corner (a GPU fills each pixel on an edge shared that way exactly
// once; a corner of one piece in the middle of another's edge may leave a pixel to both or to neither).
#include <vector>

#include "engine/Math.h"

namespace Engine {

struct CutCorner {
    Vec2 p;
    float s = 0, t = 0;
};
using CutPiece = std::vector<CutCorner>;

// Twice the signed area (positive for corners counter-clockwise in a y-up frame, clockwise on screen).
float TwiceArea(const CutPiece& piece);
float TwiceArea(const std::vector<Vec2>& polygon);

// The quad with corners c (top-left, top-right, bottom-right, bottom-left) as a piece, its corners turned
// the way TwiceArea counts as positive.
CutPiece QuadPiece(const Vec2 (&c)[4]);

// The part of `piece` inside the rectangle [x0, x1] x [y0, y1].
CutPiece CutToRect(const CutPiece& piece, float x0, float y0, float x1, float y1);

// Removes from `pieces` what lies inside `cover` (convex, turned as TwiceArea counts positive). Pieces the
// cover does not reach stay as they were. True when anything was removed.
bool SubtractConvex(std::vector<CutPiece>& pieces, const std::vector<Vec2>& cover);

// Adds to each piece, in their places along its edges, the corners of the other pieces that lie on them.
void ShareCorners(std::vector<CutPiece>& pieces);

// Triangles covering a convex piece whose edges may hold extra corners in line, three indices into the piece
// a triangle: from a corner added in its middle (more than three corners) to each edge.
void FanTriangles(CutPiece& piece, std::vector<int>& out);

}  // namespace Engine

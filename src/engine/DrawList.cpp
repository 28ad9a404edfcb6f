/*
 * Turns the node tree into a flat list of quads and texts in window pixels, ready to paint from
 * first to last. Build walks the tree with a Builder, which appends items for each visible node,
 * then sorts them by sorting order. Submit hands the list to a renderer, while SameAs compares two
 * lists so that an unchanged picture need not be drawn again. Build replaces the whole content, so
 * nothing carries over from the previous frame.
 */
#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/SceneWalk.h"

namespace Engine {

namespace {

// Window y runs downwards, so the scene's top edge gives the smaller y. Edges round outwards to
// keep partly covered pixels: 10.2 to 19.6 becomes 10 to 20.
RectI ToPixels(const Rect& world, const Viewport& vp) {
    Vec2 a = vp.SceneToWindow({world.x, world.Top()});
    Vec2 b = vp.SceneToWindow({world.Right(), world.y});
    // Clamped so that far-off (or non-finite) geometry cannot overflow the conversion.
    auto whole = [](float v, bool up) {
        // Written as a negation so that NaN, which fails every comparison, also lands here instead
        // of reaching the cast.
        if (!(v > -1e8f)) return -100000000;
        if (!(v < 1e8f)) return 100000000;
        return static_cast<int>(up ? std::ceil(v) : std::floor(v));
    };
    int x0 = whole(a.x, false), y0 = whole(a.y, false);
    int x1 = whole(b.x, true), y1 = whole(b.y, true);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Lives for one Build only: it holds references to the viewport and to the list it fills. Items
// are appended in walk order, which later decides ties in sorting order.
struct Builder {
    const Viewport& vp;
    Renderer* renderer;
    SpriteCache* sprites;
    std::vector<DrawItem>& items;
    Affine toWindow;

    // Emits one quad for the local rectangle [x0,x1]×[y0,y1] (y up) with a texture source rectangle.
    void Quad(const Node& node, const detail::WalkState& s, const Affine& m, float x0, float y0, float x1,
              float y1, const TextureInfo& texture, Rect source, Color color, bool flipX, bool flipY) {
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.sortingOrder = s.sortingOrder;
        item.node = node.Handle();
        QuadCommand& q = item.quad;
        q.texture = texture;
        q.source = source;
        q.color = color;
        Vec2 tl = m.Apply({x0, y1}), tr = m.Apply({x1, y1}), br = m.Apply({x1, y0}), bl = m.Apply({x0, y0});
        // A flip swaps corners and leaves the source rectangle alone, so the picture is mirrored
        // within the same area.
        if (flipX) std::swap(tl, tr), std::swap(bl, br);
        if (flipY) std::swap(tl, bl), std::swap(tr, br);
        q.corners[0] = tl;
        q.corners[1] = tr;
        q.corners[2] = br;
        q.corners[3] = bl;
        if (s.clip) q.clip = ToPixels(*s.clip, vp);
        items.push_back(std::move(item));
    }

    void Image(const Node& node, const detail::WalkState& s) {
        const ImagePart& img = *node.image;
        Color color = img.color;
        color.a *= s.opacity;
        // The node's opacity is already multiplied in, so a picture that would be invisible adds
        // no item.
        if (color.a <= 0) return;
        Affine m = toWindow * s.world;
        // The pivot is the local origin: a 200 by 100 node with pivot 0.5, 0.5 spans -100 to 100
        // and -50 to 50.
        Rect r{-node.pivot.x * s.size.x, -node.pivot.y * s.size.y, s.size.x, s.size.y};
        const Sprite* sprite = nullptr;
        if (!img.sprite.empty() && renderer && sprites) {
            sprite = sprites->Find(img.sprite, *renderer);
            if (!sprite) return;  // missing picture: draw nothing rather than a box
        }
        // Reached when the image names no sprite, or when there is no renderer or cache to find it
        // with. The node then gives a plain coloured box, so a list built without a renderer still
        // shows where pictures are.
        if (!sprite) {
            Quad(node, s, m, r.x, r.y, r.Right(), r.Top(), {}, {}, color, false, false);
            return;
        }
        Rect src = sprite->source;
        // The four borders come as a set, either all from the image or all from the sprite, never
        // mixed.
        float bl = img.Sliced() ? img.borderLeft : sprite->borderLeft;
        float bb = img.Sliced() ? img.borderBottom : sprite->borderBottom;
        float br = img.Sliced() ? img.borderRight : sprite->borderRight;
        float bt = img.Sliced() ? img.borderTop : sprite->borderTop;
        bool sliced = bl > 0 || bb > 0 || br > 0 || bt > 0;
        if (!sliced) {
            if (img.preserveAspect && src.w > 0 && src.h > 0 && r.w > 0 && r.h > 0) {
                float aspect = src.w / src.h;
                float w = r.w, h = r.h;
                // Shrinks the side that is too long and centres the result: a square picture in a
                // 200 by 100 rectangle becomes 100 by 100. The checks above keep both divisions
                // away from zero.
                if (w / h > aspect)
                    w = h * aspect;
                else
                    h = w / aspect;
                Vec2 c = r.Center();
                r = {c.x - w / 2, c.y - h / 2, w, h};
            }
            Quad(node, s, m, r.x, r.y, r.Right(), r.Top(), sprite->texture, src, color, img.flipX, img.flipY);
            return;
        }
        // Nine-slice: borders keep their size (scaled down together when the rectangle is too small).
        float k = img.borderScale;
        // borderScale changes only the drawn borders; the source columns and rows below use the
        // unscaled ones.
        float lw = bl * k, rw = br * k, bh = bb * k, th = bt * k;
        // Borders of 40 and 40 in a width of 60 are multiplied by 0.75 to 30 and 30, which leaves
        // no middle column. Without this the columns would overlap.
        if (lw + rw > r.w && lw + rw > 0) {
            float f = r.w / (lw + rw);
            lw *= f, rw *= f;
        }
        if (bh + th > r.h && bh + th > 0) {
            float f = r.h / (bh + th);
            bh *= f, th *= f;
        }
        float xs[4] = {r.x, r.x + lw, r.Right() - rw, r.Right()};
        float ys[4] = {r.y, r.y + bh, r.Top() - th, r.Top()};
        // Source columns left→right, rows bottom→top (texture rows run top→bottom).
        float sx[4] = {src.x, src.x + bl, src.Right() - br, src.Right()};
        // Runs from the bottom up to match ys, so its values fall. That is why a piece starts at
        // sy[row + 1] and its height is sy[row] minus that.
        float sy[4] = {src.Top(), src.Top() - bb, src.y + bt, src.y};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Drops columns and rows without area, such as those of a border of 0 or a
                // squeezed middle.
                if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
                Rect piece{sx[col], sy[row + 1], sx[col + 1] - sx[col], sy[row] - sy[row + 1]};
                if (piece.w <= 0 || piece.h <= 0) continue;
                Quad(node, s, m, xs[col], ys[row], xs[col + 1], ys[row + 1], sprite->texture, piece, color,
                     false, false);
            }
        }
    }

    void Text(const Node& node, const detail::WalkState& s) {
        const TextPart& tp = *node.text;
        Color color = tp.color;
        color.a *= s.opacity;
        if (color.a <= 0) return;
        std::string shown = node.DisplayText();
        if (shown.empty()) return;
        Affine m = toWindow * s.world;
        Rect r{-node.pivot.x * s.size.x, -node.pivot.y * s.size.y, s.size.x, s.size.y};
        DrawItem item;
        item.kind = DrawItem::Kind::Text;
        item.sortingOrder = s.sortingOrder;
        item.node = node.Handle();
        TextCommand& t = item.text;
        t.text = std::move(shown);
        t.font = tp.font;
        Vec2 up = m.ApplyVector({0, 1});
        // The length of the transformed up vector is the scale along the text's height, whatever
        // the rotation: size 40 at scale 2 gives 80 pixels.
        t.pixelSize = tp.size * up.Length();
        t.color = color;
        t.align = tp.align;
        t.valign = tp.valign;
        t.wrap = tp.wrap;
        t.bold = tp.bold;
        // The same corner order as an unflipped quad: top left, top right, bottom right, bottom
        // left.
        t.corners[0] = m.Apply({r.x, r.Top()});
        t.corners[1] = m.Apply({r.Right(), r.Top()});
        t.corners[2] = m.Apply({r.Right(), r.y});
        t.corners[3] = m.Apply({r.x, r.y});
        if (s.clip) t.clip = ToPixels(*s.clip, vp);
        items.push_back(std::move(item));
    }

    void operator()(const Node& node, const detail::WalkState& s) {
        if (s.opacity <= 0) return;
        // The picture goes in before the text, so a node's text lies on top of its own picture.
        if (node.image) Image(node, s);
        if (node.text) Text(node, s);
    }
};

// Coordinates and colours are compared exactly, so even the smallest movement counts as a change.
bool SameQuad(const QuadCommand& a, const QuadCommand& b) {
    return a.texture.id == b.texture.id && a.source == b.source && a.color == b.color && a.clip == b.clip &&
           std::equal(std::begin(a.corners), std::end(a.corners), std::begin(b.corners));
}

bool SameText(const TextCommand& a, const TextCommand& b) {
    return a.text == b.text && a.font == b.font && a.pixelSize == b.pixelSize && a.color == b.color &&
           a.align == b.align && a.valign == b.valign && a.wrap == b.wrap && a.bold == b.bold &&
           a.clip == b.clip && std::equal(std::begin(a.corners), std::end(a.corners), std::begin(b.corners));
}

}  // namespace

void DrawList::Build(const Node& root, const Viewport& viewport, Renderer* renderer, SpriteCache* sprites) {
    items_.clear();
    Builder builder{viewport, renderer, sprites, items_, viewport.SceneToWindowTransform()};
    if (renderer && sprites) {
        // Pictures new to this frame are gathered first: when several are new (a screen's first frame) the
        // renderer decodes them side by side, then the walk is made again with all of them resolved.
        sprites->BeginDeferring();
        // This walk already gives the finished list when no picture is missing, so the second walk
        // is only paid for when new pictures appear.
        detail::Walk(root, builder);
        const std::vector<std::string> missing = sprites->EndDeferring();
        if (missing.empty()) {
            // The sort must be stable: items with equal sorting order keep their walk order, and
            // with it what covers what.
            std::stable_sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
                return a.sortingOrder < b.sortingOrder;
            });
            return;
        }
        // A single new picture gains nothing from a batch and is left to Find in the second walk.
        if (missing.size() > 1) sprites->Prepare(missing, *renderer);
        // The first walk's items must go, or the second walk would add them all again.
        items_.clear();
    }
    detail::Walk(root, builder);
    std::stable_sort(items_.begin(), items_.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
}

void DrawList::Submit(Renderer& renderer) const {
    for (const DrawItem& item : items_) {
        if (item.kind == DrawItem::Kind::Quad)
            renderer.DrawQuad(item.quad);
        else
            renderer.DrawText(item.text);
    }
}

// Ignores the node and the sorting order, which do not show in the picture: a different node that
// draws the same thing counts as equal.
bool SameDrawing(const DrawItem& a, const DrawItem& b) {
    if (a.kind != b.kind) return false;
    return a.kind == DrawItem::Kind::Quad ? SameQuad(a.quad, b.quad) : SameText(a.text, b.text);
}

bool DrawList::SameAs(const DrawList& other) const {
    if (items_.size() != other.items_.size()) return false;
    // Compared position by position: the same items in another order count as different, because
    // overlaps would look different.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!SameDrawing(items_[i], other.items_[i])) return false;
    return true;
}

// The pointers lead into the list itself and hold only until it is built again. One node can have
// up to ten items: nine slices and a text.
std::vector<const DrawItem*> DrawList::ItemsOf(const Node& node) const {
    std::vector<const DrawItem*> out;
    for (const DrawItem& item : items_)
        if (item.node == node.Handle()) out.push_back(&item);
    return out;
}

}  // namespace Engine

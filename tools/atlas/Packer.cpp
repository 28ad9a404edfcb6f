#include "Packer.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace Atlas {
namespace {

// Shelf packing into a fixed width; returns the height used.
int PackShelves(std::vector<PackItem*>& order, int width, int pad) {
    int x = 0;
    int y = 0;
    int shelf = 0;
    for (PackItem* item : order) {
        const int w = item->w + 2 * pad;
        const int h = item->h + 2 * pad;
        if (w > width) return -1;
        if (x + w > width) {
            y += shelf;
            x = 0;
            shelf = 0;
        }
        item->x = x + pad;
        item->y = y + pad;
        x += w;
        shelf = std::max(shelf, h);
    }
    return y + shelf;
}

// Atlas sides are kept to multiples of 4 (textures need no power-of-two sizes).
int RoundUp4(int v) {
    return (v + 3) / 4 * 4;
}

}  // namespace

std::optional<PackResult> Pack(std::vector<PackItem>& items, int pad, int maxSize) {
    std::vector<PackItem*> order;
    order.reserve(items.size());
    for (PackItem& item : items) order.push_back(&item);
    // Tallest first, then widest, then by name so that the same input always gives the same atlas.
    std::sort(order.begin(), order.end(), [](const PackItem* a, const PackItem* b) {
        if (a->h != b->h) return a->h > b->h;
        if (a->w != b->w) return a->w > b->w;
        return a->name < b->name;
    });
    if (order.empty()) return PackResult{1, 1};

    std::optional<PackResult> best;
    long long bestArea = 0;
    for (int width = 64; width <= maxSize; width += 64) {
        const int used = PackShelves(order, width, pad);
        if (used < 0) continue;
        const int height = RoundUp4(used);
        if (height > maxSize) continue;
        const long long area = static_cast<long long>(width) * height;
        // Prefer the smaller area; on a tie the squarer one.
        if (!best || area < bestArea ||
            (area == bestArea && std::abs(width - height) < std::abs(best->width - best->height))) {
            best = PackResult{width, height};
            bestArea = area;
        }
    }
    if (best) PackShelves(order, best->width, pad);
    return best;
}

}  // namespace Atlas

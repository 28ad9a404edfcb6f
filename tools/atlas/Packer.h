// Rectangle packing for the sprite atlases: sprites sorted by height go onto shelves; every width in steps of
// 64 is tried and the smallest area wins.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Atlas {

struct PackItem {
    std::string name;
    int w = 0;
    int h = 0;
    // Filled by Pack: the top-left corner of the sprite's pixels (padding lies around it).
    int x = 0;
    int y = 0;
};

struct PackResult {
    int width = 0;
    int height = 0;
};

// Places every item with `pad` free pixels on each side. Returns the atlas size, or nothing when the
// sprites do not fit into maxSize x maxSize.
std::optional<PackResult> Pack(std::vector<PackItem>& items, int pad, int maxSize);

}  // namespace Atlas

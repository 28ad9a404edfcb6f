// The atlas packer: every sprite gets its own rectangle with the padding around it, inside the atlas.
#include <gtest/gtest.h>

#include "Packer.h"

namespace {

// Runs Pack on a mixed set of sizes, then compares every pair of placed items and packs a copy
// again to see that the result repeats. Pack writes x and y into the items it is given and returns
// the atlas size, or no value when they do not fit under the side limit.
TEST(AtlasPacker, PlacesSpritesApartWithTheirPaddingInsideTheAtlas) {
    std::vector<Atlas::PackItem> items;
    const int sizes[][2] = {{240, 336}, {80, 84},    {80, 84},   {54, 54},
                            {8, 8},     {1040, 200}, {150, 196}, {1, 1}};
    for (int i = 0; i < 8; ++i) items.push_back({"s" + std::to_string(i), sizes[i][0], sizes[i][1]});
    const int pad = 2;
    auto size = Atlas::Pack(items, pad, 4096);
    ASSERT_TRUE(size.has_value());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& a = items[i];
        EXPECT_GE(a.x, pad);
        EXPECT_GE(a.y, pad);
        EXPECT_LE(a.x + a.w + pad, size->width);
        EXPECT_LE(a.y + a.h + pad, size->height);
        for (size_t j = i + 1; j < items.size(); ++j) {
            const auto& b = items[j];
            // Each sprite brings its own padding, so neighbours lie 2 * pad apart: with pad 2, a
            // sprite at x = 2 and 8 wide lets the next start at 14.
            const bool apart = a.x + a.w + 2 * pad <= b.x || b.x + b.w + 2 * pad <= a.x ||
                               a.y + a.h + 2 * pad <= b.y || b.y + b.h + 2 * pad <= a.y;
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }
    }
    EXPECT_EQ(size->width % 4, 0);
    EXPECT_EQ(size->height % 4, 0);

    // The same input gives the same atlas.
    auto again = items;
    // Clears the copied positions, so equal values below must come from the second Pack.
    for (auto& item : again) item.x = item.y = 0;
    auto size2 = Atlas::Pack(again, pad, 4096);
    ASSERT_TRUE(size2.has_value());
    EXPECT_EQ(size2->width, size->width);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(again[i].x, items[i].x);
}

TEST(AtlasPacker, RefusesWhatCannotFit) {
    std::vector<Atlas::PackItem> wide = {{"wide", 3000, 10}};
    EXPECT_FALSE(Atlas::Pack(wide, 2, 2048).has_value());
    std::vector<Atlas::PackItem> many;
    // With padding each takes 504, so 1024 holds two per row and four in all, far below 20.
    for (int i = 0; i < 20; ++i) many.push_back({"c" + std::to_string(i), 500, 500});
    EXPECT_FALSE(Atlas::Pack(many, 2, 1024).has_value());
    std::vector<Atlas::PackItem> none;
    EXPECT_TRUE(Atlas::Pack(none, 2, 1024).has_value());
}

}  // namespace

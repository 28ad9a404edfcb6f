#pragma once
// The kinds of asset LoaderHelper hands out. Every asset is shared: the catalog keeps a weak reference,
// the holders keep it alive, and it is released when the last holder lets go.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quillmere::Helpers {

// A text file: configuration, CSV, JSON, a layout, a translation table.
struct TextAsset {
    std::string address;
    std::string text;
};

// Any file as raw bytes: sounds, music, fonts.
struct BinaryAsset {
    std::string address;
    std::vector<uint8_t> bytes;
};

// An encoded picture (PNG or JPEG) as stored in the content. The renderer decodes it into a texture the
// first time it is drawn; `address` names the picture uniquely and serves as the texture's cache key.
struct Picture {
    std::string address;
    std::vector<uint8_t> bytes;
    int width = 0;  // from the file's header; 0 when the header could not be read
    int height = 0;
};

// Pixel rectangle inside a picture, origin at the top-left corner.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// One sprite: a rectangle of a picture, with nine-slice borders and a pivot.
struct Sprite {
    std::string name;  // the address it was loaded by: "PlaySceneAtlas[di]", "tablePlots/table1.jpg"
    std::shared_ptr<const Picture> picture;
    PixelRect rect;
    std::array<int, 4> border{0, 0, 0, 0};   // left, top, right, bottom, in pixels
    std::array<float, 2> pivot{0.5f, 0.5f};  // fraction of the rectangle, from the top-left corner
    bool HasBorder() const { return border[0] || border[1] || border[2] || border[3]; }
};

// A frame of an atlas's frame table.
struct SpriteFrame {
    PixelRect rect;
    std::array<int, 4> border{0, 0, 0, 0};
    std::array<float, 2> pivot{0.5f, 0.5f};
};

// A sprite atlas: "<Name>.png" with the frame table "<Name>.json":
// {"frames": {"<sprite>": {"x":0,"y":0,"w":10,"h":10, "border":[l,t,r,b], "pivot":[px,py]}}}
// border and pivot are optional.
struct SpriteAtlas {
    std::string address;
    std::shared_ptr<const Picture> picture;
    std::map<std::string, SpriteFrame> frames;

    // The sprite of that name, or absent. Each call makes a new Sprite sharing the atlas picture.
    std::shared_ptr<const Sprite> GetSprite(const std::string& spriteName) const;
    std::vector<std::string> SpriteNames() const;
};

// Width and height from a PNG or JPEG header; {0, 0} when the bytes are neither.
std::array<int, 2> ReadPictureSize(const std::vector<uint8_t>& bytes);

}  // namespace Quillmere::Helpers

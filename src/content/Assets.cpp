/*
 * Builds sprites from an atlas's frame table and reads picture sizes out of encoded bytes without
 * decoding them. A sprite made here shares the atlas's picture, so it stays usable after the atlas
 * is released. The size reader answers {0, 0} for data it cannot follow, and the loader takes a
 * zero width as its sign of an unreadable picture.
 */
#include "content/Assets.h"

#include <algorithm>

namespace Quillmere::Helpers {

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(const std::string& spriteName) const {
    auto it = frames.find(spriteName);
    if (it == frames.end()) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = address + "[" + spriteName + "]";
    sprite->picture = picture;
    sprite->rect = it->second.rect;
    sprite->border = it->second.border;
    sprite->pivot = it->second.pivot;
    return sprite;
}

std::vector<std::string> SpriteAtlas::SpriteNames() const {
    std::vector<std::string> names;
    names.reserve(frames.size());
    for (const auto& [name, frame] : frames) names.push_back(name);
    return names;
}

namespace {
uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
uint32_t Big16(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 8) | b[at + 1];
}
}  // namespace

std::array<int, 2> ReadPictureSize(const std::vector<uint8_t>& b) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A PNG has an 8-byte signature followed by the IHDR chunk, whose width and height sit at
    // bytes 16 and 20, hence the 24-byte minimum. A side of 65536 or more counts as unreadable.
    if (b.size() >= 24 && std::equal(kPng, kPng + 8, b.begin()) && b[12] == 'I' && b[13] == 'H' &&
        b[14] == 'D' && b[15] == 'R') {
        uint32_t w = Big32(b, 16), h = Big32(b, 20);
        if (w > 0 && h > 0 && w < (1u << 16) && h < (1u << 16)) return {int(w), int(h)};
        return {0, 0};
    }
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
        // Walk the JPEG markers to the first start-of-frame.
        size_t at = 2;
        while (at + 4 <= b.size()) {
            if (b[at] != 0xFF) return {0, 0};
            uint8_t marker = b[at + 1];
            if (marker == 0xFF) {  // fill byte
                ++at;
                continue;
            }
            // These markers stand alone without a length field.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            uint32_t length = Big16(b, at + 2);
            if (length < 2) return {0, 0};
            // C4, C8 and CC fall inside the range but do not start a frame.
            bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof) {
                if (at + 9 > b.size()) return {0, 0};
                int h = int(Big16(b, at + 5)), w = int(Big16(b, at + 7));
                if (w > 0 && h > 0) return {w, h};
                return {0, 0};
            }
            // The length counts its own two bytes but not the marker: from 2 with length 16, the
            // next marker is at 20.
            at += 2 + length;
        }
    }
    return {0, 0};
}

}  // namespace Quillmere::Helpers

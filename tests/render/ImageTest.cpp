/*
 * Checks the way from encoded bytes to pixels with a small orange picture that goes through a
 * temporary file and comes back as PNG, JPEG or BMP bytes. Those bytes are decoded directly, after
 * being decoded ahead, or through a texture loader of the headless renderer. Pictures decoded
 * ahead wait in a store shared by the whole process, so the test that uses it must leave it empty
 * before its second mode counts from zero.
 */
#include "engine/render/Image.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/HeadlessRenderer.h"

using namespace Engine;

namespace {
// A 16 x 8 picture, orange, written in the given format and read back as bytes.
std::vector<std::uint8_t> Encoded(const char* format) {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 240, 120, 20, 255));
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const auto path =
        std::filesystem::temp_directory_path() / ("spades_image_" + std::to_string(getpid()) + "." + format);
    // Every other format name ends up as BMP, which gives the tests a well-formed picture that
    // DecodeImage must still refuse.
    if (std::string(format) == "png")
        SavePng(s.get(), path.string());
    else if (std::string(format) == "jpg")
        IMG_SaveJPG(s.get(), path.string().c_str(), 95);
    else
        SDL_SaveBMP(s.get(), path.string().c_str());
    auto bytes = ReadFileBytes(path.string());
    std::filesystem::remove(path);
    // A file that could not be read becomes an empty vector, so the failure shows up in the
    // caller's checks.
    return bytes.value_or(std::vector<std::uint8_t>{});
}
}  // namespace

TEST(Image, PngAndJpegDecodeOtherBytesDoNot) {
    for (const char* format : {"png", "jpg"}) {
        std::string error;
        auto picture = DecodeImage(Encoded(format), &error);
        ASSERT_TRUE(picture) << format << ": " << error;
        EXPECT_EQ(picture->w, 16);
        EXPECT_EQ(picture->h, 8);
        const Rgba c = PixelAt(picture.get(), 8, 4);
        // JPEG is lossy, so the channels may differ a little from the 240, 120, 20 that were
        // painted.
        EXPECT_NEAR(c.r, 240, 6) << format;
        EXPECT_NEAR(c.g, 120, 6) << format;
        EXPECT_NEAR(c.b, 20, 8) << format;
    }
    // No bytes, a whole BMP, and two files that break off just after a correct PNG or JPEG start:
    // a known signature alone is not enough.
    const std::vector<std::vector<std::uint8_t>> bad = {
        {}, Encoded("bmp"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0}, {0xff, 0xd8, 0xff, 0xe0, 1}};
    for (const auto& bytes : bad) {
        std::string error;
        EXPECT_FALSE(DecodeImage(bytes, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ReadFileBytes("/nonexistent/picture.png").has_value());
    EXPECT_FALSE(SavePng(nullptr, "/tmp/x.png"));
}

// Side by side or in turn (where a picture that does not decode must not hold up the ones after it).
TEST(Image, PicturesDecodedAheadAreTakenOnceByTheSameBytes) {
    const auto png = Encoded("png"), jpg = Encoded("jpg");
    const std::vector<std::uint8_t> broken{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
    for (auto* decodeAhead : {&DecodeAhead, &DecodeAheadInTurn}) {
        SCOPED_TRACE(decodeAhead == &DecodeAhead ? "side by side" : "in turn");
        decodeAhead(broken);
        decodeAhead(png);
        decodeAhead(jpg);
        // The broken picture counts too, since its failure is kept until someone asks for it.
        EXPECT_EQ(DecodedAheadCount(), 3u);
        auto picture = DecodeImage(png);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->w, 16);
        EXPECT_NEAR(PixelAt(picture.get(), 8, 4).r, 240, 6);
        EXPECT_EQ(DecodedAheadCount(), 2u);
        EXPECT_TRUE(DecodeImage(png));  // decoded again, as without the one ahead
        EXPECT_EQ(DecodedAheadCount(), 2u);
        // Bytes that do not decode still say why.
        std::string error;
        EXPECT_FALSE(DecodeImage(broken, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(DecodedAheadCount(), 1u);
        DropDecodedAhead();
        EXPECT_EQ(DecodedAheadCount(), 0u);
        // Dropping the waiting copy loses only the work done ahead; the same bytes still decode.
        EXPECT_TRUE(DecodeImage(jpg));
    }
}

TEST(Image, HeadlessTexturesLoadOnceAndFailuresStayAbsent) {
    HeadlessRenderer renderer;
    const auto png = Encoded("png");
    int loads = 0;
    auto load = [&]() -> std::optional<std::vector<std::uint8_t>> {
        ++loads;
        return png;
    };
    const TextureInfo t = renderer.GetTexture("a.png", load);
    ASSERT_TRUE(t.Valid());
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(renderer.GetTexture("a.png", load).id, t.id);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(renderer.GetTexture("bad.png",
                                     [] {
                                         return std::optional(std::vector<std::uint8_t>{1, 2});
                                     })
                     .Valid());
    // The failed picture holds an entry as well: a.png and bad.png make two.
    EXPECT_EQ(renderer.TextureCount(), 2u);
    renderer.ClearTextures();
    EXPECT_TRUE(renderer.GetTexture("a.png", load).Valid());
    EXPECT_EQ(loads, 2);
    // Measuring works without a window and grows with the text.
    const Vec2 one = renderer.MeasureText("黑桃", {}, 40, false, 0);
    const Vec2 two = renderer.MeasureText("黑桃黑桃", {}, 40, false, 0);
    EXPECT_GT(one.x, 50);
    EXPECT_NEAR(two.x, 2 * one.x, 2);
    // The limit has room for two characters and one pixel more, so four characters break into two
    // lines of equal height.
    const Vec2 wrapped = renderer.MeasureText("黑桃黑桃", {}, 40, false, one.x + 1);
    EXPECT_NEAR(wrapped.y, 2 * one.y, 1);
}

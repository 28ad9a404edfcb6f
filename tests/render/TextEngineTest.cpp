#include "engine/render/TextEngine.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Image.h"

using namespace Engine;

namespace {
class TextEngineTest : public ::testing::Test {
  protected:
    TextEngine text;
};

int InkPixels(SDL_Surface* s) {
    int count = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (PixelAt(s, x, y).a > 128) ++count;
    return count;
}
}  // namespace

TEST_F(TextEngineTest, GameFontChainCoversLatinSuitsAndChinese) {
    ASSERT_TRUE(text.Available());
    const auto chain = text.Chain({}, false);
    ASSERT_GE(chain.size(), 2u);
    EXPECT_NE(chain.front().path.find("NotoSansCJK"), std::string::npos) << chain.front().path;
    EXPECT_NE(chain.back().path.find("DejaVu"), std::string::npos) << chain.back().path;
    // Every character the game shows has a glyph in the first font of the chain.
    TTF_Font* font = TTF_OpenFontIndex(chain.front().path.c_str(), 32, chain.front().index);
    ASSERT_NE(font, nullptr);
    for (char32_t c : {U'A', U'z', U'7', U'♠', U'♥', U'♣', U'♦', U'黑', U'桃', U'，'})
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c)) << static_cast<std::uint32_t>(c);
    TTF_CloseFont(font);
    // A bold face exists (a real one, not an emboldened regular).
    const auto bold = text.Chain({}, true);
    ASSERT_FALSE(bold.empty());
    EXPECT_FALSE(bold.front().syntheticBold);
    EXPECT_NE(bold.front().path, chain.front().path);
}

TEST_F(TextEngineTest, LinesBreakAtBlanksAndBetweenChineseCharacters) {
    struct Case {
        const char* text;
        float width;
    };
    const Case cases[] = {
        {"Bid your tricks and mind the bags", 200},
        {"叫牌时请估计你能赢得的墩数，然后出牌。", 150},
        {"Nil ♠ 黑桃 mixed text across lines", 120},
    };
    for (const auto& c : cases) {
        const auto layout = text.Layout(c.text, {}, 24, false, c.width);
        ASSERT_GE(layout.lines.size(), 2u) << c.text;
        std::string joined;
        for (const auto& line : layout.lines) {
            EXPECT_LE(line.width, c.width) << c.text << " / " << line.text;
            EXPECT_FALSE(line.text.empty());
            EXPECT_NE(line.text.rfind("，", 0), 0u) << "a line starts with a comma: " << line.text;
            joined += line.text;
        }
        // Nothing is lost but the blanks where lines were broken.
        std::string expected = c.text;
        std::erase(expected, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(layout.height, static_cast<int>(layout.lines.size()) * layout.lineHeight);
    }
}

TEST_F(TextEngineTest, LineFeedsWithoutWrappingAndOverlongWords) {
    auto layout = text.Layout("one\ntwo\r\n\nfour", {}, 20, false, 0);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(layout.lines[1].text, "two");
    EXPECT_EQ(layout.lines[2].text, "");
    // One word wider than the box is cut between letters rather than overflowing.
    layout = text.Layout("Supercalifragilistic", {}, 30, false, 90);
    ASSERT_GE(layout.lines.size(), 2u);
    for (const auto& line : layout.lines) EXPECT_LE(line.width, 90);
}

TEST_F(TextEngineTest, MalformedUtf8IsReplacedNotTrusted) {
    EXPECT_EQ(SanitizeUtf8("ok\xff\xc3"), "ok\uFFFD\uFFFD");
    EXPECT_EQ(SanitizeUtf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate
    EXPECT_EQ(SanitizeUtf8("\xc0\xaf"), "\uFFFD\uFFFD");            // overlong '/'
    EXPECT_EQ(SanitizeUtf8("黑桃♠"), "黑桃♠");
    const auto layout = text.Layout("bad \xff\xfe bytes", {}, 20, false, 0);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_GT(layout.lines[0].width, 0);
}

TEST_F(TextEngineTest, RenderedTextHasInkInEveryScript) {
    for (const char* s : {"Spades", "♠♥♣♦", "黑桃王牌"}) {
        const auto layout = text.Layout(s, {}, 32, false, 0);
        auto surface = text.Render(layout, {}, false, HAlign::Center);
        ASSERT_TRUE(surface) << s;
        EXPECT_EQ(surface->w, layout.width);
        EXPECT_GT(InkPixels(surface.get()), 40) << s;
        // White ink: the colour comes from the renderer's tint.
        const auto centre = PixelAt(surface.get(), surface->w / 2, surface->h / 2);
        EXPECT_EQ(centre.r, 255);
    }
    EXPECT_FALSE(text.Render(text.Layout("", {}, 20, false, 0), {}, false, HAlign::Left));
}

TEST_F(TextEngineTest, MeasureScalesFractionalSizesAndBigTextGrows) {
    const Vec2 small = text.Measure("Round 1", {}, 20, false, 0);
    const Vec2 big = text.Measure("Round 1", {}, 40, false, 0);
    EXPECT_GT(small.x, 0);
    EXPECT_NEAR(big.x / small.x, 2.0f, 0.15f);
    const Vec2 frac = text.Measure("Round 1", {}, 20.4f, false, 0);
    EXPECT_NEAR(frac.x, small.x * 1.02f, 0.5f);
    EXPECT_EQ(text.Measure("", {}, 20, false, 0), Vec2{});
    EXPECT_EQ(text.Measure("x", {}, -3, false, 0), Vec2{});
    const Vec2 huge = text.Measure("A", {}, 5000, false, 0);  // past the largest shaped size: scaled up
    EXPECT_GT(huge.y, 4000);
}

TEST_F(TextEngineTest, SizesTakeTurnsOnOneFacePerFontFile) {
    // A text that grows through many sizes opens each font file once (a face of the game's CJK font
    // costs about a megabyte), and each size still shapes as it did the first time, whatever came between.
    const char* sample = "Bid 4 ♠ 黑桃";
    std::vector<int> first;
    for (int size = 10; size <= 80; size += 5) first.push_back(text.LineWidth(sample, {}, size, false));
    for (int round = 0; round < 2; ++round)
        for (int size = 80, i = static_cast<int>(first.size()) - 1; size >= 10; size -= 5, --i) {
            EXPECT_EQ(text.LineWidth(sample, {}, size, false), first[static_cast<std::size_t>(i)]) << size;
            text.LineWidth(sample, {}, 200 - size, true);  // another size (and weight) in between
        }
    EXPECT_LT(first.front(), first.back());
    EXPECT_LE(text.OpenFontCount(), text.Chain({}, false).size() + text.Chain({}, true).size());
}

TEST(TextEngineFaces, TheFallbackFontOpensOnlyForACharacterTheGameFontLacks) {
    TextEngine text;
    const auto chain = text.Chain({}, false);
    ASSERT_GE(chain.size(), 2u);
    // A character of the fallback's that the game font has no glyph for.
    TTF_Font* game = TTF_OpenFontIndex(chain.front().path.c_str(), 20, chain.front().index);
    TTF_Font* fallback = TTF_OpenFontIndex(chain.back().path.c_str(), 20, chain.back().index);
    ASSERT_TRUE(game && fallback);
    const std::pair<char32_t, const char*> candidates[] = {
        {U'\u05D0', "\u05D0"}, {U'\u0627', "\u0627"}, {U'\u10D0', "\u10D0"}, {U'\u2654', "\u2654"}};
    const char* missing = nullptr;
    for (const auto& [c, utf8] : candidates)
        if (!missing && !TTF_GlyphIsProvided32(game, c) && TTF_GlyphIsProvided32(fallback, c)) missing = utf8;
    TTF_CloseFont(game);
    TTF_CloseFont(fallback);
    ASSERT_NE(missing, nullptr);

    const int plain = text.LineWidth("Bid 4 ♠ 黑桃", {}, 30, false);
    EXPECT_GT(plain, 0);
    EXPECT_EQ(text.OpenFontCount(), 1u);
    EXPECT_GT(text.LineWidth(std::string("Bid 4 ") + missing, {}, 30, false),
              text.LineWidth("Bid 4 ", {}, 30, false));
    EXPECT_EQ(text.OpenFontCount(), 2u);
    // The text shaped before comes out as it did.
    EXPECT_EQ(text.LineWidth("Bid 4 ♠ 黑桃", {}, 30, false), plain);
}

TEST(TextEngineFaces, ASizeShapesTheSamePixelsWhateverSizeTheFaceHadBefore) {
    // The shared face is resized for each text: a text comes out pixel for pixel as from a face opened
    // at its size.
    const char* sample = "Round 3: 黑桃 ♠ 120";
    TextEngine fresh, reused;
    reused.Render(reused.Layout(sample, {}, 57, false, 0), {}, false, HAlign::Left);
    reused.Render(reused.Layout(sample, {}, 13, true, 0), {}, true, HAlign::Left);
    for (int size : {24, 31}) {
        auto a = fresh.Render(fresh.Layout(sample, {}, size, false, 0), {}, false, HAlign::Left);
        auto b = reused.Render(reused.Layout(sample, {}, size, false, 0), {}, false, HAlign::Left);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->w, b->w);
        ASSERT_EQ(a->h, b->h);
        int differ = 0;
        for (int y = 0; y < a->h; ++y)
            for (int x = 0; x < a->w; ++x)
                if (!(PixelAt(a.get(), x, y) == PixelAt(b.get(), x, y))) ++differ;
        EXPECT_EQ(differ, 0) << size;
    }
}

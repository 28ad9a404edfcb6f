#pragma once
// Text shaping for both renderers: fonts found through fontconfig, opened with SDL_ttf, line breaking
// (at blanks, and between the characters of Chinese and Japanese text), measurement, and rendering of a
// laid-out text into a white-on-transparent surface that the renderer tints.
//
// Every family resolves to a chain of fonts: the family itself, then Noto Sans CJK SC (Latin, the suit
// signs ♠♥♣♦ and Chinese), then DejaVu Sans. Each character is drawn with the first font of the chain
// that has a glyph for it. The empty family is the game font, Noto Sans CJK SC. A font of the chain is
// opened only once a character needs it (the game font has a glyph for every character the game shows,
// so the fallback stays closed: a face holds a megabyte or so of its file's tables).
//
// SDL_ttf works without a window, so headless runs measure exactly as the SDL renderer draws.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Node.h"

typedef struct _TTF_Font TTF_Font;

namespace Engine {

struct FontFile {
    std::string path;
    int index = 0;               // face inside a collection (.ttc)
    bool syntheticBold = false;  // bold asked for but the file is a regular face: SDL_ttf emboldens it
    bool operator==(const FontFile&) const = default;
};

// The font file fontconfig picks for a family ("Noto Sans CJK SC", "DejaVu Sans", "sans-serif"), absent
// when fontconfig has no usable match or the file is missing.
std::optional<FontFile> FindFontFile(std::string_view family, bool bold);

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Valid UTF-8 only: each malformed sequence becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

struct TextLayout {
    struct Line {
        std::string text;
        int width = 0;
    };
    std::vector<Line> lines;
    int lineHeight = 0;  // pixels between baselines
    int ascent = 0;
    int width = 0;   // widest line
    int height = 0;  // lines * lineHeight
    int pointSize = 0;
};

class TextEngine {
  public:
    // The game font and the fallback.
    static constexpr const char* kGameFamily = "Noto Sans CJK SC";
    static constexpr const char* kFallbackFamily = "DejaVu Sans";
    // Font sizes are whole pixels between these bounds; the renderer scales the rest.
    static constexpr int kMinPointSize = 4;
    static constexpr int kMaxPointSize = 400;

    TextEngine();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    // False when SDL_ttf cannot start or no font at all was found (text then draws nothing).
    bool Available() const { return ttfReady_ && !gameChainFiles_.empty(); }

    // Breaks the text into lines no wider than maxWidth pixels (maxWidth <= 0: only at line feeds).
    TextLayout Layout(std::string_view text, std::string_view family, int pointSize, bool bold,
                      float maxWidth);
    // The laid-out lines, white on transparent (ARGB8888), each line placed by the alignment. Null for
    // an empty layout.
    SurfacePtr Render(const TextLayout& layout, std::string_view family, bool bold, HAlign align);

    // Size in pixels of a text laid out at a fractional pixel size: shaped at the nearest whole size and
    // scaled (what both renderers report from MeasureText).
    Vec2 Measure(std::string_view text, std::string_view family, float pixelSize, bool bold, float maxWidth);
    // The whole font size a pixel size is shaped at, and the scale that takes it back.
    static int PointSizeFor(float pixelSize);

    // Width in pixels of one line of (sanitized) text.
    int LineWidth(std::string_view text, std::string_view family, int pointSize, bool bold);

    // The files of a family's chain (tests and diagnostics).
    std::vector<FontFile> Chain(std::string_view family, bool bold);
    // Number of font faces currently open (one per font file used).
    std::size_t OpenFontCount() const { return fonts_.size(); }

  private:
    struct Run {
        TTF_Font* font;
        std::string text;
    };
    // The fonts of a family's chain at one size, each opened (or set to the size) when first asked for.
    class Fonts {
      public:
        Fonts(TextEngine& engine, std::vector<FontFile> files, int pointSize)
            : engine_(&engine),
              files_(std::move(files)),
              fonts_(files_.size()),
              tried_(files_.size()),
              pointSize_(pointSize) {}
        std::size_t Count() const { return files_.size(); }
        // The chain's i-th font; null when it cannot be opened.
        TTF_Font* At(std::size_t i);
        // The first font that opens; null when none does.
        TTF_Font* First();

      private:
        TextEngine* engine_;
        std::vector<FontFile> files_;
        std::vector<TTF_Font*> fonts_;
        std::vector<bool> tried_;
        int pointSize_;
    };
    Fonts FontsFor(std::string_view family, int pointSize, bool bold);
    // The open face of a font file set to the size (opened the first time); null on failure.
    TTF_Font* Sized(const FontFile& file, int pointSize);
    std::vector<Run> SplitRuns(std::string_view text, Fonts& fonts);
    int RunsWidth(const std::vector<Run>& runs);

    bool ttfReady_ = false;
    std::vector<FontFile> gameChainFiles_;
    std::unordered_map<std::string, std::vector<FontFile>> chains_;  // family|bold -> files
    // One open face per font file, set to the size of the text it shapes now: a face of the game's CJK
    // font holds about a megabyte of tables, so a face per size (texts grow and shrink through many
    // sizes) would cost tens of megabytes.
    struct OpenFont {
        TTF_Font* font = nullptr;
        int pointSize = 0;
    };
    std::unordered_map<std::string, OpenFont> fonts_;  // path|index|bold -> face
};

}  // namespace Engine

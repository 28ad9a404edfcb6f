/*
 * Lays out UTF-8 text in lines and draws them as white glyphs whose coverage is in the alpha
 * channel. A family name becomes a list of font files through fontconfig, and each character takes
 * the first font in that list that has a glyph for it. Layout breaks and measures the lines,
 * Measure scales its result to fractional pixel sizes, and Render draws a finished layout with the
 * same splitting and measuring. File lists and open fonts are cached in the engine. An open font
 * has one size at a time, so work at one size must end before work at another begins.
 */
#include "engine/render/TextEngine.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/Log.h"

namespace Engine {

namespace {

// Offset and length count source bytes, not encoded output: a malformed byte has length 1 although
// the U+FFFD put in its place takes three bytes.
struct CodePoint {
    char32_t value;
    std::size_t offset;  // byte offset in the text
    std::size_t length;  // bytes
};

// Decodes valid UTF-8; malformed input yields U+FFFD for each bad byte.
std::vector<CodePoint> Decode(std::string_view s) {
    std::vector<CodePoint> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xE4 >> 4 is 0xE, so three bytes. A
        // stray continuation byte such as 0x80 matches no case and gets 0.
        int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
        char32_t cp = 0xFFFD;
        // Checked before the trailing bytes are read, so a sequence cut off by the end of the text
        // is never read past it.
        bool ok = len > 0 && i + len <= s.size();
        if (ok) {
            // The lead byte gives its payload bits and each trailing byte six more: E4 B8 AD goes
            // 0x4, 0x138, 0x4E2D.
            cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
            for (int k = 1; k < len && ok; ++k) {
                const auto b = static_cast<unsigned char>(s[i + k]);
                if ((b & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (b & 0x3F);
            }
            // Overlong forms, surrogates and values past the last code point are malformed too.
            if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
                       (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
                ok = false;
        }
        // Only one byte is skipped, so a good character after a broken lead survives: C3 41 gives
        // U+FFFD and then A.
        if (!ok) {
            out.push_back({0xFFFD, i, 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, static_cast<std::size_t>(len)});
        i += len;
    }
    return out;
}

// The inverse of Decode. It checks nothing itself and relies on values Decode has let through, at
// most 0x10FFFF and no surrogates. U+3000 becomes E3 80 80.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters of scripts written without blanks: a line may break before or after each of them.
bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that never starts a line (it stays with the character before it).
bool IsClosingPunctuation(char32_t c) {
    // Layout asks this before it looks at ideographs or blanks, so a fullwidth comma, itself in an
    // ideographic range, still stays with the character before it.
    static constexpr char32_t kClosing[] = {U'，', U'。', U'、', U'！', U'？', U'：', U'；', U'）', U'」',
                                            U'』', U'》', U'〉', U'…',  U',',  U'.',  U'!',  U'?',  U':',
                                            U';',  U')',  U']',  U'}',  U'%',  U'”',  U'’'};
    return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

// The no-break space is not listed, so it gives no place to break. Line feeds need no entry
// because Layout splits at them first.
bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// Callers racing for the first use load one configuration between them. A failed load is not tried
// again, and every later call then returns null.
std::once_flag gFcOnce;
FcConfig* FontConfig() {
    static FcConfig* config = nullptr;
    std::call_once(gFcOnce, [] {
        config = FcInitLoadConfigAndFonts();
        // Give fontconfig's memory back at exit (leak checkers then see a clean run).
        std::atexit([] {
            if (config) FcConfigDestroy(config);
            // The once flag has already fired, so a call after this point gets null, which
            // FindFontFile reports as no font, rather than a dangling pointer.
            config = nullptr;
            FcFini();
        });
    });
    return config;
}

}  // namespace

// Valid text comes back unchanged. Each bad byte grows to three, so the result can be longer than
// the input: a, FF, b becomes five bytes.
std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const auto& cp : Decode(text)) AppendUtf8(out, cp.value);
    return out;
}

// Fontconfig answers with its nearest match, so a family that is not installed usually still
// yields a file, of another family. Both patterns are destroyed here; the path belongs to the
// match and is copied out before that.
std::optional<FontFile> FindFontFile(std::string_view family, bool bold) {
    FcConfig* config = FontConfig();
    if (config == nullptr) return std::nullopt;
    const std::string name(family.empty() ? TextEngine::kGameFamily : family);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern == nullptr) return std::nullopt;
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects a pattern that has been through both substitutions, configuration rules
    // first and defaults second.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    std::optional<FontFile> found;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR;
    FcBool scalable = FcFalse;
    // A match that does not say whether it is scalable is accepted; only an explicit no is
    // refused, since Sized needs fonts that take any size.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr &&
        (FcPatternGetBool(match, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable)) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The weight stays regular when the match names none. If bold was asked for and the match
        // is lighter than demibold, the file is marked for synthetic bold.
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        std::error_code ec;
        if (std::filesystem::is_regular_file(reinterpret_cast<const char*>(file), ec))
            found = FontFile{reinterpret_cast<const char*>(file), index, bold && weight < FC_WEIGHT_DEMIBOLD};
    }
    FcPatternDestroy(match);
    return found;
}

TextEngine::TextEngine() {
    // SDL_ttf counts its users: this engine holds one start until it goes.
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) {
        Platform::LogError("Text", std::string("SDL_ttf failed to start: ") + TTF_GetError());
        return;
    }
    // This also fills the cache entry for an empty family in regular weight, which later calls
    // reuse.
    gameChainFiles_ = Chain({}, false);
    if (gameChainFiles_.empty()) Platform::LogError("Text", "No font found: texts will not be drawn");
}

// Fonts must be closed before TTF_Quit. Fonts objects hold plain pointers to them and to the
// engine, so none may outlive it.
TextEngine::~TextEngine() {
    for (auto& [key, open] : fonts_) TTF_CloseFont(open.font);
    fonts_.clear();
    if (ttfReady_) TTF_Quit();
}

// Order is preference: the family asked for, the game's, then the fallback. Several names may
// resolve to the same face, which is kept once; the index counts because one collection file holds
// several faces. An empty result is cached too.
std::vector<FontFile> TextEngine::Chain(std::string_view family, bool bold) {
    const std::string key = std::string(family) + (bold ? "|b" : "|r");
    if (auto it = chains_.find(key); it != chains_.end()) return it->second;
    std::vector<FontFile> files;
    for (std::string_view f : {family.empty() ? std::string_view(kGameFamily) : family,
                               std::string_view(kGameFamily), std::string_view(kFallbackFamily)}) {
        auto file = FindFontFile(f, bold);
        if (file && std::find_if(files.begin(), files.end(), [&](const FontFile& x) {
                        return x.path == file->path && x.index == file->index;
                    }) == files.end())
            files.push_back(*file);
    }
    chains_[key] = files;
    return files;
}

TTF_Font* TextEngine::Sized(const FontFile& file, int pointSize) {
    // Bold style is set on the open font itself, so a face used both plain and emboldened needs
    // two entries.
    const std::string key = file.path + "|" + std::to_string(file.index) + (file.syntheticBold ? "|b" : "");
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pointSize, file.index);
        if (font == nullptr) {
            Platform::LogWarn("Text", "Cannot open font " + file.path + ": " + TTF_GetError());
            return nullptr;
        }
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        if (file.syntheticBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        it = fonts_.emplace(key, OpenFont{font, pointSize}).first;
    } else if (it->second.pointSize != pointSize) {
        // Resizes the shared font in place: pointers handed out earlier stay valid but now measure
        // and draw at the new size. The recorded size changes only on success, so a failed request
        // is tried again next time.
        if (TTF_SetFontSize(it->second.font, pointSize) != 0) {
            Platform::LogWarn("Text", "Cannot size font " + file.path + ": " + TTF_GetError());
            return nullptr;
        }
        it->second.pointSize = pointSize;
    }
    return it->second.font;
}

// Opens a font on first use and remembers failure as well as success, so a bad file is tried once
// per Fonts object. The size is applied only at that first use.
TTF_Font* TextEngine::Fonts::At(std::size_t i) {
    if (i >= files_.size()) return nullptr;
    if (!tried_[i]) {
        tried_[i] = true;
        fonts_[i] = engine_->Sized(files_[i], pointSize_);
    }
    return fonts_[i];
}

TTF_Font* TextEngine::Fonts::First() {
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (TTF_Font* f = At(i)) return f;
    return nullptr;
}

// Without SDL_ttf the list is empty, First then returns null, and the callers give empty results.
TextEngine::Fonts TextEngine::FontsFor(std::string_view family, int pointSize, bool bold) {
    if (!ttfReady_) return Fonts(*this, {}, pointSize);
    return Fonts(*this, Chain(family, bold), std::clamp(pointSize, kMinPointSize, kMaxPointSize));
}

// If the first font lacks 中 and the second has it, "Hi 中!" becomes the runs "Hi ", "中" and "!". A
// character no font has goes to the first font. Every run has a usable font, and no runs come back
// when none opens.
std::vector<TextEngine::Run> TextEngine::SplitRuns(std::string_view text, Fonts& fonts) {
    std::vector<Run> runs;
    TTF_Font* first = fonts.First();
    if (first == nullptr) return runs;
    for (const auto& cp : Decode(text)) {
        TTF_Font* chosen = first;
        // Blanks and controls take the font of the run they are in.
        if (!(IsBlank(cp.value) && !runs.empty())) {
            // Stops at the first font with the glyph, so later files are not opened until a
            // character needs them.
            for (std::size_t i = 0; i < fonts.Count(); ++i) {
                TTF_Font* f = fonts.At(i);
                if (f != nullptr && TTF_GlyphIsProvided32(f, cp.value)) {
                    chosen = f;
                    break;
                }
            }
        } else {
            chosen = runs.back().font;
        }
        if (runs.empty() || runs.back().font != chosen) runs.push_back({chosen, {}});
        AppendUtf8(runs.back().text, cp.value);
    }
    return runs;
}

// Each run is measured whole, so kerning counts within a run but not across a change of font. A
// run that cannot be measured adds nothing.
int TextEngine::RunsWidth(const std::vector<Run>& runs) {
    int total = 0;
    for (const auto& run : runs) {
        int w = 0, h = 0;
        if (!run.text.empty() && TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) == 0) total += w;
    }
    return total;
}

int TextEngine::PointSizeFor(float pixelSize) {
    // Written as a negation so that NaN is caught along with zero and negatives. The cap below
    // keeps the rounded value within an int.
    if (!(pixelSize > 0)) return kMinPointSize;
    return std::clamp(static_cast<int>(std::lround(std::min(pixelSize, 1e6f))), kMinPointSize, kMaxPointSize);
}

Vec2 TextEngine::Measure(std::string_view text, std::string_view family, float pixelSize, bool bold,
                         float maxWidth) {
    if (!(pixelSize > 0) || text.empty()) return {};
    const int points = PointSizeFor(pixelSize);
    // Fonts are opened at whole sizes and the rest is scaling. If the limits allow 18, a size of
    // 17.6 is laid out at 18 with factor 0.978, and a maximum width of 100 becomes 102 in layout
    // units.
    const float factor = pixelSize / static_cast<float>(points);
    const float wrap = maxWidth > 0 ? std::floor(maxWidth / factor) : 0;
    const auto layout = Layout(text, family, points, bold, wrap);
    return {layout.width * factor, layout.height * factor};
}

// Measures the text as one line: nothing is broken or trimmed, so trailing blanks count.
int TextEngine::LineWidth(std::string_view text, std::string_view family, int pointSize, bool bold) {
    auto fonts = FontsFor(family, pointSize, bold);
    return RunsWidth(SplitRuns(text, fonts));
}

// A maxWidth of zero or less turns wrapping off. Empty text still gets the line height and ascent
// but no lines.
TextLayout TextEngine::Layout(std::string_view rawText, std::string_view family, int pointSize, bool bold,
                              float maxWidth) {
    TextLayout layout;
    pointSize = std::clamp(pointSize, kMinPointSize, kMaxPointSize);
    layout.pointSize = pointSize;
    auto fonts = FontsFor(family, pointSize, bold);
    TTF_Font* first = fonts.First();
    if (first == nullptr) return layout;
    // The first font sets the spacing for all lines, whichever fonts their characters end up
    // using.
    layout.lineHeight = TTF_FontLineSkip(first);
    layout.ascent = TTF_FontAscent(first);
    const std::string text = SanitizeUtf8(rawText);
    if (text.empty()) return layout;

    auto measure = [&](std::string_view s) { return RunsWidth(SplitRuns(s, fonts)); };
    // Trailing blanks must not count towards a line's width, or right-aligned and centred text
    // would sit off its place. The ideographic space is three bytes, hence the comparison as a
    // string.
    auto trimEnd = [](std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\u3000") == 0) s.resize(s.size() - 3);
        return s;
    };
    auto pushLine = [&](std::string s) {
        s = trimEnd(std::move(s));
        const int w = measure(s);
        layout.lines.push_back({std::move(s), w});
    };

    std::size_t start = 0;
    // The test includes text.size() so that a final line feed yields an empty last line: "a\n"
    // gives two lines.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        std::erase(paragraph, '\r');
        start = end + 1;

        if (maxWidth <= 0) {
            pushLine(paragraph);
        } else {
            // Segments: a word with its trailing blanks, or one ideograph with the punctuation after it.
            const auto cps = Decode(paragraph);
            std::vector<std::string> segments;
            std::string current;
            for (std::size_t i = 0; i < cps.size(); ++i) {
                const char32_t c = cps[i].value;
                const bool prevBlank = i > 0 && IsBlank(cps[i - 1].value);
                // "ab cd中，文" splits into "ab ", "cd", "中，" and "文".
                const bool breakBefore = i > 0 && !IsClosingPunctuation(c) && !IsBlank(c) &&
                                         (prevBlank || IsIdeographic(c) || IsIdeographic(cps[i - 1].value));
                if (breakBefore && !current.empty()) segments.push_back(std::move(current)), current.clear();
                current.append(paragraph, cps[i].offset, cps[i].length);
            }
            if (!current.empty()) segments.push_back(std::move(current));

            // A word wider than the line is cut between characters; the last piece stays open.
            auto cutWord = [&](const std::string& word) {
                std::string piece;
                for (const auto& cp : Decode(word)) {
                    std::string next = piece;
                    AppendUtf8(next, cp.value);
                    // A piece takes at least one character even if that alone is too wide, so
                    // cutting always moves on. With characters 10 wide and a limit of 25, "abcde"
                    // pushes "ab" and "cd" and returns "e", which the next segment may join.
                    if (!piece.empty() && measure(trimEnd(next)) > maxWidth) {
                        pushLine(piece);
                        piece.clear();
                        AppendUtf8(piece, cp.value);
                    } else {
                        piece = std::move(next);
                    }
                }
                return piece;
            };
            std::string line;
            int lineWidth = 0;
            for (const auto& segment : segments) {
                const int segWidth = measure(trimEnd(segment));
                // The line's own trailing blank counts, as it would stand between the words, but
                // the new segment's does not. With characters 10 wide and a limit of 50, "ab " and
                // "cd " fit exactly: 30 + 20.
                if (!line.empty() && lineWidth + segWidth > maxWidth) {
                    pushLine(line);
                    line.clear();
                }
                if (line.empty() && segWidth > maxWidth)
                    line = cutWord(segment);
                else
                    line += segment;
                // The joined line is measured afresh, because kerning and merged runs can make it
                // differ from the sum of its segments.
                lineWidth = measure(line);
            }
            // Runs for an empty paragraph too, which keeps blank lines in the layout.
            pushLine(line);
        }
        if (end == text.size()) break;
    }
    for (const auto& l : layout.lines) layout.width = std::max(layout.width, l.width);
    layout.height = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

// Family and bold must be those given to Layout, or the stored widths will not fit the glyphs
// drawn. Lines are aligned within the widest one. The caller owns the surface, and null means
// there was nothing to draw or no surface or font to be had.
SurfacePtr TextEngine::Render(const TextLayout& layout, std::string_view family, bool bold, HAlign align) {
    if (layout.lines.empty() || layout.width <= 0 || layout.height <= 0) return nullptr;
    auto fonts = FontsFor(family, layout.pointSize, bold);
    if (fonts.First() == nullptr) return nullptr;
    SurfacePtr target(
        SDL_CreateRGBSurfaceWithFormat(0, layout.width, layout.height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!target) return nullptr;
    // White everywhere, transparent: filtering at glyph edges never pulls in a dark colour.
    SDL_FillRect(target.get(), nullptr, 0x00FFFFFF);
    SDL_LockSurface(target.get());
    auto* dst = static_cast<std::uint8_t*>(target->pixels);
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const auto& line = layout.lines[li];
        int x = align == HAlign::Left    ? 0
                : align == HAlign::Right ? layout.width - line.width
                                         : (layout.width - line.width) / 2;
        const int baseline = static_cast<int>(li) * layout.lineHeight + layout.ascent;
        for (const auto& run : SplitRuns(line.text, fonts)) {
            if (run.text.empty()) continue;
            SurfacePtr glyphs(TTF_RenderUTF8_Blended(run.font, run.text.c_str(), white));
            if (glyphs) {
                SurfacePtr argb(SDL_ConvertSurfaceFormat(glyphs.get(), SDL_PIXELFORMAT_ARGB8888, 0));
                if (argb) {
                    SDL_LockSurface(argb.get());
                    // Runs in different fonts share a baseline: with the baseline at 55, a font of
                    // ascent 18 starts at row 37.
                    const int top = baseline - TTF_FontAscent(run.font);
                    const auto* src = static_cast<const std::uint8_t*>(argb->pixels);
                    for (int y = 0; y < argb->h; ++y) {
                        const int ty = top + y;
                        // A fallback font with a larger ascent than the first can start above the
                        // surface, so rows and columns outside it are dropped.
                        if (ty < 0 || ty >= target->h) continue;
                        const auto* srow = reinterpret_cast<const std::uint32_t*>(src + y * argb->pitch);
                        auto* drow = reinterpret_cast<std::uint32_t*>(dst + ty * target->pitch);
                        for (int xx = 0; xx < argb->w; ++xx) {
                            const int tx = x + xx;
                            if (tx < 0 || tx >= target->w) continue;
                            const std::uint32_t a = srow[xx] >> 24;
                            // The stronger coverage wins, so the transparent part of one run's box
                            // does not erase glyphs already drawn under it.
                            if (a > (drow[tx] >> 24)) drow[tx] = (a << 24) | 0x00FFFFFF;
                        }
                    }
                    SDL_UnlockSurface(argb.get());
                }
            }
            int w = 0, h = 0;
            // Advances by the measure RunsWidth uses, not by the drawn surface's width, so
            // positions agree with the layout even when a run fails to draw.
            TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h);
            x += w;
        }
    }
    SDL_UnlockSurface(target.get());
    return target;
}

}  // namespace Engine

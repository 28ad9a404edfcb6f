#include "engine/sdl/SdlRenderer.h"
#include "engine/render/PictureFacts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Occlusion.h"
#include "engine/sdl/SoftwareBands.h"
#include "engine/sdl/SoftwareRaster.h"
#include "engine/sdl/X11Present.h"
#include "platform/Log.h"

namespace Engine {
namespace {

SDL_Color ToSdl(Color c) {
    auto channel = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255.0f));
    };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

float Distance(Vec2 a, Vec2 b) {
    return (b - a).Length();
}

bool ClipEmpty(const std::optional<RectI>& clip) {
    return clip && (clip->w <= 0 || clip->h <= 0);
}

constexpr std::size_t kMaxHeldTurned = 8;  // turned quads held back for a later opaque one to cover

constexpr float kLargeCopyPixels = 200000;  // pictures about as large as the screen
// Accelerated: sheets of at least this many pixels, on a window at half the reference canvas or less, are
// watched for kWatchFrames frames from their first drawing; drawn at most kHalvedLargest of their size all
// that time, they are stored at half their size (no quad draws them magnified much from there).
constexpr long long kWatchedSheetPixels = 256 * 1024;
constexpr std::uint64_t kWatchFrames = 240;
constexpr float kHalvedLargest = 0.55f;
// Accelerated: pictures' opaque parts are known by blocks of kOpaqueBlock pixels a side (PictureFacts.h),
// and a cover keeps this many of the picture's pixels from any that is not opaque (the GPU's filter reaches
// a pixel beyond its sample, two in a sheet stored at half its size).
constexpr float kCoverMargin = 4;
// A command is cut apart from at most this many pieces' worth of covers.
constexpr std::size_t kMostPieces = 24;
// And only when that takes off at least a quarter of it, and this many pixels.
constexpr float kLeastCut = 1024;
// And only when the pixels it takes off outweigh what its pieces cost the GPU more than the whole quad: on
// Mesa's software GL a triangle costs about as much as this many pixels filled (its setup, and ours), and
// each pixel of edge about this many (the partly covered blocks along it are shaded whole).
constexpr float kTrianglePixels = 160;
constexpr float kEdgePixels = 2;
// A frame that changes most of the screen keeps the picture of the commands before the first that changed
// when there are at least this many.
constexpr std::size_t kLeastUnder = 4;
// That picture (as large as the screen) is cut apart from the opaque drawings over it when that takes off at
// least this share of it.
constexpr float kLeastUnderShare = 0.05f;

bool Parallelogram(const Vec2 (&c)[4]) {
    const Vec2 far = c[1] + (c[3] - c[0]);
    return std::abs(far.x - c[2].x) <= 0.05f && std::abs(far.y - c[2].y) <= 0.05f;
}

// The colour of each row of an ARGB8888 picture when every row is one colour; empty otherwise.
std::vector<std::uint32_t> UniformRows(SDL_Surface* picture) {
    std::vector<std::uint32_t> rows;
    if (picture->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(picture)) return rows;
    rows.reserve(static_cast<std::size_t>(picture->h));
    for (int y = 0; y < picture->h; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(picture->pixels) + static_cast<std::size_t>(y) * picture->pitch);
        if (std::find_if(line, line + picture->w, [&](std::uint32_t p) { return p != line[0]; }) !=
            line + picture->w)
            return {};
        rows.push_back(line[0]);
    }
    return rows;
}

// When every row of the region `src` of an ARGB8888 picture is one colour, the colour of each row of the
// region scaled to h rows by SDL's linear stretch (each of its rows is one colour too, whatever its width:
// a stretch a few pixels wide gives them); empty otherwise.
std::vector<std::uint32_t> ScaledUniformRows(SDL_Surface* from, const SDL_Rect& src, int w, int h) {
    if (from->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(from) || w <= 0 || h <= 0) return {};
    for (int y = src.y; y < src.y + src.h; ++y) {
        const auto* line =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(from->pixels) +
                                                   static_cast<std::size_t>(y) * from->pitch) +
            src.x;
        if (std::find_if(line, line + src.w, [&](std::uint32_t p) { return p != line[0]; }) != line + src.w)
            return {};
    }
    SurfacePtr narrow(SDL_CreateRGBSurfaceWithFormat(0, std::min(w, 4), h, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_Rect region = src;
    if (!narrow || SDL_SoftStretchLinear(from, &region, narrow.get(), nullptr) != 0) return {};
    return UniformRows(narrow.get());
}

// Whether every pixel of the ARGB8888 picture's `src` is opaque.
bool Opaque(SDL_Surface* pixels, const SDL_Rect& src) {
    bool opaque = true;
    if (SDL_MUSTLOCK(pixels)) SDL_LockSurface(pixels);
    for (int row = src.y; row < src.y + src.h && opaque; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(pixels->pixels) + row * pixels->pitch);
        for (int col = src.x; col < src.x + src.w; ++col)
            if ((line[col] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    if (SDL_MUSTLOCK(pixels)) SDL_UnlockSurface(pixels);
    return opaque;
}

}  // namespace

// The scaled copy of an ARGB8888 picture (its pixels in memory, read only) as the software renderer draws
// its `src` at `dst` (whole pixels, wholly on the window), on any thread. SDL draws an opaque picture
// scaled there by its linear stretch of `src` to the size (then blended, which leaves opaque pixels as they
// are), and that stretch alone is made here, straight into the copy: no picture of the window's size to
// draw it on, nor a texture of the whole picture. Kept as its rows' colours when each row of `src` is one
// colour (each row of the copy is then one colour too, worked out from a stretch a few pixels wide).
SdlRenderer::LargeCopyMade SdlRenderer::MakeLargeCopy(const void* memory, int width, int height, int pitch,
                                                      SDL_Rect src, SDL_FRect dst) {
    LargeCopyMade made;
    // A picture of its own over the pixels, so that nothing of the renderer's is touched here.
    SurfacePtr pixels(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(memory), width, height, 32, pitch,
                                                         SDL_PIXELFORMAT_ARGB8888));
    if (!pixels) return made;
    made.opaque = Opaque(pixels.get(), src);
    if (!made.opaque) return made;
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    made.rows = ScaledUniformRows(pixels.get(), src, w, h);
    if (!made.rows.empty()) return made;
    SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (scaled && SDL_SoftStretchLinear(pixels.get(), &src, scaled.get(), nullptr) == 0) {
        made.rows = UniformRows(scaled.get());
        if (made.rows.empty()) made.scaled = std::move(scaled);
    }
    return made;
}

void SdlRenderer::StartLargeCopy(std::uint32_t id, const Texture& texture, const SDL_Rect& src,
                                 const SDL_FRect& dst) {
    // One at a time: a picture scaled through many sizes (an animation) keeps at most one helper busy.
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    std::erase_if(largeCopyJobs_, [&](LargeCopyJob& job) {
        if (job.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        auto seen = std::find_if(largeCopySightings_.begin(), largeCopySightings_.end(), [&](const auto& s) {
            return s.textureId == job.textureId && s.srcX == job.srcX && s.srcY == job.srcY &&
                   s.srcW == job.srcW && s.srcH == job.srcH && s.dstW == job.dstW && s.dstH == job.dstH;
        });
        // Done, and its size no longer waited for: let go.
        if (seen == largeCopySightings_.end()) return true;
        // Done for a size of this picture asked for before this frame, which now asks for another: the
        // picture has moved on (an animation passing through sizes), and that copy would be taken only if
        // it came back to the very size. Let go, rather than keep a copy of each size passed.
        return job.textureId == id && job.srcX == src.x && job.srcY == src.y && job.srcW == src.w &&
               job.srcH == src.h && (job.dstW != w || job.dstH != h) && seen->frame < frame_;
    });
    for (LargeCopyJob& job : largeCopyJobs_)
        if (job.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    SDL_Surface* pixels = texture.pixels.get();
    if (!pixels || SDL_MUSTLOCK(pixels) || pixels->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    LargeCopyJob job{id, src.x, src.y, src.w, src.h, w, h, {}};
    job.made = std::async(std::launch::async, MakeLargeCopy, static_cast<const void*>(pixels->pixels),
                          pixels->w, pixels->h, pixels->pitch, src, dst);
    largeCopyJobs_.push_back(std::move(job));
}

void SdlRenderer::FinishLargeCopies() {
    for (LargeCopyJob& job : largeCopyJobs_) job.made.wait();
}

namespace {

bool FiniteCorners(const Vec2 (&c)[4]) {
    for (const auto& p : c)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

RectI Intersect(const RectI& a, const RectI& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

RectI Union(const RectI& a, const RectI& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Empty(const RectI& r) {
    return r.w <= 0 || r.h <= 0;
}

bool Overlap(const RectI& a, const RectI& b, int gap = 0) {
    return a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap && b.y < a.y + a.h + gap;
}

// Joins every pair of rectangles that overlap or lie within `gap` of each other, until none do.
void JoinOverlapping(std::vector<RectI>& rects, int gap) {
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < rects.size() && !joined; ++a)
            for (std::size_t b = a + 1; b < rects.size() && !joined; ++b)
                if (Overlap(rects[a], rects[b], gap)) {
                    rects[a] = Union(rects[a], rects[b]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(b));
                    joined = true;
                }
    }
}

bool Contains(const RectI& outer, const RectI& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Edges run along the axes (mirrored is fine): drawn as a rectangle copy or fill.
bool AxisAligned(const Vec2 (&c)[4]) {
    constexpr float kEps = 1e-3f;
    return std::abs(c[0].y - c[1].y) <= kEps && std::abs(c[3].y - c[2].y) <= kEps &&
           std::abs(c[0].x - c[3].x) <= kEps && std::abs(c[1].x - c[2].x) <= kEps;
}

// An axis-aligned quad (clipped by `clip`, when it has one) fills `area` whole.
bool FillsWhole(const Vec2 (&c)[4], const std::optional<RectI>& clip, const RectI& area) {
    if (!AxisAligned(c)) return false;
    const float x0 = std::min(c[0].x, c[1].x), x1 = std::max(c[0].x, c[1].x);
    const float y0 = std::min(c[0].y, c[3].y), y1 = std::max(c[0].y, c[3].y);
    if (x0 > static_cast<float>(area.x) || y0 > static_cast<float>(area.y) ||
        x1 < static_cast<float>(area.x + area.w) || y1 < static_cast<float>(area.y + area.h))
        return false;
    return !clip || Contains(*clip, area);
}

SDL_Rect SourcePixels(const Rect& source) {
    return {static_cast<int>(std::lround(source.x)), static_cast<int>(std::lround(source.y)),
            static_cast<int>(std::lround(source.w)), static_cast<int>(std::lround(source.h))};
}

// SDL's software renderer copies without scaling when the whole destination size (as it truncates it)
// equals the source size.
bool StraightCopy(const SDL_Rect& src, const SDL_FRect& dst) {
    return static_cast<int>(dst.w) == src.w && static_cast<int>(dst.h) == src.h;
}

// A command's place in the list of its frame: its node and its number among that node's commands.
struct ItemKey {
    std::uint32_t index = 0, generation = 0, part = 0;
    bool operator==(const ItemKey&) const = default;
};
struct ItemKeyHash {
    std::size_t operator()(const ItemKey& k) const noexcept {
        std::uint64_t h = (static_cast<std::uint64_t>(k.generation) << 32 | k.index) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (k.part * 0xC2B2AE3D27D4EB4Full));
    }
};

// The positions of `order` outside one longest increasing run of it.
std::vector<std::size_t> OutOfOrder(const std::vector<std::size_t>& order) {
    std::vector<std::size_t> tails, tailAt, previous(order.size(), SIZE_MAX);
    for (std::size_t k = 0; k < order.size(); ++k) {
        auto pos = std::lower_bound(tails.begin(), tails.end(), order[k]);
        const std::size_t len = static_cast<std::size_t>(pos - tails.begin());
        if (len > 0) previous[k] = tailAt[len - 1];
        if (pos == tails.end()) {
            tails.push_back(order[k]);
            tailAt.push_back(k);
        } else {
            *pos = order[k];
            tailAt[len] = k;
        }
    }
    std::vector<bool> inRun(order.size(), false);
    for (std::size_t k = tailAt.empty() ? SIZE_MAX : tailAt.back(); k != SIZE_MAX; k = previous[k])
        inRun[k] = true;
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < order.size(); ++k)
        if (!inRun[k]) out.push_back(k);
    return out;
}

std::vector<ItemKey> KeysOf(const std::vector<DrawItem>& items) {
    std::vector<ItemKey> keys(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NodeHandle h = items[i].node;
        std::uint32_t part = 0;
        if (i > 0 && items[i - 1].node == h) part = keys[i - 1].part + 1;
        keys[i] = {h.index, h.generation, part};
    }
    return keys;
}

// Mesa's software GL on X11 presents by copying the back buffer to the window and leaves the back buffer as
// it was, so a frame may be given to it as the regions that changed.
bool WindowKeepsItsPicture(const SDL_RendererInfo& info) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string_view(driver) != "x11" || !info.name || std::string_view(info.name) != "opengl")
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string_view renderer(reinterpret_cast<const char*>(name));
    return renderer.find("llvmpipe") != std::string_view::npos ||
           renderer.find("softpipe") != std::string_view::npos;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool owned) : renderer_(renderer), owned_(owned) {
    if (!renderer_) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    software_ =
        SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::string_view(info.name) == "software";
    if (!software_) windowKeeps_ = WindowKeepsItsPicture(info);
    if (windowKeeps_) windowShowsParts_ = X11CanPresentParts(SDL_RenderGetWindow(renderer_));
    if (software_) {
        white_.reset(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
        if (white_) SDL_FillRect(white_.get(), nullptr, 0xffffffff);
    }
}

std::unique_ptr<SdlRenderer> SdlRenderer::CreateOffscreen(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "offscreen size must be positive";
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        if (error) *error = SDL_GetError();
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto out = std::make_unique<SdlRenderer>(renderer, true);
    out->surface_ = surface;
    return out;
}

SdlRenderer::~SdlRenderer() {
    ReleaseLargeCopies(0);
    ReleaseScaledCopies(0);
    if (kept_) SDL_DestroyTexture(kept_);
    for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
    textures_.clear();
    if (owned_ && renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::OutputSize(int& width, int& height) const {
    width = height = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &width, &height);
}

void SdlRenderer::BeginFrame(const Viewport& /*viewport*/, Color clearColor) {
    ++frame_;
    stats_ = {};
    pending_.clear();
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchInfo_ = nullptr;
    batchClip_.reset();
    if (!renderer_) return;
    DropUnder();  // (a whole frame may follow any change of the list)
    if (!software_ && !DrawIntoKept()) keptValid_ = false;
    UnclipWholeTarget();
    ClearTarget(clearColor);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    softwareTarget_ = nullptr;
    region_.reset();
    presentRects_.clear();
    presentPartly_ = false;
    if (software_) {
        SDL_Surface* target = Target();
        shownTarget_ = target;
        shownWidth_ = target ? target->w : 0;
        shownHeight_ = target ? target->h : 0;
        if (SoftwareRasterSupports(target)) softwareTarget_ = target;
    }
}

SDL_Surface* SdlRenderer::Target() const {
    if (surface_) return surface_;
    SDL_Window* window = renderer_ ? SDL_RenderGetWindow(renderer_) : nullptr;
    return window ? SDL_GetWindowSurface(window) : nullptr;
}

std::optional<RectI> SdlRenderer::Cut(const std::optional<RectI>& clip) const {
    if (!region_) return clip;
    return clip ? Intersect(*clip, *region_) : *region_;
}

void SdlRenderer::UnclipWholeTarget() {
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipApplied_ = true;
    appliedClip_.reset();
}

void SdlRenderer::ClearTarget(Color clearColor) {
    const SDL_Color c = ToSdl(clearColor);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

bool SdlRenderer::DrawIntoKept() {
    drawingKept_ = keepingFrame_ = false;
    if (keptUnsupported_) return false;
    if (kept_) SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (windowKeeps_) {
        // The window's own picture is the kept one.
        if (w != keptWidth_ || h != keptHeight_) keptValid_ = false;
        keptWidth_ = shownWidth_ = w;
        keptHeight_ = shownHeight_ = h;
        keepingFrame_ = true;
        return true;
    }
    if (!SDL_RenderTargetSupported(renderer_)) {
        keptUnsupported_ = true;
        return false;
    }
    if (!kept_ || w != keptWidth_ || h != keptHeight_) {
        if (kept_) SDL_DestroyTexture(kept_);
        keptValid_ = false;
        BeforeTextureMade();
        kept_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!kept_) {
            Platform::LogWarn(
                "Renderer",
                std::string("No picture to keep frames in, drawing on the window: ") + SDL_GetError());
            keptUnsupported_ = true;
            return false;
        }
        // Copied to the window pixel for pixel.
        SDL_SetTextureBlendMode(kept_, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(kept_, SDL_ScaleModeNearest);
        keptWidth_ = w;
        keptHeight_ = h;
    }
    if (SDL_SetRenderTarget(renderer_, kept_) != 0) {
        keptValid_ = false;
        return false;
    }
    drawingKept_ = keepingFrame_ = true;
    shownWidth_ = w;
    shownHeight_ = h;
    return true;
}

bool SdlRenderer::DrawChangesAccelerated(const DrawList& shown, const DrawList& next, Color clearColor) {
    if (!keptValid_ || (!kept_ && !windowKeeps_)) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w != keptWidth_ || h != keptHeight_)
        return false;
    shownWidth_ = w;
    shownHeight_ = h;
    // A frame as BeginFrame starts it (the texts placed below belong to it).
    ++frame_;
    stats_ = {};
    pending_.clear();
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchInfo_ = nullptr;
    batchClip_.reset();
    region_.reset();
    presentRects_.clear();
    presentPartly_ = false;

    using Entry = PlacedEntry;
    auto placeAll = [&](const std::vector<DrawItem>& items) {
        std::vector<Entry> out(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            Entry& e = out[i];
            const bool placed = items[i].kind == DrawItem::Kind::Quad ? Place(items[i].quad, e.placed)
                                                                      : Place(items[i].text, e.placed);
            if (placed) e.area = Footprint(e.placed);
        }
        return out;
    };
    const auto& before = shown.Items();
    const auto& after = next.Items();
    const std::vector<Entry> was = placeAll(before);
    const std::vector<Entry> now = placeAll(after);

    // What differs: commands that came, went or changed, and those drawn over something they were under.
    std::vector<RectI> damage;
    auto mark = [&](const RectI& r) {
        if (!Empty(r)) damage.push_back(r);
    };
    const std::vector<ItemKey> beforeKeys = KeysOf(before), afterKeys = KeysOf(after);
    std::unordered_map<ItemKey, std::size_t, ItemKeyHash> at;
    at.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) at.emplace(beforeKeys[i], i);
    std::vector<bool> kept(before.size(), false);
    std::vector<std::size_t> matchedNew, matchedOld;
    std::vector<std::pair<std::size_t, std::size_t>> changed;  // (before, after) of commands that changed
    std::vector<std::size_t> came;
    for (std::size_t j = 0; j < after.size(); ++j) {
        auto it = at.find(afterKeys[j]);
        if (it == at.end()) {
            came.push_back(j);
            continue;
        }
        const std::size_t i = it->second;
        kept[i] = true;
        if (!SameDrawing(before[i], after[j]) || !(was[i].area == now[j].area))
            changed.emplace_back(i, j);
        else {
            matchedNew.push_back(j);
            matchedOld.push_back(i);
        }
    }
    // A change under an opaque command that stayed as it was, and that paints over all of it in both
    // frames, shows nothing (the screen going away under the table's felt): the few largest such covers
    // are asked.
    struct Cover {
        std::size_t old, now;
        long long pixels;
    };
    std::vector<Cover> covers;
    for (std::size_t m = 0; m < matchedOld.size(); ++m) {
        const Entry& e = was[matchedOld[m]];
        if (Empty(e.area) || !Covers(e.placed, e.area)) continue;
        covers.push_back({matchedOld[m], matchedNew[m], static_cast<long long>(e.area.w) * e.area.h});
    }
    constexpr std::size_t kCoversAsked = 4;
    if (covers.size() > kCoversAsked) {
        std::partial_sort(covers.begin(), covers.begin() + kCoversAsked, covers.end(),
                          [](const Cover& a, const Cover& b) { return a.pixels > b.pixels; });
        covers.resize(kCoversAsked);
    }
    auto hiddenBefore = [&](std::size_t i) {
        return std::any_of(covers.begin(), covers.end(), [&](const Cover& c) {
            return c.old > i && Contains(was[c.old].area, was[i].area);
        });
    };
    auto hiddenAfter = [&](std::size_t j) {
        return std::any_of(covers.begin(), covers.end(), [&](const Cover& c) {
            return c.now > j && Contains(now[c.now].area, now[j].area);
        });
    };
    for (std::size_t j : came)
        if (!hiddenAfter(j)) mark(now[j].area);
    for (const auto& [i, j] : changed)
        if (!hiddenBefore(i) || !hiddenAfter(j)) {
            mark(was[i].area);
            mark(now[j].area);
        }
    for (std::size_t m : OutOfOrder(matchedOld)) mark(now[matchedNew[m]].area);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i] && !hiddenBefore(i)) mark(was[i].area);
    // The commands at the start that stayed as they were, in their places.
    std::size_t same = 0;
    while (same < after.size() && same < before.size() && beforeKeys[same] == afterKeys[same] &&
           SameDrawing(before[same], after[same]) && was[same].area == now[same].area)
        ++same;
    if (under_.id != 0 && same < under_.length) DropUnder();

    // Regions (the scissor cuts every command exactly, so none has to grow): neighbours joined where the
    // rectangle around both holds few pixels besides theirs, then each cut apart from those before it, so
    // that no pixel is drawn twice.
    auto pixelsOf = [](const RectI& r) { return static_cast<long long>(r.w) * r.h; };
    const std::vector<RectI> marked = damage;
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t a = 0; a < damage.size() && !joined; ++a)
            for (std::size_t b = a + 1; b < damage.size() && !joined; ++b) {
                if (!Overlap(damage[a], damage[b], 8)) continue;
                const RectI both = Union(damage[a], damage[b]);
                const long long apart =
                    pixelsOf(damage[a]) + pixelsOf(damage[b]) - pixelsOf(Intersect(damage[a], damage[b]));
                if (pixelsOf(both) - apart > std::max(4096LL, apart / 4)) continue;
                damage[a] = both;
                damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(b));
                joined = true;
            }
    }
    std::vector<RectI> apart;
    for (const RectI& r : damage) {
        std::vector<RectI> pieces{r};
        for (const RectI& o : apart) {
            std::vector<RectI> left;
            for (const RectI& p : pieces) {
                const RectI both = Intersect(p, o);
                if (Empty(both)) {
                    left.push_back(p);
                    continue;
                }
                // The parts of p above, below, left and right of o.
                const RectI parts[4] = {{p.x, p.y, p.w, both.y - p.y},
                                        {p.x, both.y + both.h, p.w, p.y + p.h - (both.y + both.h)},
                                        {p.x, both.y, both.x - p.x, both.h},
                                        {both.x + both.w, both.y, p.x + p.w - (both.x + both.w), both.h}};
                for (const RectI& part : parts)
                    if (!Empty(part)) left.push_back(part);
            }
            pieces = std::move(left);
        }
        apart.insert(apart.end(), pieces.begin(), pieces.end());
    }
    damage = std::move(apart);
    if (damage.size() > 24) {
        // Too many pieces: every overlapping pair joined.
        damage = marked;
        JoinOverlapping(damage, 8);
    }
    if (damage.size() > 24) {
        RectI all = damage.front();
        for (const RectI& r : damage) all = Union(all, r);
        damage = {all};
    }
    const RectI screen{0, 0, w, h};
    long long pixels = 0;
    for (RectI& r : damage) {
        r = Intersect(r, screen);
        pixels += static_cast<long long>(r.w) * r.h;
    }
    // Most of the screen: a whole frame is as quick, unless the commands under the changes are kept as a
    // picture (or can be).
    const bool most = pixels * 10 > static_cast<long long>(w) * h * 7;
    // Unless an opaque command over the whole screen comes after them (a new screen's felt): all before it
    // is cut away where it lies under it, so the screen is drawn as one region with nothing kept.
    bool covered = false;
    if (most && under_.id == 0)
        for (std::size_t j = after.size(); j-- > same && !covered;)
            covered = !Empty(now[j].area) && Covers(now[j].placed, screen);
    if (most && under_.id == 0 && same < kLeastUnder && !covered) return false;
    if (pixels == 0) return true;  // the picture on the window is the new frame already
    if (!DrawIntoKept()) {
        keptValid_ = false;
        return false;
    }
    if (most) {
        if (under_.id == 0 && !covered && !MakeUnder(now, same, clearColor)) return false;
        damage = {screen};
    }
    UnclipWholeTarget();

    RedrawRegions(damage, after, now, clearColor);
    return true;
}

bool SdlRenderer::DrawChanges(const DrawList& shown, const DrawList& next, Color clearColor) {
    if (!software_ && drawChanges_ && renderer_) return DrawChangesAccelerated(shown, next, clearColor);
    if (!software_ || !drawChanges_ || !renderer_) return false;
    SDL_Surface* target = Target();
    if (!target || target != shownTarget_ || target->w != shownWidth_ || target->h != shownHeight_ ||
        !SoftwareRasterSupports(target))
        return false;
    // A frame as BeginFrame starts it, but on the picture as it stands.
    ++frame_;
    stats_ = {};
    pending_.clear();
    vertices_.clear();
    indices_.clear();
    batchTexture_ = nullptr;
    batchInfo_ = nullptr;
    batchClip_.reset();
    region_.reset();
    presentRects_.clear();
    UnclipWholeTarget();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    softwareTarget_ = target;

    using Entry = PlacedEntry;
    auto placeAll = [&](const std::vector<DrawItem>& items, bool exactness) {
        std::vector<Entry> out(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            Entry& e = out[i];
            const bool placed = items[i].kind == DrawItem::Kind::Quad ? Place(items[i].quad, e.placed)
                                                                      : Place(items[i].text, e.placed);
            if (!placed) continue;
            e.area = Footprint(e.placed);
            if (exactness && !Empty(e.area)) e.exact = ExactWhenCut(e.placed);
        }
        return out;
    };
    const auto& before = shown.Items();
    const auto& after = next.Items();
    const std::vector<Entry> was = placeAll(before, false);
    const std::vector<Entry> now = placeAll(after, true);

    // What differs: commands that came, went or changed, and those drawn over something they were under.
    std::vector<RectI> damage;
    auto mark = [&](const RectI& r) {
        if (!Empty(r)) damage.push_back(r);
    };
    const std::vector<ItemKey> beforeKeys = KeysOf(before), afterKeys = KeysOf(after);
    std::unordered_map<ItemKey, std::size_t, ItemKeyHash> at;
    at.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) at.emplace(beforeKeys[i], i);
    std::vector<bool> kept(before.size(), false);
    std::vector<std::size_t> matchedNew, matchedOld;  // commands in both lists, in the new order
    for (std::size_t j = 0; j < after.size(); ++j) {
        auto it = at.find(afterKeys[j]);
        if (it == at.end()) {
            mark(now[j].area);
            continue;
        }
        const std::size_t i = it->second;
        kept[i] = true;
        if (!SameDrawing(before[i], after[j]) || !(was[i].area == now[j].area)) {
            mark(was[i].area);
            mark(now[j].area);
        } else {
            matchedNew.push_back(j);
            matchedOld.push_back(i);
        }
    }
    // Of the unchanged commands, those outside the longest run that kept its order moved in the drawing
    // order: each pair that swapped has one of them there, and its area holds their overlap.
    for (std::size_t m : OutOfOrder(matchedOld)) mark(now[matchedNew[m]].area);
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!kept[i]) mark(was[i].area);

    // Regions: overlapping ones joined, grown until each holds whole every command that cannot be cut.
    const RectI screen{0, 0, target->w, target->h};
    for (int round = 0;; ++round) {
        JoinOverlapping(damage, 8);
        if (damage.size() > 24 || round > 64) {
            RectI all = damage.front();
            for (const RectI& r : damage) all = Union(all, r);
            damage = {all};
        }
        bool grown = false;
        for (const Entry& e : now) {
            if (e.exact || Empty(e.area)) continue;
            for (RectI& r : damage)
                if (Overlap(r, e.area) && !Contains(r, e.area)) {
                    r = Union(r, e.area);
                    grown = true;
                }
        }
        if (!grown) break;
    }
    long long pixels = 0;
    for (RectI& r : damage) {
        r = Intersect(r, screen);
        pixels += static_cast<long long>(r.w) * r.h;
    }
    // Most of the screen: a whole frame is as quick, and drawn in bands as one region when it can be.
    if (pixels * 10 > static_cast<long long>(screen.w) * screen.h * 6) {
        if (!OwnBlends()) return false;
        damage = {screen};
    }

    RedrawRegions(damage, after, now, clearColor);
    return true;
}

bool SdlRenderer::MakeUnder(const std::vector<PlacedEntry>& now, std::size_t length, Color clearColor) {
    DropUnder();
    BeforeTextureMade();
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                             keptWidth_, keptHeight_);
    if (!texture) return false;
    auto restore = [this] {
        SDL_SetRenderTarget(renderer_, drawingKept_ ? kept_ : nullptr);
        UnclipWholeTarget();
    };
    if (SDL_SetRenderTarget(renderer_, texture) != 0) {
        SDL_DestroyTexture(texture);
        restore();
        return false;
    }
    UnclipWholeTarget();
    ClearTarget(clearColor);
    region_.reset();
    // Each command apart from what the opaque ones drawn after it paint over, as regions are drawn.
    length = std::min(length, now.size());
    std::vector<Cover> covers(length);
    std::vector<std::size_t> covering;
    for (std::size_t j = 0; j < length; ++j) {
        if (Empty(now[j].area)) continue;
        covers[j] = CoverOf(now[j].placed);
        if (!covers[j].corners.empty()) covering.push_back(j);
    }
    const RectI screen{0, 0, keptWidth_, keptHeight_};
    std::size_t next = 0;  // the first of `covering` drawn after the present command
    for (std::size_t j = 0; j < length; ++j) {
        if (Empty(now[j].area)) continue;
        while (next < covering.size() && covering[next] <= j) ++next;
        if (next == covering.size() || !DrawUncovered(now[j].placed, screen, covering, next, covers))
            DrawPlaced(now[j].placed);
    }
    Flush();
    SDL_RenderFlush(renderer_);
    restore();
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const std::uint32_t id = nextId_++;
    Texture& t = textures_[id];
    t.texture = texture;
    t.id = id;
    t.width = t.storedWidth = keptWidth_;
    t.height = t.storedHeight = keptHeight_;
    t.opaque = true;  // (its colours are those of the frame; it is copied without blending)
    under_ = {id, length};
    return true;
}

void SdlRenderer::DropUnder() {
    if (under_.id != 0) Release(under_.id);
    under_ = {};
}

void SdlRenderer::RedrawRegions(const std::vector<RectI>& damage, const std::vector<DrawItem>& after,
                                const std::vector<PlacedEntry>& now, Color clearColor) {
    if (!software_) {
        RedrawRegionsTogether(damage, after, now, clearColor);
        return;
    }
    const SDL_Color clear = ToSdl(clearColor);
    for (const RectI& r : damage) {
        if (Empty(r)) continue;
        region_ = r;
        SetClip(r);
        if (RedrawRegionBanded(r, now, clearColor)) {
            for (std::size_t j = 0; j < after.size(); ++j) {
                if (Empty(now[j].area) || !Overlap(now[j].area, r)) continue;
                if (after[j].kind == DrawItem::Kind::Quad)
                    ++stats_.quads;
                else
                    ++stats_.texts;
            }
            ++stats_.regions;
            ++stats_.recordedRegions;
            stats_.regionPixels += static_cast<long long>(r.w) * r.h;
            presentRects_.push_back({r.x, r.y, r.w, r.h});
            continue;
        }
        const SDL_Rect fill{r.x, r.y, r.w, r.h};
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
        SDL_RenderFillRect(renderer_, &fill);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (Empty(now[j].area) || !Overlap(now[j].area, r)) continue;
            DrawPlaced(now[j].placed);
            if (after[j].kind == DrawItem::Kind::Quad)
                ++stats_.quads;
            else
                ++stats_.texts;
        }
        Flush();
        ++stats_.regions;
        stats_.regionPixels += static_cast<long long>(r.w) * r.h;
        presentRects_.push_back(fill);
    }
    region_.reset();
    presentPartly_ = true;
    EndFrame();
}

void SdlRenderer::RedrawRegionsTogether(const std::vector<RectI>& damage, const std::vector<DrawItem>& after,
                                        const std::vector<PlacedEntry>& now, Color clearColor) {
    const SDL_Color clear = ToSdl(clearColor);
    // What each command paints opaque, so that what lies under it need not be drawn.
    std::vector<Cover> covers(now.size());
    for (std::size_t j = 0; j < now.size(); ++j)
        if (!Empty(now[j].area)) covers[j] = CoverOf(now[j].placed);
    // The picture of the commands that stayed as they were at the start, when kept.
    const auto underTexture = under_.id != 0 ? textures_.find(under_.id) : textures_.end();
    const bool under = underTexture != textures_.end();
    Placed underPlaced;
    if (under) {
        const Texture& t = underTexture->second;
        underPlaced.texture = &t;
        underPlaced.id = under_.id;
        underPlaced.source = {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)};
        const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
        underPlaced.corners[0] = {0, 0};
        underPlaced.corners[1] = {w, 0};
        underPlaced.corners[2] = {w, h};
        underPlaced.corners[3] = {0, h};
        underPlaced.color = Color::White();
    }
    // The regions are apart, so the drawings of all of them go in one pass, each cut to its region's
    // bounds by its corners (in place of the scissor): a drawing joins the batch of the one before it
    // whatever region either lies in, and a frame binds each texture about once in a row of drawings.
    region_.reset();
    struct Region {
        RectI r;
        std::vector<std::size_t> drawn, covering;  // its commands, and those of them with a cover
        std::size_t at = 0, next = 0;              // the next of them, and the first cover after it
    };
    std::vector<Region> regions;
    regions.reserve(damage.size());
    for (const RectI& r : damage) {
        if (Empty(r)) continue;
        // A region whose first drawing is an opaque picture over all of it needs no clearing.
        std::size_t first = 0;
        while (first < after.size() && (Empty(now[first].area) || !Overlap(now[first].area, r))) ++first;
        Placed drawn = underPlaced;
        if (under) {
            // A flat black veil over all of the region, next above the kept picture (a backdrop fading in):
            // the picture is drawn darkened by the veil's alpha in its place, one pass for the two and the
            // same blend (picture * (1 - alpha) + black * alpha).
            std::size_t next = under_.length;
            while (next < after.size() && (Empty(now[next].area) || !Overlap(now[next].area, r))) ++next;
            first = std::max(first, under_.length);
            if (next < after.size() && BlackVeil(now[next].placed, r)) {
                const float keep = static_cast<float>(255 - ToSdl(now[next].placed.color).a) / 255.0f;
                drawn.color = Color{keep, keep, keep, 1};
                first = std::max(first, next + 1);
                ++stats_.veiled;
                ++stats_.quads;
            }
        }
        Region& g = regions.emplace_back();
        g.r = r;
        for (std::size_t j = first; j < after.size(); ++j) {
            if (Empty(now[j].area) || !Overlap(now[j].area, r)) continue;
            g.drawn.push_back(j);
            if (!covers[j].corners.empty()) g.covering.push_back(j);
        }
        if (under) {
            // Apart from what the opaque drawings above it paint over (a panel over the darkened table): the
            // picture is as large as the region, so a cut that takes off a twentieth of it is worth its
            // edges.
            if (g.covering.empty() || !DrawUncovered(drawn, r, g.covering, 0, covers, kLeastUnderShare))
                DrawPlacedIn(drawn, r);
        } else if (first == after.size() || !Covers(now[first].placed, r)) {
            const SDL_Rect fill{r.x, r.y, r.w, r.h};
            SetClip(std::nullopt);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
            SDL_RenderFillRect(renderer_, &fill);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
        ++stats_.regions;
        stats_.regionPixels += static_cast<long long>(r.w) * r.h;
        presentRects_.push_back({r.x, r.y, r.w, r.h});
    }
    // Each command in its turn, in every region it lies in.
    for (std::size_t j = 0; j < after.size(); ++j)
        for (Region& g : regions) {
            if (g.at == g.drawn.size() || g.drawn[g.at] != j) continue;
            ++g.at;
            while (g.next < g.covering.size() && g.covering[g.next] <= j) ++g.next;
            if (g.next == g.covering.size() || !DrawUncovered(now[j].placed, g.r, g.covering, g.next, covers))
                DrawPlacedIn(now[j].placed, g.r);
            if (after[j].kind == DrawItem::Kind::Quad)
                ++stats_.quads;
            else
                ++stats_.texts;
        }
    Flush();
    presentPartly_ = true;
    EndFrame();
}

void SdlRenderer::SetBandThreads(int threads, long long smallestBanded) {
    bandThreads_ = std::max(0, threads);
    smallestBanded_ = smallestBanded;
    bandPool_.reset();
}

bool SdlRenderer::Unrecordable() {
    if (!recording_) return false;
    recordFailed_ = true;
    return true;
}

bool SdlRenderer::ScalePending() {
    if (pendingScales_.empty()) return true;
    // The largest first, so that no thread is left with a large one at the end.
    std::sort(pendingScales_.begin(), pendingScales_.end(), [](const PendingScale& a, const PendingScale& b) {
        return a.into->w * a.into->h > b.into->w * b.into->h;
    });
    std::vector<char> failed(pendingScales_.size(), 0);
    bandPool_->Run(static_cast<int>(pendingScales_.size()), [&](int i) {
        PendingScale& p = pendingScales_[static_cast<std::size_t>(i)];
        SDL_Rect from = p.source;
        failed[static_cast<std::size_t>(i)] = SDL_SoftStretchLinear(p.from, &from, p.into, nullptr) != 0;
    });
    bool ok = true;
    for (std::size_t i = 0; i < pendingScales_.size(); ++i) {
        if (!failed[i]) continue;
        // Left to the drawing without bands (which tries again, and leaves it to SDL if that fails too).
        ok = false;
        auto it = scaledCopies_.find(pendingScales_[i].key);
        if (it != scaledCopies_.end()) {
            scaledCopyBytes_ -= it->second.bytes;
            scaledCopies_.erase(it);
        }
    }
    pendingScales_.clear();
    return ok;
}

bool SdlRenderer::RedrawRegionBanded(const RectI& r, const std::vector<PlacedEntry>& now, Color clearColor) {
    if (!software_ || !OwnBlends()) return false;
    if (!bandPool_) {
        bandPool_ = std::make_unique<BandPool>(bandThreads_ > 0 ? bandThreads_ : BandPool::DefaultThreads());
        // SDL's linear stretch notes on its first use which of its loops this processor takes: that first
        // use is here, before any is made on the band threads.
        SurfacePtr a(SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888));
        SurfacePtr b(SDL_CreateRGBSurfaceWithFormat(0, 3, 3, 32, SDL_PIXELFORMAT_ARGB8888));
        if (a && b) SDL_SoftStretchLinear(a.get(), nullptr, b.get(), nullptr);
    }
    // The region's drawings are recorded as the drawing below would make them, then drawn in bands.
    const FrameStats before = stats_;
    bandOps_.Clear();
    recording_ = &bandOps_;
    recordFailed_ = false;
    const SDL_Rect fill{r.x, r.y, r.w, r.h};
    const SDL_Color clear = ToSdl(clearColor);
    // (The clearing fill as SDL makes it: the colour mapped to the target's pixels, not blended.)
    bandOps_.Fill(fill, fill, SDL_MapRGBA(softwareTarget_->format, clear.r, clear.g, clear.b, clear.a));
    for (const PlacedEntry& e : now) {
        if (recordFailed_) break;
        if (Empty(e.area) || !Overlap(e.area, r)) continue;
        DrawPlaced(e.placed);
    }
    if (!recordFailed_) DrawPendingTurned(nullptr);
    pending_.clear();
    recording_ = nullptr;
    if (!ScalePending()) recordFailed_ = true;
    if (recordFailed_) {
        stats_ = before;
        bandOps_.Clear();
        return false;
    }
    SDL_RenderFlush(renderer_);  // (nothing of SDL's is queued for this region; anything before lands first)
    bandPool_->Draw(bandOps_, softwareTarget_, fill, smallestBanded_);
    bandOps_.Clear();
    return true;
}

bool SdlRenderer::Place(const QuadCommand& quad, Placed& out) const {
    if (ClipEmpty(quad.clip) || quad.color.a <= 0 || !FiniteCorners(quad.corners)) return false;
    out.texture = nullptr;
    out.id = 0;
    if (quad.texture.Valid()) {
        auto it = textures_.find(quad.texture.id);
        if (it == textures_.end()) return false;  // a texture from before ClearTextures: nothing to show
        out.texture = &it->second;
        out.id = quad.texture.id;
    }
    out.source = quad.source;
    std::copy(std::begin(quad.corners), std::end(quad.corners), std::begin(out.corners));
    out.color = quad.color;
    out.clip = quad.clip;
    return true;
}

RectI SdlRenderer::Footprint(const Placed& p) const {
    float minX = p.corners[0].x, maxX = minX, minY = p.corners[0].y, maxY = minY;
    for (const Vec2& c : p.corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    // Two pixels of margin: filtering and the rounding of copies reach no further.
    auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1e7f, 1e7f)); };
    const int x0 = whole(std::floor(minX)) - 2, y0 = whole(std::floor(minY)) - 2;
    const int x1 = whole(std::ceil(maxX)) + 2, y1 = whole(std::ceil(maxY)) + 2;
    RectI r = Intersect({x0, y0, x1 - x0, y1 - y0}, {0, 0, shownWidth_, shownHeight_});
    if (p.clip) r = Intersect(r, *p.clip);
    return r;
}

bool SdlRenderer::ExactWhenCut(const Placed& p) {
    if (!software_) return false;
    const Vec2(&c)[4] = p.corners;
    if (AxisAligned(c)) {
        const float w = std::abs(c[1].x - c[0].x), h = std::abs(c[3].y - c[0].y);
        if (w <= 0 || h <= 0 || !p.texture) return true;       // nothing, or a fill
        if (c[1].x < c[0].x || c[3].y < c[0].y) return false;  // mirrored copies are scaled by SDL
        const SDL_Rect src = SourcePixels(p.source);
        const SDL_FRect dst{std::min(c[0].x, c[1].x), std::min(c[0].y, c[3].y), w, h};
        if (p.texture->pixels && w * h >= kLargeCopyPixels &&
            FindLargeCopy(p.texture->id, *p.texture, src, dst, ToSdl(p.color), p.clip))
            return true;
        if (StraightCopy(src, dst)) return true;
        int outW = 0, outH = 0;
        OutputSize(outW, outH);
        if (!ownBlits_ || !ScaledWhole(*p.texture, src, dst, p.clip, outW, outH)) return false;
        // On show, whether or not its region is redrawn: its kept copy stays.
        auto kept = scaledCopies_.find(ScaledKey{p.texture->id, src.x, src.y, src.w, src.h,
                                                 static_cast<int>(dst.w), static_cast<int>(dst.h)});
        if (kept != scaledCopies_.end()) kept->second.lastFrame = frame_;
        return true;
    }
    const std::shared_ptr<SDL_Surface>& pixels = p.texture ? p.texture->pixels : white_;
    return softwareTarget_ && pixels && CanDrawTexturedQuad(softwareTarget_, pixels.get(), c);
}

void SdlRenderer::DrawPlaced(const Placed& p) {
    if (software_ && (DrawAxisAligned(p.texture, p.source, p.corners, p.color, p.clip) ||
                      DrawTurned(p.texture, p.source, p.corners, p.color, p.clip, p.id)))
        return;
    if (recording_) {
        // Drawn by SDL in its turn (a batch of its own), between the bands of what comes before and after.
        recording_->Serial([this, p] {
            DrawPlaced(p);
            Flush();
            SDL_RenderFlush(renderer_);
        });
        return;
    }
    if (JoinBatch(p)) PushQuad(p.texture, p.source, p.corners, p.color);
}

bool SdlRenderer::JoinBatch(const Placed& p) {
    DrawPendingTurned(nullptr);
    SDL_Texture* native = p.texture ? p.texture->texture : nullptr;
    // (The GPU's scissor cuts a command exactly; in software such commands are held whole by their region.)
    const std::optional<RectI> clip = software_ ? p.clip : Cut(p.clip);
    if (ClipEmpty(clip)) return false;
    const DrawMode mode = ModeOf(p);
    if (native != batchTexture_ || clip != batchClip_ || mode.opaque != batchMode_.opaque ||
        mode.straight != batchMode_.straight) {
        Flush();
        batchTexture_ = native;
        batchInfo_ = p.texture;
        batchMode_ = mode;
        batchClip_ = clip;
    }
    return true;
}

SdlRenderer::Cover SdlRenderer::CoverOf(const Placed& p) {
    Cover cover;
    const Vec2(&c)[4] = p.corners;
    if (software_ || ToSdl(p.color).a != 255 || !Parallelogram(c)) return cover;
    const Vec2 ex = c[1] - c[0], ey = c[3] - c[0];
    const float width = ex.Length(), height = ey.Length();
    if (width < 4 || height < 4) return cover;
    // The part across the quad (0..1 each way) that comes out opaque: half a pixel in from its edges for a
    // fill or an opaque picture, the opaque inside of the source (less a margin) for any other picture.
    float u0 = 0.5f / width, v0 = 0.5f / height, u1 = 1 - u0, v1 = 1 - v0;
    if (const Texture* t = p.texture; t && !t->opaque) {
        if (t->opaqueBlocks.empty() || !(p.source.w >= 8) || !(p.source.h >= 8)) return cover;
        const auto key = std::make_tuple(p.id, p.source.x, p.source.y, p.source.w, p.source.h);
        auto it = interiors_.find(key);
        if (it == interiors_.end()) {
            Interior found;
            // The smallest inset of the source inside which every block is opaque.
            const int sx0 = std::clamp(static_cast<int>(std::floor(p.source.x)), 0, t->width - 1);
            const int sy0 = std::clamp(static_cast<int>(std::floor(p.source.y)), 0, t->height - 1);
            const int sx1 =
                std::clamp(static_cast<int>(std::ceil(p.source.x + p.source.w)) - 1, sx0, t->width - 1);
            const int sy1 =
                std::clamp(static_cast<int>(std::ceil(p.source.y + p.source.h)) - 1, sy0, t->height - 1);
            auto opaque = [&](int x0, int y0, int x1, int y1) {  // pixels, inclusive
                for (int by = y0 / kOpaqueBlock; by <= y1 / kOpaqueBlock; ++by)
                    for (int bx = x0 / kOpaqueBlock; bx <= x1 / kOpaqueBlock; ++bx)
                        if (!t->opaqueBlocks[static_cast<std::size_t>(by) * t->blocksWide + bx]) return false;
                return true;
            };
            const int limit = std::min(sx1 - sx0, sy1 - sy0) / 4;
            int inset = 0;
            while (inset <= limit && !opaque(sx0 + inset, sy0 + inset, sx1 - inset, sy1 - inset)) ++inset;
            if (inset <= limit) {
                const float x0 = static_cast<float>(sx0 + inset) + kCoverMargin;
                const float x1 = static_cast<float>(sx1 - inset + 1) - kCoverMargin;
                const float y0 = static_cast<float>(sy0 + inset) + kCoverMargin;
                const float y1 = static_cast<float>(sy1 - inset + 1) - kCoverMargin;
                if (x0 < x1 && y0 < y1) {
                    found.found = true;
                    found.u0 = (x0 - p.source.x) / p.source.w;
                    found.u1 = (x1 - p.source.x) / p.source.w;
                    found.v0 = (y0 - p.source.y) / p.source.h;
                    found.v1 = (y1 - p.source.y) / p.source.h;
                }
            }
            it = interiors_.emplace(key, found).first;
        }
        if (!it->second.found) return cover;
        u0 = std::max(u0, it->second.u0), u1 = std::min(u1, it->second.u1);
        v0 = std::max(v0, it->second.v0), v1 = std::min(v1, it->second.v1);
        if (u0 >= u1 || v0 >= v1) return cover;
    }
    const Vec2 at[4] = {c[0] + ex * u0 + ey * v0, c[0] + ex * u1 + ey * v0, c[0] + ex * u1 + ey * v1,
                        c[0] + ex * u0 + ey * v1};
    CutPiece piece = QuadPiece(at);
    if (p.clip)
        piece =
            CutToRect(piece, static_cast<float>(p.clip->x), static_cast<float>(p.clip->y),
                      static_cast<float>(p.clip->x + p.clip->w), static_cast<float>(p.clip->y + p.clip->h));
    if (piece.size() < 3) return cover;
    cover.x0 = cover.x1 = piece[0].p.x;
    cover.y0 = cover.y1 = piece[0].p.y;
    for (const CutCorner& k : piece) {
        cover.corners.push_back(k.p);
        cover.x0 = std::min(cover.x0, k.p.x), cover.x1 = std::max(cover.x1, k.p.x);
        cover.y0 = std::min(cover.y0, k.p.y), cover.y1 = std::max(cover.y1, k.p.y);
    }
    return cover;
}

bool SdlRenderer::DrawUncovered(const Placed& p, const RectI& r, const std::vector<std::size_t>& covering,
                                std::size_t from, const std::vector<Cover>& covers, float leastShare) {
    if (software_ || !Parallelogram(p.corners)) return false;
    // What of the quad the region holds (its pieces are cut to the region's bounds), and its bounds.
    std::vector<CutPiece> pieces{CutToRect(QuadPiece(p.corners), static_cast<float>(r.x),
                                           static_cast<float>(r.y), static_cast<float>(r.x + r.w),
                                           static_cast<float>(r.y + r.h))};
    if (pieces.front().size() < 3) return false;
    const float before = std::abs(TwiceArea(pieces.front())) / 2;
    float x0 = pieces.front()[0].p.x, x1 = x0, y0 = pieces.front()[0].p.y, y1 = y0;
    for (const CutCorner& k : pieces.front()) {
        x0 = std::min(x0, k.p.x), x1 = std::max(x1, k.p.x);
        y0 = std::min(y0, k.p.y), y1 = std::max(y1, k.p.y);
    }
    // The least a cut must take off to be made; what the covers' bounds overlap of the quad's is the most
    // they can take off, so when that falls short nothing is cut (a whole cover over it never does).
    const float least = std::max(kLeastCut, before * leastShare);
    float reach = 0;
    for (std::size_t at = from; at < covering.size() && reach < least; ++at) {
        const Cover& cover = covers[covering[at]];
        if (cover.corners.empty()) continue;
        reach += std::max(0.f, std::min(cover.x1, x1) - std::max(cover.x0, x0)) *
                 std::max(0.f, std::min(cover.y1, y1) - std::max(cover.y0, y0));
    }
    if (reach < least && reach < before) return false;
    const CutPiece whole = pieces.front();
    bool removed = false;
    for (std::size_t at = from; at < covering.size(); ++at) {
        const Cover& cover = covers[covering[at]];
        if (cover.corners.empty() || cover.x1 <= x0 || cover.x0 >= x1 || cover.y1 <= y0 || cover.y0 >= y1)
            continue;
        removed = SubtractConvex(pieces, cover.corners) || removed;
        if (pieces.empty() || pieces.size() > kMostPieces) break;
    }
    if (!removed) return false;
    Watch(p.texture, p.source, p.corners);
    if (pieces.empty()) return true;  // painted over whole
    // Cut only where that leaves much less to draw, counting what the pieces' triangles and edges cost
    // beyond the whole quad's two triangles and its edges.
    float left = 0, added = 0;
    auto perimeter = [](const CutPiece& piece) {
        float sum = 0;
        for (std::size_t i = 0; i < piece.size(); ++i)
            sum += Distance(piece[i].p, piece[(i + 1) % piece.size()].p);
        return sum;
    };
    for (const CutPiece& piece : pieces) {
        left += std::abs(TwiceArea(piece)) / 2;
        added += kTrianglePixels * static_cast<float>(piece.size()) + kEdgePixels * perimeter(piece);
    }
    added -= kTrianglePixels * 2 + kEdgePixels * perimeter(whole);
    if (before - left < std::max(least, added)) return false;
    ShareCorners(pieces);
    if (JoinBatch(p)) PushPieces(p, pieces);
    return true;
}

void SdlRenderer::PushPieces(const Placed& p, std::vector<CutPiece>& pieces) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (const Texture* t = p.texture; t && t->width > 0 && t->height > 0) {
        u0 = p.source.x / t->width;
        v0 = p.source.y / t->height;
        u1 = (p.source.x + p.source.w) / t->width;
        v1 = (p.source.y + p.source.h) / t->height;
    }
    const SDL_Color color = ToSdl(p.color);
    std::vector<int> triangles;
    for (CutPiece& piece : pieces) {
        if (piece.size() < 3) continue;
        const int base = static_cast<int>(vertices_.size());
        triangles.clear();
        FanTriangles(piece, triangles);
        for (const CutCorner& k : piece)
            vertices_.push_back({{k.p.x, k.p.y}, color, {u0 + (u1 - u0) * k.s, v0 + (v1 - v0) * k.t}});
        for (int i : triangles) indices_.push_back(base + i);
    }
}

void SdlRenderer::DrawPlacedIn(const Placed& p, const RectI& r) {
    const Vec2(&c)[4] = p.corners;
    float minX = c[0].x, maxX = minX, minY = c[0].y, maxY = minY;
    for (const Vec2& k : c) {
        minX = std::min(minX, k.x), maxX = std::max(maxX, k.x);
        minY = std::min(minY, k.y), maxY = std::max(maxY, k.y);
    }
    const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
    const float x1 = static_cast<float>(r.x + r.w), y1 = static_cast<float>(r.y + r.h);
    if (minX >= x0 && maxX <= x1 && minY >= y0 && maxY <= y1) {
        DrawPlaced(p);  // inside the region whole
        return;
    }
    if (!JoinBatch(p)) return;
    Watch(p.texture, p.source, c);
    // Cut to the region: a parallelogram as one piece (its texels lie on it the same way throughout), any
    // other quad as the two triangles the GPU would draw it as.
    std::vector<CutPiece> pieces;
    if (Parallelogram(c)) {
        pieces.push_back(CutToRect(QuadPiece(c), x0, y0, x1, y1));
    } else {
        pieces.push_back(CutToRect({{c[0], 0, 0}, {c[1], 1, 0}, {c[2], 1, 1}}, x0, y0, x1, y1));
        pieces.push_back(CutToRect({{c[0], 0, 0}, {c[2], 1, 1}, {c[3], 0, 1}}, x0, y0, x1, y1));
    }
    PushPieces(p, pieces);
}

SdlRenderer::DrawMode SdlRenderer::ModeOf(const Placed& p) const {
    DrawMode mode;
    const Texture* t = p.texture;
    if (software_ || !t || !t->opaque || ToSdl(p.color).a != 255) return mode;
    mode.opaque = true;
    // Straight: not turned or mirrored, on whole pixels, each texel of the texture on one pixel.
    const Vec2(&c)[4] = p.corners;
    if (!AxisAligned(c) || c[1].x <= c[0].x || c[3].y <= c[0].y || t->width <= 0 || t->height <= 0)
        return mode;
    const float kx = static_cast<float>(t->storedWidth) / t->width;
    const float ky = static_cast<float>(t->storedHeight) / t->height;
    const float sx = p.source.x * kx, sy = p.source.y * ky, sw = p.source.w * kx, sh = p.source.h * ky;
    auto whole = [](float v) { return std::abs(v - std::round(v)) < 1e-3f; };
    mode.straight = whole(c[0].x) && whole(c[0].y) && whole(sx) && whole(sy) &&
                    std::abs((c[1].x - c[0].x) - sw) < 1e-3f && std::abs((c[3].y - c[0].y) - sh) < 1e-3f;
    return mode;
}

bool SdlRenderer::Covers(const Placed& p, const RectI& area) const {
    return ModeOf(p).opaque && FillsWhole(p.corners, p.clip, area);
}

bool SdlRenderer::BlackVeil(const Placed& p, const RectI& area) const {
    if (p.texture) return false;
    const SDL_Color c = ToSdl(p.color);
    return c.r == 0 && c.g == 0 && c.b == 0 && FillsWhole(p.corners, p.clip, area);
}

void SdlRenderer::SetClip(const std::optional<RectI>& clip) {
    if (clipApplied_ && appliedClip_ == clip) return;
    if (clip) {
        const SDL_Rect r{clip->x, clip->y, clip->w, clip->h};
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    appliedClip_ = clip;
    clipApplied_ = true;
}

void SdlRenderer::Flush() {
    DrawPendingTurned(nullptr);
    if (indices_.empty() || !renderer_ || Unrecordable()) {
        vertices_.clear();
        indices_.clear();
        return;
    }
    SetClip(batchClip_);
    if (batchInfo_ && batchTexture_ && !software_) {
        // The blend mode goes with each queued draw; the filter is set on the texture at once, so the draws
        // queued before keep theirs by going first.
        if (batchInfo_->blending == batchMode_.opaque) {
            SDL_SetTextureBlendMode(batchTexture_,
                                    batchMode_.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            batchInfo_->blending = !batchMode_.opaque;
        }
        if (batchInfo_->nearest != batchMode_.straight) {
            SDL_RenderFlush(renderer_);
            SDL_SetTextureScaleMode(batchTexture_,
                                    batchMode_.straight ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            batchInfo_->nearest = batchMode_.straight;
        }
    }
    if (countFilled_ && !software_) {
        // What the GPU fills: each triangle cut to the clip (the window when there is none).
        const RectI clip = batchClip_ ? *batchClip_ : RectI{0, 0, shownWidth_, shownHeight_};
        double filled = 0;
        CutPiece triangle(3);
        for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
            for (std::size_t k = 0; k < 3; ++k) {
                const SDL_FPoint& at = vertices_[static_cast<std::size_t>(indices_[i + k])].position;
                triangle[k] = {{at.x, at.y}, 0, 0};
            }
            const CutPiece inside =
                CutToRect(triangle, static_cast<float>(clip.x), static_cast<float>(clip.y),
                          static_cast<float>(clip.x + clip.w), static_cast<float>(clip.y + clip.h));
            filled += std::abs(TwiceArea(inside)) / 2;
        }
        stats_.filledPixels += std::llround(filled);
    }
    if (SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size())) != 0) {
        Platform::LogWarn("Renderer", std::string("Drawing failed: ") + SDL_GetError());
    }
    ++stats_.batches;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::PushQuad(const Texture* texture, const Rect& source, const Vec2 (&corners)[4],
                           Color color) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (texture && texture->width > 0 && texture->height > 0) {
        u0 = source.x / texture->width;
        v0 = source.y / texture->height;
        u1 = (source.x + source.w) / texture->width;
        v1 = (source.y + source.h) / texture->height;
    }
    Watch(texture, source, corners);
    const SDL_Color c = ToSdl(color);
    const int base = static_cast<int>(vertices_.size());
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) vertices_.push_back({{corners[i].x, corners[i].y}, c, {us[i], vs[i]}});
    for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SdlRenderer::Watch(const Texture* texture, const Rect& source, const Vec2 (&corners)[4]) {
    if (texture && texture->watched && source.w > 0 && source.h > 0) {
        const float scale = std::max(Distance(corners[0], corners[1]) / source.w,
                                     Distance(corners[0], corners[3]) / source.h);
        texture->largestDraw = std::max(texture->largestDraw, scale);
        if (texture->firstDrawn == 0) texture->firstDrawn = frame_;
    }
}

void SdlRenderer::DrawQuad(const QuadCommand& quad) {
    Placed placed;
    if (!Place(quad, placed)) return;
    DrawPlaced(placed);
    ++stats_.quads;
}

bool SdlRenderer::Place(const TextCommand& cmd, Placed& out) {
    if (ClipEmpty(cmd.clip) || cmd.text.empty() || !(cmd.pixelSize > 0) || cmd.color.a <= 0 ||
        !FiniteCorners(cmd.corners))
        return false;
    const Vec2 tl = cmd.corners[0], tr = cmd.corners[1], bl = cmd.corners[3];
    const float rw = Distance(tl, tr), rh = Distance(tl, bl);
    const int points = TextEngine::PointSizeFor(cmd.pixelSize);
    const float factor = cmd.pixelSize / static_cast<float>(points);
    const int wrapWidth = cmd.wrap && rw > 0 ? static_cast<int>(std::floor(rw / factor)) : 0;

    std::string key;
    key.reserve(cmd.text.size() + cmd.font.size() + 24);
    key += cmd.font;
    key += '\x1f';
    key += std::to_string(points);
    key += cmd.bold ? 'b' : 'r';
    key += std::to_string(wrapWidth);
    key += static_cast<char>('0' + static_cast<int>(cmd.align));
    key += '\x1f';
    key += cmd.text;

    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        TextEntry entry;
        const auto layout = text_.Layout(cmd.text, cmd.font, points, cmd.bold, static_cast<float>(wrapWidth));
        if (auto surface = text_.Render(layout, cmd.font, cmd.bold, cmd.align)) {
            std::shared_ptr<SDL_Surface> kept;
            if (SDL_Texture* t = MakeTexture(surface.get(), kept)) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                entry.textureId = Register(t, surface.get(), std::move(kept));
                entry.width = surface->w;
                entry.height = surface->h;
                entry.bytes = static_cast<std::size_t>(surface->w) * surface->h * 4;
                textCacheBytes_ += entry.bytes;
            }
        }
        ++stats_.textRenders;
        it = textCache_.emplace(std::move(key), entry).first;
    }
    TextEntry& entry = it->second;
    entry.lastFrame = frame_;
    if (entry.textureId == 0) return false;
    auto tex = textures_.find(entry.textureId);
    if (tex == textures_.end()) return false;

    const float bw = entry.width * factor, bh = entry.height * factor;
    const float x0 = cmd.align == HAlign::Left ? 0 : cmd.align == HAlign::Right ? rw - bw : (rw - bw) / 2;
    const float y0 = cmd.valign == VAlign::Top ? 0 : cmd.valign == VAlign::Bottom ? rh - bh : (rh - bh) / 2;
    const Vec2 ex = rw > 1e-4f ? (tr - tl) / rw : Vec2{1, 0};
    const Vec2 ey = rh > 1e-4f ? (bl - tl) / rh : Vec2{-ex.y, ex.x};
    const Vec2 origin = tl + ex * x0 + ey * y0;
    out.corners[0] = origin;
    out.corners[1] = origin + ex * bw;
    out.corners[2] = origin + ex * bw + ey * bh;
    out.corners[3] = origin + ey * bh;
    out.texture = &tex->second;
    out.id = 0;  // (no opaque interior worth looking for in a text)
    out.source = {0, 0, static_cast<float>(entry.width), static_cast<float>(entry.height)};
    out.color = cmd.color;
    out.clip = cmd.clip;
    return true;
}

void SdlRenderer::DrawText(const TextCommand& cmd) {
    Placed placed;
    if (!Place(cmd, placed)) return;
    DrawPlaced(placed);
    ++stats_.texts;
}

bool SdlRenderer::DrawAxisAligned(const Texture* texture, const Rect& source, const Vec2 (&c)[4], Color color,
                                  const std::optional<RectI>& clip) {
    // Only rectangles that are not turned (mirrored ones are fine): the edges run along the axes.
    if (!AxisAligned(c)) return false;
    const float w = std::abs(c[1].x - c[0].x), h = std::abs(c[3].y - c[0].y);
    if (w <= 0 || h <= 0) return true;  // nothing to draw
    Flush();                            // keep the drawing order with any pending batch
    const SDL_FRect dst{std::min(c[0].x, c[1].x), std::min(c[0].y, c[3].y), w, h};
    const SDL_Color k = ToSdl(color);
    if (texture == nullptr) {
        if (k.a != 255 && OwnBlends()) {
            // The rectangle as SDL's software renderer takes it (x and y truncated, at least a pixel).
            const SDL_Rect r{static_cast<int>(dst.x), static_cast<int>(dst.y),
                             std::max(static_cast<int>(dst.w), 1), std::max(static_cast<int>(dst.h), 1)};
            if (recording_) {
                recording_->BlendFill(DirectClip(clip), r, k);
            } else {
                SDL_RenderFlush(renderer_);
                BlendFill(softwareTarget_, DirectClip(clip), r, k);
            }
            ++stats_.rectDraws;
            return true;
        }
        if (recording_ && OwnBlends()) {
            // An opaque fill, as SDL makes it: the same rectangle, the colour mapped, not blended.
            const SDL_Rect r{static_cast<int>(dst.x), static_cast<int>(dst.y),
                             std::max(static_cast<int>(dst.w), 1), std::max(static_cast<int>(dst.h), 1)};
            recording_->Fill(DirectClip(clip), r, SDL_MapRGBA(softwareTarget_->format, k.r, k.g, k.b, k.a));
            ++stats_.rectDraws;
            return true;
        }
        if (Unrecordable()) return true;
        SetClip(Cut(clip));
        SDL_SetRenderDrawBlendMode(renderer_, k.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
        SDL_RenderFillRectF(renderer_, &dst);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    } else {
        const SDL_Rect src = SourcePixels(source);
        int flip = SDL_FLIP_NONE;
        if (c[1].x < c[0].x) flip |= SDL_FLIP_HORIZONTAL;
        if (c[3].y < c[0].y) flip |= SDL_FLIP_VERTICAL;
        if (flip == SDL_FLIP_NONE && texture->pixels && w * h >= kLargeCopyPixels &&
            DrawLargeOpaque(texture->id, *texture, src, dst, k, clip)) {
            ++stats_.rectDraws;
            return true;
        }
        if (flip == SDL_FLIP_NONE && !StraightCopy(src, dst) &&
            DrawScaledWhole(*texture, src, dst, k, clip)) {
            ++stats_.rectDraws;
            return true;
        }
        if (flip == SDL_FLIP_NONE && StraightCopy(src, dst) && OwnBlends() && src.x >= 0 && src.y >= 0 &&
            src.x + src.w <= texture->pixels->w && src.y + src.h <= texture->pixels->h) {
            const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), src.w, src.h};
            if (recording_) {
                recording_->BlendCopy(DirectClip(clip), texture->pixels.get(), src.x, src.y, to, k);
            } else {
                SDL_RenderFlush(renderer_);
                BlendCopy(softwareTarget_, DirectClip(clip), texture->pixels.get(), src.x, src.y, src.w,
                          src.h, to.x, to.y, k);
            }
            ++stats_.rectDraws;
            return true;
        }
        // A straight copy can be cut to the region being redrawn; a scaled one is drawn whole (the region
        // holds it), since cutting a scaled copy moves its sampling.
        const std::optional<RectI> sdlClip =
            flip == SDL_FLIP_NONE && StraightCopy(src, dst) ? Cut(clip) : clip;
        SDL_Texture* native = texture->texture;
        auto copy = [this, sdlClip, native, k, src, dst, flip] {
            SetClip(sdlClip);
            SDL_SetTextureColorMod(native, k.r, k.g, k.b);
            SDL_SetTextureAlphaMod(native, k.a);
            if (flip == SDL_FLIP_NONE)
                SDL_RenderCopyF(renderer_, native, &src, &dst);
            else
                SDL_RenderCopyExF(renderer_, native, &src, &dst, 0, nullptr,
                                  static_cast<SDL_RendererFlip>(flip));
        };
        if (recording_) {
            // Drawn by SDL in its turn, between the bands of what comes before and after it.
            recording_->Serial([this, copy] {
                copy();
                SDL_RenderFlush(renderer_);
            });
        } else {
            copy();
        }
    }
    ++stats_.rectDraws;
    return true;
}

bool SdlRenderer::DrawLargeOpaque(std::uint32_t id, const Texture& texture, const SDL_Rect& src,
                                  const SDL_FRect& dst, SDL_Color k, const std::optional<RectI>& clip) {
    LargeCopy* entry = FindLargeCopy(id, texture, src, dst, k, clip);
    if (!entry) return false;
    if (entry->scaled || !entry->rows.empty()) ++stats_.largeCopies;
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    const SDL_Rect to{x, y, w, h};
    if (!entry->rows.empty()) {
        // Only the rows the clip (cut to the region being redrawn) lets through, each a fill.
        int top = y, bottom = y + h;
        if (const std::optional<RectI> cut = Cut(clip)) {
            top = std::max(top, cut->y);
            bottom = std::min(bottom, cut->y + cut->h);
        }
        auto pixel = [&](int row) { return entry->rows[static_cast<std::size_t>(row - y)]; };
        if (recording_) {
            const SDL_Rect within = DirectClip(clip);
            for (int row = top; row < bottom; ++row) {
                const std::uint32_t c = pixel(row);
                recording_->Fill(within, SDL_Rect{x, row, w, 1},
                                 SDL_MapRGBA(softwareTarget_->format, (c >> 16) & 0xff, (c >> 8) & 0xff,
                                             c & 0xff, c >> 24));
            }
            return true;
        }
        SetClip(Cut(clip));
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        for (int row = top; row < bottom; ++row) {
            const std::uint32_t c = pixel(row);
            SDL_SetRenderDrawColor(renderer_, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff, c >> 24);
            const SDL_Rect line{x, row, w, 1};
            SDL_RenderFillRect(renderer_, &line);
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return true;
    }
    if (recording_) {
        // The copy SDL makes: unblended, each pixel taken as it is.
        SDL_Surface* from = entry->scaled ? entry->scaledPixels.get() : texture.pixels.get();
        if (!from || SDL_MUSTLOCK(from) || from->format->format != softwareTarget_->format->format) {
            Unrecordable();
            return true;
        }
        recording_->Copy(DirectClip(clip), from, entry->scaled ? 0 : src.x, entry->scaled ? 0 : src.y, to);
        return true;
    }
    SetClip(Cut(clip));  // a copy without scaling: cutting it leaves every pixel as it is
    if (entry->scaled) {
        const SDL_Rect from{0, 0, w, h};
        SDL_RenderCopy(renderer_, entry->scaled, &from, &to);
    } else {
        SDL_SetTextureColorMod(texture.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture.texture, 255);
        SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, texture.texture, &src, &to);
        // The copy is queued: the texture keeps blending for later quads by a flush now.
        SDL_RenderFlush(renderer_);
        SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
    }
    return true;
}

SdlRenderer::LargeCopy* SdlRenderer::FindLargeCopy(std::uint32_t id, const Texture& texture,
                                                   const SDL_Rect& src, const SDL_FRect& dst, SDL_Color k,
                                                   const std::optional<RectI>& clip) {
    if (k.r != 255 || k.g != 255 || k.b != 255 || k.a != 255) return nullptr;
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (dst.x != std::floor(dst.x) || dst.y != std::floor(dst.y) || dst.w != static_cast<float>(w) ||
        dst.h != static_cast<float>(h))
        return nullptr;
    SDL_Surface* pixels = texture.pixels.get();
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 || src.x + src.w > pixels->w ||
        src.y + src.h > pixels->h)
        return nullptr;
    // Whole on screen and inside the clip, so that SDL would not cut the blit (which moves its sampling).
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    if (x < 0 || y < 0 || x + w > outW || y + h > outH) return nullptr;
    if (clip && (x < clip->x || y < clip->y || x + w > clip->x + clip->w || y + h > clip->y + clip->h))
        return nullptr;

    LargeCopy* entry = nullptr;
    for (auto& e : largeCopies_)
        if (e.textureId == id && e.srcX == src.x && e.srcY == src.y && e.srcW == src.w && e.srcH == src.h &&
            e.dstW == w && e.dstH == h)
            entry = &e;
    if (!entry && software_ && (w != src.w || h != src.h)) {
        // Making a scaled copy costs more than drawing the picture once: it is made on a helper thread from
        // the first time a size is asked for, and only a size asked for again in a later frame (a picture at
        // rest) takes it, once it is done.
        auto seen = std::find_if(largeCopySightings_.begin(), largeCopySightings_.end(), [&](const auto& s) {
            return s.textureId == id && s.srcX == src.x && s.srcY == src.y && s.srcW == src.w &&
                   s.srcH == src.h && s.dstW == w && s.dstH == h;
        });
        if (seen == largeCopySightings_.end()) {
            constexpr std::size_t kMostSightings = 64;
            if (largeCopySightings_.size() >= kMostSightings)
                largeCopySightings_.erase(largeCopySightings_.begin());
            largeCopySightings_.push_back({id, src.x, src.y, src.w, src.h, w, h, frame_});
            StartLargeCopy(id, texture, src, dst);
            return nullptr;
        }
        if (seen->frame == frame_) return nullptr;
        auto job = std::find_if(largeCopyJobs_.begin(), largeCopyJobs_.end(), [&](const LargeCopyJob& j) {
            return j.textureId == id && j.srcX == src.x && j.srcY == src.y && j.srcW == src.w &&
                   j.srcH == src.h && j.dstW == w && j.dstH == h;
        });
        if (job == largeCopyJobs_.end()) {
            StartLargeCopy(id, texture, src, dst);  // (another was being made when it was first asked for)
            return nullptr;
        }
        if (job->made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        LargeCopyMade made = job->made.get();
        largeCopyJobs_.erase(job);
        largeCopySightings_.erase(seen);
        LargeCopy kept{
            id, src.x, src.y, src.w, src.h, w, h, made.opaque, nullptr, nullptr, std::move(made.rows)};
        if (kept.opaque && kept.rows.empty()) {
            kept.scaled = made.scaled ? MakeTexture(made.scaled.get(), kept.scaledPixels) : nullptr;
            if (kept.scaled)
                SDL_SetTextureBlendMode(kept.scaled, SDL_BLENDMODE_NONE);
            else
                kept.opaque = false;  // could not make it: draw as before
        }
        largeCopies_.push_back(std::move(kept));
        entry = &largeCopies_.back();
    }
    if (!entry) {
        // At its own size: only whether it is opaque throughout.
        LargeCopy made{id, src.x, src.y, src.w, src.h, w, h, Opaque(pixels, src), nullptr, nullptr, {}};
        largeCopies_.push_back(made);
        entry = &largeCopies_.back();
    }
    return entry->opaque ? entry : nullptr;
}

std::size_t SdlRenderer::ScaledKeyHash::operator()(const ScaledKey& k) const noexcept {
    std::uint64_t h = k.textureId;
    for (int v : {k.srcX, k.srcY, k.srcW, k.srcH, k.w, k.h})
        h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull + (h >> 29);
    return static_cast<std::size_t>(h * 0x9E3779B97F4A7C15ull);
}

bool SdlRenderer::ScaledWhole(const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst,
                              const std::optional<RectI>& clip, int outW, int outH) {
    if (!texture.pixels || !texture.texture) return false;
    // SDL cuts the source to the picture first (moving the sampling): only sources inside it.
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 || src.x + src.w > texture.pixels->w ||
        src.y + src.h > texture.pixels->h)
        return false;
    if (!(std::abs(dst.x) < 1e7f) || !(std::abs(dst.y) < 1e7f) || !(dst.w < 65536) || !(dst.h < 65536))
        return false;
    // The destination as SDL's software renderer takes it: each of x, y, w and h truncated.
    const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (w <= 0 || h <= 0) return false;
    // Reaching past the target: SDL scales it whole into a picture of its own and copies that, cut.
    if (x < 0 || y < 0 || x + w > outW || y + h > outH) return true;
    // Wholly on the target: SDL cuts it to the clip before scaling, unless the clip holds it whole.
    return !clip ||
           (x >= clip->x && y >= clip->y && x + w <= clip->x + clip->w && y + h <= clip->y + clip->h);
}

bool SdlRenderer::DrawScaledWhole(const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst,
                                  SDL_Color k, const std::optional<RectI>& clip) {
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    if (!ownBlits_ || !ScaledWhole(texture, src, dst, clip, outW, outH)) return false;
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    const ScaledKey key{texture.id, src.x, src.y, src.w, src.h, w, h};
    auto it = scaledCopies_.find(key);
    if (it != scaledCopies_.end() && !it->second.rows.empty() && !OwnBlends()) {
        // SDL is to draw it: it needs the whole picture.
        scaledCopyBytes_ -= it->second.bytes;
        scaledCopies_.erase(it);
        it = scaledCopies_.end();
    }
    if (it == scaledCopies_.end() && OwnBlends()) {
        std::vector<std::uint32_t> rows = ScaledUniformRows(texture.pixels.get(), src, w, h);
        if (!rows.empty()) {
            ScaledCopy made;
            made.rows = std::move(rows);
            made.bytes = made.rows.size() * sizeof(std::uint32_t);
            scaledCopyBytes_ += made.bytes;
            it = scaledCopies_.emplace(key, std::move(made)).first;
        }
    }
    if (it == scaledCopies_.end() && recording_ && !SDL_MUSTLOCK(texture.pixels.get())) {
        // Recording a region: the picture is kept in memory of its own (only blended straight into the
        // target, never given to SDL) and scaled with the region's other new copies on the band threads
        // before the region is drawn (ScalePending).
        ScaledCopy made;
        made.memory.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(w) * h]);
        if (made.memory)
            made.pixels.reset(SDL_CreateRGBSurfaceWithFormatFrom(made.memory.get(), w, h, 32, w * 4,
                                                                 SDL_PIXELFORMAT_ARGB8888),
                              SDL_FreeSurface);
        if (!made.pixels) return false;
        made.bytes = static_cast<std::size_t>(w) * h * 4;
        scaledCopyBytes_ += made.bytes;
        it = scaledCopies_.emplace(key, made).first;
        pendingScales_.push_back({texture.pixels.get(), src, made.pixels.get(), key});
    }
    if (it == scaledCopies_.end()) {
        // Scaled the way SDL scales a blended copy every time it draws one (its linear stretch into a
        // picture of the drawn size), once.
        ScaledCopy made;
        made.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        void* memory = nullptr;
        int pitch = 0;
        bool ok = made.texture && SDL_LockTexture(made.texture, nullptr, &memory, &pitch) == 0;
        if (ok) {
            SurfacePtr into(
                SDL_CreateRGBSurfaceWithFormatFrom(memory, w, h, 32, pitch, SDL_PIXELFORMAT_ARGB8888));
            SDL_Rect from = src;
            ok = into && SDL_SoftStretchLinear(texture.pixels.get(), &from, into.get(), nullptr) == 0;
            SDL_UnlockTexture(made.texture);
            // (SDL's software textures keep their pixels where the lock showed them.)
            if (ok) made.pixels = std::shared_ptr<SDL_Surface>(into.release(), SDL_FreeSurface);
        }
        if (!ok) {
            if (made.texture) SDL_DestroyTexture(made.texture);
            return false;
        }
        SDL_SetTextureBlendMode(made.texture, SDL_BLENDMODE_BLEND);
        made.bytes = static_cast<std::size_t>(w) * h * 4;
        scaledCopyBytes_ += made.bytes;
        it = scaledCopies_.emplace(key, made).first;
    }
    it->second.lastFrame = frame_;
    if (!it->second.rows.empty()) {
        const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), w, h};
        if (recording_) {
            recording_->BlendRows(DirectClip(clip), it->second.rows.data(), to, k);
        } else {
            SDL_RenderFlush(renderer_);
            BlendRows(softwareTarget_, DirectClip(clip), it->second.rows.data(), w, h, to.x, to.y, k);
        }
        return true;
    }
    if (OwnBlends() && it->second.pixels && recording_) {
        recording_->BlendCopy(DirectClip(clip), it->second.pixels.get(), 0, 0,
                              {static_cast<int>(dst.x), static_cast<int>(dst.y), w, h}, k);
        return true;
    }
    if (Unrecordable()) return true;
    if (OwnBlends() && it->second.pixels) {
        SDL_RenderFlush(renderer_);
        BlendCopy(softwareTarget_, DirectClip(clip), it->second.pixels.get(), 0, 0, w, h,
                  static_cast<int>(dst.x), static_cast<int>(dst.y), k);
        return true;
    }
    if (!it->second.texture) {
        it->second.texture = SDL_CreateTextureFromSurface(renderer_, it->second.pixels.get());
        if (!it->second.texture) return false;
        SDL_SetTextureBlendMode(it->second.texture, SDL_BLENDMODE_BLEND);
    }
    SetClip(Cut(clip));  // a straight copy: cutting it leaves every pixel as it is
    SDL_SetTextureColorMod(it->second.texture, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(it->second.texture, k.a);
    const SDL_Rect from{0, 0, w, h};
    const SDL_FRect to{dst.x, dst.y, static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderCopyF(renderer_, it->second.texture, &from, &to);
    return true;
}

bool SdlRenderer::OwnBlends() const {
    return ownBlits_ && softwareTarget_ && softwareTarget_->format->format == SDL_PIXELFORMAT_ARGB8888 &&
           !SDL_MUSTLOCK(softwareTarget_) && BlendsMatchSdl();
}

SDL_Rect SdlRenderer::DirectClip(const std::optional<RectI>& clip) const {
    const std::optional<RectI> cut = Cut(clip);
    if (!cut) return {0, 0, softwareTarget_->w, softwareTarget_->h};
    return {cut->x, cut->y, cut->w, cut->h};
}

void SdlRenderer::ReleaseScaledCopies(std::uint32_t textureId) {
    for (auto it = scaledCopies_.begin(); it != scaledCopies_.end();) {
        if (textureId == 0 || it->first.textureId == textureId) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            scaledCopyBytes_ -= it->second.bytes;
            it = scaledCopies_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::TrimScaledCopies() {
    if (scaledCopyBytes_ <= kScaledCopyBytes) return;
    std::size_t onShow = 0;
    std::vector<std::pair<std::uint64_t, ScaledKey>> byAge;
    byAge.reserve(scaledCopies_.size());
    for (const auto& [key, copy] : scaledCopies_) {
        if (copy.lastFrame < frame_)
            byAge.emplace_back(copy.lastFrame, key);
        else
            onShow += copy.bytes;
    }
    if (scaledCopyBytes_ <= onShow + kScaledCopyBytes) return;
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [frame, key] : byAge) {
        if (scaledCopyBytes_ <= onShow + kScaledCopyBytes * 3 / 4) break;
        auto it = scaledCopies_.find(key);
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        scaledCopyBytes_ -= it->second.bytes;
        scaledCopies_.erase(it);
    }
}

void SdlRenderer::ReleaseLargeCopies(std::uint32_t textureId) {
    std::erase_if(largeCopyJobs_, [&](LargeCopyJob& job) {
        if (textureId != 0 && job.textureId != textureId) return false;
        job.made.wait();
        return true;
    });
    std::erase_if(largeCopySightings_,
                  [&](const LargeCopySighting& s) { return textureId == 0 || s.textureId == textureId; });
    for (auto it = largeCopies_.begin(); it != largeCopies_.end();) {
        if (textureId == 0 || it->textureId == textureId) {
            if (it->scaled) SDL_DestroyTexture(it->scaled);
            it = largeCopies_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderer::DrawTurned(const Texture* texture, const Rect& source, const Vec2 (&corners)[4],
                             Color color, const std::optional<RectI>& clip, std::uint32_t id) {
    if (!softwareTarget_) return false;
    const std::shared_ptr<SDL_Surface>& pixels = texture ? texture->pixels : white_;
    if (!pixels || !CanDrawTexturedQuad(softwareTarget_, pixels.get(), corners)) return false;
    const Rect src = texture ? source : Rect{0, 0, 1, 1};
    SDL_Rect area = clip ? SDL_Rect{clip->x, clip->y, clip->w, clip->h}
                         : SDL_Rect{0, 0, softwareTarget_->w, softwareTarget_->h};
    const SDL_Color k = ToSdl(color);

    if (!pending_.empty()) {
        // This quad is drawn after the held ones: where it is sure to be opaque, they need not be.
        OpaqueCover cover;
        bool useCover = false;
        if (k.a == 255 && id != 0) {
            auto key = std::make_tuple(id, src.x, src.y, src.w, src.h);
            auto it = interiors_.find(key);
            if (it == interiors_.end()) {
                Interior found;
                found.found = OpaqueInterior(pixels.get(), src, found.u0, found.v0, found.u1, found.v1);
                it = interiors_.emplace(key, found).first;
            }
            if (it->second.found) {
                std::copy(std::begin(corners), std::end(corners), std::begin(cover.corners));
                cover.u0 = it->second.u0, cover.v0 = it->second.v0;
                cover.u1 = it->second.u1, cover.v1 = it->second.v1;
                SDL_Rect screen{0, 0, softwareTarget_->w, softwareTarget_->h};
                if (region_) {
                    const SDL_Rect r{region_->x, region_->y, region_->w, region_->h};
                    SDL_IntersectRect(&screen, &r, &screen);
                }
                useCover = SDL_IntersectRect(&area, &screen, &cover.clip) == SDL_TRUE;
            }
        }
        if (useCover)
            DrawPendingTurned(&cover);
        else if (pending_.size() >= kMaxHeldTurned)
            DrawPendingTurned(nullptr);
    }
    if (pending_.empty()) {
        // (While quads are held nothing else has been queued: every other drawing draws them first.)
        Flush();
        SDL_RenderFlush(renderer_);  // everything queued before lands first
    }
    PendingTurned& held = pending_.emplace_back();
    held.pixels = pixels;
    held.source = src;
    std::copy(std::begin(corners), std::end(corners), std::begin(held.corners));
    held.color = k;
    held.area = area;
    if (region_) held.only = SDL_Rect{region_->x, region_->y, region_->w, region_->h};
    ++stats_.turnedDraws;
    return true;
}

void SdlRenderer::DrawPendingTurned(const OpaqueCover* cover) {
    if (recording_) {
        for (const PendingTurned& held : pending_) {
            if (!held.only || SDL_MUSTLOCK(held.pixels.get())) {
                Unrecordable();
                break;
            }
            recording_->Quad(held.area, held.pixels.get(), held.source, held.corners, held.color, cover,
                             *held.only);
        }
        pending_.clear();
        return;
    }
    if (softwareTarget_)
        for (const PendingTurned& held : pending_)
            DrawTexturedQuad(softwareTarget_, held.area, held.pixels.get(), held.source, held.corners,
                             held.color, cover, held.only ? &*held.only : nullptr);
    pending_.clear();
}

void SdlRenderer::EndFrame() {
    Flush();
    if (captureRequested_) {
        capture_ = ReadPixels();
        captureRequested_ = false;
    }
    if (drawingKept_) {
        // The kept picture goes to the window whole: one copy without blending or scaling.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipApplied_ = false;
        SDL_RenderCopy(renderer_, kept_, nullptr, nullptr);
    }
    if (keepingFrame_) keptValid_ = true;
    drawingKept_ = keepingFrame_ = false;
    if (renderer_ && !surface_) {
        SDL_Window* window = presentPartly_ && software_ ? SDL_RenderGetWindow(renderer_) : nullptr;
        // Accelerated, drawn as its changes into the window's own kept picture: only those regions of it
        // are copied to the window.
        SDL_Window* glWindow =
            presentPartly_ && windowShowsParts_ && !kept_ ? SDL_RenderGetWindow(renderer_) : nullptr;
        if (window) {
            // Only the regions redrawn go to the window (what presenting does, for part of the picture).
            SDL_RenderFlush(renderer_);
            if (!presentRects_.empty())
                SDL_UpdateWindowSurfaceRects(window, presentRects_.data(),
                                             static_cast<int>(presentRects_.size()));
        } else if (glWindow) {
            SDL_RenderFlush(renderer_);
            if (!X11PresentParts(glWindow, presentRects_.data(), static_cast<int>(presentRects_.size())))
                SDL_RenderPresent(renderer_);
        } else {
            SDL_RenderPresent(renderer_);
        }
    }
    presentPartly_ = false;
    presentRects_.clear();
    TrimTextCache();
    TrimScaledCopies();
    if (!software_ && !watched_.empty()) HalveWatchedSheets();
}

SurfacePtr SdlRenderer::ReadPixels() const {
    int w = 0, h = 0;
    OutputSize(w, h);
    if (w <= 0 || h <= 0) return nullptr;
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0) {
        Platform::LogWarn("Renderer", std::string("Reading the picture back failed: ") + SDL_GetError());
        return nullptr;
    }
    return out;
}

std::uint32_t SdlRenderer::Register(SDL_Texture* texture, SDL_Surface* pixels,
                                    std::shared_ptr<SDL_Surface> kept) {
    const std::uint32_t id = nextId_++;
    Texture& t = textures_[id];
    t.texture = texture;
    t.width = pixels->w;
    t.height = pixels->h;
    t.pixels = std::move(kept);
    t.id = id;
    t.storedWidth = pixels->w;
    t.storedHeight = pixels->h;
    return id;
}

void SdlRenderer::BeforeTextureMade() {
    if (software_ || !renderer_) return;
    const SDL_Vertex nothing[3] = {{{-16, -16}, {0, 0, 0, 0}, {0, 0}},
                                   {{-16, -16}, {0, 0, 0, 0}, {0, 0}},
                                   {{-16, -16}, {0, 0, 0, 0}, {0, 0}}};
    SDL_RenderGeometry(renderer_, nullptr, nothing, 3, nullptr, 0);
    SDL_RenderFlush(renderer_);
}

SDL_Texture* SdlRenderer::MakeAcceleratedTexture(SDL_Surface* surface, Texture& made, PictureFacts* learnt) {
    BeforeTextureMade();
    made.storedWidth = surface->w;
    made.storedHeight = surface->h;
    made.opaque = false;
    SurfacePtr converted;
    SDL_Surface* argb = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface)) {
        converted.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!converted) return SDL_CreateTextureFromSurface(renderer_, surface);
        argb = converted.get();
        learnt = nullptr;  // (of other pixels)
    }
    int outW = 0, outH = 0;
    OutputSize(outW, outH);
    // Facts learnt ahead (on a helper thread, for this screen) save going over the pixels here.
    PictureFacts own;
    PictureFacts& facts = learnt && learnt->For(outW, outH) ? *learnt : own;
    if (&facts == &own) own = LearnPicture(argb, outW, outH);
    made.opaque = facts.opaque;
    made.opaqueBlocks = std::move(facts.opaqueBlocks);
    made.blocksWide = facts.blocksWide;
    made.blocksHigh = facts.blocksHigh;
    if (facts.fitted) {
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, facts.fitted.get())) {
            made.storedWidth = outW;
            made.storedHeight = outH;
            return t;
        }
    }
    return SDL_CreateTextureFromSurface(renderer_, argb);
}

SDL_Texture* SdlRenderer::MakeTexture(SDL_Surface* surface, std::shared_ptr<SDL_Surface>& pixels) {
    pixels.reset();
    if (!software_) {
        BeforeTextureMade();
        return SDL_CreateTextureFromSurface(renderer_,
                                            surface);  // (texts: pictures use MakeAcceleratedTexture)
    }
    // In software the texture is a picture in memory: it is filled once and its own pixels serve the
    // quads drawn straight into the target, so the decoded picture is not kept a second time.
    // (Decoded pictures are ARGB8888 already: copied straight, without a converted copy in between.)
    SurfacePtr converted;
    SDL_Surface* argb = surface;
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface)) {
        converted.reset(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!converted) return nullptr;
        argb = converted.get();
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h);
    if (!texture) return nullptr;
    void* memory = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &memory, &pitch) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(
            static_cast<std::uint8_t*>(memory) + static_cast<std::size_t>(y) * pitch,
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
            static_cast<std::size_t>(argb->w) * 4);
    SDL_UnlockTexture(texture);
    // SDL's software textures keep their pixels where the lock showed them, for the texture's life.
    pixels.reset(
        SDL_CreateRGBSurfaceWithFormatFrom(memory, argb->w, argb->h, 32, pitch, SDL_PIXELFORMAT_ARGB8888),
        SDL_FreeSurface);
    if (!pixels) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

void SdlRenderer::HalveWatchedSheets() {
    for (auto at = watched_.begin(); at != watched_.end();) {
        auto it = textures_.find(*at);
        Texture* t = it == textures_.end() ? nullptr : &it->second;
        if (!t || !t->watched || t->largestDraw > kHalvedLargest) {
            if (t) t->watched = false;
            at = watched_.erase(at);
            continue;
        }
        if (t->firstDrawn == 0 || frame_ < t->firstDrawn + kWatchFrames) {
            ++at;
            continue;
        }
        t->watched = false;
        at = watched_.erase(at);
        // Drawn by the GPU at half its size into a texture of that size: each texel as those frames drew it.
        const int w = std::max(1, (t->storedWidth + 1) / 2), h = std::max(1, (t->storedHeight + 1) / 2);
        BeforeTextureMade();
        SDL_Texture* half =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!half) continue;
        if (SDL_SetRenderTarget(renderer_, half) != 0) {
            SDL_DestroyTexture(half);
            SDL_SetRenderTarget(renderer_, nullptr);
            continue;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SDL_SetTextureBlendMode(t->texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t->texture, SDL_ScaleModeLinear);
        SDL_SetTextureColorMod(t->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(t->texture, 255);
        const bool drawn = SDL_RenderCopy(renderer_, t->texture, nullptr, nullptr) == 0;
        SDL_RenderFlush(renderer_);
        SDL_SetRenderTarget(renderer_, nullptr);
        clipApplied_ = false;
        if (!drawn) {
            SDL_DestroyTexture(half);
            SDL_SetTextureBlendMode(t->texture, SDL_BLENDMODE_BLEND);
            t->blending = true;
            t->nearest = false;
            continue;
        }
        SDL_SetTextureBlendMode(half, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(half, SDL_ScaleModeLinear);
        SDL_DestroyTexture(t->texture);
        t->texture = half;
        t->storedWidth = w;
        t->storedHeight = h;
        DropUnder();  // (drawn from the sheet as it was)
        t->blending = true;
        t->nearest = false;
    }
}

void SdlRenderer::Release(std::uint32_t id) {
    auto it = textures_.find(id);
    if (it == textures_.end()) return;
    ReleaseLargeCopies(id);
    ReleaseScaledCopies(id);
    for (auto i = interiors_.begin(); i != interiors_.end();)
        i = std::get<0>(i->first) == id ? interiors_.erase(i) : std::next(i);
    SDL_DestroyTexture(it->second.texture);
    textures_.erase(it);
}

TextureInfo SdlRenderer::AddTexture(std::string_view key, SDL_Surface* surface, PictureFacts* learnt) {
    // A key already made is the same texture (a key that failed before is tried again with these pixels).
    if (auto it = byKey_.find(key); it != byKey_.end() && it->second != 0) {
        auto t = textures_.find(it->second);
        if (t != textures_.end()) return {it->second, t->second.width, t->second.height};
    }
    TextureInfo info;
    if (surface && renderer_) {
        std::shared_ptr<SDL_Surface> kept;
        Texture made;
        if (SDL_Texture* t =
                software_ ? MakeTexture(surface, kept) : MakeAcceleratedTexture(surface, made, learnt)) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            info = {Register(t, surface, std::move(kept)), surface->w, surface->h};
            Texture& registered = textures_[info.id];
            if (!software_) {
                registered.opaque = made.opaque;
                registered.storedWidth = made.storedWidth;
                registered.storedHeight = made.storedHeight;
                registered.opaqueBlocks = std::move(made.opaqueBlocks);
                registered.blocksWide = made.blocksWide;
                registered.blocksHigh = made.blocksHigh;
            }
            const int storedW = registered.storedWidth, storedH = registered.storedHeight;
            int outW = 0, outH = 0;
            OutputSize(outW, outH);
            const float fit = std::min(outW / Viewport::kReferenceWidth, outH / Viewport::kReferenceHeight);
            if (!software_ && storedW == surface->w && storedH == surface->h && outW > 0 && fit <= 0.5f &&
                static_cast<long long>(surface->w) * surface->h >= kWatchedSheetPixels) {
                registered.watched = true;
                watched_.push_back(info.id);
            }
        } else {
            Platform::LogWarn("Renderer", "Cannot make texture " + std::string(key) + ": " + SDL_GetError());
        }
    }
    byKey_[std::string(key)] = info.id;
    return info;
}

TextureInfo SdlRenderer::GetTexture(std::string_view key,
                                    const std::function<std::optional<std::vector<std::uint8_t>>()>& load) {
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        if (it->second == 0) return {};
        auto t = textures_.find(it->second);
        if (t != textures_.end()) return {it->second, t->second.width, t->second.height};
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    if (load) bytes = load();
    if (!bytes) {
        byKey_[std::string(key)] = 0;
        return {};
    }
    std::string error;
    DecodedPicture picture = DecodePicture(*bytes, &error);
    if (!picture.pixels) {
        Platform::LogWarn("Renderer", "Picture " + std::string(key) + " cannot be decoded: " + error);
        byKey_[std::string(key)] = 0;
        return {};
    }
    return AddTexture(key, picture.pixels.get(), picture.facts ? &*picture.facts : nullptr);
}

void SdlRenderer::PrepareTextures(std::vector<EncodedPicture>& pictures) {
    std::erase_if(pictures, [&](const EncodedPicture& p) { return byKey_.find(p.key) != byKey_.end(); });
    if (pictures.size() < 2) return;  // one alone: GetTexture decodes it as soon
    std::vector<DecodedPicture> decoded(pictures.size());
    std::vector<std::string> errors(pictures.size());
    std::atomic<std::size_t> next{0};
    // The accelerated renderer's facts of each picture are learnt on the same threads.
    int outW = 0, outH = 0;
    if (!software_) OutputSize(outW, outH);
    auto decode = [&] {
        for (std::size_t i; (i = next++) < pictures.size();) {
            DecodedPicture& d = decoded[i];
            d = DecodePicture(pictures[i].bytes, &errors[i]);
            if (d.pixels && !software_ && !(d.facts && d.facts->For(outW, outH)))
                d.facts = LearnPicture(d.pixels.get(), outW, outH);
        }
    };
    constexpr std::size_t kMostThreads = 8;
    const std::size_t threads = std::min(
        {pictures.size(), kMostThreads, std::max<std::size_t>(1, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back([&] {
            decode();
            // A failed decode leaves SDL's error text in this thread's storage, which only SDL's own
            // threads free when they end.
            SDL_TLSCleanup();
        });
    decode();
    for (auto& t : helpers) t.join();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        DecodedPicture& d = decoded[i];
        if (!d.pixels) {
            Platform::LogWarn("Renderer", "Picture " + pictures[i].key + " cannot be decoded: " + errors[i]);
            byKey_[pictures[i].key] = 0;
            continue;
        }
        AddTexture(pictures[i].key, d.pixels.get(), d.facts ? &*d.facts : nullptr);
        d = {};  // the texture holds the pixels now
    }
}

void SdlRenderer::ClearTextures() {
    Flush();
    DropUnder();
    for (auto& [key, id] : byKey_)
        if (id != 0) Release(id);
    byKey_.clear();
    ReleaseLargeCopies(0);
    ReleaseScaledCopies(0);
}

Renderer::CacheUse SdlRenderer::Caches() const {
    CacheUse use;
    for (const auto& [key, id] : byKey_) {
        auto it = textures_.find(id);
        if (id == 0 || it == textures_.end()) continue;
        ++use.pictures;
        use.pictureBytes += static_cast<std::size_t>(it->second.storedWidth) * it->second.storedHeight * 4;
    }
    use.texts = textCache_.size();
    use.textBytes = textCacheBytes_;
    return use;
}

Renderer::CacheUse SdlRenderer::FreeCaches() {
    const CacheUse freed = Caches();
    ClearTextures();
    for (const auto& [key, entry] : textCache_) Release(entry.textureId);
    textCache_.clear();
    textCacheBytes_ = 0;
    return freed;
}

std::size_t SdlRenderer::TextCacheBudget() const {
    if (textCacheBudget_ > 0) return textCacheBudget_;
    int w = 0, h = 0;
    OutputSize(w, h);
    const auto window =
        static_cast<std::size_t>(static_cast<float>(std::max(0, w)) * std::max(0, h) * 4 * kTextCacheScreens);
    return std::clamp(window, kMinTextCacheBytes, kTextCacheBytes);
}

std::size_t SdlRenderer::TextBytesOnShow() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : textCache_)
        if (entry.lastFrame == frame_) bytes += entry.bytes;
    return bytes;
}

void SdlRenderer::TrimTextCache() {
    const std::size_t spare = TextCacheBudget();
    if (textCacheBytes_ <= spare) return;
    const std::size_t onShow = TextBytesOnShow();
    if (textCacheBytes_ <= onShow + spare) return;
    std::vector<std::pair<std::uint64_t, std::string>> byAge;
    byAge.reserve(textCache_.size());
    for (const auto& [key, entry] : textCache_)
        if (entry.lastFrame < frame_) byAge.emplace_back(entry.lastFrame, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [frame, key] : byAge) {
        if (textCacheBytes_ <= onShow + spare * 3 / 4) break;
        auto it = textCache_.find(key);
        textCacheBytes_ -= it->second.bytes;
        Release(it->second.textureId);
        textCache_.erase(it);
    }
}

Vec2 SdlRenderer::MeasureText(std::string_view text, std::string_view font, float pixelSize, bool bold,
                              float maxWidth) {
    return text_.Measure(text, font, pixelSize, bold, maxWidth);
}

}  // namespace Engine

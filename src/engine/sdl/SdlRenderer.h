#pragma once
// The SDL_Renderer back end.
//
// Quads are batched: consecutive quads with the same texture and clip rectangle go to the GPU in one
// SDL_RenderGeometry call, so rotated, scaled, tinted and faded pictures and nine-slice pieces all cost one
// vertex batch per texture run. On SDL's software renderer, quads that are not turned are drawn as
// rectangle copies and fills instead (its blitters are several times faster than its triangle filler),
// and turned quads are filled straight into the target picture by SoftwareRaster. Texts are shaped by the
// TextEngine, turned into white textures once per (text, font, pixel size, weight, wrap width, alignment) and
// tinted with the command's colour, so colour and opacity tweens reuse the same texture. The text cache keeps
// the present frame's texts and a small spare of others: past it, the texts not drawn for longest go first.
//
// Software renderer: the picture stays between frames, so a frame is drawn as its changes (DrawChanges): the
// commands that appeared, went, changed or moved in the drawing order mark regions of the screen, and only
// those regions are cleared and drawn again, each command cut to them where the cut leaves every pixel as a
// whole frame makes it (fills, straight copies, turned quads, scaled copies drawn from their kept scaled
// pictures), and whole where it does not (scaled copies that SDL cuts to their clip before scaling: the
// region grows to hold them). The window is then sent only those regions. Where every drawing of a region
// is one of its own (fills, copies, its blends, turned quads), the region is first recorded as those
// drawings and then drawn in horizontal bands on a few threads (SoftwareBands): each pixel depends only on
// the ordered drawings, so the bands give the very pixels one pass gives. Frames that change most of the
// screen are drawn that way as one region the size of the screen.
//
// Accelerated renderer: the frame is drawn into a picture of its own (a render-target texture), which stays
// between frames and is copied to the window whole at the end of each frame. A frame is drawn as its changes
// there too: the regions that differ are cleared and drawn again, each command cut to them by its corners
// (the regions' bounds lie between pixels' centres, so that leaves every pixel inside as a whole frame draws
// it, and nothing needs to be drawn whole); the regions go in one pass, so that one batch of a texture serves
// all of them. Where the window's
// own picture is known to stay between frames (Mesa's software GL on X11), it is the kept picture itself and
// nothing is copied.
//
// Screenshots: CaptureNextFrame() makes the next EndFrame read the finished picture back (before it is
// presented) into a surface that TakeCapture() hands out.
#include <SDL.h>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Renderer.h"
#include "engine/render/Occlusion.h"
#include "engine/render/PictureFacts.h"
#include "engine/render/TextEngine.h"
#include "engine/sdl/SoftwareBands.h"

namespace Engine {

class SdlRenderer final : public Renderer {
  public:
    // The text cache keeps the texts of the frame on show and, beyond them, the texts drawn last up to a
    // spare of about this much of the window's picture in text pixels (at least kMinTextCacheBytes, at
    // most kTextCacheBytes). A frame rarely shows more than a tenth of a window in texts, and most texts
    // that go (a number that counted up, a size a tween passed through) are never drawn again.
    static constexpr float kTextCacheScreens = 0.15f;
    static constexpr std::size_t kMinTextCacheBytes = 512u << 10;
    static constexpr std::size_t kTextCacheBytes = 48u << 20;
    // Software renderer: the pictures kept scaled to their drawn size are those of the frame on show and,
    // beyond them, the ones drawn last up to this many bytes (most others were drawn at a size a tween
    // passed through).
    static constexpr std::size_t kScaledCopyBytes = 1u << 20;

    // Draws with an existing SDL renderer; `owned` makes this object destroy it.
    SdlRenderer(SDL_Renderer* renderer, bool owned);
    // A software renderer drawing into a surface of its own: needs no window and no video driver
    // (tests, benchmarks, screenshots). Null on failure.
    static std::unique_ptr<SdlRenderer> CreateOffscreen(int width, int height, std::string* error = nullptr);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void BeginFrame(const Viewport& viewport, Color clearColor) override;
    bool DrawChanges(const DrawList& shown, const DrawList& next, Color clearColor) override;
    // Off: every frame is drawn whole (to compare with).
    void SetDrawChanges(bool on) { drawChanges_ = on; }
    // Software renderer: scaled copies drawn from kept scaled pictures, and blended copies and fills worked
    // out here where that arithmetic matches SDL's (the same pixels as SDL's blits, which are slower);
    // off: all left to SDL's blits (to compare with).
    void SetOwnBlits(bool on) { ownBlits_ = on; }
    // Software renderer: the threads that draw a region's bands (the calling one included; 0: as many as
    // BandPool::DefaultThreads gives), and the smallest region drawn in bands (smaller ones are drawn on
    // the calling thread alone).
    void SetBandThreads(int threads, long long smallestBanded = BandPool::kSmallRegion);
    void DrawQuad(const QuadCommand& quad) override;
    void DrawText(const TextCommand& text) override;
    void EndFrame() override;
    TextureInfo GetTexture(std::string_view key,
                           const std::function<std::optional<std::vector<std::uint8_t>>()>& load) override;
    void ClearTextures() override;
    // Decodes the pictures on threads of their own (up to eight at a time), then makes their textures here.
    void PrepareTextures(std::vector<EncodedPicture>& pictures) override;
    bool HasTexture(std::string_view key) const override { return byKey_.find(key) != byKey_.end(); }
    CacheUse Caches() const override;
    CacheUse FreeCaches() override;
    Vec2 MeasureText(std::string_view text, std::string_view font, float pixelSize, bool bold,
                     float maxWidth) override;

    // A texture from pixels already decoded (ARGB8888 or anything SDL converts); cached under key. The
    // accelerated renderer takes the facts of those pixels from learnt when they were learnt for its screen
    // (taking their fitted copy).
    TextureInfo AddTexture(std::string_view key, SDL_Surface* surface, PictureFacts* learnt = nullptr);

    SDL_Renderer* Native() const { return renderer_; }
    // Accelerated renderer: called before every texture is made (here, and by those who make one with SDL
    // directly on this renderer). SDL's OpenGL renderer (2.26) turns
    // texturing off when it makes a texture without noting it in its record of the drawing state; with its
    // shader programs that does not matter, without them (PrepareAcceleratedRenderer) the next drawing
    // of the texture drawn last would come out in its vertex colours alone. An untextured drawing that
    // draws nothing, run first, leaves the record saying off, as the driver then is.
    void BeforeTextureMade();
    // The size of the picture the renderer draws into, in pixels.
    void OutputSize(int& width, int& height) const;
    // Draws into this surface (offscreen renderers only; null otherwise).
    SDL_Surface* OffscreenSurface() const { return surface_; }

    void CaptureNextFrame() { captureRequested_ = true; }
    // The picture of the last captured frame (null when none was captured since the last call).
    SurfacePtr TakeCapture() { return std::move(capture_); }
    // Reads the present render target now (before EndFrame presents it). Null on failure.
    SurfacePtr ReadPixels() const;

    // Per-frame counters.
    struct FrameStats {
        int quads = 0;
        int texts = 0;
        int batches = 0;      // SDL_RenderGeometry calls
        int rectDraws = 0;    // software renderer: axis-aligned copies and fills
        int turnedDraws = 0;  // software renderer: turned quads filled directly
        int textRenders = 0;  // texts shaped and uploaded this frame (cache misses)
        int regions = 0;      // drawn as changes: the regions redrawn (0: a whole frame)
        long long regionPixels = 0;
        int recordedRegions = 0;  // software renderer: regions drawn from their recorded drawings (in bands)
        int veiled =
            0;  // accelerated: regions whose kept picture was drawn darkened in place of a black veil
        int largeCopies = 0;  // software renderer: large pictures drawn from their scaled copy
        // Accelerated, when counted (SetCountFilled): the pixels the GPU was given to fill, every triangle's
        // area inside its clip (a pixel drawn over by three layers counts three times).
        long long filledPixels = 0;
    };
    const FrameStats& Stats() const { return stats_; }
    // Accelerated: counts FrameStats::filledPixels (a little work for each batch; off by default).
    void SetCountFilled(bool on) { countFilled_ = on; }
    // Waits until the scaled copies of large pictures being made on helper threads are done, so that the
    // next frame asking for one of them takes it.
    void FinishLargeCopies();
    // The scaled copies of large pictures being made or made and not yet taken.
    std::size_t LargeCopiesPending() const { return largeCopyJobs_.size(); }
    std::size_t TextCacheEntries() const { return textCache_.size(); }
    // The spare the text cache keeps beyond the texts of the frame on show (sized to the window unless set;
    // 0: sized to the window).
    void SetTextCacheBudget(std::size_t bytes) { textCacheBudget_ = bytes; }
    std::size_t TextCacheBudget() const;
    // The bytes of the texts the last frame drew.
    std::size_t TextBytesOnShow() const;
    std::size_t TextCacheBytes() const { return textCacheBytes_; }
    TextEngine& Text() { return text_; }

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;            // the picture's size (sources are given in its pixels)
        std::shared_ptr<SDL_Surface> pixels;  // software renderer: the texture's own pixels, for DrawTurned
        std::uint32_t id = 0;
        // Accelerated renderer: the texture's own size (smaller than the picture's when it was stored at the
        // window's size), whether every pixel is opaque, and the texture's present settings.
        int storedWidth = 0, storedHeight = 0;
        bool opaque = false;
        mutable bool blending = true, nearest = false;
        // A large sheet of sprites on a small window, watched while it is drawn: the most of its pixels any
        // quad has drawn a pixel from, and the frame it was first drawn.
        bool watched = false;
        mutable float largestDraw = 0;
        mutable std::uint64_t firstDrawn = 0;
        // Accelerated renderer, pictures not opaque throughout: which blocks of kOpaqueBlock x kOpaqueBlock
        // of the picture's pixels are opaque throughout, a row of blocksWide at a time.
        std::vector<bool> opaqueBlocks;
        int blocksWide = 0, blocksHigh = 0;
    };
    struct TextEntry {
        std::uint32_t textureId = 0;
        int width = 0, height = 0;
        std::size_t bytes = 0;
        std::uint64_t lastFrame = 0;
    };

    // A command as it would be drawn: the texture, source and window corners (texts placed by their shaped
    // picture). False when it draws nothing.
    struct Placed {
        const Texture* texture = nullptr;
        std::uint32_t id = 0;
        Rect source;
        Vec2 corners[4];
        Color color;
        std::optional<RectI> clip;
    };
    // Accelerated renderer: how a quad of an opaque picture may be drawn. Opaque: untinted alpha over an
    // opaque picture, drawn without blending (the same pixels). Straight: its texels land one to one on
    // pixels, so the nearest texel is the filtered one. Covers: it is opaque and fills `area` whole.
    struct DrawMode {
        bool opaque = false, straight = false;
    };
    DrawMode ModeOf(const Placed& placed) const;
    bool Covers(const Placed& placed, const RectI& area) const;
    // Whether it is an untextured black quad over all of `area` (a veil: what is under it darkens).
    bool BlackVeil(const Placed& placed, const RectI& area) const;
    // Accelerated renderer: the part of the window a placed command paints opaque for sure (a convex
    // polygon, empty when none is known), and its bounds.
    struct Cover {
        std::vector<Vec2> corners;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Cover CoverOf(const Placed& placed);
    // Draws a command cut to the region apart from what the covers of the commands drawn after it in the
    // region paint over (those of covers[covering[from...]]). False when nothing of it is covered or the cut
    // would take off less than `leastShare` of it (then it is to be drawn as it is).
    bool DrawUncovered(const Placed& placed, const RectI& region, const std::vector<std::size_t>& covering,
                       std::size_t from, const std::vector<Cover>& covers, float leastShare = 0.25f);
    // Starts or goes on with the batch a command of this texture, clip and mode joins; false when its clip
    // leaves nothing.
    bool JoinBatch(const Placed& placed);
    // Follows how large a watched sheet is drawn.
    void Watch(const Texture* texture, const Rect& source, const Vec2 (&corners)[4]);

    bool Place(const QuadCommand& quad, Placed& out) const;
    bool Place(const TextCommand& text, Placed& out);
    // The pixels a placed command may touch (clip and screen applied; empty: none).
    RectI Footprint(const Placed& placed) const;
    // Whether cutting the command to a region leaves each pixel inside as a whole frame draws it.
    bool ExactWhenCut(const Placed& placed);
    // A command of a frame drawn as its changes: where it lands and whether it may be cut to a region.
    struct PlacedEntry {
        Placed placed;
        RectI area;  // empty: draws nothing
        bool exact = true;
    };
    // Frames drawn as their changes: clears each region, draws the commands that touch it cut to it, and
    // presents only those regions.
    void RedrawRegions(const std::vector<RectI>& damage, const std::vector<DrawItem>& after,
                       const std::vector<PlacedEntry>& now, Color clearColor);
    // Accelerated renderer: the regions (apart from each other) redrawn in one pass, each command cut to
    // every region it lies in by its corners, so that drawings join batches across regions.
    void RedrawRegionsTogether(const std::vector<RectI>& damage, const std::vector<DrawItem>& after,
                               const std::vector<PlacedEntry>& now, Color clearColor);
    // Accelerated renderer: a command cut to a region by its corners (drawn whole when it lies inside it).
    void DrawPlacedIn(const Placed& placed, const RectI& region);
    // Adds pieces of a command (corners placed across it) to the batch it joined.
    void PushPieces(const Placed& placed, std::vector<CutPiece>& pieces);
    // Accelerated renderer: the frame as its changes, drawn into the kept picture.
    bool DrawChangesAccelerated(const DrawList& shown, const DrawList& next, Color clearColor);
    // Accelerated renderer: makes the kept picture the target (made or remade at the window's size).
    // False when the renderer cannot draw into textures (then frames are drawn on the window itself).
    bool DrawIntoKept();
    // The whole of the current target, unclipped, for the next draws (viewport, clip and the clip cache).
    void UnclipWholeTarget();
    // Fills the current target with the frame's clear colour.
    void ClearTarget(Color clearColor);
    void DrawPlaced(const Placed& placed);
    // The clip cut to the region being redrawn.
    std::optional<RectI> Cut(const std::optional<RectI>& clip) const;
    SDL_Surface* Target() const;
    void Flush();
    // Software renderer only: axis-aligned quads as rectangle copies and fills, which SDL's software back
    // end blits far faster than it rasterises triangles. False when the quad is turned or sheared.
    bool DrawAxisAligned(const Texture* texture, const Rect& source, const Vec2 (&corners)[4], Color color,
                         const std::optional<RectI>& clip);
    void SetClip(const std::optional<RectI>& clip);
    // Software renderer: a turned quad drawn straight into the target picture (SoftwareRaster). False when
    // the target cannot be written directly (then SDL_RenderGeometry draws it).
    // Turned quads are held back (a few in a row) until a later turned quad that is opaque inside, so that
    // the parts of them it paints over (a card's shadow under its card, the card under the next one) are
    // not drawn; any other command draws them first. `id` (0: none) names the
    // texture, for knowing its opaque interior.
    bool DrawTurned(const Texture* texture, const Rect& source, const Vec2 (&corners)[4], Color color,
                    const std::optional<RectI>& clip, std::uint32_t id = 0);
    void DrawPendingTurned(const OpaqueCover* cover);
    // While a region is recorded for drawing in bands (recording_ set), a drawing that only SDL can make
    // marks the recording as failed (and draws nothing): true then.
    bool Unrecordable();
    // Draws a region as its recorded drawings, in bands; false (nothing drawn) when some drawing of it can
    // only be made by SDL.
    bool RedrawRegionBanded(const RectI& r, const std::vector<PlacedEntry>& now, Color clearColor);
    // Software renderer: a large opaque picture (the felt) drawn untinted as one straight copy: scaled once
    // into a cached texture of the on-screen size (by the same nearest-texel blit SDL would use every
    // frame) and then copied without blending. False when the quad does not qualify.
    bool DrawLargeOpaque(std::uint32_t id, const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst,
                         SDL_Color color, const std::optional<RectI>& clip);
    struct LargeCopy;
    // Software renderer: a scaled copy that SDL would scale whole (into a picture of its own, then copied
    // over the target cut to the clip) is drawn as a straight copy of that scaled picture, made once and
    // kept: the same pixels, and cut to the region being redrawn like any straight copy. False when SDL
    // would cut it before scaling (the clip cuts into it while it lies wholly on the target).
    static bool ScaledWhole(const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst,
                            const std::optional<RectI>& clip, int outW, int outH);
    bool DrawScaledWhole(const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color color,
                         const std::optional<RectI>& clip);
    void ReleaseScaledCopies(std::uint32_t textureId);  // 0: all
    // Whether blended copies and fills go straight into the target (BlendCopy, BlendFill), and the clip
    // they are cut to there.
    bool OwnBlends() const;
    SDL_Rect DirectClip(const std::optional<RectI>& clip) const;
    void TrimScaledCopies();
    LargeCopy* FindLargeCopy(std::uint32_t id, const Texture& texture, const SDL_Rect& src,
                             const SDL_FRect& dst, SDL_Color color, const std::optional<RectI>& clip);
    void PushQuad(const Texture* texture, const Rect& source, const Vec2 (&corners)[4], Color color);
    std::uint32_t Register(SDL_Texture* texture, SDL_Surface* pixels, std::shared_ptr<SDL_Surface> kept);
    // Accelerated renderer: the texture of a decoded picture. An opaque picture larger than the window both
    // ways (a background) is stored at the window's size, its texels sampled where the GPU would sample the
    // whole picture drawn over the window. Sets the texture's stored size and whether every pixel is opaque,
    // and, when not, which blocks of it are.
    SDL_Texture* MakeAcceleratedTexture(SDL_Surface* surface, Texture& made, PictureFacts* learnt);
    // A texture of the picture; in software also its pixels as a picture (sharing the texture's memory).
    SDL_Texture* MakeTexture(SDL_Surface* surface, std::shared_ptr<SDL_Surface>& pixels);
    void Release(std::uint32_t id);
    // Accelerated renderer: the watched sheets that were drawn at half their size or less for a while are
    // stored at half their size from then on (drawn so by the GPU, as it drew them); those drawn larger
    // are no longer watched.
    void HalveWatchedSheets();
    void TrimTextCache();

    SDL_Renderer* renderer_ = nullptr;
    bool owned_ = false;
    bool software_ = false;
    SDL_Surface* softwareTarget_ = nullptr;  // the picture SDL's software renderer draws into this frame
    std::shared_ptr<SDL_Surface> white_;     // 1 x 1 white: turned solid quads in software
    SDL_Surface* surface_ = nullptr;         // offscreen target (owned)
    TextEngine text_;

    std::unordered_map<std::uint32_t, Texture> textures_;
    std::map<std::string, std::uint32_t, std::less<>> byKey_;  // 0 = load failed
    std::uint32_t nextId_ = 1;
    std::vector<std::uint32_t> watched_;

    std::unordered_map<std::string, TextEntry> textCache_;
    std::size_t textCacheBytes_ = 0;
    std::size_t textCacheBudget_ = 0;

    // The batch being collected.
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    const Texture* batchInfo_ = nullptr;  // the batch's texture (null: untextured)
    DrawMode batchMode_;
    std::optional<RectI> batchClip_;
    bool clipApplied_ = false;
    std::optional<RectI> appliedClip_;

    // Large opaque pictures: whether a source region is opaque, and its copy scaled to the screen size.
    struct LargeCopy {
        std::uint32_t textureId = 0;
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        bool opaque = false;
        SDL_Texture* scaled = nullptr;              // owned; null when drawn at its own size (or as rows)
        std::shared_ptr<SDL_Surface> scaledPixels;  // its pixels
        // A scaled copy whose every row is one colour (a panel's gradient stretched over the screen) is
        // kept as those colours, one per row, and drawn as fills: the same pixels, without a picture of the
        // screen's size.
        std::vector<std::uint32_t> rows;
    };
    std::vector<LargeCopy> largeCopies_;
    // Sizes of large opaque pictures asked for once, with the frame, on the software renderer: a size that
    // is asked for again in a later frame gets its scaled copy; one that a scaling animation passes
    // through is drawn the ordinary way, without making a copy it would use once.
    struct LargeCopySighting {
        std::uint32_t textureId = 0;
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        std::uint64_t frame = 0;
    };
    std::vector<LargeCopySighting> largeCopySightings_;
    // Software renderer: the scaled copy of a large opaque picture is made on a helper thread from the
    // first time its size is asked for (one at a time); a later frame asking for that size again takes it
    // once it is done, and until then draws the picture the ordinary way (the same pixels).
    struct LargeCopyMade {
        bool opaque = false;
        SurfacePtr scaled;
        std::vector<std::uint32_t> rows;
    };
    struct LargeCopyJob {
        std::uint32_t textureId = 0;
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstW = 0, dstH = 0;
        std::future<LargeCopyMade> made;
    };
    std::vector<LargeCopyJob> largeCopyJobs_;
    // Starts making the scaled copy of the picture's `src` drawn at `dst`, unless one is being made.
    void StartLargeCopy(std::uint32_t id, const Texture& texture, const SDL_Rect& src, const SDL_FRect& dst);
    static LargeCopyMade MakeLargeCopy(const void* memory, int width, int height, int pitch, SDL_Rect src,
                                       SDL_FRect dst);

    // Scaled copies kept at their drawn size, by picture, source rectangle and size.
    struct ScaledKey {
        std::uint32_t textureId = 0;
        int srcX = 0, srcY = 0, srcW = 0, srcH = 0, w = 0, h = 0;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledKeyHash {
        std::size_t operator()(const ScaledKey& k) const noexcept;
    };
    struct ScaledCopy {
        SDL_Texture* texture = nullptr;       // owned (null: made when SDL is to draw it)
        std::shared_ptr<SDL_Surface> pixels;  // the texture's pixels, or over `memory`
        std::shared_ptr<std::uint32_t[]> memory;
        // A copy whose every row is one colour (the middle of a panel whose gradient runs down it) is kept
        // as those colours, one a row, without pixels, and blended as them (BlendRows).
        std::vector<std::uint32_t> rows;
        std::size_t bytes = 0;
        std::uint64_t lastFrame = 0;
    };
    std::unordered_map<ScaledKey, ScaledCopy, ScaledKeyHash> scaledCopies_;
    std::size_t scaledCopyBytes_ = 0;
    // Copies made while a region is recorded, scaled on the band threads before it is drawn.
    struct PendingScale {
        SDL_Surface* from = nullptr;
        SDL_Rect source{};
        SDL_Surface* into = nullptr;
        ScaledKey key;
    };
    std::vector<PendingScale> pendingScales_;
    // Scales them; false when one could not be made (it is gone from the kept copies again).
    bool ScalePending();

    struct PendingTurned {
        std::shared_ptr<SDL_Surface> pixels;
        Rect source;
        Vec2 corners[4];
        SDL_Color color{};
        SDL_Rect area{};
        std::optional<SDL_Rect> only;  // the region being redrawn
    };
    std::vector<PendingTurned> pending_;
    struct Interior {
        bool found = false;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    std::map<std::tuple<std::uint32_t, float, float, float, float>, Interior> interiors_;
    // (Waits for the copies being made of the picture: they read its pixels.)
    void ReleaseLargeCopies(std::uint32_t textureId);  // 0: all

    // Drawing changes: the region being redrawn, the picture the last frame went to, the regions to show.
    bool drawChanges_ = true;
    bool ownBlits_ = true;
    std::optional<RectI> region_;
    SDL_Surface* shownTarget_ = nullptr;
    int shownWidth_ = 0, shownHeight_ = 0;
    std::vector<SDL_Rect> presentRects_;
    bool presentPartly_ = false;

    // Accelerated renderer: the picture of the commands at the start of the list that stayed as they were,
    // made when a frame changes most of the screen above them (a backdrop fading in over the table) and
    // copied into each region from then on in place of drawing them again, until one of them changes.
    struct Under {
        std::uint32_t id = 0;    // its texture (0: none)
        std::size_t length = 0;  // the commands it holds
    };
    Under under_;
    // Draws the first `length` commands into a texture of the window's size (the target is the kept picture
    // again after); false when it cannot.
    bool MakeUnder(const std::vector<PlacedEntry>& now, std::size_t length, Color clearColor);
    void DropUnder();

    // Accelerated renderer: the kept picture the frames are drawn into, and whether it holds the last frame.
    SDL_Texture* kept_ = nullptr;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptValid_ = false;
    bool keptUnsupported_ = false;
    bool drawingKept_ = false;   // this frame goes to kept_
    bool keepingFrame_ = false;  // this frame is drawn where it stays (kept_ or the window itself)
    // Whether the window's picture stays as it was after presenting (Mesa's software GL on X11 copies the
    // back buffer to the window and leaves it as it was): then the window itself is the kept picture.
    bool windowKeeps_ = false;
    // And whether the regions redrawn there can be shown alone (copied from it to the window).
    bool windowShowsParts_ = false;

    // Software renderer: drawing regions in bands.
    std::unique_ptr<BandPool> bandPool_;
    int bandThreads_ = 0;
    long long smallestBanded_ = BandPool::kSmallRegion;
    BandOps bandOps_;
    BandOps* recording_ = nullptr;
    bool recordFailed_ = false;

    std::uint64_t frame_ = 0;
    FrameStats stats_;
    bool countFilled_ = false;
    bool captureRequested_ = false;
    SurfacePtr capture_;
};

}  // namespace Engine

#pragma once
// A region of a software frame as a list of drawings straight into the target picture (fills, copies,
// blended copies and fills, turned quads), which can be drawn on any rows of the picture on their own:
// every drawing works each row out by itself (turned quads step along a row from its own start, copies and
// fills take each pixel from its place), so a pixel's result depends only on the ordered list. A large
// region is therefore drawn in horizontal bands on a few threads and comes out exactly as one pass draws
// it; a small one is drawn on the calling thread.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/Math.h"
#include "engine/sdl/SoftwareRaster.h"

namespace Engine {

struct BandOp {
    enum class Kind {
        Fill,       // `rect` set to `pixel` (no blending), cut to `clip`
        BlendFill,  // BlendFill(clip, rect, color)
        Copy,  // `source` pixels (sx, sy, rect.w, rect.h) copied to (rect.x, rect.y) unblended, cut to clip
        BlendCopy,  // BlendCopy(clip, source, sx, sy, rect.w, rect.h, rect.x, rect.y, color)
        BlendRows,  // BlendRows(clip, rows, rect.w, rect.h, rect.x, rect.y, color)
        Quad,       // DrawTexturedQuad(clip, source, sourceRect, corners, color, cover, &only)
        Serial,     // `serial()`: a drawing only SDL makes, over the whole region, on the calling thread
    };
    Kind kind = Kind::Fill;
    SDL_Rect clip{};
    SDL_Rect rect{};
    SDL_Surface* source = nullptr;
    int sx = 0, sy = 0;
    std::uint32_t pixel = 0;              // Fill
    const std::uint32_t* rows = nullptr;  // BlendRows: a colour for each row of rect
    SDL_Color color{};
    Rect sourceRect;
    Vec2 corners[4];
    std::optional<OpaqueCover> cover;
    SDL_Rect only{};
    std::function<void()> serial;
    int top = 0, bottom = 0;  // the rows it may write: [top, bottom)
};

// The drawings of one region, in order.
class BandOps {
  public:
    void Clear() { ops_.clear(); }
    bool Empty() const { return ops_.empty(); }
    std::size_t Size() const { return ops_.size(); }
    const std::vector<BandOp>& Ops() const { return ops_; }

    void Fill(const SDL_Rect& clip, const SDL_Rect& rect, std::uint32_t pixel);
    void BlendFill(const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color);
    void Copy(const SDL_Rect& clip, SDL_Surface* source, int sx, int sy, const SDL_Rect& to);
    void BlendCopy(const SDL_Rect& clip, SDL_Surface* source, int sx, int sy, const SDL_Rect& to,
                   SDL_Color color);
    // `rows` stays as it is until the drawings are drawn.
    void BlendRows(const SDL_Rect& clip, const std::uint32_t* rows, const SDL_Rect& to, SDL_Color color);
    void Quad(const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect, const Vec2 (&corners)[4],
              SDL_Color color, const OpaqueCover* cover, const SDL_Rect& only);
    // A drawing that only SDL makes: drawn in its turn on the calling thread, between the bands of the
    // drawings before it and those after it.
    void Serial(std::function<void()> draw);

    // Draws rows [y0, y1) of the drawings [first, last) into `target` (ARGB8888, not needing a lock);
    // serial drawings are left out (BandPool::Draw draws them in their turn).
    void Draw(SDL_Surface* target, int y0, int y1, std::size_t first = 0, std::size_t last = SIZE_MAX) const;

  private:
    // A new drawing of `kind` over `rect` cut to `clip`, its rows set from them.
    BandOp& Add(BandOp::Kind kind, const SDL_Rect& clip, const SDL_Rect& rect);
    // Drops the drawings just before the last one that it paints over wholly (an unblended copy over the
    // region's clearing fill, say): they change no pixel of the result.
    void DropCovered();
    std::vector<BandOp> ops_;
};

// Threads that draw the bands of a region with the calling thread.
class BandPool {
  public:
    // `threads`: how many threads draw a region, the calling one included (1: all on the calling thread).
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int Threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Regions of fewer pixels than this are drawn on the calling thread alone.
    static constexpr long long kSmallRegion = 40000;
    // Draws `ops` on the rows of `region` into `target`, in bands when the region holds at least
    // `smallestBanded` pixels (else on the calling thread), the serial ones in their turn; returns once
    // everything is drawn.
    void Draw(const BandOps& ops, SDL_Surface* target, const SDL_Rect& region,
              long long smallestBanded = kSmallRegion);
    // The threads a machine's renderer should use: the cores this process may run on, at most kMostThreads.
    static constexpr int kMostThreads = 4;
    static int DefaultThreads();

    // Runs part(0) .. part(parts - 1), each once, on the threads and the calling one; returns once all are
    // done. The parts must not depend on one another.
    void Run(int parts, const std::function<void(int)>& part);

  private:
    // One run's parts. A thread runs a part only once it has taken it; a thread that comes late finds none
    // left and touches nothing, so the caller waits only for parts taken, never for a thread to wake.
    struct Job {
        const std::function<void(int)>* part = nullptr;
        int parts = 0;
        std::atomic<int> next{0}, done{0};
    };
    void Work();
    // The drawings [first, last) (none serial) on the region's rows, in bands.
    void DrawBanded(const BandOps& ops, std::size_t first, std::size_t last, SDL_Surface* target,
                    const SDL_Rect& region);
    // Runs parts of `job` until none is left; true when it finished the last one.
    static bool DoParts(Job& job);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::uint64_t generation_ = 0;
    bool quitting_ = false;
    std::shared_ptr<Job> job_;  // the present one (under mutex_)
};

}  // namespace Engine

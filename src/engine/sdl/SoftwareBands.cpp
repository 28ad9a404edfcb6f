/*
 * Keeps a region's drawings as an ordered list and paints them into a 32-bit picture, in
 * horizontal bands on several threads when the region is large enough. BandOps records rectangles,
 * colours and pointers; source pixels are read when the list is drawn, so what the pointers name
 * must last until then. BandPool::Draw cuts the list at its serial drawings, hands the runs
 * between them to BandOps::Draw, directly or through DrawBanded and Run, and calls the serial ones
 * in between. Run publishes a job under the mutex, works on it beside the workers and returns when
 * its parts are done.
 */
#include "engine/sdl/SoftwareBands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__linux__)
#include <sched.h>
#endif

namespace Engine {

namespace {

// Rectangles that do not meet give zero width or height, not a negative one, at the larger of the
// two corners: rows 0 to 10 against rows 20 to 30 give y 20 and h 0. Loops over the result then
// run zero times.
SDL_Rect Meet(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// The pitch is in bytes, so the row is found on a byte pointer before the cast to pixels.
std::uint32_t* RowOf(SDL_Surface* s, int y) {
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                            static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// The rows [y0, y1) as a rectangle as wide as anything drawn.
SDL_Rect Rows(int y0, int y1) {
    // Centred on column 0, so that x + w in Meet stays well inside an int: the columns run from
    // -2^27 to 2^27.
    constexpr int kWide = 1 << 28;
    return {-kWide / 2, y0, kWide, y1 - y0};
}

}  // namespace

BandOp& BandOps::Add(BandOp::Kind kind, const SDL_Rect& clip, const SDL_Rect& rect) {
    // The reference handed back points into ops_ and holds until the list next changes, so callers
    // set their remaining fields before they call DropCovered or add another drawing.
    BandOp& op = ops_.emplace_back();
    op.kind = kind;
    op.clip = clip;
    op.rect = rect;
    const SDL_Rect area = Meet(rect, clip);
    op.top = area.y, op.bottom = area.y + area.h;
    return op;
}

void BandOps::Fill(const SDL_Rect& clip, const SDL_Rect& rect, std::uint32_t pixel) {
    // The pixel has to be stored first: DropCovered may erase earlier entries and move this one
    // down the list.
    Add(BandOp::Kind::Fill, clip, rect).pixel = pixel;
    DropCovered();
}

void BandOps::BlendFill(const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color color) {
    Add(BandOp::Kind::BlendFill, clip, rect).color = color;
}

// (sx, sy) is the source pixel that lands on the corner of `to`, even when the clip cuts that
// corner off. The surface is kept as a pointer, not copied.
void BandOps::Copy(const SDL_Rect& clip, SDL_Surface* source, int sx, int sy, const SDL_Rect& to) {
    BandOp& op = Add(BandOp::Kind::Copy, clip, to);
    op.source = source;
    op.sx = sx, op.sy = sy;
    DropCovered();
}

void BandOps::BlendCopy(const SDL_Rect& clip, SDL_Surface* source, int sx, int sy, const SDL_Rect& to,
                        SDL_Color color) {
    BandOp& op = Add(BandOp::Kind::BlendCopy, clip, to);
    op.source = source;
    op.sx = sx, op.sy = sy;
    op.color = color;
}

void BandOps::BlendRows(const SDL_Rect& clip, const std::uint32_t* rows, const SDL_Rect& to,
                        SDL_Color color) {
    BandOp& op = Add(BandOp::Kind::BlendRows, clip, to);
    op.rows = rows;
    op.color = color;
}

void BandOps::Quad(const SDL_Rect& clip, SDL_Surface* source, const Rect& sourceRect,
                   const Vec2 (&corners)[4], SDL_Color color, const OpaqueCover* cover,
                   const SDL_Rect& only) {
    // Not made through Add, since a quad has no rectangle of its own: its rows come from the
    // corners and its columns from the clip and the region. The corners are held within 1e8 first,
    // as casting a float beyond an int's range is undefined.
    BandOp& op = ops_.emplace_back();
    op.kind = BandOp::Kind::Quad;
    op.clip = clip;
    op.source = source;
    op.sourceRect = sourceRect;
    std::copy(std::begin(corners), std::end(corners), std::begin(op.corners));
    op.color = color;
    if (cover) op.cover = *cover;
    op.only = only;
    float minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    // (The quad's own rows, as DrawTexturedQuad bounds them, then the clip's and the region's.)
    const float lo = std::clamp(std::floor(minY), -1e8f, 1e8f), hi = std::clamp(std::ceil(maxY), -1e8f, 1e8f);
    op.top = std::max({static_cast<int>(lo), clip.y, only.y});
    op.bottom = std::min({static_cast<int>(hi), clip.y + clip.h, only.y + only.h});
    // This rectangle bounds what the quad may write, for DropCovered to test; the drawing itself
    // works from the corners. The width is filled in next, once x is known.
    op.rect = {std::max(clip.x, only.x), op.top, 0, std::max(0, op.bottom - op.top)};
    op.rect.w = std::max(0, std::min(clip.x + clip.w, only.x + only.w) - op.rect.x);
}

void BandOps::Serial(std::function<void()> draw) {
    BandOp& op = ops_.emplace_back();
    op.kind = BandOp::Kind::Serial;
    op.serial = std::move(draw);
    // SDL may draw on whatever rows it likes here, so the range is the widest there is.
    op.top = INT_MIN, op.bottom = INT_MAX;
}

void BandOps::DropCovered() {
    // The last drawing writes every pixel of its rectangle (cut to its clip) whatever was there.
    const BandOp last = ops_.back();
    const SDL_Rect over = Meet(last.rect, last.clip);
    // `keep` walks back to the index of the first drawing to drop. With a clearing fill, a blended
    // fill inside it and then a copy over both, it goes from 2 to 0 and the copy alone is left.
    std::size_t keep = ops_.size() - 1;
    while (keep > 0) {
        const BandOp& before = ops_[keep - 1];
        if (before.kind == BandOp::Kind::Serial) break;  // (where SDL draws is not known here)
        // Where it may write: its rectangle cut to its clip (turned quads: rows and columns bounded by the
        // clip and the region; rect holds that).
        const SDL_Rect area = Meet(before.rect, before.clip);
        // The walk ends at the first drawing that sticks out, so what goes is one unbroken run
        // just before the last.
        if (!Holds(over, area)) break;
        --keep;
    }
    if (keep + 1 == ops_.size()) return;
    // Erases [keep, size - 1) and so moves the last drawing down to `keep`; the order of the rest
    // is unchanged.
    ops_.erase(ops_.begin() + static_cast<std::ptrdiff_t>(keep), ops_.end() - 1);
}

// Reads the list without changing it, so several threads may call it at once on separate rows of
// the target.
void BandOps::Draw(SDL_Surface* target, int y0, int y1, std::size_t first, std::size_t last) const {
    const SDL_Rect rows = Meet(Rows(y0, y1), {0, 0, target->w, target->h});
    if (rows.h <= 0) return;
    last = std::min(last, ops_.size());
    for (std::size_t i = first; i < last; ++i) {
        const BandOp& op = ops_[i];
        if (op.kind == BandOp::Kind::Serial || op.bottom <= y0 || op.top >= y1) continue;
        // The clip is now cut to the band and the target, so the fill and copy loops below need no
        // bounds tests of their own on the target.
        const SDL_Rect clip = Meet(op.clip, rows);
        if (clip.w <= 0 || clip.h <= 0) continue;
        switch (op.kind) {
            case BandOp::Kind::Fill: {
                const SDL_Rect r = Meet(op.rect, clip);
                for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(RowOf(target, y) + r.x, r.w, op.pixel);
                break;
            }
            case BandOp::Kind::BlendFill:
                // Engine:: is needed: inside this class the bare name finds the BandOps member
                // that records a fill, not the function that paints one.
                Engine::BlendFill(target, clip, op.rect, op.color);
                break;
            case BandOp::Kind::Copy: {
                const SDL_Rect r = Meet(op.rect, clip);
                // The source row follows from the target row, not from where the band starts: with
                // rect.y 100 and sy 8, row 116 reads source row 24 in whichever band it falls.
                for (int y = r.y; y < r.y + r.h; ++y)
                    std::memcpy(RowOf(target, y) + r.x,
                                RowOf(op.source, op.sy + y - op.rect.y) + (op.sx + r.x - op.rect.x),
                                static_cast<std::size_t>(r.w) * 4);
                break;
            }
            case BandOp::Kind::BlendCopy:
                Engine::BlendCopy(target, clip, op.source, op.sx, op.sy, op.rect.w, op.rect.h, op.rect.x,
                                  op.rect.y, op.color);
                break;
            case BandOp::Kind::BlendRows:
                Engine::BlendRows(target, clip, op.rows, op.rect.w, op.rect.h, op.rect.x, op.rect.y,
                                  op.color);
                break;
            case BandOp::Kind::Quad: {
                // The region's columns stay whole (a row's texel steps start from the row's own start);
                // only its rows are cut to the band.
                const SDL_Rect only = Meet(op.only, Rows(y0, y1));
                // The quad gets its uncut clip and the band through `only`, because cutting
                // columns by the clip would move the start its texel steps are counted from.
                if (only.h > 0)
                    DrawTexturedQuad(target, op.clip, op.source, op.sourceRect, op.corners, op.color,
                                     op.cover ? &*op.cover : nullptr, &only);
                break;
            }
            case BandOp::Kind::Serial:
                break;
        }
    }
}

BandPool::BandPool(int threads) {
    // Counting from 1 leaves a place for the calling thread. The threads start in the
    // constructor's body, when the mutex and condition variables declared after workers_ already
    // exist.
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

BandPool::~BandPool() {
    {
        // Set under the lock, so that a worker between its test and its wait cannot miss the
        // wake-up and hang the join.
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

int BandPool::DefaultThreads() {
    int cores = 0;
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // When the call fails, cores stays 0 and the standard library's count is used; that may be 0
    // too, which the clamp turns into 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
    if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostThreads);
}

void BandPool::Draw(const BandOps& ops, SDL_Surface* target, const SDL_Rect& region,
                    long long smallestBanded) {
    const bool banded = !workers_.empty() && static_cast<long long>(region.w) * region.h >= smallestBanded;
    const std::vector<BandOp>& all = ops.Ops();
    std::size_t from = 0;
    // Runs one past the end, so the drawings after the last serial one are drawn as well. For
    // fill, copy, serial, blend: [0, 2) is drawn at i = 2, then the serial one, then [3, 4) at i =
    // 4.
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i].kind != BandOp::Kind::Serial) continue;
        if (from < i) {
            if (banded)
                DrawBanded(ops, from, i, target, region);
            else
                ops.Draw(target, region.y, region.y + region.h, from, i);
        }
        // Earlier drawings are finished by now and later ones have not begun, so SDL has the
        // target to itself. The call must not change the list, which is still being walked.
        if (i < all.size() && all[i].serial) all[i].serial();
        from = i + 1;
    }
}

void BandPool::DrawBanded(const BandOps& ops, std::size_t first, std::size_t last, SDL_Surface* target,
                          const SDL_Rect& region) {
    constexpr int kMinBandRows = 16;
    const int rows = region.h;
    if (rows < 2 * kMinBandRows) {
        ops.Draw(target, region.y, region.y + region.h, first, last);
        return;
    }
    // A few bands a thread, taken in turn: threads that meet lighter rows take more of them.
    const int bandRows = std::max(kMinBandRows, (rows + Threads() * 4 - 1) / (Threads() * 4));
    // With 4 threads, 400 rows make 16 bands of 25. 100 rows would give 7 a band, raised to 16: 7
    // bands, the last holding the 4 rows left over.
    const int bands = (rows + bandRows - 1) / bandRows;
    const int top = region.y, bottom = region.y + region.h;
    Run(bands, [&](int b) {
        const int y0 = top + b * bandRows;
        ops.Draw(target, y0, std::min(bottom, y0 + bandRows), first, last);
    });
}

void BandPool::Run(int parts, const std::function<void(int)>& part) {
    if (parts <= 0) return;
    // Without workers, or with a single part, waking threads gains nothing; the parts run here in
    // order.
    if (workers_.empty() || parts == 1) {
        for (int i = 0; i < parts; ++i) part(i);
        return;
    }
    // Shared, because a worker may still hold the job after this call has returned. `part` points
    // at the caller's function, and a late worker finds `next` past the end before it would follow
    // that pointer.
    auto job = std::make_shared<Job>();
    job->part = &part;
    job->parts = parts;
    {
        std::lock_guard lock(mutex_);
        job_ = job;
        ++generation_;
    }
    wake_.notify_all();
    // When this thread finished the last part there is nothing to wait for; otherwise some worker
    // is still busy with one.
    if (!DoParts(*job)) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return job->done.load() == job->parts; });
    }
    std::lock_guard lock(mutex_);
    // Another job may have taken its place by now, and that one must stay.
    if (job_ == job) job_.reset();
}

bool BandPool::DoParts(Job& job) {
    bool last = false;
    // fetch_add gives out each index once across the threads. Indexes at or past `parts` just end
    // the loop.
    for (int i; (i = job.next.fetch_add(1)) < job.parts;) {
        (*job.part)(i);
        // Counted after the part has run, so a full count means the work itself is finished. The
        // thread that brings the count to `parts` finds no further index, so `last` stays true.
        last = job.done.fetch_add(1) + 1 == job.parts;
    }
    return last;
}

void BandPool::Work() {
    std::uint64_t seen = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            // The generation, not job_, tells a worker that there is something new: it is not
            // handed the same job twice, and one that slept through several jobs takes up just the
            // latest.
            wake_.wait(lock, [&] { return quitting_ || generation_ != seen; });
            if (quitting_) return;
            seen = generation_;
            job = job_;
        }
        // The job may already be over and cleared when a worker wakes, which leaves a null pointer
        // here.
        if (job && DoParts(*job)) {
            // (Under the lock, so that the caller cannot miss it between its test and its wait.)
            std::lock_guard lock(mutex_);
            done_.notify_one();
        }
    }
}

}  // namespace Engine

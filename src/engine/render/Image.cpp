/*
 * Turns PNG and JPEG bytes into ARGB8888 surfaces, either at once or ahead of need on helper
 * threads. Decoding ahead puts the bytes and a future of the picture into a shared list;
 * DecodeImage takes the entry with equal bytes from it, or decodes on the calling thread. One
 * mutex guards the list and the chain of pictures decoded in turn, and it is not held while
 * waiting for a picture.
 */
#include "engine/render/Image.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>

namespace Engine {

namespace {
void StartImageLibrary() {
    // Several helper threads may get here first together; the others wait until the one call has
    // finished.
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

SurfacePtr DecodeNow(const std::vector<std::uint8_t>& bytes, std::string* error);

struct Ahead {
    // The key of the entry and the input of its decoding. Ownership is shared with the task, which
    // may still be reading after the entry has been taken off the list.
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::future<SurfacePtr> picture;
};
std::mutex gAheadMutex;
std::vector<Ahead>& AheadPictures() {
    static std::vector<Ahead> pictures;
    return pictures;
}

// The picture decoded ahead from these bytes (waiting for its decoding); null when there is none.
SurfacePtr TakeAhead(const std::vector<std::uint8_t>& bytes) {
    std::future<SurfacePtr> picture;
    {
        std::lock_guard lock(gAheadMutex);
        auto& all = AheadPictures();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it->bytes->size() == bytes.size() &&
                std::memcmp(it->bytes->data(), bytes.data(), bytes.size()) == 0) {
                picture = std::move(it->picture);
                // Only the first match goes: bytes handed over twice make two entries, which serve
                // two calls.
                all.erase(it);
                break;
            }
    }
    return picture.valid() ? picture.get() : nullptr;
}
}  // namespace

namespace {
// The end of the decoding last handed over in turn (invalid: none).
std::shared_future<void> gLastInTurn;

void Decode(std::vector<std::uint8_t> bytes, bool inTurn) {
    // Empty bytes get no entry, so DecodeImage passes them to DecodeNow, which reports the error.
    if (bytes.empty()) return;
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    std::lock_guard lock(gAheadMutex);
    std::shared_future<void> before;
    auto done = std::make_shared<std::promise<void>>();
    if (inTurn) {
        // Each one in turn waits for the end of the one before: with A, B, C, B waits for A and C
        // for B. A picture from DecodeAhead neither waits nor is waited for.
        before = gLastInTurn;
        gLastInTurn = done->get_future().share();
    }
    Ahead ahead{shared, std::async(std::launch::async, [shared, before, done] {
                    if (before.valid()) before.wait();
                    // (The next in turn starts however this one ends.)
                    struct Ended {
                        std::shared_ptr<std::promise<void>> done;
                        ~Ended() { done->set_value(); }
                    } ended{done};
                    SurfacePtr picture = DecodeNow(*shared, nullptr);
                    // A failed decode leaves SDL's error text in this thread's storage, which only SDL's
                    // own threads free when they end.
                    SDL_TLSCleanup();
                    return picture;
                })};
    AheadPictures().push_back(std::move(ahead));
}
}  // namespace

void DecodeAhead(std::vector<std::uint8_t> bytes) {
    Decode(std::move(bytes), false);
}

void DecodeAheadInTurn(std::vector<std::uint8_t> bytes) {
    Decode(std::move(bytes), true);
}

void DropDecodedAhead() {
    std::vector<Ahead> dropped;
    {
        std::lock_guard lock(gAheadMutex);
        // Only the swap needs the lock; the waiting happens when the local list is destroyed,
        // after the lock is released.
        dropped.swap(AheadPictures());
    }
    // (Each waits for its decoding to end as it goes.)
}

std::size_t DecodedAheadCount() {
    std::lock_guard lock(gAheadMutex);
    return AheadPictures().size();
}

bool DecodingAhead(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(gAheadMutex);
    return std::any_of(AheadPictures().begin(), AheadPictures().end(), [&](const Ahead& a) {
        // A wait of zero seconds only asks for the state. The bytes are compared last, as that is
        // the costly test.
        return a.bytes->size() == bytes.size() &&
               a.picture.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
               std::memcmp(a.bytes->data(), bytes.data(), bytes.size()) == 0;
    });
}

SurfacePtr DecodeImage(const std::vector<std::uint8_t>& bytes, std::string* error) {
    // A failed decoding ahead also comes back as null. The bytes are then decoded again here,
    // which fills in the error that the helper thread did not keep.
    if (SurfacePtr ahead = TakeAhead(bytes)) return ahead;
    return DecodeNow(bytes, error);
}

namespace {
SurfacePtr DecodeNow(const std::vector<std::uint8_t>& bytes, std::string* error) {
    StartImageLibrary();
    if (bytes.empty()) {
        if (error) *error = "empty picture";
        return nullptr;
    }
    // The stream reads the vector's memory in place, so the bytes must stay unchanged until it is
    // closed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // Only the two formats the content uses; anything else is refused rather than guessed.
    SDL_Surface* raw = nullptr;
    // The format tests put the stream back where it was, so the next test or the loader starts at
    // the beginning. The 0 leaves closing to the single call below.
    if (IMG_isPNG(rw))
        raw = IMG_LoadTyped_RW(rw, 0, "PNG");
    else if (IMG_isJPG(rw))
        raw = IMG_LoadTyped_RW(rw, 0, "JPG");
    else
        SDL_SetError("not a PNG or JPEG picture");
    SDL_RWclose(rw);
    SurfacePtr decoded(raw);
    if (!decoded) {
        if (error) *error = IMG_GetError();
        return nullptr;
    }
    // The conversion makes a new surface; the first one is freed on return.
    SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb && error) *error = SDL_GetError();
    return argb;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators skip no whitespace, so binary data arrives whole. An empty file
    // gives an empty vector, not an absent one.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool SavePng(SDL_Surface* surface, const std::string& path, std::string* error) {
    StartImageLibrary();
    if (surface == nullptr) {
        if (error) *error = "no picture";
        return false;
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        if (error) *error = IMG_GetError();
        return false;
    }
    return true;
}

Rgba PixelAt(SDL_Surface* surface, int x, int y) {
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {};
    // Some surfaces, such as RLE ones, have readable pixels only while locked.
    SDL_LockSurface(surface);
    const int bpp = surface->format->BytesPerPixel;
    // The pitch is the length of a row in bytes, padding included: with 3 bytes per pixel and a
    // pitch of 12, pixel (2, 1) starts at 12 + 6 = 18.
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * bpp;
    std::uint32_t value = 0;
    switch (bpp) {
        case 1:
            value = *p;
            break;
        case 2:
            value = *reinterpret_cast<const std::uint16_t*>(p);
            break;
        case 3:
            // No integer type has three bytes, so the value is put together in the machine's byte
            // order: 0x10, 0x20, 0x30 give 0x302010 on little endian.
            value = SDL_BYTEORDER == SDL_BIG_ENDIAN ? (p[0] << 16 | p[1] << 8 | p[2])
                                                    : (p[0] | p[1] << 8 | p[2] << 16);
            break;
        default:
            value = *reinterpret_cast<const std::uint32_t*>(p);
            break;
    }
    SDL_UnlockSurface(surface);
    Rgba c;
    // Looks up palette colours too, and gives alpha 255 for formats without alpha.
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace Engine

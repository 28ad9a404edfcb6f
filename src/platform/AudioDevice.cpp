/*
 * Turns sound bytes into clips and plays them through SDL_mixer, which is loaded at run time into
 * one table of function pointers that the code here shares. OpenMixerDevice must load that table
 * first; it then tries the normal output, next the dummy one, and hands back a device that closes
 * the mixer when destroyed. Clip lengths come from the decoded data on the mixer device and from
 * the file headers on the silent one. Voices are numbers that pack a channel with a use count, and
 * each voice call checks them before touching the mixer.
 */
#include "platform/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Log.h"
#include "platform/SharedLibrary.h"

namespace Quillmere::Helpers {
namespace {

constexpr const char* kTag = "Audio";

// SDL_mixer, loaded when the sound output is first opened (platform/SharedLibrary.h): it and the decoders
// it links are not needed before then.
struct Mixer {
    // The types are taken from SDL_mixer's own declarations without calling them, so calls through
    // the table are type-checked yet the program needs no link to the library.
    decltype(&::Mix_Init) Init;
    decltype(&::Mix_Quit) Quit;
    decltype(&::Mix_OpenAudio) OpenAudio;
    decltype(&::Mix_CloseAudio) CloseAudio;
    decltype(&::Mix_QuerySpec) QuerySpec;
    decltype(&::Mix_AllocateChannels) AllocateChannels;
    decltype(&::Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&::Mix_FreeChunk) FreeChunk;
    decltype(&::Mix_PlayChannel) PlayChannel;
    decltype(&::Mix_Volume) Volume;
    decltype(&::Mix_HaltChannel) HaltChannel;
    decltype(&::Mix_Pause) Pause;
    decltype(&::Mix_Resume) Resume;
};

// The loaded library; null (and why in *error) when it cannot be loaded.
const Mixer* LoadMixer(std::string* error) {
    // These are static because the table's pointers are only good while the library stays open,
    // and because the outcome is kept: after a failure later calls return null with the same
    // reason and do not try again.
    static Platform::SharedLibrary library({"libSDL2_mixer-2.0.so.0"});
    static Mixer table{};
    static std::string problem;
    static bool ready = false;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!library.Open(&problem)) return;
        std::string missing;
        // Names that cannot be bound gather in one string, so the message lists them together; a
        // single missing one makes the whole table unusable.
        auto bind = [&missing](auto& slot, const char* name) { library.Bind(slot, name, missing); };
        bind(table.Init, "Mix_Init");
        bind(table.Quit, "Mix_Quit");
        bind(table.OpenAudio, "Mix_OpenAudio");
        bind(table.CloseAudio, "Mix_CloseAudio");
        bind(table.QuerySpec, "Mix_QuerySpec");
        bind(table.AllocateChannels, "Mix_AllocateChannels");
        bind(table.LoadWAV_RW, "Mix_LoadWAV_RW");
        bind(table.FreeChunk, "Mix_FreeChunk");
        bind(table.PlayChannel, "Mix_PlayChannel");
        bind(table.Volume, "Mix_Volume");
        bind(table.HaltChannel, "Mix_HaltChannel");
        bind(table.Pause, "Mix_Pause");
        bind(table.Resume, "Mix_Resume");
        if (!missing.empty()) problem = "the sound mixer library lacks " + missing;
        ready = missing.empty();
    });
    if (!ready && error) *error = problem;
    return ready ? &table : nullptr;
}

// Only called on a device made after LoadMixer succeeded.
const Mixer& Mix() {
    return *LoadMixer(nullptr);
}

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, since a
// value of 128 or more moved up by 24 would run into the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Walks the RIFF chunks until "data" and divides its size by the byte rate from "fmt ", which
// therefore has to come first. With 176400 bytes a second, 88200 bytes of data give 0.5 s.
std::optional<double> WavLength(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return std::nullopt;
    uint32_t byteRate = 0;
    size_t pos = 12;
    // A chunk needs its full 8-byte header (id and size) inside the buffer, otherwise the walk
    // ends without a length.
    while (pos + 8 <= b.size()) {
        const std::string id(b.begin() + pos, b.begin() + pos + 4);
        const uint32_t size = Le32(&b[pos + 4]);
        const size_t body = pos + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            // The byte rate lies 8 bytes into the "fmt " body, after the format tag, channel count
            // and sample rate.
            byteRate = Le32(&b[body + 8]);
        } else if (id == "data") {
            if (byteRate == 0) return std::nullopt;
            // A file cut short may announce more data than it holds, so only the bytes really
            // present count.
            const size_t available = std::min<size_t>(size, b.size() - body);
            return double(available) / byteRate;
        }
        // RIFF chunks start on even offsets: an odd size is followed by one padding byte that the
        // size leaves out.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

// Counts MPEG-1/2 layer III frames: each holds 1152 (MPEG-1) or 576 samples.
std::optional<double> Mp3Length(const std::vector<uint8_t>& b) {
    size_t pos = 0;
    if (b.size() >= 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') {
        // Skips an ID3v2 tag, so that its contents are not taken for frames. Its size holds 7 bits
        // a byte and leaves out the 10-byte header: size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257,
        // so the scan starts at 267.
        pos = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    }
    // Bit rates in kbit/s by the header's 4-bit index, for MPEG-1 and for MPEG-2 and 2.5. The
    // zeros at both ends stand for "free" and invalid rates, whose frame size cannot be worked out
    // here.
    static const int kRates1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kFreq[] = {44100, 48000, 32000, 0};
    double seconds = 0;
    int frames = 0;
    while (pos + 4 <= b.size()) {
        // A frame starts with eleven set bits. Before the first frame other bytes are stepped over
        // one at a time; after it they end the count.
        if (b[pos] != 0xff || (b[pos + 1] & 0xe0) != 0xe0) {
            if (frames > 0) break;  // trailing tag
            ++pos;
            continue;
        }
        const int version = (b[pos + 1] >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
        const int layer = (b[pos + 1] >> 1) & 3;    // 1 = layer III
        const int rateIndex = b[pos + 2] >> 4;
        const int freqIndex = (b[pos + 2] >> 2) & 3;
        const int padding = (b[pos + 2] >> 1) & 1;
        // Sync bits can turn up by chance in other data, so a header with a reserved version,
        // another layer or a reserved frequency moves the scan on by one byte only.
        if (version == 1 || layer != 1 || kFreq[freqIndex] == 0) {
            ++pos;
            continue;
        }
        const bool mpeg1 = version == 3;
        int freq = kFreq[freqIndex];
        // The table holds the MPEG-1 frequencies; MPEG-2 runs at half of them and MPEG-2.5 at a
        // quarter, so 44100 becomes 22050 or 11025.
        if (version == 2) freq /= 2;
        if (version == 0) freq /= 4;
        const int kbps = mpeg1 ? kRates1[rateIndex] : kRates2[rateIndex];
        if (kbps == 0) {
            ++pos;
            continue;
        }
        const int samples = mpeg1 ? 1152 : 576;
        // Bytes in a frame, header included: at 128 kbit/s and 44100 Hz, 144 * 128 * 1000 / 44100
        // gives 417, or 418 with padding. The division must round down, or the next header would
        // be missed.
        const int frameBytes = (samples / 8) * kbps * 1000 / freq + padding;
        if (frameBytes < 4) break;
        // Summing frame by frame keeps the length right for variable bit rates, where file size
        // over bit rate would not.
        seconds += double(samples) / freq;
        ++frames;
        pos += frameBytes;
    }
    if (frames == 0) return std::nullopt;
    return seconds;
}

// Needs no sound library: Load keeps only the name and the header's length, leaving data null, and
// fails when no length can be read. Play returns -1, so there is no voice for the other calls to
// act on.
class SilentDevice final : public AudioDevice {
  public:
    std::shared_ptr<AudioClip> Load(const std::string& name, const std::vector<uint8_t>& bytes) override {
        auto length = ReadClipLength(bytes);
        if (!length) return nullptr;
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->length = *length;
        return clip;
    }
    int Play(const AudioClip&, bool, float) override { return -1; }
    void Stop(int) override {}
    void SetVolume(int, float) override {}
    void Pause(int) override {}
    void Resume(int) override {}
    bool Audible() const override { return false; }
    std::string Describe() const override { return "silent"; }
};

// One SDL_mixer channel per voice; voice ids are channel numbers plus a generation so that a stale id
// never touches the sound that took its channel over.
class MixerDevice final : public AudioDevice {
  public:
    MixerDevice(bool audible, std::string driver) : audible_(audible), driver_(std::move(driver)) {
        // The use counts run parallel to the channels, one entry for each, and start at 0.
        Mix().AllocateChannels(kChannels);
        generation_.assign(kChannels, 0);
    }
    ~MixerDevice() override {
        // When SDL has already been shut down (the end of the program) there is nothing left to close.
        if (SDL_WasInit(SDL_INIT_AUDIO)) {
            // Playback stops before the output closes, and the audio subsystem, started in
            // OpenMixerDevice, goes last.
            Mix().HaltChannel(-1);
            Mix().CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        Mix().Quit();
    }

    std::shared_ptr<AudioClip> Load(const std::string& name, const std::vector<uint8_t>& bytes) override {
        // The stream reads straight from the caller's bytes without copying them. The 1 passed to
        // LoadWAV_RW makes the mixer close the stream, whether or not decoding works.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix().LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            Platform::LogWarn(kTag, "Cannot decode sound '" + name + "': " + SDL_GetError());
            return nullptr;
        }
        int freq = 0;
        Uint16 format = 0;
        int channels = 0;
        Mix().QuerySpec(&freq, &format, &channels);
        // The chunk is already converted to the output's format, so its length follows from that
        // format and not from the file's: 16-bit stereo is 4 bytes a frame, and 176400 bytes at
        // 44100 Hz last 1 s.
        const int bytesPerFrame = (SDL_AUDIO_BITSIZE(format) / 8) * std::max(1, channels);
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->length = freq > 0 ? double(chunk->alen) / (double(freq) * bytesPerFrame) : 0;
        if (auto header = ReadClipLength(bytes); header && clip->length <= 0) clip->length = *header;
        // The clip owns the chunk through this deleter, which frees it with the mixer's own
        // function once the last holder lets go.
        clip->data =
            std::shared_ptr<void>(chunk, [](void* c) { Mix().FreeChunk(static_cast<Mix_Chunk*>(c)); });
        return clip;
    }

    // Takes the first free channel and returns an id made of the channel in the low 12 bits and
    // its use count above. The first sound on channel 3 gets 3 + (1 << 12) = 4099, the next one
    // there 8195.
    int Play(const AudioClip& clip, bool loop, float volume) override {
        auto* chunk = static_cast<Mix_Chunk*>(clip.data.get());
        if (!chunk) return -1;
        const int channel = Mix().PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0) {
            // every channel busy: grow the mixer rather than drop the sound
            const int now = Mix().AllocateChannels(-1);
            Mix().AllocateChannels(now * 2);
            generation_.resize(size_t(now) * 2, 0);
            return Play(clip, loop, volume);
        }
        if (size_t(channel) >= generation_.size()) generation_.resize(size_t(channel) + 1, 0);
        generation_[channel] = (generation_[channel] + 1) & 0x7ffff;  // stays a positive id
        // A channel keeps the volume of its previous sound, so it is set for each new one.
        Mix().Volume(channel, ToMixer(volume));
        return channel + (generation_[channel] << 12);
    }
    void Stop(int voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix().HaltChannel(ch);
    }
    void SetVolume(int voice, float volume) override {
        if (int ch = Channel(voice); ch >= 0) Mix().Volume(ch, ToMixer(volume));
    }
    void Pause(int voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix().Pause(ch);
    }
    void Resume(int voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix().Resume(ch);
    }
    bool Audible() const override { return audible_; }
    std::string Describe() const override { return "SDL_mixer on '" + driver_ + "'"; }

  private:
    static constexpr int kChannels = 32;
    // Maps 0..1 to the mixer's 0..128, rounding to the nearest step and clamping anything outside:
    // 0.25 becomes 32, 1.5 becomes 128.
    static int ToMixer(float v) { return std::clamp(int(v * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME); }
    // Gives the channel of a voice id, or -1 when the id is negative, out of range or its channel
    // has since been given to another sound. A sound that merely ended still matches until its
    // channel is reused, and halting or pausing it then does nothing.
    int Channel(int voice) const {
        if (voice < 0) return -1;
        const int ch = voice & 0xfff;
        if (size_t(ch) >= generation_.size() || (voice >> 12) != generation_[ch]) return -1;
        return ch;
    }
    bool audible_;
    std::string driver_;
    std::vector<int> generation_;
};

// Sample frames per mix: short for a speaker (a sound starts within 23 ms); on a silent output nobody waits
// for the sound, so the mixer wakes a few times a second instead of 43 (a game left waiting costs nothing).
constexpr int kAudibleChunk = 1024;
// At 44100 frames a second one such chunk lasts about 0.37 s.
constexpr int kSilentChunk = 16384;

// These two SDL drivers open like real ones but send nothing to a speaker, so a successful open
// alone does not mean audible.
bool SilentDriver(const std::string& name) {
    return name == "dummy" || name == "disk";
}

bool OpenMixer(int chunk) {
    return Mix().OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, chunk) == 0;
}

}  // namespace

// WAV is tried first because its signature is definite, while the MPEG scan searches any bytes for
// something that looks like a frame.
std::optional<double> ReadClipLength(const std::vector<uint8_t>& bytes) {
    if (auto wav = WavLength(bytes)) return wav;
    return Mp3Length(bytes);
}

std::string ClipNameOf(const std::string& address) {
    std::string name = address;
    // Folders go first, so that a dot in a folder name is not taken for the extension. A name that
    // starts with its only dot is kept whole, and "a.b.ogg" gives "a.b".
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

std::unique_ptr<AudioDevice> OpenMixerDevice() {
    std::string missing;
    if (!LoadMixer(&missing)) {
        Platform::LogWarn(kTag, "No sound mixer (" + missing + "); sounds play silently");
        return nullptr;
    }
    Mix().Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        const char* driver = SDL_GetCurrentAudioDriver();
        const std::string name = driver ? driver : "?";
        if (OpenMixer(SilentDriver(name) ? kSilentChunk : kAudibleChunk))
            return std::make_unique<MixerDevice>(!SilentDriver(name), name);
    }
    Platform::LogWarn(kTag, std::string("No sound output (") + SDL_GetError() + "); sounds play silently");
    // SDL picks its driver when the subsystem starts, so it has to be down before the hint below
    // can take effect.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The silent output still decodes and mixes, so every clip keeps its true length.
    const char* chosen = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    // Copied, because setting the hint replaces the string SDL returned.
    const std::string previous = chosen ? chosen : "";
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The hint is put back whether or not the dummy output opened, so that a later start of SDL
    // audio chooses its driver as before.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, previous.empty() ? nullptr : previous.c_str());
    if (opened) {
        if (OpenMixer(kSilentChunk)) return std::make_unique<MixerDevice>(false, "dummy");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // No device exists here whose destructor would balance the Init above.
    Mix().Quit();
    return nullptr;
}

std::unique_ptr<AudioDevice> MakeSilentDevice() {
    return std::make_unique<SilentDevice>();
}

void ReleaseAudioThreadState() {
    SDL_TLSCleanup();
}

}  // namespace Quillmere::Helpers

#pragma once
// The audio output under the sound players.
//
// An AudioClip is a decoded sound with its name (the file name without extension) and its length. An
// AudioDevice plays clips on voices with a volume, looping or not. Two devices exist: the SDL_mixer
// device (the real output; when no sound card answers it opens SDL's silent "dummy" output) and the
// silent device used when even that fails, and by tests. The players never ask a device how far a voice
// has played: they keep their own time, so a missing or silent output changes nothing about when sounds
// end and their completion call-backs run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quillmere::Helpers {

struct AudioClip {
    std::string name;   // "PlayCards" for "Sounds/PlayCards.wav"
    double length = 0;  // seconds
    // The device's decoded sound (an SDL_mixer chunk); null on the silent device.
    std::shared_ptr<void> data;
};

// Length in seconds read from the file's own header: RIFF/WAVE (data size over byte rate) or MPEG audio
// (frames counted); absent for other or damaged files.
std::optional<double> ReadClipLength(const std::vector<uint8_t>& bytes);

// The clip name of an address: the file name without folders and extension.
std::string ClipNameOf(const std::string& address);

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Decodes a clip; absent when the bytes are no sound the device can play.
    virtual std::shared_ptr<AudioClip> Load(const std::string& name, const std::vector<uint8_t>& bytes) = 0;
    // Starts the clip on a new voice; the voice's id, or -1 when nothing could be started (the caller
    // carries on as if it played).
    virtual int Play(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;  // 0..1
    virtual void Pause(int voice) = 0;
    virtual void Resume(int voice) = 0;
    // True when sound really reaches a speaker.
    virtual bool Audible() const = 0;
    virtual std::string Describe() const = 0;
};

// The SDL_mixer output, falling back to SDL's dummy output; null when SDL_mixer cannot start at all.
std::unique_ptr<AudioDevice> OpenMixerDevice();
// A device that plays nothing; clip lengths come from the files' headers.
std::unique_ptr<AudioDevice> MakeSilentDevice();
// Frees what the sound library keeps for the calling thread (its last error text): a helper thread that
// opened the output or decoded clips calls it before it ends.
void ReleaseAudioThreadState();

}  // namespace Quillmere::Helpers

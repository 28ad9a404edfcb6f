#pragma once
// One sound player: a clip, a volume, looping or not, with its own play position so that it knows when
// the clip has ended whether or not a sound card is there. Volumes above 1 (the sound manager's 1.1)
// play at full volume.
#include <memory>
#include <string>

#include "platform/AudioDevice.h"

namespace Quillmere::Helpers {

class AudioSource {
  public:
    AudioSource(std::string name, std::shared_ptr<AudioDevice> device)
        : name_(std::move(name)), device_(std::move(device)) {}
    ~AudioSource() { Stop(); }
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    const std::string& Name() const { return name_; }

    std::shared_ptr<const AudioClip> clip;
    bool loop = false;

    // Starts the clip from its beginning (a stopped or finished player plays again).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused; false once a clip that does not loop has reached its end.
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return playing_ && paused_; }
    // Seconds into the clip.
    double Time() const { return position_; }

    float Volume() const { return volume_; }
    // Sets the volume at once and ends a running fade.
    void SetVolume(float volume);
    // Moves the volume linearly to `target` over `seconds` (of scaled time). A fade of 0 s sets it at once.
    void FadeTo(float target, double seconds);
    bool Fading() const { return fadeLeft_ > 0; }
    float FadeTarget() const { return fadeTarget_; }

    // Advances the play position by the real time passed and the fade by the scaled time passed.
    void Advance(double deltaTime, double unscaledDeltaTime);

  private:
    void ApplyVolume();
    std::string name_;
    std::shared_ptr<AudioDevice> device_;  // shared, so a player may outlive the manager that made it
    int voice_ = -1;
    bool playing_ = false;
    bool paused_ = false;
    double position_ = 0;
    float volume_ = 1;
    float fadeTarget_ = 1;
    double fadeLeft_ = 0;
};

}  // namespace Quillmere::Helpers

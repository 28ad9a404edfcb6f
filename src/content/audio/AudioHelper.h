#pragma once
// AudioHelper: the game's sound effects, played through a pool of players owned by the sound manager.
//
//   auto& sound = AudioHelper::GetSound();
//   sound.Play(clip);                       // one-shot at the sound volume
//   sound.Play(clip, -1, [] { ... });       // ... and a call-back after the clip's length
//   sound.PlayLoop("Sounds/Tick.wav", 3);   // three times round, then stops
//
// A clip started twice in the same frame sounds once (`playing_sounds`). Sound off (SetMuteVolume(true))
// plays everything at volume 0, so call-backs still come after each clip's length.
//
// Time: the manager is advanced once a frame by the running Engine::App (it attaches itself to
// App::Current() when it is asked for) or by calling Tick directly. Waits for call-backs and fades use
// scaled game time; counted loops and the players' positions use real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/audio/AudioSource.h"
#include "platform/AudioDevice.h"

namespace Engine {
class App;
struct FrameTime;
}  // namespace Engine

namespace Quillmere::Helpers {

using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioHelper {
  public:
    static constexpr float defaultVolume = 1.1f;
    static constexpr double _fade_duration = 1.0;
    static constexpr const char* volume_string = "___setting_mute_sound";
    static constexpr const char* kObjectName = "Sound Manager";
    static constexpr const char* kSourceName = "Audio Source";
    static constexpr const char* kBackgroundName = "Background Source";

    // The instance, made on first use: it opens the sound output (SDL_mixer, else silent) and reads the
    // sound setting from the preference store.
    static AudioHelper& GetSound();
    // Uses this output for the instance made next (tests: MakeSilentDevice()). Null: the default choice.
    static void UseDevice(std::unique_ptr<AudioDevice> device);
    // Ends the instance (its players stop); the next GetSound makes a new one.
    static void DestroyInstance();
    static bool HasInstance();
    // The start of the game: opens the sound output and decodes the clips at these addresses on a helper
    // thread, so that the loading screen goes on drawing meanwhile (the output alone can take a tenth of a
    // second, the music as long again). The next GetSound makes the instance on that output (waiting for
    // the helper when it has not finished) and LoadClip finds those clips decoded. Does nothing while an
    // instance exists or the helper is at work. A device given with UseDevice before it is used by it;
    // one given afterwards replaces what it prepared.
    static void PrepareAhead(const std::vector<std::string>& addresses);
    // False while the helper of PrepareAhead is at work.
    static bool PreparedAhead();

    ~AudioHelper();
    AudioHelper(const AudioHelper&) = delete;
    AudioHelper& operator=(const AudioHelper&) = delete;

    // --- settings -------------------------------------------------------------------------------------
    float soundVolume = defaultVolume;
    bool IsMuteVolume() const { return soundVolume <= 0; }
    // Volume 0 (mute) or 1.1, stored under "___setting_mute_sound" (0 muted, 1 on) and flushed; every
    // player of the manager takes the new volume.
    void SetMuteVolume(bool mute);

    // --- effects --------------------------------------------------------------------------------------
    // Absent when the clip is absent or was already started in this frame. duration -1: onDone after the
    // clip's length; otherwise after `duration` seconds every player of this clip stops, then onDone.
    AudioSource* Play(const AudioClipPtr& clip, double duration = -1, std::function<void()> onDone = {},
                      bool isAudioFade = false, bool previous_audio_fade = false);
    // Play without the once-a-frame rule; a duration stops only its own player.
    AudioSource* PlayAlone(const AudioClipPtr& clip, double duration = -1, std::function<void()> onDone = {},
                           bool isAudioFade = false, bool previous_audio_fade = false);
    // Loads the clip by address; the once-a-frame rule applies to the address. onDone after its length.
    AudioSource* Play(const std::string& fileName, bool isAudioFade = false,
                      std::function<void()> onDone = {}, bool previous_audio_fade = false);
    // loopCount 0: nothing; negative: until stopped; positive: stops after length x count seconds of real
    // time, then onDone.
    AudioSource* PlayLoop(const std::string& fileName, int loopCount, std::function<void()> onDone = {});
    AudioSource* PlayLoop(const AudioClipPtr& clip, int loopCount, std::function<void()> onDone = {});
    // Loops for at least loopTime seconds: the count is ceil(loopTime / length).
    AudioSource* PlayLoop(const std::string& fileName, double loopTime, std::function<void()> onDone = {});
    // Stops every player whose clip name begins with one of the names (extensions are ignored).
    void StopSound(const std::vector<std::string>& fileNames);
    void StopSound(const AudioClipPtr& clip);

    // --- background -----------------------------------------------------------------------------------
    void PlayBackground(const std::string& fileName);
    void PlayBackground(const std::string& fileName, double delay);
    void PauseBackground();
    void ResumeBackground();
    void StopBackground();
    AudioSource* BackgroundSource() const { return _backgroundAudio.get(); }

    // --- clips ----------------------------------------------------------------------------------------
    // The clip at a content address, decoded once and kept; absent (and logged) when missing or not a sound.
    AudioClipPtr LoadClip(const std::string& address);
    // A new player of the manager's output that the caller owns (the music player).
    std::unique_ptr<AudioSource> MakeSource(const std::string& name);
    AudioDevice& Device() { return *device_; }

    // --- time -----------------------------------------------------------------------------------------
    void Tick(const Engine::FrameTime& time);
    void Tick(double deltaTime, double unscaledDeltaTime);
    // Advances with this app's frames (done by GetSound for App::Current()).
    void AttachTo(Engine::App& app);

    // The pool: every player ever added, never fewer.
    std::vector<std::unique_ptr<AudioSource>> soundEffects;
    // Names started during the current frame.
    std::set<std::string> playing_sounds;
    std::unique_ptr<AudioSource> _backgroundAudio;

    // Made only by GetSound (the passkey is private to the class).
    struct Passkey {
      private:
        friend class AudioHelper;
        Passkey() = default;
    };
    AudioHelper(Passkey, std::unique_ptr<AudioDevice> device);

  private:
    struct Timer {
        uint64_t id;
        double left;
        bool realTime;
        std::function<void()> action;
    };
    uint64_t After(double seconds, bool realTime, std::function<void()> action);
    void AskForWakeUps(const Engine::FrameTime& time);
    void CancelTimer(uint64_t id);
    AudioSource* FreeSource();
    // The once-a-frame rule: false when the name was already started in this frame.
    bool FirstThisFrame(const std::string& name);
    AudioSource* Start(const AudioClipPtr& clip, double duration, std::function<void()> onDone,
                       bool isAudioFade, bool previous_audio_fade, bool stopOnlyOwn);
    void AttachToCurrentApp();

    std::shared_ptr<AudioDevice> device_;
    std::vector<Timer> timers_;
    uint64_t nextTimer_ = 1;
    uint64_t playingFrame_ = 0;
    uint64_t backgroundTimer_ = 0;
    std::vector<std::unique_ptr<AudioSource>> fadingOut_;  // stopped background players fading away
    std::vector<std::pair<std::string, AudioClipPtr>> clips_;
    Engine::App* app_ = nullptr;
    uint64_t appCallback_ = 0;
    std::shared_ptr<int> appToken_;  // shared with the app's frame call-back: alive while it is registered
};

}  // namespace Quillmere::Helpers

/*
 * Plays effects, counted loops and one background track on a single sound output held by a
 * process-wide instance. GetSound builds that instance, taking over the output and clips a helper
 * thread may have prepared. Play and PlayLoop take a free player from the pool, start it and queue
 * timers for stops and call-backs. Tick, run by the app's frame call-back or by hand, advances the
 * players, runs the timers that are due and then asks the app to wake for what is left. Timers
 * hold raw player pointers, which stay valid because the pool does not shrink while the instance
 * lives.
 */
#include "content/audio/AudioHelper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include "content/LoaderHelper.h"
#include "engine/App.h"
#include "engine/Time.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace Quillmere::Helpers {
namespace {

constexpr const char* kTag = "Audio";
constexpr double kPreviousFade = 0.2;
// Tolerance in seconds for a timer to count as run out. Taking 0.1 from 1.0 ten times leaves about
// 1e-16 rather than 0, which would otherwise cost one more frame.
constexpr double kDue = 1e-6;

std::unique_ptr<AudioHelper>& Slot() {
    static std::unique_ptr<AudioHelper> instance;
    return instance;
}

// A device waiting for its user: GetSound or PrepareAhead, whichever runs first, moves it out and
// leaves this empty.
std::unique_ptr<AudioDevice>& NextDevice() {
    static std::unique_ptr<AudioDevice> device;
    return device;
}

// What PrepareAhead's helper made: the output and the clips it decoded on it.
struct Prepared {
    std::unique_ptr<AudioDevice> device;
    std::vector<std::pair<std::string, AudioClipPtr>> clips;  // (after the output: they go before it)
};

std::future<Prepared>& Ahead() {
    static std::future<Prepared> ahead;
    return ahead;
}

// What the helper made (waiting for it); empty when there is none.
Prepared TakeAhead() {
    Prepared prepared;
    // get() blocks until the helper ends and makes the future invalid, so the result can be taken
    // once.
    if (Ahead().valid()) prepared = Ahead().get();
    return prepared;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

AudioHelper& AudioHelper::GetSound() {
    auto& slot = Slot();
    if (!slot) {
        std::unique_ptr<AudioDevice> device = std::move(NextDevice());
        // Taken even when a device was given, so the helper has finished and its future is empty
        // before the instance exists.
        Prepared prepared = TakeAhead();
        const bool useAhead = !device && prepared.device;
        if (useAhead) device = std::move(prepared.device);
        if (!device) device = OpenMixerDevice();
        if (!device) device = MakeSilentDevice();
        Platform::LogInfo(kTag, "Sound output: " + device->Describe());
        slot = std::make_unique<AudioHelper>(Passkey{}, std::move(device));
        // The prepared clips are used only with the output that decoded them; with another device
        // they are dropped along with theirs.
        if (useAhead) slot->clips_ = std::move(prepared.clips);
    }
    // Done on each call, so the manager follows a change of the current app.
    slot->AttachToCurrentApp();
    return *slot;
}

void AudioHelper::UseDevice(std::unique_ptr<AudioDevice> device) {
    NextDevice() = std::move(device);
}

void AudioHelper::DestroyInstance() {
    // Waits for a helper still at work, so none is left running after this call.
    TakeAhead();  // (dropped)
    Slot().reset();
}

void AudioHelper::PrepareAhead(const std::vector<std::string>& addresses) {
    if (Slot() || Ahead().valid()) return;
    // The content is read here (the loader belongs to the main thread); the helper only decodes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // A repeated address is read once, and one that cannot be read is skipped.
    for (const std::string& address : addresses) {
        if (std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == address; }))
            continue;
        if (auto bytes = LoaderHelper::Instance().GetBytes(address))
            files.emplace_back(address, std::move(*bytes));
    }
    std::unique_ptr<AudioDevice> given = std::move(NextDevice());
    // The async policy forces a real thread; a deferred task would run only inside get() and never
    // show as ready in PreparedAhead. The lambda is mutable so that it can move the device out of
    // its capture.
    Ahead() = std::async(std::launch::async, [device = std::move(given), files = std::move(files)]() mutable {
        Prepared prepared;
        prepared.device = device ? std::move(device) : OpenMixerDevice();
        if (!prepared.device) prepared.device = MakeSilentDevice();
        // A clip that cannot be decoded is left out: LoadClip tries it again and says so in the log.
        for (const auto& [address, bytes] : files)
            if (AudioClipPtr clip = prepared.device->Load(ClipNameOf(address), bytes))
                prepared.clips.emplace_back(address, std::move(clip));
        ReleaseAudioThreadState();
        return prepared;
    });
}

bool AudioHelper::PreparedAhead() {
    // A wait of zero seconds polls without blocking. The answer is also true when nothing was
    // started or the result was already taken.
    return !Ahead().valid() || Ahead().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool AudioHelper::HasInstance() {
    return Slot() != nullptr;
}

AudioHelper::AudioHelper(Passkey, std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
    // A missing key reads as 1, so sound starts on; only a stored 0 gives volume 0.
    const int64_t stored = Platform::PrefsStore::Default().GetInt(volume_string, 1);
    soundVolume = stored == 0 ? 0.0f : defaultVolume;
}

AudioHelper::~AudioHelper() {
    // The app's call-back holds a second reference to the token. A count of 1 means the app has
    // dropped the call-back, and app_ may then point to an app that is gone, so it is not touched.
    if (app_ && appToken_ && appToken_.use_count() > 1) app_->RemoveFrameCallback(appCallback_);
    // Players go before the output they play on.
    soundEffects.clear();
    _backgroundAudio.reset();
    fadingOut_.clear();
    clips_.clear();
}

void AudioHelper::SetMuteVolume(bool mute) {
    soundVolume = mute ? 0.0f : defaultVolume;
    auto& prefs = Platform::PrefsStore::Default();
    prefs.SetInt(volume_string, mute ? 0 : 1);
    std::string error;
    // The new volume holds for this run even when it cannot be stored.
    if (!prefs.Flush(&error)) Platform::LogWarn(kTag, "Cannot store the sound setting: " + error);
    auto apply = [this](AudioSource& source) {
        // A fade towards silence (a player being faded away) goes on; everything else takes the volume.
        if (source.Fading() && source.FadeTarget() <= 0) return;
        source.SetVolume(soundVolume);
    };
    for (auto& source : soundEffects) apply(*source);
    if (_backgroundAudio) apply(*_backgroundAudio);
}

// The set is emptied lazily, on the first request that sees a new frame number. Clip names from
// one Play and addresses from the other share it.
bool AudioHelper::FirstThisFrame(const std::string& name) {
    const uint64_t frame = Engine::CurrentTime().frame;
    if (frame != playingFrame_) {
        playing_sounds.clear();
        playingFrame_ = frame;
    }
    return playing_sounds.insert(name).second;
}

AudioSource* AudioHelper::FreeSource() {
    for (auto& source : soundEffects) {
        // A looping player counts as taken even when stopped, so whoever ends a loop must also
        // clear the flag. A paused one is left for whoever paused it.
        if (!source->loop && !source->IsPlaying() && !source->IsPaused()) return source.get();
    }
    soundEffects.push_back(std::make_unique<AudioSource>(kSourceName, device_));
    return soundEffects.back().get();
}

AudioSource* AudioHelper::Start(const AudioClipPtr& clip, double duration, std::function<void()> onDone,
                                bool isAudioFade, bool previous_audio_fade, bool stopOnlyOwn) {
    // Earlier players of the clip are faded before the new one is chosen, so the new one is not
    // caught by the fade.
    if (previous_audio_fade) {
        for (auto& source : soundEffects)
            if (source->clip == clip && source->IsPlaying()) source->FadeTo(0, kPreviousFade);
    }
    AudioSource* source = FreeSource();
    source->clip = clip;
    source->loop = false;
    source->SetVolume(soundVolume);
    source->Play();
    if (isAudioFade) {
        source->SetVolume(0);
        source->FadeTo(soundVolume, _fade_duration);
    }
    if (duration < 0) {
        // The clip length is waited out in game time; without a call-back no timer is needed.
        if (onDone) After(clip->length, false, std::move(onDone));
    } else {
        After(duration, false, [this, clip, source, stopOnlyOwn, onDone = std::move(onDone)] {
            if (stopOnlyOwn) {
                // The pool may have given this player to another clip in the meantime, and that
                // clip must not be cut off.
                if (source->clip == clip) source->Stop();
            } else {
                for (auto& s : soundEffects)
                    if (s->clip == clip && s->IsPlaying()) s->Stop();
            }
            if (onDone) onDone();
        });
    }
    return source;
}

AudioSource* AudioHelper::Play(const AudioClipPtr& clip, double duration, std::function<void()> onDone,
                               bool isAudioFade, bool previous_audio_fade) {
    // The null test comes first because the name is read from the clip.
    if (!clip || !FirstThisFrame(clip->name)) return nullptr;
    return Start(clip, duration, std::move(onDone), isAudioFade, previous_audio_fade, false);
}

AudioSource* AudioHelper::PlayAlone(const AudioClipPtr& clip, double duration, std::function<void()> onDone,
                                    bool isAudioFade, bool previous_audio_fade) {
    if (!clip) return nullptr;
    return Start(clip, duration, std::move(onDone), isAudioFade, previous_audio_fade, true);
}

AudioSource* AudioHelper::Play(const std::string& fileName, bool isAudioFade, std::function<void()> onDone,
                               bool previous_audio_fade) {
    AudioClipPtr clip = LoadClip(fileName);
    // A clip that failed to load does not use up the address for this frame.
    if (!clip || !FirstThisFrame(fileName)) return nullptr;
    return Start(clip, -1, std::move(onDone), isAudioFade, previous_audio_fade, false);
}

AudioSource* AudioHelper::PlayLoop(const AudioClipPtr& clip, int loopCount, std::function<void()> onDone) {
    if (!clip || loopCount == 0) return nullptr;
    AudioSource* source = FreeSource();
    source->clip = clip;
    source->loop = true;
    source->SetVolume(soundVolume);
    source->Play();
    if (loopCount > 0) {
        // A clip of 0.5 seconds with a count of 3 stops after 1.5 seconds of real time. With a
        // negative count no timer is set, so onDone is not called. StopSound does not cancel this
        // timer, so onDone still comes at the planned time.
        After(clip->length * loopCount, true, [source, clip, onDone = std::move(onDone)] {
            if (source->clip == clip) {
                source->Stop();
                source->loop = false;  // the player is free again
            }
            if (onDone) onDone();
        });
    }
    return source;
}

AudioSource* AudioHelper::PlayLoop(const std::string& fileName, int loopCount, std::function<void()> onDone) {
    if (loopCount == 0) return nullptr;
    return PlayLoop(LoadClip(fileName), loopCount, std::move(onDone));
}

AudioSource* AudioHelper::PlayLoop(const std::string& fileName, double loopTime,
                                   std::function<void()> onDone) {
    AudioClipPtr clip = LoadClip(fileName);
    if (!clip) return nullptr;
    // A clip without length cannot be divided by; it gets one round when any time was asked for.
    if (clip->length <= 0) return PlayLoop(clip, loopTime > 0 ? 1 : 0, std::move(onDone));
    // For 1.0 seconds of a 0.4 second clip the quotient 2.5 becomes 3 rounds. The small
    // subtraction keeps a rounding result such as 3.0000000000000004 from becoming 4.
    const int count = static_cast<int>(std::ceil(loopTime / clip->length - 1e-9));
    // A negative count would loop without end, so a negative time becomes 0, which plays nothing.
    return PlayLoop(clip, std::max(0, count), std::move(onDone));
}

void AudioHelper::StopSound(const std::vector<std::string>& fileNames) {
    for (const std::string& fileName : fileNames) {
        const std::string prefix = ClipNameOf(fileName);
        for (auto& source : soundEffects) {
            // This is a prefix match: "Licensing" also stops a clip named "Licensing2".
            if (source->clip && StartsWith(source->clip->name, prefix)) {
                source->Stop();
                source->loop = false;
            }
        }
    }
}

void AudioHelper::StopSound(const AudioClipPtr& clip) {
    if (!clip) return;
    for (auto& source : soundEffects) {
        if (source->clip == clip) {
            source->Stop();
            source->loop = false;
        }
    }
}

void AudioHelper::PlayBackground(const std::string& fileName) {
    // A delayed start still waiting would later replace this track, so it is cancelled first. When
    // the new clip cannot be loaded, the current track plays on.
    CancelTimer(backgroundTimer_);
    backgroundTimer_ = 0;
    AudioClipPtr clip = LoadClip(fileName);
    if (!clip) return;
    if (!_backgroundAudio) _backgroundAudio = std::make_unique<AudioSource>(kBackgroundName, device_);
    _backgroundAudio->clip = clip;
    _backgroundAudio->loop = true;
    _backgroundAudio->SetVolume(soundVolume);
    _backgroundAudio->Play();
    _backgroundAudio->SetVolume(0);
    _backgroundAudio->FadeTo(soundVolume, _fade_duration);
}

void AudioHelper::PlayBackground(const std::string& fileName, double delay) {
    CancelTimer(backgroundTimer_);
    backgroundTimer_ = After(delay, false, [this, fileName] {
        // The timer has fired, so its id is cleared; 0 stands for no waiting start, since ids
        // begin at 1.
        backgroundTimer_ = 0;
        PlayBackground(fileName);
    });
}

void AudioHelper::PauseBackground() {
    if (_backgroundAudio) _backgroundAudio->Pause();
}

void AudioHelper::ResumeBackground() {
    // Without this test a track that is already playing would drop to silence and fade in again.
    if (!_backgroundAudio || !_backgroundAudio->IsPaused()) return;
    _backgroundAudio->UnPause();
    _backgroundAudio->SetVolume(0);
    _backgroundAudio->FadeTo(soundVolume, _fade_duration);
}

void AudioHelper::StopBackground() {
    CancelTimer(backgroundTimer_);
    backgroundTimer_ = 0;
    if (!_backgroundAudio) return;
    // Forgotten at once; the old player fades out over a second and is then dropped.
    AudioSource* leaving = _backgroundAudio.get();
    leaving->FadeTo(0, _fade_duration);
    // Moving the pointer keeps the player at the same address, so `leaving` stays valid for the
    // timer, and PlayBackground can make a new player while this one fades.
    fadingOut_.push_back(std::move(_backgroundAudio));
    After(_fade_duration, false, [this, leaving] {
        std::erase_if(fadingOut_, [leaving](const auto& s) { return s.get() == leaving; });
    });
}

AudioClipPtr AudioHelper::LoadClip(const std::string& address) {
    // Only successful loads are kept, so a failed address is read again on the next request.
    for (const auto& [known, clip] : clips_)
        if (known == address) return clip;
    auto bytes = LoaderHelper::Instance().GetBytes(address);
    if (!bytes) return nullptr;
    AudioClipPtr clip = device_->Load(ClipNameOf(address), *bytes);
    if (!clip) {
        Platform::LogWarn(kTag, "'" + address + "' is not a sound this game can play");
        return nullptr;
    }
    clips_.emplace_back(address, clip);
    return clip;
}

std::unique_ptr<AudioSource> AudioHelper::MakeSource(const std::string& name) {
    return std::make_unique<AudioSource>(name, device_);
}

// Does not run the action itself, even for zero or negative seconds: it waits for a Tick.
uint64_t AudioHelper::After(double seconds, bool realTime, std::function<void()> action) {
    const uint64_t id = nextTimer_++;
    timers_.push_back({id, std::max(0.0, seconds), realTime, std::move(action)});
    return id;
}

void AudioHelper::CancelTimer(uint64_t id) {
    // Reaches only timers still in the list; one that Tick has already taken out as due will run.
    if (id) std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void AudioHelper::Tick(const Engine::FrameTime& time) {
    for (auto& source : soundEffects) source->Advance(time.deltaTime, time.unscaledDeltaTime);
    if (_backgroundAudio) _backgroundAudio->Advance(time.deltaTime, time.unscaledDeltaTime);
    for (auto& source : fadingOut_) source->Advance(time.deltaTime, time.unscaledDeltaTime);

    std::vector<Timer> due;
    for (auto& timer : timers_) timer.left -= timer.realTime ? time.unscaledDeltaTime : time.deltaTime;
    // Due timers leave the list before any action runs, because an action may call After or
    // CancelTimer and change timers_ during the walk.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->left <= kDue) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    // In the order they were set; an action may set new timers, which wait for a later frame.
    for (auto& timer : due) timer.action();
    // Comes last so that players and timers started by the actions are counted too.
    AskForWakeUps(time);
}

void AudioHelper::AskForWakeUps(const Engine::FrameTime& time) {
    // The frame loop sleeps when nothing moves: it must come back for fades, timers and clip ends.
    if (!app_ || Engine::App::Current() != app_) return;
    auto source = [&](const AudioSource& s) {
        if (s.Fading()) app_->RequestFrame();
        // A clip of 3 seconds that stands at 1.2 wakes the app 1.8 seconds from now; loops have no
        // end to wait for.
        if (s.IsPlaying() && !s.loop && s.clip && s.clip->length > 0)
            app_->WakeAt(time.unscaledTime + std::max(0.0, s.clip->length - s.Time()));
    };
    for (const auto& s : soundEffects) source(*s);
    if (_backgroundAudio) source(*_backgroundAudio);
    for (const auto& s : fadingOut_) source(*s);
    const double scale = time.timeScale;
    for (const Timer& t : timers_) {
        if (t.realTime)
            app_->WakeAt(time.unscaledTime + t.left);
        else if (scale > 0)
            app_->WakeAt(time.unscaledTime + t.left / scale);
    }
}

void AudioHelper::Tick(double deltaTime, double unscaledDeltaTime) {
    // Driven by hand: each call is a new frame.
    playing_sounds.clear();
    // Matching the current frame number stops FirstThisFrame from clearing the set again before
    // the next call.
    playingFrame_ = Engine::CurrentTime().frame;
    Engine::FrameTime time;
    time.deltaTime = deltaTime;
    time.unscaledDeltaTime = unscaledDeltaTime;
    Tick(time);
}

void AudioHelper::AttachTo(Engine::App& app) {
    // As in the destructor, the count tells whether the old call-back still exists, and only then
    // is the old app_ used.
    const bool registered = appToken_ && appToken_.use_count() > 1;
    if (registered && app_ == &app) return;
    if (registered) app_->RemoveFrameCallback(appCallback_);
    appToken_ = std::make_shared<int>(0);
    app_ = &app;
    // The call-back holds a bare `this`, so the destructor must remove it while it is registered.
    // Its copy of the token is what raises the count.
    appCallback_ = app.AddFrameCallback([this, token = appToken_](const Engine::FrameTime& t) { Tick(t); });
}

void AudioHelper::AttachToCurrentApp() {
    if (Engine::App* app = Engine::App::Current()) AttachTo(*app);
}

}  // namespace Quillmere::Helpers

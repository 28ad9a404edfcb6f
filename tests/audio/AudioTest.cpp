// The sound players: the once-a-frame rule, call-backs after a clip's length (also with sound off),
// the growing pool, durations, counted loops, the background player, the mute and music settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "content/LoaderHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/AudioHelper.h"
#include "content/audio/MusicManager.h"
#include "content/audio/MyAudioHelper.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "platform/PrefsStore.h"
#include "ui/ContentWidgets.h"

using Quillmere::Helpers::AudioClip;
using Quillmere::Helpers::AudioDevice;
using Quillmere::Helpers::AudioHelper;
using Quillmere::Helpers::AudioSource;
namespace fs = std::filesystem;

namespace {

// Records what reaches the output.
struct DeviceLog {
    // Also the source of voice numbers: Play counts up first, so voices start at 1 and the newest
    // voice equals plays.
    int plays = 0;
    std::map<int, float> volume;  // by voice
    // A voice has no entry until Stop is called for it; reading it with [] then gives false.
    std::map<int, bool> stopped;
    std::map<int, bool> paused;
};

// Stands in for the output and keeps no state of its own. The log is borrowed, so it must outlive
// the device, and several devices may write to the same one.
class FakeDevice final : public AudioDevice {
  public:
    explicit FakeDevice(DeviceLog* log) : log_(log) {}
    // Bytes that ReadClipLength rejects give null, which is how a damaged file becomes a missing
    // clip in these tests.
    std::shared_ptr<AudioClip> Load(const std::string& name, const std::vector<uint8_t>& bytes) override {
        auto length = Quillmere::Helpers::ReadClipLength(bytes);
        if (!length) return nullptr;
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->length = *length;
        return clip;
    }
    // The device never reports that a voice has ended; players finish by the time the tests pass
    // to Tick.
    int Play(const AudioClip&, bool, float volume) override {
        const int voice = ++log_->plays;
        log_->volume[voice] = volume;
        return voice;
    }
    void Stop(int voice) override { log_->stopped[voice] = true; }
    void SetVolume(int voice, float volume) override { log_->volume[voice] = volume; }
    void Pause(int voice) override { log_->paused[voice] = true; }
    void Resume(int voice) override { log_->paused[voice] = false; }
    bool Audible() const override { return false; }
    std::string Describe() const override { return "fake"; }

  private:
    DeviceLog* log_;
};

// Makes a clip with a name and a length but no samples and no file, for tests that do not load by
// address. Each call gives a new object, so a test keeps the pointer when it needs the same clip
// twice.
std::shared_ptr<const AudioClip> Clip(const std::string& name, double length) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->length = length;
    return clip;
}

// A mono 16-bit WAV of the given length.
std::vector<uint8_t> Wav(double seconds, int rate = 8000) {
    // Two bytes per sample: 0.5 s at 8000 gives 4000 samples and 8000 bytes of data. A fraction of
    // a sample is cut off.
    const uint32_t samples = uint32_t(seconds * rate);
    const uint32_t data = samples * 2;
    std::vector<uint8_t> b;
    // WAV numbers are little-endian, so the lowest byte goes first: 0x12345678 is written as 78 56
    // 34 12.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples.
    put32(36 + data);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    // The format fields in their fixed order: PCM, one channel, sample rate, bytes per second,
    // bytes per sample frame, bits per sample.
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(data);
    // Zero samples are silence; only the length matters to the tests.
    b.resize(b.size() + data, 0);
    return b;
}

// Gives each test its own folder, settings file and log, and drives the sound manager by hand with
// numbered frames. The managers, device and settings store are process-wide, so TearDown has to
// undo all that SetUp or a test put in place.
class AudioTest : public ::testing::Test {
  protected:
    // The folder is made before the settings file is opened in it, and the fake device is handed
    // over before any test asks for the sound manager. The process id and test name keep parallel
    // runs apart.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("spades-audio-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "content" / "Sounds");
        OpenPrefs();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot((dir_ / "content").string());
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        AudioHelper::UseDevice(std::make_unique<FakeDevice>(&log_));
        frame_ = 1;
        SetFrame();
    }
    // The sound manager and its device go while log_ still exists, because players stopping on the
    // device write to it. The settings store is closed before its folder is removed.
    void TearDown() override {
        Spades::MusicManager::DestroyInstance();
        Spades::AudioConfig::Reset();
        AudioHelper::DestroyInstance();
        AudioHelper::UseDevice(nullptr);
        Platform::PrefsStore::SetDefault(nullptr);
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Engine::SetCurrentTime(Engine::FrameTime{});
        fs::remove_all(dir_);
    }
    // Opens the same file each time, so a test can drop the store and call this again to see what
    // really reached the disk.
    void OpenPrefs() {
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open((dir_ / "prefs.sqlite").string()));
    }
    // The path is relative to the content folder. SetUp makes only Sounds, so a test that writes
    // to another folder creates it first. The bytes are WAV whatever the extension says.
    void WriteSound(const std::string& rel, double seconds) {
        auto bytes = Wav(seconds);
        std::ofstream(dir_ / "content" / rel, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Publishes the frame number with default times and does not tick the sound manager.
    void SetFrame() {
        Engine::FrameTime t;
        t.frame = frame_;
        Engine::SetCurrentTime(t);
    }
    // One frame of dt seconds (scaled and real alike unless given).
    void Frame(AudioHelper& sound, double dt, double realDt = -1) {
        // The number goes up before Tick, so a Play after this call belongs to a new frame.
        ++frame_;
        SetFrame();
        Engine::FrameTime t = Engine::CurrentTime();
        t.deltaTime = dt;
        // A negative realDt means "same as dt". Zero is a real value, so scaled and real time can
        // be stopped separately.
        t.unscaledDeltaTime = realDt < 0 ? dt : realDt;
        // The step lengths travel only in this argument; the published current time carries just
        // the frame number.
        sound.Tick(t);
    }
    void Run(AudioHelper& sound, double seconds, double step = 0.05) {
        // The small margin absorbs rounding: ten steps of 0.05 can add up to slightly less than
        // 0.5 and would otherwise cause an eleventh frame. A length that is no multiple of the
        // step is rounded up to a whole frame.
        for (double t = 0; t < seconds - 1e-9; t += step) Frame(sound, step);
    }

    fs::path dir_;
    DeviceLog log_;
    uint64_t frame_ = 1;
};

TEST_F(AudioTest, SameClipSoundsOncePerFrameAndOverlapsAcrossFrames) {
    auto& sound = AudioHelper::GetSound();
    auto card = Clip("PlayCards", 0.3);
    EXPECT_NE(sound.Play(card), nullptr);
    EXPECT_EQ(sound.Play(card), nullptr);
    EXPECT_NE(sound.Play(Clip("Ding", 0.3)), nullptr);  // another clip is not held back
    // The card and the Ding; the refused second card never reached the device.
    EXPECT_EQ(log_.plays, 2);

    // Far shorter than the 0.3 s clip, so the first card is still sounding when the second starts.
    Frame(sound, 1.0 / 120);
    AudioSource* second = sound.Play(card);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(log_.plays, 3);
    int playingCards = 0;
    // The pool also holds the Ding player, so the players are filtered by clip before counting.
    for (auto& s : sound.soundEffects) playingCards += s->clip == card && s->IsPlaying();
    EXPECT_EQ(playingCards, 2);

    // PlayAlone ignores the rule.
    EXPECT_NE(sound.PlayAlone(card), nullptr);
    EXPECT_EQ(log_.plays, 4);
    // The typed null selects the clip overload, since Play also accepts an address.
    EXPECT_EQ(sound.Play(Quillmere::Helpers::AudioClipPtr{}), nullptr);
}

TEST_F(AudioTest, SoundOffPlaysSilentlyAndStillCallsBackAfterTheClipsLength) {
    auto& sound = AudioHelper::GetSound();
    sound.SetMuteVolume(true);
    EXPECT_TRUE(sound.IsMuteVolume());
    bool done = false;
    AudioSource* source = sound.Play(Clip("Bubble", 0.5), -1, [&] { done = true; });
    ASSERT_NE(source, nullptr);
    // Voice 1 is the first sound played: a muted sound still starts on the device, at volume 0.
    EXPECT_FLOAT_EQ(log_.volume[1], 0.0f);
    // Nine frames reach 0.45 s, just short of the clip's 0.5 s; the two frames below pass it.
    Run(sound, 0.45);
    EXPECT_FALSE(done);
    EXPECT_TRUE(source->IsPlaying());
    Run(sound, 0.1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, MuteSettingIsStoredFlushedAndAppliedToEveryPlayer) {
    auto& sound = AudioHelper::GetSound();
    EXPECT_FLOAT_EQ(sound.soundVolume, AudioHelper::defaultVolume);  // on when nothing is stored
    sound.Play(Clip("a", 5));
    sound.PlayLoop(Clip("b", 1), -1);
    WriteSound("Sounds/bg.wav", 2);
    // Without a delay the background player exists at once, so BackgroundSource() can be
    // dereferenced below.
    sound.PlayBackground("Sounds/bg.wav");
    sound.SetMuteVolume(true);
    for (auto& s : sound.soundEffects) EXPECT_FLOAT_EQ(s->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(sound.BackgroundSource()->Volume(), 0.0f);
    Run(sound, 1.5);  // the background's fade-in does not bring it back
    EXPECT_FLOAT_EQ(sound.BackgroundSource()->Volume(), 0.0f);

    // Flushed: a store opened afresh on the file sees it, and so does a new sound manager.
    AudioHelper::DestroyInstance();
    Platform::PrefsStore::SetDefault(nullptr);
    OpenPrefs();
    // The fallback -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Platform::PrefsStore::Default().GetInt(AudioHelper::volume_string, -1), 0);
    AudioHelper::UseDevice(std::make_unique<FakeDevice>(&log_));
    EXPECT_TRUE(AudioHelper::GetSound().IsMuteVolume());
    AudioHelper::GetSound().SetMuteVolume(false);
    // The store holds only an on/off flag, 1 or 0, while the volume used when sound is on is 1.1.
    EXPECT_FLOAT_EQ(AudioHelper::GetSound().soundVolume, 1.1f);
    EXPECT_EQ(Platform::PrefsStore::Default().GetInt(AudioHelper::volume_string, -1), 1);
}

TEST_F(AudioTest, PoolGrowsWhenBusyAndNeverShrinks) {
    auto& sound = AudioHelper::GetSound();
    auto clip = Clip("CollectCards", 0.2);
    // PlayAlone, because Play would refuse the second and third start of one clip in the same
    // frame.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(sound.PlayAlone(clip), nullptr);
    }
    EXPECT_EQ(sound.soundEffects.size(), 3u);
    for (auto& s : sound.soundEffects) EXPECT_EQ(s->Name(), AudioHelper::kSourceName);
    // Longer than the 0.2 s clip, so all three players are free again.
    Run(sound, 0.3);
    AudioSource* again = sound.PlayAlone(clip);
    EXPECT_EQ(again, sound.soundEffects[0].get());  // the first free player is taken
    EXPECT_EQ(sound.soundEffects.size(), 3u);
    // A looping player is never free, even when it is not playing.
    sound.soundEffects[1]->loop = true;
    // Player 0 is busy again and player 1 is stopped but marked as looping, which leaves player 2
    // as the only free one.
    sound.soundEffects[1]->Stop();
    sound.PlayAlone(clip);
    EXPECT_EQ(sound.soundEffects[2]->clip, clip);
    // All three players have held this clip, so it is IsPlaying that shows the third was taken.
    EXPECT_TRUE(sound.soundEffects[2]->IsPlaying());
}

TEST_F(AudioTest, DurationStopsThePlayersOfTheClipThenCallsBack) {
    auto& sound = AudioHelper::GetSound();
    auto clip = Clip("Exhibit", 5);
    AudioSource* first = sound.Play(clip);
    // A new frame, so that the second Play of the clip is allowed.
    Frame(sound, 0.1);
    int done = 0;
    // The 0.5 s duration ends all three players of a clip that would run for 5 s, including the
    // one from PlayAlone.
    AudioSource* second = sound.Play(clip, 0.5, [&] { ++done; });
    AudioSource* alone = sound.PlayAlone(clip);
    Run(sound, 0.5);
    // A counter and not a flag: three players stop, yet the call-back must come exactly once.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_FALSE(alone->IsPlaying());

    // PlayAlone with a duration stops only its own player.
    Frame(sound, 0.1);
    AudioSource* keep = sound.Play(clip);
    AudioSource* own = sound.PlayAlone(clip, 0.3, [&] { ++done; });
    Run(sound, 0.3);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(own->IsPlaying());
    EXPECT_TRUE(keep->IsPlaying());
}

TEST_F(AudioTest, FadesInAndFadesThePreviousPlayerOfTheClip) {
    auto& sound = AudioHelper::GetSound();
    auto clip = Clip("Word", 5);
    AudioSource* old = sound.Play(clip);
    Frame(sound, 0.01);
    // No duration and no call-back; the two flags ask for the new player to fade in and the
    // earlier one to fade out.
    AudioSource* fresh = sound.Play(clip, -1, {}, true, true);
    EXPECT_FLOAT_EQ(fresh->Volume(), 0.0f);
    Run(sound, 0.2, 0.01);
    EXPECT_NEAR(old->Volume(), 0.0f, 1e-4);
    // The fade-in is linear over one second: after 0.2 s the volume is 1.1 * 0.2 = 0.22, while the
    // old player is already silent.
    EXPECT_NEAR(fresh->Volume(), 1.1f * 0.2f, 1e-3);
    Run(sound, 0.8, 0.01);
    EXPECT_NEAR(fresh->Volume(), 1.1f, 1e-4);
}

TEST_F(AudioTest, CountedLoopsRunOnRealTime) {
    auto& sound = AudioHelper::GetSound();
    // A count of zero plays nothing and gives no player.
    EXPECT_EQ(sound.PlayLoop(Clip("x", 0.5), 0), nullptr);
    bool done = false;
    AudioSource* loop = sound.PlayLoop(Clip("Tick", 0.5), 2, [&] { done = true; });
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop);
    // The game is paused (no scaled time); the loop still ends after 2 x 0.5 s of real time.
    for (int i = 0; i < 19; ++i) Frame(sound, 0, 0.05);
    EXPECT_FALSE(done);
    EXPECT_TRUE(loop->IsPlaying());
    Frame(sound, 0, 0.05);
    EXPECT_TRUE(done);
    EXPECT_FALSE(loop->IsPlaying());

    // A loop time becomes a whole count: 1.2 s of a 0.5 s clip is three rounds.
    WriteSound("Sounds/Tick.wav", 0.5);
    done = false;
    // 1.2 / 0.5 = 2.4 is rounded up to 3 rounds, so the end comes at 1.5 s and not at 1.2 s.
    AudioSource* timed = sound.PlayLoop("Sounds/Tick.wav", 1.2, [&] { done = true; });
    ASSERT_NE(timed, nullptr);
    Run(sound, 1.45);
    EXPECT_FALSE(done);
    Run(sound, 0.05);
    EXPECT_TRUE(done);

    // Endless until stopped by name (extension ignored, names matched by their beginning).
    AudioSource* endless = sound.PlayLoop("Sounds/Tick.wav", -1);
    // Twenty frames as long as the clip itself: the loop goes on through every wrap.
    Run(sound, 10, 0.5);
    EXPECT_TRUE(endless->IsPlaying());
    // "Ti.wav" loses its extension and becomes "Ti", the beginning of "Tick".
    sound.StopSound(std::vector<std::string>{"Ti.wav"});
    EXPECT_FALSE(endless->IsPlaying());
}

TEST_F(AudioTest, StopSoundByClipAndByName) {
    auto& sound = AudioHelper::GetSound();
    auto a = Clip("RoundResultAddScore", 5);
    auto b = Clip("RoundResultPopup", 5);
    auto c = Clip("Stick", 5);
    AudioSource* pa = sound.Play(a);
    AudioSource* pb = sound.Play(b);
    // Three different clips may start in the same frame; only a repeat of one clip is refused.
    AudioSource* pc = sound.Play(c);
    sound.StopSound(c);
    EXPECT_FALSE(pc->IsPlaying());
    EXPECT_TRUE(pa->IsPlaying());
    // Folder and extension are dropped, which leaves "RoundResult". Both remaining clip names
    // begin with it, so one name stops two players.
    sound.StopSound(std::vector<std::string>{"Sounds/RoundResult.wav"});
    EXPECT_FALSE(pa->IsPlaying());
    EXPECT_FALSE(pb->IsPlaying());
}

TEST_F(AudioTest, PlayByAddressLoadsOnceAndKeepsTheRule) {
    WriteSound("Sounds/Licensing.wav", 0.25);
    auto& sound = AudioHelper::GetSound();
    bool done = false;
    AudioSource* s = sound.Play("Sounds/Licensing.wav", false, [&] { done = true; });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip->name, "Licensing");
    EXPECT_NEAR(s->clip->length, 0.25, 1e-3);
    // Still the same frame, so the once-a-frame rule also holds for sounds played by address.
    EXPECT_EQ(sound.Play("Sounds/Licensing.wav"), nullptr);
    // Compares pointers: the second load gives the clip already held and not a new copy.
    EXPECT_EQ(sound.LoadClip("Sounds/Licensing.wav"), s->clip);
    Run(sound, 0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(sound.Play("Sounds/Missing.wav"), nullptr);
    // The file exists here but holds no WAV data, so the null comes from the device's Load and not
    // from a missing file.
    std::ofstream(dir_ / "content" / "Sounds" / "Broken.wav") << "not a sound";
    EXPECT_EQ(sound.LoadClip("Sounds/Broken.wav"), nullptr);
}

TEST_F(AudioTest, ClipsPreparedAheadAreFoundDecodedOnTheirOutput) {
    WriteSound("Sounds/Licensing.wav", 0.25);
    WriteSound("Sounds/Ding.wav", 0.5);
    std::ofstream(dir_ / "content" / "Sounds" / "Broken.wav") << "not a sound";
    AudioHelper::PrepareAhead(
        {"Sounds/Licensing.wav", "Sounds/Ding.wav", "Sounds/Broken.wav", "Sounds/Gone.wav"});
    // Preparing must not create the sound manager; that happens at GetSound below.
    EXPECT_FALSE(AudioHelper::HasInstance());
    // What the helper read no longer needs the files.
    fs::remove(dir_ / "content" / "Sounds" / "Licensing.wav");
    fs::remove(dir_ / "content" / "Sounds" / "Ding.wav");
    auto& sound = AudioHelper::GetSound();
    EXPECT_TRUE(AudioHelper::PreparedAhead());
    EXPECT_EQ(sound.Device().Describe(), "fake");  // the device given before, used by the helper
    auto licensing = sound.LoadClip("Sounds/Licensing.wav");
    ASSERT_NE(licensing, nullptr);
    EXPECT_NEAR(licensing->length, 0.25, 1e-3);
    ASSERT_NE(sound.LoadClip("Sounds/Ding.wav"), nullptr);
    // A clip that failed while being prepared still comes back as null, and did not keep the
    // others from loading.
    EXPECT_EQ(sound.LoadClip("Sounds/Broken.wav"), nullptr);
    ASSERT_NE(sound.Play(licensing), nullptr);
    EXPECT_EQ(log_.plays, 1);
    // Once the instance exists, nothing more is prepared.
    AudioHelper::PrepareAhead({"Sounds/Ding.wav"});
    EXPECT_TRUE(AudioHelper::PreparedAhead());
}

TEST_F(AudioTest, ADeviceGivenAfterPreparingAheadReplacesWhatWasPrepared) {
    WriteSound("Sounds/Licensing.wav", 0.25);
    AudioHelper::PrepareAhead({"Sounds/Licensing.wav"});
    // Local to this test, so it is gone before TearDown runs.
    DeviceLog other;
    AudioHelper::UseDevice(std::make_unique<FakeDevice>(&other));
    fs::remove(dir_ / "content" / "Sounds" / "Licensing.wav");
    auto& sound = AudioHelper::GetSound();
    // The clips prepared belong to the first device: the new one loads its own (the file is gone now).
    EXPECT_EQ(sound.LoadClip("Sounds/Licensing.wav"), nullptr);
    // The failed load above is not remembered: once the file is back, the same address loads.
    WriteSound("Sounds/Licensing.wav", 0.25);
    ASSERT_NE(sound.Play(sound.LoadClip("Sounds/Licensing.wav")), nullptr);
    // The sound went to the new device only; the first device's log stays at zero.
    EXPECT_EQ(other.plays, 1);
    EXPECT_EQ(log_.plays, 0);
    AudioHelper::DestroyInstance();  // its players stop on the device, which writes to `other`
}

TEST_F(AudioTest, BackgroundFadesInPausesResumesAndStops) {
    WriteSound("Sounds/Ambience.wav", 2);
    auto& sound = AudioHelper::GetSound();
    // The second argument delays the start by 0.5 s, and until then there is no background player.
    sound.PlayBackground("Sounds/Ambience.wav", 0.5);
    EXPECT_EQ(sound.BackgroundSource(), nullptr);
    Run(sound, 0.5);
    AudioSource* bg = sound.BackgroundSource();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->Name(), AudioHelper::kBackgroundName);
    EXPECT_TRUE(bg->loop);
    // The player has just begun, so the one-second fade-in still stands at 0.
    EXPECT_FLOAT_EQ(bg->Volume(), 0.0f);
    Run(sound, 1.0);
    EXPECT_NEAR(bg->Volume(), 1.1f, 1e-4);
    Run(sound, 3.0);
    EXPECT_TRUE(bg->IsPlaying());  // looping past the clip's end

    sound.PauseBackground();
    EXPECT_TRUE(bg->IsPaused());
    sound.ResumeBackground();
    // Resuming starts the fade from silence again and does not return to the earlier volume at
    // once.
    EXPECT_TRUE(bg->IsPlaying());
    EXPECT_FLOAT_EQ(bg->Volume(), 0.0f);
    Run(sound, 1.0);
    EXPECT_NEAR(bg->Volume(), 1.1f, 1e-4);

    // Kept now because StopBackground clears BackgroundSource() at once; after that the fade can
    // be followed only through the log.
    const int voice = log_.plays;
    sound.StopBackground();
    EXPECT_EQ(sound.BackgroundSource(), nullptr);
    Run(sound, 0.5);
    EXPECT_FALSE(log_.stopped[voice]);  // still fading out
    // Halfway through a one-second fade the volume is about 1.1 / 2 = 0.55.
    EXPECT_LT(log_.volume[voice], 0.7f);
    // Brings the total to 1.05 s, past the end of the fade, when the voice is really stopped.
    Run(sound, 0.55);
    EXPECT_TRUE(log_.stopped[voice]);
}

TEST_F(AudioTest, MusicOffKeepsItRunningSilentlyAndIsStored) {
    fs::create_directories(dir_ / "content" / "Music");
    // WAV bytes under an .mp3 name: the fake device judges the content and ignores the extension.
    WriteSound("Music/Music.mp3", 3);
    auto& music = Spades::MusicManager::GetMusicManager();
    ASSERT_NE(music.musicSource()->clip, nullptr);
    EXPECT_TRUE(music.musicSource()->IsPlaying());
    EXPECT_TRUE(music.musicSource()->loop);
    EXPECT_EQ(music.GetMusicVolume(), 1);
    // Works as a toggle: music is on here, so IsMute() is false and the new volume is 0.
    music.SetMusicVolume(music.IsMute() ? 1 : 0);
    EXPECT_TRUE(music.IsMute());
    EXPECT_FLOAT_EQ(music.musicSource()->Volume(), 0.0f);
    EXPECT_TRUE(music.musicSource()->IsPlaying());

    // The manager goes before the store, and the store is opened afresh, so the 0 read below must
    // come from the file.
    Spades::MusicManager::DestroyInstance();
    Platform::PrefsStore::SetDefault(nullptr);
    OpenPrefs();
    EXPECT_EQ(Platform::PrefsStore::Default().GetInt(Spades::MusicManager::kVolumeKey, -1), 0);
    auto& again = Spades::MusicManager::GetMusicManager();
    EXPECT_TRUE(again.IsMute());
    again.SetMusicVolume(1);
    // Full music volume is 1.0, unlike the 1.1 of the sound players.
    EXPECT_FLOAT_EQ(again.musicSource()->Volume(), 1.0f);
}

TEST_F(AudioTest, MissingMusicDoesNotStopTheGame) {
    auto& music = Spades::MusicManager::GetMusicManager();
    EXPECT_EQ(music.musicSource()->clip, nullptr);
    // The setting works without a clip: a missing music file leaves a manager that can still be
    // muted.
    music.SetMusicVolume(0);
    EXPECT_TRUE(music.IsMute());
}

TEST_F(AudioTest, ConfigNamesClipsAndFallsBackToBuiltInAddresses) {
    fs::create_directories(dir_ / "content" / "Configs");
    std::ofstream(dir_ / "content" / "Configs" / "AudioConfig.asset")
        << R"({"PlayCards": "Sounds/Slap.wav"})";
    WriteSound("Sounds/Slap.wav", 0.1);
    WriteSound("Sounds/Ding.wav", 0.4);
    const auto& config = Spades::AudioConfig::Load();
    ASSERT_NE(config.PlayCards, nullptr);
    EXPECT_EQ(config.PlayCards->name, "Slap");
    ASSERT_NE(config.Ding, nullptr);  // left out of the file: "Sounds/Ding.wav"
    EXPECT_EQ(config.Hint, nullptr);  // no such file
    // Valid JSON that is not an object is refused just like text that does not parse.
    EXPECT_FALSE(Spades::AudioConfig::FromText("[1, 2]").has_value());
    EXPECT_FALSE(Spades::AudioConfig::FromText("not json").has_value());
}

TEST_F(AudioTest, LoadingSequenceFetchesTheConfigurationAndKeepsItOnlyWhenItLoads) {
    fs::create_directories(dir_ / "content" / "Configs");
    WriteSound("Sounds/Slap.wav", 0.1);
    // Loaded before the file exists, so a configuration is already held when the routine below
    // fetches the new one.
    const auto& builtIn = Spades::AudioConfig::Load();  // no file yet: the built-in addresses
    EXPECT_EQ(builtIn.addresses[0], "Sounds/PlayCards.wav");

    Engine::App app;
    Engine::RoutineRunner runner;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // routine reads it.
    std::ofstream(dir_ / "content" / "Configs" / "AudioConfig.asset")
        << R"({"PlayCards": "Sounds/Slap.wav"})";
    runner.Start(Spades::AudioConfig::loadAsync());
    app.RunFor(0.1);
    // No routine left means the fetch has finished, so Load() below sees its result.
    EXPECT_EQ(runner.Count(), 0u);
    ASSERT_NE(Spades::AudioConfig::Load().PlayCards, nullptr);
    EXPECT_EQ(Spades::AudioConfig::Load().PlayCards->name, "Slap");

    // A damaged file later leaves the kept configuration alone.
    std::ofstream(dir_ / "content" / "Configs" / "AudioConfig.asset", std::ios::trunc) << "{ broken";
    runner.Start(Spades::AudioConfig::loadAsync());
    app.RunFor(0.1);
    EXPECT_EQ(Spades::AudioConfig::Load().PlayCards->name, "Slap");
}

TEST_F(AudioTest, ButtonAndSceneSounds) {
    WriteSound("Sounds/ButtonClick.wav", 0.05);
    WriteSound("Sounds/Popup.wav", 0.3);
    WriteSound("Sounds/Close.wav", 0.3);
    auto& sound = AudioHelper::GetSound();

    // The argument says whether the button can be pressed; a disabled one makes no sound.
    Spades::ButtonSound::OnPointerDown(false);
    EXPECT_EQ(log_.plays, 0);
    Spades::ButtonSound::OnPointerDown(true);
    EXPECT_EQ(log_.plays, 1);

    // On a node: the click comes with the press, and the press the button had before still runs.
    Frame(sound, 0.01);
    Engine::Node button("Confirm");
    int pressed = 0;
    // Set before Attach, which keeps this handler and adds the click to it. A handler assigned
    // afterwards would replace both.
    button.Button().onPress = [&](const Engine::PointerEvent&) { ++pressed; };
    Spades::ButtonSound::Attach(button);
    button.Button().onPress(Engine::PointerEvent{});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(log_.plays, 2);
    Frame(sound, 0.01);
    button.Button().interactable = false;
    button.Button().onPress(Engine::PointerEvent{});
    // The click looks at interactable but the earlier handler does not: the sound count stays at 2
    // while pressed rises to 2.
    EXPECT_EQ(log_.plays, 2);
    EXPECT_EQ(pressed, 2);

    Spades::SceneSound scene;
    Frame(sound, 0.01);
    scene.OnSceneEvent("Opened");
    // Only the kOpening and kClosing events make a sound; other names are ignored.
    EXPECT_EQ(log_.plays, 2);
    scene.OnSceneEvent(Spades::SceneSound::kOpening);
    scene.OnSceneEvent(Spades::SceneSound::kClosing);
    // Both sounds start in one frame, which is allowed because their clips differ.
    EXPECT_EQ(log_.plays, 4);
    int popups = 0, closes = 0;
    // The pool also holds players from the clicks, so the two scene sounds are told apart by clip
    // name.
    for (auto& s : sound.soundEffects) {
        popups += s->clip->name == "Popup";
        closes += s->clip->name == "Close";
    }
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(closes, 1);
}

TEST(ClipLength, ReadsWavAndRejectsOtherBytes) {
    // 0.75 * 22050 = 16537.5 is cut to 16537 samples, so the length is slightly under 0.75 s and
    // needs the tolerance.
    EXPECT_NEAR(*Quillmere::Helpers::ReadClipLength(Wav(0.75, 22050)), 0.75, 1e-3);
    EXPECT_FALSE(Quillmere::Helpers::ReadClipLength({}).has_value());
    // Begins like a WAV but ends inside the header, so the reader must check the size before
    // reading on.
    EXPECT_FALSE(Quillmere::Helpers::ReadClipLength({'R', 'I', 'F', 'F', 0, 0}).has_value());
    // Long enough for a whole header but without its tags, so it is refused for its content and
    // not its size.
    std::vector<uint8_t> junk(500, 0x42);
    EXPECT_FALSE(Quillmere::Helpers::ReadClipLength(junk).has_value());
    EXPECT_EQ(Quillmere::Helpers::ClipNameOf("Sounds/PlayCards.wav"), "PlayCards");
    // A name with neither folder nor extension comes back unchanged.
    EXPECT_EQ(Quillmere::Helpers::ClipNameOf("Music"), "Music");
}

}  // namespace

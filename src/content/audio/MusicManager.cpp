/*
 * Holds the single music player in a slot that GetMusicManager fills on first use and
 * DestroyInstance empties, so a later call builds a new one. Construction loads the track, starts
 * it looping and applies the stored volume. A volume change goes to the player and to the
 * preference store together.
 */
#include "content/audio/MusicManager.h"

#include "content/audio/AudioHelper.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

namespace Spades {
namespace {

std::unique_ptr<MusicManager>& Slot() {
    static std::unique_ptr<MusicManager> instance;
    return instance;
}

}  // namespace

MusicManager& MusicManager::GetMusicManager() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<MusicManager>(Passkey{});
    return *slot;
}

void MusicManager::DestroyInstance() {
    Slot().reset();
}

bool MusicManager::HasInstance() {
    return Slot() != nullptr;
}

MusicManager::MusicManager(Passkey) {
    // The music plays on the same output as the effects, on a player of its own.
    auto& sound = Quillmere::Helpers::AudioHelper::GetSound();
    musicSource_ = sound.MakeSource("Music Source");
    // clip and loop are set before Play because Play hands both to the device; without a clip Play
    // leaves the player stopped.
    musicSource_->clip = sound.LoadClip(kMusicAddress);
    musicSource_->loop = true;
    if (!musicSource_->clip)
        Platform::LogWarn("Audio", std::string("No music: '") + kMusicAddress + "' is missing");
    musicSource_->Play();
    // The voice is already running here, so SetVolume reaches it directly; with nothing stored the
    // volume is 1.
    SetMusicVolume(static_cast<int>(Platform::PrefsStore::Default().GetInt(kVolumeKey, 1)));
}

MusicManager::~MusicManager() = default;

void MusicManager::SetMusicVolume(int v) {
    volume = v;
    musicSource_->SetVolume(static_cast<float>(v));
    auto& prefs = Platform::PrefsStore::Default();
    prefs.SetInt(kVolumeKey, v);
    std::string error;
    if (!prefs.Flush(&error)) Platform::LogWarn("Audio", "Cannot store the music setting: " + error);
}

}  // namespace Spades

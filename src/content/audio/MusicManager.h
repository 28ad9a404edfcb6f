#pragma once
// MusicManager: the one looping music track. Made on first use; it starts "Music/Music.mp3" at once at
// the stored music volume ("MusicVolume", 1 on, 0 off). Switching music off keeps it running silently.
#include <memory>
#include <string>

#include "content/audio/AudioSource.h"

namespace Spades {

class MusicManager {
  public:
    static constexpr const char* kObjectName = "Music Manager";
    static constexpr const char* kMusicAddress = "Music/Music.mp3";
    static constexpr const char* kVolumeKey = "MusicVolume";

    static MusicManager& GetMusicManager();
    static void DestroyInstance();
    static bool HasInstance();

    // Keeps v (1 or 0), sets the player's volume, stores it under "MusicVolume" and flushes.
    void SetMusicVolume(int volume);
    int GetMusicVolume() const { return volume; }
    bool IsMute() const { return volume <= 0; }

    // The player; its clip is absent when the music could not be loaded.
    Quillmere::Helpers::AudioSource* musicSource() const { return musicSource_.get(); }

    struct Passkey {
      private:
        friend class MusicManager;
        Passkey() = default;
    };
    explicit MusicManager(Passkey);
    ~MusicManager();

    int volume = 1;

  private:
    std::unique_ptr<Quillmere::Helpers::AudioSource> musicSource_;
};

}  // namespace Spades

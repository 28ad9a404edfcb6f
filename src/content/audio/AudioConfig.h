#pragma once
// AudioConfig: the game's sound effect clips, one per field, from the configuration object
// "Configs/AudioConfig.asset" (field name -> clip address, e.g. "PlayCards": "Sounds/PlayCards.wav").
// A field the file leaves out, or a file that cannot be read, falls back to "Sounds/<Field>.wav".
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "engine/Routine.h"
#include "platform/AudioDevice.h"

namespace Spades {

using AudioClipPtr = std::shared_ptr<const Quillmere::Helpers::AudioClip>;

class AudioConfig {
  public:
    static constexpr const char* kTypeName = "AudioConfig";
    static constexpr const char* kAddress = "Configs/AudioConfig";

    AudioClipPtr PlayCards;            // a card is put on the table
    AudioClipPtr Popup;                // a screen opens
    AudioClipPtr Close;                // a screen closes
    AudioClipPtr Licensing;            // a card flies into a hand while dealing
    AudioClipPtr Licensing2;           // the hands are turned face up after the deal
    AudioClipPtr Bubble;               // a bid bubble pops up
    AudioClipPtr CollectCards;         // a finished trick is collected
    AudioClipPtr Ding;                 // the second sound of a trumping spade
    AudioClipPtr Hint;                 // the hint button
    AudioClipPtr Exhibit;              // the seats are presented
    AudioClipPtr Word;                 // the round-over caption
    AudioClipPtr RoundResultPopup;     // the round result opens
    AudioClipPtr RoundResultAddScore;  // a score counts up
    AudioClipPtr Stick;                // a result bar lands
    AudioClipPtr SpadeBroken;          // spades are broken
    AudioClipPtr ButtonClick;          // a button or a bid value
    AudioClipPtr Victory;              // the match is won
    AudioClipPtr Fail;                 // the match is lost
    AudioClipPtr Experience;           // (not played)
    AudioClipPtr ArrowClick;           // (not played)

    struct Field {
        const char* name;
        AudioClipPtr AudioConfig::*clip;
    };
    static const std::array<Field, 20>& Fields();

    // The clip addresses the configuration named, by field, in the order of Fields().
    std::array<std::string, 20> addresses;

    // Fetched on first use and kept.
    static const AudioConfig& Load();
    // Run once by the loading sequence: fetches the configuration and keeps it when that succeeds.
    static Engine::Routine loadAsync();
    // Builds a configuration from the text of the file (absent when it is not a JSON object) and loads
    // its clips through the sound manager.
    static std::optional<AudioConfig> FromText(const std::string& text);
    // The clip addresses of the stored configuration (the built-in ones where it names none), without
    // loading a clip.
    static std::array<std::string, 20> StoredAddresses();
    // Forgets the kept configuration (tests).
    static void Reset();
};

}  // namespace Spades

#pragma once
// Play timings and minimum spade scores. The content layer reads the configuration file once and installs
// it with GamePlayConfig::Set; until then (and headless) Load() returns a record with the defaults below.
#include <string>

namespace Spades::Data {

struct GamePlayConfig {
    std::string RateUrl = "https://play.google.com/store/apps/details?id=com.quillmere.spades";
    std::string AppleRateUrl = "https://apps.apple.com/app/id0000000000";
    float FlipCardDuration = 0.2f;        // turning a played card face up
    float PutCardDuration = 0.25f;        // flight of a played card to the table
    float DeskHintInterval = 0.15f;       // drag time before the table slot starts to pulse
    int MinSpades = 0;                    // minimum spade score of the human, normal matches
    int MinSpades_Multi = 0;              // ... partnership matches with Multiplayer set
    int MinSpades_RestartRound = 26;      // ... after a redeal of the round
    float LoadingEffect_interval = 0.5f;  // step of the loading-dots effect

    // The record kept for the process.
    static const GamePlayConfig& Load();
    // Replaces the process record (content loading, tests).
    static void Set(const GamePlayConfig& config);
};

}  // namespace Spades::Data

// The sounds the asset build makes: every clip of the sound configuration and the music exist, decode,
// are short (the music a loop of some length) and are neither silent nor clipped.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "content/audio/AudioConfig.h"
#include "platform/AudioDevice.h"

namespace fs = std::filesystem;
using Quillmere::Helpers::ReadClipLength;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kAssets = fs::path(SPADES_BINARY_DIR) / "assets";

// Peak of a 16-bit PCM WAV (data chunk found by walking the chunks).
double Peak(const std::vector<uint8_t>& b) {
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint32_t size = b[pos + 4] | b[pos + 5] << 8 | b[pos + 6] << 16 | uint32_t(b[pos + 7]) << 24;
        if (std::string(b.begin() + pos, b.begin() + pos + 4) == "data") {
            int peak = 0;
            for (size_t i = pos + 8; i + 1 < b.size() && i < pos + 8 + size; i += 2)
                peak = std::max(peak, std::abs(int(int16_t(b[i] | b[i + 1] << 8))));
            return peak / 32768.0;
        }
        pos += 8 + size + (size & 1);
    }
    return -1;
}

TEST(BuiltSounds, EveryConfiguredClipIsAShortCleanSound) {
    for (const auto& field : Spades::AudioConfig::Fields()) {
        SCOPED_TRACE(field.name);
        const auto bytes = ReadFile(kAssets / "Sounds" / (std::string(field.name) + ".wav"));
        auto length = ReadClipLength(bytes);
        ASSERT_TRUE(length.has_value());
        EXPECT_GT(*length, 0.03);
        EXPECT_LT(*length, 3.0);
        const double peak = Peak(bytes);
        EXPECT_GT(peak, 0.2);   // audible
        EXPECT_LT(peak, 0.75);  // headroom: normalised well below full scale
    }
}

TEST(BuiltSounds, MusicIsAnMp3LoopOfHalfAMinuteOrLess) {
    const auto bytes = ReadFile(kAssets / "Music" / "Music.mp3");
    auto length = ReadClipLength(bytes);
    ASSERT_TRUE(length.has_value());
    EXPECT_GT(*length, 15.0);
    EXPECT_LT(*length, 40.0);
}

TEST(BuiltSounds, TheMixerOutputDecodesThemWithTheirTrueLengths) {
    // As on a machine without a sound card: SDL's silent output.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto device = Quillmere::Helpers::OpenMixerDevice();
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->Audible());
    for (const char* rel : {"Sounds/PlayCards.wav", "Sounds/Victory.wav", "Music/Music.mp3"}) {
        SCOPED_TRACE(rel);
        const auto bytes = ReadFile(kAssets / rel);
        auto clip = device->Load(Quillmere::Helpers::ClipNameOf(rel), bytes);
        ASSERT_NE(clip, nullptr);
        EXPECT_NEAR(clip->length, *ReadClipLength(bytes), 0.06);
        const int voice = device->Play(*clip, false, 1.0f);
        EXPECT_GE(voice, 0);
        device->SetVolume(voice, 0.5f);
        device->Stop(voice);
    }
    EXPECT_EQ(device->Load("junk", {1, 2, 3}), nullptr);
}

}  // namespace

/*
 * Turns a JSON object of sound addresses into a set of loaded clips and keeps one such set for the
 * process. Text passes through AddressesIn, which settles one address per field, and FromText then
 * loads each address through the sound manager. Load and loadAsync both fill the shared slot
 * behind Kept, and Reset empties it. Fields fixes the order that ties names, clip members and
 * addresses together by index.
 */
#include "content/audio/AudioConfig.h"

#include <nlohmann/json.hpp>

#include "content/LoaderHelper.h"
#include "content/audio/AudioHelper.h"
#include "platform/Log.h"

namespace Spades {
namespace {

std::optional<AudioConfig>& Kept() {
    static std::optional<AudioConfig> config;
    return config;
}

// Leaves the kept configuration alone, so callers decide what a failure means. Text that cannot be
// had returns quietly here; text that is not a JSON object is logged.
std::optional<AudioConfig> Fetch() {
    const std::string address = Quillmere::Helpers::LoaderHelper::WithConfigSuffix(AudioConfig::kAddress);
    auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(address);
    if (!text) return std::nullopt;
    auto config = AudioConfig::FromText(*text);
    if (!config) Platform::LogWarn("Audio", "'" + address + "' is not a sound configuration");
    return config;
}

}  // namespace

const std::array<AudioConfig::Field, 20>& AudioConfig::Fields() {
    static const std::array<Field, 20> fields{{
        {"PlayCards", &AudioConfig::PlayCards},
        {"Popup", &AudioConfig::Popup},
        {"Close", &AudioConfig::Close},
        {"Licensing", &AudioConfig::Licensing},
        {"Licensing2", &AudioConfig::Licensing2},
        {"Bubble", &AudioConfig::Bubble},
        {"CollectCards", &AudioConfig::CollectCards},
        {"Ding", &AudioConfig::Ding},
        {"Hint", &AudioConfig::Hint},
        {"Exhibit", &AudioConfig::Exhibit},
        {"Word", &AudioConfig::Word},
        {"RoundResultPopup", &AudioConfig::RoundResultPopup},
        {"RoundResultAddScore", &AudioConfig::RoundResultAddScore},
        {"Stick", &AudioConfig::Stick},
        {"SpadeBroken", &AudioConfig::SpadeBroken},
        {"ButtonClick", &AudioConfig::ButtonClick},
        {"Victory", &AudioConfig::Victory},
        {"Fail", &AudioConfig::Fail},
        {"Experience", &AudioConfig::Experience},
        {"ArrowClick", &AudioConfig::ArrowClick},
    }};
    return fields;
}

namespace {
// The addresses a configuration text names, field by field; absent when it is not a JSON object.
std::optional<std::array<std::string, 20>> AddressesIn(const std::string& text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    std::array<std::string, 20> addresses;
    const auto& fields = AudioConfig::Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        // The default is written first and only a JSON string replaces it: {"Ding": 5} still gives
        // "Sounds/Ding.wav".
        addresses[i] = std::string("Sounds/") + fields[i].name + ".wav";
        if (auto it = json.find(fields[i].name); it != json.end() && it->is_string()) addresses[i] = *it;
    }
    return addresses;
}
}  // namespace

std::optional<AudioConfig> AudioConfig::FromText(const std::string& text) {
    auto addresses = AddressesIn(text);
    if (!addresses) return std::nullopt;
    AudioConfig config;
    auto& sound = Quillmere::Helpers::AudioHelper::GetSound();
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        config.addresses[i] = (*addresses)[i];
        // A clip that fails to load leaves its field null; the configuration is still returned.
        config.*(fields[i].clip) = sound.LoadClip(config.addresses[i]);
    }
    return config;
}

std::array<std::string, 20> AudioConfig::StoredAddresses() {
    const std::string address = Quillmere::Helpers::LoaderHelper::WithConfigSuffix(kAddress);
    auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(address);
    if (auto named = text ? AddressesIn(*text) : std::nullopt) return *named;
    // "{}" parses as an object, so this dereference has a value.
    return *AddressesIn("{}");
}

const AudioConfig& AudioConfig::Load() {
    auto& kept = Kept();
    if (!kept) {
        kept = Fetch();
        // The fallback is kept too, so later calls do not fetch again; a successful loadAsync can
        // still replace it.
        if (!kept) kept = FromText("{}");  // the built-in clip addresses
    }
    return *kept;
}

Engine::Routine AudioConfig::loadAsync() {
    co_await Engine::NextFrame();
    // A failed fetch keeps what was there before.
    if (auto config = Fetch()) Kept() = std::move(config);
}

// References handed out by Load end here.
void AudioConfig::Reset() {
    Kept().reset();
}

}  // namespace Spades

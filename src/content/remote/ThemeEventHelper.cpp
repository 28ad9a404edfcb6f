/*
 * Turns the event configuration into the addresses of the event's art and texts, decides whether
 * the event is open, and offers its look to the player. StartInitialized has to run first: it
 * parses the text, derives the addresses, sets OpenThemeEvent and brings the saved event fields in
 * line. The other methods work on these static fields, so they describe one event at a time. The
 * offer runs from NotifyDue through OpenNotifyDialog to PresetTheme, using the two screens given
 * to SetScreens.
 */
#include "content/remote/ThemeEventHelper.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <memory>

#include "content/LoaderHelper.h"
#include "content/PlatformHelper.h"
#include "content/audio/AudioConfig.h"
#include "content/audio/MyAudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "content/remote/AssetbundleHelper.h"
#include "content/remote/MySystemHelper.h"
#include "content/remote/RemoteDialogs.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "save/GameData.h"

namespace Spades {

namespace {
constexpr const char* kTag = "ThemeEventHelper";
// Plain pointers that are not owned here; the screens must outlive their use or be replaced
// through SetScreens.
ConfirmDialogs* g_dialogs = nullptr;
PresetScreen* g_preset = nullptr;

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a signed char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Digits of text[at..], at most maxDigits; advances at.
std::optional<int> Number(const std::string& text, size_t& at, size_t maxDigits) {
    // The digit limit also keeps stoi in range. A longer run of digits is left in the text, so
    // "20261/1/1" yields 2026 and then fails the caller's separator check on the "1".
    size_t start = at;
    while (at < text.size() && at - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == start) return std::nullopt;
    return std::stoi(text.substr(start, at - start));
}
}  // namespace

std::optional<int64_t> ParseGeneralDate(const std::string& raw) {
    std::string text = Quillmere::Helpers::Trim(raw);
    size_t at = 0;
    Platform::CivilTime civil;
    auto year = Number(text, at, 4);
    if (!year || at >= text.size() || (text[at] != '/' && text[at] != '-')) return std::nullopt;
    // The second separator must equal the first: "2026/12/20" and "2026-12-20" pass, "2026/12-20"
    // does not.
    const char sep = text[at++];
    auto month = Number(text, at, 2);
    if (!month || at >= text.size() || text[at] != sep) return std::nullopt;
    ++at;
    auto day = Number(text, at, 2);
    if (!day) return std::nullopt;
    civil.year = *year;
    civil.month = *month;
    civil.day = *day;
    // The time is optional, but once text follows the day it must hold at least hour and minute,
    // and nothing may come after it.
    if (at < text.size()) {
        if (text[at] != ' ' && text[at] != 'T') return std::nullopt;
        ++at;
        auto hour = Number(text, at, 2);
        if (!hour || at >= text.size() || text[at] != ':') return std::nullopt;
        ++at;
        auto minute = Number(text, at, 2);
        if (!minute) return std::nullopt;
        civil.hour = *hour;
        civil.minute = *minute;
        if (at < text.size() && text[at] == ':') {
            ++at;
            auto second = Number(text, at, 2);
            if (!second) return std::nullopt;
            civil.second = *second;
        }
        if (at != text.size() || civil.hour > 23 || civil.minute > 59 || civil.second > 59)
            return std::nullopt;
    }
    return Platform::FromCivil(civil);
}

std::optional<ThemeEventConfig> ThemeEventConfig::Parse(const std::string& text) {
    std::vector<std::string> values;
    size_t start = 0;
    // The bound includes text.size(), which at most adds one empty line that is skipped. The last
    // line needs no line feed: end becomes the size and start moves one past it, ending the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::erase(line, '\r');
        if (line.empty()) continue;
        size_t comma = line.find(',');
        std::string value;
        // Takes the second field only: "Start,2026/12/20,note" gives "2026/12/20". A line without
        // a comma still adds an empty value, because the values are told apart by position and not
        // by label.
        if (comma != std::string::npos) {
            size_t next = line.find(',', comma + 1);
            value = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        values.push_back(value);
    }
    if (values.size() < 3) return std::nullopt;
    ThemeEventConfig c;
    c.eventName = values[0];
    // An unparsable date is the earliest date (the event has started).
    c.startDate = Platform::UtcToLocalTicks(ParseGeneralDate(values[1]).value_or(0));
    std::string days = Quillmere::Helpers::Trim(values[2]);
    c.durationDays = 0;
    // At most six digits are accepted, so stoi cannot overflow. Other text leaves a duration of 0,
    // and then the event has expired at the moment it starts and never opens.
    if (!days.empty() && days.size() < 7 && days.find_first_not_of("0123456789") == std::string::npos)
        c.durationDays = std::stoi(days);
    if (values.size() > 3) c.cardFaceChoice = Quillmere::Helpers::Trim(values[3]);
    if (values.size() > 4) c.cardBackChoice = Quillmere::Helpers::Trim(values[4]);
    return c;
}

void ThemeEventHelper::SetScreens(ConfirmDialogs* dialogs, PresetScreen* preset) {
    g_dialogs = dialogs;
    g_preset = preset;
}

std::vector<std::string> ThemeEventHelper::CardBackStyles() {
    std::vector<std::string> styles;
    auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(kCardBackStyles);
    if (!text) return styles;
    // With exceptions turned off, malformed text gives a discarded value that fails is_object, so
    // the style list stays empty and Derive uses the event's own card back.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_object() && json.contains("Styles") && json["Styles"].is_array())
        for (const auto& s : json["Styles"])
            if (s.is_string()) styles.push_back(s.get<std::string>());
    return styles;
}

// Fills every field that depends on the event name. It must run before OpenThemeEventReal, which
// reads eventConfig and builds the bundle name from eventName. With name "Xmas" and face choice
// "2", the table is "XmasThemeEvent/Textures/Table.jpg" and the face atlas "Poker2Atlas".
void ThemeEventHelper::Derive(const ThemeEventConfig& c) {
    eventConfig = c;
    const std::string& e = c.eventName;
    eventName = e;
    Atlas = e + "ThemeEvent/Textures/ThemeEventAtlas";
    const std::string& face = c.cardFaceChoice;
    reusedCardFace = face == "1" || face == "2" || face == "3";
    if (reusedCardFace) {
        CardFaceName = face;
        CardFaceAtlasPath = "Poker" + face + "Atlas";
        PokerTemplateAddress = "Layouts/PokerTemplate_" + face;
    } else {
        CardFaceName = kOwnCardFace;
        CardFaceAtlasPath = e + "ThemeEvent/Textures/CardFaceAtlas";
        PokerTemplateAddress = e + "ThemeEvent/PokerTemplate";
    }
    auto backs = CardBackStyles();
    const bool reusedBack =
        !c.cardBackChoice.empty() && std::find(backs.begin(), backs.end(), c.cardBackChoice) != backs.end();
    CardBackAddress = reusedBack ? c.cardBackChoice : e + "ThemeEvent/Textures/CardBack.png";
    TableAddress = e + "ThemeEvent/Textures/Table.jpg";
    localizationAddress = e + "ThemeEvent/theme_event_regions";
}

std::string ThemeEventHelper::EventBundleName() {
    return "themeevent_assets_" + Lower(eventName) + "themeevent.bundle";
}

bool ThemeEventHelper::EventDelivered() {
    // The name is empty when no configuration could be parsed; without this test the lookup would
    // ask for "themeevent_assets_themeevent.bundle".
    return !eventName.empty() && IsBundleAtLocal(EventBundleName());
}

bool ThemeEventHelper::EventExpire() {
    // The end is exclusive: a 7 day event is over at exactly start + 7 * TicksPerDay. The days are
    // widened to 64 bits before multiplying because the tick count of a few days exceeds an int.
    const int64_t end = eventConfig.startDate + int64_t(eventConfig.durationDays) * Platform::TicksPerDay;
    return MySystemHelper::Now() >= end;
}

bool ThemeEventHelper::OpenThemeEventReal() {
    return MySystemHelper::Now() >= eventConfig.startDate && !EventExpire() && EventDelivered();
}

void ThemeEventHelper::StartInitialized() {
    StartInitialized(Data::GameData::Get());
}

void ThemeEventHelper::StartInitialized(Data::GameData& data) {
    // Cleared first so that a missing or short configuration leaves the event closed, whatever an
    // earlier call had set.
    OpenThemeEvent = false;
    eventConfig = ThemeEventConfig{};
    eventName.clear();
    if (auto text = Quillmere::Helpers::LoaderHelper::Instance().GetText(kConfigAddress)) {
        if (auto config = ThemeEventConfig::Parse(*text)) {
            Derive(*config);
            OpenThemeEvent = OpenThemeEventReal();
        } else {
            Platform::LogWarn(kTag, std::string(kConfigAddress) + " has fewer than three lines");
        }
    }
    if (OpenThemeEvent) Data::GameData::SetThemeEventCardFace(CardFaceName, CardFaceAtlasPath);
    Platform::LogInfo(kTag, "theme event '" + eventName + "' " + (OpenThemeEvent ? "open" : "not open"));
    // The same event is still open, so the player's answer, the time of the last offer and the
    // event styles are kept. In all other cases they are wiped below, so that a new event starts
    // with a fresh offer and a closed one leaves nothing behind.
    if (OpenThemeEvent && data.themeEventName == eventName) {
        data.themeEventName = eventName;
        Data::GameData::Save();
        return;
    }
    data.HasThemeEventPreset = false;
    // Zero lies before any current time, so the last-shown test in NotifyDue passes.
    data.LastTimeThemeEventPreviewPop = 0;
    data.EventTableStyle.clear();
    data.EventCardFaceStyle.clear();
    data.EventCardBackStyle.clear();
    data.themeEventName = eventName;
    Data::GameData::Save();
}

bool ThemeEventHelper::HasAllThemeApplied() {
    return HasAllThemeApplied(Data::GameData::Get());
}

bool ThemeEventHelper::HasAllThemeApplied(const Data::GameData& data) {
    return OpenThemeEvent && data.GetAppliedBackgroundStyle() == TableAddress &&
           data.GetAppliedCardFaceStyle() == CardFaceName &&
           data.GetAppliedCardBackStyle() == CardBackAddress;
}

bool ThemeEventHelper::NotifyDue(Data::GameData& data, bool openedThroughLink) {
    return OpenThemeEvent && !data.HasThemeEventPreset && !data.playTeamModeTutorial() &&
           data.LastTimeThemeEventPreviewPop < MySystemHelper::UtcNow() && !openedThroughLink;
}

std::string ThemeEventHelper::GetText(const std::string& key) {
    return Quillmere::Localization::GetText(key, localizationAddress);
}

std::string ThemeEventHelper::AtlasSprite(const std::string& sprite) {
    return Atlas + sprite;
}

void ThemeEventHelper::OpenNotifyDialog() {
    if (!g_dialogs) {
        Platform::LogWarn(kTag, "no confirmation dialog to offer the theme event with");
        return;
    }
    ConfirmDialogs::Request request;
    request.layout = ConfirmDialogs::Layout::ThemeEvent;
    request.yes = Quillmere::Localization::GetText("preview", "normal_regions");
    request.no = Quillmere::Localization::GetText("close", "normal_regions");
    request.title = GetText("theme_event_title");
    request.desc = GetText("theme_event_desc");
    request.closeOnClick = false;  // closed below, at once or with the scale-out
    // The callback needs the dialog that Open has yet to return, so it captures a shared slot
    // which is filled after the call. Emptying the slot on the first answer also drops the
    // callback's reference to the dialog.
    auto holder = std::make_shared<std::shared_ptr<OpenDialog>>();
    const std::string accept = request.yes;
    *holder = g_dialogs->Open(request, [holder, accept](const std::string& label) {
        std::shared_ptr<OpenDialog> dialog = *holder;
        holder->reset();  // only the first answer counts
        if (!dialog) return;
        if (label == accept) {
            // Accepting is what ends the offers for this event: NotifyDue stays false until
            // StartInitialized clears the flag. Declining leaves the flag alone.
            if (auto* data = Data::GameData::Instance()) data->HasThemeEventPreset = true;
            PresetTheme();
            dialog->CloseNow();
        } else {
            dialog->CloseScaleOut();
            MyAudioHelper::PlaySound(AudioConfig::Load().Close);
        }
    });
    // Recorded when the dialog opens, whichever answer follows.
    Data::GameData::Get().LastTimeThemeEventPreviewPop = Platform::UtcNowTicks();
    Data::GameData::Save();
}

void ThemeEventHelper::PresetTheme() {
    if (!g_preset) {
        Platform::LogWarn(kTag, "no style preset screen to show the theme event with");
        return;
    }
    Data::GameData& data = Data::GameData::Get();
    // With the full event look already applied, previewing it again would show no change, so the
    // screen opens with the player's stored styles instead.
    if (HasAllThemeApplied(data))
        g_preset->OpenPreset(data.TableStyle, data.PokerFaceStyle, data.PokerBackStyle);
    else
        g_preset->OpenPreset(TableAddress, CardFaceName, CardBackAddress);
}

}  // namespace Spades

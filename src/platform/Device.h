#pragma once
// Device and application facts, and the small device services the game asks of the platform: the
// clipboard, the system browser and internet reachability.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

class PrefsStore;

// ---- Facts ---------------------------------------------------------------------------------------------

// The device's unique identifier: 32 lower-case hex digits made once and kept in the preference store
// under kDeviceIdKey (flushed when made), the same ever after.
std::string DeviceUniqueIdentifier(PrefsStore& store);
// The same through the class-wide store.
std::string DeviceUniqueIdentifier();
inline constexpr const char* kDeviceIdKey = "__platform_device_unique_identifier";

// The running platform as SDL names it: "Linux", "Windows", "Mac OS X", "Android", "iOS", ...
std::string PlatformName();
// The version of this build ("1.0.0"), from the project's version.
std::string ApplicationVersion();
// "Spades".
std::string ProductName();
// The application's package identifier, "com.quillmere.spades".
std::string PackageIdentifier();
// The folder the game's program file is in, with a trailing "/" (empty when the platform cannot tell).
std::string ProgramFolder();

// The operating system's preferred language as a tag ("en-US", "zh-CN", "fr"); absent when the system
// reports none.
std::optional<std::string> DefaultLanguageTag();
// The display name in US English of a language tag: "English (United States)", "Chinese (Simplified,
// China)", "French"; absent for a language this table does not know.
std::optional<std::string> LanguageDisplayName(std::string_view tag);
// The display name of DefaultLanguageTag() (the tag itself for a language the table lacks); absent when
// the system reports no language.
std::optional<std::string> DefaultLanguageName();

// Whether the device offers a sustained-performance mode (steady clocks for long sessions). Phones
// report it through their power service; desktops have no such mode, so this is false there.
bool SustainedPerformanceModeSupported();

// ---- Clipboard -----------------------------------------------------------------------------------------

// With SDL's video running, the system clipboard; otherwise (tools, tests, headless runs) a clipboard
// inside this process, so copying and pasting still round-trips.
bool SetClipboardText(std::string_view text);
std::string GetClipboardText();

// ---- System browser ------------------------------------------------------------------------------------

// True for an absolute http or https address with a host and no blanks or control characters.
bool IsOpenableUrl(std::string_view url);
// Opens the address in the system browser. Anything but an openable http/https address is refused
// (false, and a warning in the log); true when the platform accepted the request.
bool OpenUrl(std::string_view url);
// Replaces what OpenUrl does with an accepted address (tests record the address instead of starting a
// browser). An empty function returns to SDL_OpenURL.
void SetUrlOpener(std::function<bool(const std::string&)> opener);

// ---- Internet reachability ------------------------------------------------------------------------------

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Whether the device has a network connection that could reach the internet: an interface that is up,
// not the loopback, with a routable address. It says nothing about whether a given server answers.
// The environment variable SPADES_OFFLINE=1 makes it report NotReachable.
NetworkReachability InternetReachability();
inline bool IsInternetReachable() {
    return InternetReachability() != NetworkReachability::NotReachable;
}
// Pins the answer (tests, the debug tools); nullopt returns to the device's real state.
void SetInternetReachabilityOverride(std::optional<NetworkReachability> value);

}  // namespace Platform

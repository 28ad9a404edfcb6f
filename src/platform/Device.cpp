/*
 * Answers questions about the device and the application, and wraps the clipboard, the browser and
 * the network state. The device identifier lives in the preference store, while language,
 * clipboard and browser requests go through SDL and reachability is read from the system's
 * interface list. The in-process clipboard, the replaceable URL opener and the reachability
 * override are each a function-local static with its own mutex, created on first use. OpenUrl
 * passes an address on only after IsOpenableUrl accepts it, and DefaultLanguageName joins the two
 * language functions above it.
 */
#include "platform/Device.h"

#include <SDL.h>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/Guid.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"

#ifndef SPADES_APPLICATION_VERSION
#error "SPADES_APPLICATION_VERSION must come from the build (the project's version)"
#endif

namespace Platform {

namespace {

// The cast to unsigned char here and in the two helpers below is required: the cctype functions
// are undefined for negative values, which a plain char can hold.
bool IsHexDigits32(std::string_view s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// ---- Facts ---------------------------------------------------------------------------------------------

std::string DeviceUniqueIdentifier(PrefsStore& store) {
    static std::mutex mutex;
    // Held from the read to the flush, so two threads asking on a first run cannot each make a
    // different identifier.
    std::lock_guard lock(mutex);
    std::string id = store.GetString(kDeviceIdKey);
    // Upper-case digits are accepted and lowered on the way out; the stored text stays as it is.
    if (IsHexDigits32(id)) return Lower(id);
    if (!id.empty()) LogWarn("Device", "The stored device identifier is malformed; a new one is made");
    id = NewGuidDigits();
    store.SetString(kDeviceIdKey, id);
    std::string error;
    // A failed flush is only logged, and the caller still gets the new identifier.
    if (!store.Flush(&error)) LogError("Device", "Could not store the device identifier: " + error);
    return id;
}

std::string DeviceUniqueIdentifier() {
    return DeviceUniqueIdentifier(PrefsStore::Default());
}

std::string PlatformName() {
    return SDL_GetPlatform();
}
std::string ApplicationVersion() {
    return SPADES_APPLICATION_VERSION;
}
std::string ProductName() {
    return "Spades";
}
std::string PackageIdentifier() {
    return "com.quillmere.spades";
}

std::optional<std::string> DefaultLanguageTag() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (locales == nullptr) return std::nullopt;
    std::optional<std::string> tag;
    // SDL lists the locales in order of preference and ends the array with an entry whose language
    // is null. The first usable one wins: language "en" with country "US" gives "en-US", and
    // without a country just "en".
    for (SDL_Locale* l = locales; l->language != nullptr; ++l) {
        std::string language = Lower(l->language);
        // "C" and "POSIX" are the absence of a language, not one.
        if (language.empty() || language == "c" || language == "posix") continue;
        tag = language;
        if (l->country != nullptr && l->country[0] != '\0') *tag += "-" + Upper(l->country);
        break;
    }
    // The array and its strings are one allocation, so a single free after the loop releases
    // everything; tag holds its own copy by then.
    SDL_free(locales);
    return tag;
}

std::optional<std::string> LanguageDisplayName(std::string_view tagText) {
    static constexpr std::array<std::pair<const char*, const char*>, 40> kLanguages{{
        {"ar", "Arabic"},     {"bg", "Bulgarian"},        {"ca", "Catalan"},    {"cs", "Czech"},
        {"da", "Danish"},     {"de", "German"},           {"el", "Greek"},      {"en", "English"},
        {"es", "Spanish"},    {"et", "Estonian"},         {"fa", "Persian"},    {"fi", "Finnish"},
        {"fil", "Filipino"},  {"fr", "French"},           {"he", "Hebrew"},     {"hi", "Hindi"},
        {"hr", "Croatian"},   {"hu", "Hungarian"},        {"id", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"},   {"ko", "Korean"},           {"lt", "Lithuanian"}, {"lv", "Latvian"},
        {"ms", "Malay"},      {"nb", "Norwegian Bokmål"}, {"nl", "Dutch"},      {"pl", "Polish"},
        {"pt", "Portuguese"}, {"ro", "Romanian"},         {"ru", "Russian"},    {"sk", "Slovak"},
        {"sl", "Slovenian"},  {"sr", "Serbian"},          {"sv", "Swedish"},    {"th", "Thai"},
        {"tr", "Turkish"},    {"uk", "Ukrainian"},        {"vi", "Vietnamese"}, {"zh", "Chinese"},
    }};
    static constexpr std::array<std::pair<const char*, const char*>, 44> kRegions{{
        {"AE", "United Arab Emirates"},
        {"AR", "Argentina"},
        {"AT", "Austria"},
        {"AU", "Australia"},
        {"BE", "Belgium"},
        {"BR", "Brazil"},
        {"CA", "Canada"},
        {"CH", "Switzerland"},
        {"CN", "China"},
        {"CZ", "Czechia"},
        {"DE", "Germany"},
        {"DK", "Denmark"},
        {"EG", "Egypt"},
        {"ES", "Spain"},
        {"FI", "Finland"},
        {"FR", "France"},
        {"GB", "United Kingdom"},
        {"GR", "Greece"},
        {"HK", "Hong Kong SAR"},
        {"ID", "Indonesia"},
        {"IE", "Ireland"},
        {"IL", "Israel"},
        {"IN", "India"},
        {"IT", "Italy"},
        {"JP", "Japan"},
        {"KR", "Korea"},
        {"MO", "Macao SAR"},
        {"MX", "Mexico"},
        {"MY", "Malaysia"},
        {"NL", "Netherlands"},
        {"NO", "Norway"},
        {"NZ", "New Zealand"},
        {"PH", "Philippines"},
        {"PL", "Poland"},
        {"PT", "Portugal"},
        {"RU", "Russia"},
        {"SA", "Saudi Arabia"},
        {"SE", "Sweden"},
        {"SG", "Singapore"},
        {"TH", "Thailand"},
        {"TR", "Turkey"},
        {"TW", "Taiwan"},
        {"US", "United States"},
        {"VN", "Vietnam"},
    }};
    std::string tag(tagText);
    // Both separators and any letter case are accepted: "en_us" splits into "en" and "US" and
    // comes out as "English (United States)".
    std::replace(tag.begin(), tag.end(), '_', '-');
    const auto dash = tag.find('-');
    const std::string language = Lower(tag.substr(0, dash));
    // Holds everything after the first dash, so it may be a script such as "HANT" and not only a
    // country.
    const std::string region = dash == std::string::npos ? std::string() : Upper(tag.substr(dash + 1));

    const auto lang = std::find_if(kLanguages.begin(), kLanguages.end(),
                                   [&](const auto& p) { return language == p.first; });
    if (lang == kLanguages.end()) return std::nullopt;
    std::string name = lang->second;
    std::string details;
    // Chinese is always given a script, even without a region: "zh" becomes "Chinese
    // (Simplified)", "zh-TW" becomes "Chinese (Traditional, Taiwan)", and "zh-Hant" becomes
    // "Chinese (Traditional)", as HANT is not in the region table.
    if (language == "zh") {
        const bool traditional = region == "TW" || region == "HK" || region == "MO" || region == "HANT";
        details = traditional ? "Traditional" : "Simplified";
    }
    if (!region.empty()) {
        const auto reg =
            std::find_if(kRegions.begin(), kRegions.end(), [&](const auto& p) { return region == p.first; });
        // An unknown region is left out without failing the lookup, so "fr-XX" is plain "French".
        // Only an unknown language makes the result absent.
        if (reg != kRegions.end()) details += (details.empty() ? "" : ", ") + std::string(reg->second);
    }
    if (!details.empty()) name += " (" + details + ")";
    return name;
}

std::optional<std::string> DefaultLanguageName() {
    const auto tag = DefaultLanguageTag();
    if (!tag) return std::nullopt;
    // A language missing from the table is still named, by its tag.
    return LanguageDisplayName(*tag).value_or(*tag);
}

bool SustainedPerformanceModeSupported() {
    // SDL has no query for it; only the Android build can ask PowerManager (through JNI), and it has no
    // such code yet, so every build answers as a desktop does.
    return false;
}

// ---- Clipboard -----------------------------------------------------------------------------------------

namespace {
struct LocalClipboard {
    std::mutex mutex;
    std::string text;
};
LocalClipboard& Clipboard() {
    static LocalClipboard c;
    return c;
}
// Asked anew on each clipboard call, so text round-trips when the copy and the paste see the same
// video state.
bool VideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool SetClipboardText(std::string_view text) {
    if (VideoRunning()) {
        // A string_view need not end in a zero byte, but SDL takes a C string, hence the copy.
        const std::string copy(text);
        if (SDL_SetClipboardText(copy.c_str()) == 0) return true;
        LogWarn("Device", std::string("Clipboard: ") + SDL_GetError());
        return false;
    }
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    c.text = std::string(text);
    return true;
}

std::string GetClipboardText() {
    if (VideoRunning()) {
        char* text = SDL_GetClipboardText();
        // Null is reported as empty text, so the caller cannot tell a failure from an empty
        // clipboard.
        if (text == nullptr) return {};
        std::string out(text);
        SDL_free(text);
        return out;
    }
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return c.text;
}

// ---- System browser ------------------------------------------------------------------------------------

bool IsOpenableUrl(std::string_view url) {
    std::string_view rest;
    const std::string lower = Lower(url.substr(0, 8));
    if (lower.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else if (lower.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else
        return false;
    // The unsigned type matters: bytes of UTF-8 text count as 128 and up here, whereas as signed
    // chars they would be negative and rejected as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    // The host runs to the first '/', '?' or '#'; it must hold something besides user info and a port.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 address holds colons itself, so it must be handled before the cut at ':'. A
    // missing ']' and the empty "[]" are refused.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        return true;
    }
    host = host.substr(0, host.find(':'));
    return !host.empty() && host.find_first_of("\\\"<>{}|^`") == std::string_view::npos;
}

namespace {
struct UrlOpener {
    std::mutex mutex;
    std::function<bool(const std::string&)> opener;
};
UrlOpener& Opener() {
    static UrlOpener o;
    return o;
}
}  // namespace

bool OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        LogWarn("Device", "Refused to open an address that is not http or https: " + std::string(url));
        return false;
    }
    // The function is copied under the lock and called after its release, so an opener may itself
    // call SetUrlOpener without a deadlock, and a slow one does not block other threads.
    std::function<bool(const std::string&)> opener;
    {
        auto& o = Opener();
        std::lock_guard lock(o.mutex);
        opener = o.opener;
    }
    const std::string address(url);
    // The replacement's own result is returned as it is; SDL is not tried when it says false.
    if (opener) return opener(address);
    if (SDL_OpenURL(address.c_str()) != 0) {
        LogWarn("Device", std::string("Could not open the browser: ") + SDL_GetError());
        return false;
    }
    return true;
}

void SetUrlOpener(std::function<bool(const std::string&)> opener) {
    auto& o = Opener();
    std::lock_guard lock(o.mutex);
    o.opener = std::move(opener);
}

// ---- Internet reachability ------------------------------------------------------------------------------

namespace {
struct ReachabilityOverride {
    std::mutex mutex;
    std::optional<NetworkReachability> value;
};
ReachabilityOverride& Reach() {
    static ReachabilityOverride r;
    return r;
}

// Compares only the start of the name, because a number or suffix usually follows: "rmnet0" and
// "rmnet_data1" both match "rmnet".
bool IsCarrierInterface(const char* name) {
    for (const char* prefix : {"rmnet", "wwan", "ccmni", "pdp_ip"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}
}  // namespace

NetworkReachability InternetReachability() {
    {
        auto& r = Reach();
        std::lock_guard lock(r.mutex);
        // A pinned value comes before everything else, including SPADES_OFFLINE, so a test can
        // report a connection even with that variable set.
        if (r.value) return *r.value;
    }
    // Only the exact text "1" counts; "true" or an empty value has no effect.
    if (const char* offline = std::getenv("SPADES_OFFLINE"); offline && std::strcmp(offline, "1") == 0)
        return NetworkReachability::NotReachable;

    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool lan = false, carrier = false;
    // The list has one entry per address, so an interface can appear several times; one routable
    // address is enough to count it.
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // The null test must stay first, since an interface without an address is listed with a
        // null ifa_addr and the family is read from it below.
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) ||
            !(a->ifa_flags & IFF_RUNNING))
            continue;
        bool routable = false;
        if (a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            const uint32_t ip = ntohl(in->sin_addr.s_addr);
            routable = (ip >> 24) != 127 && (ip >> 16) != 0xA9FE && ip != 0;  // not loopback, not 169.254/16
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            routable = !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) && !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) &&
                       !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
        }
        if (!routable) continue;
        (IsCarrierInterface(a->ifa_name) ? carrier : lan) = true;
    }
    freeifaddrs(list);
    // A local network wins when both kinds are up, so the carrier answer means that no other
    // usable interface was found.
    if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
}

void SetInternetReachabilityOverride(std::optional<NetworkReachability> value) {
    auto& r = Reach();
    std::lock_guard lock(r.mutex);
    r.value = value;
}

std::string ProgramFolder() {
    std::string folder;
    // SDL allocates the path, so it is copied and then freed; a null result leaves folder empty.
    if (char* base = SDL_GetBasePath()) {
        folder = base;
        SDL_free(base);
    }
    return folder;
}

}  // namespace Platform

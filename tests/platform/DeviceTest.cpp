/*
 * Checks what the platform layer reports about the device and build, and the services it passes
 * on: clipboard, browser and network state. Much of this is state of the whole process, such as
 * environment variables, the URL opener, the reachability override and SDL's video subsystem.
 * Tests that change it put it back at their end, because later tests in the same run would see it.
 */
#include "platform/Device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/PrefsStore.h"

using namespace Platform;

namespace {
// Gives an empty folder: leftovers under the same name are removed first. The test name and
// process id keep folders apart.
std::filesystem::path TempFolder(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("spades_device_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
}  // namespace

TEST(DeviceFacts, DeviceIdentifierIsMadeOnceAndKeptInTheStore) {
    const auto dir = TempFolder("id");
    const std::string path = (dir / "prefs.sqlite").string();
    std::string first;
    {
        auto store = PrefsStore::Open(path);
        ASSERT_TRUE(store);
        first = DeviceUniqueIdentifier(*store);
        EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
        EXPECT_EQ(DeviceUniqueIdentifier(*store), first);
        EXPECT_FALSE(store->HasPendingWrites());  // flushed when made
    }
    {
        auto store = PrefsStore::Open(path);
        ASSERT_TRUE(store);
        EXPECT_EQ(DeviceUniqueIdentifier(*store), first);  // survives a restart
        // A stored value of the wrong form isn't handed out; a new identifier is made in its
        // place.
        store->SetString(kDeviceIdKey, "not an id");
        const std::string replaced = DeviceUniqueIdentifier(*store);
        EXPECT_NE(replaced, first);
        EXPECT_TRUE(std::regex_match(replaced, std::regex("[0-9a-f]{32}")));
    }
    std::filesystem::remove_all(dir);
}

TEST(DeviceFacts, ApplicationFactsComeFromTheBuild) {
    // The expected version is read from the project line of CMakeLists.txt, so raising it there
    // needs no change here.
    std::ifstream in(std::string(SPADES_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(project\(Spades VERSION ([0-9.]+))")));
    EXPECT_EQ(ApplicationVersion(), m[1].str());
    EXPECT_EQ(ProductName(), "Spades");
    EXPECT_EQ(PlatformName(), SDL_GetPlatform());
    EXPECT_FALSE(PackageIdentifier().empty());
}

TEST(DeviceFacts, LanguageDisplayNamesInUsEnglish) {
    // Tags are accepted with a hyphen or an underscore and in either case. Chinese names its
    // script even when the tag doesn't: zh_CN is Simplified and zh-TW Traditional. An unknown
    // region is dropped, so pt-XX is plain Portuguese, but an unknown language gives no name at
    // all.
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "English (United States)"},
        {"en", "English"},
        {"zh_CN", "Chinese (Simplified, China)"},
        {"zh-TW", "Chinese (Traditional, Taiwan)"},
        {"ZH", "Chinese (Simplified)"},
        {"fr-CA", "French (Canada)"},
        {"pt-XX", "Portuguese"},
    };
    for (const auto& [tag, name] : cases) {
        auto got = LanguageDisplayName(tag);
        ASSERT_TRUE(got.has_value()) << tag;
        EXPECT_EQ(*got, name) << tag;
    }
    EXPECT_FALSE(LanguageDisplayName("xx-YY").has_value());
    EXPECT_FALSE(LanguageDisplayName("").has_value());
}

TEST(DeviceFacts, DefaultLanguageFollowsTheSystemLocale) {
    // All of these can decide the locale, so each is saved and cleared; otherwise a value from the
    // machine could outrank the LANG set below.
    const char* saved[] = {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "LANG"};
    std::vector<std::optional<std::string>> old;
    for (const char* v : saved) {
        const char* value = std::getenv(v);
        old.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(v);
    }
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(DefaultLanguageTag().value_or("none"), "zh-CN");
    EXPECT_EQ(DefaultLanguageName().value_or("none"), "Chinese (Simplified, China)");
    // The "C" locale names no language, so there is no tag and no display name.
    setenv("LANG", "C", 1);
    EXPECT_FALSE(DefaultLanguageTag().has_value());
    EXPECT_FALSE(DefaultLanguageName().has_value());
    // A variable that was unset before is removed again and not set to an empty text, which
    // programs can treat differently.
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i])
            setenv(saved[i], old[i]->c_str(), 1);
        else
            unsetenv(saved[i]);
    }
}

TEST(DeviceServices, ClipboardRoundTripsWithAndWithoutVideo) {
    // The first half needs video switched off, so an earlier test that left it running would stop
    // this one here.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_TRUE(SetClipboardText("♠ 黑桃 A"));
    EXPECT_EQ(GetClipboardText(), "♠ 黑桃 A");

    // The hint is read when video starts, so it has to come first; the offscreen driver needs no
    // display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_TRUE(SetClipboardText("{\"round\":1}"));
    EXPECT_EQ(GetClipboardText(), "{\"round\":1}");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(DeviceServices, OnlyHttpAddressesReachTheBrowser) {
    std::vector<std::string> opened;
    // Records the addresses instead of starting a browser. The function refers to the local list,
    // so it has to be taken out before the test ends.
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The scheme may be in capitals, and a user, a port or an IPv6 host is fine. Refused are an
    // empty host, a space or line break, and other schemes, including httpx, which merely begins
    // like http.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/privacy", true},
        {"HTTP://example.com", true},
        {"https://user@example.com:8443/a?b#c", true},
        {"http://[::1]:8080/", true},
        {"https://", false},
        {"http:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"market://details?id=x", false},
        {"httpx://example.com", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases) {
        EXPECT_EQ(IsOpenableUrl(url), ok) << url;
        EXPECT_EQ(OpenUrl(url), ok) << url;
    }
    // Matches the four accepted cases: refused addresses never got as far as the opener.
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened.front(), "https://example.com/privacy");
    SetUrlOpener({});
}

TEST(DeviceServices, ReachabilityCanBePinnedAndForcedOffline) {
    SetInternetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_FALSE(IsInternetReachable());
    SetInternetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(IsInternetReachable());
    // Lifts the override, so that the variable set next is what decides the answer.
    SetInternetReachabilityOverride(std::nullopt);

    setenv("SPADES_OFFLINE", "1", 1);
    EXPECT_EQ(InternetReachability(), NetworkReachability::NotReachable);
    unsetenv("SPADES_OFFLINE");
    // The real answer depends on the machine; it must at least be one of the three states.
    const auto real = InternetReachability();
    EXPECT_TRUE(real == NetworkReachability::NotReachable ||
                real == NetworkReachability::ReachableViaLocalAreaNetwork ||
                real == NetworkReachability::ReachableViaCarrierDataNetwork);
}

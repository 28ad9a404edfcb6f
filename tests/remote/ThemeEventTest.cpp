// Theme events: the configuration, the open window on the game clock, the saved event state and the
// offer.
#include <gmock/gmock.h>

#include <cstdio>

#include "RemoteFixture.h"
#include "content/audio/AudioHelper.h"
#include "content/remote/MySystemHelper.h"
#include "content/remote/RemoteDialogs.h"
#include "content/remote/ThemeEventHelper.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "save/GameData.h"

namespace RemoteTest {
namespace {

using Spades::MySystemHelper;
using Spades::ThemeEventHelper;
using Spades::Data::GameData;

// Plays both screen roles at once, so one object passed twice to SetScreens records every dialog
// and preset screen that is opened. It never answers on its own: a test takes a recorded dialog
// and calls its answer with a button's label.
class FakeScreens : public Spades::ConfirmDialogs, public Spades::PresetScreen {
  public:
    // closedHow stays empty until a close call, and a later call overwrites it, so it tells the
    // last way the dialog was closed.
    struct Shown : Spades::OpenDialog {
        Request request;
        std::function<void(const std::string&)> answer;
        std::string closedHow;
        void CloseNow() override { closedHow = "now"; }
        void CloseScaleOut() override { closedHow = "scale-out"; }
    };
    std::shared_ptr<Spades::OpenDialog> Open(const Request& request,
                                             std::function<void(const std::string&)> answer) override {
        auto shown = std::make_shared<Shown>();
        shown->request = request;
        shown->answer = std::move(answer);
        // The list and the caller share one object, so a close made through the returned handle
        // shows in closedHow here, and the dialog outlives the caller's handle.
        dialogs.push_back(shown);
        return shown;
    }
    void OpenPreset(const std::string& table, const std::string& face, const std::string& back) override {
        // The order is table, face, back, and the ElementsAre checks below rely on it.
        presets.push_back({table, face, back});
    }
    std::vector<std::shared_ptr<Shown>> dialogs;
    std::vector<std::vector<std::string>> presets;
};

// Drops the time of day, so the text parses back to midnight: any moment of 5 March 2024 gives
// "2024/03/05". Those ten characters and the terminator fit the buffer.
std::string Date(int64_t utcTicks) {
    auto c = Platform::ToCivil(utcTicks);
    char text[16];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", c.year, c.month, c.day);
    return text;
}

class ThemeEventTest : public RemoteFixture {
  protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // The game data and the server time are reached through static calls, so what one test
        // leaves in them would otherwise reach the next test of the same process.
        GameData::DropInstance();
        MySystemHelper::ResetServerTime();
        Quillmere::Helpers::AudioHelper::UseDevice(Quillmere::Helpers::MakeSilentDevice());
        // These names decide what a configured card back means: back2 and back3 are found here and
        // used as they are, while back9 is not and gives way to the event's own texture.
        Write(packaged_ / "Configs/BackStyleConfig.asset", R"({"Styles": ["back1", "back2", "back3"]})");
        // Neither text file holds theme_event_desc, so the offer test sees that key itself as the
        // description.
        Write(packaged_ / "normal_regions/English.json",
              R"({"content": [{"key": "preview", "value": "Preview"}, {"key": "close", "value": "Close"}]})");
        Write(packaged_ / "languages.json",
              R"({"Configs": [{"Title": "English", "FileName": "English", "Support": true}]})");
        Write(packaged_ / "XmasThemeEvent/theme_event_regions/English.json",
              R"({"content": [{"key": "theme_event_title", "value": "Winter Table"}]})");
        Quillmere::Localization::LocalizationHelper::Clear();
        // The helper is handed plain pointers to a member of this fixture, so TearDown has to take
        // them back before the fixture is destroyed.
        ThemeEventHelper::SetScreens(&screens_, &screens_);
        // Today, from 00:00 UTC.
        today_ = Date(Platform::UtcNowTicks());
    }
    void TearDown() override {
        ThemeEventHelper::SetScreens(nullptr, nullptr);
        MySystemHelper::ResetServerTime();
        GameData::DropInstance();
        RemoteFixture::TearDown();
    }
    // Takes effect only at the next Start(). The days are text so that a test can pass an
    // unreadable number. An empty face or back leaves the event with its own CardFace_ThemeEvent
    // and CardBack.png.
    void Config(const std::string& name, const std::string& start, const std::string& days,
                const std::string& face = "", const std::string& back = "") {
        // The first line ends in CR LF and is followed by a blank line, the others end in LF
        // alone, so each test that reads this file also covers mixed line ends.
        Write(packaged_ / "Configs/ThemeEventConfig.csv", "name," + name + "\r\n\nstartDate," + start +
                                                              "\ndurationDays," + days + "\ncardFace," +
                                                              face + "\ncardBack," + back + "\n");
    }
    // The event opens although the content is no real archive: the file only has to be there under
    // its lower-case name. "xmas" gives themeevent_assets_xmasthemeevent.bundle for the event
    // "Xmas".
    void Deliver(const std::string& lowerName) {
        Write(data_ / ("themeevent_assets_" + lowerName + "themeevent.bundle"), "zip");
    }
    // Has to follow each change of the configuration, the bundles or the clock that OpenThemeEvent
    // should reflect, as that flag is not renewed in between.
    void Start() { ThemeEventHelper::StartInitialized(GameData::Get()); }

    FakeScreens screens_;
    // Worked out once in SetUp, so that all configurations of a test name the same day even if
    // midnight passes meanwhile.
    std::string today_;
};

TEST_F(ThemeEventTest, ConfigurationGivesTheEventAddresses) {
    Config("Xmas", today_, "1", "2", "back9");
    Deliver("xmas");
    Start();
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent);
    EXPECT_EQ(ThemeEventHelper::eventName, "Xmas");
    EXPECT_EQ(ThemeEventHelper::CardFaceName, "2");
    EXPECT_EQ(ThemeEventHelper::CardFaceAtlasPath, "Poker2Atlas");
    EXPECT_TRUE(ThemeEventHelper::reusedCardFace);
    EXPECT_EQ(ThemeEventHelper::CardBackAddress, "XmasThemeEvent/Textures/CardBack.png")
        << "back9 is not a style";
    EXPECT_EQ(ThemeEventHelper::TableAddress, "XmasThemeEvent/Textures/Table.jpg");
    EXPECT_EQ(ThemeEventHelper::localizationAddress, "XmasThemeEvent/theme_event_regions");
    EXPECT_EQ(ThemeEventHelper::AtlasSprite("[bg_icon]"), "XmasThemeEvent/Textures/ThemeEventAtlas[bg_icon]");
    EXPECT_EQ(ThemeEventHelper::GetText("theme_event_title"), "Winter Table");
    EXPECT_EQ(GameData::Get().GetCardFaceAtlas("2"), "Poker2Atlas");

    // "own" is no numbered face, so the face comes from the event's atlas, whereas the known style
    // back2 is kept as a bare name. The bundle delivered above still serves, as the event name is
    // the same.
    Config("Xmas", today_, "1", "own", "back2");
    Start();
    EXPECT_EQ(ThemeEventHelper::CardFaceName, "CardFace_ThemeEvent");
    EXPECT_FALSE(ThemeEventHelper::reusedCardFace);
    EXPECT_EQ(ThemeEventHelper::CardFaceAtlasPath, "XmasThemeEvent/Textures/CardFaceAtlas");
    EXPECT_EQ(ThemeEventHelper::PokerTemplateAddress, "XmasThemeEvent/PokerTemplate");
    EXPECT_EQ(ThemeEventHelper::CardBackAddress, "back2");
}

// Open from 00:00 UTC of the start date for its days on the game clock, with its bundle delivered.
TEST_F(ThemeEventTest, OpenWindowFollowsTheGameClock) {
    // The window is compared in local ticks, so the UTC midnight is converted first. The
    // dereference relies on Date() writing a form that ParseGeneralDate accepts.
    const int64_t start = Platform::UtcToLocalTicks(*Spades::ParseGeneralDate(today_));
    Config("Xmas", today_, "1");
    Start();
    EXPECT_FALSE(ThemeEventHelper::OpenThemeEvent) << "its bundle is not here yet";
    Deliver("xmas");
    Start();
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent);

    // Moved to the last instant before the end, then to the end itself.
    const int64_t end = start + Platform::TicksPerDay;
    // The shift is in seconds and relative to the present clock. With six hours of the window left
    // it is 21600 - 1 = 21599, which leaves one second for Start() to run in.
    MySystemHelper::AdjustServerTime(double(end - MySystemHelper::Now()) / Platform::TicksPerSecond - 1);
    Start();
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent);
    const int64_t before = MySystemHelper::Now();
    // Shifts add up: two seconds on top of the last one put the clock about a second past the end.
    MySystemHelper::AdjustServerTime(2);
    EXPECT_GE(MySystemHelper::Now() - before, 2 * Platform::TicksPerSecond) << "moves at once";
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent) << "stays open until the loading sequence runs again";
    // EventExpire looks at the clock when called, while OpenThemeEvent keeps what the last Start()
    // found.
    EXPECT_TRUE(ThemeEventHelper::EventExpire());
    Start();
    EXPECT_FALSE(ThemeEventHelper::OpenThemeEvent);

    // Before its start.
    MySystemHelper::ResetServerTime();
    // A negative shift to five seconds before the start: at six hours into the day it is -21600 -
    // 5 = -21605. The margin keeps the passing real time from reaching the start.
    MySystemHelper::AdjustServerTime(double(start - MySystemHelper::Now()) / Platform::TicksPerSecond - 5);
    Start();
    EXPECT_FALSE(ThemeEventHelper::OpenThemeEvent);
}

TEST_F(ThemeEventTest, UnreadableDatesAndDurations) {
    Deliver("xmas");
    Config("Xmas", "someday", "3");
    Start();
    EXPECT_EQ(ThemeEventHelper::eventConfig.startDate, Platform::UtcToLocalTicks(0)) << "the earliest date";
    // With zero days the end falls on the start, midnight today, so no moment lies inside the
    // window.
    Config("Xmas", today_, "many");
    Start();
    EXPECT_EQ(ThemeEventHelper::eventConfig.durationDays, 0);
    EXPECT_FALSE(ThemeEventHelper::OpenThemeEvent) << "zero days: already over";
    // Slashes or dashes, one-digit months and days, and a time with or without seconds are all
    // accepted.
    for (const char* good : {"2023/10/31", "2023-10-31", "2023/1/5 13:30", "2023/10/31 08:00:59"})
        EXPECT_TRUE(Spades::ParseGeneralDate(good)) << good;
    // Refused are an empty text, month 13, 30 February, a day-first date with dots, hour 25 and a
    // date without its day.
    for (const char* bad : {"", "2023/13/01", "2023/02/30", "31.10.2023", "2023/10/31 25:00", "2023/10"})
        EXPECT_FALSE(Spades::ParseGeneralDate(bad)) << bad;
}

// The saved state lives while the same event stays open; a new name or a closed event clears it.
TEST_F(ThemeEventTest, SavedStateResetsWhenTheEventChanges) {
    Config("Xmas", today_, "3");
    Deliver("xmas");
    // Both bundles are in place from the beginning, so the change of name alone causes the reset
    // below.
    Deliver("spring");
    Start();
    // This reference is good only until DropInstance, so the last check asks Get() again instead
    // of using it.
    GameData& d = GameData::Get();
    d.HasThemeEventPreset = true;
    // Any value but 0 would do, since 0 is what the reset leaves.
    d.LastTimeThemeEventPreviewPop = 42;
    d.EventTableStyle = ThemeEventHelper::TableAddress;
    Start();
    EXPECT_TRUE(d.HasThemeEventPreset) << "same event: kept";
    EXPECT_EQ(d.themeEventName, "Xmas");

    Config("Spring", today_, "3");
    Start();
    EXPECT_TRUE(ThemeEventHelper::OpenThemeEvent);
    EXPECT_FALSE(d.HasThemeEventPreset);
    EXPECT_EQ(d.LastTimeThemeEventPreviewPop, 0);
    EXPECT_EQ(d.EventTableStyle, "");
    EXPECT_EQ(d.themeEventName, "Spring");

    // Saved in the document.
    GameData::DropInstance();
    // Get() has to build a new instance here, so the name can only come from what was saved.
    EXPECT_EQ(GameData::Get().themeEventName, "Spring");
}

TEST_F(ThemeEventTest, DeclinedOfferReturnsAcceptedOfferDoesNot) {
    Config("Xmas", today_, "3");
    Deliver("xmas");
    GameData& d = GameData::Get();
    d.set_playTeamModeTutorial(false);
    Start();
    ASSERT_TRUE(ThemeEventHelper::NotifyDue(d));
    // With the same state, a start through a link holds the offer back.
    EXPECT_FALSE(ThemeEventHelper::NotifyDue(d, /*openedThroughLink=*/true));

    ThemeEventHelper::OpenNotifyDialog();
    ASSERT_EQ(screens_.dialogs.size(), 1u);
    auto first = screens_.dialogs[0];
    EXPECT_EQ(first->request.layout, Spades::ConfirmDialogs::Layout::ThemeEvent);
    EXPECT_EQ(first->request.title, "Winter Table");
    EXPECT_EQ(first->request.desc, "theme_event_desc");
    EXPECT_EQ(first->request.yes, "Preview");
    EXPECT_EQ(first->request.no, "Close");
    // Opening the dialog already stamps the time; no answer has been given yet.
    EXPECT_GT(d.LastTimeThemeEventPreviewPop, 0);
    // An answer is the label of the pressed button, so it must equal the localized text in the
    // request. The closing is then done by the helper, not by this fake.
    first->answer("Close");
    EXPECT_EQ(first->closedHow, "scale-out");
    EXPECT_FALSE(d.HasThemeEventPreset);
    EXPECT_TRUE(screens_.presets.empty());

    // The next start offers it again (the last offer lies before now).
    Start();
    MySystemHelper::AdjustServerTime(1);
    EXPECT_TRUE(ThemeEventHelper::NotifyDue(d));
    ThemeEventHelper::OpenNotifyDialog();
    auto second = screens_.dialogs.back();
    second->answer("Preview");
    EXPECT_EQ(second->closedHow, "now");
    EXPECT_TRUE(d.HasThemeEventPreset);
    ASSERT_EQ(screens_.presets.size(), 1u);
    EXPECT_THAT(screens_.presets[0],
                ::testing::ElementsAre("XmasThemeEvent/Textures/Table.jpg", "CardFace_ThemeEvent",
                                       "XmasThemeEvent/Textures/CardBack.png"));
    // Another start of the same event keeps HasThemeEventPreset, and that keeps the offer away.
    Start();
    EXPECT_FALSE(ThemeEventHelper::NotifyDue(d)) << "taken: never again for this event";
}

TEST_F(ThemeEventTest, PresetHandsTheOwnLookBackOnceTheEventLookIsApplied) {
    Config("Xmas", today_, "3", "1", "back3");
    Deliver("xmas");
    Start();
    GameData& d = GameData::Get();
    // All three event styles must match the event, here its table address, face "1" and back
    // "back3", for the look to count as applied.
    d.EventTableStyle = ThemeEventHelper::TableAddress;
    d.EventCardFaceStyle = "1";
    d.EventCardBackStyle = "back3";
    // The player's own face may be the very one the event reuses; the event look still counts as
    // applied.
    d.PokerFaceStyle = "1";
    EXPECT_TRUE(ThemeEventHelper::HasAllThemeApplied(d));
    ThemeEventHelper::PresetTheme();
    ASSERT_EQ(screens_.presets.size(), 1u);
    EXPECT_THAT(screens_.presets[0],
                ::testing::ElementsAre(d.TableStyle, d.PokerFaceStyle, d.PokerBackStyle));
    // One part that differs is enough to undo the match.
    d.EventCardBackStyle.clear();
    EXPECT_FALSE(ThemeEventHelper::HasAllThemeApplied(d));
}

}  // namespace
}  // namespace RemoteTest

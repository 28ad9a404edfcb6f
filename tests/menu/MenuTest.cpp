// The menu driven by taps and the back key: the rule settings and their confirmations, the switches the
// table follows at once, the folding groups, the links, the customize rows and the hidden debug gesture.
#include <climits>

#include "MenuFixture.h"
#include "content/audio/AudioHelper.h"
#include "content/localization/LocalizationHelper.h"
#include "rules/TeamMatch.h"
#include "save/GameData.h"

namespace MenuTest {
namespace {

using Quillmere::Localization::GetText;
using Spades::Data::TeamMatch;

// Drives the real menu scene by taps and then checks up to three places: the stored settings in
// Data(), the dialog on top, and the calls recorded in host_. A rule's question depends on both
// the stored setting and the running match, so tests that need a match start it before opening the
// menu. host_ only records, so a "new match" among its calls starts nothing and the match a test
// holds stays as it was. Rows can only be tapped while their group is unfolded, and Run gives
// dialogs and folds time to finish before the next check.
class MenuSceneTest : public MenuFixture {
  protected:
    // The current partnership match, started with the stored settings.
    TeamMatch* StartedMatch() {
        auto& g = Data();
        g.SwitchToTeamGame();
        auto* m = g.GetTeamGame(true)->GetMatch();
        m->NewMatch();
        // The record still uses this match, so a test can write rule fields through the pointer to
        // make the match agree or disagree with the settings.
        return m;
    }
};

TEST_F(MenuSceneTest, WinningScoreAsksForANewMatchWithTheNilValuesOfTheNewScore) {
    StartedMatch();
    OpenMenu();
    ASSERT_NE(MenuScene::Instance, nullptr);
    TapRow("RulesGroup/WinningScore/Score500");
    Run(0.4);
    // The setting is stored by the tap itself, before the dialog is answered. The answer only
    // decides whether the host is asked for a new match.
    EXPECT_EQ(Data().MatchPoint, 500);
    EXPECT_EQ(Row("RulesGroup/WinningScore/Score500")->Image().sprite, "CommonAtlas[btn_green]");
    ConfirmScene* d = TopDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DialogText(d, "Title"), GetText("winning_score"));
    EXPECT_EQ(DialogText(d, "Content/Desc"),
              Quillmere::Localization::GetFormat("winning_score_confirm_1", "", 500, 100, -100, 200, -200));
    // Both sides of the comparison above come from the same text lookup, so they could agree
    // without the number being filled in. This makes sure 500 really appears.
    EXPECT_NE(DialogText(d, "Content/Desc").find("500"), std::string::npos);
    // "new_game" asks the host for a new match.
    Tap(d, "Root/Buttons/Yes");
    Run(0.4);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"new match"});
    // Choosing the current value again does nothing.
    TapRow("RulesGroup/WinningScore/Score500");
    Run(0.4);
    EXPECT_EQ(dynamic_cast<MenuScene*>(Default().GetTopScene()), MenuScene::Instance);
    // Back to 250, keeping the match: the setting stays, no new match.
    TapRow("RulesGroup/WinningScore/Score250");
    Run(0.4);
    EXPECT_EQ(Data().MatchPoint, 250);
    Tap(TopDialog(), "Root/Buttons/No");
    Run(0.4);
    // The calls are not cleared in between, so the one entry is still the "new match" from the Yes
    // above. A restart after No would make it two.
    EXPECT_EQ(host_.calls.size(), 1u);
    EXPECT_EQ(Data().MatchPoint, 250);
}

// The question depends on the new setting compared with the match, not on the direction of the
// switch. With the match at INT_MIN, going to -200 asks and going back to INT_MIN does not. Once
// the match holds -200, switching to -200 is silent too.
TEST_F(MenuSceneTest, RuleTogglesConfirmOnlyWhenTheMatchDiffers) {
    TeamMatch* m = StartedMatch();
    ASSERT_EQ(m->MercyScore, INT_MIN);
    OpenMenu();
    // Mercy on while the match has it off: the "turned on" text.
    TapRow("RulesGroup/MercyRule/Toggle");
    Run(0.4);
    EXPECT_EQ(Data().MercyScore, -200);
    EXPECT_TRUE(ToggleOn("RulesGroup/MercyRule"));
    ASSERT_NE(TopDialog(), nullptr);
    EXPECT_EQ(DialogText(TopDialog(), "Title"), GetText("mercy_rule_title"));
    EXPECT_EQ(DialogText(TopDialog(), "Content/Desc"), GetText("mercy_rule_confirm_2"));
    Back();  // "continue_playing"
    Run(0.4);
    // Off again: the match has it off too, no question.
    TapRow("RulesGroup/MercyRule/Toggle");
    Run(0.4);
    EXPECT_EQ(Data().MercyScore, INT_MIN);
    EXPECT_EQ(TopDialog(), nullptr);
    // The player turned it off during a match that has it, then on again: no question either.
    m->MercyScore = -200;
    // The setting goes from INT_MIN to -200, which now equals the value just written into the
    // match.
    TapRow("RulesGroup/MercyRule/Toggle");
    Run(0.4);
    EXPECT_EQ(TopDialog(), nullptr);
    // Sandbag off -> on asks with its own text; back answers "continue_playing".
    TapRow("RulesGroup/SandbagPenalty/Toggle");
    Run(0.4);
    EXPECT_TRUE(Data().Sandbag);
    EXPECT_EQ(DialogText(TopDialog(), "Content/Desc"), GetText("sandbag_penalty_confirm_2"));
    Back();
    Run(0.4);
    m->SandbagEnabled = true;
    // The setting is on from the tap before and the match now has the penalty too, so this tap
    // turns the setting off and makes the two differ the other way round, which has its own text.
    TapRow("RulesGroup/SandbagPenalty/Toggle");
    Run(0.4);
    EXPECT_EQ(DialogText(TopDialog(), "Content/Desc"), GetText("until_next_take_effect"));
    Back();
    Run(0.4);
    // Three dialogs were dismissed with the back key, and none of them may ask for a new match.
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MenuSceneTest, HardModeKeptForTheRunningMatchAppliesToTheNext) {
    TeamMatch* m = StartedMatch();
    ASSERT_EQ(m->Mode, "Normal");
    OpenMenu();
    TapRow("RulesGroup/HardMode/Toggle");
    Run(0.4);
    ASSERT_NE(TopDialog(), nullptr);
    EXPECT_EQ(DialogText(TopDialog(), "Content/Desc"), GetText("hard_mode_confirm_2"));
    Tap(TopDialog(), "Root/Buttons/No");
    Run(0.4);
    // From here the setting and the running match disagree on purpose: No keeps the match in its
    // old mode, and the stored flag waits for the next NewMatch.
    EXPECT_TRUE(Data().HardMode);
    EXPECT_EQ(m->Mode, "Normal");
    EXPECT_TRUE(host_.calls.empty());
    Data().GetTeamGame(true)->NewMatch();
    // The match is fetched again instead of read through m, so the check holds whether or not the
    // record keeps the same object.
    EXPECT_EQ(Data().GetTeamGame(true)->GetMatch()->Mode, "Hard");
}

TEST_F(MenuSceneTest, SwitchesAreStoredAndTheTableFollowsAtOnce) {
    OpenMenu();
    // stored is a function because it is read both before and after the tap. A null call means the
    // host must hear nothing. LeftHanded negates RightHanded so that stored agrees with what the
    // toggle shows.
    struct Case {
        const char* row;
        std::function<bool()> stored;
        const char* call;
    };
    const Case cases[] = {
        {"RulesGroup/PlayedCards", [this] { return Data().CardRegisterBtn; }, "register off"},
        {"RulesGroup/PlayingHint", [this] { return Data().PlayingHint; }, "hint off"},
        {"RulesGroup/BlindNil", [this] { return Data().BlindNil; }, nullptr},
        {"RulesGroup/BiddingHint", [this] { return Data().BiddingHint; }, nullptr},
        {"TableGroup/SortCardsDesc", [this] { return Data().SortCardsDesc; }, "table options"},
        {"TableGroup/LeftHanded", [this] { return !Data().RightHanded; }, "table options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Each row is compared with the whole list of calls, so entries from the row before must
        // go.
        host_.calls.clear();
        const bool before = c.stored();
        // The rules rows are visible from the start, but the table group's are not. The first of
        // them unfolds the group, and the second finds it open; another tap on the title would
        // fold it again.
        if (!Row(std::string(c.row))->ActiveInHierarchy()) {
            TapRow("TableGroup/Title");
            Run(0.4);
        }
        TapRow(std::string(c.row) + "/Toggle");
        // Only a change is required here, but "register off" and "hint off" also need those two
        // settings to start on.
        EXPECT_NE(c.stored(), before);
        EXPECT_EQ(ToggleOn(c.row), c.stored());
        if (c.call)
            EXPECT_EQ(host_.calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(host_.calls.empty());
        EXPECT_EQ(TopDialog(), nullptr) << "a switch of the table asks nothing";
    }
    // The sound switch mutes at once and swaps its icon.
    TapRow("SoundGroup/SoundRow/Sound");
    EXPECT_FALSE(Data().SoundOn);
    EXPECT_TRUE(Quillmere::Helpers::AudioHelper::GetSound().IsMuteVolume());
    EXPECT_EQ(Row("SoundGroup/SoundRow/Sound")->Image().sprite, "SettingSceneAtlas[sound_off]");
}

TEST_F(MenuSceneTest, GroupsFoldByTheirTitleAndTheListRestacks) {
    OpenMenu();
    Node* group = Row("RulesGroup");
    auto* g = group->GetComponent<Spades::Scenes::MenuItemGroup>();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->Expanded());
    const float open = group->RectSize().y;
    Node* next = Row("TableGroup");
    // This position is relative to the list's content, so the scrolling TapRow may do does not
    // disturb the comparison below.
    const float nextOpen = next->position.y;
    TapRow("RulesGroup/Title");
    // Caught halfway: after 0.15 s the height must lie strictly between open and folded, which a
    // jump would fail. The next 0.2 s make 0.35 s in all, by when the fold must be finished;
    // unfolding gets the same time.
    Run(0.15);
    EXPECT_LT(group->RectSize().y, open);
    EXPECT_GT(group->RectSize().y, g->collapsedHeight);
    Run(0.2);
    EXPECT_FLOAT_EQ(group->RectSize().y, g->collapsedHeight);
    EXPECT_FLOAT_EQ(Row("RulesGroup/Title/Arrow")->rotation, 180);
    EXPECT_FALSE(Row("RulesGroup/MercyRule")->Active());
    // Scene y grows upwards, so the next group rises by exactly the height lost: a group going
    // from 600 to 100 would lift it by 500.
    EXPECT_NEAR(next->position.y - nextOpen, open - g->collapsedHeight, 0.5);
    TapRow("RulesGroup/Title");
    Run(0.35);
    EXPECT_FLOAT_EQ(group->RectSize().y, open);
    EXPECT_FLOAT_EQ(Row("RulesGroup/Title/Arrow")->rotation, 0);
    EXPECT_TRUE(Row("RulesGroup/MercyRule")->Active());
}

TEST_F(MenuSceneTest, CloseButtonAndBackKeyRunTheCallbackOnce) {
    OpenMenu();
    int called = 0;
    MenuScene::Instance->Callback = [&] { ++called; };
    Back();
    Run(0.2);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(MenuScene::Instance, nullptr);
    MenuScene::Open(host_);
    Run(0.3);
    // The callback belongs to one menu instance, and closing cleared the first, so the reopened
    // menu needs its own. The count then goes from 1 to 2; a callback run twice would overshoot.
    MenuScene::Instance->Callback = [&] { ++called; };
    Tap(MenuScene::Instance, "Root/Header/Close");
    Run(0.2);
    EXPECT_EQ(called, 2);
    EXPECT_EQ(MenuScene::Instance, nullptr);
}

TEST_F(MenuSceneTest, LinksCustomizeRowsAndTheThemeEventRow) {
    OpenMenu();
    EXPECT_FALSE(Row("Singles/ThemeEvent")->Active()) << "no theme event is open";
    TapRow("CustomizeGroup/CardBack");
    // The recording host writes the page as its enum number, so reordering CustomizePage changes
    // this text.
    EXPECT_EQ(host_.calls, std::vector<std::string>{"customize 2"});
    EXPECT_FLOAT_EQ(scenes_->Background().TargetAlpha(), 0.f);
    // Links and the version row sit in folded groups, so the titles are tapped first and given
    // time to unfold.
    for (const char* row : {"AboutGroup", "HelpGroup"}) {
        TapRow(std::string(row) + "/Title");
        Run(0.4);
    }
    TapRow("AboutGroup/Terms");
    TapRow("AboutGroup/Privacy");
    EXPECT_EQ(urls_, (std::vector<std::string>{"https://quillmere.games/spades/terms",
                                               "https://quillmere.games/spades/privacy"}));
    EXPECT_EQ(Row("AboutGroup/Version/VersionButton/Text")->DisplayText(),
              "Version: " + Platform::ApplicationVersion());
    // A theme event shows its row with the event's texts; applying marks it.
    host_.event = Spades::Scenes::ThemeEventRow{"NoSuchThemeEvent/theme_event_regions", false, "", {}};
    MenuScene::Instance->RefreshThemeEventRadio();
    Frames(1);
    EXPECT_TRUE(Row("Singles/ThemeEvent")->Active());
    // The expected text is a bare text key, which shows which of the two descriptions the row
    // asked for.
    EXPECT_EQ(Row("Singles/ThemeEvent/Desc")->DisplayText(), "theme_event_menu_desc");
    TapRow("Singles/ThemeEvent");
    // The tap reaches ApplyThemeEvent, where the recording host sets allApplied. The row must pick
    // that up without the test refreshing it.
    EXPECT_TRUE(Row("Singles/ThemeEvent/Mark")->Active());
    EXPECT_EQ(Row("Singles/ThemeEvent/Desc")->DisplayText(), "theme_event_menu_desc_allApplied");
}

TEST_F(MenuSceneTest, ABannerRaisesTheBottomOfTheList) {
    // Looks up the current instance at every call, because the two measurements are taken on two
    // different menus.
    auto bottom = [] {
        Node* list = MenuScene::Instance->GetNode().Find("Root/List");
        return list->LocalToWorld({0, list->LocalRect().y}).y;
    };
    OpenMenu();
    const float without = bottom();
    Back();
    Run(0.3);
    host_.banner = 150;  // pixels; the test window is the reference canvas, one pixel a scene unit
    MenuScene::Open(host_);
    Run(0.3);
    EXPECT_NEAR(bottom() - without, 150, 0.5);
}

TEST_F(MenuSceneTest, DebugGestureOpensTheDebugMenuOnlyForTheWholeSequence) {
    OpenMenu();
    TapRow("AboutGroup/Title");
    Run(0.4);
    auto tap = [this](bool debug) {
        TapRow(debug ? "AboutGroup/Version/DebugButton" : "AboutGroup/Version/VersionButton");
    };
    // The order of taps comes from the menu's own function and round count, so a change to either
    // needs no edit here.
    const auto sequence = Spades::Scenes::DebugGestureSequence(MenuScene::kDebugRounds);
    // Version taps alone never start it.
    for (int i = 0; i < 6; ++i) tap(false);
    EXPECT_FALSE(MenuScene::Instance->DebugGestureRunning());
    // A broken sequence ends it.
    tap(true);
    tap(false);
    tap(false);
    tap(false);
    EXPECT_FALSE(MenuScene::Instance->DebugGestureRunning());
    EXPECT_TRUE(host_.calls.empty());
    // This follows a broken attempt, so the full sequence must work from its first tap with
    // nothing left over.
    for (bool debug : sequence) tap(debug);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"debug menu"});
}

}  // namespace
}  // namespace MenuTest

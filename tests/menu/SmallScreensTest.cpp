// The statistics screen and its reset, the rating prompt, the language chooser and the text pages, driven
// by taps and the back key.
#include "MenuFixture.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "rules/GamePlayConfig.h"
#include "save/GameData.h"
#include "save/StatisticsRows.h"

namespace MenuTest {
namespace {

using Quillmere::Localization::GetText;
using Quillmere::Localization::LanguageConfig;
using Spades::Scenes::BrowserScene;
using Spades::Scenes::LanguageSelectScene;
using Spades::Scenes::RateScene;
using Spades::Scenes::StatisticsScene;

class SmallScreensTest : public MenuFixture {
  protected:
    // The number format is static and outlives a test. One test sets it to the address of a local
    // variable, so the pointer has to be cleared here, after the body has ended and before
    // anything else can use it.
    void TearDown() override {
        StatisticsScene::SetNumberFormat(nullptr);
        MenuFixture::TearDown();
    }
};

TEST_F(SmallScreensTest, StatisticsShowBothSectionsInTheDeviceNumberFormat) {
    OpenTable();
    // A single won game makes the derived rows easy to follow: 312 points over 1 game give 312.00,
    // 6 bids met in 9 rounds give 66.67%, and 9 rounds over 1 game give 9.00.
    auto* normal = Data().GetTeamGame(true);
    normal->Won = 1;
    normal->HighScore = 312;
    normal->TotalScore = 312;
    normal->Rounds = 9;
    normal->MostRoundsPerGame = 9;
    normal->CurrentWinningStreak = normal->LongestWinningStreak = 1;
    normal->TeamBidsMet = 6;
    auto* s = StatisticsScene::Open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Values("Normal"), (std::vector<std::string>{"1 (100.00%)", "1", "312", "9", "312.00", "1",
                                                             "1", "6 (66.67%)", "9", "9.00"}));
    // With no games played the percentages and averages have a zero divisor; they must show as
    // 0.00 and not as an error or "nan".
    EXPECT_EQ(s->Values("Hard"), (std::vector<std::string>{"0 (0.00%)", "0", "0", "0", "0.00", "0", "0",
                                                           "0 (0.00%)", "0", "0.00"}));
    EXPECT_NE(Data().RelaxedHardGame, nullptr) << "opening the screen makes the hard-mode record";
    // The screen equals the rows spades-cli prints.
    std::vector<std::string> cli;
    for (const auto& row : Spades::Data::StatisticsRows(*normal)) cli.push_back(row.Text);
    EXPECT_EQ(s->Values("Normal"), cli);
    // A device in German writes its decimals with a comma and a space before the percent sign.
    const auto german = Spades::Data::NumberFormatForLanguage("de-DE");
    StatisticsScene::SetNumberFormat(&german);
    // The open screen keeps its old texts until Fill() writes the rows again with the new format.
    s->Fill();
    EXPECT_EQ(s->Values("Normal")[0], "1 (100,00 %)");
    EXPECT_EQ(s->Values("Normal")[9], "9,00");
    EXPECT_EQ(Spades::Data::NumberFormatForLanguage("zh-CN").decimal, ".");
    Back();  // ignored while the screen scales in
    // Long enough for a close to have finished, so finding the screen afterwards proves that the
    // first back key was dropped and not merely slow.
    Run(0.4);
    EXPECT_NE(Default().Find<StatisticsScene>(), nullptr);
    Back();
    Run(0.4);
    EXPECT_EQ(Default().Find<StatisticsScene>(), nullptr);
}

TEST_F(SmallScreensTest, StatisticsResetAsksAndClearsBothSectionsOnlyOnYes) {
    OpenTable();
    // TotalMatch and the multi-team game stand next to the statistics in the save and must come
    // through the reset unchanged; the normal and hard records are the two that get cleared.
    Data().TotalMatch = 5;
    Data().GetTeamGame(true)->Won = 3;
    // The hard record is written through this getter and read back below as RelaxedHardGame.
    Data().GetHardTeamGameForStatistics()->Lost = 2;
    Data().GetMultiTeamGame()->Won = 7;
    auto* s = StatisticsScene::Open();
    Run(0.4);
    Tap(s, "Root/Reset");
    Run(0.4);
    ConfirmScene* d = TopDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(DialogText(d, "Title"), GetText("statistics_reset"));
    EXPECT_EQ(DialogText(d, "Content/Desc"), GetText("reset_statistics_confirm"));
    Tap(d, "Root/Buttons/No");
    Run(0.4);
    // No closes the dialog and leaves the record as it was; the same reset is then asked for again
    // and confirmed.
    EXPECT_EQ(Data().GetTeamGame(true)->Won, 3);
    Tap(s, "Root/Reset");
    Run(0.4);
    Tap(TopDialog(), "Root/Buttons/Yes");
    Run(0.4);
    EXPECT_EQ(Data().GetTeamGame(true)->Won, 0);
    EXPECT_EQ(Data().RelaxedHardGame->Lost, 0);
    // The statistics screen stayed open under the dialog, so these rows show that a reset also
    // refreshes what is on display.
    EXPECT_EQ(s->Values("Normal")[1], "0");
    EXPECT_EQ(s->Values("Hard")[1], "0");
    EXPECT_EQ(Data().TotalMatch, 5);
    EXPECT_EQ(Data().GetMultiTeamGame()->Won, 7);
}

TEST_F(SmallScreensTest, RatingPromptAnswers) {
    // One way through the prompt: the stars to tap, with 0 for none, the button that ends it, and
    // whether it then counts as rated and opens the store address.
    struct Case {
        int stars;
        const char* answer;
        bool rated, store;
    };
    // Only five stars with Yes lead to the store. Four stars with Yes, or two with No, still count
    // as rated; closing without a star doesn't, so RateUs stays false.
    const Case cases[] = {
        {5, "Root/Buttons/Yes", true, true},
        {4, "Root/Buttons/Yes", true, false},
        {2, "Root/Buttons/No", true, false},
        {0, "Root/Close", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + std::to_string(c.stars));
        OpenTable();
        // A rated case leaves RateUs true and may leave an address in urls_, so both are reset
        // before the next case.
        Data().RateUs = false;
        urls_.clear();
        int continued = 0;
        auto* rate = RateScene::Open([&] { ++continued; });
        ASSERT_NE(rate, nullptr);
        EXPECT_TRUE(RateScene::ShouldPopRateUs(true, true));
        EXPECT_FALSE(RateScene::ShouldPopRateUs(true, false));
        EXPECT_TRUE(rate->GetNode().Find("Root/Close")->Active());
        EXPECT_FALSE(rate->GetNode().Find("Root/Buttons")->Active());
        // The stars' attention animation ignores touches.
        Run(0.4);
        // This tap falls inside the animation. The close button staying active shows that no star
        // was taken, because choosing one swaps it for the answer buttons, as checked below.
        Tap(rate, "Root/Stars/3");
        EXPECT_TRUE(rate->GetNode().Find("Root/Close")->Active());
        Run(2.0);
        EXPECT_FALSE(rate->Attention());
        if (c.stars > 0) {
            Tap(rate, "Root/Stars/" + std::to_string(c.stars));
            EXPECT_FALSE(rate->GetNode().Find("Root/Close")->Active());
            EXPECT_TRUE(rate->GetNode().Find("Root/Buttons")->Active());
        }
        Tap(rate, c.answer);
        Run(0.6);
        // The caller's continuation runs exactly once for each way out, including the plain close;
        // without it the flow that opened the prompt would not go on.
        EXPECT_EQ(continued, 1);
        EXPECT_EQ(Data().RateUs, c.rated);
        EXPECT_EQ(urls_.size(), c.store ? 1u : 0u);
        if (c.store) {
            EXPECT_EQ(urls_[0], Spades::Data::GamePlayConfig::Load().RateUrl);
        }
        EXPECT_EQ(Default().Find<RateScene>(), nullptr);
        Default().Clear();
        Run(0.3);
    }
    // The count is not reset between cases, so it adds up to one for each of the four prompts
    // opened, the dismissed one included.
    EXPECT_EQ(Data().RateScenePopCount, 4);
    EXPECT_GT(Data().RateScenePopTime, 0);
}

TEST_F(SmallScreensTest, LanguageChooserSwitchesEveryTextAtOnceAndIsStored) {
    OpenMenu();
    // The node is fetched once, before the switch. Its text changing later shows that the open
    // menu is updated in place and not rebuilt.
    Node* title = MenuScene::Instance->GetNode().Find("Root/Header/Title");
    const std::string english = title->DisplayText();
    auto* chooser = LanguageSelectScene::Open({});
    Run(0.4);
    EXPECT_EQ(chooser->Entries(), (std::vector<std::string>{"English", "简体中文"}));
    EXPECT_EQ(chooser->Marked(), "English");
    Tap(chooser, "Root/List/简体中文");
    EXPECT_EQ(chooser->Marked(), "简体中文");
    EXPECT_EQ(LanguageConfig::StoredLanguage(), "简体中文");
    EXPECT_NE(title->DisplayText(), english);
    EXPECT_EQ(title->DisplayText(), "菜单");
    // The same language again still stores and refreshes.
    Tap(chooser, "Root/List/简体中文");
    EXPECT_EQ(chooser->Marked(), "简体中文");
    Back();
    Run(0.3);
    EXPECT_EQ(Default().Find<LanguageSelectScene>(), nullptr);
    // A restart reads the choice back.
    Quillmere::Localization::LocalizationHelper::Clear();
    EXPECT_EQ(LanguageConfig::GetLanguageConfig().GetLanguageFile(), "ChineseSimplified");
}

TEST_F(SmallScreensTest, TextPageShowsTitleAndBodyAndFollowsTheLanguage) {
    OpenTable();
    auto* page = BrowserScene::Open(BrowserScene::GeneralTips);
    Run(0.4);
    Node* title = page->GetNode().Find("Root/Header/Title");
    Node* body = page->GetNode().Find("Root/Body/Content/Text");
    EXPECT_EQ(title->DisplayText(), GetText("general_tips_title"));
    // The page adds a line break after the stored text, so the comparison needs one too.
    EXPECT_EQ(body->DisplayText(), GetText("general_tips_content") + "\n");
    LanguageConfig::SelectLanguage("简体中文");
    EXPECT_EQ(title->DisplayText(), GetText("general_tips_title"));
    // GetText follows the language as well, so the check above would also pass if nothing had
    // switched. This one rules that out.
    EXPECT_NE(title->DisplayText(), "Tips");
    Back();
    Run(0.4);
    EXPECT_EQ(Default().Find<BrowserScene>(), nullptr);
}

TEST_F(SmallScreensTest, MenuRowsOpenTheirScreens) {
    OpenMenu();
    // The help group is opened once and stays open behind the screens, which is why RuleSummary
    // can be tapped further down without another tap on the title.
    for (const char* g : {"HelpGroup"}) {
        TapRow(std::string(g) + "/Title");
        Run(0.4);
    }
    TapRow("HelpGroup/Terminology");
    Run(0.3);
    EXPECT_NE(Default().Find<Spades::Scenes::IntroductionScene>(), nullptr);
    // Going back must return to the menu itself, as the next row is tapped there without opening
    // it again.
    Back();
    Run(0.3);
    EXPECT_EQ(Default().Find<Spades::Scenes::IntroductionScene>(), nullptr);
    TapRow("Singles/Statistics");
    Run(0.4);
    EXPECT_NE(Default().Find<StatisticsScene>(), nullptr);
    Back();
    Run(0.4);
    TapRow("HelpGroup/RuleSummary");
    Run(0.4);
    EXPECT_EQ(Default().Find<BrowserScene>()->_key, "rule_summary");
}

}  // namespace
}  // namespace MenuTest

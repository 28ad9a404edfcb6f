// Pictures of the menu and the screens around the table, in English and in Simplified Chinese, drawn
// through SDL's offscreen software renderer, for a person to look at. The PNGs go to
// <build>/screenshots/menu_*.png; the tests check what a pixel can tell.
#include <filesystem>

#include "MenuFixture.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "engine/sdl/Screenshot.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "save/GameData.h"
#include "support/OffscreenWindow.h"
#include "support/PngPixels.h"

namespace MenuTest {
namespace {

namespace fs = std::filesystem;

// The parameter is the name of a language, so each test body runs once per language and writes its
// own set of pictures. Most checks here are that a picture could be written; the look is left to
// the viewer.
class MenuShotsTest : public MenuFixture, public ::testing::WithParamInterface<const char*> {
  protected:
    // The window comes before the app because the app's options are built from it. Without a
    // window GTEST_SKIP leaves SetUp and the test body doesn't run, but TearDown still does, so it
    // has to cope with a null window_. The language is chosen last, when the app is in place.
    void SetUp() override {
        MenuFixture::SetUp();
        std::string error;
        window_ = TestFiles::MakeOffscreenWindow(540, 1200, &error);
        if (!window_) GTEST_SKIP() << error;
        Engine::App::Options ao = TestFiles::AppOptionsFor(*window_);
        MakeApp(&ao);
        outDir_ = fs::path(SPADES_BINARY_DIR) / "screenshots";
        fs::create_directories(outDir_);
        Quillmere::Localization::LanguageConfig::SelectLanguage(GetParam());
    }
    // The base teardown runs while the window still exists; dropping the window first would pull
    // it from under the app drawn through it.
    void TearDown() override {
        MenuFixture::TearDown();
        window_.reset();
    }
    // The language becomes a suffix, so "top" gives menu_top_en.png or menu_top_zh.png and the two
    // runs don't overwrite each other. A failed write is reported but doesn't stop the test. The
    // path is returned so that a caller can read pixels back.
    fs::path Shoot(const std::string& name) {
        const std::string lang = std::string(GetParam()) == "English" ? "en" : "zh";
        fs::path out = outDir_ / ("menu_" + name + "_" + lang + ".png");
        std::string error;
        EXPECT_TRUE(Engine::WriteScreenshot(*app_, window_->Renderer(), out.string(), &error)) << error;
        return out;
    }
    // Moves the list's content directly instead of dragging it, then runs two frames so the new
    // position is in place before a picture or tap.
    void ScrollList(float y) {
        MenuScene::Instance->GetNode().Find("Root/List/Content")->position.y = y;
        Frames(2);
    }
    std::unique_ptr<Engine::SdlWindow> window_;
    fs::path outDir_;
};

TEST_P(MenuShotsTest, MenuWithEachGroupOpen) {
    OpenMenu();
    ASSERT_NE(MenuScene::Instance, nullptr);
    fs::path top = Shoot("top");
    // The panel is light where the list shows.
    EXPECT_GT(TestFiles::Brightness(TestFiles::PixelOf(top, 270, 1100)), 500);
    ScrollList(1100);
    Shoot("rules");
    for (const char* g : {"RulesGroup", "SoundGroup", "CustomizeGroup"}) {
        Tap(Row(std::string(g) + "/Title"));
        Run(0.4);
    }
    ScrollList(0);
    TapRow("TableGroup/Title");
    Run(0.4);
    Shoot("table_options");
    // A second tap on the title undoes the first, so the table options are out of the way for the
    // help and about picture.
    TapRow("TableGroup/Title");
    Run(0.4);
    TapRow("HelpGroup/Title");
    Run(0.4);
    TapRow("AboutGroup/Title");
    Run(0.4);
    Shoot("help_about");
}

TEST_P(MenuShotsTest, StatisticsAndTheTextPages) {
    OpenTable();
    // The figures agree with each other: 3 wins and 1 loss make 4 games, 1004 points over 4 games
    // average 251, and 25 bids met in 37 rounds are about 67.57 percent.
    auto* stats = Data().GetTeamGame(true);
    stats->Won = 3;
    stats->Lost = 1;
    stats->HighScore = 312;
    stats->TotalScore = 1004;
    stats->Rounds = 37;
    stats->TeamBidsMet = 25;
    stats->MostRoundsPerGame = 11;
    stats->CurrentWinningStreak = 2;
    stats->LongestWinningStreak = 2;
    Spades::Scenes::StatisticsScene::Open();
    Run(0.4);
    Shoot("statistics");
    // Every page is shown over a table of its own: the scenes are cleared, time runs for that to
    // finish, and OpenTable starts the next page afresh.
    Default().Clear();
    Run(0.3);
    OpenTable();
    Spades::Scenes::IntroductionScene::Open(Spades::Scenes::IntroductionScene::kTerminology);
    Run(0.4);
    Shoot("terminology");
    Default().Clear();
    Run(0.3);
    OpenTable();
    Spades::Scenes::IntroductionScene::Open(Spades::Scenes::IntroductionScene::kBasicRules);
    Run(0.4);
    Shoot("basic_rules");
    Default().Clear();
    Run(0.3);
    for (const char* key : {"general_tips", "rule_summary", "privacy"}) {
        OpenTable();
        Spades::Scenes::BrowserScene::Open(key);
        Run(0.4);
        Shoot(std::string("page_") + key);
        Default().Clear();
        Run(0.3);
    }
    OpenTable();
    Spades::Scenes::LanguageSelectScene::Open({});
    Run(0.4);
    Shoot("language");
    Default().Clear();
    Run(0.3);
    OpenTable();
    auto* rate = Spades::Scenes::RateScene::Open({});
    // The stars ignore touches during their opening animation, so the tap on the fourth star has
    // to wait for it to end.
    Run(2.0);
    Shoot("rate");
    Tap(rate, "Root/Stars/4");
    Run(0.2);
    Shoot("rate_chosen");
}

TEST_P(MenuShotsTest, RoundResultsAndTheScoreTable) {
    OpenTable();
    Data().SwitchToTeamGame();
    Data().GetTeamGame(true)->GetMatch()->SandbagEnabled = true;
    Data().RateUs = true;
    // Owns the players for the whole test, since the teams hold only raw pointers to them. The
    // vector may grow with each result; that moves the unique_ptrs but not the players they point
    // to.
    std::vector<std::unique_ptr<Spades::Data::Player>> players;
    // Us: a busted nil and a bag penalty this round; them: a made bid that takes the lead.
    auto result = [&](int usBefore, int themBefore, int usRound, int themRound, bool bust) {
        // Builds one round result with two teams of two players. The scores come from the
        // arguments; bids and tricks are fixed, apart from the busted nil.
        Spades::Data::TeamRoundResult r;
        r.Round = 6;
        r.MatchPoint = 250;
        for (bool mine : {true, false}) {
            Spades::Data::Team t;
            t.IsMyTeam = mine;
            t.RoundBid = mine ? 5 : 6;
            t.RoundTricks = mine ? 6 : 7;
            t.RoundBag = 1;
            // The team with the bag penalty is left with a count of 1 to go with its -100;
            // otherwise the count is 4 and there is no penalty.
            t.Sandbag = mine && bust ? 1 : 4;
            t.RoundScore = mine ? usRound : themRound;
            t.NilScore = mine && bust ? -50 : 0;
            t.SandbagScore = mine && bust ? -100 : 0;
            t.MatchScoreDisplay = mine ? usBefore : themBefore;
            // Has to follow the score fields, as TotalRoundScore() is asked of this same team. In
            // the first result our parts are 51, -50 and -100, a net -99 that takes 150 down to
            // 51, while 120 + 62 puts the others at 182.
            t.MatchScore = t.MatchScoreDisplay + t.TotalRoundScore();
            for (int i = 0; i < 2; ++i) {
                auto p = std::make_unique<Spades::Data::Player>();
                // Only our first player has the busted nil: a bid of 0 with 1 trick taken. The
                // rest bid 3 and take 3.
                p->RoundBid = mine && bust && i == 0 ? 0 : 3;
                p->RoundTricks = mine && bust && i == 0 ? 1 : 3;
                p->Avatar = std::to_string(mine ? 1 + i * 5 : 9 + i);
                t.Players.push_back(p.get());
                players.push_back(std::move(p));
            }
            // t ends with each pass of the loop, so the result keeps a clone.
            r.Teams.push_back(t.Clone());
        }
        return r;
    };
    class Host : public Spades::Scenes::RoundResultHost {
      public:
        void OpenRating(std::function<void()> c) override { Spades::Scenes::RateScene::Open(std::move(c)); }
        Spades::Scenes::RoundResultAds& Ads() override { return ads; }
        Spades::Scenes::AdPlacementStandIn ads;
    } host;
    // The false marks a match that goes on: 51 and 182 are both short of 250. The first picture
    // catches the screen 1.6 s into its animation, the second at 4.6 s.
    auto* s = Spades::Scenes::TeamRoundResultScene::Show(result(150, 120, 51, 62, true), false, host, {});
    Run(1.6);
    Shoot("result_mid");
    Run(3.0);
    Shoot("result_end");
    Tap(s, "Root/Buttons/Details");
    Run(0.4);
    Shoot("score_table");
    Default().Clear();
    Run(0.3);
    OpenTable();
    // The true marks a finished match: 210 + 62 = 272 passes 250 while the others stop at 150 + 31
    // = 181.
    Spades::Scenes::TeamRoundResultScene::Show(result(210, 150, 62, 31, false), true, host, {});
    Run(5.0);
    Shoot("result_won");
    Default().Clear();
    Run(0.3);
    OpenTable();
    // The reverse: the others reach 230 + 40 = 270 and we stay at 150 + 31 = 181.
    Spades::Scenes::TeamRoundResultScene::Show(result(150, 230, 31, 40, false), true, host, {});
    Run(5.0);
    Shoot("result_lost");
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuShotsTest, ::testing::Values("English", "简体中文"),
                         [](const auto& info) {
                             // GoogleTest accepts only ASCII letters, digits and underscores in
                             // these names, so the Chinese parameter can't name its own run and
                             // the index picks the word.
                             return std::string(info.index == 0 ? "English" : "Chinese");
                         });

}  // namespace
}  // namespace MenuTest

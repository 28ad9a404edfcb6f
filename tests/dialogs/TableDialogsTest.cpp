// The round-end confirmation and the opponent search.
#include <gmock/gmock.h>

#include "DialogFixture.h"
#include "play/dialogs/MatchingScene.h"
#include "play/dialogs/RoundEndConfirm.h"
#include "rules/Team.h"
#include "screens/dialogs/ConfirmScene.h"

namespace DialogTest {
namespace {

using Spades::Scenes::ConfirmScene;
using Spades::Scenes::MatchingScene;

// Drives two dialogs above an open table and checks that each leaves the table as it found it. The
// round-end tests build a score result, show the confirmation and count its continue callback,
// since tapping, the back key and closing from outside must not all act alike. The search tests
// run the opponent search as a routine and step simulated time around its deadlines, so the order
// of runs, taps and reachability changes is part of what they check.
class TableDialogsTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        table_ = OpenTable();
    }
    // Teams are stored in the reverse of the argument order: Result(3, 62, 183, -50, 71) puts
    // -50/71 at index 0 and 62/183, flagged as mine, at index 1.
    static Spades::Data::TeamRoundResult Result(int round, int usRound, int usTotal, int themRound,
                                                int themTotal) {
        Spades::Data::TeamRoundResult result;
        result.Round = round;
        for (bool mine : {false, true}) {  // the human's team second: the dialog finds it by its flag
            auto t = std::make_unique<Spades::Data::Team>();
            t->IsMyTeam = mine;
            t->RoundScore = mine ? usRound : themRound;
            t->MatchScore = mine ? usTotal : themTotal;
            result.Teams.push_back(std::move(t));
        }
        return result;
    }
    // A wrong path yields "<missing>", so the comparison fails with a readable value instead of
    // dereferencing null. The scene itself must not be null.
    static std::string TextOf(BaseScene* scene, const std::string& path) {
        Engine::Node* n = scene->GetNode().Find(path);
        return n ? n->DisplayText() : "<missing>";
    }
    BaseScene* table_ = nullptr;
};

TEST_F(TableDialogsTest, RoundEndShowsBothTeamsAndContinuesOnce) {
    int continued = 0;
    ConfirmScene* dialog =
        Spades::Misc::ShowRoundEndConfirm(Result(3, 62, 183, -50, 71), false, [&] { ++continued; });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, "Root/Title"), "Round 3");
    // Round scores carry an explicit plus when positive, while totals are shown bare.
    EXPECT_EQ(TextOf(dialog, "Root/Content/Scores/Us/Round"), "+62");
    EXPECT_EQ(TextOf(dialog, "Root/Content/Scores/Us/Total"), "183");
    EXPECT_EQ(TextOf(dialog, "Root/Content/Scores/Them/Round"), "-50");
    EXPECT_EQ(TextOf(dialog, "Root/Content/Scores/Them/Total"), "71");
    EXPECT_FALSE(dialog->GetNode().Find("Root/Buttons/No")->Active());
    Run(0.35);
    Tap(dialog, "Root/Buttons/Yes");
    // The second tap and the back key arrive after the dialog was answered, so the count must stay
    // at 1.
    Tap(dialog, "Root/Buttons/Yes");
    Back();
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(Default().GetTopScene(), table_);
}

TEST_F(TableDialogsTest, MatchEndTitleSaysWhoWonAndTheBackKeyContinues) {
    struct Case {
        int us, them;
        const char* title;
    };
    // The round scores are 80 to 40 in both cases, so the 120 to 505 case shows that the title
    // follows the match totals, not the round.
    for (const Case& c : {Case{510, 320, "you_won"}, Case{120, 505, "you_lost"}}) {
        int continued = 0;
        ConfirmScene* dialog =
            Spades::Misc::ShowRoundEndConfirm(Result(9, 80, c.us, 40, c.them), true, [&] { ++continued; });
        EXPECT_EQ(TextOf(dialog, "Root/Title"), Quillmere::Localization::GetText(c.title));
        EXPECT_EQ(TextOf(dialog, "Root/Buttons/Yes/Label"), Quillmere::Localization::GetText("new_game"));
        Run(0.35);
        Back();
        EXPECT_EQ(continued, 1);
        Run(0.35);
    }
}

TEST_F(TableDialogsTest, RoundEndClosedFromOutsideDoesNotContinue) {
    int continued = 0;
    Spades::Misc::ShowRoundEndConfirm(Result(1, 10, 10, 20, 20), false, [&] { ++continued; });
    Run(0.35);
    EXPECT_TRUE(Spades::Misc::CloseRoundEndConfirm());
    // No time passes between the two calls, so a dialog already told to close must count as closed
    // at once.
    EXPECT_FALSE(Spades::Misc::CloseRoundEndConfirm());
    Run(0.35);
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 1u);
}

// Held as a local in each test, so the runner and any routine still in it are destroyed before the
// fixture's teardown.
class SearchRun {
  public:
    Engine::RoutineRunner runner;
};

TEST_F(TableDialogsTest, OpponentSearchTakesFiveSecondsAndClosesItself) {
    SearchRun run;
    run.runner.Start("Search", MatchingScene::Run());
    // The routine needs a frame to put its scene on top before it can be looked up.
    Frames(1);
    auto* search = dynamic_cast<MatchingScene*>(Default().GetTopScene());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(TextOf(search, "Root/Text"), Quillmere::Localization::GetText("seatch_opponent"));
    EXPECT_TRUE(search->GetNode().Find("Root/Close")->Active());
    // With the frame already run, this stops one frame short of 3 s, and the next run ends one
    // frame past it, pinning the moment of finding.
    Run(3.0 - 2 * kFrame);
    EXPECT_FALSE(search->Found());
    Run(2 * kFrame);
    EXPECT_TRUE(search->Found());
    EXPECT_EQ(TextOf(search, "Root/Text"), Quillmere::Localization::GetText("opponent_found"));
    EXPECT_FALSE(search->GetNode().Find("Root/Close")->Active());
    EXPECT_EQ(search->GetNode().Find("Root/Signal")->Image().sprite, "menuSharedAtlas[signal_4]");
    // 3 s of searching plus these 2 s make the five after which the routine ends.
    Run(2.0);
    EXPECT_FALSE(run.runner.IsRunning("Search"));
    EXPECT_EQ(Default().GetTopScene(), table_);
}

TEST_F(TableDialogsTest, OpponentSearchWaitsWhileTheNetworkDialogIsOpen) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::NotReachable);
    SearchRun run;
    run.runner.Start("Search", MatchingScene::Run());
    Frames(1);
    auto* search = dynamic_cast<MatchingScene*>(Default().GetTopScene());
    Run(0.5);
    Tap(search, "Root/Close");
    ConfirmScene* network = ConfirmScene::NetWorkErrorScene();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(TextOf(network, "Root/Content/Desc"), Quillmere::Localization::GetText("check_network_desc2"));
    Run(5.0);  // 3 s of search, then one 3 s re-check still with the dialog up
    EXPECT_FALSE(search->Found());
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Tap(network, "Root/Buttons/Retry");
    // About 5.5 s have passed, so this reaches 6.4 s: beyond the re-check, yet before the scene
    // would close itself 2 s after finding, so the search pointer can still be read.
    Run(0.9);  // the re-check at 6 s
    EXPECT_TRUE(search->Found());
}

}  // namespace
}  // namespace DialogTest

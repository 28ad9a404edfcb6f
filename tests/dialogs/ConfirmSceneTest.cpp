// ConfirmScene in its forms: the text confirmation, the blind-nil offer, the mode chooser with its
// warning, and the network-error dialog. Every answer is a tap on the dialog's button node.
#include <gmock/gmock.h>

#include "DialogFixture.h"
#include "content/localization/LocalizationHelper.h"
#include "screens/dialogs/ConfirmScene.h"

namespace DialogTest {
namespace {

using Quillmere::Localization::GetText;
using Spades::Scenes::ConfirmScene;

// Drives the dialogs by taps on a manual clock, over a plain table that stays as the scene
// underneath. A typical test shows a dialog, runs 0.35 s so that its opening effect ends, taps a
// button by node path, and reads the outcome from the callback's records, the scene stack or the
// current game. The screen opener is state shared through ConfirmScene::Screens(): SetUp replaces
// it with a recorder, so a started match leaves an address in opened_ instead of a new screen, and
// TearDown resets it. Tests that depend on the network set the reachability override before the
// tap that reads it.
class ConfirmSceneTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        table_ = OpenTable();
        // The hook captures this, so it must not outlive the fixture; TearDown replaces the whole
        // struct before the base class drops the app.
        ConfirmScene::Screens().open = [this](const std::string& address) { opened_.push_back(address); };
    }
    void TearDown() override {
        ConfirmScene::Screens() = {};
        DialogFixture::TearDown();
    }
    // Gives null when the top scene is of another type, such as the table, so callers assert
    // before using it.
    ConfirmScene* Top() { return dynamic_cast<ConfirmScene*>(Default().GetTopScene()); }
    // A node that is not found counts as not shown, and the state asked for is the one in the
    // hierarchy, not just the node's own flag.
    static bool Shown(BaseScene* scene, const std::string& path) {
        Engine::Node* n = scene->GetNode().Find(path);
        return n && n->ActiveInHierarchy();
    }
    // A missing node gives a marker text, so a wrong path fails differently from an empty label.
    static std::string TextOf(BaseScene* scene, const std::string& path) {
        Engine::Node* n = scene->GetNode().Find(path);
        return n ? n->DisplayText() : "<missing>";
    }

    BaseScene* table_ = nullptr;
    std::vector<std::string> opened_;
};

TEST_F(ConfirmSceneTest, YesAndNoReportTheirLabelsAndClose) {
    for (bool chooseYes : {true, false}) {
        // A new list for each pass, so ElementsAre also proves that one tap gives exactly one
        // answer.
        std::vector<std::string> answers;
        ConfirmScene* dialog = ConfirmScene::Show("Title", "Text", "Go", "Stay",
                                                  [&](const std::string& l) { answers.push_back(l); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(TextOf(dialog, "Root/Title"), "Title");
        EXPECT_EQ(TextOf(dialog, "Root/Content/Desc"), "Text");
        EXPECT_EQ(TextOf(dialog, "Root/Buttons/Yes/Label"), "Go");
        Run(0.35);  // scale-in
        Tap(dialog, chooseYes ? "Root/Buttons/Yes" : "Root/Buttons/No");
        EXPECT_THAT(answers, testing::ElementsAre(chooseYes ? "Go" : "Stay"));
        EXPECT_EQ(Default().GetTopScene(), table_);  // leaves the stack at once, scales out
        Run(0.35);
        // The stack changes at the tap, but the node stays in the hierarchy until the closing
        // effect has run. Only after that is the table the single scene left.
        EXPECT_EQ(Default().GetScenesInHierarchy().size(), 1u);
    }
}

TEST_F(ConfirmSceneTest, EmptyNoLabelShowsOneButtonAndTheBackKeyStillAnswersIt) {
    std::vector<std::string> answers;
    ConfirmScene* dialog =
        ConfirmScene::Show("", "Only one way", "OK", "", [&](const std::string& l) { answers.push_back(l); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Shown(dialog, "Root/Buttons/Yes"));
    EXPECT_FALSE(Shown(dialog, "Root/Buttons/No"));
    // The single button is centred.
    EXPECT_NEAR(dialog->GetNode().Find("Root/Buttons/Yes")->position.x, 0, 0.5);
    Back();  // during the open effect: ignored
    EXPECT_TRUE(answers.empty());
    Run(0.35);
    Back();
    // One call with an empty string, not an absence of calls: the back key reports the No label,
    // which is empty here.
    EXPECT_THAT(answers, testing::ElementsAre(""));
    EXPECT_EQ(Default().GetTopScene(), table_);
}

TEST_F(ConfirmSceneTest, WithoutCloseOnClickTheDialogStaysAndAnswersEveryTap) {
    int yes = 0;
    // Adds 1 only for an answer that carries the Yes label, so another label would leave the count
    // short.
    ConfirmScene* dialog = ConfirmScene::Show(
        "T", "D", "Y", "N", [&](const std::string& l) { yes += l == "Y"; },
        /*closeOnClick=*/false);
    Run(0.35);
    Tap(dialog, "Root/Buttons/Yes");
    // The dialog keeps no once-only latch in this form, unlike the blind-nil offer, so the second
    // tap counts too.
    Tap(dialog, "Root/Buttons/Yes");
    EXPECT_EQ(yes, 2);
    EXPECT_EQ(Default().GetTopScene(), dialog);
}

TEST_F(ConfirmSceneTest, IconComesWithItsSpacersAndCaptionAndPushesTheTextDown) {
    ConfirmScene* dialog = ConfirmScene::Show("T", "D", "Y", "N", {});
    // The text position and panel height are taken before the icon is set, as the baseline for the
    // comparisons below.
    float descTop = dialog->GetNode().Find("Root/Content/Desc")->position.y;
    float panel = dialog->_root->RectSize().y;
    dialog->SetIcon("CommonAtlas[icon_single]", "Caption");
    for (const char* part : {"Root/Content/Icon", "Root/Content/IconUpSpan", "Root/Content/IconDownSpan",
                             "Root/Content/IconText"})
        EXPECT_TRUE(Shown(dialog, part)) << part;
    EXPECT_EQ(dialog->_icon->Image().sprite, "CommonAtlas[icon_single]");
    // The y axis points up, so text that is pushed down has a smaller y while the panel grows.
    EXPECT_LT(dialog->GetNode().Find("Root/Content/Desc")->position.y, descTop);
    EXPECT_GT(dialog->_root->RectSize().y, panel);
    // An empty caption hides only the caption; the icon keeps its place.
    dialog->SetIcon("CommonAtlas[icon_single]", "");
    EXPECT_FALSE(Shown(dialog, "Root/Content/IconText"));
    // An empty sprite removes the icon together with both spacers, and the panel must return to
    // its starting height rather than keep the added space.
    dialog->SetIcon("", "");
    for (const char* part : {"Root/Content/Icon", "Root/Content/IconUpSpan", "Root/Content/IconDownSpan"})
        EXPECT_FALSE(Shown(dialog, part)) << part;
    EXPECT_FLOAT_EQ(dialog->_root->RectSize().y, panel);
}

TEST_F(ConfirmSceneTest, BlindNilOfferAnswersOnceAndTurnOffSwitchesTheOptionOff) {
    struct Case {
        const char* button;
        std::vector<std::string> calls;
        bool blindNilAfter;
    };
    // SeeCards and TurnOff report the same two calls in the same order; only the option left in
    // the game data tells them apart.
    for (const Case& c : {Case{"Root/Buttons/BlindNil", {"blindNil", "done"}, true},
                          Case{"Root/Buttons/SeeCards", {"seeCards", "done"}, true},
                          Case{"Root/Buttons/TurnOff", {"seeCards", "done"}, false}}) {
        // Each pass starts with the option on, so a false afterwards can only come from the button
        // tapped.
        Data().BlindNil = true;
        std::vector<std::string> calls;
        auto* offer = Default().Popup<ConfirmScene>(ConfirmScene::kBlindNilAddress, SceneEffects::ScaleIn());
        ASSERT_NE(offer, nullptr);
        offer->OnBlindNil([&] { calls.push_back("blindNil"); }, [&] { calls.push_back("seeCards"); },
                          [&] { calls.push_back("done"); });
        Run(0.35);
        Tap(offer, c.button);
        Tap(offer, "Root/Buttons/BlindNil");  // a second tap before the caller closes it
        // The list is compared whole and in order: the choice comes before "done", and a second
        // accepted tap would make it four entries long instead of two.
        EXPECT_EQ(calls, c.calls) << c.button;
        EXPECT_EQ(Data().BlindNil, c.blindNilAfter) << c.button;
        EXPECT_EQ(Default().GetTopScene(), offer) << "the offer does not close itself";
        Default().Close(offer);
        Run(0.1);
    }
}

TEST_F(ConfirmSceneTest, NetworkDialogIsUniqueAndRetryShakesUntilTheNetworkIsBack) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::NotReachable);
    int successes = 0;
    ConfirmScene* dialog = ConfirmScene::PopNetworkError(false, [&] { ++successes; });
    ASSERT_NE(dialog, nullptr);
    // While one network dialog is open, a further request gives null and adds nothing, so the
    // stack stays at two scenes: the table and the first dialog.
    EXPECT_EQ(ConfirmScene::PopNetworkError(false), nullptr);
    EXPECT_EQ(ConfirmScene::NetWorkErrorScene(), dialog);
    EXPECT_EQ(Default().SceneCount(), 2);
    EXPECT_EQ(TextOf(dialog, "Root/Content/Desc"), GetText("check_network_desc"));
    EXPECT_EQ(TextOf(dialog, "Root/Buttons/Second/Label"), GetText("close"));
    Run(0.35);

    // Retry while offline keeps the dialog on the stack but plays it out and in again. At 0.1 s it
    // is transparent and below 0.75 scale, at 0.3 s its scale is near 0, and at 0.65 s scale and
    // opacity are back at 1. The success callback is not called.
    Tap(dialog, "Root/Buttons/Retry");
    Run(0.1);
    EXPECT_NEAR(dialog->_root->opacity, 0, 1e-4);
    EXPECT_LT(dialog->_root->scale.x, 0.75f);
    Run(0.2);
    EXPECT_NEAR(dialog->_root->scale.x, 0, 0.05);
    Run(0.35);
    EXPECT_FLOAT_EQ(dialog->_root->scale.x, 1);
    EXPECT_FLOAT_EQ(dialog->_root->opacity, 1);
    EXPECT_EQ(Default().GetTopScene(), dialog);
    EXPECT_EQ(successes, 0);

    // The network is back before the second retry, so this tap calls the success callback once,
    // closes the dialog and clears the pointer to it.
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    Tap(dialog, "Root/Buttons/Retry");
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(ConfirmScene::NetWorkErrorScene(), nullptr);
    EXPECT_EQ(Default().GetTopScene(), table_);
    Run(0.35);
    EXPECT_NE(ConfirmScene::PopNetworkError(false), nullptr) << "a closed dialog can open again";
}

TEST_F(ConfirmSceneTest, OfflineNetworkDialogOffersASinglePlayerMatch) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::NotReachable);
    // Starts from the multi-team game, so finding the team game afterwards proves that the button
    // made the switch.
    Data().SwitchToMultiTeamGame();
    ConfirmScene* dialog = ConfirmScene::PopNetworkError(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TextOf(dialog, "Root/Content/Desc"), GetText("check_network_desc2"));
    EXPECT_EQ(TextOf(dialog, "Root/Buttons/Second/Label"), GetText("signleplayer"));
    Run(0.35);
    Tap(dialog, "Root/Buttons/Second");
    EXPECT_EQ(Data().GetCurrentGame(), Data().teamGame());
    EXPECT_THAT(opened_, testing::ElementsAre(ConfirmScene::Screens().team));
    EXPECT_EQ(ConfirmScene::NetWorkErrorScene(), nullptr);
}

TEST_F(ConfirmSceneTest, ModeChooserOpensTheWarningAndTheWarningStartsTheMatch) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    ConfirmScene* chooser = ConfirmScene::ShowNewGame();
    ASSERT_NE(chooser, nullptr);
    Run(0.35);
    // The choice replaces the chooser with a warning and starts nothing yet; the count of two is
    // the table and the warning.
    Tap(chooser, "Root/Modes/Multi");
    ConfirmScene* warning = Top();
    ASSERT_NE(warning, nullptr);
    EXPECT_NE(warning, chooser);
    EXPECT_EQ(Default().SceneCount(), 2) << "the chooser closed";
    EXPECT_EQ(TextOf(warning, "Root/Buttons/Yes/Label"), GetText("new_game"));
    Run(0.35);
    Tap(warning, "Root/Buttons/Yes");
    // Starting the match has two effects, both checked: the current game is switched and one
    // screen address is opened.
    EXPECT_EQ(Data().GetCurrentGame(), Data().multiTeamGameRecord());
    EXPECT_THAT(opened_, testing::ElementsAre(ConfirmScene::Screens().multiTeam));
    EXPECT_EQ(Default().GetTopScene(), table_);
}

TEST_F(ConfirmSceneTest, MultiplayerWithoutNetworkAsksForItFirst) {
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::NotReachable);
    ConfirmScene* warning = ConfirmScene::ShowNewGameConfirm(true);
    Run(0.35);
    Tap(warning, "Root/Buttons/Yes");
    ConfirmScene* network = ConfirmScene::NetWorkErrorScene();
    ASSERT_NE(network, nullptr);
    // Without a network the Yes tap leads to the network dialog and the match is held back.
    EXPECT_TRUE(opened_.empty());
    Run(0.35);
    Platform::SetInternetReachabilityOverride(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    // A successful retry carries on with the postponed start, so the player does not have to tap
    // Yes again.
    Tap(network, "Root/Buttons/Retry");
    EXPECT_THAT(opened_, testing::ElementsAre(ConfirmScene::Screens().multiTeam));
}

TEST_F(ConfirmSceneTest, ChooserCloseAndWarningCancelOnlyClose) {
    ConfirmScene* chooser = ConfirmScene::ShowNewGame();
    Run(0.35);
    Tap(chooser, "Root/Close");
    EXPECT_EQ(Default().GetTopScene(), table_);
    Run(0.35);
    ConfirmScene* warning = ConfirmScene::ShowNewGameConfirm(false);
    Run(0.35);
    Tap(warning, "Root/Buttons/No");
    EXPECT_EQ(Default().GetTopScene(), table_);
    EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace DialogTest

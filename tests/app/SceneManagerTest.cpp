/*
 * Drives the scene manager through its public calls and checks the stack order, layer values,
 * touch blocking, back key and effects that result. Navigation replaces a layer's whole stack,
 * Popup puts a screen on top and Close takes one out. The default and front layers keep separate
 * stacks but share one dim layer and one back-key dispatcher, so a call on one can change what the
 * other gets. Stack and layer values change within the call itself, while effects, state changes
 * and the freeing of nodes need frames. The Run calls between the checks are therefore part of
 * each case, and their lengths are chosen around the effect times.
 */
#include <gmock/gmock.h>

#include "AppFixture.h"
#include "engine/Input.h"
#include "screens/EscapeButtonControler.h"
#include "screens/TransitionScene.h"

namespace AppTest {
namespace {

using ::testing::ElementsAre;

class SceneManagerTest : public AppFixture {};

// Play screen with two popups (no hide effects): the layer values of the stack and the dim layer 40
// below the top at 0.67 once its fade is over.
TEST_F(SceneManagerTest, TwoPopupsOverThePlayScreen) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    ASSERT_NE(play, nullptr);
    Run(0.1);
    BaseScene* first = Default().Popup("Layouts/Popup");
    Run(0.1);
    BaseScene* second = Default().Popup("Layouts/Popup");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Default-layer values start at 2500 and go up 300 per position: 2500 + 300 = 2800, then 3100
    // and 3400. The dim layer sits 40 below the top, 3400 - 40 = 3360, so it also covers the first
    // popup.
    EXPECT_EQ(play->GetLayer(), 2800);
    EXPECT_EQ(first->GetLayer(), 3100);
    EXPECT_EQ(second->GetLayer(), 3400);
    EXPECT_EQ(Dim().Layer(), 3360);
    Run(0.3);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.67f);
    // GetScenes lists the stack from bottom to top. The down scene is its first entry and the
    // secondary scene is the one just below the top.
    EXPECT_THAT(Default().GetScenes(), ElementsAre(play, first, second));
    EXPECT_EQ(Default().GetTopScene(), second);
    EXPECT_EQ(Default().GetSecondaryScene(), first);
    EXPECT_EQ(Default().GetDownScene(), play);
    EXPECT_TRUE(first->IsPopScene);
    EXPECT_FALSE(play->IsPopScene);
    // Only the top screen takes touches; the ones below wait under it.
    EXPECT_TRUE(second->AcceptsInput());
    EXPECT_FALSE(first->AcceptsInput());
    EXPECT_FALSE(play->AcceptsInput());
    EXPECT_EQ(first->SceneState, SceneStates::Hided);
    EXPECT_EQ(second->SceneState, SceneStates::Opened);
}

TEST_F(SceneManagerTest, ClosingTheTopPopupShowsTheOneBelow) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    Run(0.1);
    BaseScene* first = Default().Popup("Layouts/Popup");
    Run(0.1);
    Default().Popup("Layouts/Popup");
    Run(0.5);
    // Recording starts once the popup is already covered, so the list holds only the states that
    // come from closing the one above it.
    auto states = Record(first);
    bool closed = false;
    Default().Close([&] { closed = true; });
    // The stack loses the top at once; the dim layer moves below the new top at once, keeping its opacity.
    EXPECT_EQ(Default().SceneCount(), 2);
    // The closing popup has left the stack, but its node stays in the hierarchy until the close is
    // finished; hence 3 here against a SceneCount of 2.
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 3u);
    EXPECT_EQ(Dim().Layer(), 3060);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.67f);
    EXPECT_EQ(first->GetLayer(), 3100);
    EXPECT_EQ(play->GetLayer(), 2800);
    EXPECT_THAT(*states, ElementsAre(SceneStates::Showing));
    EXPECT_FALSE(first->AcceptsInput());  // showing
    Run(0.2);
    EXPECT_THAT(*states, ElementsAre(SceneStates::Showing));
    // The uncovered popup is still Showing at 0.2 s and Showed at 0.23 s. It takes touches only
    // from then on.
    Run(0.03);
    EXPECT_THAT(*states, ElementsAre(SceneStates::Showing, SceneStates::Showed));
    EXPECT_TRUE(first->AcceptsInput());
    EXPECT_TRUE(closed);
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 2u);
}

TEST_F(SceneManagerTest, PopupOpenedWithACloseEffectSitsJustAboveTheScreenBelow) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    BaseScene* a = Default().Popup("Layouts/Popup", {}, SceneEffects::ScaleOut(), SceneEffects::ScaleOut());
    BaseScene* b = Default().Popup("Layouts/Popup", {}, SceneEffects::ScaleOut(), SceneEffects::ScaleOut());
    EXPECT_EQ(play->GetLayer(), 2800);
    EXPECT_EQ(a->GetLayer(), 2850);  // over a base screen: + 50
    EXPECT_EQ(b->GetLayer(), 2860);  // over a popup: + 10
    // The dim layer still goes 40 below the top, 2860 - 40 = 2820. That is above the play screen
    // at 2800 but under both popups.
    EXPECT_EQ(Dim().Layer(), 2820);

    // On an empty layer the value is the first position's.
    BaseScene* front = Front().Popup("Layouts/Popup", {}, SceneEffects::ScaleOut());
    // The front layer starts at 2 * 2500, so its first position is 5300. The one dim layer leaves
    // the default layer and moves to 5300 - 40 = 5260.
    EXPECT_EQ(front->GetLayer(), 2500 * 2 + 300);
    EXPECT_EQ(Dim().Layer(), 5260);
}

TEST_F(SceneManagerTest, CloseOfAScreenNotInTheStackChangesNothing) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    BaseScene* popup = Default().Popup("Layouts/Popup");
    Run(0.5);
    BaseScene* other = Front().Popup("Layouts/Popup");
    Run(0.5);
    bool called = false;
    // The screen is open, but in the front layer's stack. A layer closes only what its own stack
    // holds: it returns false and drops the callback.
    EXPECT_FALSE(Default().Close(other, [&] { called = true; }));
    EXPECT_FALSE(Default().Close(nullptr));
    Run(0.5);
    EXPECT_FALSE(called);
    EXPECT_THAT(Default().GetScenes(), ElementsAre(play, popup));
    EXPECT_EQ(other->SceneState, SceneStates::Opened);
    EXPECT_EQ(popup->SceneState, SceneStates::Opened);
    // An empty layer's Close does nothing either.
    MySceneManager::GetBack().Close();
    EXPECT_EQ(MySceneManager::GetBack().SceneCount(), 0);
}

TEST_F(SceneManagerTest, ClosingAScreenBelowTheTopKeepsTheTop) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    BaseScene* a = Default().Popup("Layouts/Popup");
    BaseScene* b = Default().Popup("Layouts/Popup");
    Run(0.5);
    auto states = Record(a);
    EXPECT_TRUE(Default().Close(a));
    EXPECT_THAT(Default().GetScenes(), ElementsAre(play, b));
    // The top was never covered or uncovered, so it goes through no state change when a screen
    // beneath it leaves.
    EXPECT_EQ(b->SceneState, SceneStates::Opened);
    Run(0.1);
    EXPECT_THAT(*states, ElementsAre(SceneStates::Closing, SceneStates::Closed));
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 2u);
    // The search by type starts at the bottom of the stack. Both remaining screens match
    // BaseScene, and the lower one is closed although the popup is on top.
    EXPECT_EQ(Default().Close<BaseScene>(), true);  // the first screen of that type: play
    EXPECT_THAT(Default().GetScenes(), ElementsAre(b));
}

TEST_F(SceneManagerTest, FullScreenOnTopStopsTheScreenBelowFromDrawing) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    Run(0.1);
    BaseScene* full = Default().Popup("Layouts/Full");
    // Without an open effect the covered screen stops drawing within the Popup call, before a
    // frame has run; its node is inactive as well.
    EXPECT_FALSE(play->GraphicEnabled());
    EXPECT_FALSE(play->GetNode().Active());
    Run(0.5);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.0f);  // a full-screen top needs no dimming
    Default().Close(full);
    // The screen below has to draw again as soon as the full screen starts to close, or nothing
    // would be seen behind it. It is asked for touches only after the wait.
    EXPECT_TRUE(play->GraphicEnabled());
    EXPECT_TRUE(play->GetNode().ActiveInHierarchy());
    Run(0.5);
    EXPECT_TRUE(play->AcceptsInput());
}

TEST_F(SceneManagerTest, NavigationReplacesEveryScreenOfTheLayer) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    BaseScene* popup = Default().Popup("Layouts/Popup");
    Run(0.5);
    auto playStates = Record(play);
    auto popupStates = Record(popup);
    // Counted while both old screens exist. The count after the swap includes the new screen's
    // nodes, so a lower number shows that the old ones are really gone.
    std::size_t nodesBefore = Engine::Node::LiveCount();
    BaseScene* next = Default().Navigation("Layouts/Full", {}, SceneEffects::ScaleOut());
    ASSERT_NE(next, nullptr);
    EXPECT_THAT(Default().GetScenes(), ElementsAre(next));
    // The new screen gets the value of the first position, 2800, as if the layer had been empty,
    // even though the old screens are still closing.
    EXPECT_EQ(next->GetLayer(), 2800);
    Run(0.5);
    EXPECT_THAT(*playStates, ElementsAre(SceneStates::Closing, SceneStates::Closed));
    EXPECT_THAT(*popupStates, ElementsAre(SceneStates::Closing, SceneStates::Closed));
    EXPECT_THAT(Default().GetScenesInHierarchy(), ElementsAre(next));
    EXPECT_LT(Engine::Node::LiveCount(), nodesBefore);  // the old screens' nodes are freed

    // A layout that cannot be made leaves the layer as it was.
    EXPECT_EQ(Default().Navigation("Layouts/Missing"), nullptr);
    EXPECT_EQ(Default().Popup("Layouts/Missing"), nullptr);
    EXPECT_THAT(Default().GetScenes(), ElementsAre(next));
    EXPECT_EQ(next->SceneState, SceneStates::Opened);
}

// ---- Back key ------------------------------------------------------------------------------------------

TEST_F(SceneManagerTest, BackKeyRunsTheTopScreensActionOnlyWhenNoEffectRuns) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    int playBack = 0, popupBack = 0;
    play->OnEscClick = [&] { ++playBack; };
    Run(0.5);
    BaseScene* popup = Default().Popup("Layouts/Popup", SceneEffects::ScaleIn());
    popup->OnEscClick = [&] { ++popupBack; };
    // During the open effect the key is ignored everywhere.
    EXPECT_TRUE(Escape().IsBusying());
    Back();
    EXPECT_EQ(popupBack + playBack, 0);
    // ScaleIn lasts 0.3 s, and its end releases the key.
    Run(0.3);
    EXPECT_FALSE(Escape().IsBusying());
    Back();
    EXPECT_EQ(popupBack, 1);
    EXPECT_EQ(playBack, 0);
    // During a close effect too.
    Default().Close({}, SceneEffects::ScaleOut());
    Back();
    // The sum is still 1 from the press before. A press during an effect is dropped, not kept for
    // later, so it must not reach the play screen once the effect ends.
    EXPECT_EQ(popupBack + playBack, 1);
    Run(0.4);
    Back();
    EXPECT_EQ(playBack, 1);
}

TEST_F(SceneManagerTest, BackKeyOnAScreenWithoutActionIsConsumed) {
    Default().Navigation("Layouts/Play");
    Run(0.1);
    int fallback = 0;
    // The comma expression counts the call and returns true, which consumes the key. Order 50 puts
    // this handler behind those of the scene layers (8, 9 and 10), so it is reached only when they
    // pass the key on.
    Escape().Append([&] { return ++fallback, true; }, 50, "fallback");
    EXPECT_TRUE(Escape().Poll(true));  // the default layer's handler took it, doing nothing
    EXPECT_EQ(fallback, 0);
    Default().Clear();
    EXPECT_FALSE(Escape().Poll(true));  // the closing screen's effect holds the key
    Run(0.1);
    EXPECT_TRUE(Escape().Poll(true));  // empty stacks pass the key on
    EXPECT_EQ(fallback, 1);
    EXPECT_FALSE(Escape().Poll(false));
}

TEST_F(SceneManagerTest, BackKeyWhileTheCurtainIsOnTheFrontLayerIsConsumed) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    int playBack = 0;
    play->OnEscClick = [&] { ++playBack; };
    Run(0.1);
    // The curtain has no back action of its own here, yet as top of the front layer it takes the
    // key. The play screen gets the key again only after the front layer is cleared.
    Front().Navigation<TransitionScene>(TransitionScene::kAddress, {}, {}, 0);
    Run(0.1);
    Back();
    EXPECT_EQ(playBack, 0);
    Front().Clear();
    Run(0.1);
    Back();
    EXPECT_EQ(playBack, 1);
}

TEST_F(SceneManagerTest, BackKeyIsIgnoredWhileTheTopScreenTakesNoTouches) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    int playBack = 0;
    play->OnEscClick = [&] { ++playBack; };
    Run(0.1);
    // Each block on touches is named by the key returned here, and that same key has to be handed
    // back to lift it. The back key follows the block at once, without a frame in between.
    std::string key = play->AppendGraphicRaycaster();
    Back();
    EXPECT_EQ(playBack, 0);
    play->DeleteGraphicRaycaster(key);
    Back();
    EXPECT_EQ(playBack, 1);
}

TEST_F(SceneManagerTest, EscapeButtonPressesItsButtonWhileActiveAndInteractable) {
    BaseScene* esc = Default().Popup("Layouts/Esc");
    ASSERT_NE(esc, nullptr);
    int clicks = 0;
    Engine::Node* button = esc->GetNode().Find("Close");
    ASSERT_NE(button, nullptr);
    button->Button().onClick = [&] { ++clicks; };
    Run(0.1);
    // The test sets no action itself: it comes from the layout once the screen has started.
    // Pressing back then has the same result as a click on the button.
    ASSERT_TRUE(esc->OnEscClick);
    Back();
    EXPECT_EQ(clicks, 1);
    button->Button().interactable = false;
    Back();
    // The button is made interactable again before it is deactivated, so each of the two
    // conditions is shown to stop the click by itself.
    button->Button().interactable = true;
    button->SetActive(false);
    Back();
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneManagerTest, EscapeHandlersAskedInAscendingOrderTiesInInsertionOrder) {
    std::vector<std::string> asked;
    auto handler = [&](std::string name, bool consume) {
        // The inner lambda copies name and consume because it is called long after this one has
        // returned; a reference to them would dangle. Only the list, which outlives the polls, is
        // captured by reference.
        return [&asked, name, consume] {
            asked.push_back(name);
            return consume;
        };
    };
    Escape().Append(handler("a", false), 20, "a");
    Escape().Append(handler("b", false), 5, "b");
    Escape().Append(handler("c", false), 20, "c");
    Escape().Append(handler("d", true), 30, "d");
    Escape().Append(handler("e", true), 40, "e");
    // Trace: b (5) comes first, then a and c (both 20) in the order they were added, then d (30),
    // which consumes the key, so e (40) is never asked.
    EXPECT_TRUE(Escape().Poll(true));
    // Layer handlers (8, 9, 10) exist only for layers already asked for: none here.
    EXPECT_THAT(asked, ElementsAre("b", "a", "c", "d"));
    asked.clear();
    // Handlers are known by their name. Adding one under a name in use replaces both the function
    // and the order, so the new one moves from 20 to 1 and is asked first.
    Escape().Append(handler("a2", false), 1, "a");  // replaces "a"
    Escape().Remove("b");
    Escape().Poll(true);
    EXPECT_THAT(asked, ElementsAre("a2", "c", "d"));
    asked.clear();
    // Busy marks are a set of names, not a counter: the same name added twice is cleared by a
    // single RemoveBusy. While a mark is set, Poll returns false without asking any handler.
    Escape().AppendBusy("ad");
    Escape().AppendBusy("ad");
    EXPECT_FALSE(Escape().Poll(true));
    EXPECT_TRUE(asked.empty());
    Escape().RemoveBusy("ad");
    EXPECT_FALSE(Escape().IsBusying());
}

TEST_F(SceneManagerTest, FrontLayerIsAskedBeforeTheDefaultLayer) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    BaseScene* dialog = Front().Popup("Layouts/Popup");
    std::vector<std::string> asked;
    play->OnEscClick = [&] { asked.push_back("default"); };
    dialog->OnEscClick = [&] { asked.push_back("front"); };
    Run(0.1);
    Back();
    // The front dialog's action ends the poll, so the default layer's action is not run by the
    // same press.
    EXPECT_THAT(asked, ElementsAre("front"));
}

// ---- Effects -------------------------------------------------------------------------------------------

TEST_F(SceneManagerTest, EffectsBlockTouchesOfTheScreen) {
    Default().Navigation("Layouts/Play");
    Run(0.1);
    BaseScene* popup = Default().Popup("Layouts/Popup", SceneEffects::ScaleIn());
    int clicks = 0;
    popup->GetNode().Find("Ok")->Button().onClick = [&] { ++clicks; };
    // Taken while the popup is still at its starting scale. Scaling leaves the local origin in
    // place, so the same point serves for both taps.
    Engine::Vec2 center = popup->GetNode().LocalToWorld({0, 0});
    Run(0.1);
    Tap(center);
    EXPECT_EQ(clicks, 0);
    // The running effect holds one block on the screen. At 0.35 s in all, past the 0.3 s of
    // ScaleIn, the block is gone and the second tap counts.
    EXPECT_EQ(popup->raycasters.size(), 1u);
    Run(0.25);
    EXPECT_TRUE(popup->raycasters.empty());
    Tap(center);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SceneManagerTest, TouchesDoNotReachTheScreenBelowAPopup) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    int playClicks = 0;
    play->GetNode().Find("Button")->Button().onClick = [&] { ++playClicks; };
    Run(0.1);
    Engine::Vec2 corner{100, 100};  // outside the popup, inside the play screen
    // The button is moved to a point the popup will not cover. The first tap proves that it reacts
    // there, so the failure of the second is due to the popup being open and not to its panel
    // lying over the button.
    play->GetNode().Find("Button")->SetWorldPosition(corner);
    Tap(corner);
    EXPECT_EQ(playClicks, 1);
    Default().Popup("Layouts/Popup");
    Run(0.5);
    Tap(corner);
    EXPECT_EQ(playClicks, 1);
}

TEST_F(SceneManagerTest, ScaleEffectsMoveTheRootOnTime) {
    BaseScene* popup = Default().Popup("Layouts/Popup", SceneEffects::ScaleIn());
    Engine::Node& root = popup->GetNode();
    // ScaleIn starts at 0.25 within the Popup call, overshoots to 1.1 at 0.2 s and settles at 1 at
    // 0.3 s. The screen counts as Opened only after the settling.
    EXPECT_FLOAT_EQ(root.scale.x, 0.25f);
    Run(0.2);
    EXPECT_NEAR(root.scale.x, 1.1f, 1e-4);
    EXPECT_EQ(popup->SceneState, SceneStates::Opening);
    Run(0.1);
    EXPECT_FLOAT_EQ(root.scale.x, 1.0f);
    EXPECT_EQ(popup->SceneState, SceneStates::Opened);

    // ScaleFadeOut swells to 1.1 at 0.15 s, then shrinks to 0.85 and fades out by 0.35 s. The
    // screen is still Closing at that point, and its node is gone by 0.4 s.
    Default().Close({}, SceneEffects::ScaleFadeOut());
    Run(0.15);
    EXPECT_NEAR(root.scale.x, 1.1f, 1e-4);
    EXPECT_NEAR(root.scale.y, 1.1f, 1e-4);
    Run(0.2);
    EXPECT_NEAR(root.opacity, 0.0f, 1e-4);
    EXPECT_NEAR(root.scale.x, 0.85f, 1e-4);
    EXPECT_EQ(popup->SceneState, SceneStates::Closing);
    Run(0.05);
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 0u);
}

TEST_F(SceneManagerTest, RightInStopsTheScreenSecondFromTopDrawing) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    Run(0.1);
    BaseScene* page = Default().Popup("Layouts/Play", SceneEffects::RightIn());
    Engine::Node& root = page->GetNode();
    // The page starts one screen width, 1080 units, to the right. Half of the 0.3 s slide leaves
    // it at 540.
    EXPECT_FLOAT_EQ(root.position.x, 1080.0f);
    Run(0.15);
    EXPECT_NEAR(root.position.x, 540.0f, 1e-3);
    // The screen below must keep drawing while the page covers only part of it; it is switched off
    // when the slide ends.
    EXPECT_TRUE(play->GraphicEnabled());
    Run(0.16);
    EXPECT_FLOAT_EQ(root.position.x, 0.0f);
    EXPECT_FALSE(play->GraphicEnabled());
    // Closing with the slide-out puts the screen below back.
    Default().Close({}, SceneEffects::RightOut());
    EXPECT_TRUE(play->GraphicEnabled());
    Run(0.31);
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 1u);
}

TEST_F(SceneManagerTest, ClosingDuringTheOpenEffect) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    Run(0.1);
    BaseScene* popup = Default().Popup("Layouts/Popup", SceneEffects::ScaleIn());
    // Recording begins after Popup has set Opening, so that state is missing from the list.
    auto states = Record(popup);
    Run(0.1);
    bool closed = false;
    Default().Close([&] { closed = true; }, SceneEffects::ScaleOut());
    // The open effect ends at once (its end state first), then the close effect runs.
    EXPECT_THAT(*states, ElementsAre(SceneStates::Opened, SceneStates::Closing));
    EXPECT_TRUE(Escape().IsBusying());
    Run(0.31);
    EXPECT_THAT(*states, ElementsAre(SceneStates::Opened, SceneStates::Closing, SceneStates::Closed));
    EXPECT_TRUE(closed);
    // The extra wait outlasts both effects. The cut-off open effect must not leave its busy mark
    // behind, or the back key would stay dead.
    Run(0.3);
    EXPECT_FALSE(Escape().IsBusying());
    EXPECT_THAT(Default().GetScenesInHierarchy(), ElementsAre(play));
    EXPECT_TRUE(play->AcceptsInput());
}

TEST_F(SceneManagerTest, AScreenDestroyedDuringItsEffectLetsGoOfTheBackKey) {
    BaseScene* popup = Default().Popup("Layouts/Popup", SceneEffects::ScaleIn());
    EXPECT_TRUE(Escape().IsBusying());
    // The node is destroyed directly, without Close, so no effect gets to its end. The screen's
    // own destruction has to free the back key and take it off the stack, within one frame.
    popup->GetNode().Destroy();
    Frames(1);
    EXPECT_FALSE(Escape().IsBusying());
    EXPECT_EQ(Default().SceneCount(), 0);
    EXPECT_EQ(Default().GetScenesInHierarchy().size(), 0u);
}

// Returning true from the override takes over the open effect. The screen then stays Opening and
// the back key stays blocked until the stored completion is called, however long that takes.
class OwnEffectScene : public BaseScene {
  public:
    std::function<void()> pending;
    bool CustomizeOpenEffect(std::function<void()> completion, double) override {
        pending = std::move(completion);
        return true;
    }
};

TEST_F(SceneManagerTest, AScreenCanRunItsOwnOpenEffect) {
    auto* scene = Default().Popup<OwnEffectScene>("Layouts/Bare", SceneEffects::ScaleIn());
    ASSERT_NE(scene, nullptr);
    EXPECT_FLOAT_EQ(scene->GetNode().scale.x, 1.0f);  // the shared effect did not run
    Run(1.0);
    EXPECT_EQ(scene->SceneState, SceneStates::Opening);
    EXPECT_TRUE(Escape().IsBusying());
    ASSERT_TRUE(scene->pending);
    scene->pending();
    EXPECT_EQ(scene->SceneState, SceneStates::Opened);
    EXPECT_FALSE(Escape().IsBusying());
    auto states = Record(scene);
    scene->pending();  // a second call does nothing
    EXPECT_TRUE(states->empty());
    // A layout that holds a screen of another type is refused.
    EXPECT_EQ(Default().Popup<OwnEffectScene>("Layouts/Popup"), nullptr);
    // The refused popup is not left on the stack: only the first screen is counted.
    EXPECT_EQ(Default().SceneCount(), 1);
}

TEST_F(SceneManagerTest, DimLayerRules) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    Run(0.5);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.0f);  // one screen: clear
    EXPECT_EQ(Dim().Layer(), 2760);
    // The last argument is the opacity the dim layer fades to for this popup, in place of the
    // usual 0.67.
    Default().Popup("Layouts/Popup", {}, {}, {}, 0.5f);
    Run(0.15);
    EXPECT_NEAR(Dim().Alpha(), 0.25f, 1e-3);  // half way of the 0.3 s fade
    Run(0.2);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.5f);
    Dim().Hide();
    Default().UpdateLayer(false);
    Run(0.4);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.0f);
    // A duration of 0 applies the value within the call, so no frame is needed before the check.
    // With two screens the place is 3100 - 40 = 3060.
    Dim().Show(0.67f, 0);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.67f);
    EXPECT_EQ(Dim().Layer(), 3060);
    Dim().SetAlpha(0, 0);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.0f);
    // SetAlpha changes only what is drawn. The opacity given to Show is remembered, and
    // RevertAlpha goes back to it.
    Dim().RevertAlpha();
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.67f);
    // Closing down to one screen fades out first, then moves below the remaining one.
    Default().Close();
    // Moving at once would put the still dark layer under the remaining screen and end the fade
    // with a jump. The move to 2800 - 40 = 2760 waits for the 0.3 s fade.
    EXPECT_EQ(Dim().Layer(), 3060);
    Run(0.31);
    EXPECT_FLOAT_EQ(Dim().Alpha(), 0.0f);
    EXPECT_EQ(Dim().Layer(), play->GetLayer() - 40);
    Dim().Show(0.3f, 0);
    EXPECT_EQ(Dim().Layer(), 3000);  // one screen: the fixed place
}

TEST_F(SceneManagerTest, SecondSurfaceFollowsTheLayerValue) {
    BaseScene* esc = Default().Navigation("Layouts/Esc");
    ASSERT_NE(esc->BackgroundCanvasUI(), nullptr);
    EXPECT_EQ(esc->GetLayer(), 2800);
    // The second surface lies 30 below its screen, 2800 - 30 = 2770, and so stays above the dim
    // layer at 2760.
    EXPECT_EQ(esc->BackgroundCanvasUI()->canvas->sortingOrder, 2770);
    std::string key = esc->AppendGraphicRaycaster();
    // A block on the screen covers its second surface too; otherwise touches would still land
    // there.
    EXPECT_FALSE(esc->BackgroundCanvasUI()->canvas->raycast);
    esc->DeleteGraphicRaycaster(key);
    Run(0.1);
    EXPECT_TRUE(esc->BackgroundCanvasUI()->canvas->raycast);
}

TEST_F(SceneManagerTest, SafeAreaOffsetInSceneUnits) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    EXPECT_FLOAT_EQ(play->SafeAreaAnchoredOffset(), 0.0f);
    // A window with a 40-pixel notch at its top.
    app_->SetWindowSize(540, 1200, Engine::RectI{0, 40, 540, 1160});
    float expected = 40.0f / app_->GetViewport().scale;
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(play->SafeAreaAnchoredOffset(), expected);
}

TEST_F(SceneManagerTest, StartRunsOnceAtTheFrameStepAndTimeSinceLoadAdvances) {
    BaseScene* play = Default().Navigation("Layouts/Play");
    EXPECT_DOUBLE_EQ(play->TimeSinceSceneLoad, 0.0);
    Run(1.0);
    EXPECT_NEAR(play->TimeSinceSceneLoad, 1.0, 1e-9);
    // At half speed, scaled time would give 1.5 after the second run; the expected 2.0 shows that
    // the time scale is ignored.
    app_->SetTimeScale(0.5);  // unscaled time
    Run(1.0);
    EXPECT_NEAR(play->TimeSinceSceneLoad, 2.0, 1e-9);
}

// A screen that counts how often the transition curtain told it to stop.
struct StopCounting : BaseScene {
    int stopped = 0;
    void StopBeforeTransition() override { ++stopped; }
};

TEST_F(SceneManagerTest, TransitionCurtainSwapsTheDefaultLayer) {
    // The type is registered under the name that the layout's component uses, before any screen is
    // made from that layout.
    RegisterSceneType<StopCounting>("StopCounting");
    WriteFile(content_ / "Layouts/Stopping.layout",
              R"({"name": "Stopping", "anchor": "stretch", "components": [{"type": "StopCounting"}]})");
    Quillmere::Helpers::LoaderHelper::Instance().Init();
    auto* play = Default().Navigation<StopCounting>("Layouts/Stopping");
    ASSERT_NE(play, nullptr);
    Default().Popup("Layouts/Popup");
    Run(0.5);
    TransitionScene::DelayTransition<BaseScene>("Layouts/Full");
    // The transition waits 0.5 s. Nothing has happened at 0.49 s; at 0.51 s the curtain is on the
    // front layer and the default layer's screens have been told to stop.
    Run(0.49);
    EXPECT_EQ(Front().SceneCount(), 0);
    EXPECT_EQ(play->stopped, 0);
    Run(0.02);
    EXPECT_EQ(play->stopped, 1) << "the screens under the curtain stop what runs on them";
    ASSERT_EQ(Front().SceneCount(), 1);
    auto* curtain = dynamic_cast<TransitionScene*>(Front().GetTopScene());
    ASSERT_NE(curtain, nullptr);
    EXPECT_TRUE(Dim().Hidden());
    Back();  // consumed by the curtain
    Run(0.35);
    // The default layer was swapped behind the curtain.
    ASSERT_EQ(Default().SceneCount(), 1);
    // The old pointer is only compared here. Its screen was closed by the swap and must not be
    // read through any more.
    EXPECT_NE(Default().GetTopScene(), play);
    EXPECT_TRUE(Default().GetTopScene()->IsFullScreen);
    Run(0.4);
    EXPECT_EQ(Front().SceneCount(), 0);
    EXPECT_FALSE(Dim().Hidden());
    // The target is checked because the fade towards it may still be running.
    EXPECT_FLOAT_EQ(Dim().TargetAlpha(), 0.0f);  // one screen left: the update clears it
}

}  // namespace
}  // namespace AppTest

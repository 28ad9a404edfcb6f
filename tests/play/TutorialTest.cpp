// The tip component's bookkeeping and the pointing hand, on a bare node tree and the manual clock.
#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "play/Tutorial.h"

using namespace Spades;
using PlayTest::PlayFixture;

namespace {

// A tip already completed or already started on this screen is not started again; the callback of such a
// call runs at once. IsRunning is false outside the teaching round.
TEST_F(PlayFixture, TipsStartOncePerScreenAndOnlyWhenNotCompleted) {
    skipTutorial_ = false;
    Engine::Node& holder = app_->Root().CreateChild("Tutorial");
    auto& tips = holder.AddComponent<Misc::Tutorial>();
    EXPECT_EQ(Misc::Tutorial::_instance, &tips);
    Data::GameData::Get().CompletedTutorials = {"SpadeTutorial"};
    bool started = false;
    tips.StartPlay([&] { started = true; });
    EXPECT_TRUE(started);
    EXPECT_TRUE(Data::GameData::Get().CompletedTutorials.empty());

    Data::GameData::Get().CompleteTutorial("SpadeTutorial");
    int skipped = 0;
    tips.StartTutorial("SpadeTutorial", [&] { ++skipped; });
    EXPECT_EQ(skipped, 1);
    EXPECT_FALSE(tips.IsRunning());
    tips.StartTutorial("LeadNextTutorial", [&] { ++skipped; });
    EXPECT_EQ(skipped, 1);
    tips.StartTutorial("LeadNextTutorial", [&] { ++skipped; });
    EXPECT_EQ(skipped, 2);
    EXPECT_TRUE(tips.IsRunning());
    EXPECT_TRUE(tips.IsRunning("LeadNextTutorial"));
    EXPECT_FALSE(tips.IsRunning("HighestCardWinTutorial"));
    // No table to show it on: the routine still runs out and completes the tip.
    app_->RunFor(4.1);
    EXPECT_TRUE(Data::GameData::Get().IsTutorialCompleted("LeadNextTutorial"));

    Data::GameData::Get().SkipTeamGameTutorial();
    EXPECT_FALSE(tips.IsRunning("LeadNextTutorial"));
    holder.Destroy();
    app_->Step(0.01);
    EXPECT_EQ(Misc::Tutorial::_instance, nullptr);
}

// The hand first reaches point1 at the loop's speed, then goes point1 -> point2 -> point1 in `duration`
// each way, forever; a hand already at point1 loops at once.
TEST_F(PlayFixture, ThePointingHandSlidesBetweenItsPointsAtOneSpeed) {
    Engine::Node& node = app_->Root().CreateChild("Hand");
    auto& hand = node.AddComponent<Misc::TutorialHand>();
    node.position = {-100, 0};
    // 100 units from point1, 200 between the points: 0.5 s to get there with duration 1.
    hand.Play({0, 0}, {200, 0}, 1.0);
    app_->RunFor(0.25);
    EXPECT_NEAR(node.position.x, -50, 3);
    app_->RunFor(0.25);
    EXPECT_NEAR(node.position.x, 0, 3);
    app_->RunFor(0.5);
    EXPECT_NEAR(node.position.x, 100, 4);
    app_->RunFor(0.5);
    EXPECT_NEAR(node.position.x, 200, 4);
    app_->RunFor(1.0);
    EXPECT_NEAR(node.position.x, 0, 4);
    app_->RunFor(5.5);  // still looping
    EXPECT_NEAR(node.position.x, 100, 4);

    node.position = {0, 0};
    hand.Play({0, 0}, {0, 300}, 2.0);
    app_->RunFor(1.0);
    EXPECT_NEAR(node.position.y, 150, 4);
}

}  // namespace

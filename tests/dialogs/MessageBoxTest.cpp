// Table messages: growth and shrink timings, one box per text, removal, the spades-broken announcement.
#include <gmock/gmock.h>

#include "DialogFixture.h"
#include "content/localization/LocalizationHelper.h"
#include "screens/dialogs/MessageBox.h"
#include "screens/dialogs/SaveProblemNotice.h"

namespace DialogTest {
namespace {

using Spades::Misc::MessageBox;

// Checks message boxes on a manual clock: a test shows a text, runs to a chosen moment of the
// growth, hold or shrink, and reads the node's scale. Boxes are found by their text through static
// functions of MessageBox, so the set of boxes is shared state and not owned by a test. TearDown
// therefore empties it and resets the host before the base class takes the app down. The boxes are
// children of the table, which SetUp has to open first.
class MessageBoxTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        table_ = OpenTable();
    }
    void TearDown() override {
        MessageBox::DestroyAll();
        MessageBox::SetHost({});
        DialogFixture::TearDown();
    }
    BaseScene* table_ = nullptr;
};

TEST_F(MessageBoxTest, TipGrowsInStaysAndShrinksOutOnTime) {
    MessageBox* box = MessageBox::ShowTips("Lead another suit", "", {}, {}, 2.0);
    ASSERT_NE(box, nullptr);
    Engine::Node& node = box->GetNode();
    EXPECT_EQ(node.Parent(), &table_->GetNode());
    EXPECT_TRUE(node.Active());
    EXPECT_FLOAT_EQ(node.scale.x, 0.5f);
    // The scale goes from 0.5 to a 1.2 overshoot at 0.15 s and settles at 1.0 by 0.35 s.
    Run(0.15);
    EXPECT_NEAR(node.scale.x, 1.2f, 0.01);
    EXPECT_TRUE(box->GetNode().Find("Sweep")->Active()) << "the shine starts at full size";
    Run(0.2);  // growth: 0.15 + 0.1 + 0.05 + 0.05
    EXPECT_FLOAT_EQ(node.scale.x, 1.0f);
    EXPECT_TRUE(box->Grown());
    // Full size for duration - 0.8 = 1.2 s.
    Run(1.2 - kFrame);
    EXPECT_FLOAT_EQ(node.scale.x, 1.0f);
    Run(0.15);
    EXPECT_NEAR(node.scale.x, 1.1f, 0.01);
    EXPECT_TRUE(MessageBox::Contains("Lead another suit"));
    Run(0.15 + kFrame);
    EXPECT_FALSE(MessageBox::Contains("Lead another suit"));
    EXPECT_FALSE(MessageBox::HaveTipsShowing());
}

// A save that does not reach the store stands as a message on the table until a save succeeds again.
TEST_F(MessageBoxTest, ASaveProblemStaysOnScreenUntilASaveSucceeds) {
    Spades::Misc::SaveProblemNotice notice;
    Spades::Data::GameData::SetSaveProblemView(&notice);
    Spades::Data::GameData::Get();
    // A first save that succeeds shows that the later failure comes from the read-only store.
    ASSERT_TRUE(Spades::Data::GameData::Save());
    std::string error;
    auto readOnly = Platform::PrefsStore::Open((data_ / "prefs.sqlite").string(), &error, nullptr,
                                               Platform::PrefsStore::Mode::ReadOnly);
    ASSERT_TRUE(readOnly) << error;
    // The store is passed as a raw pointer while readOnly keeps the ownership, so the normal store
    // has to be put back before this function returns.
    Spades::Data::GameData::SetStore(readOnly.get());
    EXPECT_FALSE(Spades::Data::GameData::Save());
    ASSERT_FALSE(notice.Shown().empty());
    EXPECT_NE(notice.Shown().find("could not be saved"), std::string::npos) << notice.Shown();
    Run(5.0);
    EXPECT_TRUE(MessageBox::Contains(notice.Shown())) << "no time limit";
    EXPECT_FALSE(Spades::Data::GameData::Save());  // the next save tries again, and fails again
    EXPECT_TRUE(MessageBox::Contains(notice.Shown()));

    Spades::Data::GameData::SetStore(h_->store.get());
    // Copied before the save, because a successful save empties the notice and its text is still
    // needed for the lookup.
    const std::string text = notice.Shown();
    EXPECT_TRUE(Spades::Data::GameData::Save());
    EXPECT_TRUE(notice.Shown().empty());
    EXPECT_FALSE(MessageBox::Contains(text));
    // The notice is a local object, so it is unregistered before it goes out of scope.
    Spades::Data::GameData::SetSaveProblemView(nullptr);
}

TEST_F(MessageBoxTest, SpeechBubbleHasItsOwnTimings) {
    MessageBox* box = MessageBox::ShowDialog("Nice one!", {}, {}, 1.0);
    ASSERT_NE(box, nullptr);
    Engine::Node* node = &box->GetNode();
    // The bubble peaks at 0.2 s, settles at 0.3 s, holds for 0.2 s, swells again until 0.7 s and
    // is gone at 1.0 s, so here the parts add up to the full duration.
    Run(0.2);
    EXPECT_NEAR(node->scale.x, 1.2f, 0.01);
    Run(0.1);
    EXPECT_FLOAT_EQ(node->scale.x, 1.0f);
    Run(0.2 - kFrame);  // 1.0 - 0.8
    EXPECT_FLOAT_EQ(node->scale.x, 1.0f);
    Run(0.2);
    EXPECT_NEAR(node->scale.x, 1.2f, 0.01);
    Run(0.3 + kFrame);
    EXPECT_FALSE(MessageBox::Contains("Nice one!"));
}

TEST_F(MessageBoxTest, SameTextKeepsOneBoxAndDoesNotRestartIt) {
    MessageBox* first = MessageBox::ShowTips("Your lead!", "", {}, {}, 2.0);
    Run(0.5);
    ASSERT_TRUE(first->Grown());
    MessageBox* again = MessageBox::ShowTips("Your lead!", "", {}, {}, 2.0);
    EXPECT_EQ(again, first);
    EXPECT_FLOAT_EQ(first->GetNode().scale.x, 1.0f);
    // The clock now stands at 2.2 s. A box that had restarted its growth at 0.5 s would last until
    // 2.35 s and still be found.
    Run(1.7);  // the first box's own end: 0.35 + 1.2 + 0.3
    EXPECT_FALSE(MessageBox::Contains("Your lead!"));
}

TEST_F(MessageBoxTest, ZeroDurationStaysUntilRemovedAndSizeAndPositionApplyOnlyWhenGiven) {
    MessageBox* kept = MessageBox::ShowTips("Stays", "PlaySceneAtlas[icon_spade]", {600, 150}, {0, 400}, 0);
    // A size this close to zero and a zero position count as not given, so the layout's values
    // stay. A negative duration means no time limit, just like 0.
    MessageBox* plain = MessageBox::ShowTips("Plain", "", {1e-6f, 0}, {0, 0}, -1);
    ASSERT_TRUE(kept && plain);
    EXPECT_EQ(kept->GetNode().RectSize(), (Engine::Vec2{600, 150}));
    EXPECT_EQ(kept->GetNode().position, (Engine::Vec2{0, 400}));
    EXPECT_TRUE(kept->_image->Active());
    EXPECT_FALSE(plain->_image->Active());
    // The text starts right of the icon; without an icon it keeps the layout's margins.
    auto left = [](MessageBox* b) { return b->_text->LocalToWorld(b->_text->LocalRect().Min()).x; };
    auto iconRight = kept->_image->LocalToWorld(kept->_image->LocalRect().Max()).x;
    EXPECT_GE(left(kept), iconRight);
    EXPECT_LT(left(plain) - plain->GetNode().LocalToWorld(plain->GetNode().LocalRect().Min()).x, 60);
    EXPECT_EQ(plain->GetNode().RectSize(), (Engine::Vec2{780, 128})) << "the layout's size";
    EXPECT_EQ(kept->_text->DisplayText(), "Stays");
    Run(10);
    EXPECT_TRUE(MessageBox::Contains("Stays"));
    MessageBox::Destroy("Stays");
    EXPECT_FALSE(MessageBox::Contains("Stays"));
    EXPECT_TRUE(MessageBox::HaveTipsShowing());
    MessageBox::DestroyAll();
    EXPECT_FALSE(MessageBox::HaveTipsShowing());
    // The lookup is empty at once; the node is looked for after one more frame.
    Frames(1);
    EXPECT_EQ(table_->GetNode().Find("MessageBox"), nullptr);
}

TEST_F(MessageBoxTest, BoxesGoWithTheirTable) {
    MessageBox::ShowTips("Tip", "", {}, {}, 0);
    Default().Clear();
    Run(0.1);
    EXPECT_FALSE(MessageBox::HaveTipsShowing());
    EXPECT_EQ(MessageBox::ShowTips("Tip", "", {}, {}, 0), nullptr) << "no table: no box, no crash";
}

TEST_F(MessageBoxTest, SpadeBrokenWaitsThenShowsForTwoSecondsWithTheBigSpade) {
    std::string text = Quillmere::Localization::GetText("spade_broken");
    EXPECT_EQ(text, "Spades Broken!");
    MessageBox::ShowSpadeBroken(0.5);
    // The box appears 0.15 s after the requested delay: 0.5 + 0.15 = 0.65 s. The checks sit two
    // frames before that moment and on it.
    Run(0.65 - 2 * kFrame);
    EXPECT_FALSE(MessageBox::Contains(text));
    Run(2 * kFrame);
    MessageBox* box = MessageBox::Find(text);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->_image->Active());
    EXPECT_EQ(box->_image->Image().sprite, MessageBox::kSpadeIcon);
    Engine::Node* spade = box->GetNode().Find("SpadeBig");
    ASSERT_NE(spade, nullptr);
    EXPECT_DOUBLE_EQ(box->SpadeRevealTime, 0.35);  // from the layout
    EXPECT_FALSE(spade->Active());
    // The reveal time counts from the box's appearance, so the big spade starts when the 0.35 s
    // growth is over.
    Run(box->SpadeRevealTime + box->SpadeScaleDuration);
    EXPECT_TRUE(spade->Active());
    EXPECT_NEAR(spade->scale.x, box->SpadeScale, 0.02);
    Run(box->SpadeFadeDuration + kFrame);
    EXPECT_FALSE(spade->Active());
    Run(1.85 - 1.2);  // 0.35 growth + 1.2 + 0.3 shrink
    EXPECT_FALSE(MessageBox::Contains(text));
}

}  // namespace
}  // namespace DialogTest

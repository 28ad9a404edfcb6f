// Card nodes: the pictures of ApplyStyle, the visual states, and the pointer reaching a card of the fan.
#include "TableFixture.h"

#include "engine/Input.h"

namespace TableTest {
namespace {

class CardTest : public TableFixture {
  protected:
    void SetUp() override { Open(); }
    PokerView& Make(int index, const std::string& style = "1") {
        PokerView& v = PokerView::Create(scene_->GetNode(), index);
        v.ApplyStyle("Poker1Atlas", style, "back2");
        return v;
    }
    static std::string Sprite(const PokerView& v, const char* part) { return v.Part(part)->Image().sprite; }
};

struct StyleCase {
    int index;
    std::string number, small, icon;
    bool faceIcon;
};

TEST_F(CardTest, ApplyStyleNamesEveryPicture) {
    const std::vector<StyleCase> cases = {
        {0, "1", "Suit_1_s", "Suit_1", false},      // two of spades: black "1"
        {8, "9", "Suit_1_s", "Suit_1", false},      // ten of spades, the last plain icon
        {9, "10", "Suit_1_s", "Suit_1_J", true},    // jack of spades
        {12, "13", "Suit_1_s", "Suit_1_a", false},  // ace of spades in face style "1"
        {13, "14", "Suit_2_s", "Suit_2", false},    // two of hearts: picture "14" (i + 1) is the red two
        {23, "24", "Suit_2_s", "Suit_2_Q", true},   // queen of hearts
        {26, "1", "Suit_3_s", "Suit_3", false},     // two of clubs: no "27", black 1 + (i mod 13)
        {37, "12", "Suit_3_s", "Suit_3_K", true},   // king of clubs
        {39, "14", "Suit_4_s", "Suit_4", false},    // two of diamonds: red 14 + (i mod 13)
        {51, "26", "Suit_4_s", "Suit_4_a", false},  // ace of diamonds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        PokerView& v = Make(c.index);
        EXPECT_EQ(Sprite(v, "Back"), "back2");
        EXPECT_EQ(Sprite(v, "Front/Face"), "Poker1Atlas[Face]");
        EXPECT_FALSE(v.Part("Front/Face")->Image().preserveAspect);
        EXPECT_EQ(Sprite(v, "Mask"), "Poker1Atlas[Face]");
        EXPECT_EQ(Sprite(v, "Shadow"), "Poker1Atlas[yinying]");
        EXPECT_EQ(Sprite(v, "Highlight"), "Poker1Atlas[faguang2]");
        EXPECT_EQ(Sprite(v, "HintGlow"), "Poker1Atlas[guang_4]");
        EXPECT_EQ(Sprite(v, "Front/SuitSmall"), "Poker1Atlas[" + c.small + "]");
        EXPECT_EQ(Sprite(v, "Front/Number"), "Poker1Atlas[" + c.number + "]");
        // Exactly one icon is applied.
        const char* shown = c.faceIcon ? "Front/FaceIcon" : "Front/Icon";
        const char* hidden = c.faceIcon ? "Front/Icon" : "Front/FaceIcon";
        EXPECT_EQ(Sprite(v, shown), "Poker1Atlas[" + c.icon + "]");
        EXPECT_TRUE(v.Part(shown)->Active());
        EXPECT_FALSE(v.Part(hidden)->Active());
    }
    // Another face style takes the plain suit for its aces.
    EXPECT_EQ(PokerView::IconSprite(12, "2"), "Suit_1");
    EXPECT_EQ(PokerView::IconSprite(51, "1"), "Suit_4_a");
}

TEST_F(CardTest, ApplyStyleWithoutFacesChangesOnlyTheBack) {
    PokerView& v = Make(5);
    v.ApplyStyle("", "1", "back3");
    EXPECT_EQ(Sprite(v, "Back"), "back3");
    EXPECT_EQ(Sprite(v, "Front/Number"), "Poker1Atlas[6]");
}

TEST_F(CardTest, TemplateGeometryIsCopied) {
    PokerView& v = Make(3);
    Node tmpl("Template");
    PokerView::BuildParts(tmpl);
    tmpl.Find("Front/Number")->position = {11, -22};
    tmpl.Find("Front/Number")->size = {60, 64};
    v.ApplyStyle("Poker1Atlas", "1", "", &tmpl);
    EXPECT_EQ(v.Part("Front/Number")->position, (Vec2{11, -22}));
    EXPECT_EQ(v.Part("Front/Number")->size, (Vec2{60, 64}));
    EXPECT_EQ(Sprite(v, "Back"), "back2");  // no back given: unchanged
}

TEST_F(CardTest, ThemeFaceKeepsTheNaturalSizeOfSuitMarkAndNumber) {
    PokerView& v = Make(44);
    v.ApplyStyle("XmasPokerAtlas", "xmas", "", nullptr, true, [](const std::string& address, Vec2& size) {
        size = address == "XmasPokerAtlas[Suit_4_s]" ? Vec2{61, 63} : Vec2{90, 88};
        return true;
    });
    EXPECT_EQ(v.Part("Front/SuitSmall")->RectSize(), (Vec2{61, 63}));
    EXPECT_EQ(v.Part("Front/Number")->RectSize(), (Vec2{90, 88}));
    EXPECT_EQ(Sprite(v, "Front/Icon"), "XmasPokerAtlas[Suit_4]")
        << "aces aside, other styles use the plain suit";
    // Read from the content when no measure is given: the built-in set's own 54 x 54 suit mark.
    PokerView& w = Make(44);
    w.ApplyStyle("Poker1Atlas", "1", "", nullptr, true);
    EXPECT_EQ(w.Part("Front/SuitSmall")->RectSize(), (Vec2{54, 54}));
}

TEST_F(CardTest, FaceDownShowsOnlyTheBackAndTheMaskOnlyOnAFaceUpCard) {
    PokerView& v = Make(20);
    EXPECT_FALSE(v.FaceUp());
    EXPECT_TRUE(v.Part("Back")->Active());
    EXPECT_FALSE(v.Part("Front")->Active());
    v.SetMask(true);
    EXPECT_FALSE(v.Part("Mask")->Active()) << "a face-down card never shows the mask";
    v.SetFaceUp(true);
    EXPECT_TRUE(v.Part("Mask")->Active());
    EXPECT_FALSE(v.Part("Back")->Active());
    // The mask removes the highlight.
    v.SetMask(false);
    v.Highlight();
    Run(0.2);
    EXPECT_TRUE(v.Highlighted());
    v.SetMask(true, 0.1);
    EXPECT_FALSE(v.Highlighted());
}

TEST_F(CardTest, HighlightFadesInAndOutAfterOneAndAHalfSeconds) {
    PokerView& v = Make(30);
    v.SetFaceUp(true);
    v.Highlight();
    Run(0.1);
    EXPECT_GT(v.Part("Highlight")->opacity, 0.3f);
    EXPECT_LT(v.Part("Highlight")->opacity, 0.7f);
    Run(0.1 + 1.5 - 0.01);
    EXPECT_NEAR(v.Part("Highlight")->opacity, 1.f, 1e-4);
    Run(0.25);
    EXPECT_FALSE(v.Highlighted());
}

TEST_F(CardTest, FlipSwapsSidesAtTheEdge) {
    PokerView& v = Make(40);
    v.Flip(true, 0.2);
    Run(0.09);
    EXPECT_FALSE(v.FaceUp());
    Run(0.02);
    EXPECT_TRUE(v.FaceUp());
    Run(0.1);
    EXPECT_NEAR(v.GetNode().scale.x, 1.f, 1e-5);
}

// Pointer events reach the card of the fan under the finger, as the driver's input rules see them.
class RecordingInput : public Spades::Misc::TableInput {
  public:
    std::vector<std::pair<std::string, int>> calls;
    Vec2 lastPoint;
    void OnCardPress(int card, Vec2 p) override {
        calls.emplace_back("press", card);
        lastPoint = p;
    }
    void OnCardDrag(int card, Vec2 p) override {
        calls.emplace_back("drag", card);
        lastPoint = p;
    }
    void OnCardRelease(int card, Vec2 p) override {
        calls.emplace_back("release", card);
        lastPoint = p;
    }
    void OnBackgroundClick() override { calls.emplace_back("background", -1); }
    void OnFocusLost() override { calls.emplace_back("focus", -1); }
};

TEST_F(CardTest, PointerHitsTheTopmostCardOfTheFan) {
    StopAt stop;
    stop.stopAtPlay = 1;  // the first card of the first trick is about to be played
    PlayUntil(7, stop);
    ShowMatch();
    auto cards = Table().HandCards(0);
    ASSERT_GE(cards.size(), 12u);
    RecordingInput input;
    scene_->View().SetInput(&input);

    // The left edge of card 3 is visible; the rest of it lies under the cards after it.
    Node& third = cards[3]->GetNode();
    Vec2 leftPart = third.LocalToWorld({-90, 60});
    Vec2 rightPart = third.LocalToWorld({-20, 60});  // card 4 starts 67 units in, card 5 at 134
    EXPECT_EQ(Engine::HitTest(app_->Root(), leftPart).button, &third);
    EXPECT_EQ(Engine::HitTest(app_->Root(), rightPart).button, &cards[4]->GetNode());

    app_->PostEvent(Engine::InputEvent::Down(leftPart));
    Frames(1);
    app_->PostEvent(Engine::InputEvent::Move(leftPart + Vec2{0, 300}));
    Frames(2);
    app_->PostEvent(Engine::InputEvent::Up(leftPart + Vec2{0, 300}));
    Frames(1);
    ASSERT_GE(input.calls.size(), 3u);
    EXPECT_EQ(input.calls.front(), (std::pair<std::string, int>{"press", cards[3]->CardIndex}));
    EXPECT_EQ(input.calls[1].first, "drag");
    EXPECT_EQ(input.calls.back(), (std::pair<std::string, int>{"release", cards[3]->CardIndex}));
    // Points reach the driver in world scene units.
    EXPECT_NEAR(input.lastPoint.y, leftPart.y + 300, 0.5f);
    // A tap on the felt is the background's.
    app_->PostEvent(Engine::InputEvent::Down({200, 1600}));
    app_->PostEvent(Engine::InputEvent::Up({200, 1600}));
    Frames(1);
    EXPECT_EQ(input.calls.back().first, "background");
    scene_->View().SetInput(nullptr);
}

}  // namespace
}  // namespace TableTest

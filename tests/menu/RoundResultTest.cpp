// The round result screen and its score table: row order and swap, signed values, the nil and bag-penalty
// badges, the busy opening, the match result with the rating prompt, the multi-team countdown, and the
// lines of the score table.
#include <cmath>

#include "MenuFixture.h"
#include "content/localization/LocalizationHelper.h"
#include "rules/Player.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "save/GameData.h"

namespace MenuTest {
namespace {

using Spades::Data::Player;
using Spades::Data::Team;
using Spades::Data::TeamRoundResult;
using Spades::Scenes::TeamRoundResultDetailsScene;
using Spades::Scenes::TeamRoundResultScene;

// The opening animation: 0.5 s, two rows (0.5 s each), 0.3 s, two counts (0.6 s each).
constexpr double kOpening = 0.5 + 0.5 + 0.5 + 0.3 + 0.6 + 0.6;
// Time for the two rows to trade places after the opening. Waits add a further 0.05 s so that the
// checks fall just after the last step has settled.
constexpr double kSwap = 0.5 + 0.35;

// One team's input for Result(). The defaults describe a plain round with neither a nil nor a
// penalty, so a test sets only what it is about, and Side{100} changes just the score before the
// round.
struct Side {
    int before = 0;
    // The penalty is a signed amount that gets added to the round, so a test passes -100 rather
    // than 100.
    int bid = 4, nilScore = 0, bagPenalty = 0;
    // Per player, and independent of `bid`: setting bids[0] to 0 makes that player a nil bidder
    // while the team's bid stays 4.
    int bids[2] = {2, 2};
    int tricks[2] = {2, 2};
};

class RoundResultTest : public MenuFixture {
  protected:
    // Counts the rating requests and still opens the real rating screen with the given completion,
    // so the continuation stays pending until that screen is done.
    class Host : public Spades::Scenes::RoundResultHost {
      public:
        void OpenRating(std::function<void()> completion) override {
            ++ratings;
            Spades::Scenes::RateScene::Open(std::move(completion));
        }
        Spades::Scenes::RoundResultAds& Ads() override { return ads; }
        Spades::Scenes::AdPlacementStandIn ads;
        int ratings = 0;
    };

    // Builds the finished round from both sides, our team first. The two round scores exclude nil
    // and bag points, which come from the Side and are added by TotalRoundScore().
    TeamRoundResult Result(const Side& us, const Side& them, int roundScoreUs, int roundScoreThem,
                           int round = 3) {
        TeamRoundResult r;
        r.Round = round;
        r.MatchPoint = 250;
        for (bool mine : {true, false}) {
            const Side& s = mine ? us : them;
            Team t;
            t.IsMyTeam = mine;
            t.RoundBid = s.bid;
            t.RoundScore = mine ? roundScoreUs : roundScoreThem;
            t.NilScore = s.nilScore;
            t.SandbagScore = s.bagPenalty;
            t.MatchScoreDisplay = s.before;
            // Needs the three partial scores set above. With 100 before, 40 for the round and a
            // penalty of -100, the round totals -60 and the new match score is 40, while
            // MatchScoreDisplay keeps the old 100 for the screen to count from.
            t.MatchScore = s.before + t.TotalRoundScore();
            for (int i = 0; i < 2; ++i) {
                auto p = std::make_unique<Player>();
                p->RoundBid = s.bids[i];
                p->RoundTricks = s.tricks[i];
                p->Avatar = std::to_string(mine ? 1 + i : 9 + i);
                // The team holds a plain pointer; ownership moves to players_ on the next line,
                // which leaves the player's address unchanged and keeps it alive for the whole
                // test.
                t.Players.push_back(p.get());
                players_.push_back(std::move(p));
            }
            r.Teams.push_back(t.Clone());
        }
        return r;
    }
    // Opens the screen and runs a single frame, so the caller sees the state before the animation
    // has moved on. The count of continuations restarts at 0 with each call.
    TeamRoundResultScene* Show(const TeamRoundResult& r, bool over = false) {
        continued_ = 0;
        auto* s = TeamRoundResultScene::Show(r, over, host_, [this] { ++continued_; });
        Frames(1);
        return s;
    }
    // A missing node gives a text that matches no expectation, so the check fails with a readable
    // message instead of crashing on null.
    std::string Text(Node* n) { return n ? n->DisplayText() : "<missing>"; }

    Host host_;
    int continued_ = 0;
    std::vector<std::unique_ptr<Player>> players_;
};

TEST_F(RoundResultTest, RowsStartInTheOldOrderAndSwapWhenTheOrderChanges) {
    OpenTable();
    struct Case {
        int usBefore, themBefore, usRound, themRound;
        bool usFirst, swap;
    };
    // The first row goes to the side ahead before the round, and a swap follows when the new
    // totals disagree with that. In the third case 100 - 80 = 20 falls behind 50 + 40 = 90, so we
    // start on top and end below.
    const Case cases[] = {
        {100, 50, 30, 20, true, false},   // still ahead
        {100, 100, 40, 10, false, true},  // equal before: the opponents' row first, then us ahead
        {100, 50, -80, 40, true, true},   // the order reverses
        {40, 90, 20, 0, false, false},    // still behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usBefore << "/" << c.themBefore);
        Side us{c.usBefore}, them{c.themBefore};
        auto* s = Show(Result(us, them, c.usRound, c.themRound));
        ASSERT_NE(s, nullptr);
        Node* row1 = s->GetNode().Find("Root/Rows/Row1");
        Node* row2 = s->GetNode().Find("Root/Rows/Row2");
        // Read before the animation runs, since a swap moves the nodes themselves: Row1 remains
        // the same node and ends at Row2's old height.
        const float y1 = row1->position.y, y2 = row2->position.y;
        EXPECT_EQ(s->RowOf(true) == row1, c.usFirst);
        EXPECT_EQ(s->Exchanged(), c.swap);
        EXPECT_EQ(row1->Image().sprite, c.usFirst ? "RoundResultAtlas[tiao_1]" : "RoundResultAtlas[tiao_2]");
        Run(kOpening + kSwap + 0.05);
        EXPECT_FLOAT_EQ(row1->position.y, c.swap ? y2 : y1);
        EXPECT_FLOAT_EQ(row2->position.y, c.swap ? y1 : y2);
        TeamRoundResultScene::CloseOpen();
        // Lets the close effect finish before the next case opens its own screen.
        Run(0.4);
    }
}

TEST_F(RoundResultTest, RoundScoresAreSignedAndTotalsCountUp) {
    OpenTable();
    struct Case {
        int round;
        const char* text;
    };
    // A gain carries a plus sign, a loss its minus, and zero no sign at all.
    for (const Case& c : {Case{120, "+120"}, Case{-40, "-40"}, Case{0, "0"}}) {
        Side us{200}, them{10};
        auto* s = Show(Result(us, them, c.round, 35));
        Node* row = s->RowOf(true);
        EXPECT_EQ(Text(row->Find("Score")), c.text);
        // The total still shows the score before the round here; the count to 200 + round comes
        // later in the opening. The row itself starts at scale 0 and grows in.
        EXPECT_EQ(Text(row->Find("Total")), "200");
        EXPECT_FLOAT_EQ(row->Find("Total")->scale.x, TeamRoundResultScene::Col3StartScale);
        EXPECT_FLOAT_EQ(row->scale.x, 0.f);
        Run(kOpening + kSwap + 0.05);
        EXPECT_EQ(Text(row->Find("Total")), std::to_string(200 + c.round));
        EXPECT_EQ(Text(s->RowOf(false)->Find("Total")), "45");
        EXPECT_FLOAT_EQ(row->Find("Total")->scale.x, 1.f);
        EXPECT_FLOAT_EQ(row->Find("Score")->scale.x, TeamRoundResultScene::Col2EndScale);
        EXPECT_FLOAT_EQ(row->scale.x, 1.f);
        TeamRoundResultScene::CloseOpen();
        Run(0.4);
    }
}

TEST_F(RoundResultTest, NilSlotsShowNilBustedAndTheBagPenalty) {
    OpenTable();
    Side us{100};
    us.bids[0] = 0;
    us.tricks[0] = 1;  // a busted nil
    us.bagPenalty = -100;
    Side them{80};
    them.bids[1] = 0;
    them.tricks[1] = 0;  // a made nil, in the second slot
    auto* s = Show(Result(us, them, 40, 60));
    // Names the badge a slot shows: "none" for a hidden slot, "?" for a visible slot with no known
    // badge active.
    auto badge = [](Node* row, const char* slot) -> std::string {
        Node* n = row->Find(slot);
        if (!n->Active()) return "none";
        for (const char* b : {"Mark", "Busted", "BagPenalty"})
            if (n->Find(b)->Active()) return b;
        return "?";
    };
    // Nil scores are left at 0 in this test, so the badges follow from bids and tricks: a bid of 0
    // with one trick is busted, with no tricks it is made. The penalty takes our second slot,
    // which no nil uses.
    EXPECT_EQ(badge(s->RowOf(true), "Nil1"), "Busted");
    EXPECT_EQ(badge(s->RowOf(true), "Nil2"), "BagPenalty");
    EXPECT_EQ(badge(s->RowOf(false), "Nil1"), "none");
    EXPECT_EQ(badge(s->RowOf(false), "Nil2"), "Mark");
    // 40 for the round plus the penalty of -100.
    EXPECT_EQ(Text(s->RowOf(true)->Find("Score")), "-60");
}

TEST_F(RoundResultTest, ContinueWaitsForTheOpeningAndRunsOnceAfterTheClose) {
    OpenTable();
    auto* s = Show(Result(Side{10}, Side{20}, 30, 40));
    // The opening takes 3 s, so this tap, the back key and the tap one second later all arrive
    // while the screen is busy, and must be dropped rather than queued.
    Tap(s, "Root/Buttons/Next");
    Back();
    Run(1.0);
    Tap(s, "Root/Buttons/Next");
    EXPECT_EQ(continued_, 0);
    EXPECT_FALSE(s->Closed());
    EXPECT_FALSE(s->GetNode().Find("Root/Buttons/Details")->button->interactable);
    Run(kOpening + kSwap);
    EXPECT_TRUE(s->GetNode().Find("Root/Buttons/Details")->button->interactable);
    EXPECT_EQ(Text(s->GetNode().Find("Root/Buttons/Next/Label")),
              Quillmere::Localization::GetText("continue"));
    Tap(s, "Root/Buttons/Next");
    // A second tap during the close effect must not schedule another continuation; the final count
    // of 1 proves it.
    Tap(s, "Root/Buttons/Next");
    EXPECT_EQ(continued_, 0) << "the continuation follows the close effect";
    Run(0.4);
    EXPECT_EQ(continued_, 1);
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr);
}

TEST_F(RoundResultTest, AWonMatchAsksForARatingBeforeTheNewMatch) {
    OpenTable();
    Data().RateUs = false;
    auto* s = Show(Result(Side{230}, Side{150}, 40, 20, 9), true);
    EXPECT_EQ(Text(s->GetNode().Find("Root/Buttons/Next/Label")),
              Quillmere::Localization::GetText("new_game"));
    // When the match is over, the result image takes a further second after the opening.
    Run(kOpening + 1.0 + 0.05);
    EXPECT_TRUE(s->Won());
    EXPECT_EQ(s->GetNode().Find("Root/MatchResult")->Image().sprite, "RoundResultAtlas[won]");
    Tap(s, "Root/Buttons/Next");
    Run(0.4);
    EXPECT_EQ(host_.ratings, 1);
    auto* rate = dynamic_cast<Spades::Scenes::RateScene*>(Default().GetTopScene());
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(continued_, 0);
    Run(2.0);  // the stars' attention animation
    Tap(rate, "Root/Close");
    EXPECT_EQ(continued_, 1);
    // Closing the prompt leaves the flag false, so the lost match below stays silent because it
    // was lost, not because a rating was already given.
    EXPECT_FALSE(Data().RateUs);
    Run(0.4);
    // A lost match never asks.
    auto* lost = Show(Result(Side{100}, Side{240}, -20, 30, 7), true);
    Run(kOpening + 1.0 + 0.05);
    EXPECT_EQ(lost->GetNode().Find("Root/MatchResult")->Image().sprite, "RoundResultAtlas[lost]");
    Tap(lost, "Root/Buttons/Next");
    Run(0.4);
    // Still the one request from the won match, whereas continued_ was reset by Show() and counts
    // the lost match's own continuation.
    EXPECT_EQ(host_.ratings, 1);
    EXPECT_EQ(continued_, 1);
}

TEST_F(RoundResultTest, MultiTeamRoundContinuesBySixteenSecondCountdown) {
    OpenTable();
    Data().SwitchToMultiTeamGame();
    auto* s = Show(Result(Side{10}, Side{20}, 30, 40));
    ASSERT_TRUE(s->Countdown);
    // 40 against 60 keeps the old order, so no swap time comes before the countdown and kOpening
    // alone is the wait.
    ASSERT_FALSE(s->Exchanged());
    Run(kOpening + 0.05);
    EXPECT_EQ(Text(s->GetNode().Find("Root/Countdown")),
              Quillmere::Localization::GetFormat("next_round_time", "", 16));
    // The score table shows the same countdown, and "getting ready" when it runs out.
    Tap(s, "Root/Buttons/Details");
    Run(0.4);
    auto* details = dynamic_cast<TeamRoundResultDetailsScene*>(Default().GetTopScene());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(Text(details->GetNode().Find("Root/Countdown")),
              Quillmere::Localization::GetFormat("next_round_time", "",
                                                 static_cast<int>(std::ceil(s->TimeLeft()))));
    // Stops half a second before the end to show that nothing continues early. The next 0.6 s
    // cross zero, and the screen closes without a tap even with the score table open above it.
    Run(s->TimeLeft() - 0.5);
    EXPECT_EQ(continued_, 0);
    Run(0.6);
    EXPECT_TRUE(s->Closed());
    Run(0.5);
    EXPECT_EQ(continued_, 1);
    EXPECT_EQ(TeamRoundResultScene::Instance(), nullptr);
}

TEST_F(RoundResultTest, TheCountdownGoesOnWhileTheLoopSleeps) {
    // The real loop sleeps when a frame moves nothing; the count asks to be woken for each shown second,
    // so every change comes on its time (not at the next touch) and the loop does not spin meanwhile.
    OpenTable();
    Data().SwitchToMultiTeamGame();
    auto* s = Show(Result(Side{10}, Side{20}, 30, 40));
    ASSERT_TRUE(s->Countdown);
    Run(kOpening + 0.05);
    Node* label = s->GetNode().Find("Root/Countdown");
    // Both are read at the same moment, so start + left is the time at which the countdown reaches
    // zero.
    const double start = app_->Time().unscaledTime, left = s->TimeLeft();
    std::string shown = Text(label);
    std::vector<double> lateBy;  // after the second each change belongs to
    const auto watch = app_->AddFrameCallback([&](const Engine::FrameTime& t) {
        // The closed check comes first so that the label of a closed screen is not read.
        if (s->Closed() || Text(label) == shown) return;
        shown = Text(label);
        // The label shows the time left rounded up, so it changes whenever a whole second is
        // reached. With 15.95 s left the first change is due at 15, which is start + 0.95, and the
        // next at start + 1.95; lateBy.size() is the number of changes already seen. The small
        // 1e-9 keeps a value a hair above a whole second from rounding up to the next one.
        const double due = start + left - (std::ceil(left - 1e-9) - 1 - static_cast<double>(lateBy.size()));
        lateBy.push_back(t.unscaledTime - due);
    });
    const std::uint64_t framesBefore = app_->FramesRun();
    // Ends the loop between the fourth and the fifth change: with 15.95 s left they fall at 0.95,
    // 1.95, 2.95 and 3.95 s, and the fifth would come at 4.95 s.
    app_->PostToMainThread([this] { app_->RequestQuit(); }, 4.5);
    app_->Run();                       // manual clock: a sleep moves it on
    app_->RemoveFrameCallback(watch);  // it reads this test's locals
    ASSERT_EQ(lateBy.size(), 4u);
    for (double late : lateBy) {
        EXPECT_GE(late, -1e-6);
        EXPECT_LE(late, 1e-6);
    }
    EXPECT_LE(app_->FramesRun() - framesBefore, 20u);  // 540 at 120 frames per second
}

TEST_F(RoundResultTest, ScoreTableLinesFollowTheRules) {
    OpenTable();
    Data().SwitchToTeamGame();
    auto* match = Data().GetTeamGame(true)->GetMatch();
    Side us{100};
    us.bids[0] = 0;
    us.nilScore = 50;
    Side them{80};
    them.bagPenalty = -100;
    const auto result = Result(us, them, 40, -30);
    // The same result is shown in both passes with the same expected values, so the flag only
    // decides which lines appear. The penalty counts in the hand score even while its own line is
    // hidden.
    for (bool sandbag : {false, true}) {
        SCOPED_TRACE(sandbag);
        match->SandbagEnabled = sandbag;
        auto* details = Default().Popup<TeamRoundResultDetailsScene>(TeamRoundResultDetailsScene::kAddress);
        ASSERT_NE(details, nullptr);
        // The table is popped up and started directly, without a round result screen beneath it.
        details->OnStart(result, false, 0, {});
        std::vector<std::string> expected{"Bids",      "Tricks",    "BidScore",  "NilScore",
                                          "HandScore", "LastScore", "TotalScore"};
        if (sandbag)
            expected = {"Bids",       "Tricks",    "Bags",      "BidScore",  "NilScore",
                        "BagPenalty", "TotalBags", "HandScore", "LastScore", "TotalScore"};
        EXPECT_EQ(details->ShownLines(), expected);
        EXPECT_EQ(details->Line("BidScore"), (std::pair<std::string, std::string>{"+40", "-30"}));
        EXPECT_EQ(details->Line("NilScore"), (std::pair<std::string, std::string>{"+50", "0"}));
        // The hand score sums the round, nil and penalty: 40 + 50 = 90 for us, -30 - 100 = -130
        // for them. Added to the last scores of 100 and 80 this gives the totals 190 and -50, and
        // a total is written without a plus sign.
        EXPECT_EQ(details->Line("HandScore"), (std::pair<std::string, std::string>{"+90", "-130"}));
        EXPECT_EQ(details->Line("LastScore"), (std::pair<std::string, std::string>{"+100", "+80"}));
        EXPECT_EQ(details->Line("TotalScore"), (std::pair<std::string, std::string>{"190", "-50"}));
        Node* them_ = details->GetNode().Find("Root/Lines/HandScore/Them");
        EXPECT_EQ(them_->Text().color, details->NegativeColor);
        EXPECT_EQ(details->GetNode().Find("Root/Lines/HandScore/Us")->Text().color, details->PositiveColor);
        // Colour marks gains and losses of this round only: a zero stays normal, and so does the
        // last score although it is written with a plus.
        EXPECT_EQ(details->GetNode().Find("Root/Lines/NilScore/Them")->Text().color, details->NormalColor);
        EXPECT_EQ(details->GetNode().Find("Root/Lines/LastScore/Us")->Text().color, details->NormalColor);
        Default().Close(details);
        Run(0.4);
    }
}

}  // namespace
}  // namespace MenuTest

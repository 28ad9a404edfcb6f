// The human's bid on the real play screen: the bid dialog of both tables, the blind-nil offer and the
// redeal. Every choice is a tap (pointer events) on the dialog's button nodes; time runs on the manual clock.
#include <gmock/gmock.h>

#include "DialogFixture.h"
#include "play/dialogs/BidDialog.h"
#include "play/dialogs/BidSequence.h"
#include "play/table/PlayScene.h"
#include "rules/MatchSettings.h"
#include "rules/Team.h"
#include "rules/TeamMatch.h"
#include "screens/dialogs/ConfirmScene.h"
#include "screens/dialogs/MessageBox.h"

namespace DialogTest {
namespace {

using Spades::Data::Player;
using Spades::Misc::BidDialog;
using Spades::Misc::BidDialog_MultiTeam;
using Spades::Misc::BidDialog_Team;
using Spades::Misc::BidDialogCallbacks;
using Spades::Scenes::ConfirmScene;
using Spades::Scenes::PlayScene;

// Collects what the bidding reports through its callbacks. Bids are kept as a list and not as one
// value, so a choice committed twice would show. The flag in each pair tells a blind nil from an
// ordinary zero.
struct Answers {
    std::vector<std::pair<int, bool>> bids;
    int blindNilAnswered = 0;
    int redeals = 0;
};

// Sets up a match of four players and runs the real bidding routine on a play screen. Tests adjust
// Data() first, then call OpenPlayScreen and StartBidding, tap nodes, and read answers_.
class BidDialogTest : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        settings_.tutorialRound = 9999;
        // The settings are installed before the match is made and removed after it is gone, so the
        // match does not run without them.
        installed_ = std::make_unique<Spades::Data::ScopedMatchSettings>(settings_);
        h_->RegisterScreens();
        // The order of the seats counts: Human() is index 0 and Partner() is index 2, opposite
        // each other and on the same team.
        seats_.push_back(std::make_unique<Player>("me", "Me", "2", true));
        for (int i = 1; i <= 3; ++i)
            seats_.push_back(
                std::make_unique<Player>("p" + std::to_string(i), "Player" + std::to_string(i), "", false));
        match_ = std::make_unique<Spades::Data::TeamMatch>();
        match_->NewMatch();
        std::vector<Player*> seats;
        // The match gets plain pointers while seats_ keeps the ownership, so the players must
        // outlive the match.
        for (auto& s : seats_) seats.push_back(s.get());
        match_->PlayerJoin(seats);
        // Run in a second step, after all four have joined.
        for (Player* p : match_->Players) p->RecordOthers();
        // Starting values for each test; those about the blind nil or the missing hint change them
        // before the bidding starts.
        Data().BlindNil = false;
        Data().BiddingHint = true;
    }
    void TearDown() override {
        // Screens close first and get a moment to disappear while the match and players they show
        // still exist. After that the match goes before the players it points to.
        Default().Clear();
        Run(0.1);
        DialogFixture::TearDown();
        match_.reset();
        seats_.clear();
        installed_.reset();
    }

    PlayScene* OpenPlayScreen(bool multi) {
        PlayScene* scene =
            multi ? static_cast<PlayScene*>(Default().Navigation<Spades::Scenes::PlayScene_MultiTeam>(
                        Spades::Scenes::PlayScene_MultiTeam::kAddress))
                  : Default().Navigation<Spades::Scenes::PlayScene_Team>(
                        Spades::Scenes::PlayScene_Team::kAddress);
        // Gives the new screen two frames before a test uses it.
        Frames(2);
        return scene;
    }
    // Starts the human's bidding and runs it on the screen's routines.
    void StartBidding(PlayScene* scene, int recommend, int maxBid = 13) {
        BidDialogCallbacks callbacks;
        callbacks.onBid = [this](int bid, bool blind) { answers_.bids.emplace_back(bid, blind); };
        callbacks.onBlindNilAnswered = [this] { ++answers_.blindNilAnswered; };
        callbacks.onRedeal = [this] { ++answers_.redeals; };
        // Runs as a routine of the screen and so moves on with the frames. The one frame below is
        // enough for the dialog, or the blind-nil offer, to appear when the play screen is on top.
        scene->Routines().Start("Bid", Spades::Misc::ShowBidDialog(*scene, *match_, *Human(), recommend,
                                                                   maxBid, std::move(callbacks)));
        Frames(1);
    }
    // The screen's ad service plays the video and closes it with or without the reward.
    void VideoPlays(bool rewarded) {
        // Both callbacks run inside the request, so the result of the video is there as soon as
        // the tap on the button returns. placements_ gets one entry per requested video.
        h_->fakes.ads.rewarded = [this, rewarded](std::function<void(bool)>& onLoadEnd,
                                                  std::function<void(bool)>& onClosed) {
            placements_.push_back(Spades::Misc::BidDialog_Team::kPlacement);
            onLoadEnd(true);
            onClosed(rewarded);
        };
    }
    Player* Human() { return match_->Players[0]; }
    Player* Partner() { return match_->Players[2]; }
    static BidDialog* DialogOf(PlayScene* scene) {
        // A closed dialog stays among the children until a frame removes it, so nodes that are
        // being destroyed are skipped. Without an open dialog the result is null.
        for (const auto& child : scene->Root()->Children())
            if (auto* d = child->GetComponent<BidDialog>(); d && !child->IsDestroying()) return d;
        return nullptr;
    }
    static bool MarkerOn(BidDialog* d, int bid) {
        // The items are named after their bids, so bid 6 is the item "6", and its child "active"
        // is the selection marker.
        Engine::Node* marker = d->Item(std::to_string(bid))->Find("active");
        return marker && marker->Active();
    }
    static std::vector<int> Marked(BidDialog* d) {
        std::vector<int> on;
        // Looks at all bids from 0 to 13, so a marker left behind on the previous choice would
        // show up as a second entry.
        for (int b = 0; b <= 13; ++b)
            if (MarkerOn(d, b)) on.push_back(b);
        return on;
    }
    static std::string Total(BidDialog* d) { return d->_totalBid->DisplayText(); }

    Spades::Data::PlainMatchSettings settings_;
    std::unique_ptr<Spades::Data::ScopedMatchSettings> installed_;
    std::vector<std::unique_ptr<Player>> seats_;
    std::unique_ptr<Spades::Data::TeamMatch> match_;
    Answers answers_;
    std::vector<std::string> placements_;
};

TEST_F(BidDialogTest, OpensWithBidOneAndNoHintWhenTheSettingIsOff) {
    Data().BiddingHint = false;
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, /*recommend=*/4);
    BidDialog* d = DialogOf(scene);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->Item("Hint")->Active());
    EXPECT_EQ(d->CurrentBid(), 1);
    EXPECT_THAT(Marked(d), testing::ElementsAre(1));
    // The partner has not bid yet, so the total is the human's default 1 alone.
    EXPECT_EQ(Total(d), "Team total: 1");
    EXPECT_EQ(Human()->team->Board.row2.Text, "1") << "the team board previews the choice";
    // The panel grows in: 0.25 → 1.1 → 1.0.
    EXPECT_LT(d->_BidDialog->scale.x, 0.5f);
    Run(0.3);
    EXPECT_FLOAT_EQ(d->_BidDialog->scale.x, 1.0f);
    // Nothing anywhere shows the advised 4.
    EXPECT_THAT(Marked(d), testing::ElementsAre(1));
    // The selection and the board's preview are not a bid yet; nothing is reported before the
    // confirm button is tapped.
    EXPECT_TRUE(answers_.bids.empty());
}

TEST_F(BidDialogTest, HintShowsTheAdvisedBidAndTheTotalAddsThePartnerOnceThePartnerHasBid) {
    PlayScene* scene = OpenPlayScreen(false);
    // The partner's number is set but HaveBid is not, so the total has to ignore the 3 and show 4
    // after the hint.
    Partner()->RoundBid = 3;
    Partner()->HaveBid = false;  // not yet
    StartBidding(scene, /*recommend=*/4);
    BidDialog* d = DialogOf(scene);
    ASSERT_NE(d, nullptr);
    // Lets the opening animation finish, so that taps meet the buttons at their final size and
    // place.
    Run(0.3);
    ASSERT_TRUE(d->Item("Hint")->Active());
    Tap(d->Item("Hint"));
    EXPECT_THAT(Marked(d), testing::ElementsAre(4));
    EXPECT_EQ(Total(d), "Team total: 4");
    Partner()->HaveBid = true;
    Tap(d->Item("6"));
    EXPECT_EQ(d->CurrentBid(), 6);
    EXPECT_THAT(Marked(d), testing::ElementsAre(6));
    // The choice 6 plus the partner's 3, which count from now on. The hint then goes back to the
    // advised 4, and the total becomes 4 + 3 = 7.
    EXPECT_EQ(Total(d), "Team total: 9");
    Tap(d->Item("Hint"));
    EXPECT_EQ(Total(d), "Team total: 7");
}

TEST_F(BidDialogTest, BidsAboveTheMaximumCannotBeChosenAndConfirmCommitsOnce) {
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 2, /*maxBid=*/10);
    BidDialog* d = DialogOf(scene);
    Run(0.3);
    // The limit itself can still be chosen: with a maximum of 10, the 10 works and the 11 does
    // not.
    EXPECT_FALSE(d->Item("11")->Button().interactable);
    EXPECT_TRUE(d->Item("10")->Button().interactable);
    // A tap on a disabled bid changes nothing, so the default 1 stays selected.
    Tap(d->Item("12"));
    EXPECT_EQ(d->CurrentBid(), 1);
    // Zero is an ordinary choice in this dialog; it is committed below with the flag false, so it
    // is not a blind nil.
    Tap(d->Item("0"));
    EXPECT_EQ(d->CurrentBid(), 0);
    // The hand and the boards are lifted above the dim layer while the dialog is up.
    EXPECT_TRUE(scene->Root()->Find("Seats/Seat0/Hand")->canvas.has_value());
    EXPECT_TRUE(scene->Root()->Find("TopMenu")->canvas.has_value());
    Engine::Node* confirm = d->ConfirmButton();
    Tap(confirm);
    EXPECT_THAT(answers_.bids, testing::ElementsAre(std::pair{0, false}));
    // The dialog's node goes away, and the lifted parts lose their extra canvas, by the next
    // frame.
    Frames(1);
    EXPECT_EQ(DialogOf(scene), nullptr);
    EXPECT_FALSE(scene->Root()->Find("Seats/Seat0/Hand")->canvas.has_value()) << "put back";
    EXPECT_FALSE(scene->Root()->Find("TopMenu")->canvas.has_value());
}

TEST_F(BidDialogTest, WaitsUntilThePlayScreenIsOnTop) {
    PlayScene* scene = OpenPlayScreen(false);
    ConfirmScene* over = ConfirmScene::Show("T", "D", "OK", "", {});
    StartBidding(scene, 3);
    // A whole second passes without a dialog, which shows that the routine waits for the screen
    // above to close and does not just wait for a time.
    Run(1);
    EXPECT_EQ(DialogOf(scene), nullptr);
    Default().Close(over);
    Frames(2);
    EXPECT_NE(DialogOf(scene), nullptr);
}

TEST_F(BidDialogTest, BlindNilBidsZeroWithoutTheDialog) {
    // Has to be set before StartBidding, since the routine decides at its start whether to make
    // the offer.
    Data().BlindNil = true;
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 3);
    // The offer is a screen of its own above the play screen, so it is found through the
    // navigation and not with DialogOf.
    auto* offer = dynamic_cast<ConfirmScene*>(Default().GetTopScene());
    ASSERT_NE(offer, nullptr);
    // Making the offer does not mark the seat yet; the tap on the button does.
    EXPECT_FALSE(Human()->BlindNil);
    Run(0.35);
    Tap(offer, "Root/Buttons/BlindNil");
    EXPECT_THAT(answers_.bids, testing::ElementsAre(std::pair{0, true}));
    EXPECT_EQ(answers_.blindNilAnswered, 1) << "the cards turn face up";
    EXPECT_TRUE(Human()->BlindNil);
    // Records on the seat that the offer was dealt with, whichever way it was answered later in
    // the round.
    EXPECT_TRUE(Human()->HaveDealBlindNil);
    EXPECT_EQ(DialogOf(scene), nullptr);
    EXPECT_EQ(Default().GetTopScene(), scene);
    // Gives a dialog that might open late the time to do so; the bid is already made and none may
    // follow.
    Run(0.5);
    EXPECT_EQ(DialogOf(scene), nullptr);
    // Accepting does not use up the setting, so it stays on for later rounds.
    EXPECT_TRUE(Data().BlindNil);
}

TEST_F(BidDialogTest, SeeCardsAndTurnOffShowTheDialogAndTurnOffLastsForLaterRounds) {
    for (bool turnOff : {false, true}) {
        Data().BlindNil = true;
        // The first pass leaves the seat's flag set and its answers recorded, so flag, setting and
        // answers are put back before the second pass.
        Human()->HaveDealBlindNil = false;
        answers_ = {};
        PlayScene* scene = OpenPlayScreen(false);
        StartBidding(scene, 3);
        auto* offer = dynamic_cast<ConfirmScene*>(Default().GetTopScene());
        ASSERT_NE(offer, nullptr);
        Run(0.35);
        Tap(offer, turnOff ? "Root/Buttons/TurnOff" : "Root/Buttons/SeeCards");
        // Declining is an answer too: the callback runs once, but no bid is reported before the
        // dialog is confirmed.
        EXPECT_EQ(answers_.blindNilAnswered, 1);
        EXPECT_TRUE(answers_.bids.empty());
        EXPECT_FALSE(Human()->BlindNil);
        // Just TurnOff changes the lasting setting; SeeCards declines for this round alone.
        EXPECT_EQ(Data().BlindNil, !turnOff);
        BidDialog* d = DialogOf(scene);
        ASSERT_NE(d, nullptr);
        Run(0.4);
        Tap(d->ConfirmButton());
        // Confirmed without touching a number, so the dialog's default 1 is committed.
        EXPECT_THAT(answers_.bids, testing::ElementsAre(std::pair{1, false}));
    }
    // Next round: the option is off, so straight to the dialog.
    Human()->HaveDealBlindNil = false;
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 3);
    EXPECT_EQ(Default().GetTopScene(), scene);
    EXPECT_NE(DialogOf(scene), nullptr);
}

TEST_F(BidDialogTest, RedealWithoutAVideoSaysSoAndBidsNothing) {
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 3);
    // The redeal belongs to the team dialog, so the test needs that type and not just the base
    // class.
    auto* d = dynamic_cast<BidDialog_Team*>(DialogOf(scene));
    ASSERT_NE(d, nullptr);
    Engine::Node* redeal = d->RedealPart();
    ASSERT_TRUE(redeal && redeal->Active());
    EXPECT_EQ(redeal->Find("Message")->DisplayText(), "");
    EXPECT_FALSE(redeal->Find("Loading")->Active());
    Run(0.3);
    // VideoPlays was not called, so the fake ad service has no video to show.
    Tap(redeal->Find("Button"));
    Engine::Node* message = redeal->Find("Message");
    EXPECT_EQ(message->DisplayText(), "No video is available right now. Please try again later.");
    EXPECT_FALSE(d->Loading());
    // The message fades in: it is nearly invisible right after the tap and fully visible 0.1 s
    // later.
    EXPECT_LT(message->opacity, 0.2f);
    Run(0.1);
    EXPECT_FLOAT_EQ(message->opacity, 1.0f);
    EXPECT_TRUE(answers_.bids.empty());
    EXPECT_EQ(answers_.redeals, 0);
    EXPECT_EQ(Human()->RestartRoundsCount, 0);
    // The failed attempt leaves the dialog open, so the player can still bid.
    EXPECT_NE(DialogOf(scene), nullptr);
}

TEST_F(BidDialogTest, EarnedRedealRestartsTheRoundAndItsMinusOneNeverReachesTheSeat) {
    VideoPlays(true);
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 3);
    auto* d = dynamic_cast<BidDialog_Team*>(DialogOf(scene));
    Run(0.3);
    Tap(d->RedealPart()->Find("Button"));
    EXPECT_THAT(placements_, testing::ElementsAre(BidDialog_Team::kPlacement));
    // This count is what later hides the redeal: it goes from 0 to 1 with the earned reward.
    EXPECT_EQ(Human()->RestartRoundsCount, 1);
    // A redeal is reported through its own callback. The dialog ends with -1 in this case, and
    // that value must not reach onBid, where it would look like a bid.
    EXPECT_EQ(answers_.redeals, 1);
    EXPECT_TRUE(answers_.bids.empty()) << "-1 is dropped";
    Frames(1);
    EXPECT_EQ(DialogOf(scene), nullptr);
    EXPECT_FALSE(scene->Root()->Find("Seats/Seat0/Hand")->canvas.has_value());

    // The redealt round: no second redeal.
    StartBidding(scene, 3);
    auto* again = dynamic_cast<BidDialog_Team*>(DialogOf(scene));
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->RedealPart()->Active());
    // With the redeal part hidden, the confirm button moves to x = 0.
    EXPECT_FLOAT_EQ(again->ConfirmButton()->position.x, 0) << "the confirm button takes the middle";
}

TEST_F(BidDialogTest, ClosedVideoWithoutRewardChangesNothing) {
    VideoPlays(false);
    PlayScene* scene = OpenPlayScreen(false);
    StartBidding(scene, 3);
    auto* d = dynamic_cast<BidDialog_Team*>(DialogOf(scene));
    Run(0.3);
    Tap(d->RedealPart()->Find("Button"));
    EXPECT_EQ(Human()->RestartRoundsCount, 0);
    EXPECT_EQ(answers_.redeals, 0);
    EXPECT_NE(DialogOf(scene), nullptr);
    // The message stays empty because a video was available; the text about none being available
    // belongs to the other case.
    EXPECT_EQ(d->RedealPart()->Find("Message")->DisplayText(), "");
}

TEST_F(BidDialogTest, MultiTeamDialogCommitsTheSelectionAfterSixteenSeconds) {
    for (int chosen : {-1, 5}) {  // -1: no tap, the default 1 is committed
        answers_ = {};
        PlayScene* scene = OpenPlayScreen(true);
        StartBidding(scene, 3);
        auto* d = dynamic_cast<BidDialog_MultiTeam*>(DialogOf(scene));
        ASSERT_NE(d, nullptr);
        // The dialog of the multi-team table has no redeal part at all, not merely a hidden one.
        EXPECT_EQ(d->GetNode().FindDescendant("Redeal"), nullptr);
        // The number after the last bid, 13, is the countdown ring. It is reached through Item
        // like the bids but is not one of them.
        Engine::Node* ring = d->Item("14");
        ASSERT_TRUE(ring && ring->Active());
        EXPECT_EQ(ring->Find("Text")->DisplayText(), "16");
        Run(0.3);
        if (chosen >= 0) Tap(d->Item(std::to_string(chosen)));
        Run(15.0);
        // 15.3 s have passed and 0.7 s are left. The ring rounds up, so it shows "1" until the
        // time is over.
        EXPECT_EQ(ring->Find("Text")->DisplayText(), "1");
        // Stops just short of the end: 16 - 15.3 = 0.7 s, less two frames of margin, and less one
        // more if a tap was made, since a tap takes a frame of its own.
        Run(16.0 - 15.3 - 2 * kFrame - (chosen >= 0 ? kFrame : 0));
        EXPECT_TRUE(answers_.bids.empty()) << "not before 16 s";
        // Three frames are enough to cross the 16 s mark from there, and the selected bid is then
        // committed without a tap on confirm.
        Run(3 * kFrame);
        EXPECT_THAT(answers_.bids, testing::ElementsAre(std::pair{chosen >= 0 ? chosen : 1, false}));
        Frames(1);
        EXPECT_EQ(DialogOf(scene), nullptr);
    }
}

TEST_F(BidDialogTest, TheTableShowsFormattedTipsTheAnnouncementOnceDelayedAndTheNetworkState) {
    PlayScene* scene = OpenPlayScreen(false);
    Spades::Misc::TableView& view = scene->View();
    // The suit is translated first and then put into the translated sentence, so the tip is in one
    // language throughout.
    std::string suit = Quillmere::Localization::GetText("Heart");
    view.ShowTip("must_same_suit", {suit}, 2.0);
    // Builds the expected sentence in the same way and checks that the suit really is in it; a
    // text without its argument would otherwise match itself.
    std::string text = Quillmere::Localization::GetFormat("must_same_suit", "normal_regions", suit);
    EXPECT_NE(text.find(suit), std::string::npos);
    EXPECT_TRUE(Spades::Misc::MessageBox::Contains(text));
    EXPECT_TRUE(view.TipShowing());
    view.ClearMessages();
    EXPECT_FALSE(view.TipShowing());
    // Spades broken by a card whose flight starts 0.2 s from now: the announcement comes 0.2 + 0.15 s
    // later, once (not another 0.15 s after that).
    Spades::Data::Poker spade(12);
    scene->Observer().OnSpadesBroken(*match_, spade, 0.2f);
    const std::string broken = Quillmere::Localization::GetText("spade_broken");
    // Just before 0.2 + 0.15 = 0.35 s. The next step ends at 0.36 s, so the two checks enclose the
    // moment from both sides.
    Run(0.34);
    EXPECT_FALSE(Spades::Misc::MessageBox::Contains(broken));
    Run(0.02);
    EXPECT_TRUE(Spades::Misc::MessageBox::Contains(broken));
    EXPECT_FALSE(view.NetworkDialogOpen());
    // The error is raised through ConfirmScene and not through the table, and the view still has
    // to notice that the dialog is open.
    ConfirmScene::PopNetworkError(false);
    EXPECT_TRUE(view.NetworkDialogOpen());
    // Message boxes are reached through static functions, so what is left of them is removed
    // before the next test starts.
    Spades::Misc::MessageBox::DestroyAll();
}

}  // namespace
}  // namespace DialogTest

// The human's seat at the table: taps and drags under the legal-play rule with their messages, the hint,
// the redeal, and the multi-team table's countdown, computer pauses and network wait.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "PlayTestSupport.h"
#include "ai/CardAdvice.h"
#include "content/LoaderHelper.h"
#include "content/localization/LanguageConfig.h"
#include "content/localization/LocalizationHelper.h"
#include "platform/PrefsStore.h"
#include "save/Game.h"
#include "ui/ContentWidgets.h"

using namespace Spades;
using Data::MatchState;
using Data::PlayerState;
using Data::Poker;
using PlayTest::PlayFixture;

namespace {

// The human's cards split by whether they may be played now.
struct HumanHand {
    // Card indexes in the order EachPoker visits the hand. They are plain numbers, so they can
    // still be compared after the card has left the hand.
    std::vector<int> playable, blocked;
};

// Takes a snapshot of Clickable as it stands now, so call it once the human's turn has come. A
// later play does not change the returned lists.
HumanHand Split(const Data::Player& me) {
    HumanHand h;
    me.HandPokers->EachPoker([&](Poker* p) { (p->Clickable ? h.playable : h.blocked).push_back(p->Index); });
    return h;
}

}  // namespace

// Builds the table but does not start the match: each test calls OnStart itself, which leaves room
// to replace the bid answer first.
class InputTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        Misc::GamePlayOptions o;
        o.autoContinueResults = 1.0;
        MakeDriver(o);
        // Set after MakeDriver, because MakeDriver creates a new view_ and an answer set earlier
        // would be lost with the old one. Every bid dialog is answered at once with the
        // recommended bid, so a run reaches the card play unattended.
        view_->answerBid = [](Data::Player&, int recommend, Misc::BidDialogCallbacks& cb) {
            cb.onBid(recommend, false);
        };
    }
    bool HumansTurn() { return M().State == MatchState::PlayTrick && Me().State == PlayerState::PlayTrick; }
    // Runs to the human's next turn.
    bool NextTurn() {
        return Run([&] { return HumansTurn(); }, 600);
    }
    // Press and release share one point with no frame between them, so the driver sees no movement
    // and no holding time.
    void Tap(int card) {
        driver_->OnCardPress(card, {500, 300});
        driver_->OnCardRelease(card, {500, 300});
    }
    // Press, drag to `to` (over several frames), release there.
    void Drag(int card, Engine::Vec2 to) {
        driver_->OnCardPress(card, {500, 300});
        // Thirty steps at 1/120 s make a drag of 0.25 s. The point moves evenly from (500, 300):
        // with to.x = 540, step 15 is at x = 520 and step 30 is exactly at `to`.
        for (int i = 1; i <= 30; ++i) {
            const float f = static_cast<float>(i) / 30.f;
            driver_->OnCardDrag(card, {500 + (to.x - 500) * f, 300 + (to.y - 300) * f});
            app_->Step(1.0 / 120);
        }
        driver_->OnCardRelease(card, to);
    }
};

// The illegal-tap messages in each shipped language: the led suit is named in the player's language.
struct TipLanguage {
    const char* title;                 // as stored by the language screen
    std::array<const char*, 4> suits;  // Spade, Heart, Club, Diamond
};

class IllegalTapTest : public InputTest, public ::testing::WithParamInterface<TipLanguage> {
  protected:
    // The base SetUp comes first because it creates dir_, where the language store is opened. The
    // language is selected only after that store is the default and the packaged content is
    // loaded.
    void SetUp() override {
        InputTest::SetUp();
        Platform::PrefsStore::SetDefault(Platform::PrefsStore::Open((dir_ / "language.sqlite").string()));
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Quillmere::Localization::LanguageConfig::SelectLanguage(GetParam().title);
        Quillmere::Localization::LocalizationHelper::Clear();
    }
    // Puts back the process-wide settings SetUp changed, so later tests don't inherit this
    // language or content. The base TearDown runs last, since it deletes the folder holding
    // language.sqlite.
    void TearDown() override {
        Quillmere::Localization::LocalizationHelper::Clear();
        Quillmere::Helpers::LoaderHelper::SetPackagedRoot("");
        Quillmere::Helpers::LoaderHelper::Instance().Init();
        Quillmere::UI::UIs::RegisterContentWidgets();
        Platform::PrefsStore::SetDefault(nullptr);
        InputTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Languages, IllegalTapTest,
                         ::testing::Values(TipLanguage{"English", {"Spade", "Heart", "Club", "Diamond"}},
                                           TipLanguage{"简体中文", {"黑桃", "红心", "梅花", "方块"}}),
                         [](const auto& info) { return info.index == 0 ? "English" : "Chinese"; });

// Plays turn after turn until both kinds of illegal tap have been seen: leading a spade too early
// and not following suit. Which comes first depends on the deal, hence the loop with its limit of
// 200 turns.
TEST_P(IllegalTapTest, IllegalTapsShakeAndExplainLegalTapsPlay) {
    driver_->OnStart();
    bool ledSpade = false, followedWrong = false;
    for (int turn = 0; turn < 200 && !(ledSpade && followedWrong); ++turn) {
        ASSERT_TRUE(NextTurn());
        // A wrong tap adds no message while an earlier tip is still up, so the count of tips + 1
        // below holds only if the old tip has gone.
        ASSERT_TRUE(Run([&] { return !view_->TipShowing(); }, 5));
        Data::Player& me = Me();
        const Data::Player* starter = M().GetTrickStarter();
        const HumanHand hand = Split(me);
        ASSERT_FALSE(hand.playable.empty());
        const int shakes = view_->shakes;
        const std::size_t tips = view_->tips.size();
        // The illegal taps go first, while the turn is still open; the legal tap further down ends
        // it. A turn with every card playable skips this part.
        if (!hand.blocked.empty()) {
            const bool leading = starter == &me;
            Tap(hand.blocked.front());
            // Nothing is played; the card shakes and the rule is told.
            EXPECT_EQ(me.State, PlayerState::PlayTrick);
            EXPECT_EQ(view_->shakes, shakes + 1);
            ASSERT_EQ(view_->tips.size(), tips + 1);
            if (leading) {
                // When leading, a card can be blocked only for being a spade before spades are
                // broken, so both facts are checked with the message.
                EXPECT_FALSE(M().SpadesBroken);
                EXPECT_TRUE(Poker::IsSpade(hand.blocked.front()));
                EXPECT_EQ(view_->tips.back(), "must_not_spade");
                ledSpade = true;
            } else {
                const int led = Poker::GetSuit(starter->TableCard);
                EXPECT_EQ(view_->tips.back(), "must_same_suit");
                // Keeps the index into suits within its four entries: a led suit of 1 reads
                // suits[0], the spade, and 4 reads suits[3], the diamond.
                ASSERT_GE(led, 1);
                ASSERT_LE(led, 4);
                EXPECT_EQ(view_->tipArgs.back(), std::vector<std::string>{GetParam().suits[led - 1]});
                EXPECT_NE(Poker::GetSuit(hand.blocked.front()), led);
                followedWrong = true;
            }
            // While the tip shows, another wrong tap only shakes.
            Tap(hand.blocked.front());
            EXPECT_EQ(view_->shakes, shakes + 2);
            EXPECT_EQ(view_->tips.size(), tips + 1);
        }
        // The split made before the illegal taps still holds, because they left the hand and the
        // turn unchanged.
        const int card = hand.playable.front();
        Tap(card);
        EXPECT_EQ(me.State, PlayerState::WaitNextTrick);
        EXPECT_EQ(me.TableCard, card);
        // A tap outside the human's turn does nothing.
        Tap(hand.playable.back());
        EXPECT_EQ(me.TableCard, card);
    }
    // Without these, running out of turns before meeting one of the two cases would pass
    // unnoticed.
    EXPECT_TRUE(ledSpade);
    EXPECT_TRUE(followedWrong);
}

TEST_F(InputTest, ShortDragGoesBackLongDragPlays) {
    driver_->OnStart();
    ASSERT_TRUE(NextTurn());
    const int card = Split(Me()).playable.front();
    const float slot = view_->TableSlotY();
    Drag(card, {540, slot - 400});  // halfway up
    EXPECT_EQ(Me().State, PlayerState::PlayTrick);
    // The view keeps a position for a card only while it is away from the hand, so no entry means
    // it has returned.
    EXPECT_EQ(view_->cardPositions.count(card), 0u) << "the card went back to the hand";
    // The same card can be dragged again because the first drag left the turn open.
    Drag(card, {540, slot - 1});  // within 2 units of the slot: played
    EXPECT_EQ(Me().State, PlayerState::WaitNextTrick);
    EXPECT_EQ(Me().TableCard, card);
}

TEST_F(InputTest, DragPulsesTheSlotAndLosingFocusPutsTheCardBack) {
    driver_->OnStart();
    ASSERT_TRUE(NextTurn());
    const int card = Split(Me()).playable.front();
    driver_->OnCardPress(card, {500, 300});
    driver_->OnCardDrag(card, {500, 300.1f});  // within 0.2 units: no drag yet
    EXPECT_FALSE(view_->handRaised);
    driver_->OnCardDrag(card, {500, 320});
    EXPECT_TRUE(view_->handRaised);
    EXPECT_FALSE(view_->slotPulse);
    // Only the clock moves here; the next drag event follows with the card held past the limit,
    // and the pulse is checked after it.
    app_->RunFor(0.2);  // dragged longer than 0.15 s: the slot pulses
    driver_->OnCardDrag(card, {500, 340});
    EXPECT_TRUE(view_->slotPulse);
    driver_->OnFocusLost();
    EXPECT_FALSE(view_->slotPulse);
    EXPECT_FALSE(view_->handRaised);
    EXPECT_EQ(view_->cardPositions.count(card), 0u);
    // The release after the focus came back is a plain tap.
    driver_->OnCardRelease(card, {500, 340});
    EXPECT_EQ(Me().TableCard, card);
}

TEST_F(InputTest, HintRaisesTheAdvisedCardAndTheBackgroundCancelsIt) {
    driver_->OnStart();
    ASSERT_TRUE(NextTurn());
    driver_->Hint();
    ASSERT_NE(Me()._hintPoker, nullptr);
    EXPECT_EQ(view_->hinted, Me()._hintPoker->Index);
    EXPECT_EQ(view_->sounds.back(), "Hint");
    driver_->OnBackgroundClick();
    EXPECT_EQ(Me()._hintPoker, nullptr);
    EXPECT_EQ(view_->hinted, -1);
    // The hinted card, tapped, is played with its glow off.
    driver_->Hint();
    // The index is copied before the tap, because playing the card clears _hintPoker.
    const int hinted = Me()._hintPoker->Index;
    Tap(hinted);
    EXPECT_EQ(Me().TableCard, hinted);
    EXPECT_EQ(Me()._hintPoker, nullptr);
    // Outside the human's turn the hint does nothing.
    driver_->Hint();
    EXPECT_EQ(Me()._hintPoker, nullptr);
}

TEST_F(InputTest, RedealKeepsTheRoundNumber) {
    bool redealt = false;
    // Replaces the answer from SetUp: the first dialog asks for a redeal, and the next one bids as
    // recommended.
    view_->answerBid = [&](Data::Player& me, int recommend, Misc::BidDialogCallbacks& cb) {
        if (!redealt) {
            redealt = true;
            ++me.RestartRoundsCount;  // the dialog counts the rewarded redeal
            cb.onRedeal();
            return;
        }
        cb.onBid(recommend, false);
    };
    driver_->OnStart();
    // Counts only bids made at or after the second deal. Until that deal exists the count stays 0,
    // so bids from the abandoned deal cannot end the wait early.
    auto bidsAfterRedeal = [&] {
        const auto deals = rec_.Of("deal");
        int n = 0;
        for (const auto& b : rec_.Of("bid")) n += deals.size() == 2 && b.time >= deals[1].time ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(Run([&] { return bidsAfterRedeal() == 4; }, 60));
    const auto deals = rec_.Of("deal");
    ASSERT_EQ(deals.size(), 2u);
    EXPECT_EQ(deals[0].round, 1);
    EXPECT_EQ(deals[1].round, 1);
    EXPECT_EQ(M().Round, 1);
    // One dialog was answered with the redeal and one with the bid.
    EXPECT_EQ(view_->bidDialogs, 2);
    for (const auto* p : M().Players) EXPECT_TRUE(p->HaveBid);
}

class MultiTableTest : public PlayFixture {
  protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The switch must come before MakeDriver, which builds its record from the game data as it
        // is at that moment.
        Data().SwitchToMultiTeamGame();
        Misc::GamePlayOptions o;
        o.autoContinueResults = 1.0;
        // Reads network_ on each call, so a test can cut and restore the connection in the middle
        // of a match.
        o.networkReachable = [this] { return network_; };
        MakeDriver(o);
        view_->answerBid = [](Data::Player&, int recommend, Misc::BidDialogCallbacks& cb) {
            cb.onBid(recommend, false);
        };
        driver_->OnStart();
        ASSERT_TRUE(M().Multiplayer);
    }
    bool network_ = true;
};

TEST_F(MultiTableTest, IdleHumanPlaysTheAdviceAfterSixteenSecondsPausedUnderADialog) {
    ASSERT_TRUE(
        Run([&] { return M().State == MatchState::PlayTrick && Me().State == PlayerState::PlayTrick; }));
    const double start = Engine::CurrentTime().time;
    EXPECT_TRUE(driver_->Countdown(0).Running());
    // A dialog covers the table for 5 s: the countdown stands still meanwhile.
    app_->RunFor(3);
    view_->topScene = false;
    app_->RunFor(5);
    view_->topScene = true;
    // The advice is taken while the human still holds the card, and its index is kept for
    // comparison after the play.
    Data::Poker* advice = Data::HintCard(Me());
    ASSERT_NE(advice, nullptr);
    const int expected = advice->Index;
    ASSERT_TRUE(Run([&] { return Me().State != PlayerState::PlayTrick; }, 30));
    const double played = Engine::CurrentTime().time - start;
    // Of the 16 s, 3 run before the dialog and 13 after it; the 5 s under the dialog are added on
    // top, giving 21 s from the start of the turn.
    EXPECT_NEAR(played, 16 + 5, 0.05);
    EXPECT_EQ(Me().TableCard, expected);
    EXPECT_FALSE(driver_->Countdown(0).Running());
    EXPECT_EQ(Misc::UICountdown::FormatTime(16), "0:16");
    // The fraction of a second is dropped, not rounded: 75.9 counts as 75 s, which is 1:15.
    EXPECT_EQ(Misc::UICountdown::FormatTime(75.9), "1:15");
}

TEST_F(MultiTableTest, ComputerSeatsThinkOneToThreeSecondsBeforeTheyBid) {
    ASSERT_TRUE(Run([&] { return rec_.Of("bid").size() == 4; }, 60));
    const auto bids = rec_.Of("bid");
    for (std::size_t i = 1; i < bids.size(); ++i) {
        // The human in seat 0 bids without thinking, so gaps that start or end there don't measure
        // a computer's pause.
        if (bids[i].seat == 0 || bids[i - 1].seat == 0) continue;
        const double gap = bids[i].time - bids[i - 1].time;
        // A gap is a fixed 0.6 s plus 1 to 3 s of thinking. With 0.02 s allowed for frame steps,
        // it lies between 1.58 and 3.62 s.
        EXPECT_GE(gap, 0.6 + 1.0 - 0.02);
        EXPECT_LE(gap, 0.6 + 3.0 + 0.02);
    }
}

TEST_F(MultiTableTest, ComputerSeatsPauseAndTheTableWaitsForTheNetwork) {
    // The human plays at once on every turn; the computer seats' pauses show in the gaps.
    std::set<long> pauses;
    ASSERT_TRUE(Run(
        [&] {
            TapWhenDue();
            return rec_.Of("trick").size() >= 6;
        },
        600));
    const auto plays = rec_.Of("play");
    for (std::size_t i = 1; i < plays.size(); ++i) {
        // Skips the human's own plays and the first play of each trick, whose gap also contains
        // the end of the trick before.
        if (plays[i].seat == 0 || plays[i].trick != plays[i - 1].trick) continue;
        // The fixed wait is shorter after the human's card than after a computer's, and is taken
        // off to leave the pause alone.
        const double wait = plays[i - 1].seat == 0 ? 0.25 : 0.6;
        const double pause = plays[i].time - plays[i - 1].time - wait;
        if (pause > 3) continue;  // a spades-broken announcement in between
        // Kept in whole tenths, so small frame errors vanish: a gap of 2.11 s after a computer's
        // card leaves 1.51 s and is stored as 15.
        pauses.insert(std::lround(pause * 10));
    }
    for (long p : pauses) EXPECT_TRUE(p == 15 || p == 20 || p == 25) << p / 10.0;
    // At least two different values show that the pause varies from play to play.
    EXPECT_GE(pauses.size(), 2u);

    // Offline: nothing moves on; back online: the match goes on.
    network_ = false;
    // Lets whatever was already under way finish before the plays are counted.
    app_->RunFor(3);
    const std::size_t before = rec_.Of("play").size();
    app_->RunFor(20);
    EXPECT_EQ(rec_.Of("play").size(), before);
    network_ = true;
    EXPECT_TRUE(Run(
        [&] {
            TapWhenDue();
            // Asks for at least three new plays. The human can make two in a row, by winning a
            // trick with its last card and leading the next, so the third shows a computer seat
            // moving again.
            return rec_.Of("play").size() > before + 2;
        },
        60));
}

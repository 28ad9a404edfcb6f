// Whole matches through the driver on the manual clock: the order of the steps, their timings, the end of
// a round and of a match, and the document writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "PlayTestSupport.h"
#include "content/LoaderHelper.h"
#include "rules/HandPokers.h"
#include "save/Game.h"

using namespace Spades;
using PlayTest::PlayFixture;

namespace {

Misc::GamePlayOptions Auto() {
    Misc::GamePlayOptions o;
    o.autoplay = true;
    o.autoContinueResults = 1.0;
    return o;
}

// Every round of the recorded events: 13 tricks of four plays, each card once, seats in turn order from
// the trick's leader, the leader being the previous trick's winner.
void ExpectSoundRounds(const PlayTest::Recorder& rec) {
    std::map<int, std::vector<PlayTest::Recorder::Event>> plays, tricks;
    for (const auto& e : rec.Of("play")) plays[e.round].push_back(e);
    for (const auto& e : rec.Of("trick")) tricks[e.round].push_back(e);
    for (auto& [round, list] : plays) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(list.size(), 52u);
        std::set<int> cards;
        for (const auto& e : list) cards.insert(e.value);
        EXPECT_EQ(cards.size(), 52u);
        ASSERT_EQ(tricks[round].size(), 13u);
        for (int t = 0; t < 13; ++t) {
            const int leader = list[4 * t].seat;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(list[4 * t + k].trick, t + 1);
                EXPECT_EQ(list[4 * t + k].seat, (leader + k) % 4);
            }
            if (t > 0) {
                EXPECT_EQ(leader, tricks[round][t - 1].seat);
            }
        }
    }
}

}  // namespace

TEST_F(PlayFixture, AutoplayPlaysAWholeMatchAndRecordsIt) {
    Data::GameData& data = Data();
    const int totalMatch = data.TotalMatch;
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(Run([&] { return rec_.matchesOver == 1; }, 4 * 3600));
    const int rounds = static_cast<int>(rec_.Of("scored").size());
    EXPECT_GE(rounds, 1);
    EXPECT_EQ(static_cast<int>(rec_.Of("deal").size()), rounds);
    EXPECT_EQ(static_cast<int>(rec_.Of("bid").size()), 4 * rounds);
    ExpectSoundRounds(rec_);
    EXPECT_EQ(M().State, Data::MatchState::MatchOver);
    EXPECT_EQ(Data::GameData::Get().TotalMatch, totalMatch + 1);
    EXPECT_EQ(Data::GameData::Get().TotalRound, rounds);

    // The match-end write is in the store: a new run finds the finished match and the counters.
    const bool won = M().OurTeamWon();
    Restart();
    Data::GameData& again = Data::GameData::Get();
    EXPECT_EQ(again.TotalMatch, totalMatch + 1);
    auto* record = dynamic_cast<Data::TeamGame*>(again.GetCurrentGame());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Won, won ? 1 : 0);
    EXPECT_EQ(record->GetMatch()->State, Data::MatchState::MatchOver);

    // The result's continuation starts the next match on the same table.
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(Run([&] { return !rec_.Of("match").empty() && M().State == Data::MatchState::WaitBid; }, 60));
    EXPECT_EQ(M().Round, 1);
}

TEST_F(PlayFixture, DealTurnAndBidTimings) {
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(Run([&] { return rec_.Of("bid").size() == 4; }, 60));
    const auto* deal = rec_.First("deal");
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(view_->dealFlights, 52);
    EXPECT_EQ(view_->humanCardsTurned, 13);
    // The deal (1.78 s), the human's cards turning (12 x 0.04 + 0.1 s), then 0.2 s: the first bid.
    const auto bids = rec_.Of("bid");
    const double frame = 1.0 / app_->TargetFrameRate();
    EXPECT_NEAR(bids[0].time - deal->time, 1.78 + 0.58 + 0.2, 2 * frame);
    // Each bid is followed by 0.6 s (the human's in autoplay too).
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(bids[i].time - bids[i - 1].time, 0.6, 2 * frame);
    // The bubbles fly into the dots (0.3 s) before the first card of the leader.
    ASSERT_TRUE(Run([&] { return !rec_.Of("play").empty(); }, 10));
    const auto first = rec_.Of("play")[0];
    const double afterBid = first.time - bids[3].time;
    EXPECT_GE(afterBid, 0.6 + 0.3 - 2 * frame);
}

TEST_F(PlayFixture, BlindNilSettingKeepsTheHumansCardsDown) {
    Data().BlindNil = true;
    Misc::GamePlayOptions options;  // the human answers through the dialog
    MakeDriver(options);
    int turnedBeforeAnswer = -1;
    view_->answerBid = [&](Data::Player&, int, Misc::BidDialogCallbacks& cb) {
        turnedBeforeAnswer = view_->humanCardsTurned;
        cb.onBlindNilAnswered();
        cb.onBid(0, true);
    };
    driver_->OnStart();
    ASSERT_TRUE(Run([&] { return Me().HaveBid; }, 60));
    const auto* deal = rec_.First("deal");
    ASSERT_NE(deal, nullptr);
    // Not turned by the deal; turned once the offer was answered.
    EXPECT_EQ(turnedBeforeAnswer, 0);
    EXPECT_EQ(view_->humanCardsTurned, 13);
    EXPECT_TRUE(Me().BlindNil);
    EXPECT_EQ(Me().RoundBid, 0);
    EXPECT_TRUE(Me().HaveDealBlindNil);
}

TEST_F(PlayFixture, AutoplaySeesTheCardsWhenBlindNilIsOffered) {
    Data().BlindNil = true;
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(Run([&] { return Me().HaveBid; }, 60));
    EXPECT_EQ(view_->humanCardsTurned, 13);
    EXPECT_TRUE(Me().HaveDealBlindNil);
    EXPECT_FALSE(Me().BlindNil);
}

TEST_F(PlayFixture, TurnMarkerMarksEachSeatToActUntilItsCardIsPlayed) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        Data().TurnMarker = on;
        MakeDriver(Auto()).OnStart();
        ASSERT_TRUE(Run([&] { return rec_.Of("trick").size() >= 1; }, 600));
        std::vector<std::pair<int, bool>> marks;
        for (const auto& [seat, mark] : view_->turnMarks)
            if (mark) marks.emplace_back(seat, mark);
        if (!on) {
            EXPECT_TRUE(marks.empty());
        } else {
            // The first trick: four seats marked in turn, each mark taken off when its card is played.
            ASSERT_GE(view_->turnMarks.size(), 8u);
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(view_->turnMarks[2 * k].second);
                EXPECT_EQ(view_->turnMarks[2 * k + 1], std::make_pair(view_->turnMarks[2 * k].first, false));
            }
            EXPECT_EQ((view_->turnMarks[0].first + 1) % 4, view_->turnMarks[2].first);
        }
        KillDriver();
        rec_ = {};
    }
}

TEST_F(PlayFixture, TurnsTrickEndAndRoundBannerTimings) {
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(Run([&] { return !rec_.Of("scored").empty(); }, 3600));
    ASSERT_TRUE(Run([&] { return !view_->pendingResults.empty(); }, 10));
    const double resultShown = Engine::CurrentTime().time;
    const double frame = 1.0 / app_->TargetFrameRate();
    const auto plays = rec_.Of("play");
    const auto tricks = rec_.Of("trick");
    ASSERT_EQ(plays.size(), 52u);
    bool spadesSeen = false;
    auto spadesSeenBefore = [&](int i) {
        for (int j = 0; j < i; ++j)
            if (plays[j].value < 13) return true;
        return false;
    };
    for (int t = 0; t < 13; ++t) {
        if (plays[4 * t].value < 13) spadesSeen = true;  // a spade lead: spades were broken before
        for (int k = 1; k < 4; ++k) {
            const auto& prev = plays[4 * t + k - 1];
            const auto& cur = plays[4 * t + k];
            // After a computer seat's card its flight (0.3 s delay, 0.05 + 0.25 s); after the human's
            // 0.25 s. The human's own turn adds the advice's 0.5 s in autoplay.
            const double gap = cur.time - prev.time;
            double wait = prev.seat == 0 ? 0.25 : 0.6;
            // The card that breaks spades waits for the announcement: its delay + 2.25 s.
            if (prev.value < 13 && !spadesSeen) wait = std::max(wait, (prev.seat == 0 ? 0.0 : 0.3) + 2.25);
            if (prev.value < 13) spadesSeen = true;
            const double expected = wait + (cur.seat == 0 ? 0.5 : 0.0);
            EXPECT_NEAR(gap, expected, 3 * frame) << "trick " << t + 1;
        }
        // The trick ends when the last card has landed.
        const auto& last = plays[4 * t + 3];
        if (last.value >= 13 || spadesSeenBefore(4 * t + 3)) {
            EXPECT_NEAR(tricks[t].time - last.time, last.seat == 0 ? 0.25 : 0.6, 3 * frame);
        }
    }
    // The next trick's first card: after the longest collect (0.9 s) and the leader's own turn.
    for (int t = 1; t < 13; ++t) {
        const auto& lead = plays[4 * t];
        const double expected = 0.9 + (lead.seat == 0 ? 0.5 : 0.0);
        EXPECT_NEAR(lead.time - tricks[t - 1].time, expected, 3 * frame) << "trick " << t + 1;
    }
    // After the last trick: collect 0.9, 0.5 before and 0.5 after scoring; the banner 1 + 0.5, then the
    // result.
    const auto scored = rec_.Of("scored")[0];
    EXPECT_NEAR(scored.time - tricks[12].time, 0.9 + 0.5 + 0.5, 3 * frame);
    EXPECT_NEAR(resultShown - scored.time, 1.5, 3 * frame);
    EXPECT_EQ(view_->roundBanners, 1);
}

TEST_F(PlayFixture, TheTeachingRoundIsOneRoundThenARealMatchBegins) {
    skipTutorial_ = false;
    Data::GameData& data = Data::GameData::Get();  // a new install: the teaching round is due
    ASSERT_TRUE(data.playTeamModeTutorial());
    const int tutorialRound = data.TutorialRound;
    MakeDriver(Auto()).OnStart();
    ASSERT_TRUE(
        Run([&] { return rec_.Of("match").size() == 2 && M().State == Data::MatchState::WaitBid; }, 3600));
    // Every seat bid at least 1 in the teaching round; it was scored once, with no result screen.
    const auto bids = rec_.Of("bid");
    ASSERT_GE(bids.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_GE(bids[i].value, 1);
    EXPECT_EQ(rec_.Of("scored").size(), 1u);
    EXPECT_TRUE(view_->pendingResults.empty());
    EXPECT_EQ(view_->roundBanners, 1);
    EXPECT_EQ(view_->welcomes, 1);
    // No later tip during the teaching round.
    EXPECT_TRUE(view_->teamBidMeetTips.empty());
    EXPECT_FALSE(Data::GameData::Get().playTutorialFlagValue());
    EXPECT_EQ(Data::GameData::Get().TutorialRound, tutorialRound + 1);
    EXPECT_FALSE(M().IsTutorialMatch);
    EXPECT_EQ(M().Round, 1);
}

// The later tips of ordinary matches: the made-bid tip once, in a first round, on the trick that made the
// player's team's bid; the card-register tip once, at the start of the second round's second trick, and
// never while the register button is switched off.
TEST_F(PlayFixture, LaterTipsComeOnceAtTheirMoments) {
    struct Case {
        bool registerButton;
        std::size_t playedCardsTips;
    };
    using Quillmere::Helpers::LoaderHelper;
    LoaderHelper::SetPackagedRoot(std::string(SPADES_BINARY_DIR) + "/assets");
    LoaderHelper::Instance().Init();
    const auto deal = LoaderHelper::Instance().GetText("TutorialRounds/001.txt");
    LoaderHelper::SetPackagedRoot("");
    LoaderHelper::Instance().Init();
    ASSERT_TRUE(deal);
    Data::GameData::SetDebugDealText(*deal);
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.registerButton);
        Data::GameData::DropInstance();
        Data().CardRegisterBtn = c.registerButton;
        Data().CompletedTutorials.clear();
        Misc::GamePlayOptions options;  // the player taps: the register tip waits for a player
        options.autoContinueResults = 0.5;
        MakeDriver(options);
        // Every round dealt from the teaching file: with the player bidding 1 the team surely makes its
        // bid in every first round.
        view_->answerBid = [](Data::Player&, int, Misc::BidDialogCallbacks& cb) { cb.onBid(1, false); };
        driver_->OnStart();
        // Two whole matches.
        ASSERT_TRUE(Run(
            [&] {
                TapWhenDue();
                return rec_.matchesOver >= 2;
            },
            4 * 3600));
        ASSERT_EQ(view_->teamBidMeetTips.size(), 1u);
        EXPECT_EQ(view_->teamBidMeetTips[0].round, 1);
        EXPECT_TRUE(Data().IsTutorialCompleted("TeamBidMeetTutorial"));
        ASSERT_EQ(view_->playedCardsTips.size(), c.playedCardsTips);
        if (c.playedCardsTips > 0) {
            EXPECT_EQ(view_->playedCardsTips[0].round, 2);
            EXPECT_EQ(view_->playedCardsTips[0].tricks, 1);
        }
        EXPECT_EQ(Data().IsTutorialCompleted("PlayedCardsTutorial"), c.registerButton);
        KillDriver();
        rec_ = {};
    }
    Data::GameData::SetDebugDealText("");
}

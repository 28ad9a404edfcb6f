// A match killed at each kind of moment (the document written as losing focus writes it, the driver and
// its table destroyed, the document read again by a new run) resumes where it stopped and is played to
// its end: no card is played twice, no trick or round is lost or scored twice.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "PlayTestSupport.h"
#include "platform/Log.h"
#include "save/Game.h"

using namespace Spades;
using Data::MatchState;
using Data::PlayerState;
using PlayTest::PlayFixture;

namespace {

enum class KillAt {
    Introduction,
    MidDeal,
    HumanBidDialog,
    TwoCardsOnTable,
    TrickOver,
    TrickOverEmptyHands,
    RoundResult,
    MatchOver
};

struct KillCase {
    const char* name;
    KillAt at;
    MatchState saved;  // the state the document holds
};

std::ostream& operator<<(std::ostream& os, const KillCase& c) {
    return os << c.name;
}

int OnTable(const Data::TeamMatch& m) {
    int n = 0;
    for (const auto* p : m.Players) n += p->TableCard >= 0 ? 1 : 0;
    return n;
}

bool HandsEmpty(const Data::TeamMatch& m) {
    for (const auto* p : m.Players)
        if (!p->HandCards.empty()) return false;
    return true;
}

}  // namespace

class ResumeTest : public PlayFixture, public ::testing::WithParamInterface<KillCase> {
  protected:
    Misc::GamePlayOptions Options(bool humanAuto) {
        Misc::GamePlayOptions o;
        o.autoplay = humanAuto;
        o.autoContinueResults = 1.0;
        return o;
    }
    // The moment to kill the run at.
    bool Due(KillAt at) {
        Data::TeamMatch& m = M();
        const double now = Engine::CurrentTime().time;
        switch (at) {
            case KillAt::Introduction:
                return m.State == MatchState::WaitPlayer && now > 1.0;
            case KillAt::MidDeal: {
                const auto deals = rec_.Of("deal");
                return deals.size() == 2 && now - deals.back().time > 0.7 && now - deals.back().time < 1.0;
            }
            case KillAt::HumanBidDialog:
                return m.Round == 2 && view_->bidDialogs == 2 && Me().State == PlayerState::WaitBid;
            case KillAt::TwoCardsOnTable:
                return m.Round == 2 && m.State == MatchState::PlayTrick && m.CurrentRoundTricks.size() == 3 &&
                       OnTable(m) == 2;
            case KillAt::TrickOver:
                return m.Round == 2 && m.State == MatchState::TrickOver && m.CurrentRoundTricks.size() == 5;
            case KillAt::TrickOverEmptyHands:
                return m.Round == 2 && m.State == MatchState::TrickOver && HandsEmpty(m);
            case KillAt::RoundResult:
                return m.State == MatchState::RoundOver && view_->pendingResults.size() == 1;
            case KillAt::MatchOver:
                return rec_.matchesOver == 1;
        }
        return false;
    }
};

TEST_P(ResumeTest, KilledAndResumedMatchPlaysOnToItsEnd) {
    const KillCase c = GetParam();
    const bool dialog = c.at == KillAt::HumanBidDialog;
    MakeDriver(Options(!dialog));
    if (dialog) {
        // The human bids the recommendation at once in the first round and leaves the dialog open in the
        // second.
        view_->answerBid = [this](Data::Player&, int recommend, Misc::BidDialogCallbacks& cb) {
            if (view_->bidDialogs == 1) cb.onBid(recommend, false);
        };
    }
    driver_->OnStart();
    ASSERT_TRUE(Run(
        [&] {
            TapWhenDue();
            return Due(c.at);
        },
        4 * 3600))
        << "never reached the kill point";

    // Killed: the document as losing focus writes it; then the process is gone.
    const int round = M().Round;
    const std::size_t tricks = M().CurrentRoundTricks.size();
    std::vector<int> tableCards;
    for (const auto* p : M().Players) tableCards.push_back(p->TableCard);
    const int bidsBefore = static_cast<int>(rec_.Of("bid").size());
    const int scoredBefore = static_cast<int>(rec_.Of("scored").size());
    int leader = -1;
    if (const auto* starter = M().GetTrickStarter()) leader = starter->PlayerIndex;
    Data::GameData::Save();
    Restart();
    const std::size_t resumeAt = rec_.events.size();

    auto* record = dynamic_cast<Data::TeamGame*>(Data::GameData::Get().GetCurrentGame());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetMatch()->State, c.saved);

    MakeDriver(Options(!dialog));
    if (dialog) {
        view_->answerBid = [](Data::Player&, int recommend, Misc::BidDialogCallbacks& cb) {
            cb.onBid(recommend, false);
        };
    }
    driver_->OnStart();

    if (c.at == KillAt::MatchOver) {
        // A finished match is not shown again: a new one begins.
        ASSERT_TRUE(Run([&] { return M().State == MatchState::WaitBid; }, 60));
        EXPECT_EQ(M().Round, 1);
        EXPECT_EQ(rec_.Of("match").size(), 2u);
        return;
    }
    if (dialog) {
        // The dialog opens again for the human's bid.
        EXPECT_TRUE(Run([&] { return view_->bidDialogs == 1; }, 10));
    }
    ASSERT_TRUE(Run(
        [&] {
            TapWhenDue();
            return rec_.matchesOver == 1;
        },
        4 * 3600));

    // Each round: 52 different cards in 13 tricks led by the previous winner, scored once.
    std::map<int, std::vector<PlayTest::Recorder::Event>> plays;
    for (const auto& e : rec_.Of("play")) plays[e.round].push_back(e);
    std::map<int, int> scored;
    for (const auto& e : rec_.Of("scored")) ++scored[e.round];
    for (auto& [r, list] : plays) {
        SCOPED_TRACE("round " + std::to_string(r));
        EXPECT_EQ(list.size(), 52u);
        std::set<int> cards;
        for (const auto& e : list) cards.insert(e.value);
        EXPECT_EQ(cards.size(), 52u);
        EXPECT_EQ(scored[r], 1);
    }
    std::map<int, std::set<int>> bidders;
    for (const auto& e : rec_.Of("bid"))
        EXPECT_TRUE(bidders[e.round].insert(e.seat).second) << "seat bid twice";
    for (auto& [r, seats] : bidders) EXPECT_EQ(seats.size(), 4u) << "round " << r;

    switch (c.at) {
        case KillAt::TwoCardsOnTable: {
            // The two seats still to play play next, and the trick goes to the card that wins by the rules
            // among all four.
            std::vector<PlayTest::Recorder::Event> after;
            for (std::size_t i = resumeAt; i < rec_.events.size(); ++i)
                if (rec_.events[i].kind == "play" || rec_.events[i].kind == "trick")
                    after.push_back(rec_.events[i]);
            ASSERT_GE(after.size(), 3u);
            EXPECT_EQ(after[0].seat, (leader + 2) % 4);
            EXPECT_EQ(after[1].seat, (leader + 3) % 4);
            EXPECT_EQ(after[0].trick, static_cast<int>(tricks));
            ASSERT_EQ(after[2].kind, "trick");
            std::vector<int> cards(4);
            cards[leader] = tableCards[leader];
            cards[(leader + 1) % 4] = tableCards[(leader + 1) % 4];
            cards[after[0].seat] = after[0].value;
            cards[after[1].seat] = after[1].value;
            int best = leader;
            for (int k = 1; k < 4; ++k) {
                const int s = (leader + k) % 4;
                if (Data::Poker::BigThan(cards[s], cards[best])) best = s;
            }
            EXPECT_EQ(after[2].seat, best);
            break;
        }
        case KillAt::MidDeal:
        case KillAt::HumanBidDialog:
            // The seats that had bid keep their bids; the others bid after the resume.
            EXPECT_LT(bidsBefore, 4 * round);
            break;
        case KillAt::TrickOverEmptyHands:
            EXPECT_EQ(tricks, 13u);
            EXPECT_EQ(scoredBefore, round - 1);
            break;
        case KillAt::RoundResult: {
            // The next round is dealt after the resume.
            const auto resumed = rec_.First("resumed");
            ASSERT_NE(resumed, nullptr);
            bool dealtAfter = false;
            for (const auto& e : rec_.Of("deal"))
                dealtAfter |= e.round == round + 1 && e.time >= resumed->time;
            EXPECT_TRUE(dealtAfter);
            break;
        }
        default:
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ResumeTest,
    ::testing::Values(KillCase{"Introduction", KillAt::Introduction, MatchState::WaitPlayer},
                      KillCase{"MidDeal", KillAt::MidDeal, MatchState::WaitBid},
                      KillCase{"HumanBidDialog", KillAt::HumanBidDialog, MatchState::WaitBid},
                      KillCase{"TwoCardsOnTable", KillAt::TwoCardsOnTable, MatchState::PlayTrick},
                      KillCase{"TrickOver", KillAt::TrickOver, MatchState::TrickOver},
                      KillCase{"TrickOverEmptyHands", KillAt::TrickOverEmptyHands, MatchState::TrickOver},
                      KillCase{"RoundResult", KillAt::RoundResult, MatchState::RoundOver},
                      KillCase{"MatchOver", KillAt::MatchOver, MatchState::MatchOver}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST_F(PlayFixture, ADamagedSavedMatchIsReplacedByANewOne) {
    Misc::GamePlayOptions o;
    o.autoplay = true;
    MakeDriver(o).OnStart();
    ASSERT_TRUE(
        Run([&] { return M().State == MatchState::PlayTrick && M().CurrentRoundTricks.size() == 2; }, 600));
    // A card held twice cannot be played on.
    M().Players[1]->HandCards.push_back(M().Players[2]->HandCards.front());
    Data::GameData::Save();
    Restart();
    std::vector<std::string> warnings;
    Platform::ScopedLogListener capture([&](const Platform::LogRecord& r) {
        if (r.tag == "RestoreMatch" && r.level != Platform::LogLevel::Info)
            warnings.push_back(std::string(r.message));
    });
    MakeDriver(o).OnStart();
    ASSERT_TRUE(Run([&] { return M().State == MatchState::WaitBid; }, 60));
    EXPECT_EQ(M().Round, 1);
    EXPECT_EQ(warnings.size(), 1u);
    for (const auto* p : M().Players) EXPECT_EQ(p->HandCards.size(), 13u);
}

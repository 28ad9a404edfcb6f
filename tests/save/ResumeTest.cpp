// A match saved in each state that can occur, taken up again after a restart and played to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SaveTestSupport.h"
#include "ai/HeadlessMatch.h"
#include "platform/Random.h"
#include "rules/MatchSettings.h"
#include "save/DocumentJson.h"
#include "save/GameData.h"
#include "save/Resume.h"
#include "save/SavePoints.h"

using namespace Spades::Data;
using Json = Document::Json;

namespace {

enum class StopAt { WaitBid, PlayTrickTwoCards, TrickOver, TrickOverEmpty, RoundOver, MatchOver, AfterTrick };

const char* Name(StopAt s) {
    switch (s) {
        case StopAt::WaitBid:
            return "WaitBid";
        case StopAt::PlayTrickTwoCards:
            return "PlayTrickTwoCards";
        case StopAt::TrickOver:
            return "TrickOver";
        case StopAt::TrickOverEmpty:
            return "TrickOverEmpty";
        case StopAt::RoundOver:
            return "RoundOver";
        case StopAt::MatchOver:
            return "MatchOver";
        case StopAt::AfterTrick:
            return "AfterTrick";
    }
    return "?";
}

// The driver's save points; at the chosen moment (in the second round, or at match end) the document is
// written as losing focus would, and the run stops: what happens in memory after that is lost, as when
// the application is killed.
class Interrupting : public SavePoints {
  public:
    Interrupting(GameData& data, StopAt at) : SavePoints(data), at_(at) {}
    bool interrupted = false;

    void OnBid(HeadlessMatch& d, Player&, int) override {
        if (at_ == StopAt::WaitBid && Due(d) && Bids(d) == 2) Interrupt(d);
    }
    void OnPlay(HeadlessMatch& d, Player&, int, int) override {
        if (at_ == StopAt::PlayTrickTwoCards && Due(d) && OnTable(d) == 2 &&
            d.Match().CurrentRoundTricks.size() == 3)
            Interrupt(d);
    }
    void OnTrickWon(HeadlessMatch& d, int trick, Player&) override {
        if (at_ == StopAt::TrickOver && Due(d) && trick == 5) Interrupt(d);
        if (at_ == StopAt::TrickOverEmpty && Due(d) && trick == 13) Interrupt(d);
    }
    void OnAfterTrick(HeadlessMatch& d) override {
        SavePoints::OnAfterTrick(d);
        if (at_ == StopAt::AfterTrick && Due(d) && d.Match().CurrentRoundTricks.size() == 7) Stop(d);
    }
    void OnRoundEnded(HeadlessMatch& d, TeamRoundResult& r) override {
        SavePoints::OnRoundEnded(d, r);
        if (at_ == StopAt::RoundOver && Due(d)) Stop(d);
    }
    void OnMatchEnded(HeadlessMatch& d, TeamRoundResult& r) override {
        SavePoints::OnMatchEnded(d, r);
        if (at_ == StopAt::MatchOver) Stop(d);
    }

  private:
    bool Due(HeadlessMatch& d) const { return !interrupted && d.Match().Round == 2; }
    static int Bids(HeadlessMatch& d) {
        auto& p = d.Match().Players;
        return static_cast<int>(std::count_if(p.begin(), p.end(), [](Player* s) { return s->HaveBid; }));
    }
    static int OnTable(HeadlessMatch& d) {
        auto& p = d.Match().Players;
        return static_cast<int>(
            std::count_if(p.begin(), p.end(), [](Player* s) { return s->TableCard >= 0; }));
    }
    void Interrupt(HeadlessMatch& d) {
        GameData::Save();
        Stop(d);
    }
    void Stop(HeadlessMatch& d) {
        interrupted = true;
        d.RequestStop();
    }
    StopAt at_;
};

class ResumeTest : public SaveTest::SaveFixture,
                   public ::testing::WithParamInterface<std::tuple<StopAt, int>> {
  protected:
    HeadlessMatch::Result Play(GameData& d, MatchDriverListener& listener) {
        TeamGame* g = d.GetTeamGame(true);
        TeamMatch& m = *g->GetMatch();
        HeadlessMatch driver(m, g->PlayerList());
        driver.AddListener(&listener);
        if (m.State != MatchState::NewMatch) driver.Restore();
        return driver.PlayMatch();
    }
};

std::set<int> AllCards(const TeamMatch& m) {
    std::set<int> cards;
    for (const Player* p : m.Players) cards.insert(p->HandCards.begin(), p->HandCards.end());
    for (const auto& t : m.CurrentRoundTricks)
        for (const auto& s : t->PlayerSteps) cards.insert(s.Card);
    return cards;
}

TEST_P(ResumeTest, SavedMatchResumesAndFinishesWithItsStatisticsCountedOnce) {
    const auto [stopAt, seed] = GetParam();
    SCOPED_TRACE(Name(stopAt));
    Platform::SeedAllRandom(static_cast<uint64_t>(seed));
    {
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        d.Sandbag = seed % 2 == 0;
        d.GetTeamGame(true)->GetMatch();
        Interrupting listener(d, stopAt);
        auto result = Play(d, listener);
        ASSERT_TRUE(listener.interrupted) << "the match never reached the stop point";
        ASSERT_NE(result, HeadlessMatch::Result::Failed);
    }
    const std::string saved = store_->GetString(GameData::kPrefsKey);
    const Json doc = Json::parse(saved);
    const auto savedState = static_cast<MatchState>(doc["game"]["match"]["State"].get<int>());
    EXPECT_EQ(doc["game"]["match"].count("CurrentRoundTricks"), 0u);

    GameData& d = Restart();
    TeamGame* g = d.teamGame();
    ASSERT_NE(g, nullptr);
    TeamMatch* m = g->ExistingMatch();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->State, savedState) << "the load replaced the saved match";
    EXPECT_EQ(CheckRestoredMatch(*m), std::nullopt);
    ASSERT_EQ(m->Players.size(), 4u);
    EXPECT_TRUE(m->Players[0]->IsMe);
    EXPECT_EQ(m->Players[0]->team, m->OurTeam);
    EXPECT_EQ(m->Players[2]->team, m->OurTeam);
    EXPECT_EQ(m->Players[1]->team, m->TheirTeam);
    EXPECT_EQ(m->OurTeam->Opponents, m->TheirTeam);
    // The remaining-card map is rebuilt from the saved remaining cards.
    std::map<int, std::vector<int>> expected = {{1, {}}, {2, {}}, {3, {}}, {4, {}}};
    for (int c : doc["game"]["match"]["RemainingCards"]) expected[c / 13 + 1].push_back(c % 13 + 1);
    EXPECT_EQ(m->RemainingCardsGroupBySuit, expected);
    // Writing the loaded document again gives the same text.
    Json again = Json::parse(d.ToString());
    Json before = doc;
    again.erase("lastInterstitialAdTime");
    before.erase("lastInterstitialAdTime");
    again.erase("PlayTime");
    before.erase("PlayTime");
    EXPECT_EQ(again, before);

    const int roundsBefore = d.TotalRound;
    const int savedRound = m->Round;
    if (savedState == MatchState::WaitBid || savedState == MatchState::PlayTrick ||
        savedState == MatchState::TrickOver) {
        EXPECT_EQ(AllCards(*m).size(), 52u);
    }

    if (stopAt == StopAt::PlayTrickTwoCards) {
        // The two cards lie on their slots after the resume steps; the winning card is the rules' winner.
        std::vector<int> onTable;
        for (Player* p : m->Players)
            if (p->TableCard >= 0) onTable.push_back(p->TableCard);
        ASSERT_EQ(onTable.size(), 2u);
        HeadlessMatch driver(*m, g->PlayerList());
        driver.Restore();
        Poker* biggest = m->_biggestTrickPoker;
        ASSERT_NE(biggest, nullptr);
        const Trick* trick = m->CurrentTrick();
        ASSERT_NE(trick, nullptr);
        ASSERT_EQ(trick->PlayerSteps.size(), 2u);
        Poker first(trick->PlayerSteps[0].Card, nullptr, 0), second(trick->PlayerSteps[1].Card, nullptr, 0);
        EXPECT_EQ(biggest->Index, second.BigThan(first) ? second.Index : first.Index);
        for (Player* p : m->Players) {
            if (p->TableCard >= 0) {
                EXPECT_NE(p->TablePoker, nullptr);
            }
        }
        SavePoints points(d);
        driver.AddListener(&points);
        ASSERT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
    } else {
        SavePoints points(d);
        ASSERT_EQ(Play(d, points), HeadlessMatch::Result::MatchOver);
    }

    if (savedState == MatchState::MatchOver) {
        // A finished match is not shown again: a whole new match was played.
        EXPECT_EQ(g->MatchCount(), 2);
        EXPECT_EQ(d.TotalMatch, 2);
    } else {
        EXPECT_EQ(g->MatchCount(), 1);
        EXPECT_EQ(d.TotalMatch, 1);
        EXPECT_GE(m->Round, savedRound);
    }
    // Every round scored exactly once.
    EXPECT_EQ(d.TotalRound, g->Rounds);
    EXPECT_GE(d.TotalRound, roundsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryState, ResumeTest,
                         ::testing::Combine(::testing::Values(StopAt::WaitBid, StopAt::PlayTrickTwoCards,
                                                              StopAt::TrickOver, StopAt::TrickOverEmpty,
                                                              StopAt::RoundOver, StopAt::MatchOver,
                                                              StopAt::AfterTrick),
                                            ::testing::Values(3, 8, 21)),
                         [](const auto& info) {
                             return std::string(Name(std::get<0>(info.param))) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

class LoadCheckTest : public SaveTest::SaveFixture {};

// A stored match whose cards do not add up is not resumed into a broken table: a new match starts.
TEST_F(LoadCheckTest, ADamagedSavedMatchIsReplacedByANewMatch) {
    Platform::SeedAllRandom(5);
    {
        GameData& d = GameData::Get();
        d.SkipTeamGameTutorial();
        d.GetTeamGame(true)->GetMatch();
        Interrupting listener(d, StopAt::AfterTrick);
        TeamGame* g = d.GetTeamGame(true);
        HeadlessMatch driver(*g->GetMatch(), g->PlayerList());
        driver.AddListener(&listener);
        driver.PlayMatch();
    }
    Json doc = Json::parse(store_->GetString(GameData::kPrefsKey));
    struct Damage {
        const char* what;
        std::function<void(Json&)> apply;
    };
    const std::vector<Damage> damages = {
        {"card twice",
         [](Json& j) { j["game"]["Players"][1]["HandCards"][0] = j["game"]["Players"][0]["HandCards"][0]; }},
        {"card out of range", [](Json& j) { j["game"]["Players"][2]["HandCards"][0] = 77; }},
        {"state out of range", [](Json& j) { j["game"]["match"]["State"] = 12; }},
        {"seat state out of range", [](Json& j) { j["game"]["Players"][3]["State"] = -4; }},
        {"team of one", [](Json& j) { j["game"]["match"]["Teams"][0]["Ids"].erase(1); }},
        {"remaining cards", [](Json& j) { j["game"]["match"]["RemainingCards"].erase(0); }},
        {"seat missing", [](Json& j) { j["game"]["Players"].erase(3); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        Json broken = doc;
        damage.apply(broken);
        store_->SetString(GameData::kPrefsKey, broken.dump());
        ASSERT_TRUE(store_->Flush());
        SaveTest::LogCapture log;
        GameData& d = Restart();
        EXPECT_TRUE(log.HasPrefix("RestoreMatch|The saved match cannot be continued"));
        TeamMatch* m = d.teamGame()->ExistingMatch();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->State, MatchState::NewMatch);
        EXPECT_EQ(d.teamGame()->Won, 0);
        SavePoints points(d);
        HeadlessMatch driver(*m, d.teamGame()->PlayerList());
        driver.AddListener(&points);
        if (d.teamGame()->Players.size() == 4) {
            EXPECT_EQ(driver.PlayMatch(), HeadlessMatch::Result::MatchOver);
            EXPECT_EQ(d.teamGame()->MatchCount(), 1);
        }
        store_->SetString(GameData::kPrefsKey, doc.dump());
        ASSERT_TRUE(store_->Flush());
    }
}

}  // namespace
